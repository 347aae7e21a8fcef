#include "entry/InlineFormHost.h"

#include "ui/toolkit/ThemedListBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

// The letter after a single "&" of a caption, in upper case ("&&" shows one
// "&"); none when the caption has no access key.
QChar accessKeyOf(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return {};
}

// The caption as it shows, without its access key; a literal "&" stays.
QString withoutAccessKey(const QString &caption)
{
    QString plain;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size()) {
            if (caption.at(i + 1) == QLatin1Char('&')) {
                plain += QStringLiteral("&&");
                ++i;
            }
            continue;
        }
        plain += caption.at(i);
    }
    return plain;
}

} // namespace

InlineForm::~InlineForm() = default;

InlineFormHost::InlineFormHost(InlineEditorWindow::Form form, ThemedListBox *list)
    : ButtonResultWindow(nullptr)
    , InlineEditorWindow(form)
    , m_list(list)
{
    if (list) {
        setParent(list->viewport(), Qt::Widget);
        // As a child of the viewport the form would inherit the list's palette,
        // whose highlight is transparent because the list paints its own
        // selection: a field opened with its text selected would show white
        // text on white and no focus frame. The form keeps the program's
        // colours, every role of them, whatever the list sets.
        QPalette own = QApplication::palette(this);
        own.setResolveMask(~QPalette::ResolveMask(0));
        setPalette(own);
    }
    resize(633, 72);
}

InlineFormHost::~InlineFormHost()
{
    // Nothing of the list may call back into a host that is going away, and
    // the focus goes back to the list itself: hidden with the focus inside,
    // the host would hand it on through the list, which answers Tab by
    // moving its current row.
    m_form = nullptr;
    ReturnAccessKeys();
    if (m_list) {
        m_list->viewport()->removeEventFilter(this);
        disconnect(m_list, nullptr, this, nullptr);
        m_list->verticalScrollBar()->disconnect(this);
        m_list->horizontalScrollBar()->disconnect(this);
        m_list->horizontalHeader()->disconnect(this);
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            m_list->setFocus(Qt::OtherFocusReason);
    }
}

void InlineFormHost::AttachForm(QWidget *formWidget, InlineForm *form)
{
    m_formWidget = formWidget;
    m_form = form;
    SizeInlineWindow();
    MakeHighContrastFriendly(formWidget);
    if (m_list) {
        const auto follow = [this] { SizeInlineWindow(); };
        connect(m_list, &ThemedListBox::Scrolled, this, follow);
        connect(m_list, &ThemedListBox::HeaderResized, this, follow);
        connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, follow);
        connect(m_list->horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && isAncestorOf(now))
                ScrollToField(now);
        });
        connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, this, follow);
        m_list->viewport()->installEventFilter(this);
    }
}

QWidget *InlineFormHost::GetParent() const
{
    return m_form ? m_form->GetParent() : nullptr;
}

void InlineFormHost::SizeInlineWindow()
{
    if (m_form)
        m_form->SizeInlineWindow();
}

void InlineFormHost::showEvent(QShowEvent *event)
{
    if (!m_backgroundSet) {
        m_backgroundSet = true;
        QPalette white = palette();
        white.setColor(QPalette::Window, QColor(255, 255, 255));
        setPalette(white);
        setAutoFillBackground(true);
    }
    ButtonResultWindow::showEvent(event);
    raise();
    ClaimAccessKeys();
}

void InlineFormHost::hideEvent(QHideEvent *event)
{
    ReturnAccessKeys();
    ButtonResultWindow::hideEvent(event);
}

void InlineFormHost::ScrollToField(QWidget *field)
{
    if (!m_list || !m_form)
        return;
    QScrollBar *sideways = m_list->horizontalScrollBar();
    const int width = m_list->viewport()->width();
    const auto left = [this, field] { return field->mapTo(this, QPoint(0, 0)).x() + x(); };
    // One way only, and each step must move the bar: the loop ends at the
    // bar's end at the latest. A field wider than the register shows its start.
    const bool back = left() < 0;
    const auto outside = [&] { return back ? left() < 0 : left() > 0 && left() + field->width() > width; };
    while (outside()) {
        const int before = sideways->value();
        sideways->triggerAction(back ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd);
        if (sideways->value() == before)
            return;
        SizeInlineWindow();
    }
}

void InlineFormHost::ClaimAccessKeys()
{
    ReturnAccessKeys();
    QWidget *top = window();
    if (top == this)
        return;
    QList<QChar> own;
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        if (const QChar key = accessKeyOf(button->text()); !key.isNull())
            own << key;
    }
    // Hidden buttons of the window too: one shown while the form is open
    // must not take a key back from it.
    for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
        if (isAncestorOf(button))
            continue;
        const QString caption = button->text();
        const QChar key = accessKeyOf(caption);
        if (key.isNull() || !own.contains(key))
            continue;
        m_yieldedCaptions.append({button, caption});
        button->setText(withoutAccessKey(caption));
    }
}

void InlineFormHost::ReturnAccessKeys()
{
    for (const auto &[button, caption] : std::as_const(m_yieldedCaptions)) {
        if (button)
            button->setText(caption);
    }
    m_yieldedCaptions.clear();
}

void InlineFormHost::resizeEvent(QResizeEvent *event)
{
    ButtonResultWindow::resizeEvent(event);
    if (m_formWidget && m_formWidget->size() != size())
        m_formWidget->resize(size());
}

bool InlineFormHost::eventFilter(QObject *watched, QEvent *event)
{
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize)
        SizeInlineWindow();
    return ButtonResultWindow::eventFilter(watched, event);
}

bool InlineFormHost::focusNextPrevChild(bool next)
{
    QWidget *start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start))
        return ButtonResultWindow::focusNextPrevChild(next);
    QWidget *candidate = start;
    for (;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == start)
            return true;
        if (isAncestorOf(candidate) && candidate->isVisibleTo(this) && candidate->isEnabled()
            && (candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            QWidget *target = candidate->focusProxy() ? candidate->focusProxy() : candidate;
            if (target == start)
                continue;
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void InlineFormHost::keyPressEvent(QKeyEvent *event)
{
    ButtonResultWindow::keyPressEvent(event);
    event->accept();
}
