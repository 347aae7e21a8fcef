/*
 * Checks for a newer program or institution database and acts on what it finds. CheckUpdate
 * decides whether a check is due and runs a cAutoUpdate, whose CheckVersion fetches a text
 * manifest and compares its numbers with the running program and the installed database. A newer
 * program only leads to a web page; a newer database is downloaded by Update, which leaves its
 * outcome in mSuccess and m_errorCode, and then put in place by ReplaceInstitutionDatabase. The
 * program comes first, so one check never offers both.
 */
#include "app/update/UpdateCheck.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/ErrorReport.h"
#include "core/Interaction.h"
#include "app/update/InstitutionDatabase.h"
#include "app/update/UpdateTransport.h"
#include "app/update/UpdateWindows.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <array>
#include <cerrno>
#include <climits>
#include <optional>

namespace UpdateCheck {

namespace {

const QString kLastUpdateCheck = QStringLiteral("LastUpdateCheck");
const QString kLocation = QStringLiteral("CheckVersion");
constexpr double kDaysBetweenChecks = 7.0;

QString &hostSetting()
{
    static QString host = QStringLiteral(CQ_UPDATE_HOST);
    return host;
}

// While this is empty, runningVersion reads the version from App::GetVersion.
std::optional<std::array<int, 3>> &runningOverride()
{
    static std::optional<std::array<int, 3>> version;
    return version;
}

int &manifestTimeoutMs()
{
    static int milliseconds = 5000;
    return milliseconds;
}

std::array<int, 3> runningVersion()
{
    if (runningOverride())
        return *runningOverride();
    // Parts that are absent count as 0: "2.5" gives 2, 5, 0, and a text that does not begin with a
    // digit gives 0, 0, 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(App::GetVersion());
    return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()};
}

} // namespace

namespace TestHooks {
void SetRunningVersion(int major, int minor, int bug)
{
    runningOverride() = std::array<int, 3>{major, minor, bug};
}
void ResetRunningVersion()
{
    runningOverride().reset();
}
void SetManifestTimeoutMs(int milliseconds)
{
    manifestTimeoutMs() = milliseconds;
}
} // namespace TestHooks

QString UpdateHost()
{
    // Trailing slashes are cut because ManifestUrl adds its own. A setting of only spaces or
    // slashes ends up empty, which CheckVersion treats as not configured.
    QString host = hostSetting().trimmed();
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

void SetUpdateHost(const QString &host)
{
    hostSetting() = host;
}

QString ManifestUrl(int major)
{
    return UpdateHost() + QStringLiteral("/autoupdate/coinquill-") + QString::number(major) + QStringLiteral(".txt");
}

// The word is the suffix of the manifest's version and download page keys, as in
// "major-mac-intel", so it must match the manifest's spelling apart from case.
QString PlatformWord()
{
    return App::IsLegacy() ? QStringLiteral("mac") : QStringLiteral("mac-intel");
}

// Takes the text between the first opening and the first closing tag, ignoring case. In
// "<OfxFiVer>12</OfxFiVer>" the opening tag is 10 characters long and the closing one starts at
// 12, so the two characters from 10 are returned. A missing tag, or a closing tag ahead of the
// opening one, gives an empty string.
QString ParseKey(const QString &key, const QString &manifest)
{
    const QString opening = QLatin1Char('<') + key + QLatin1Char('>');
    const QString closing = QStringLiteral("</") + key + QLatin1Char('>');
    const qsizetype start = manifest.indexOf(opening, 0, Qt::CaseInsensitive);
    const qsizetype end = manifest.indexOf(closing, 0, Qt::CaseInsensitive);
    if (start < 0 || end < 0)
        return {};
    const qsizetype from = start + opening.size();
    return end > from ? manifest.mid(from, end - from) : QString();
}

// Reads the leading number and ignores what follows: "12b" gives 12 and "b12" gives 0. 3000000000
// fits the 64-bit value but not an int, so it gives 0 too.
int WholeNumber(const QString &text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qlonglong value = match.captured(1).toLongLong(&ok);
    // Only a number that fits counts; anything larger offers nothing.
    return ok && value >= INT_MIN && value <= INT_MAX ? int(value) : 0;
}

// The first part that differs decides, so 2.0.0 is newer than 1.9.9. Equal versions are not newer.
bool IsNewer(int aMajor, int aMinor, int aBug, int bMajor, int bMinor, int bBug)
{
    if (aMajor != bMajor)
        return aMajor > bMajor;
    if (aMinor != bMinor)
        return aMinor > bMinor;
    return aBug > bBug;
}

QString VersionText(int major, int minor, int bug)
{
    // A release's text: no stage letter.
    return App::VersionText(major, minor, bug, 3, 0);
}

QString NoUpdatesMessage()
{
    return QStringLiteral("There were no updates found for your software, please check again later.");
}

QString NotConfiguredMessage()
{
    return QStringLiteral("Checking for updates is not configured in this copy of Coinquill.");
}

QString UnreachableMessage()
{
    return QStringLiteral("The update server could not be reached, so Coinquill could not check for updates. "
                          "Please check your Internet connection and try again later.");
}

QString NoManifestMessage()
{
    return QStringLiteral("The update server did not send the update information, so Coinquill could not check "
                          "for updates. Please try again later.");
}

void CheckUpdate(bool manual, bool quitting, QWidget *parent)
{
    try {
        const QDateTime now = Clock::now();
        const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
        std::optional<QString> stored = Preferences::LoadPref(kLastUpdateCheck);
        if (!stored) {
            // A first run starts the seven days instead of checking at once.
            Preferences::SavePref(kLastUpdateCheck, today);
            stored = today;
        }
        const QDate last = QDate::fromString(stored->trimmed(), QStringLiteral("yyyy-MM-dd"));
        // Counted from midnight of the stored day: with 1 March stored, 7 March 18:00 is 6.75 days
        // and too early, while 8 March 00:00 is 7.0 and due. A stored text that is no date counts
        // as due, so a damaged preference cannot stop the checks.
        const double days =
            last.isValid() ? double(QDateTime(last, QTime(0, 0)).secsTo(now)) / 86400.0 : kDaysBetweenChecks;
        if (days < kDaysBetweenChecks && !manual)
            return;
        // Saved before the check runs, so a cancelled or failed check also starts a new seven-day
        // wait. A manual check restarts it as well.
        Preferences::SavePref(kLastUpdateCheck, today);
        cAutoUpdate updater;
        updater.CheckVersion(parent, quitting, manual);
    } catch (const std::exception &exception) {
        // The check must never stop a quit or the program.
        App::ShowError(QString::fromLocal8Bit(exception.what()), 0, kLocation);
    }
}

} // namespace UpdateCheck

using namespace UpdateCheck;

cAutoUpdate::cAutoUpdate() = default;

// A download still running is stopped before the window that shows its progress is deleted.
cAutoUpdate::~cAutoUpdate()
{
    Close();
    delete m_UpdateWindow.data();
}

void cAutoUpdate::CheckVersion(QWidget *parent, bool quitting, bool manual)
{
    Interaction &ui = Interaction::current();
    // Only an automatic check made while quitting stays silent about having nothing to offer.
    // Offers and error windows still appear then.
    const bool tell = manual || !quitting;
    if (UpdateHost().isEmpty()) {
        if (tell)
            ui.message(parent, NotConfiguredMessage());
        return;
    }
    const QString p = PlatformWord();
    const int installed = InstitutionDatabase::InstalledVersion();
    const std::array<int, 3> running = runningVersion();

    UpdateTransport::Answer answer;
    UIHelpers::ShowWaitCursor(true);
    {
        // The block destroys the progress window before any message or offer is opened.
        ProgressWindow progress(QStringLiteral("Checking for updates..."), parent);
        answer = UpdateTransport::Get(QUrl(ManifestUrl(running[0])), manifestTimeoutMs(), &progress);
    }
    UIHelpers::ShowWaitCursor(false);
    // The user's Cancel: nothing was learned and nothing changed.
    if (answer.cancelled)
        return;
    // Not reaching the host is not the same as finding nothing new.
    if (!answer.reached) {
        if (tell)
            ui.message(parent, UnreachableMessage(), answer.error);
        return;
    }
    if (answer.status != 200) {
        if (tell)
            ui.message(parent, NoManifestMessage(), QStringLiteral("HTTP status %1").arg(answer.status));
        return;
    }
    const QString manifest = QString::fromUtf8(answer.body);
    // Missing keys read as 0, so a manifest without the expected keys offers version 0.0.0 and
    // database 0, neither of which counts as an update.
    const int major = WholeNumber(ParseKey(QStringLiteral("major-") + p, manifest));
    const int minor = WholeNumber(ParseKey(QStringLiteral("minor-") + p, manifest));
    const int bug = WholeNumber(ParseKey(QStringLiteral("bug-") + p, manifest));
    const int ofxVersion = WholeNumber(ParseKey(QStringLiteral("OfxFiVer"), manifest));
    const bool programNewer = IsNewer(major, minor, bug, running[0], running[1], running[2]);
    // With program 2.1.0 on both sides, an installed database 14 and a manifest value of 15, the
    // check goes on to the database offer. Without a connected database the installed version is
    // 0, so any positive version is offered.
    if (!programNewer && installed >= ofxVersion) {
        if (tell)
            ui.message(parent, NoUpdatesMessage());
        return;
    }
    if (programNewer) {
        // The program is never downloaded or run from here: its page opens.
        const QString page = ParseKey(QStringLiteral("downloadPage-") + p, manifest).trimmed();
        // Strict parsing keeps QUrl from repairing a malformed address. An address that IsHttps
        // turns down is replaced by the download path on App::WebHost.
        const QString downloadPage = UpdateTransport::IsHttps(QUrl(page, QUrl::StrictMode))
                                         ? page
                                         : App::WebHost() + QStringLiteral("/coinquill/download/");
        SoftwareUpdateWindow offer(QStringLiteral("There is a new version available for download:  Version ") +
                                       VersionText(major, minor, bug),
                                   true);
        if (UIHelpers::OpenWindow(&offer, true, false, parent) != ButtonResultOk)
            return;
        ui.openUrl(QUrl(downloadPage));
        return;
    }

    const QString ofxUpdateUrl = ParseKey(QStringLiteral("OfxFiUrl"), manifest).trimmed();
    const QString target = App::AppDataFiDbPath();
    // The file the user agrees to update is the one there when the offer is
    // made, its name held from then until the new list has it: another
    // program's update of it meanwhile is not replaced by this one, and
    // another window's offer is not made while this one writes.
    sqldb::NameHold holdingName;
    // An empty target has no name to hold, so it passes as Taken here and is reported after the
    // offer. The hold is a local object and lasts through the download and the replacement, until
    // this function returns.
    if (const sqldb::NameHold::Result held = target.isEmpty() ? sqldb::NameHold::Result::Taken
                                                              : holdingName.take(target);
        held != sqldb::NameHold::Result::Taken) {
        if (tell)
            ui.message(parent, held == sqldb::NameHold::Result::HeldElsewhere
                                   ? QStringLiteral("Another Coinquill window is updating the financial institution "
                                                    "database right now. Check for updates again when it has "
                                                    "finished.")
                                   : holdingName.refusal(target));
        return;
    }
    // Recorded before the offer opens, so that a change made to the file while the user decides
    // can be noticed at the replacement.
    const sqldb::TargetAgreement agreement = sqldb::agreementFor(target);
    SoftwareUpdateWindow offer(QStringLiteral("There is an updated financial institution database."), false);
    if (UIHelpers::OpenWindow(&offer, true, false, parent) != ButtonResultOk)
        return;
    if (target.isEmpty() || !QDir().mkpath(QFileInfo(target).absolutePath())) {
        App::ShowError(QStringLiteral("Error getting folder item."), 0, kLocation);
        return;
    }
    // Beside the file it replaces, so the rename cannot cross file systems.
    QString error;
    const QString downloaded = sqldb::createTemporaryBeside(target, &error);
    if (downloaded.isEmpty()) {
        App::ShowError(QStringLiteral("Error copying file.") + ErrorReport::endOfLine() + error, 0, kLocation);
        return;
    }
    // Returns only when the download has ended, and has already shown any error code it received,
    // so a failure here needs nothing but the temporary file's removal.
    Update(ofxUpdateUrl, downloaded, parent);
    if (!mSuccess) {
        sqldb::discardTemporary(downloaded);
        return;
    }
    ReplaceInstitutionDatabase(downloaded, ofxVersion, agreement);
}

// Checks the downloaded file before the installed one is touched. The version asked for is the
// manifest's: if that said 15 and the file holds 14, the file is discarded and the old database
// stays.
void cAutoUpdate::ReplaceInstitutionDatabase(const QString &downloaded, int version,
                                             const sqldb::TargetAgreement &agreement)
{
    if (!InstitutionDatabase::IsUsable(downloaded, version)) {
        sqldb::discardTemporary(downloaded);
        App::ShowError(QStringLiteral("The downloaded financial institution database is damaged or out of date."), 0,
                       kLocation);
        return;
    }
    App::ConnectFiDb(true);
    QString error;
    const bool replaced = sqldb::replaceWithTemporary(downloaded, App::AppDataFiDbPath(), agreement, &error);
    // Copied at once, because the ConnectFiDb call that follows may change errno, and the choice
    // of message below depends on it.
    const int cause = errno;
    // Runs whether or not the replacement worked, so that the failure path also connects the
    // database that is there.
    App::ConnectFiDb(false);
    if (!replaced) {
        // The replacement's own words name a save's way out; the update's is
        // another check.
        App::ShowError(QStringLiteral("Error copying file.") + ErrorReport::endOfLine()
                           + (cause == EEXIST
                                  ? QStringLiteral("Another program replaced, changed or removed the financial "
                                                   "institution database while the update was offered, so the update "
                                                   "was not put in its place. Check for updates again to update it "
                                                   "as it is now.")
                                  : error),
                       QFileDevice::RenameError, kLocation);
        return;
    }
    Interaction::current().message(nullptr, QStringLiteral("The update has been completed successfully."), QString(),
                                   QStringLiteral("Update Complete"));
}

// Turns the signal-driven download into a blocking call. The result fields are cleared first, so
// nothing from an earlier run is mistaken for this one's result.
void cAutoUpdate::Update(const QString &url, const QString &destination, QWidget *parent)
{
    mSuccess = false;
    m_errorCode = 0;
    m_download = std::make_unique<UpdateTransport::Download>();
    // Connected before Start, so a signal sent while starting is not missed.
    connect(m_download.get(), &UpdateTransport::Download::Progress, this, &cAutoUpdate::Event_ReceiveProgress);
    connect(m_download.get(), &UpdateTransport::Download::Completed, this, &cAutoUpdate::Event_DownloadComplete);
    connect(m_download.get(), &UpdateTransport::Download::Failed, this, &cAutoUpdate::Event_Error);
    delete m_UpdateWindow.data();
    m_UpdateWindow = new DownloadUpdateWindow();
    m_UpdateWindow->Associate(this);
    if (m_download->Start(QUrl(url, QUrl::StrictMode), destination)) {
        Interaction::current().runModal(m_UpdateWindow, parent);
        // Where the window's run returns before the download ends (a run
        // without a screen), the download still runs to its end here.
        if (m_download->IsRunning()) {
            QEventLoop loop;
            connect(m_download.get(), &UpdateTransport::Download::Completed, &loop, &QEventLoop::quit);
            connect(m_download.get(), &UpdateTransport::Download::Failed, &loop, &QEventLoop::quit);
            // User input is held back during this wait, while network and timer events still run
            // and let the download finish.
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    // The destructor and the next Update delete through this same pointer, so it must read null
    // once its window is gone.
    delete m_UpdateWindow.data();
    m_download.reset();
    // The code may be an HTTP status, such as 404, or one passed on by the Failed signal; 0 means
    // there is no error to show.
    if (m_errorCode != 0)
        App::ShowError(QStringLiteral("Error downloading update."), m_errorCode, QStringLiteral("cAutoUpdate.Error"));
}

void cAutoUpdate::Close()
{
    if (m_download && m_download->IsRunning())
        m_download->Close();
}

void cAutoUpdate::Event_ReceiveProgress(qint64 received, qint64 total)
{
    if (m_UpdateWindow)
        m_UpdateWindow->ShowProgress(received, total);
}

void cAutoUpdate::Event_DownloadComplete(int httpStatus)
{
    // Only a whole answer may replace anything.
    if (httpStatus == 200)
        mSuccess = true;
    else
        m_errorCode = httpStatus;
    CloseProgressWindow();
}

// A failure reported with code 0 becomes -100, because Update reads 0 as no error and would show
// nothing.
void cAutoUpdate::Event_Error(int code)
{
    m_errorCode = code != 0 ? code : -100;
    CloseProgressWindow();
}

// Both endings of a download come here, after the result is stored, so Update finds it set when
// its modal window closes.
void cAutoUpdate::CloseProgressWindow()
{
    if (m_UpdateWindow)
        m_UpdateWindow->close();
}
