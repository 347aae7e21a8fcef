#pragma once

#include "ui/toolkit/KeptPictures.h"

#include <QRect>
#include <QScrollBar>

// A list's scroll bar that keeps the picture it drew last. A list lays its
// bars out again whenever its rows change, and that draws a tall bar again
// whole, which costs as much as a screenful of text; while the handle, the
// arrows and the look stay as they were, the kept picture is put back.
// Under the mouse, or while a part is held down, it draws as a plain bar.
class ListScrollBar : public QScrollBar
{
public:
    explicit ListScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // How many times the picture was drawn anew; for the tests.
    int DrawCount() const { return m_pictures.DrawCount(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look
    {
        QRect bar;
        QRect handle;
        int state = 0;
        bool atStart = false;
        bool atEnd = false;
        qint64 palette = 0;
        const void *style = nullptr;
        qreal pixelRatio = 1;
        bool operator==(const Look &) const = default;
    };

    // A bar at the top end moves off it and back: two looks are kept.
    KeptPictures<Look, 2> m_pictures;
};
