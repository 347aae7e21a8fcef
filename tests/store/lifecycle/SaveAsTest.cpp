#include "store/lifecycle/SaveAs.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

namespace {

class SaveAsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        OpeningHooks::Reset();
        folder = newTestFolder();
        Preferences::DataFolderPath = folder;
        original = QDir(folder).filePath(QStringLiteral("My Finances.cqd"));
        App::MainDatabase = AppDatabase::CreateNewDatabase(original);
        ASSERT_TRUE(App::MainDatabase);
        addTransaction(QStringLiteral("before"));
    }
    void TearDown() override
    {
        App::ResetState();
        OpeningHooks::Reset();
    }
    static void addTransaction(const QString &memo)
    {
        App::MainDatabase->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Transactions (AccountID, Memo, TransactionDate) VALUES (1, ?, '2024-01-01')"),
            {memo}, true);
    }
    static QStringList memosIn(const QString &file, const QByteArray &key = {})
    {
        AppDatabase db;
        db.setDatabaseFile(file);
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
    QString in(const QString &name) const { return QDir(folder).filePath(name); }

    ScopedScriptedInteraction user;
    QString folder;
    QString original;
};

TEST_F(SaveAsTest, TheWorkGoesOnInTheCopyAndTheOriginalStaysAsItWas)
{
    user->files << in(QStringLiteral("copy"));
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    const QString copy = in(QStringLiteral("copy.cqd"));
    ASSERT_EQ(user->fileDialogs.size(), 1);
    EXPECT_EQ(user->fileDialogs[0].caption, QStringLiteral("Save As"));
    EXPECT_EQ(user->fileDialogs[0].prompt, QStringLiteral("Enter the Filename to Save As"));
    EXPECT_EQ(QFileInfo(user->fileDialogs[0].place).fileName(), QStringLiteral("Untitled.cqd"));
    EXPECT_EQ(QFileInfo(App::MainDatabase->databaseFile()).absoluteFilePath(), copy);
    const QByteArray originalHash = fileHash(original);
    addTransaction(QStringLiteral("after"));
    EXPECT_EQ(memosIn(copy), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    EXPECT_EQ(memosIn(original), QStringList{QStringLiteral("before")});
    EXPECT_EQ(fileHash(original), originalHash);
    EXPECT_TRUE(user->errors.isEmpty());
    const QStringList left = QDir(folder).entryList({QStringLiteral(".*cqtmp*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty());
}

TEST_F(SaveAsTest, TheCopyOfAnOwnerOnlyFileIsOwnerOnly)
{
    ASSERT_EQ(::chmod(QFile::encodeName(original).constData(), 0600), 0);
    user->files << in(QStringLiteral("copy.cqd"));
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(in(QStringLiteral("copy.cqd"))).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SaveAsTest, ACopyOfAProtectedFileHasTheSamePassword)
{
    ASSERT_TRUE(App::MainDatabase->encrypt(QByteArrayLiteral("pa55")));
    QStringList prompted;
    OpeningHooks::SetPasswordPrompt([&prompted](const QString &name, QWidget *) -> std::optional<QString> {
        prompted << name;
        return QStringLiteral("pa55");
    });
    user->files << in(QStringLiteral("secret.cqd"));
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    EXPECT_EQ(prompted, QStringList{QStringLiteral("secret.cqd")});
    EXPECT_EQ(App::MainDatabase->encryptionKey(), QByteArrayLiteral("pa55"));
    EXPECT_EQ(memosIn(in(QStringLiteral("secret.cqd"))), QStringList{QStringLiteral("<unreadable>")});
    EXPECT_EQ(memosIn(in(QStringLiteral("secret.cqd")), "pa55"), QStringList{QStringLiteral("before")});
}

TEST_F(SaveAsTest, TheOpenFileStaysInUseWhenTheCopyIsNotOpened)
{
    ASSERT_TRUE(App::MainDatabase->encrypt(QByteArrayLiteral("pa55")));
    const AppDatabase *before = App::MainDatabase.get();
    user->files << in(QStringLiteral("secret.cqd")); // no prompt installed: the copy does not open
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    ASSERT_EQ(App::MainDatabase.get(), before);
    addTransaction(QStringLiteral("still here"));
    EXPECT_EQ(memosIn(original, "pa55"), (QStringList{QStringLiteral("before"), QStringLiteral("still here")}));
}

TEST_F(SaveAsTest, NothingHappensForTheOwnFileACancelOrARemoteFile)
{
    const AppDatabase *before = App::MainDatabase.get();
    const QByteArray hash = fileHash(original);
    user->files << original;
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    user->files << in(QStringLiteral("My Finances")); // the same file once ".cqd" is added
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr)); // cancelled
    EXPECT_TRUE(user->messages.isEmpty());
    App::RemoteFile = QStringLiteral("/mnt/remote/My Finances.cqd");
    user->files << in(QStringLiteral("other.cqd"));
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("This option is disabled for remote files."));
    EXPECT_EQ(user->files.size(), 1); // no dialog was shown
    EXPECT_EQ(App::MainDatabase.get(), before);
    EXPECT_EQ(fileHash(original), hash);
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(SaveAsTest, AnotherDataFileIsReplacedOnlyWhenTheUserAgrees)
{
    const QString other = in(QStringLiteral("other.cqd"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    const QByteArray otherHash = fileHash(other);
    user->files << in(QStringLiteral("other"));
    user->answers << 1; // Cancel
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_TRUE(user->questions[0].text.contains(QStringLiteral("other.cqd")));
    EXPECT_EQ(fileHash(other), otherHash);

    user->files << in(QStringLiteral("other"));
    user->answers << 0; // Replace
    EXPECT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    EXPECT_EQ(memosIn(other), QStringList{QStringLiteral("before")});
}

TEST_F(SaveAsTest, AFailedCopyIsReportedAndChangesNothing)
{
    // A folder that does not exist: the copy cannot be made there.
    const AppDatabase *before = App::MainDatabase.get();
    user->files << in(QStringLiteral("missing/copy.cqd"));
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message.section(u'\n', 0, 0), QStringLiteral("Error copying database file"));
    EXPECT_EQ(user->errors[0].location, QStringLiteral("FileSaveAs"));
    EXPECT_EQ(App::MainDatabase.get(), before);
}

// The process that the tracer with the given id runs.
qint64 traceeOf(qint64 tracer)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(tracer));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').value(0).toLongLong();
}

quint64 inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// Two programs save under one new name, the first one slow: it is stopped
// once its copy is complete and on disk, just before the copy takes the name.
// Meanwhile this program saves under that name and works on. The slow one
// then finds the name taken and says so; the file this program works in is
// never replaced under it.
TEST_F(SaveAsTest, ANameTakenWhileACopyWasWrittenIsNeverReplaced)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString theirs = QDir(newTestFolder(QStringLiteral("theirs"))).filePath(QStringLiteral("Theirs.cqd"));
    ASSERT_TRUE(AppDatabase::CreateNewDatabase(theirs));
    const QString shared = QDir(newTestFolder(QStringLiteral("shared"))).filePath(QStringLiteral("Z.cqd"));

    QProcess slow;
    slow.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its first flush to disk is that of the finished copy (it opens its own
    // file without writing to it).
    slow.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                        QStringLiteral("-e"), QStringLiteral("trace=fsync"), QStringLiteral("-e"),
                        QStringLiteral("inject=fsync:signal=SIGSTOP:when=1"), QStringLiteral(CQ_WORK_CHILD),
                        QStringLiteral("save-as"), theirs, shared});
    ASSERT_TRUE(slow.waitForStarted(60000));
    // Once its copy lies beside the name, the next thing it does is the
    // flush that stops it: it cannot give the copy the name before it is
    // let go on. Waited for however slow the machine.
    const QDir sharedFolder = QFileInfo(shared).absoluteDir();
    const auto copyBeside = [&sharedFolder] {
        return sharedFolder.entryList({QStringLiteral(".Z.cqd.cqtmp-*")}, QDir::Files | QDir::Hidden);
    };
    for (int waited = 0; waited < 12000 && copyBeside().isEmpty() && slow.state() == QProcess::Running; ++waited)
        QThread::msleep(10);
    ASSERT_EQ(copyBeside().size(), 1) << "the slow program never made its copy";
    const qint64 program = traceeOf(slow.processId());
    ASSERT_NE(program, 0);
    ASSERT_FALSE(QFileInfo::exists(shared));

    user->files << shared;
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    ASSERT_EQ(App::MainDatabase->databaseFile(), shared);
    const quint64 mine = inodeOf(shared);

    // Let go on, whether or not it has stopped yet.
    for (int waited = 0; waited < 1200 && slow.state() != QProcess::NotRunning; ++waited) {
        ::kill(pid_t(program), SIGCONT);
        slow.waitForFinished(100);
    }
    ASSERT_EQ(slow.state(), QProcess::NotRunning);
    const QString told = QString::fromUtf8(slow.readAllStandardOutput());
    EXPECT_EQ(slow.exitCode(), 1) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("\u201CZ.cqd\u201D was just created by another program")))
        << told.toStdString();

    EXPECT_EQ(inodeOf(shared), mine) << "the file this program works in was replaced under it";
    addTransaction(QStringLiteral("after"));
    EXPECT_EQ(memosIn(shared), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    EXPECT_EQ(QFileInfo(shared).absoluteDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Z.cqd")});
    EXPECT_TRUE(user->errors.isEmpty());
}

} // namespace
