#include "ui/mainwindow/OverviewFit.h"

#include "ui/mainwindow/MainWindowControls.h"

#include <QLabel>
#include <QVariant>

#include <algorithm>
#include <numeric>

namespace OverviewFit {

namespace {

constexpr char kWholeProperty[] = "wholeFigure";
// Pixels between a widened column's figure and the next column.
constexpr int kGap = 6;

int textWidth(const QLabel *label, const QString &text)
{
    // The label's margins and frame, beside the text itself.
    return label->fontMetrics().horizontalAdvance(text) + (label->width() - label->contentsRect().width());
}

// Moves a control of the main window's layout, whose edge locks then keep
// the new place.
void place(QWidget *widget, const QRect &rect)
{
    if (widget->geometry() == rect)
        return;
    widget->setGeometry(rect);
    AnchorKeeper::Relock(widget);
}

} // namespace

void ShowFigure(QLabel *label, const QString &whole)
{
    if (!label)
        return;
    label->setProperty(kWholeProperty, whole);
    const QFontMetrics metrics = label->fontMetrics();
    const int room = label->contentsRect().width();
    if (metrics.horizontalAdvance(whole) <= room) {
        label->setText(whole);
        label->setToolTip(QString());
        return;
    }
    label->setText(metrics.elidedText(whole, Qt::ElideRight, room));
    label->setToolTip(whole);
}

QString WholeFigure(const QLabel *label)
{
    if (!label)
        return QString();
    const QVariant whole = label->property(kWholeProperty);
    return whole.isValid() ? whole.toString() : label->text();
}

void FigureColumns::Take(const QList<Column> &columns)
{
    m_columns.clear();
    for (const Column &column : columns) {
        Built built;
        for (QWidget *mover : column.movers) {
            if (mover) {
                built.column.movers << mover;
                built.moverX << mover->x();
            }
        }
        for (QLabel *figure : column.figures) {
            if (figure)
                built.column.figures << figure;
        }
        if (built.column.figures.isEmpty())
            continue;
        built.x = built.column.figures.first()->x();
        built.width = built.column.figures.first()->width();
        m_columns << built;
    }
}

void FigureColumns::Fit(int right)
{
    const qsizetype count = m_columns.size();
    if (count == 0)
        return;
    // What each column needs beyond its built room: up to the next column's
    // built place (less a gap) for all but the last, up to its built width
    // for the last.
    QList<int> natural(count);
    QList<int> extra(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Built &built = m_columns[i];
        int width = built.width;
        for (const QLabel *figure : built.column.figures)
            width = std::max(width, textWidth(figure, WholeFigure(figure)));
        natural[i] = width;
        const int room = i + 1 < count ? m_columns[i + 1].x - built.x - kGap : built.width;
        extra[i] = width > built.width ? std::max(0, width - room) : 0;
    }
    const Built &last = m_columns.last();
    const int slack = std::max(0, right - (last.x + last.width));
    // Where the slack is too little, every column's extra is capped alike,
    // so the widest give way first.
    if (std::accumulate(extra.cbegin(), extra.cend(), 0) > slack) {
        int low = 0;
        int high = *std::max_element(extra.cbegin(), extra.cend());
        while (low < high) {
            const int cap = (low + high + 1) / 2;
            int sum = 0;
            for (const int e : std::as_const(extra))
                sum += std::min(e, cap);
            if (sum <= slack)
                low = cap;
            else
                high = cap - 1;
        }
        for (qsizetype i = 0; i < count; ++i) {
            if (extra[i] > low) {
                natural[i] = std::max(m_columns[i].width, natural[i] - (extra[i] - low));
                extra[i] = low;
            }
        }
    }
    int shift = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const Built &built = m_columns[i];
        const int x = built.x + shift;
        for (QLabel *figure : built.column.figures) {
            place(figure, QRect(x, figure->y(), natural[i], figure->height()));
            ShowFigure(figure, WholeFigure(figure));
        }
        for (qsizetype m = 0; m < built.column.movers.size(); ++m) {
            QWidget *mover = built.column.movers[m];
            place(mover, QRect(built.moverX[m] + shift, mover->y(), mover->width(), mover->height()));
        }
        shift += extra[i];
    }
}

} // namespace OverviewFit
