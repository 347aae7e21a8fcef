/*
 * Builds the two fixed-size sheets of the update check and turns their buttons into outcomes. The
 * offer gives its answer through ButtonResult, which is set before the window closes. The progress
 * window draws the byte counts handed to ShowProgress and keeps a guarded pointer to the updater,
 * through which both Cancel and the close box stop the download. Neither window transfers anything
 * itself.
 */
#include "app/update/UpdateWindows.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "app/update/UpdateCheck.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {

Qt::WindowFlags fixedSheetFlags(Qt::WindowFlags flags)
{
    // CustomizeWindowHint switches off the platform's default decorations, so the title hint has
    // to be asked for by name.
    return (flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
           & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
}

QString megabytes(qint64 bytes)
{
    // 1572864 bytes give 150 hundredths, printed "1.50" and trimmed to "1.5"; 10485760 give
    // "10.00" and then "10". The two fixed decimals keep the trimming away from zeros before the
    // point.
    const double hundredths = std::round(double(bytes) / 1048576.0 * 100.0);
    return QString::number(hundredths / 100.0, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

SoftwareUpdateWindow::SoftwareUpdateWindow(const QString &message, bool showReleaseNotes, QWidget *parent)
    : ButtonResultWindow(parent)
    , m_UpdateLabel(new QLabel(message, this))
    , m_DownloadButton(new QPushButton(QStringLiteral("Download now"), this))
    , m_RemindLaterButton(new QPushButton(QStringLiteral("Remind Later"), this))
    , m_ReleaseNotesButton(new QPushButton(QStringLiteral("View release notes"), this))
{
    setWindowTitle(QStringLiteral("Update Available"));
    setWindowFlags(fixedSheetFlags(windowFlags()));
    setFixedSize(521, 108);
    m_UpdateLabel->setObjectName(QStringLiteral("UpdateLabel"));
    m_UpdateLabel->setGeometry(20, 14, 481, 40);
    m_UpdateLabel->setWordWrap(true);
    m_UpdateLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_DownloadButton->setObjectName(QStringLiteral("DownloadButton"));
    m_DownloadButton->setGeometry(362, 66, 139, 22);
    // Return presses this button. The other two have autoDefault off, so moving the focus to them
    // does not make them the default.
    m_DownloadButton->setDefault(true);
    m_DownloadButton->setAutoDefault(true);
    m_RemindLaterButton->setObjectName(QStringLiteral("RemindLaterButton"));
    m_RemindLaterButton->setGeometry(211, 66, 139, 22);
    m_RemindLaterButton->setAutoDefault(false);
    m_ReleaseNotesButton->setObjectName(QStringLiteral("ReleaseNotesButton"));
    m_ReleaseNotesButton->setGeometry(20, 66, 145, 22);
    m_ReleaseNotesButton->setAutoDefault(false);
    // The button exists either way and is only hidden, so its accessor returns a valid pointer in
    // both cases.
    m_ReleaseNotesButton->setVisible(showReleaseNotes);
    setTabOrder(m_DownloadButton, m_RemindLaterButton);
    setTabOrder(m_RemindLaterButton, m_ReleaseNotesButton);
    m_DownloadButton->setFocus();
    connect(m_DownloadButton, &QPushButton::clicked, this, &SoftwareUpdateWindow::DownloadButton_Action);
    connect(m_RemindLaterButton, &QPushButton::clicked, this, &SoftwareUpdateWindow::RemindLaterButton_Action);
    connect(m_ReleaseNotesButton, &QPushButton::clicked, this, &SoftwareUpdateWindow::ReleaseNotesButton_Action);
}

SoftwareUpdateWindow::~SoftwareUpdateWindow() = default;

QString SoftwareUpdateWindow::ReleaseNotesUrl()
{
    return App::WebHost() + QStringLiteral("/coinquill-mac/release-notes-2/");
}

void SoftwareUpdateWindow::DownloadButton_Action()
{
    // Set before close, so the result is in place by the time closing hands control back to
    // whoever showed the window.
    ButtonResult = ButtonResultOk;
    close();
}

// Leaves ButtonResult untouched, which is what tells this answer from Download now.
void SoftwareUpdateWindow::RemindLaterButton_Action()
{
    close();
}

// Does not close the window: the user can read the notes and then still choose.
void SoftwareUpdateWindow::ReleaseNotesButton_Action()
{
    Interaction::current().openUrl(QUrl(ReleaseNotesUrl()));
}

DownloadUpdateWindow::DownloadUpdateWindow(QWidget *parent)
    : ButtonResultWindow(parent)
    , m_DownloadProgress(new QProgressBar(this))
    , m_PleaseWaitLabel(new QLabel(QStringLiteral("Please wait while the update is being downloaded..."), this))
    , m_ProgressLabel(new QLabel(this))
    , m_CancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Downloading Update"));
    setWindowFlags(fixedSheetFlags(windowFlags()));
    setFixedSize(400, 121);
    m_PleaseWaitLabel->setObjectName(QStringLiteral("PleaseWaitLabel"));
    m_PleaseWaitLabel->setGeometry(20, 17, 360, 20);
    m_PleaseWaitLabel->setFocusPolicy(Qt::NoFocus);
    m_DownloadProgress->setObjectName(QStringLiteral("DownloadProgress"));
    m_DownloadProgress->setGeometry(20, 49, 360, 20);
    // ShowProgress writes whole percentages, so the range must stay 0 to 100.
    m_DownloadProgress->setRange(0, 100);
    m_DownloadProgress->setValue(0);
    m_DownloadProgress->setTextVisible(false);
    m_DownloadProgress->setFocusPolicy(Qt::NoFocus);
    m_ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    m_ProgressLabel->setGeometry(20, 70, 253, 20);
    QFont small = m_ProgressLabel->font();
    small.setPointSize(10);
    m_ProgressLabel->setFont(small);
    m_CancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_CancelButton->setGeometry(300, 81, 80, 20);
    // Neither Return nor Escape cancels a download by accident.
    m_CancelButton->setAutoDefault(false);
    m_CancelButton->setDefault(false);
    m_CancelButton->setFocus();
    connect(m_CancelButton, &QPushButton::clicked, this, &DownloadUpdateWindow::CancelButton_Action);
}

DownloadUpdateWindow::~DownloadUpdateWindow() = default;

QString DownloadUpdateWindow::ProgressText(qint64 received, qint64 total)
{
    return megabytes(received) + QStringLiteral(" MB of ") + megabytes(total) + QStringLiteral(" MB");
}

// With 1572864 of 10485760 bytes the bar goes to 15 and the label to "1.5 MB of 10 MB". The
// percentage is cut, not rounded, so the bar reaches 100 only when every byte is in.
void DownloadUpdateWindow::ShowProgress(qint64 received, qint64 total)
{
    if (total > 0) {
        const int percent = int(double(received) * 100.0 / double(total));
        if (percent != m_DownloadProgress->value()) {
            m_DownloadProgress->setValue(percent);
            ++m_writes;
        }
    }
    // With an unknown length the received count stands in for the total, as in "3 MB of 3 MB".
    const QString text = ProgressText(received, total > 0 ? total : received);
    // Chunks too small to move the second decimal leave the text equal and cause no repaint.
    if (text != m_ProgressLabel->text()) {
        m_ProgressLabel->setText(text);
        ++m_writes;
    }
}

// close then runs closeEvent, which calls Updater->Close again, so that call must bear repeating.
// Updater is a QPointer and turns null if the updater is destroyed first.
void DownloadUpdateWindow::CancelButton_Action()
{
    if (Updater)
        Updater->Close();
    close();
}

void DownloadUpdateWindow::keyPressEvent(QKeyEvent *event)
{
    // Accepted and dropped here, so the base class does not get to act on Escape.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ButtonResultWindow::keyPressEvent(event);
}

void DownloadUpdateWindow::closeEvent(QCloseEvent *event)
{
    if (Updater)
        Updater->Close();
    ButtonResultWindow::closeEvent(event);
}
