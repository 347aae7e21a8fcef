#pragma once

#include <QColor>
#include <QWidget>

// A colour setting shown as a filled rectangle with a raised border. A click
// (a press in it, released anywhere) or Space asks for a new colour through
// the owner's Action handler.
class ColourSwatch final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ColourSwatch)

public:
    explicit ColourSwatch(QWidget *parent = nullptr);

    // The colour as the preferences keep it (RGB in 24 bits).
    int FillColor() const { return m_fill; }
    void SetFillColor(int rgb);

Q_SIGNALS:
    void Action();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_fill = 0xFFFFFF;
    bool m_pressed = false;
};
