/*
 * Draws a round help button and turns mouse and keyboard presses into one Action signal. A left
 * press inside the circle starts tracking, drags switch the pressed look on and off, and the
 * release raises Action if the button still looks pressed. The constructor connects Action to the
 * button's own topic, so both kinds of press open help the same way.
 */
#include "ui/toolkit/HelpButton.h"

#include "core/App.h"
#include "platform/helpviewer/HelpViewer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace {

constexpr int kButtonSize = 22;
// The circle is smaller than the widget and leaves a one-pixel margin around it; the squared
// radius below belongs to its 10-pixel radius.
constexpr int kDrawnSize = 20;
constexpr int kRadiusSquared = 100;

} // namespace

void ShowHelpTopic(const QString &topic)
{
    if (!HelpViewer::LookupAnchor(HelpViewer::AnchorForTopic(topic)))
        App::ShowError(QStringLiteral("Unable to locate the help files."), 0, QStringLiteral("HelpError"));
}

HelpButton::HelpButton(QWidget *parent)
    : QWidget(parent)
{
    resize(kButtonSize, kButtonSize);
    setToolTip(QStringLiteral("Help"));
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Help"));
    connect(this, &HelpButton::Action, this, [this] {
        // Without a topic the button opens nothing itself, but Action still reaches other
        // listeners.
        if (!m_topic.isEmpty())
            ShowHelpTopic(m_topic);
    });
}

QSize HelpButton::sizeHint() const
{
    return {kButtonSize, kButtonSize};
}

bool HelpButton::hitTest(const QPoint &point) const
{
    const int cx = width() / 2;
    const int cy = height() / 2;
    const int dx = point.x() - cx;
    const int dy = point.y() - cy;
    // Comparing squares avoids a root. In the 22-pixel widget the centre is (11, 11): the point
    // (18, 18) gives 98 and hits, (19, 19) gives 128 and misses.
    return dx * dx + dy * dy <= kRadiusSquared;
}

void HelpButton::setPressed(bool pressed)
{
    if (m_isPressed == pressed)
        return;
    m_isPressed = pressed;
    update();
}

void HelpButton::raiseAction()
{
    Q_EMIT Action();
}

void HelpButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !hitTest(event->position().toPoint())) {
        // Declined: the drag and the release do not come to the button.
        event->ignore();
        return;
    }
    m_tracking = true;
    setPressed(true);
    event->accept();
}

void HelpButton::mouseMoveEvent(QMouseEvent *event)
{
    // Qt sends the moves to the widget under the press even when it declined
    // the press; only a press the button took is followed.
    if (!m_tracking)
        return;
    // Dragging off the circle lifts the button and dragging back presses it again, so the user can
    // still abandon the press.
    setPressed(hitTest(event->position().toPoint()));
}

void HelpButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_tracking)
        return;
    m_tracking = false;
    // The last drag decided whether the release counts; the release point
    // itself is not tested again.
    if (!m_isPressed)
        return;
    // Cleared before the action runs, so a repaint while a handler is busy draws the button
    // raised.
    m_isPressed = false;
    raiseAction();
    update();
}

void HelpButton::keyPressEvent(QKeyEvent *event)
{
    // Reached by Tab, so the keyboard can press it as well.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Returning without the base call keeps the key accepted, so Return does not go on to the
        // dialog's default button.
        raiseAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - kDrawnSize) / 2, (height() - kDrawnSize) / 2, kDrawnSize, kDrawnSize);
    const QPalette &pal = palette();

    QLinearGradient face(circle.topLeft(), circle.bottomLeft());
    if (m_isPressed) {
        face.setColorAt(0, pal.color(QPalette::Mid));
        face.setColorAt(1, pal.color(QPalette::Midlight));
    } else {
        face.setColorAt(0, pal.color(QPalette::Light));
        face.setColorAt(1, pal.color(QPalette::Button));
    }
    painter.setPen(QPen(pal.color(QPalette::Shadow).lighter(m_isPressed ? 120 : 180), 1));
    painter.setBrush(face);
    // Half a pixel inwards keeps the 1-pixel outline within the 20-pixel circle.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

    QFont mark = font();
    mark.setBold(true);
    mark.setPixelSize(14);
    painter.setFont(mark);
    painter.setPen(pal.color(QPalette::ButtonText));
    painter.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
        painter.drawEllipse(circle.adjusted(-0.5, -0.5, 0.5, 0.5));
    }
}
