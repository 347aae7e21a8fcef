/*
 * Paints a colour as a raised, focusable rectangle and turns a left click or a plain Space into
 * the Action signal. The colour changes only through SetFillColor, so the owner answers Action by
 * setting a new one.
 */
#include "ui/options/ColourSwatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ColourSwatch::ColourSwatch(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ColourSwatch::SetFillColor(int rgb)
{
    // Bits above the 24 of RGB are dropped: 0xFF336699 is kept as 0x336699.
    m_fill = rgb & 0xFFFFFF;
    update();
}

void ColourSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, QColor((m_fill >> 16) & 0xFF, (m_fill >> 8) & 0xFF, m_fill & 0xFF));
    // Raised: light top and left edges, dark bottom and right edges.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.drawLine(area.topLeft(), area.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.topRight(), area.bottomRight());
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // drawRect covers one pixel more than the width and height it is given, so -3 leaves the
        // same two-pixel gap as the 2.
        painter.drawRect(area.adjusted(2, 2, -3, -3));
    }
}

void ColourSwatch::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button while the left one is held clears the flag, and the click is
    // dropped.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ColourSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    // Where the pointer is released does not matter: the press chose the swatch.
    const bool pressed = m_pressed;
    // Cleared before Action is emitted, so a handler that opens a dialog finds no press pending.
    m_pressed = false;
    event->accept();
    if (pressed && event->button() == Qt::LeftButton)
        Q_EMIT Action();
}

void ColourSwatch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        Q_EMIT Action();
        return;
    }
    QWidget::keyPressEvent(event);
}
