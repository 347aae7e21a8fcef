#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QPushButton;
class QShortcut;
class QTextBrowser;
class QToolButton;

// Stands in for the desktop's help viewer: the program's help pages are HTML
// files in its resources, each topic marked by a named anchor, and this
// viewer opens them in one window of its own.
namespace HelpViewer {

// The page of the help book that carries the anchor ("" when none does).
QString PageForAnchor(const QString &anchor);

// Opens (or brings forward) the help window at the anchor. Returns false, and
// shows nothing, when no page of the book carries the anchor.
bool LookupAnchor(const QString &anchor);

// The anchor a help topic is filed under: "vcq" and the topic in lower case,
// without its "%20"s and its first ".html" ("Adding%20Accounts.html" gives
// "vcqaddingaccounts").
QString AnchorForTopic(const QString &topic);

// The open help window, or nullptr.
class HelpViewerWindow;
HelpViewerWindow *openWindow();

// The help window: the page with Back, Forward and Contents buttons, and
// Close. Escape, Ctrl+W and Close close it, with or without a window manager,
// and the window help was asked from gets the keyboard back.
class HelpViewerWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpViewerWindow)

public:
    explicit HelpViewerWindow(QWidget *parent = nullptr);

    // Shows the page with the anchor scrolled into view.
    void showAnchor(const QString &page, const QString &anchor);
    // The address of the page on show, with its anchor.
    QUrl currentSource() const;
    QTextBrowser *browser() const { return m_browser; }
    QPushButton *closeButton() const { return m_close; }

    // The window that gets the keyboard back when help closes.
    void setAskedFrom(QWidget *window);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTextBrowser *m_browser;
    QToolButton *m_back;
    QToolButton *m_forward;
    QPushButton *m_close;
    QShortcut *m_closeKey;
    QPointer<QWidget> m_askedFrom;
};

} // namespace HelpViewer
