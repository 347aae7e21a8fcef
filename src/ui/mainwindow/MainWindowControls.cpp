/*
 * Widgets and geometry helpers that let a window lay out its children by hand instead of with Qt
 * layouts. AnchorKeeper stores edge distances per child and replays them when the parent resizes,
 * going down through nested keepers and PagePanel pages, because hidden widgets get no resize
 * event in time. WindowSplitter moves its neighbours itself and then relocks them, so that the
 * next parent resize starts from the new places. RectangleControl and Canvas paint themselves and
 * turn mouse events into signals carrying widget-local coordinates.
 */
#include "ui/mainwindow/MainWindowControls.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

// ---- AnchorKeeper -----------------------------------------------------------

AnchorKeeper::AnchorKeeper(QWidget *parent)
    : QObject(parent)
{
    // The name is what of() and Propagate() search for, so it has to stay the same in all three
    // places.
    setObjectName(QStringLiteral("AnchorKeeper"));
    parent->installEventFilter(this);
}

AnchorKeeper *AnchorKeeper::of(QWidget *parent)
{
    // Direct children only: a keeper deeper down belongs to another widget and measures against
    // that one's edges.
    if (auto *keeper = parent->findChild<AnchorKeeper *>(QStringLiteral("AnchorKeeper"), Qt::FindDirectChildrenOnly))
        return keeper;
    return new AnchorKeeper(parent);
}

void AnchorKeeper::measure(Item &item) const
{
    const QWidget *parent = item.child->parentWidget();
    const QRect r = item.child->geometry();
    item.left = r.x();
    item.top = r.y();
    item.width = r.width();
    item.height = r.height();
    // Distance from the child's right edge to the parent's: a parent 400 wide with a child at x
    // 10, width 100, gives 290.
    item.right = parent->width() - (r.x() + r.width());
    item.bottom = parent->height() - (r.y() + r.height());
}

// Needs a child that already has its parent and its intended geometry. Locking the same child
// twice adds a second entry, and apply() lets the later one win.
void AnchorKeeper::Lock(QWidget *child, int anchors)
{
    if (!child || !child->parentWidget())
        return;
    AnchorKeeper *keeper = of(child->parentWidget());
    Item item;
    item.child = child;
    item.anchors = anchors;
    keeper->measure(item);
    keeper->m_items.append(item);
}

void AnchorKeeper::Relock(QWidget *child)
{
    if (!child || !child->parentWidget())
        return;
    AnchorKeeper *keeper = of(child->parentWidget());
    for (Item &item : keeper->m_items) {
        if (item.child == child)
            keeper->measure(item);
    }
}

bool AnchorKeeper::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already set the new size when the resize event arrives, so apply() can read it from
    // the parent. Returning false lets the parent handle the event as well.
    if (event->type() == QEvent::Resize && watched == parent())
        apply();
    return false;
}

// Works from the stored distances, not from the present geometry, so running it twice gives the
// same result, and a child squeezed to zero width gets its size back when the parent grows.
void AnchorKeeper::apply()
{
    const auto *parentWidget = static_cast<QWidget *>(parent());
    const int pw = parentWidget->width();
    const int ph = parentWidget->height();
    for (const Item &item : std::as_const(m_items)) {
        // A destroyed child leaves a null pointer in the list.
        if (!item.child)
            continue;
        int x = item.left;
        int w = item.width;
        // With left 10, width 100 and right 290 locked in a parent 400 wide, growing to 500 gives
        // width 200 under both locks, or x 110 under the right lock alone. With neither, the left
        // distance and width stay.
        if ((item.anchors & AnchorL) && (item.anchors & AnchorR))
            w = pw - item.left - item.right;
        else if (item.anchors & AnchorR)
            x = pw - item.right - item.width;
        int y = item.top;
        int h = item.height;
        if ((item.anchors & AnchorT) && (item.anchors & AnchorB))
            h = ph - item.top - item.bottom;
        else if (item.anchors & AnchorB && !(item.anchors & AnchorT))
            y = ph - item.bottom - item.height;
        item.child->setGeometry(x, y, qMax(0, w), qMax(0, h));
        Propagate(item.child);
    }
}

void AnchorKeeper::Propagate(QWidget *widget)
{
    // A hidden widget gets its resize event only when it is shown, so the
    // locks inside it are kept here, at once.
    if (auto *panel = qobject_cast<PagePanel *>(widget))
        panel->FitPages();
    // This recurses through apply() and ends at a widget that has no keeper of its own.
    if (auto *keeper = widget->findChild<AnchorKeeper *>(QStringLiteral("AnchorKeeper"), Qt::FindDirectChildrenOnly))
        keeper->apply();
}

// ---- PagePanel --------------------------------------------------------------

PagePanel::PagePanel(int pages, QWidget *parent)
    : QWidget(parent)
{
    for (int i = 0; i < pages; ++i) {
        auto *page = new QWidget(this);
        page->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        // Page 0 starts visible, matching the initial m_value of 0.
        page->setVisible(i == 0);
        m_pages.append(page);
    }
}

void PagePanel::SetValue(int value)
{
    // An index out of range leaves the current page showing.
    if (value < 0 || value >= m_pages.size())
        return;
    m_value = value;
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setVisible(i == value);
}

void PagePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    FitPages();
}

void PagePanel::FitPages()
{
    for (QWidget *page : std::as_const(m_pages)) {
        // A page that already fits is skipped, so the panel's later resize event doesn't repeat
        // what Propagate() has done.
        if (page->geometry() == rect())
            continue;
        page->setGeometry(rect());
        AnchorKeeper::Propagate(page);
    }
}

// ---- RectangleControl -------------------------------------------------------

RectangleControl::RectangleControl(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, Qt reports moves only while a button is held, and MouseMove would stay
    // silent on plain hovering.
    setMouseTracking(true);
}

void RectangleControl::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(rect(), FillColor);
    if (BorderWidth <= 0)
        return;
    const int w = width();
    const int h = height();
    g.fillRect(0, 0, w, BorderWidth, TopLeftColor);
    g.fillRect(0, 0, BorderWidth, h, TopLeftColor);
    // Drawn after the top and left strips, so the top-right and bottom-left corners take
    // BottomRightColor.
    g.fillRect(0, h - BorderWidth, w, BorderWidth, BottomRightColor);
    g.fillRect(w - BorderWidth, 0, BorderWidth, h, BottomRightColor);
}

void RectangleControl::mouseMoveEvent(QMouseEvent *event)
{
    Q_EMIT MouseMove(event->position().toPoint().x(), event->position().toPoint().y());
    QWidget::mouseMoveEvent(event);
}

void RectangleControl::leaveEvent(QEvent *event)
{
    Q_EMIT MouseExit();
    QWidget::leaveEvent(event);
}

// ---- Canvas -----------------------------------------------------------------

Canvas::Canvas(QWidget *parent)
    : QWidget(parent)
{
}

void Canvas::paintEvent(QPaintEvent *)
{
    // The handler is optional; the painter it receives is valid only during the call.
    if (!PaintHandler)
        return;
    QPainter g(this);
    PaintHandler(g);
}

void Canvas::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
    QWidget::mousePressEvent(event);
}

// ---- WindowSplitter ---------------------------------------------------------

WindowSplitter::WindowSplitter(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
}

void WindowSplitter::AddControl(QWidget *control, bool beforeSplitter)
{
    (beforeSplitter ? m_before : m_after).append(control);
}

// The minimum before the bar wins when both don't fit. With a bar 5 wide and both minimums 205, a
// parent of 1000 caps the position at 790, while a parent of 300 would give 90 and so yields 205.
// Without a parent only the lower limit applies.
int WindowSplitter::clamp(int position) const
{
    const int parentWidth = parentWidget() ? parentWidget()->width() : position + width() + MinAfterArea;
    const int highest = parentWidth - MinAfterArea - width();
    return qMax(MinBeforeArea, qMin(position, qMax(MinBeforeArea, highest)));
}

void WindowSplitter::SetPosition(int position)
{
    position = clamp(position);
    const int delta = position - x();
    if (delta == 0)
        return;
    move(position, y());
    // Without relocking, the next parent resize would put the bar back at its old distances; the
    // same holds for the controls below.
    AnchorKeeper::Relock(this);
    for (const QPointer<QWidget> &control : std::as_const(m_before)) {
        if (!control)
            continue;
        // Ends one pixel short of the bar.
        control->resize(qMax(0, position - 1 - control->x()), control->height());
        AnchorKeeper::Relock(control);
    }
    for (const QPointer<QWidget> &control : std::as_const(m_after)) {
        if (!control)
            continue;
        // The left edge follows the bar and the right edge stays: a move by 50 turns x 210, width
        // 600 into x 260, width 550.
        control->setGeometry(control->x() + delta, control->y(), qMax(0, control->width() - delta),
                             control->height());
        AnchorKeeper::Relock(control);
    }
    raise();
    Q_EMIT SplitterMoved(position);
}

void WindowSplitter::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(0, 0, 1, height(), QColor(179, 179, 179));
}

void WindowSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Where inside the bar it was grabbed; a value of 0 or more also marks a drag in progress, -1
    // means none.
    m_dragOffset = event->position().toPoint().x();
    if (!m_rubber) {
        // Made once, as a sibling of the bar, so it can be drawn outside the bar's own area; the
        // parent widget owns it.
        m_rubber = new QWidget(parentWidget());
        m_rubber->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_rubber->setStyleSheet(QStringLiteral("background: #808080"));
    }
    m_rubber->setGeometry(geometry());
    m_rubber->show();
    m_rubber->raise();
}

void WindowSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragOffset < 0 || !m_rubber)
        return;
    // The bar itself stays put during the drag, so mapping through it remains steady. Clamping
    // here shows the line where the release would place the bar.
    const int position = clamp(mapToParent(event->position().toPoint()).x() - m_dragOffset);
    m_rubber->move(position, y());
}

void WindowSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragOffset < 0)
        return;
    const int position = mapToParent(event->position().toPoint()).x() - m_dragOffset;
    // Cleared before SetPosition(), so slots on SplitterMoved run with the drag already over.
    // SetPosition() does the clamping of the raw position.
    m_dragOffset = -1;
    if (m_rubber)
        m_rubber->hide();
    SetPosition(position);
}
