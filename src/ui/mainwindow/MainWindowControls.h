#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// Edge locks of a control: the distances to these edges of its parent are kept
// whenever the parent changes size; both edges of a direction make it stretch.
enum Anchor : int { AnchorNone = 0, AnchorL = 1, AnchorT = 2, AnchorR = 4, AnchorB = 8 };

// Keeps the locked distances of a parent's children. One per parent widget,
// made on first use; it watches the parent's resize events.
class AnchorKeeper final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnchorKeeper)

public:
    // Locks the child's present distances to its parent's present edges.
    static void Lock(QWidget *child, int anchors);
    // Takes the child's present geometry as the new reference (after a move
    // that anchoring did not make, such as the splitter's).
    static void Relock(QWidget *child);
    // Keeps the locks of the controls inside widget after widget changed size.
    static void Propagate(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AnchorKeeper(QWidget *parent);
    static AnchorKeeper *of(QWidget *parent);
    struct Item
    {
        QPointer<QWidget> child;
        int anchors = 0;
        int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    };
    void measure(Item &item) const;
    void apply();
    QList<Item> m_items;
};

// A panel of pages, one shown at a time; the value is the page index.
class PagePanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PagePanel)

public:
    PagePanel(int pages, QWidget *parent = nullptr);
    QWidget *Page(int index) const { return m_pages.value(index); }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    int Value() const { return m_value; }
    void SetValue(int value);
    // Gives every page the panel's size.
    void FitPages();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> m_pages;
    int m_value = 0;
};

// A filled rectangle with a two-colour border (top-left, bottom-right).
class RectangleControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RectangleControl)

public:
    explicit RectangleControl(QWidget *parent = nullptr);
    QColor FillColor{255, 255, 255};
    QColor TopLeftColor{0, 0, 0};
    QColor BottomRightColor{0, 0, 0};
    int BorderWidth = 0;

Q_SIGNALS:
    void MouseMove(int x, int y);
    void MouseExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// A control that its owner paints through a handler.
class Canvas final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Canvas)

public:
    explicit Canvas(QWidget *parent = nullptr);
    std::function<void(QPainter &)> PaintHandler;

Q_SIGNALS:
    void MouseDown(int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// The bar between the sidebar and the pages. Controls added before it end at
// the bar; controls after it begin at it. A drag shows a line and moves the
// controls only when released; neither side gets narrower than its minimum.
class WindowSplitter final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowSplitter)

public:
    explicit WindowSplitter(QWidget *parent = nullptr);

    int MinBeforeArea = 205;
    int MinAfterArea = 205;

    void AddControl(QWidget *control, bool beforeSplitter);
    // The bar's left edge in its parent.
    int Position() const { return x(); }
    // Moves the bar (kept between the two minimum areas) and both sides with
    // it; emits SplitterMoved when it moved.
    void SetPosition(int position);

Q_SIGNALS:
    void SplitterMoved(int position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int clamp(int position) const;
    QList<QPointer<QWidget>> m_before;
    QList<QPointer<QWidget>> m_after;
    QWidget *m_rubber = nullptr;
    int m_dragOffset = -1;
};
