#include "store/lifecycle/Backup.h"

#include "CreatedNames.h"
#include "WhenANameAppears.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/RemoteFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class BackupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        folder = newTestFolder();
        backups = newTestFolder(QStringLiteral("backups"));
        Preferences::BackupFolderPath = backups;
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    }
    void TearDown() override
    {
        Clock::reset();
        App::ResetState();
    }

    std::shared_ptr<AppDatabase> givenDataFile(const QString &name)
    {
        auto db = AppDatabase::CreateNewDatabase(QDir(folder).filePath(name));
        EXPECT_TRUE(db);
        return db;
    }
    static void setNotes(AppDatabase &db, const QString &notes)
    {
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET Notes = ? WHERE ID = 1"), {notes}, true);
    }
    // A column of the metadata row of the file at path, read from the file itself.
    static QString storedValue(const QString &path, const QString &column)
    {
        AppDatabase db;
        db.setDatabaseFile(path);
        if (!db.connect())
            return QStringLiteral("<unreadable>");
        auto rows = db.select(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM VantrelCoinquill"));
        const QString value = rows && !rows->eof() ? rows->fieldAt(0).stringValue() : QString();
        rows.reset();
        db.close();
        return value;
    }
    QString backupPath(const QString &name) const { return QDir(backups).filePath(name); }

    QString folder;
    QString backups;
};

TEST(AutomatedBackupNameTest, NameTakesTheDateAndTheAttemptAndDropsOnlyTheFirstExtension)
{
    const QDate day(2024, 5, 1);
    struct Case
    {
        const char *file;
        int attempt;
        const char *expected;
    };
    const Case cases[] = {
        {"/data/Finances.cqd", 1, "Finances 2024-05-01.cqb"},
        {"/data/Finances.cqd", 2, "Finances 2024-05-01 (2).cqb"},
        {"/data/Finances.cqd", 3, "Finances 2024-05-01 (3).cqb"},
        {"/data/Finances", 1, "Finances 2024-05-01.cqb"},
        {"/data/Finances.cqd.cqd", 1, "Finances.cqd 2024-05-01.cqb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DataHelpers::AutomatedBackupName(QString::fromUtf8(c.file), day, c.attempt),
                  QString::fromUtf8(c.expected))
            << c.file << " attempt " << c.attempt;
}

TEST_F(BackupTest, FourBackupsOfADayKeepThreeNamesAndTheThirdHoldsTheLatestState)
{
    auto db = givenDataFile(QStringLiteral("Finances.cqd"));
    ScopedScriptedInteraction user;
    for (int quit = 1; quit <= 4; ++quit) {
        setNotes(*db, QStringLiteral("state %1").arg(quit));
        DataHelpers::MakeAutomatedBackup(db.get(), 1);
    }
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(QDir(backups).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Finances 2024-05-01 (2).cqb"), QStringLiteral("Finances 2024-05-01 (3).cqb"),
                           QStringLiteral("Finances 2024-05-01.cqb")}));
    EXPECT_EQ(storedValue(backupPath(QStringLiteral("Finances 2024-05-01.cqb")), QStringLiteral("Notes")),
              QStringLiteral("state 1"));
    EXPECT_EQ(storedValue(backupPath(QStringLiteral("Finances 2024-05-01 (2).cqb")), QStringLiteral("Notes")),
              QStringLiteral("state 2"));
    EXPECT_EQ(storedValue(backupPath(QStringLiteral("Finances 2024-05-01 (3).cqb")), QStringLiteral("Notes")),
              QStringLiteral("state 4"));
    // The backup knows the file it restores to; the live file is not written.
    EXPECT_EQ(storedValue(backupPath(QStringLiteral("Finances 2024-05-01.cqb")), QStringLiteral("OriginalFilename")),
              QStringLiteral("Finances.cqd"));
    EXPECT_EQ(storedValue(db->databaseFile(), QStringLiteral("OriginalFilename")), QString());
    // No temporary file is left beside the backups.
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// A new backup is its owner's alone, even of a data file others may read;
// an older backup it replaces keeps the mode its user gave it.
TEST_F(BackupTest, ANewBackupIsOwnerOnlyAndAnOlderOneKeepsItsMode)
{
    auto db = givenDataFile(QStringLiteral("Finances.cqd"));
    ASSERT_EQ(::chmod(QFile::encodeName(db->databaseFile()).constData(), 0644), 0);
    ScopedScriptedInteraction user;
    const auto modeOf = [](const QString &path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 07777u;
    };
    DataHelpers::MakeAutomatedBackup(db.get(), 1);
    EXPECT_EQ(modeOf(backupPath(QStringLiteral("Finances 2024-05-01.cqb"))), 0600u);

    const QString older = backupPath(QStringLiteral("Finances 2024-05-01 (3).cqb"));
    {
        QFile file(older);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(older).constData(), 0644), 0);
    DataHelpers::MakeBackup(db.get(), older);
    EXPECT_EQ(modeOf(older), 0644u);
    EXPECT_TRUE(user->errors.isEmpty());
}

// Files put under every name a backup used for a moment, with no record of
// the program's (a sync tool's copies, say), are not the program's: the next
// day's backup leaves each of them as it is, and is made all the same.
TEST_F(BackupTest, FilesUnderTheNamesABackupUsesAreLeftAloneByTheNextBackup)
{
    auto db = givenDataFile(QStringLiteral("Finances.cqd"));
    ScopedScriptedInteraction user;
    QSet<QString> used;
    {
        CreatedNames watch(backups);
        ASSERT_TRUE(watch.isWatching());
        DataHelpers::MakeAutomatedBackup(db.get(), 1);
        used = watch.names();
    }
    const QStringList left = leaveBehind(backups, used);
    ASSERT_FALSE(left.isEmpty()) << "the backup used no temporary name";

    Clock::setFixed(QDateTime(QDate(2024, 5, 2), QTime(9, 30)));
    DataHelpers::MakeAutomatedBackup(db.get(), 1);
    QStringList expected = left;
    expected << QStringLiteral("Finances 2024-05-01.cqb") << QStringLiteral("Finances 2024-05-02.cqb");
    expected.sort();
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    for (const QString &name : left) {
        QFile file(QDir(backups).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("left by a crash")) << name.toStdString();
    }
    EXPECT_TRUE(user->errors.isEmpty());
}

// What a backup holds of its own (the name it restores to) goes into the
// backup alone: the open data file is not written, by hand or at quit, with
// or without a password, so a file opened only to look stays byte for byte
// as it was. The backup opens with the file's password and restores to the
// file's name.
TEST_F(BackupTest, TheOpenDataFileIsNeverWrittenByABackup)
{
    for (const QByteArray &key : {QByteArray(), QByteArray("secret")}) {
        SCOPED_TRACE(key.isEmpty() ? "plain" : "with a password");
        SetUp();
        auto db = givenDataFile(QStringLiteral("Finances.cqd"));
        setNotes(*db, QStringLiteral("mine"));
        if (!key.isEmpty()) {
            ASSERT_TRUE(db->encrypt(key));
        }
        ScopedScriptedInteraction user;
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(db->databaseFile()).constData(), &before), 0);
        const QByteArray bytes = fileBytes(db->databaseFile());

        const QString byHand = QDir(folder).filePath(QStringLiteral("By hand.cqb"));
        EXPECT_TRUE(DataHelpers::MakeBackup(db.get(), byHand));
        DataHelpers::MakeAutomatedBackup(db.get(), 1);
        EXPECT_TRUE(user->errors.isEmpty()) << user->errors[0].message.toStdString();

        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(db->databaseFile()).constData(), &after), 0);
        EXPECT_TRUE(fileBytes(db->databaseFile()) == bytes) << "the open data file was written";
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        for (const QString &backup : {byHand, backupPath(QStringLiteral("Finances 2024-05-01.cqb"))}) {
            AppDatabase copy;
            copy.setDatabaseFile(backup);
            copy.setEncryptionKey(key);
            ASSERT_TRUE(copy.connect()) << backup.toStdString();
            auto rows = copy.select(QStringLiteral("SELECT OriginalFilename, Notes FROM VantrelCoinquill"));
            ASSERT_TRUE(rows && !rows->eof());
            EXPECT_EQ(rows->fieldAt(0).stringValue(), QStringLiteral("Finances.cqd"));
            EXPECT_EQ(rows->fieldAt(1).stringValue(), QStringLiteral("mine"));
            rows.reset();
            copy.close();
            EXPECT_FALSE(QFileInfo::exists(backup + QStringLiteral("-journal")));
        }
        EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file was left";
        db->close();
        TearDown();
    }
}

// Another program takes the day's name while the backup at quit is being
// copied: its file is its own and stays as it is, and the day's backup goes
// to the next name of the day, without a word to the user.
TEST_F(BackupTest, ADaysNameTakenDuringTheAutomatedBackupSendsItToTheNextName)
{
    auto db = givenDataFile(QStringLiteral("Finances.cqd"));
    // Big enough that the copy takes a while after its file appears.
    db->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
    for (int i = 0; i < 40; ++i)
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"), {QString(100000, u'f')}, true);
    setNotes(*db, QStringLiteral("mine"));
    ScopedScriptedInteraction user;
    const QByteArray theirs("another program's file");
    // A busy machine may let the other program in only after the copy got
    // its name: that try shows nothing, and the next begins afresh.
    bool inTime = false;
    for (int attempt = 0; attempt < 5 && !inTime; ++attempt) {
        backups = newTestFolder(QStringLiteral("backups"));
        Preferences::BackupFolderPath = backups;
        user->errors.clear();
        user->messages.clear();
        const QString first = backupPath(QStringLiteral("Finances 2024-05-01.cqb"));
        WhenANameAppears other(backups, [first, theirs](const QString &copy) {
            // In time while the copy is still under its own name.
            if (::access(QFile::encodeName(copy).constData(), F_OK) != 0)
                return false;
            const int fd = ::open(QFile::encodeName(first).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                return false;
            const bool written = ::write(fd, theirs.constData(), size_t(theirs.size())) == theirs.size();
            ::close(fd);
            return written;
        });
        ASSERT_TRUE(other.watching());
        DataHelpers::MakeAutomatedBackup(db.get(), 1);
        inTime = other.acted();
    }
    ASSERT_TRUE(inTime) << "the other program came too late every time";
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors[0].message.toStdString();
    EXPECT_TRUE(user->messages.isEmpty()) << user->messages[0].text.toStdString();
    EXPECT_EQ(fileBytes(backupPath(QStringLiteral("Finances 2024-05-01.cqb"))), theirs)
        << "the other program's file was written over";
    EXPECT_EQ(storedValue(backupPath(QStringLiteral("Finances 2024-05-01 (2).cqb")), QStringLiteral("Notes")),
              QStringLiteral("mine"));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files | QDir::Hidden).size(), 2) << "a temporary file was left";
}

TEST_F(BackupTest, AFileWithoutTheExtensionStoresTheNameWithIt)
{
    auto db = givenDataFile(QStringLiteral("Finances"));
    ScopedScriptedInteraction user;
    DataHelpers::MakeAutomatedBackup(db.get(), 1);
    EXPECT_EQ(storedValue(backupPath(QStringLiteral("Finances 2024-05-01.cqb")), QStringLiteral("OriginalFilename")),
              QStringLiteral("Finances.cqd"));
}

TEST_F(BackupTest, NoFileAndTheDemoFileGetNoAutomaticBackup)
{
    ScopedScriptedInteraction user;
    DataHelpers::MakeAutomatedBackup(nullptr, 1);
    auto demo = givenDataFile(QStringLiteral("Demo Database.cqd"));
    DataHelpers::MakeAutomatedBackup(demo.get(), 1);
    EXPECT_TRUE(QDir(backups).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A backup by hand still copies the demo file.
    const QString target = QDir(folder).filePath(QStringLiteral("Demo copy.cqb"));
    DataHelpers::MakeBackup(demo.get(), target);
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(BackupTest, AFailedCopyIsShownAndTheDataFileIsNeverItsOwnTargetAndSaysWhy)
{
    auto db = givenDataFile(QStringLiteral("Finances.cqd"));
    setNotes(*db, QStringLiteral("keep me"));
    ScopedScriptedInteraction user;

    // A folder stands where the backup should go: nothing can be written there.
    const QString blocked = QDir(folder).filePath(QStringLiteral("blocked.cqb"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    DataHelpers::MakeBackup(db.get(), blocked);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message.section(u'\n', 0, 0), QStringLiteral("Error copying database file"));
    EXPECT_EQ(user->errors[0].location, QStringLiteral("FileBackup"));
    EXPECT_TRUE(QFileInfo(blocked).isDir());

    // Over the data file itself, under its name or another link: the user is
    // told why, in words.
    const QString link = QDir(folder).filePath(QStringLiteral("Linked.cqb"));
    ASSERT_EQ(::link(QFile::encodeName(db->databaseFile()).constData(), QFile::encodeName(link).constData()), 0);
    for (const QString &target : {db->databaseFile(), link}) {
        user->messages.clear();
        EXPECT_FALSE(DataHelpers::MakeBackup(db.get(), target));
        ASSERT_EQ(user->messages.size(), 1);
        EXPECT_EQ(user->messages[0].text,
                  QStringLiteral("\u201C%1\u201D is the open data file: a backup cannot be written over it. Choose "
                                 "another name.")
                      .arg(QFileInfo(target).fileName()));
    }
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(storedValue(db->databaseFile(), QStringLiteral("Notes")), QStringLiteral("keep me"));
}

TEST_F(BackupTest, CopyBackWritesTheWorkingCopyOverTheRemoteFile)
{
    auto db = givenDataFile(QStringLiteral("Shared.cqd"));
    ScopedScriptedInteraction user;
    EXPECT_TRUE(DataHelpers::CopyRemoteFileBack(db.get())); // no remote file: nothing to do

    const QString remoteFolder = newTestFolder(QStringLiteral("remote"));
    App::RemoteFile = QDir(remoteFolder).filePath(QStringLiteral("Shared.cqd"));
    ASSERT_TRUE(QFile::copy(db->databaseFile(), App::RemoteFile));
    db->close();
    db = DataHelpers::OpenDatabaseFile(nullptr, App::RemoteFile, true);
    ASSERT_TRUE(db);
    setNotes(*db, QStringLiteral("worked on locally"));
    EXPECT_TRUE(DataHelpers::CopyRemoteFileBack(db.get()));
    EXPECT_EQ(storedValue(App::RemoteFile, QStringLiteral("Notes")), QStringLiteral("worked on locally"));

    App::RemoteFile = QDir(remoteFolder).filePath(QStringLiteral("gone/Shared.cqd"));
    EXPECT_FALSE(DataHelpers::CopyRemoteFileBack(db.get()));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message.section(u'\n', 0, 0), QStringLiteral("Error getting remote folder item"));
    EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("File > Save As"))) << user->errors[0].message.toStdString();
    EXPECT_EQ(user->errors[0].location, QStringLiteral("CopyRemoteFileBack"));
    DataHelpers::ReleaseRemoteFile();
}

} // namespace
