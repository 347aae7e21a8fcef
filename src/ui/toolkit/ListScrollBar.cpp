#include "ui/toolkit/ListScrollBar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <utility>

ListScrollBar::ListScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
}

void ListScrollBar::paintEvent(QPaintEvent *event)
{
    if (underMouse() || isSliderDown()) {
        // Hover and press states are the plain bar's own.
        m_pictures = {};
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    Look look;
    look.bar = option.rect;
    look.handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    look.state = int(option.state);
    look.atStart = option.sliderValue == option.minimum;
    look.atEnd = option.sliderValue == option.maximum;
    look.palette = option.palette.cacheKey();
    look.style = style();
    look.pixelRatio = devicePixelRatioF();
    if (m_pictures[1].look == look && !m_pictures[1].pixmap.isNull())
        std::swap(m_pictures[0], m_pictures[1]);
    if (!(m_pictures[0].look == look) || m_pictures[0].pixmap.isNull()) {
        m_pictures[1] = std::move(m_pictures[0]);
        QPixmap pixmap(size() * look.pixelRatio);
        pixmap.setDevicePixelRatio(look.pixelRatio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        m_pictures[0] = {look, pixmap};
        ++m_draws;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pictures[0].pixmap);
}
