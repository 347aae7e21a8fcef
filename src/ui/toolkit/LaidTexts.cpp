/*
 * Looks each text up in a hash keyed by the text alone, one font per object, and lays it out only
 * on a miss.
 */
#include "ui/toolkit/LaidTexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

namespace {

// Kept small: a list scrolled through many texts lays them out anew.
constexpr qsizetype kMostKept = 2048;

} // namespace

LaidTexts::LaidTexts(const QFont &font)
    : m_font(font)
    , m_ascent(QFontMetricsF(font).ascent())
{
}

void LaidTexts::draw(QPainter &painter, int x, int baseline, const QString &text)
{
    auto found = m_laid.find(text);
    if (found == m_laid.end()) {
        if (m_laid.size() >= kMostKept)
            m_laid.clear();
        QStaticText laid(text);
        // The default, Qt::AutoText, would render text that looks like markup as rich text.
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), m_font);
        found = m_laid.insert(text, laid);
    }
    // drawStaticText takes the top left corner: baseline 20 with ascent 12 draws from y 8.
    painter.drawStaticText(QPointF(x, baseline - m_ascent), *found);
}
