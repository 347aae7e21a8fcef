/*
 * Drives the update check end to end against an HTTPS server on the loopback address: a manifest
 * of tagged values is served, CheckUpdate runs, and the windows, messages, errors, opened
 * addresses and requested paths it leaves are compared. The fixture works through process-wide
 * settings (update host, extra authority, running version, clock), so each test sets them before
 * the check and TearDown takes them back. Modal windows are answered by the scripted user's
 * onModal callback, which has to be in place before CheckUpdate is called. Two tests use no
 * server: one covers manifest parsing and version comparison, the other the text of the download
 * window.
 */
#include "app/update/InstitutionDatabase.h"
#include "app/update/UpdateCheck.h"
#include "app/update/UpdateTransport.h"
#include "app/update/UpdateWindows.h"

#include "LoopbackUpdateServer.h"
#include "OfxTestBank.h"
#include "core/App.h"
#include "core/Clock.h"
#include "platform/sql/SqlDatabase.h"
#include "prefs/Preferences.h"
#include "support/EscapeOnProgressWindow.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kManifestPath = "/autoupdate/coinquill-3.txt";

// Builds the tagged text the check reads. With the defaults the database version is 0 and its
// address is empty, so manifest(3, 1, 2) can offer a program but names no database.
QByteArray manifest(int major, int minor, int bug, int ofxVersion = 0, const QString &ofxUrl = {})
{
    // Each arg call fills the lowest-numbered marker left, so the calls have to stay in the order
    // %1 to %5. The address goes in last, so a percent sequence inside it is not taken for a
    // marker.
    return QStringLiteral("<major-mac-intel>%1</major-mac-intel>\n<minor-mac-intel>%2</minor-mac-intel>\n"
                          "<bug-mac-intel>%3</bug-mac-intel>\n"
                          "<url-mac-intel-2>https://example.invalid/installer.zip</url-mac-intel-2>\n"
                          "<downloadPage-mac-intel>https://vantrel.example/get/</downloadPage-mac-intel>\n"
                          "<OfxFiVer>%4</OfxFiVer><OfxFiUrl>%5</OfxFiUrl>\n")
        .arg(major)
        .arg(minor)
        .arg(bug)
        .arg(ofxVersion)
        .arg(ofxUrl)
        .toUtf8();
}

// An institution database of the given version at path.
void makeInstitutionDatabase(const QString &path, int version)
{
    // An old file goes first, because CREATE TABLE fails when the table is already there.
    QFile::remove(path);
    sqldb::Database db;
    db.setDatabaseFile(path);
    // A failed ASSERT returns from this helper only and the calling test goes on, so the first
    // failure reported is the one to look at.
    ASSERT_TRUE(db.createDatabaseFile());
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE Institutions (ID INTEGER PRIMARY KEY, Name VARCHAR)")));
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE Version (Version INTEGER)")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Version (Version) VALUES (?)"), {version}));
    // The name has lower-case letters, so a later test can turn 'Bank 12' into 'BANK 12' and
    // change the bytes without changing the length.
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Institutions (Name) VALUES ('Bank %1')").arg(version)));
    // Closed before returning, since callers go on to read the file's bytes or connect to it by
    // path.
    db.close();
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        // Has to come before the lines below: start() makes the certificates, ca.pem among them,
        // and settles the port that host() reports.
        ASSERT_TRUE(server.start());
        // The server's certificate comes from the test bank's own authority, which no system store
        // knows, so HTTPS requests would be refused without this.
        UpdateTransport::TestHooks::SetExtraCaCertificates(QSslCertificate::fromPath(
            OfxTestBank::CertificateFolder() + QStringLiteral("/ca.pem"), QSsl::Pem));
        UpdateCheck::SetUpdateHost(server.host());
        // The version the manifests are measured against: 3.1.2 is newer, 3.1.0 is not.
        UpdateCheck::TestHooks::SetRunningVersion(3, 1, 0);
        // Set for each test, because one of them shortens it to 400 ms and TearDown does not put
        // it back.
        UpdateCheck::TestHooks::SetManifestTimeoutMs(5000);
        // A fixed date makes the seven-day rule and the stored LastUpdateCheck value predictable.
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(12, 0)));
        QFile::remove(App::AppDataFiDbPath());
    }
    void TearDown() override
    {
        App::ConnectFiDb(true);
        UpdateTransport::TestHooks::SetExtraCaCertificates({});
        UpdateCheck::SetUpdateHost(QString());
        UpdateCheck::TestHooks::ResetRunningVersion();
        Clock::reset();
        App::ResetState();
    }
    // Inserting replaces the route already there, so a test can change the manifest between two
    // checks.
    void serveManifest(const QByteArray &body) { server.routes.insert(kManifestPath, {200, body, false}); }
    // Replaces the database at the application's own path and makes sure the application reports
    // its version, so a wrong setup is not mistaken for a failed update.
    void givenInstalledDatabase(int version)
    {
        makeInstitutionDatabase(App::AppDataFiDbPath(), version);
        App::ConnectFiDb(false);
        ASSERT_EQ(InstitutionDatabase::InstalledVersion(), version);
    }
    // The offered database, served at /fi.dat.
    void serveDatabase(int version)
    {
        // Built in a folder of its own, so the installed file is not touched. The route holds the
        // bytes, not the path, so the file is not needed once this returns.
        const QString made = QDir(newTestFolder(QStringLiteral("served"))).filePath(QStringLiteral("fi.dat"));
        makeInstitutionDatabase(made, version);
        server.routes.insert("/fi.dat", {200, fileBytes(made), false});
    }
    QString databaseUrl() const { return server.host() + QStringLiteral("/fi.dat"); }
    // Presses the offer's Download now; lets the progress window run by itself.
    void acceptOffers()
    {
        // The offer's text and buttons are read before the click, which may close the window.
        user->onModal = [this](QWidget *window) {
            if (auto *offer = qobject_cast<SoftwareUpdateWindow *>(window)) {
                offerText = offer->UpdateLabel()->text();
                // isHidden tells whether the button itself was hidden; isVisible would also be
                // false while its window is not on screen.
                releaseNotesShown = !offer->ReleaseNotesButton()->isHidden();
                offer->DownloadButton()->click();
            }
        };
    }
    // Tests compare the whole list, so an unexpected second message fails them as well.
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const auto &message : user.ui.messages)
            texts << message.text;
        return texts;
    }
    QStringList leftovers() const
    {
        // The temporary names searched for begin with a dot. Without QDir::Hidden they would be
        // left out of the list and the check would pass whatever was there.
        return QDir(QFileInfo(App::AppDataFiDbPath()).absolutePath())
            .entryList({QStringLiteral(".*cqtmp*")}, QDir::Files | QDir::Hidden);
    }

    ScopedScriptedInteraction user;
    LoopbackUpdateServer server;
    // What acceptOffers saw in the last offer; both keep these values when no offer was shown.
    QString offerText;
    bool releaseNotesShown = false;
};

TEST(UpdateManifest, KeysNumbersAndVersions)
{
    // The opening and closing tags differ in case, and one key is the beginning of another:
    // url-mac-intel has to give a, not the b of url-mac-intel-2.
    const QString text = QStringLiteral("<URL-mac-intel>a</url-mac-intel><url-mac-intel-2>b</url-mac-intel-2>"
                                        "<major-mac-intel> 4x</major-mac-intel><minor-mac-intel>x</minor-mac-intel>");
    EXPECT_EQ(UpdateCheck::ParseKey(QStringLiteral("url-mac-intel"), text), QStringLiteral("a"));
    EXPECT_EQ(UpdateCheck::ParseKey(QStringLiteral("url-mac-intel-2"), text), QStringLiteral("b"));
    EXPECT_EQ(UpdateCheck::ParseKey(QStringLiteral("bug-mac-intel"), text), QString());
    // Leading blanks and trailing letters are put up with, so " 4x" is 4, while "x" has no digit
    // to start with and gives 0.
    EXPECT_EQ(UpdateCheck::WholeNumber(UpdateCheck::ParseKey(QStringLiteral("major-mac-intel"), text)), 4);
    EXPECT_EQ(UpdateCheck::WholeNumber(UpdateCheck::ParseKey(QStringLiteral("minor-mac-intel"), text)), 0);
    // 99999999999 does not fit a 32-bit integer and has to give 0, not a wrapped number.
    EXPECT_EQ(UpdateCheck::WholeNumber(QStringLiteral("99999999999")), 0);

    struct Case
    {
        int offered[3];
        int running[3];
        bool newer;
    };
    // The parts count from left to right: 3.0.9 is not newer than 3.1.0 although 9 is more than 0,
    // and 4.0.0 is newer than 3.9.9. An equal version is not newer, nor is 0.0.0.
    const Case cases[] = {{{3, 1, 2}, {3, 1, 0}, true},  {{3, 2, 0}, {3, 1, 0}, true},
                          {{3, 0, 9}, {3, 1, 0}, false}, {{4, 0, 0}, {3, 9, 9}, true},
                          {{3, 1, 2}, {3, 1, 2}, false}, {{0, 0, 0}, {3, 1, 0}, false}};
    for (const Case &c : cases)
        EXPECT_EQ(UpdateCheck::IsNewer(c.offered[0], c.offered[1], c.offered[2], c.running[0], c.running[1],
                                       c.running[2]),
                  c.newer)
            << c.offered[0] << '.' << c.offered[1] << '.' << c.offered[2];
    // A last part of zero is dropped, so 3.2.0 reads 3.2.
    EXPECT_EQ(UpdateCheck::VersionText(3, 1, 2), QStringLiteral("3.1.2"));
    EXPECT_EQ(UpdateCheck::VersionText(3, 2, 0), QStringLiteral("3.2"));
}

TEST(UpdateWindows, ProgressIsShownInMegabytesAndWrittenOnlyWhenItChanges)
{
    // A megabyte is 1048576 bytes here: 1572864 bytes are 1.5 of them and 10485760 are 10.
    EXPECT_EQ(DownloadUpdateWindow::ProgressText(1572864, 10485760), QStringLiteral("1.5 MB of 10 MB"));
    // Two decimals at most: 123456 / 1048576 is 0.1177 and shows as 0.12, 5000000 / 1048576 is
    // 4.768 and shows as 4.77.
    EXPECT_EQ(DownloadUpdateWindow::ProgressText(123456, 5000000), QStringLiteral("0.12 MB of 4.77 MB"));
    DownloadUpdateWindow window;
    EXPECT_EQ(window.size(), QSize(400, 121));
    window.ShowProgress(0, 2097152);
    EXPECT_EQ(window.DownloadProgress()->value(), 0);
    EXPECT_EQ(window.ProgressLabel()->text(), QStringLiteral("0 MB of 2 MB"));
    // Counted after a first call, so the same numbers given again show whether unchanged values
    // are written a second time.
    const int writes = window.Writes();
    window.ShowProgress(0, 2097152);
    EXPECT_EQ(window.Writes(), writes);
    window.ShowProgress(2097152, 2097152);
    EXPECT_EQ(window.DownloadProgress()->value(), 100);
    EXPECT_EQ(window.ProgressLabel()->text(), QStringLiteral("2 MB of 2 MB"));
    // Enter presses a dialog's default button, so a stray key would cancel the download.
    EXPECT_FALSE(window.CancelButton()->isDefault());
}

TEST_F(UpdateCheckTest, ANewerProgramIsOfferedWithItsDownloadPageAndNothingIsDownloaded)
{
    serveManifest(manifest(3, 1, 2));
    acceptOffers();
    UpdateCheck::CheckUpdate(true, false, nullptr);
    EXPECT_EQ(offerText, QStringLiteral("There is a new version available for download:  Version 3.1.2"));
    EXPECT_TRUE(releaseNotesShown);
    // Pressing the download button opens the manifest's downloadPage address, not its installer
    // address, and the server sees no request beyond the manifest.
    EXPECT_EQ(user->openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://vantrel.example/get/"))});
    EXPECT_EQ(server.targets, QList<QByteArray>{kManifestPath});
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_TRUE(user->messages.isEmpty());
}

TEST_F(UpdateCheckTest, ReleaseNotesLeaveTheOfferUpAndRemindLaterDoesNothing)
{
    // Program 4.0.0 and database 99 are both newer, which shows that the program goes first and
    // that the database is not fetched in the same check.
    serveManifest(manifest(4, 0, 0, 99, databaseUrl()));
    user->onModal = [](QWidget *window) {
        auto *offer = qobject_cast<SoftwareUpdateWindow *>(window);
        ASSERT_TRUE(offer);
        // The window has to be on screen first, or isVisible below would be false whatever the
        // release notes button did.
        offer->show();
        offer->ReleaseNotesButton()->click();
        EXPECT_TRUE(offer->isVisible());
        offer->RemindLaterButton()->click();
        EXPECT_EQ(offer->ButtonResult, ButtonResultCancel);
    };
    UpdateCheck::CheckUpdate(true, false, nullptr);
    EXPECT_EQ(user->openedUrls, QList<QUrl>{QUrl(SoftwareUpdateWindow::ReleaseNotesUrl())});
    EXPECT_EQ(server.targets, QList<QByteArray>{kManifestPath}); // only the program was offered
}

TEST_F(UpdateCheckTest, AHostThatCannotBeReachedIsNeverReportedAsNoUpdates)
{
    // Closed port, refused certificate, no answer in time.
    LoopbackUpdateServer rogue;
    ASSERT_TRUE(rogue.start(true));
    // Version 9.0.0 would bring up an offer if the rogue certificate were accepted.
    rogue.routes.insert(kManifestPath, {200, manifest(9, 0, 0), false});
    LoopbackUpdateServer silent;
    ASSERT_TRUE(silent.start());
    // The connection succeeds but no reply follows, so only the timeout can end this wait.
    silent.routes.insert(kManifestPath, {200, {}, true});
    UpdateCheck::TestHooks::SetManifestTimeoutMs(400);
    const QString hosts[] = {QStringLiteral("https://127.0.0.1:1"), rogue.host(), silent.host()};
    for (const QString &host : hosts) {
        // Cleared for each host, so each one has to produce its own single message.
        user->messages.clear();
        UpdateCheck::SetUpdateHost(host);
        UpdateCheck::CheckUpdate(true, false, nullptr);
        EXPECT_EQ(messageTexts(), QStringList{UpdateCheck::UnreachableMessage()}) << host.toStdString();
    }
    EXPECT_TRUE(user->openedUrls.isEmpty());
    // While quitting nothing is said.
    user->messages.clear();
    // A date well over seven days back makes the check on quitting due. With no stored date it
    // would only store today's, and the silence would prove nothing.
    Preferences::SavePref(QStringLiteral("LastUpdateCheck"), QStringLiteral("2024-01-01"));
    UpdateCheck::CheckUpdate(false, true, nullptr);
    EXPECT_TRUE(user->messages.isEmpty());
}

TEST_F(UpdateCheckTest, EscapeEndsTheWaitForASilentHostAtOnceAndSaysNothing)
{
    LoopbackUpdateServer silent;
    ASSERT_TRUE(silent.start());
    silent.routes.insert(kManifestPath, {200, {}, true});
    UpdateCheck::SetUpdateHost(silent.host());
    qint64 afterPress = -1;
    {
        EscapeOnProgressWindow escape;
        UpdateCheck::CheckUpdate(true, false, nullptr);
        ASSERT_TRUE(escape.Pressed()) << "no progress window while the manifest was awaited";
        // The window waits for kShowDelayMs before it appears, so a host that answers quickly does
        // not make it flash up.
        EXPECT_GE(escape.ShownAfter(), ProgressWindow::kShowDelayMs);
        EXPECT_EQ(escape.Label(), QStringLiteral("Checking for updates..."));
        // Read as soon as CheckUpdate has returned, so it measures how long the check went on
        // after the key press.
        afterPress = escape.SincePressed();
    }
    // The manifest timeout is still the fixture's 5000 ms, so an end within a second of the key
    // press points to the key and not to the timeout.
    EXPECT_LT(afterPress, 1000);
    EXPECT_EQ(ProgressWindow::Current(), nullptr);
    // The user stopped it: not "unreachable", not "no updates".
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_TRUE(user->openedUrls.isEmpty());
}

TEST_F(UpdateCheckTest, NothingNewerSaysSoAndAnUnconfiguredHostSaysThat)
{
    serveManifest(manifest(3, 1, 0));
    UpdateCheck::CheckUpdate(true, false, nullptr);
    EXPECT_EQ(messageTexts(), QStringList{UpdateCheck::NoUpdatesMessage()});

    user->messages.clear();
    server.routes.clear(); // the manifest is missing: 404
    UpdateCheck::CheckUpdate(true, false, nullptr);
    // A 404 means that the host was reached, so this message differs from the one for an
    // unreachable host.
    EXPECT_EQ(messageTexts(), QStringList{UpdateCheck::NoManifestMessage()});

    user->messages.clear();
    UpdateCheck::SetUpdateHost(QString());
    UpdateCheck::CheckUpdate(true, false, nullptr);
    EXPECT_EQ(messageTexts(), QStringList{UpdateCheck::NotConfiguredMessage()});
}

TEST_F(UpdateCheckTest, TheCheckOnQuittingRunsOnceInSevenDays)
{
    serveManifest(manifest(3, 1, 0));
    // First run: today is stored and nothing more happens.
    UpdateCheck::CheckUpdate(false, true, nullptr);
    EXPECT_EQ(Preferences::LoadPref(QStringLiteral("LastUpdateCheck")), QStringLiteral("2024-06-10"));
    EXPECT_TRUE(server.targets.isEmpty());
    // Days are counted by date, not by hours. At 23:00 on the 16th the check is not due, but at
    // midnight on the 17th it is, although only six and a half days have passed since noon on the
    // 10th.
    Clock::setFixed(QDateTime(QDate(2024, 6, 16), QTime(23, 0)));
    UpdateCheck::CheckUpdate(false, true, nullptr);
    EXPECT_TRUE(server.targets.isEmpty());
    Clock::setFixed(QDateTime(QDate(2024, 6, 17), QTime(0, 0)));
    UpdateCheck::CheckUpdate(false, true, nullptr);
    EXPECT_EQ(server.targets.size(), 1);
    // A check that ran stores its own date, from which the next seven days count.
    EXPECT_EQ(Preferences::LoadPref(QStringLiteral("LastUpdateCheck")), QStringLiteral("2024-06-17"));
    // Nothing newer was found, but on quitting that is not announced.
    EXPECT_TRUE(user->messages.isEmpty());
    // By hand it always runs.
    UpdateCheck::CheckUpdate(true, false, nullptr);
    EXPECT_EQ(server.targets.size(), 2);
}

TEST_F(UpdateCheckTest, ANewerInstitutionDatabaseIsDownloadedCheckedAndOpenedReadOnly)
{
    givenInstalledDatabase(12);
    serveDatabase(13);
    // The program version equals the running one, so the database, 13 against 12, is the only
    // thing left to offer.
    serveManifest(manifest(3, 1, 0, 13, databaseUrl()));
    acceptOffers();
    UpdateCheck::CheckUpdate(true, false, nullptr);
    EXPECT_EQ(offerText, QStringLiteral("There is an updated financial institution database."));
    EXPECT_FALSE(releaseNotesShown);
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral("The update has been completed successfully.")});
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.front().title, QStringLiteral("Update Complete"));
    // Asked through the application, so it also shows that the new file is the one in use.
    EXPECT_EQ(InstitutionDatabase::InstalledVersion(), 13);
    ASSERT_TRUE(App::OfxFiDb);
    // A write over the application's own connection has to be refused.
    EXPECT_FALSE(App::OfxFiDb->execute(QStringLiteral("DELETE FROM Institutions")));
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(user->openedUrls.isEmpty());
}

TEST_F(UpdateCheckTest, AFailedOrDamagedOrCancelledDownloadReplacesNothing)
{
    givenInstalledDatabase(12);
    // Kept from before the first of the five attempts and compared after the last, so a change
    // made by any of them shows.
    const QByteArray installed = fileBytes(App::AppDataFiDbPath());
    serveManifest(manifest(3, 1, 0, 13, databaseUrl()));
    acceptOffers();

    // Not found.
    UpdateCheck::CheckUpdate(true, false, nullptr);
    // There is no route for /fi.dat yet, so the server answers 404, and that status has to arrive
    // as the error's code.
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("Error downloading update."));
    EXPECT_EQ(user->errors[0].code, 404);

    // Not a database, or an older one than offered.
    user->errors.clear();
    server.routes.insert("/fi.dat", {200, QByteArray(4096, 'x'), false});
    UpdateCheck::CheckUpdate(true, false, nullptr);
    // A proper database, but version 11 is not the 13 the manifest promised, so it has to be
    // refused after the download.
    serveDatabase(11);
    UpdateCheck::CheckUpdate(true, false, nullptr);
    // One error for each of the two attempts.
    EXPECT_EQ(user->errors.size(), 2);

    // Cancelled while it runs.
    user->errors.clear();
    // The silent route keeps the download waiting, so its window is still up when Cancel is
    // pressed.
    server.routes.insert("/fi.dat", {200, {}, true});
    user->onModal = [](QWidget *window) {
        if (auto *offer = qobject_cast<SoftwareUpdateWindow *>(window))
            offer->DownloadButton()->click();
        else if (auto *progress = qobject_cast<DownloadUpdateWindow *>(window))
            progress->CancelButton()->click();
    };
    UpdateCheck::CheckUpdate(true, false, nullptr);
    EXPECT_TRUE(user->errors.isEmpty());

    // An address that is not https is not followed.
    serveManifest(manifest(3, 1, 0, 13, QStringLiteral("http://127.0.0.1:1/fi.dat")));
    acceptOffers();
    UpdateCheck::CheckUpdate(true, false, nullptr);
    // The errors were last cleared before the cancelled attempt, which added none, so this one
    // belongs to the http address.
    EXPECT_EQ(user->errors.size(), 1);

    EXPECT_EQ(fileBytes(App::AppDataFiDbPath()), installed);
    EXPECT_EQ(InstitutionDatabase::InstalledVersion(), 12);
    EXPECT_TRUE(leftovers().isEmpty());
}

// The institution database the user agreed to update is the one there when
// the offer was made: another program that puts its own file there, rewrites
// it in place at the same size (its time put back), puts a link there or
// removes it while the offer is open keeps what it did, the user is told, and
// nothing says the update was completed when it was not. Another Coinquill
// holding the name (its own update on the way) gets no second offer.
TEST_F(UpdateCheckTest, TheOfferAgreesToTheFileThereWhenItWasMade)
{
    enum class Meanwhile { PutsItsFile, RewritesInPlace, PutsALink, RemovesIt, HoldsTheName };
    const struct
    {
        const char *name;
        Meanwhile meanwhile;
    } cases[] = {
        {"another program puts its file there", Meanwhile::PutsItsFile},
        {"another program rewrites it in place at the same size", Meanwhile::RewritesInPlace},
        {"another program puts a link there", Meanwhile::PutsALink},
        {"another program removes it", Meanwhile::RemovesIt},
        {"another Coinquill holds the name", Meanwhile::HoldsTheName},
    };
    serveDatabase(13);
    serveManifest(manifest(3, 1, 0, 13, databaseUrl()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        App::ConnectFiDb(true);
        givenInstalledDatabase(12);
        App::ConnectFiDb(true);
        user->messages.clear();
        user->errors.clear();
        const QString target = App::AppDataFiDbPath();
        const QByteArray name = QFile::encodeName(target);
        const QString theirs = QDir(newTestFolder(QStringLiteral("theirs"))).filePath(QStringLiteral("fi.dat"));
        // Version 14 differs from the installed 12 and the offered 13, so the bytes under the name
        // tell whose file it is.
        makeInstitutionDatabase(theirs, 14);
        QByteArray expectedThere;
        QString linkTarget;
        QProcess holder;
        if (c.meanwhile == Meanwhile::HoldsTheName) {
            holder.start(cq::test::BuiltProgram(CQ_WORK_CHILD), {QStringLiteral("hold-name"), target});
            ASSERT_TRUE(holder.waitForStarted(-1));
            QByteArray said;
            // One read may bring only part of the line. The loop also ends when the process exits,
            // and the assertion then shows what it said; checking before "ready" could come before
            // the name is held.
            while (!said.contains('\n') && holder.state() == QProcess::Running) {
                holder.waitForReadyRead(30000);
                said += holder.readAllStandardOutput();
            }
            ASSERT_TRUE(said.startsWith("ready")) << said.constData();
            // Taken now, since no offer is expected in this round and the callback below would not
            // fill it in.
            expectedThere = fileBytes(target);
        }
        bool offered = false;
        // The callback refers to this round's locals, so it must not be called once the round has
        // ended; the next round puts in its own.
        user->onModal = [&](QWidget *window) {
            auto *offer = qobject_cast<SoftwareUpdateWindow *>(window);
            if (!offer)
                return;
            offered = true;
            switch (c.meanwhile) {
            case Meanwhile::PutsItsFile: {
                // Copied beside the target and then renamed over it, so the name passes from one
                // whole file to another in a single step.
                const QString incoming = target + QStringLiteral(".part");
                ASSERT_TRUE(QFile::copy(theirs, incoming));
                ASSERT_EQ(::rename(QFile::encodeName(incoming).constData(), name.constData()), 0);
                expectedThere = fileBytes(target);
                break;
            }
            case Meanwhile::RewritesInPlace: {
                struct stat status {};
                ASSERT_EQ(::stat(name.constData(), &status), 0);
                {
                    sqldb::Database db;
                    db.setDatabaseFile(target);
                    ASSERT_TRUE(db.connect());
                    // Upper-casing keeps the length of the name, so the file's size stays the
                    // same, which is asserted below.
                    ASSERT_TRUE(db.execute(QStringLiteral("UPDATE Institutions SET Name = upper(Name)")));
                    db.close();
                }
                struct stat changed {};
                ASSERT_EQ(::stat(name.constData(), &changed), 0);
                ASSERT_EQ(changed.st_size, status.st_size);
                // With the old times put back, size and modification time look untouched; the
                // content and the change time, which the system sets itself, still give the
                // rewrite away.
                const struct timespec times[2] = {status.st_atim, status.st_mtim};
                ::utimensat(AT_FDCWD, name.constData(), times, 0);
                expectedThere = fileBytes(target);
                break;
            }
            case Meanwhile::PutsALink:
                // symlink fails when the name exists, so the installed file goes first.
                ASSERT_EQ(::unlink(name.constData()), 0);
                ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), name.constData()), 0);
                linkTarget = theirs;
                // Reading the target follows the link, so their file's bytes are expected there;
                // that the link itself survives is checked separately.
                expectedThere = fileBytes(theirs);
                break;
            case Meanwhile::RemovesIt:
                ASSERT_EQ(::unlink(name.constData()), 0);
                break;
            case Meanwhile::HoldsTheName:
                break;
            }
            // Pressed after the change, so the change falls between the offer and the user's
            // consent.
            offer->DownloadButton()->click();
        };
        // An update written through the link would end up in their file, so its bytes are kept for
        // comparison.
        const QByteArray theirsBefore = fileBytes(theirs);
        UpdateCheck::CheckUpdate(true, false, nullptr);
        // The holder's input is closed and it gets up to a minute to finish before the files are
        // compared. In the other rounds it was never started.
        holder.closeWriteChannel();
        holder.waitForFinished(60000);

        EXPECT_EQ(fileBytes(theirs), theirsBefore) << "the other program's own file was written";
        const QStringList said = messageTexts();
        if (c.meanwhile == Meanwhile::RemovesIt) {
            // Nobody's file is left to lose: updated, or the user told.
            EXPECT_TRUE(said.contains(QStringLiteral("The update has been completed successfully."))
                        || !user->errors.isEmpty());
        } else {
            EXPECT_FALSE(said.contains(QStringLiteral("The update has been completed successfully.")));
            EXPECT_EQ(fileBytes(target), expectedThere) << "the file under the name was written";
            if (!linkTarget.isEmpty()) {
                EXPECT_EQ(QFileInfo(target).symLinkTarget(), linkTarget) << "the link was replaced";
            }
            // Messages and errors are joined, because it does not matter here which of them tells
            // the user.
            QString told = said.join(QLatin1Char('\n'));
            for (const auto &error : user->errors)
                told += QLatin1Char('\n') + error.message;
            if (c.meanwhile == Meanwhile::HoldsTheName) {
                EXPECT_FALSE(offered) << "an offer was made for a name another window is writing";
                EXPECT_TRUE(told.contains(QStringLiteral("Another Coinquill window"))) << told.toStdString();
            } else {
                EXPECT_TRUE(told.contains(QStringLiteral("another program"), Qt::CaseInsensitive))
                    << told.toStdString();
            }
        }
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
        // Removed before the next round, so nothing reaches their file through the name any more.
        if (!linkTarget.isEmpty())
            ::unlink(name.constData());
    }
}

} // namespace
