#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class DownloadUpdateWindow;
class QWidget;

namespace sqldb {
class TargetAgreement;
}
namespace UpdateTransport {
class Download;
}

// The update check: reads the update manifest from the update host (a build
// setting; empty, the check is not configured), compares the newest program
// and institution database it names with what runs here, and offers what is
// newer. A newer program is never downloaded or run by this program: the
// user is told and its download page opens in the browser. A newer
// institution database is downloaded over https to a temporary file,
// checked, renamed into place and opened read-only.
namespace UpdateCheck {

// Scheme and host, such as "https://updates.example"; trimmed, no final "/".
QString UpdateHost();
void SetUpdateHost(const QString &host);
// The manifest's address for a program of the given major version.
QString ManifestUrl(int major);
// The word that picks this build's manifest keys.
QString PlatformWord();
// The text between the first "<key>" and the first "</key>" (letter case
// ignored); empty when either tag is missing.
QString ParseKey(const QString &key, const QString &manifest);
// The number the text begins with; 0 for none.
int WholeNumber(const QString &text);
// Whether version a (major, minor, bug-fix) is newer than version b.
bool IsNewer(int aMajor, int aMinor, int aBug, int bMajor, int bMinor, int bBug);
// "3.1" or, with a bug-fix number, "3.1.2".
QString VersionText(int major, int minor, int bug);

// What the user is told.
QString NoUpdatesMessage();
QString NotConfiguredMessage();
QString UnreachableMessage();
QString NoManifestMessage();

// By hand (manual) it always runs and tells what it found; on quitting it
// runs at most once in seven days and says nothing unless it has an offer.
// parent is the window its sheets attach to. Never throws.
void CheckUpdate(bool manual, bool quitting, QWidget *parent);

namespace TestHooks {
// The version this program counts as (major, minor, bug-fix); unset, the
// numbers of App::GetVersion.
void SetRunningVersion(int major, int minor, int bug);
void ResetRunningVersion();
// The manifest's waiting time in milliseconds (5000 unless set).
void SetManifestTimeoutMs(int milliseconds);
} // namespace TestHooks

} // namespace UpdateCheck

// One check: the manifest, the decision, the offer and a database download.
class cAutoUpdate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(cAutoUpdate)

public:
    cAutoUpdate();
    ~cAutoUpdate() override;

    void CheckVersion(QWidget *parent, bool quitting, bool manual);
    // Downloads the url into destination with the progress window on parent;
    // returns when the download has completed, failed or was cancelled.
    void Update(const QString &url, const QString &destination, QWidget *parent);
    // Stops a running download (the progress window's Cancel).
    void Close();

    bool mSuccess = false;

private:
    void Event_ReceiveProgress(qint64 received, qint64 total);
    void Event_DownloadComplete(int httpStatus);
    void Event_Error(int code);
    void CloseProgressWindow();
    void ReplaceInstitutionDatabase(const QString &downloaded, int version, const sqldb::TargetAgreement &agreement);

    int m_errorCode = 0;
    std::unique_ptr<UpdateTransport::Download> m_download;
    QPointer<DownloadUpdateWindow> m_UpdateWindow;
};
