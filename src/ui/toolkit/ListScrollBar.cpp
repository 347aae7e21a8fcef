/*
 * Draws the bar from a kept picture, chosen by a Look that gathers the geometry, state, palette,
 * style and pixel ratio the drawing depends on.
 */
#include "ui/toolkit/ListScrollBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

ListScrollBar::ListScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
}

void ListScrollBar::paintEvent(QPaintEvent *event)
{
    if (underMouse() || isSliderDown()) {
        // Hover and press states are the plain bar's own.
        m_pictures.Clear();
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    // Hover and press have returned above, so no part is marked active.
    option.activeSubControls = QStyle::SC_None;
    Look look;
    look.bar = option.rect;
    look.handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.state = int(option.state);
    // The handle's rectangle is in whole pixels: over a range of 0 to 10000, values 0 and 1 can
    // give the same one, though a style may draw the arrow differently at an end.
    look.atStart = option.sliderValue == option.minimum;
    look.atEnd = option.sliderValue == option.maximum;
    look.palette = option.palette.cacheKey();
    look.style = style();
    look.pixelRatio = devicePixelRatioF();
    const QPixmap &picture = m_pictures.Of(look, size(), look.pixelRatio, [&](QPainter &painter) {
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    });
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}
