#pragma once

#include "app/update/UpdateCheck.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QPointer>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;

// "Update Available": what the update check found, with Download now (the
// default; ButtonResult 0), Remind Later and, for a new program, the release
// notes.
class SoftwareUpdateWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoftwareUpdateWindow)

public:
    SoftwareUpdateWindow(const QString &message, bool showReleaseNotes, QWidget *parent = nullptr);
    ~SoftwareUpdateWindow() override;

    QLabel *UpdateLabel() const { return m_UpdateLabel; }
    QPushButton *DownloadButton() const { return m_DownloadButton; }
    QPushButton *RemindLaterButton() const { return m_RemindLaterButton; }
    QPushButton *ReleaseNotesButton() const { return m_ReleaseNotesButton; }

    // The page the release notes button opens.
    static QString ReleaseNotesUrl();

private:
    void DownloadButton_Action();
    void RemindLaterButton_Action();
    void ReleaseNotesButton_Action();

    QLabel *m_UpdateLabel;
    QPushButton *m_DownloadButton;
    QPushButton *m_RemindLaterButton;
    QPushButton *m_ReleaseNotesButton;
};

// "Downloading Update": the progress of a download, with Cancel, which stops
// it. The update object writes the progress and closes the window.
class DownloadUpdateWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DownloadUpdateWindow)

public:
    explicit DownloadUpdateWindow(QWidget *parent = nullptr);
    ~DownloadUpdateWindow() override;

    QProgressBar *DownloadProgress() const { return m_DownloadProgress; }
    QLabel *PleaseWaitLabel() const { return m_PleaseWaitLabel; }
    QLabel *ProgressLabel() const { return m_ProgressLabel; }
    QPushButton *CancelButton() const { return m_CancelButton; }

    void Associate(cAutoUpdate *updater) { Updater = updater; }
    QPointer<cAutoUpdate> Updater;

    // Shows received of total bytes; the bar and the label change only when
    // their values do. A total of 0 (length unknown) leaves the bar alone.
    void ShowProgress(qint64 received, qint64 total);
    // "1.5 MB of 10 MB".
    static QString ProgressText(qint64 received, qint64 total);
    // How often the bar or the label was written (tests).
    int Writes() const { return m_writes; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The close box stops the download as Cancel does.
    void closeEvent(QCloseEvent *event) override;

private:
    void CancelButton_Action();

    QProgressBar *m_DownloadProgress;
    QLabel *m_PleaseWaitLabel;
    QLabel *m_ProgressLabel;
    QPushButton *m_CancelButton;
    int m_writes = 0;
};
