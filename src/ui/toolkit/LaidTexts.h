#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

class QPainter;

// Texts laid out once in one font. Drawing one again places the same glyphs
// without shaping the text anew, which is most of what painting a list's
// cell costs; the pixels are those of QPainter::drawText.
class LaidTexts
{
public:
    explicit LaidTexts(const QFont &font);

    // Draws text in the painter's pen with its baseline at (x, baseline);
    // the painter's font must be this one.
    void draw(QPainter &painter, int x, int baseline, const QString &text);

private:
    QFont m_font;
    // From the baseline up to the top of a laid-out line.
    qreal m_ascent = 0;
    QHash<QString, QStaticText> m_laid;
};
