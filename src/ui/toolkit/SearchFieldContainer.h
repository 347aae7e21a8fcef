#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class QTimer;

// The search box: a frameless line edit between a magnifier and a cancel
// picture, in one white framed box. This platform has no native search field,
// so the box is always the plain one (usingMac stays false). A search starts
// 400 ms after the user's last edit, so typing quickly searches once.
//
// Only edits made by the user start the delay (the line edit's textEdited):
// a text set by the program never searches, and no one-shot guard is left
// behind that could swallow the user's next keystroke.
class SearchFieldContainer final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SearchFieldContainer)

public:
    static constexpr int kSearchDelayMs = 400;

    explicit SearchFieldContainer(QWidget *parent = nullptr);
    ~SearchFieldContainer() override;

    // Chooses the field for the window the box sits in. There is only the
    // plain field here; it gets its white background.
    void Initiate(QWidget *window);
    // true hides the box, false shows it.
    void Hide(bool hide);

    QString Text() const;
    // Writes the text without starting a search.
    void SetText(const QString &text);

    bool inFocus() const { return m_inFocus; }
    bool usingMac() const { return false; }

    QLineEdit *WinSearchField() const { return m_field; }
    QLabel *CancelIcon() const { return m_cancel; }
    QTimer *SearchTimer() const { return m_timer; }

    // What a click on the cancel picture does: the focus into the field, the
    // text emptied, and an empty search after the delay.
    void CancelSearch();
    // A search still waiting for its delay starts now; none waits: nothing.
    void ApplyPendingSearch();

Q_SIGNALS:
    void BeginSearch(const QString &text);
    void SearchGotFocus();
    void SearchLostFocus();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void UpdateCancelIcon();
    void Layout();

    QLabel *m_searchIcon;
    QLineEdit *m_field;
    QLabel *m_cancel;
    QTimer *m_timer;
    bool m_inFocus = false;
};
