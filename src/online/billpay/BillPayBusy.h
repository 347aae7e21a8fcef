#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>

class QProgressBar;
namespace OfxImport {
class OnlineRequestProgress;
}

namespace BillPayUi {

// The small spinning wheel the bill-pay windows show while they wait for the
// institution (hidden until then).
QProgressBar *NewProgressWheel(QWidget *parent);

// A one-line status that never cuts its text without a mark: a text too long
// for the line ends in "…" where it is cut, and the whole text is the tool
// tip, so the advice at its end can still be read.
class StatusLabel final : public QLabel
{
public:
    explicit StatusLabel(QWidget *parent);
    void SetStatus(const QString &text);
    // The whole text, however much of it shows.
    QString Status() const { return m_whole; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();
    QString m_whole;
};

// While a bill-pay request runs: the whole window disabled (a click anywhere
// must not start a second request on the shared bill-pay component), its
// wheel shown and the wait cursor on, drawn before the request blocks, and
// the progress window with Cancel, which ends the request at once (a payment
// or a change then counts as one whose answer was lost). All undone when the
// guard goes, also when an exception passes.
class BusyGuard final
{
public:
    BusyGuard(QWidget *window, QWidget *wheel);
    ~BusyGuard();
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_wheel;
    std::unique_ptr<OfxImport::OnlineRequestProgress> m_progress;
};

} // namespace BillPayUi
