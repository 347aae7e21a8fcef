// A remote file worked on as a local copy, driven through File > Open Remote
// File..., File > Save, Save As and the close: the remote file is kept from
// other programs while its copy is open, and goes back only over what was
// copied.
#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/SaveAs.h"
#include "ui/mainwindow/MainWindowReset.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include "OtherProgram.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether another program could open the file now: one that gets it does a
// little work of its own in it and ends.
bool anotherProgramCanOpen(const QString &path)
{
    OtherProgram other(path);
    const int code = other.finish();
    EXPECT_TRUE(code == 0 || code == 5) << "the stand-in program failed: " << other.errors().toStdString();
    return code == 0;
}

// What a file is on disk, as another program would look at it.
struct OnDisk
{
    quint64 inode = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    QByteArray bytes;
};

OnDisk onDisk(const QString &path)
{
    OnDisk found;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        found.inode = quint64(status.st_ino);
        found.seconds = qint64(status.st_mtim.tv_sec);
        found.nanoseconds = qint64(status.st_mtim.tv_nsec);
    }
    found.bytes = fileBytes(path);
    return found;
}

void expectUnchanged(const OnDisk &before, const QString &path)
{
    const OnDisk now = onDisk(path);
    EXPECT_EQ(now.inode, before.inode) << "the file was replaced";
    EXPECT_EQ(now.seconds, before.seconds) << "the file was written";
    EXPECT_EQ(now.nanoseconds, before.nanoseconds) << "the file was written";
    EXPECT_TRUE(now.bytes == before.bytes) << "the file's content changed";
}

// The memos of a data file's transactions, read from a copy of it so that
// the file itself is not touched.
QStringList memosIn(const QString &path)
{
    const QString copy = QDir(newTestFolder(QStringLiteral("read"))).filePath(QStringLiteral("Copy.cqd"));
    if (!QFile::copy(path, copy))
        return {QStringLiteral("<unreadable>")};
    AppDatabase db;
    db.setDatabaseFile(copy);
    if (!db.connect())
        return {QStringLiteral("<unreadable>")};
    QStringList memos;
    auto rows = db.select(QStringLiteral("SELECT Memo FROM Transactions ORDER BY ID"));
    for (; rows && !rows->eof(); rows->moveNext())
        memos << rows->fieldAt(0).stringValue();
    rows.reset();
    db.close();
    return memos;
}

void recordTransaction(AppDatabase &db, const QString &memo)
{
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Memo, Withdrawal) "
                                         "VALUES (1, '2024-05-01 00:00:00', ?, 12.5)"),
                          {memo}, true);
}

class RemoteFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        UIHelpers::ResetFileOpenerServices();
        UIHelpers::FileOpenerServices services;
        services.OpenDatabaseFile = &DataHelpers::OpenDatabaseFile;
        services.ResetApp = &App::ResetApp;
        UIHelpers::RegisterFileOpenerServices(services);
        remote = QDir(newTestFolder(QStringLiteral("remote"))).filePath(QStringLiteral("Shared.cqd"));
        auto created = AppDatabase::CreateNewDatabase(remote);
        ASSERT_TRUE(created);
        created->close();
        workingCopy = QDir(DataHelpers::RemoteWorkingFolder()).filePath(QStringLiteral("Shared.cqd"));
        QFile::remove(workingCopy);
    }
    void TearDown() override
    {
        MainWindowReset::ForgetDataFile();
        App::ResetState();
        UIHelpers::ResetFileOpenerServices();
    }

    // File > Open Remote File... with the remote file chosen.
    void openRemote()
    {
        user->files.enqueue(remote);
        UIHelpers::OpenOpenFileWindow(nullptr, true);
    }

    void expectToldOfTheChange(int messages)
    {
        ASSERT_EQ(user->messages.size(), messages);
        const ScriptedInteraction::Message &told = user->messages.last();
        EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(remote))) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("changed"))) << told.text.toStdString();
        EXPECT_TRUE(told.explanation.contains(QStringLiteral("Save As"))) << told.explanation.toStdString();
        EXPECT_TRUE(user->errors.isEmpty());
    }

    ScopedScriptedInteraction user;
    QString remote;
    QString workingCopy;
};

// Program 1 has the file open and its work committed; program 2 asks for it
// as a remote file, from the menu and at start-up: refused with the
// opening's message, the file open before stays open, and neither the file
// nor the working folder is touched, so program 1's work is all there.
TEST_F(RemoteFileTest, AFileAnotherProgramHoldsIsRefusedAndLeftExactlyAsItWas)
{
    const QString current = QDir(newTestFolder(QStringLiteral("local"))).filePath(QStringLiteral("Current.cqd"));
    App::MainDatabase = AppDatabase::CreateNewDatabase(current);
    ASSERT_TRUE(App::MainDatabase);
    OtherProgram first(remote);
    ASSERT_TRUE(first.holds()) << first.errors().toStdString();
    const OnDisk before = onDisk(remote);

    openRemote();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Shared.cqd is open in another Coinquill window."));
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_EQ(App::MainDatabase->databaseFile(), current) << "the open file was closed for nothing";
    EXPECT_TRUE(App::RemoteFile.isEmpty());

    // The remembered remote file at start-up takes the opening's own road.
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, remote, true));
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_EQ(user->messages[1].text, QStringLiteral("Shared.cqd is open in another Coinquill window."));
    EXPECT_FALSE(QFileInfo::exists(workingCopy)) << "a working copy was made of a file another program holds";
    EXPECT_TRUE(user->errors.isEmpty());

    // Program 2 quits.
    EXPECT_TRUE(App::ResetApp());
    expectUnchanged(before, remote);
    EXPECT_EQ(first.finish(), 0) << first.errors().toStdString();
    EXPECT_EQ(holderWork(remote), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
}

// Two opens of one remote file: while the first copy is open the file is
// held against every other program and against a second copy in this one.
TEST_F(RemoteFileTest, WhileItsCopyIsOpenTheRemoteFileIsHeldAgainstEveryOtherOpen)
{
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    ASSERT_EQ(App::RemoteFile, remote);
    recordTransaction(*App::MainDatabase, QStringLiteral("first copy's work"));

    EXPECT_FALSE(anotherProgramCanOpen(remote));
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, remote, true));
    EXPECT_FALSE(AppDatabase::LoadDatabase(remote, nullptr, false));
    ASSERT_EQ(user->messages.size(), 2);
    for (const auto &message : user->messages)
        EXPECT_EQ(message.text, QStringLiteral("Shared.cqd is open in another Coinquill window."));
    EXPECT_EQ(memosIn(workingCopy), QStringList{QStringLiteral("first copy's work")})
        << "a second copy replaced the open one";

    ASSERT_TRUE(App::ResetApp());
    EXPECT_EQ(memosIn(remote), QStringList{QStringLiteral("first copy's work")});
    EXPECT_TRUE(anotherProgramCanOpen(remote)) << "the file stayed held after its copy was closed";
}

// The normal round trip: each Save writes the work back, the file stays held
// across the replacement, and the next Save compares against what the last
// one wrote. A file with a second hard link is written over in place, and
// keeps its identity and its lock.
TEST_F(RemoteFileTest, SaveAndCloseWriteTheWorkBackAndKeepTheFileHeldInBetween)
{
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked" : "plain");
        SetUp();
        const QString link = remote + QStringLiteral(".link");
        if (hardLinked) {
            ASSERT_EQ(::link(QFile::encodeName(remote).constData(), QFile::encodeName(link).constData()), 0);
        }
        const quint64 inode = onDisk(remote).inode;
        openRemote();
        ASSERT_TRUE(App::MainDatabase);
        recordTransaction(*App::MainDatabase, QStringLiteral("first"));
        App::_FileSave_Action();
        EXPECT_TRUE(user->errors.isEmpty());
        EXPECT_TRUE(user->messages.isEmpty());
        EXPECT_EQ(memosIn(remote), QStringList{QStringLiteral("first")});
        EXPECT_EQ(onDisk(remote).inode == inode, hardLinked);
        EXPECT_FALSE(anotherProgramCanOpen(remote)) << "the file written back was left free";

        recordTransaction(*App::MainDatabase, QStringLiteral("second"));
        App::_FileSave_Action();
        recordTransaction(*App::MainDatabase, QStringLiteral("third"));
        EXPECT_TRUE(App::ResetApp());
        EXPECT_TRUE(user->errors.isEmpty());
        EXPECT_TRUE(user->messages.isEmpty());
        const QStringList all{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
        EXPECT_EQ(memosIn(remote), all);
        if (hardLinked) {
            EXPECT_EQ(memosIn(link), all);
        }
        EXPECT_TRUE(App::RemoteFile.isEmpty());
        EXPECT_TRUE(anotherProgramCanOpen(remote));
        TearDown();
    }
}

// The remote file changes under the open copy (a program that ignores the
// lock, or a hand on the disk): Save and close write nothing and say why,
// the copy stays open, and Save As keeps its work without touching the
// remote file.
TEST_F(RemoteFileTest, ARemoteFileChangedMeanwhileIsNeverWrittenOver)
{
    struct Case
    {
        const char *name;
        void (*change)(const QString &path);
    };
    const Case cases[] = {
        {"a transaction committed there",
         [](const QString &path) {
             AppDatabase other;
             other.setDatabaseFile(path);
             ASSERT_TRUE(other.connect());
             recordTransaction(other, QStringLiteral("their work"));
             other.close();
         }},
        {"replaced by another file",
         [](const QString &path) {
             const QString other = path + QStringLiteral(".new");
             ASSERT_TRUE(QFile::copy(path, other));
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"rewritten with the same size and its time put back",
         [](const QString &path) {
             struct stat status {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(file.size() - 1));
             const char last = file.read(1).at(0);
             ASSERT_TRUE(file.seek(file.size() - 1));
             file.write(QByteArray(1, char(last ^ 0x5a)));
             file.close();
             const struct timespec times[2] = {status.st_atim, status.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        openRemote();
        ASSERT_TRUE(App::MainDatabase);
        recordTransaction(*App::MainDatabase, QStringLiteral("my work"));
        c.change(remote);
        const OnDisk changed = onDisk(remote);

        App::_FileSave_Action();
        expectToldOfTheChange(1);
        expectUnchanged(changed, remote);
        ASSERT_TRUE(App::MainDatabase) << "the working copy was closed";
        EXPECT_EQ(App::MainDatabase->databaseFile(), workingCopy);

        EXPECT_FALSE(App::ResetApp()) << "the close went on over a changed remote file";
        expectToldOfTheChange(2);
        expectUnchanged(changed, remote);
        ASSERT_TRUE(App::MainDatabase);

        // Save As over the remote file itself is the same write by another road.
        user->files.enqueue(remote);
        EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
        expectToldOfTheChange(3);
        expectUnchanged(changed, remote);

        const QString kept = QDir(newTestFolder(QStringLiteral("saved"))).filePath(QStringLiteral("Mine.cqd"));
        user->files.enqueue(kept);
        ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
        EXPECT_TRUE(App::RemoteFile.isEmpty());
        EXPECT_TRUE(App::ResetApp());
        EXPECT_EQ(memosIn(kept), QStringList{QStringLiteral("my work")});
        expectUnchanged(changed, remote);
        EXPECT_TRUE(anotherProgramCanOpen(remote));
        EXPECT_TRUE(user->errors.isEmpty());
        TearDown();
        user->messages.clear();
    }
}

} // namespace
