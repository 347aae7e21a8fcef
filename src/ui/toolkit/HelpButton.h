#pragma once

#include <QString>
#include <QWidget>

// Opens the help book at the page of a topic such as "Adding%20Accounts.html";
// a book without that page says "Unable to locate the help files.".
void ShowHelpTopic(const QString &topic);

// The small round help button of dialogs and forms. It highlights while a
// press that began inside its circle is held inside it, and raises Action
// when the mouse is released inside. The owner decides what help to show;
// for the common case a topic can be given, which the button then opens in
// the help viewer itself.
class HelpButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpButton)

public:
    explicit HelpButton(QWidget *parent = nullptr);

    // A help page name such as "Adding%20Transactions.html"; empty (the
    // default) leaves the click to the owner's Action handler alone.
    void setHelpTopic(const QString &topic) { m_topic = topic; }
    QString helpTopic() const { return m_topic; }

    // Whether the point (relative to the button) lies within 10 pixels of
    // its centre, the only place it reacts to the mouse.
    bool hitTest(const QPoint &point) const;
    bool isPressed() const { return m_isPressed; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // One completed click: pressed and released inside the circle.
    void Action();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setPressed(bool pressed);
    void raiseAction();

    bool m_isPressed = false;
    bool m_tracking = false;
    QString m_topic;
};
