// What the user reads when the disk fails the data file or a copy of it: the
// fault in plain words, naming the file, never the engine's own text. The
// cases with a real full or read-only disk mount a small file system of their
// own, which needs the right to mount; without it they are skipped.
#include "core/App.h"
#include "platform/sql/FileErrors.h"
#include "platform/sql/SqlDatabase.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/OpeningHooks.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/DataFilePassword.h"

#include "SmallDisk.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <unistd.h>

namespace {

class DiskFaults : public ::testing::Test
{
protected:
    void SetUp() override { App::ResetState(); }
    void TearDown() override
    {
        App::ResetState();
        OpeningHooks::Reset();
    }
    ScopedScriptedInteraction user;
};

} // namespace

TEST_F(DiskFaults, EachFaultIsSaidInPlainWordsNamingTheFile)
{
    const QString file = QStringLiteral("/somewhere/Family.cqd");
    const struct
    {
        int systemError;
        const char *words;
    } system[] = {
        {ENOSPC, "The disk is full"},
        {EDQUOT, "The disk is full"},
        {EROFS, "read-only disk"},
        {EACCES, "or its folder is read-only"},
        {EIO, "could not be read or written"},
    };
    for (const auto &c : system) {
        const QString text = sqldb::describeFileError(c.systemError, file);
        EXPECT_TRUE(text.contains(QLatin1String(c.words))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\u201CFamily.cqd\u201D"))) << text.toStdString();
    }
    // Engine codes, extended ones (a failed read, a failed fsync) included.
    const struct
    {
        int code;
        const char *words;
    } engine[] = {
        {13, "The disk is full"},
        {8, "is read-only"},
        {10, "could not read or write"},
        {10 | (1 << 8), "could not read or write"},
        {10 | (4 << 8), "could not read or write"},
    };
    for (const auto &c : engine) {
        const QString text = sqldb::describeEngineError(c.code, file);
        EXPECT_TRUE(text.contains(QLatin1String(c.words))) << c.code << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\u201CFamily.cqd\u201D"))) << text.toStdString();
    }
    // A fault of the statement keeps the engine's text.
    EXPECT_TRUE(sqldb::describeEngineError(1, file).isEmpty());
    EXPECT_TRUE(sqldb::describeEngineError(19, file).isEmpty());
}

TEST_F(DiskFaults, ABackupToAFullDiskSaysTheDiskIsFullAndLeavesNothing)
{
    SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system";
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Family.cqd"));
    auto db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    db->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"), {QString(200000, u'f')}, true);

    EXPECT_FALSE(DataHelpers::MakeBackup(db.get(), disk.filePath(QStringLiteral("Family 2026-12-17.cqb"))));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message,
              QStringLiteral("Error copying database file\nThe disk is full: \u201CFamily 2026-12-17.cqb\u201D could "
                             "not be written."));
    EXPECT_TRUE(disk.names().isEmpty()) << disk.names().join(u' ').toStdString();
}

TEST_F(DiskFaults, AFullDiskUnderTheDataFileIsSaidInPlainWords)
{
    SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system";
    const QString path = disk.filePath(QStringLiteral("Family.cqd"));
    auto db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    db->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
    bool failed = false;
    for (int i = 0; i < 300 && !failed; ++i) {
        try {
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"), {QString(20000, u'f')},
                                   true);
        } catch (const DatabaseException &) {
            failed = true;
        }
    }
    ASSERT_TRUE(failed) << "the disk never filled";
    ASSERT_FALSE(user->errors.isEmpty());
    const QString shown = user->errors.last().message;
    EXPECT_TRUE(shown.contains(QStringLiteral("The disk is full: the data file \u201CFamily.cqd\u201D could not be "
                                              "written.")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("database or disk is full"))) << shown.toStdString();
}

// A password change that the disk refuses (full while the re-encrypted copy
// is written, read-only before it can begin) says so in the words the
// recording uses, naming the data file, never in the engine's or the
// system's own text; the file keeps its old password and no copy is left.
TEST_F(DiskFaults, AFailedPasswordChangeIsSaidInPlainWordsNamingTheFile)
{
    const struct
    {
        const char *name;
        bool readOnly;
        const char *words;
        const char *raw;
    } cases[] = {
        {"full disk", false, "The disk is full: the data file \u201CFamily.cqd\u201D could not be written.",
         "database or disk is full"},
        {"read-only disk", true, "The data file \u201CFamily.cqd\u201D is read-only", "Read-only file system"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(1024);
        if (!disk.mounted())
            GTEST_SKIP() << "no right to mount a file system";
        const QString path = disk.filePath(QStringLiteral("Family.cqd"));
        {
            auto made = AppDatabase::CreateNewDatabase(path);
            ASSERT_TRUE(made);
            made->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
            // More than half the disk: the re-encrypted copy cannot fit beside it.
            for (int i = 0; i < 6; ++i)
                made->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"),
                                         {QString(100000, u'f')}, true);
            made->close();
        }
        if (c.readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        const QStringList namesBefore = disk.names();
        auto db = AppDatabase::LoadDatabase(path, nullptr, false);
        ASSERT_TRUE(db);
        user->errors.clear();

        EXPECT_FALSE(DataHelpers::SetDataFilePassword(*db, QStringLiteral("secret"), QStringLiteral("PasswordWindow")));
        ASSERT_EQ(user->errors.size(), 1);
        const QString shown = user->errors[0].message;
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.words))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QLatin1String(c.raw), Qt::CaseInsensitive)) << shown.toStdString();
        EXPECT_EQ(user->errors[0].location, QStringLiteral("PasswordWindow"));
        EXPECT_EQ(disk.names(), namesBefore);
        EXPECT_FALSE(DataHelpers::HasDataFilePassword(*db));
        auto rows = db->SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Filler"));
        EXPECT_EQ(rows->fieldAt(0).integerValue(), 6);
        db->close();
    }
}

TEST_F(DiskFaults, AFileOnAReadOnlyDiskSaysSoWhenOpened)
{
    SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system";
    const QString path = disk.filePath(QStringLiteral("Family.cqd"));
    ASSERT_TRUE(AppDatabase::CreateNewDatabase(path));
    ASSERT_TRUE(disk.makeReadOnly());

    auto db = AppDatabase::LoadDatabase(path, nullptr, false);
    ASSERT_TRUE(db) << "a read-only file is still opened to be looked at";
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("The data file \u201CFamily.cqd\u201D is read-only."));
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("read-only disk")))
        << user->messages[0].explanation.toStdString();
    auto rows = db->SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Accounts"));
    EXPECT_FALSE(rows->eof());
}

// A password change of a hard-linked file killed half-way, its undo copy
// beside the other name, on a disk that has become read-only: the copy cannot
// be put back, so no password opens the file. The user hears why, and under
// which name the file can be mended, instead of "incorrect password".
TEST_F(DiskFaults, AHalfRewrittenFileWhoseUndoCannotGoBackIsExplained)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    SmallDisk disk(4096);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system";
    const QString path = disk.filePath(QStringLiteral("Family.cqd"));
    const QString other = disk.filePath(QStringLiteral("Other name.cqd"));
    {
        auto db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
        for (int i = 0; i < 60; ++i)
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"), {QString(4000, u'f')}, true);
    }
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The third write over the file's content: the new content half-written.
    process.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                           QStringLiteral("-P"), path, QStringLiteral("-e"), QStringLiteral("trace=write"),
                           QStringLiteral("-e"), QStringLiteral("inject=write:signal=SIGKILL:when=3"),
                           cq::test::BuiltProgram(CQ_REKEY_CHILD), path});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(QDir(disk.filePath(QString())).entryList({QStringLiteral(".Family.cqd.cqundo-*")}, QDir::Files | QDir::Hidden).size(), 1);
    ASSERT_TRUE(disk.makeReadOnly());

    int prompts = 0;
    OpeningHooks::SetPasswordPrompt([&prompts](const QString &, QWidget *) -> std::optional<QString> {
        if (++prompts > 2)
            return std::nullopt;
        return QStringLiteral("x'0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF'");
    });
    EXPECT_FALSE(AppDatabase::LoadDatabase(other, nullptr, false));
    EXPECT_EQ(prompts, 1) << "the user was sent round the password prompt";
    ASSERT_FALSE(user->messages.isEmpty());
    const auto &told = user->messages.last();
    EXPECT_TRUE(told.explanation.contains(QStringLiteral("change of its password was cut short")))
        << told.explanation.toStdString();
    EXPECT_TRUE(told.explanation.contains(QStringLiteral("Family.cqd"))) << told.explanation.toStdString();
    for (const auto &message : user->messages)
        EXPECT_NE(message.text, QStringLiteral("The password you have entered is incorrect, please try again."));
}
