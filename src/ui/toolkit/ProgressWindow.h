#pragma once

#include "store/EventYield.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The window that watches long work done on the interface thread (imports,
// exports, downloads, archiving): a label, a bar (a busy bar while the total
// is unknown) and Cancel, which works while the work runs; Escape and the
// close button cancel too.
//
// Create it on the stack around the work. It shows itself only once the work
// has lasted kShowDelayMs, so quick work shows nothing. For its whole life
// the program's other windows take no input (keys, clicks, shortcuts, the
// close button are dropped before they reach them, and one that becomes
// active hands the keyboard on to the progress window), so a second change can
// never start under the first; windows that the work itself opens later (a
// question, an error report) are answered as usual and stay in front of it.
// The yields of the work (EventYield) let input through for as long as the
// window lives, so its Cancel is heard.
//
// The work asks CancelRequested (or the callback of CancelCheck) between its
// steps and stops when it answers true; work that waits on a network exchange
// runs the wait under a WaitingExchange, which ends it at the press.
class ProgressWindow final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgressWindow)

public:
    static constexpr int kShowDelayMs = 500;
    // While a question of the work is open, how often the window looks
    // whether it has been answered before it shows.
    static constexpr int kQuestionPollMs = 100;

    // A network exchange waiting under the window. The exchange waits in an
    // event loop of its own that holds user input back, so for the guard's
    // life the pending input is let through to the window every 50 ms: its
    // Cancel and Escape are heard while the exchange waits, and abort is
    // called the moment the user cancels (at once when the window was
    // cancelled before), to end the exchange there and then. Create it on
    // the stack around the wait, or around the waits of one operation.
    class WaitingExchange final
    {
    public:
        WaitingExchange(ProgressWindow &window, const std::function<void()> &abort);
        ~WaitingExchange();
        WaitingExchange(const WaitingExchange &) = delete;
        WaitingExchange &operator=(const WaitingExchange &) = delete;

    private:
        QTimer m_listen;
        QMetaObject::Connection m_abort;
    };

    // parent: the window the work belongs to; the progress window stays over it.
    explicit ProgressWindow(const QString &label, QWidget *parent = nullptr);
    ~ProgressWindow() override;

    void SetLabel(const QString &label);
    // The number of steps; 0 makes the bar a busy bar (the start).
    void SetTotal(int total);
    void SetValue(int value);

    // True once the user has cancelled. Lets pending events (the user's
    // Cancel among them) through first, at most every 50 ms.
    bool CancelRequested();
    bool WasCancelled() const { return m_cancelled; }
    // CancelRequested as a callback for engines that know nothing of windows.
    std::function<bool()> CancelCheck();

    QLabel *Label() const { return m_label; }
    QProgressBar *Bar() const { return m_bar; }
    QPushButton *CancelButton() const { return m_cancelButton; }

    // The progress window alive now, the innermost when several are; null
    // when no long work runs.
    static ProgressWindow *Current();

Q_SIGNALS:
    void Cancelled();

public Q_SLOTS:
    // The user's Cancel: marks the work cancelled; the work itself stops at
    // its next check.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool TakesInput(QObject *receiver) const;
    // The question the work has open (a modal window of its own), or null.
    QWidget *QuestionOpen() const;

    QLabel *m_label;
    QProgressBar *m_bar;
    QPushButton *m_cancelButton;
    QTimer m_showTimer;
    EventYield m_yield;
    EventYield::InputGate m_gate;
    // The windows open when the work began; none of them takes input until
    // it ends.
    QList<QPointer<QWidget>> m_shutOut;
    QPointer<ProgressWindow> m_outer;
    bool m_cancelled = false;
};
