// A remote file worked on as a local copy, driven through File > Open Remote
// File..., File > Save, Save As and the close: the remote file is kept from
// other programs while its copy is open, and goes back only over what was
// copied.
#include "app/NotesWindow.h"
#include "core/App.h"
#include "prefs/Preferences.h"
#include "platform/sql/FileLock.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/RemoteFile.h"
#include "store/lifecycle/SaveAs.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowReset.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include "InTheWay.h"
#include "OtherProgram.h"
#include "SmallDisk.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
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
QStringList memosIn(const QString &path, const QByteArray &key = QByteArray())
{
    const QString copy = QDir(newTestFolder(QStringLiteral("read"))).filePath(QStringLiteral("Copy.cqd"));
    if (!QFile::copy(path, copy))
        return {QStringLiteral("<unreadable>")};
    AppDatabase db;
    db.setDatabaseFile(copy);
    db.setEncryptionKey(key);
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

int modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

gid_t groupOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_gid : gid_t(-1);
}

// A group of the user's other than the file's own, which the user may give
// the file; -1 when there is none.
gid_t anotherGroupFor(const QString &path)
{
    const gid_t own = groupOf(path);
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] != own)
            return groups[i];
    }
    // The system's own user may give a file any group.
    if (::geteuid() == 0)
        return own == 100 ? 101 : 100;
    return gid_t(-1);
}

// Leaves the data file at path as a writer stopped half-way through a
// transaction leaves it: pages of the unfinished work already in the file,
// and the journal that undoes them beside it. False when that could not be
// made.
bool givenHotJournal(const QString &path, const QByteArray &key = QByteArray())
{
    const QString scratch = QDir(newTestFolder(QStringLiteral("writer"))).filePath(QFileInfo(path).fileName());
    if (!QFile::copy(path, scratch))
        return false;
    const QByteArray before = fileBytes(path);
    AppDatabase writer;
    writer.setDatabaseFile(scratch);
    writer.setEncryptionKey(key);
    if (!writer.connect() || !writer.execute(QStringLiteral("PRAGMA cache_size = 2"))
        || !writer.execute(QStringLiteral("BEGIN")))
        return false;
    // More than the cache holds: the engine writes pages into the file
    // before the transaction ends.
    for (int i = 0; i < 40; ++i) {
        if (!writer.execute(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Memo, Withdrawal) "
                                           "VALUES (1, '2024-05-01 00:00:00', ?, 1)"),
                            {QString(3000, u'h')}))
            return false;
    }
    // The file and its journal as a kill at this moment leaves them.
    const bool copied = QFile::remove(path) && QFile::copy(scratch, path)
                        && QFile::copy(scratch + QStringLiteral("-journal"), path + QStringLiteral("-journal"));
    writer.rollback();
    writer.close();
    return copied && fileBytes(path) != before && QFileInfo(path + QStringLiteral("-journal")).size() > 0;
}

// The data file at path with one transaction of that memo, then protected
// by key where one is given.
void givenWorkIn(const QString &path, const QString &memo, const QByteArray &key = QByteArray())
{
    AppDatabase db;
    db.setDatabaseFile(path);
    ASSERT_TRUE(db.connect());
    recordTransaction(db, memo);
    if (!key.isEmpty()) {
        ASSERT_TRUE(db.encrypt(key));
    }
    db.close();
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

// The main window, whose close is the quit.
std::unique_ptr<MainWindow> givenMainWindow()
{
    auto window = std::make_unique<MainWindow>();
    App::MainWindowPointer = window.get();
    window->show();
    return window;
}

// A remote file on a disk in trouble: its write-back fails, and the user
// still has a way out with the work. Save says what failed (told), Save As
// under another name keeps the work, and the program then quits; the remote
// file is as it was.
class RemoteOnADiskTest : public RemoteFileTest
{
protected:
    // On a read-only disk nobody can write the remote file: it is only seen
    // to be let go.
    void saveFailsThenSaveAsKeepsTheWorkAndQuitEnds(SmallDisk &disk, const QString &told, bool readOnly = false)
    {
        if (readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        workingCopy = QDir(DataHelpers::RemoteWorkingFolder()).filePath(QFileInfo(remote).fileName());
        QFile::remove(workingCopy);
        const QStringList namesBefore = disk.names();
        const OnDisk before = onDisk(remote);
        auto window = givenMainWindow();
        openRemote();
        ASSERT_TRUE(App::MainDatabase);
        recordTransaction(*App::MainDatabase, QStringLiteral("my work"));

        App::_FileSave_Action();
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_EQ(user->errors[0].message, QStringLiteral("Error copying file.\n") + told);
        EXPECT_EQ(user->errors[0].location, QStringLiteral("CopyRemoteFileBack"));
        expectUnchanged(before, remote);
        EXPECT_EQ(disk.names(), namesBefore);

        const QString kept = QDir(newTestFolder(QStringLiteral("saved"))).filePath(QStringLiteral("Mine.cqd"));
        user->files.enqueue(kept);
        ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr)) << "Save As was refused";
        EXPECT_TRUE(App::RemoteFile.isEmpty());
        EXPECT_TRUE(user->messages.isEmpty());

        EXPECT_TRUE(window->close()) << "the quit was cancelled";
        EXPECT_FALSE(App::MainDatabase);
        EXPECT_TRUE(user->questions.isEmpty());
        EXPECT_EQ(memosIn(kept), QStringList{QStringLiteral("my work")});
        expectUnchanged(before, remote);
        if (readOnly) {
            EXPECT_EQ(sqldb::holdOf(remote), sqldb::TargetHold::Free);
        } else {
            EXPECT_TRUE(anotherProgramCanOpen(remote));
        }
        EXPECT_EQ(user->errors.size(), 1);
    }

    // The remote file, named name on disk, with fillers of 100,000
    // characters.
    void givenRemoteOn(SmallDisk &disk, const QString &name, int fillers)
    {
        remote = disk.filePath(name);
        auto made = AppDatabase::CreateNewDatabase(remote);
        ASSERT_TRUE(made);
        made->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
        for (int i = 0; i < fillers; ++i)
            made->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"), {QString(100000, u'f')},
                                     true);
        made->close();
    }
};

TEST_F(RemoteOnADiskTest, OnAFullDiskSaveFailsThenSaveAsKeepsTheWorkAndQuitEnds)
{
    SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system";
    // More than half the disk: no second copy fits beside it.
    givenRemoteOn(disk, QStringLiteral("F \u00FC.cqd"), 6);
    saveFailsThenSaveAsKeepsTheWorkAndQuitEnds(
        disk, QStringLiteral("The disk is full: \u201CF \u00FC.cqd\u201D could not be written."));
}

TEST_F(RemoteOnADiskTest, OnAReadOnlyMountSaveFailsThenSaveAsKeepsTheWorkAndQuitEnds)
{
    SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system";
    givenRemoteOn(disk, QStringLiteral("R.cqd"), 0);
    saveFailsThenSaveAsKeepsTheWorkAndQuitEnds(
        disk, QStringLiteral("\u201CR.cqd\u201D lies on a read-only disk: it cannot be written."), true);
}

// On a disk that stays full: Save As is open on the remote file before any
// Save has failed, and the work kept at quit is reached the way the next
// opening's reminder says, File > Open (the fresh, unchanged copy closing
// without a write-back) and then File > Save As...
TEST_F(RemoteOnADiskTest, OnAFullDiskTheWaysOutThatTheMessagesNameWork)
{
    SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system";
    givenRemoteOn(disk, QStringLiteral("F \u00FC.cqd"), 6);
    workingCopy = QDir(DataHelpers::RemoteWorkingFolder()).filePath(QFileInfo(remote).fileName());
    const OnDisk before = onDisk(remote);
    {
        auto window = givenMainWindow();
        openRemote();
        ASSERT_TRUE(App::MainDatabase);
        recordTransaction(*App::MainDatabase, QStringLiteral("saved as"));
        const QString first = QDir(newTestFolder(QStringLiteral("saved"))).filePath(QStringLiteral("First.cqd"));
        user->files.enqueue(first);
        ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr)) << "Save As was refused where no write-back can be done";
        EXPECT_TRUE(user->messages.isEmpty()) << user->messages[0].text.toStdString();
        EXPECT_TRUE(App::ResetApp());
        EXPECT_EQ(memosIn(first), QStringList{QStringLiteral("saved as")});
    }
    {
        auto window = givenMainWindow();
        openRemote();
        ASSERT_TRUE(App::MainDatabase);
        recordTransaction(*App::MainDatabase, QStringLiteral("my work"));
        App::_FileSave_Action();
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("The disk is full")));
        user->answers.enqueue(0);
        EXPECT_TRUE(window->close()) << "the quit was cancelled";
        ASSERT_FALSE(App::MainDatabase);
        App::MainWindowPointer = nullptr;
    }
    const qsizetype errorsBefore = user->errors.size();
    // The next start, the disk still full.
    auto window = givenMainWindow();
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_TRUE(user->messages[0].text.contains(QDir::toNativeSeparators(workingCopy)))
        << user->messages[0].text.toStdString();
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("File > Open")));
    user->files.enqueue(workingCopy);
    UIHelpers::OpenOpenFileWindow(nullptr, false);
    ASSERT_TRUE(App::MainDatabase) << "File > Open was dropped";
    EXPECT_EQ(App::MainDatabase->databaseFile(), workingCopy);
    EXPECT_EQ(user->errors.size(), errorsBefore) << user->errors.last().message.toStdString();
    const QString kept = QDir(newTestFolder(QStringLiteral("saved"))).filePath(QStringLiteral("Mine.cqd"));
    user->files.enqueue(kept);
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(memosIn(kept), QStringList{QStringLiteral("my work")});
    expectUnchanged(before, remote);
}

// The remote file in each state it is met in, through the whole of a
// session: Open Remote File..., a transaction, Save, Quit, and the next
// opening. Where the work goes back, the remote file holds it under its
// name with its own mode, no working copy is left and nobody is asked or
// reminded; where it cannot, Save says why, Quit asks and keeps the copy,
// and the next opening names it, the remote file as it was.
TEST_F(RemoteOnADiskTest, EveryStateOfTheRemoteFileThroughOpenSaveQuitAndTheNextOpening)
{
    struct Case
    {
        const char *name;
        // Makes the remote file (remote) as the case has it before it is
        // opened; the disk is the case's own.
        std::function<void(SmallDisk &)> given;
        // Done after the opening: the remote file's folder goes away.
        bool vanishes = false;
        // What Save says when the work cannot go back; empty when it goes.
        QString saveFails;
        bool readOnly = false;
    };
    const auto plain = [this](SmallDisk &disk) { givenRemoteOn(disk, QStringLiteral("Rem.cqd"), 0); };
    const std::vector<Case> cases = {
        {"plain", plain, false, {}, false},
        {"shared through its group",
         [this, plain](SmallDisk &disk) {
             plain(disk);
             ASSERT_EQ(::chmod(QFile::encodeName(remote).constData(), 0664), 0);
         },
         false, {}, false},
        {"with the hot journal of a killed writer",
         [this, plain](SmallDisk &disk) {
             plain(disk);
             ASSERT_TRUE(givenHotJournal(remote));
         },
         false, {}, false},
        {"on a full disk",
         [this](SmallDisk &disk) { givenRemoteOn(disk, QStringLiteral("Rem.cqd"), 6); },
         false, QStringLiteral("The disk is full: \u201CRem.cqd\u201D could not be written."), false},
        {"on a read-only disk", plain, false,
         QStringLiteral("\u201CRem.cqd\u201D lies on a read-only disk: it cannot be written."), true},
        // In a folder of its own, which can go (a mounted disk cannot).
        {"whose folder vanishes", [](SmallDisk &) {}, true,
         QStringLiteral("can no longer be found: it was moved or removed, or its disk is no longer there. Your work "
                        "was not written back and is still open; to keep it, save it under another name with File > "
                        "Save As..."),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SmallDisk disk(1024);
        if (!disk.mounted())
            GTEST_SKIP() << "no right to mount a file system";
        c.given(disk);
        if (c.readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        const int mode = c.name == std::string("shared through its group") ? 0664 : 0600;
        auto window = givenMainWindow();

        openRemote();
        ASSERT_TRUE(App::MainDatabase) << (user->errors.isEmpty() ? "" : user->errors[0].message.toStdString());
        EXPECT_TRUE(user->messages.isEmpty()) << user->messages[0].text.toStdString();
        EXPECT_TRUE(user->errors.isEmpty()) << user->errors[0].message.toStdString();
        EXPECT_EQ(modeOf(remote), mode);
        const QString copy = App::MainDatabase->databaseFile();
        EXPECT_EQ(modeOf(copy), 0600);
        EXPECT_FALSE(copy.startsWith(QDir::tempPath()));
        const QStringList before = memosIn(remote);
        EXPECT_TRUE(before.isEmpty()) << "the unfinished work of the killed writer was copied";
        recordTransaction(*App::MainDatabase, QStringLiteral("my work"));
        const QString folder = QFileInfo(remote).absolutePath();
        const QString away = folder + QStringLiteral(" away");
        if (c.vanishes) {
            ASSERT_TRUE(QDir().rename(folder, away));
        }

        App::_FileSave_Action();
        if (c.saveFails.isEmpty()) {
            EXPECT_TRUE(user->errors.isEmpty()) << user->errors[0].message.toStdString();
            EXPECT_EQ(memosIn(remote), QStringList{QStringLiteral("my work")});
        } else {
            ASSERT_EQ(user->errors.size(), 1);
            EXPECT_TRUE(user->errors[0].message.endsWith(c.saveFails)) << user->errors[0].message.toStdString();
        }

        if (!c.saveFails.isEmpty())
            user->answers.enqueue(0);
        EXPECT_TRUE(window->close()) << "the quit was cancelled";
        ASSERT_FALSE(App::MainDatabase);
        EXPECT_EQ(user->questions.size(), c.saveFails.isEmpty() ? 0 : 1);
        EXPECT_EQ(QFileInfo::exists(copy), !c.saveFails.isEmpty()) << "the working copy after the quit";
        App::MainWindowPointer = nullptr;
        window.reset();
        if (c.vanishes) {
            ASSERT_TRUE(QDir().rename(away, folder));
        }
        EXPECT_EQ(modeOf(remote), mode) << "the remote file's mode";
        EXPECT_EQ(memosIn(remote), c.saveFails.isEmpty() ? QStringList{QStringLiteral("my work")} : QStringList());
        EXPECT_FALSE(QFileInfo::exists(disk.filePath(QStringLiteral(".Rem.cqd.cqold"))));
        EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("-journal")));

        // The next opening.
        user->messages.clear();
        openRemote();
        ASSERT_TRUE(App::MainDatabase);
        if (c.saveFails.isEmpty()) {
            EXPECT_TRUE(user->messages.isEmpty()) << user->messages[0].text.toStdString();
        } else {
            ASSERT_EQ(user->messages.size(), 1);
            EXPECT_TRUE(user->messages[0].text.contains(QDir::toNativeSeparators(copy)))
                << user->messages[0].text.toStdString();
            EXPECT_EQ(memosIn(copy), QStringList{QStringLiteral("my work")});
        }
        EXPECT_TRUE(App::ResetApp()) << "the close of an unchanged copy stopped";
        EXPECT_EQ(modeOf(remote), mode);
        TearDown();
        user->errors.clear();
        user->questions.clear();
        user->messages.clear();
    }
}

// A killed writer's journal that cannot be played back where the remote
// file lies (a read-only disk) refuses the copy in words that say what to
// do, never "damaged"; once the disk can be written, the opening that
// the words name settles it and the copy is made. No working copy is left
// of the refused opening.
TEST_F(RemoteOnADiskTest, AJournalThatCannotBePlayedBackThereRefusesTheCopyInPlainWords)
{
    SmallDisk disk(1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a file system";
    givenRemoteOn(disk, QStringLiteral("Rem.cqd"), 0);
    givenWorkIn(remote, QStringLiteral("before"));
    ASSERT_TRUE(givenHotJournal(remote));
    ASSERT_TRUE(disk.makeReadOnly());
    const QStringList copiesBefore = QDir(DataHelpers::RemoteWorkingFolder()).entryList(QDir::Files | QDir::Hidden);
    auto window = givenMainWindow();
    openRemote();
    EXPECT_FALSE(App::MainDatabase);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("Open it again once its disk can be written")))
        << user->errors[0].message.toStdString();
    for (const auto &message : user->messages)
        EXPECT_FALSE(message.explanation.contains(QStringLiteral("damaged"))) << message.text.toStdString();
    EXPECT_EQ(QDir(DataHelpers::RemoteWorkingFolder()).entryList(QDir::Files | QDir::Hidden), copiesBefore);
    EXPECT_TRUE(QFileInfo::exists(remote + QStringLiteral("-journal")));

    // As the words say.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(QFileInfo(remote).absolutePath()).constData(), "tmpfs",
                      MS_REMOUNT, "size=1024k"),
              0);
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_EQ(memosIn(App::MainDatabase->databaseFile()), QStringList{QStringLiteral("before")});
    EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("-journal")));
    EXPECT_EQ(user->errors.size(), 1);
}

// A write-back refused for what lies beside the remote file (a journal of a
// stopped writer beside a file with other hard links, written over in place)
// says so in its own words, and the remote file stays as it was.
TEST_F(RemoteFileTest, AWriteBackRefusedForAJournalBesideTheRemoteFileSaysWhy)
{
    auto window = givenMainWindow();
    // The second name is the remote's before it is opened: a link made
    // later moves its change time, and the file is then another program's
    // changed file.
    const QString linked = QFileInfo(remote).absoluteDir().filePath(QStringLiteral("Linked Shared.cqd"));
    ASSERT_EQ(::link(QFile::encodeName(remote).constData(), QFile::encodeName(linked).constData()), 0);
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    recordTransaction(*App::MainDatabase, QStringLiteral("my work"));
    ASSERT_TRUE(givenInTheWay(remote, false, false));
    const OnDisk before = onDisk(remote);

    App::_FileSave_Action();
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("Open it in Coinquill once")))
        << user->errors[0].message.toStdString();
    expectUnchanged(before, remote);
    EXPECT_TRUE(QFileInfo::exists(remote + QStringLiteral("-journal")));

    // Settled, the next Save writes the work back.
    ASSERT_TRUE(QFile::remove(remote + QStringLiteral("-journal")));
    App::_FileSave_Action();
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(memosIn(linked), QStringList{QStringLiteral("my work")});
}

// A write-back that fails (the remote folder gone, as when its volume goes
// away) keeps the quit from going on unasked, but not for ever: the user is
// asked, Don't Quit keeps everything open, and Quit ends the program with
// the working copy and its work left where the question said. Nothing else
// reads that copy, and the next opening of the remote file finds it.
TEST_F(RemoteFileTest, AfterAFailedWriteBackQuitAsksAndMayEndLeavingTheWorkingCopy)
{
    auto window = givenMainWindow();
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    recordTransaction(*App::MainDatabase, QStringLiteral("my work"));
    const QString folder = QFileInfo(remote).absolutePath();
    const QString away = folder + QStringLiteral(" away");
    ASSERT_TRUE(QDir().rename(folder, away));

    App::_FileSave_Action();
    ASSERT_EQ(user->errors.size(), 1);
    // What happened, and the way out.
    EXPECT_EQ(user->errors[0].message,
              QStringLiteral("Error getting remote folder item\nThe folder of the remote file \u201C%1\u201D can no "
                             "longer be found: it was moved or removed, or its disk is no longer there. Your work was "
                             "not written back and is still open; to keep it, save it under another name with File > "
                             "Save As...")
                  .arg(QDir::toNativeSeparators(remote)));

    EXPECT_FALSE(window->close()) << "the program ended without the user's word";
    ASSERT_EQ(user->questions.size(), 1);
    const ScriptedInteraction::Question &asked = user->questions[0];
    EXPECT_TRUE(asked.text.contains(QDir::toNativeSeparators(remote))) << asked.text.toStdString();
    EXPECT_TRUE(asked.explanation.contains(QDir::toNativeSeparators(workingCopy))) << asked.explanation.toStdString();
    EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("&Quit and Keep the Working Copy"),
                                          QStringLiteral("&Don't Quit")}));
    ASSERT_TRUE(App::MainDatabase) << "Don't Quit closed the working copy";
    EXPECT_EQ(App::RemoteFile, remote);

    user->answers.enqueue(0);
    EXPECT_TRUE(window->close()) << "the quit was cancelled after the user chose it";
    EXPECT_FALSE(App::MainDatabase);
    EXPECT_EQ(memosIn(workingCopy), QStringList{QStringLiteral("my work")});
    EXPECT_EQ(DataHelpers::LeftWorkingCopies(remote), QStringList{workingCopy});
    EXPECT_EQ(QFileInfo(workingCopy).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions())
        << "the working copy is readable by others";
    ASSERT_TRUE(QDir().rename(away, folder));
    EXPECT_TRUE(anotherProgramCanOpen(remote)) << "the remote file stayed held";
}

// A program killed while its working copy holds work not yet written back:
// the next opening of that remote file says where the work is, and deletes
// nothing.
// Another program opens the remote file as a working copy (and, unless
// idle, records work there that is not written back) and is killed: the
// path of the copy it leaves, empty when it did not get that far.
QString copyLeftByAKilledProgram(const QString &remote, bool idle)
{
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("open-remote"), remote};
    if (idle)
        arguments << QStringLiteral("idle");
    other.start(cq::test::BuiltProgram(CQ_WORK_CHILD), arguments);
    if (!other.waitForStarted(60000))
        return {};
    QByteArray said;
    while (!said.contains("ready\n") && other.state() == QProcess::Running) {
        other.waitForReadyRead(30000);
        said += other.readAllStandardOutput();
    }
    other.kill();
    other.waitForFinished(60000);
    return said.contains("ready\n") ? QFile::decodeName(said.left(said.indexOf('\n'))) : QString();
}

TEST_F(RemoteFileTest, WorkLeftByAKilledProgramIsShownAtTheNextOpening)
{
    const QString left = copyLeftByAKilledProgram(remote, false);
    ASSERT_FALSE(left.isEmpty()) << "the other program did not open the file";
    ASSERT_NE(left, workingCopy);
    ASSERT_EQ(memosIn(left), QStringList{QStringLiteral("unsaved work")});

    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    ASSERT_EQ(user->messages.size(), 1);
    const ScriptedInteraction::Message &told = user->messages[0];
    EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(left))) << told.text.toStdString();
    EXPECT_TRUE(told.explanation.contains(QStringLiteral("nothing has been deleted"))) << told.explanation.toStdString();
    EXPECT_EQ(memosIn(left), QStringList{QStringLiteral("unsaved work")});
    EXPECT_TRUE(memosIn(remote).isEmpty()) << "the left work went somewhere unasked";

    // Told again at each opening, as long as the copy is there; an open
    // program's own copy is never taken for a left one.
    ASSERT_TRUE(App::ResetApp());
    openRemote();
    EXPECT_EQ(user->messages.size(), 2);
    EXPECT_EQ(DataHelpers::LeftWorkingCopies(remote), QStringList{left});
    ASSERT_TRUE(App::ResetApp());
    QFile::remove(left);
    EXPECT_TRUE(DataHelpers::LeftWorkingCopies(remote).isEmpty());
    EXPECT_TRUE(user->errors.isEmpty());
}

// A killed program whose copy held no work leaves nothing to tell of: the
// next opening says nothing, and its copy goes.
TEST_F(RemoteFileTest, ACopyAKilledProgramNeverChangedIsNotNamedAsLeftWork)
{
    const QString left = copyLeftByAKilledProgram(remote, true);
    ASSERT_FALSE(left.isEmpty()) << "the other program did not open the file";
    const OnDisk before = onDisk(remote);
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_TRUE(user->messages.isEmpty()) << user->messages[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(DataHelpers::LeftWorkingCopies(remote).isEmpty());
    EXPECT_TRUE(App::ResetApp());
    expectUnchanged(before, remote);
    EXPECT_TRUE(user->errors.isEmpty());
}

// A remote file shared through its group (0664, a group of the user's):
// Open Remote File..., a new transaction, Save and the close keep its mode
// and group, while the working copy is the user's alone.
TEST_F(RemoteFileTest, TheRemoteFileKeepsItsOwnModeAndGroupThroughEveryWriteBack)
{
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "hard-linked" : "plain");
        SetUp();
        if (hardLinked) {
            ASSERT_EQ(::link(QFile::encodeName(remote).constData(),
                             QFile::encodeName(remote + QStringLiteral(".link")).constData()),
                      0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(remote).constData(), 0664), 0);
        const gid_t group = anotherGroupFor(remote);
        if (group != gid_t(-1)) {
            ASSERT_EQ(::chown(QFile::encodeName(remote).constData(), uid_t(-1), group), 0);
        }
        const gid_t shared = groupOf(remote);
        openRemote();
        ASSERT_TRUE(App::MainDatabase);
        EXPECT_EQ(modeOf(workingCopy), 0600);
        recordTransaction(*App::MainDatabase, QStringLiteral("first"));
        App::_FileSave_Action();
        EXPECT_EQ(modeOf(remote), 0664) << "Save narrowed the remote file's mode";
        EXPECT_EQ(groupOf(remote), shared) << "Save changed the remote file's group";
        recordTransaction(*App::MainDatabase, QStringLiteral("second"));
        EXPECT_TRUE(App::ResetApp());
        EXPECT_EQ(modeOf(remote), 0664) << "the close narrowed the remote file's mode";
        EXPECT_EQ(groupOf(remote), shared);
        EXPECT_EQ(memosIn(remote), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        EXPECT_TRUE(user->errors.isEmpty());
        EXPECT_TRUE(user->messages.isEmpty());
        TearDown();
    }
}

// What a stopped writer left beside the remote file is settled under its
// lock before it is copied: its journal is played back into it (also one
// of a file with a password, which needs no key for it). The copy holds the
// remote file's whole content.
TEST_F(RemoteFileTest, WhatAStoppedWriterLeftBesideTheRemoteFileIsSettledBeforeItIsCopied)
{
    {
        SCOPED_TRACE("a hot journal");
        givenWorkIn(remote, QStringLiteral("before"));
        ASSERT_TRUE(givenHotJournal(remote));
        auto window = givenMainWindow();
        openRemote();
        ASSERT_TRUE(App::MainDatabase);
        EXPECT_TRUE(user->errors.isEmpty()) << user->errors[0].message.toStdString();
        EXPECT_TRUE(user->messages.isEmpty()) << user->messages[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("-journal")));
        EXPECT_EQ(memosIn(remote), QStringList{QStringLiteral("before")});
        EXPECT_EQ(memosIn(workingCopy), QStringList{QStringLiteral("before")});
        EXPECT_TRUE(App::ResetApp());
        App::MainWindowPointer = nullptr;
    }
    {
        SCOPED_TRACE("a hot journal of a file with a password");
        SetUp();
        givenWorkIn(remote, QStringLiteral("before"), "secret");
        ASSERT_TRUE(givenHotJournal(remote, "secret"));
        int code = 0;
        QString reason;
        const DataHelpers::RemoteCopyIn copied = DataHelpers::CopyRemoteFileIn(remote, workingCopy, &code, &reason);
        ASSERT_EQ(copied, DataHelpers::RemoteCopyIn::Copied) << reason.toStdString();
        EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("-journal")));
        EXPECT_EQ(memosIn(workingCopy, "secret"), QStringList{QStringLiteral("before")});
        DataHelpers::ReleaseRemoteFile();
        TearDown();
    }
}

// A copy never changed holds no work: the close writes nothing back (the
// remote file is not touched at all), and one left at the end of a program
// is not named as work at the next opening.
TEST_F(RemoteFileTest, ACopyWithNoChangeIsNeitherWrittenBackNorNamedAsLeftWork)
{
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    const OnDisk before = onDisk(remote);
    App::_FileSave_Action();
    EXPECT_TRUE(App::ResetApp());
    expectUnchanged(before, remote);
    EXPECT_FALSE(QFileInfo::exists(workingCopy)) << "the closed copy stayed behind";

    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    DataHelpers::LeaveWorkingCopy();
    MainWindowReset::ForgetDataFile();
    EXPECT_TRUE(DataHelpers::LeftWorkingCopies(remote).isEmpty());
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_TRUE(user->messages.isEmpty()) << user->messages[0].text.toStdString();
    EXPECT_TRUE(user->errors.isEmpty());
    expectUnchanged(before, remote);
}

// The system's temporary folder, emptied as a restart empties it.
class RemoteFileAcrossARestartTest : public RemoteFileTest
{
protected:
    void SetUp() override
    {
        temporary = newTestFolder(QStringLiteral("tmp"));
        qputenv("TMPDIR", QFile::encodeName(temporary));
        RemoteFileTest::SetUp();
    }
    void TearDown() override
    {
        RemoteFileTest::TearDown();
        qunsetenv("TMPDIR");
    }
    void emptyTheTemporaryFolder()
    {
        QDir folder(temporary);
        ASSERT_TRUE(folder.removeRecursively());
        ASSERT_TRUE(QDir().mkpath(temporary));
    }

    QString temporary;
};

// Work kept by "Quit and Keep the Working Copy" outlives an emptied
// temporary folder and is named at the next opening of the remote file;
// the way out the reminder names (File > Open, then File > Save As...)
// keeps it.
TEST_F(RemoteFileAcrossARestartTest, KeptWorkOutlivesTheTemporaryFolderAndTheReminderItsWayOutWorks)
{
    auto window = givenMainWindow();
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_FALSE(workingCopy.startsWith(QDir::tempPath())) << workingCopy.toStdString();
    recordTransaction(*App::MainDatabase, QStringLiteral("my work"));
    const QString folder = QFileInfo(remote).absolutePath();
    const QString away = folder + QStringLiteral(" away");
    ASSERT_TRUE(QDir().rename(folder, away));
    App::_FileSave_Action();
    ASSERT_EQ(user->errors.size(), 1);
    user->answers.enqueue(0);
    EXPECT_TRUE(window->close());
    ASSERT_FALSE(App::MainDatabase);
    ASSERT_TRUE(QDir().rename(away, folder));
    const qsizetype errorsBefore = user->errors.size();

    emptyTheTemporaryFolder();
    ASSERT_EQ(DataHelpers::LeftWorkingCopies(remote), QStringList{workingCopy});
    user->messages.clear();
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    ASSERT_EQ(user->messages.size(), 1);
    const ScriptedInteraction::Message &told = user->messages[0];
    EXPECT_TRUE(told.text.contains(QDir::toNativeSeparators(workingCopy))) << told.text.toStdString();
    EXPECT_TRUE(told.explanation.contains(QStringLiteral("open it with File > Open and save it under another name "
                                                         "with File > Save As...")))
        << told.explanation.toStdString();

    // As the reminder says.
    user->files.enqueue(workingCopy);
    UIHelpers::OpenOpenFileWindow(nullptr, false);
    ASSERT_TRUE(App::MainDatabase) << "File > Open was dropped";
    EXPECT_EQ(App::MainDatabase->databaseFile(), workingCopy);
    EXPECT_TRUE(App::RemoteFile.isEmpty());
    const QString kept = QDir(newTestFolder(QStringLiteral("saved"))).filePath(QStringLiteral("Mine.cqd"));
    user->files.enqueue(kept);
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    EXPECT_TRUE(App::ResetApp());
    EXPECT_EQ(memosIn(kept), QStringList{QStringLiteral("my work")});
    EXPECT_EQ(user->errors.size(), errorsBefore);
    EXPECT_TRUE(memosIn(remote).isEmpty());
}

// A remote file opened only to look, in each state it may be in when the
// session ends, and each way the session ends with the automated backup on
// (Save then Quit, a close as File > Open makes it, Quit): the program's own
// bookkeeping (the automated backup's name of the file) is no change, so
// nothing is written back, nobody is asked or told anything, the remote file
// keeps its inode, time and bytes (another program's change there stays),
// no working copy is left, and the next opening names no left work. The
// day's backup is made all the same, and knows the file it restores to.
TEST_F(RemoteOnADiskTest, ACopyOpenedOnlyToLookIsNeverWrittenBackNorReportedWhateverBecameOfTheRemoteFile)
{
    enum class State { Unchanged, ChangedByAnotherProgram, ReplacedByAnotherProgram, FolderRemoved, OnAFullDisk,
                       OnAReadOnlyDisk };
    enum class End { SaveThenQuit, Close, Quit };
    const struct
    {
        const char *name;
        State state;
    } states[] = {
        {"unchanged", State::Unchanged},
        {"changed by another program", State::ChangedByAnotherProgram},
        {"replaced by another program", State::ReplacedByAnotherProgram},
        {"its folder removed", State::FolderRemoved},
        {"on a full disk", State::OnAFullDisk},
        {"on a read-only disk", State::OnAReadOnlyDisk},
    };
    const struct
    {
        const char *name;
        End end;
    } ends[] = {{"Save, then Quit", End::SaveThenQuit}, {"a close", End::Close}, {"Quit", End::Quit}};
    for (const auto &state : states) {
        for (const auto &end : ends) {
            SCOPED_TRACE(std::string(state.name) + ", " + end.name);
            SetUp();
            const QString backups = newTestFolder(QStringLiteral("backups"));
            Preferences::BackupFolderPath = backups;
            std::unique_ptr<SmallDisk> disk;
            if (state.state == State::OnAFullDisk || state.state == State::OnAReadOnlyDisk) {
                disk = std::make_unique<SmallDisk>(1024);
                if (!disk->mounted()) {
                    TearDown();
                    continue; // no right to mount a file system
                }
                givenRemoteOn(*disk, QStringLiteral("Shared.cqd"), state.state == State::OnAFullDisk ? 6 : 0);
                if (state.state == State::OnAReadOnlyDisk) {
                    ASSERT_TRUE(disk->makeReadOnly());
                }
            }
            auto window = givenMainWindow();
            openRemote();
            ASSERT_TRUE(App::MainDatabase);
            const QString copy = App::MainDatabase->databaseFile();

            const QString folder = QFileInfo(remote).absolutePath();
            const QString away = folder + QStringLiteral(" away");
            if (state.state == State::ChangedByAnotherProgram) {
                AppDatabase other;
                other.setDatabaseFile(remote);
                ASSERT_TRUE(other.connect());
                recordTransaction(other, QStringLiteral("their work"));
                other.close();
            }
            if (state.state == State::ReplacedByAnotherProgram) {
                const QString theirs = remote + QStringLiteral(".theirs");
                auto made = AppDatabase::CreateNewDatabase(theirs);
                ASSERT_TRUE(made);
                recordTransaction(*made, QStringLiteral("their work"));
                made->close();
                ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(remote).constData()), 0);
            }
            const OnDisk before = onDisk(remote);
            if (state.state == State::FolderRemoved) {
                ASSERT_TRUE(QDir().rename(folder, away));
            }

            switch (end.end) {
            case End::SaveThenQuit:
                App::_FileSave_Action();
                EXPECT_TRUE(App::MainDatabase) << "Save closed the working copy";
                EXPECT_TRUE(window->close()) << "the quit was cancelled";
                break;
            case End::Close:
                EXPECT_TRUE(App::ResetApp()) << "the close stopped";
                break;
            case End::Quit:
                EXPECT_TRUE(window->close()) << "the quit was cancelled";
                break;
            }
            EXPECT_FALSE(App::MainDatabase);
            EXPECT_TRUE(user->errors.isEmpty()) << user->errors[0].message.toStdString();
            EXPECT_TRUE(user->messages.isEmpty()) << user->messages[0].text.toStdString();
            EXPECT_TRUE(user->questions.isEmpty()) << user->questions[0].text.toStdString();
            App::MainWindowPointer = nullptr;
            window.reset();
            if (state.state == State::FolderRemoved) {
                ASSERT_TRUE(QDir().rename(away, folder));
            }
            expectUnchanged(before, remote);
            if (state.state == State::ChangedByAnotherProgram || state.state == State::ReplacedByAnotherProgram) {
                EXPECT_EQ(memosIn(remote), QStringList{QStringLiteral("their work")});
            }
            EXPECT_FALSE(QFileInfo::exists(copy)) << "a working copy was left";
            EXPECT_TRUE(DataHelpers::LeftWorkingCopies(remote).isEmpty());
            if (end.end != End::Close) {
                const QStringList made = QDir(backups).entryList(QDir::Files);
                ASSERT_EQ(made.size(), 1) << made.join(u' ').toStdString();
                AppDatabase backup;
                backup.setDatabaseFile(QDir(backups).filePath(made[0]));
                ASSERT_TRUE(backup.connect());
                auto rows = backup.select(QStringLiteral("SELECT OriginalFilename FROM VantrelCoinquill"));
                ASSERT_TRUE(rows && !rows->eof());
                EXPECT_EQ(rows->fieldAt(0).stringValue(), QStringLiteral("Shared.cqd"));
                rows.reset();
                backup.close();
            }

            // The next opening.
            openRemote();
            ASSERT_TRUE(App::MainDatabase);
            EXPECT_TRUE(user->messages.isEmpty()) << user->messages[0].text.toStdString();
            EXPECT_TRUE(App::ResetApp());
            expectUnchanged(before, remote);
            TearDown();
            Preferences::BackupFolderPath.clear();
            user->errors.clear();
            user->messages.clear();
            user->questions.clear();
        }
    }
}

// Notes typed in their window and not yet closed when the program quits go
// back to the remote file with the rest of the work: the window writes them
// before the working copy goes back, not into a copy that is then removed.
TEST_F(RemoteFileTest, NotesStillOpenAtQuitReachTheRemoteFile)
{
    auto window = givenMainWindow();
    openRemote();
    ASSERT_TRUE(App::MainDatabase);
    App::_ToolsNotes_Action();
    NotesWindow *notes = nullptr;
    for (QWidget *open : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<NotesWindow *>(open); found && found->isVisible())
            notes = found;
    }
    ASSERT_TRUE(notes);
    notes->NotesField()->setPlainText(QStringLiteral("typed before the quit"));
    EXPECT_TRUE(window->close()) << "the quit was cancelled";
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors[0].message.toStdString();
    EXPECT_TRUE(user->questions.isEmpty());
    sqldb::Database written;
    written.setDatabaseFile(remote);
    ASSERT_TRUE(written.connectReadOnly());
    auto rows = written.select(QStringLiteral("SELECT Notes FROM VantrelCoinquill"));
    ASSERT_TRUE(rows && !rows->eof());
    EXPECT_EQ(rows->fieldAt(0).stringValue(), QStringLiteral("typed before the quit")) << "the notes were lost";
    rows.reset();
    written.close();
    App::MainWindowPointer = nullptr;
}

} // namespace
