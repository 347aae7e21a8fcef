/*
 * Calls a handler when the keyboard focus really leaves a widget, counting a combo box and its
 * line edit as one. Each watcher is a child of its widget and goes with it, unless
 * DropFocusWatchers removes it earlier.
 */
#include "entry/FieldEvents.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QWidget>

namespace {

const QString kWatcherName = QStringLiteral("entryFocusOutWatcher");

class FocusOutWatcher final : public QObject
{
public:
    FocusOutWatcher(QWidget *watched, std::function<void()> handler)
        : QObject(watched)
        , m_watched(watched)
        , m_handler(std::move(handler))
    {
        setObjectName(kWatcherName);
        watched->installEventFilter(this);
        // An editable combo's focus events can arrive at its line edit, so both are filtered.
        if (auto *combo = qobject_cast<QComboBox *>(watched); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            QWidget *now = QApplication::focusWidget();
            // A null focus widget counts as having left.
            const bool stillInside = now && (now == m_watched || m_watched->isAncestorOf(now));
            // The combo and its line edit both report one departure.
            if (!stillInside && !m_running) {
                // A handler that moves the focus itself, for instance with a message box, would
                // otherwise be entered again.
                m_running = true;
                m_handler();
                m_running = false;
            }
        }
        return QObject::eventFilter(object, event);
    }

private:
    QWidget *m_watched;
    std::function<void()> m_handler;
    bool m_running = false;
};

} // namespace

namespace EntryFields {

void OnFocusOut(QWidget *widget, std::function<void()> handler)
{
    new FocusOutWatcher(widget, std::move(handler));
}

void DropFocusWatchers(QObject *root)
{
    // Found by object name, because the watcher class has no Q_OBJECT and cannot be searched for
    // by type.
    const QList<QObject *> watchers = root->findChildren<QObject *>(kWatcherName);
    for (QObject *watcher : watchers)
        delete watcher;
}

} // namespace EntryFields
