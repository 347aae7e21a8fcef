#include "store/lifecycle/SaveAs.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"

#include "InTheWay.h"
#include "SlowProgram.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <functional>


#include <sqlite3.h>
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

// A file of the user's named like the copy plus ".tmp" beside the free name
// chosen is nobody's leftover: the copy is made, the ".tmp" file stays byte
// for byte where it is, and nothing blames another program.
TEST_F(SaveAsTest, AUsersTmpFileBesideTheFreeNameStaysAndTheCopyIsMade)
{
    const QString usersFile = in(QStringLiteral("budget.cqd.tmp"));
    ASSERT_TRUE(AppDatabase::CreateNewDatabase(usersFile));
    const QByteArray before = fileHash(usersFile);
    user->files << in(QStringLiteral("budget.cqd"));
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    EXPECT_EQ(App::MainDatabase->databaseFile(), in(QStringLiteral("budget.cqd")));
    EXPECT_EQ(memosIn(in(QStringLiteral("budget.cqd"))), QStringList{QStringLiteral("before")});
    EXPECT_EQ(fileHash(usersFile), before);
    EXPECT_TRUE(user->errors.isEmpty());
    for (const auto &message : user->messages)
        EXPECT_FALSE(message.text.contains(QStringLiteral("another program"))) << message.text.toStdString();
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

// The copy Save As opens is checked to open whole without a second read of
// every page: a copy cut short by a page and one with bytes added are
// refused in words, and a whole copy opens.
TEST_F(SaveAsTest, TheCopyJustMadeOpensOnlyWhole)
{
    for (int i = 0; i < 200; ++i)
        addTransaction(QStringLiteral("row %1").arg(i));
    const QString source = original;
    const qint64 size = QFileInfo(source).size();
    const struct
    {
        const char *what;
        std::function<void(QByteArray &)> spoil;
        bool opens;
    } cases[] = {
        {"a whole copy", [](QByteArray &) {}, true},
        {"cut short by a page", [](QByteArray &bytes) { bytes.chop(4096); }, false},
        {"with bytes added", [](QByteArray &bytes) { bytes.append(QByteArray(4096, 'x')); }, false},
    };
    ASSERT_GT(size, 4096 * 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString copy = in(QStringLiteral("copy %1.cqd").arg(QString::fromLatin1(c.what)));
        QByteArray bytes = fileBytes(source);
        c.spoil(bytes);
        {
            QFile out(copy);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        user->errors.clear();
        user->messages.clear();
        std::shared_ptr<AppDatabase> opened =
            AppDatabase::LoadDatabase(copy, nullptr, false, QByteArray(), AppDatabase::Check::CopyJustMade);
        EXPECT_EQ(opened != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_FALSE(user->errors.isEmpty() && user->messages.isEmpty()) << "refused without a word";
        }
        if (opened)
            opened->close();
    }
}

TEST_F(SaveAsTest, NothingHappensForTheOwnFileACancelOrARemoteFileAndTheOwnFileSaysWhy)
{
    const AppDatabase *before = App::MainDatabase.get();
    const QByteArray hash = fileHash(original);
    // The open file's own name says why nothing happens.
    user->files << original;
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    user->files << in(QStringLiteral("My Finances")); // the same file once ".cqd" is added
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    const QString ownFile =
        QStringLiteral("\u201CMy Finances.cqd\u201D is the file this window has open. Choose another name.");
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_EQ(user->messages[0].text, ownFile);
    EXPECT_EQ(user->messages[1].text, ownFile);
    user->messages.clear();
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

// What stands in the way of replacing a data file is said in its own words,
// not as a plain failure to write nor as a name just taken, and the file
// stays as it was.
TEST_F(SaveAsTest, AReplacementRefusedForWhatLiesBesideTheFileSaysWhy)
{
    struct Case
    {
        const char *name;
        // A second hard link of the file: it is written over in place.
        bool linked;
        // A leftover of a stopped replacement that cannot be removed.
        bool stuckSetAside;
        const char *told;
    };
    const Case cases[] = {
        {"a journal beside a linked file", true, false, "Open it in Coinquill once"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString other = QDir(newTestFolder(QStringLiteral("other"))).filePath(QStringLiteral("other.cqd"));
        ASSERT_TRUE(AppDatabase::CreateNewDatabase(other));
        ASSERT_TRUE(givenInTheWay(other, c.linked, c.stuckSetAside));
        const QByteArray hash = fileHash(other);
        user->errors.clear();
        user->files << other;
        user->answers << 0; // Replace
        EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_TRUE(user->errors[0].message.contains(QString::fromUtf8(c.told))) << user->errors[0].message.toStdString();
        EXPECT_EQ(fileHash(other), hash);
        EXPECT_EQ(QFileInfo(App::MainDatabase->databaseFile()).absoluteFilePath(), original);
        clearTheWay(other);
    }
}

// Another program saving this program's file under a new name, slow: it is
// stopped once its copy is complete and on disk, after it has looked at the
// name and just before the copy takes it. Its calls on files are logged.
class SlowSaveAs final
{
public:
    bool start(const QString &strace, const QString &theirs, const QString &shared)
    {
        // Its third flush to disk is that of the finished copy (it opens its
        // own file without writing to it; the copy's record is flushed with
        // its folder when it is written, before the copy is made). Stopped (as the tracer logs) with
        // its copy beside the name: it cannot give the copy the name before
        // it is let go on.
        const QDir sharedFolder = QFileInfo(shared).absoluteDir();
        const QString copies = QStringLiteral(".%1.cqtmp-*").arg(QFileInfo(shared).fileName());
        const auto copyBeside = [=] { return sharedFolder.entryList({copies}, QDir::Files | QDir::Hidden); };
        const bool stopped = m_program.start(
            strace,
            {QStringLiteral("-e"), QStringLiteral("trace=fsync,link,linkat,rename,renameat,renameat2,unlink,unlinkat"),
             QStringLiteral("-e"), QStringLiteral("inject=fsync:signal=SIGSTOP:when=3")},
            {QStringLiteral("save-as"), theirs, shared}, [] { return true; });
        EXPECT_EQ(copyBeside().size(), 1) << "the slow program never made its copy";
        return stopped && copyBeside().size() == 1;
    }
    QByteArray calls() const { return m_program.calls(); }
    // What it told its user; its exit code is checked against expected (1:
    // it did not work in the copy).
    QString finish(int expected = 1)
    {
        const QString told = m_program.finish();
        EXPECT_EQ(m_program.exitCode(), expected) << told.toStdString();
        return told;
    }

private:
    SlowProgram m_program;
};

// The slow program stopped in its Save As of its own file to the free name
// shared.
class SlowSaveAsTest : public SaveAsTest
{
protected:
    void SetUp() override
    {
        SaveAsTest::SetUp();
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            GTEST_SKIP() << "strace is not installed";
        const QString theirs = QDir(newTestFolder(QStringLiteral("theirs"))).filePath(QStringLiteral("Theirs.cqd"));
        ASSERT_TRUE(AppDatabase::CreateNewDatabase(theirs));
        shared = QDir(newTestFolder(QStringLiteral("shared"))).filePath(QStringLiteral("Z.cqd"));
        ASSERT_TRUE(slow.start(strace, theirs, shared));
        ASSERT_FALSE(QFileInfo::exists(shared));
    }

    QString shared;
    SlowSaveAs slow;
};

// Two programs save under one new name, the first one slow. Meanwhile this
// program chooses that name: it is told at once that another window is
// writing the file, asks nothing and writes nothing, and goes on in its own
// file; the slow one's copy then takes the name.
TEST_F(SlowSaveAsTest, ANameAnotherWindowIsWritingIsRefusedAtOnceAndThatWindowsCopyTakesIt)
{
    const QString before = App::MainDatabase->databaseFile();
    user->files << shared;
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Another Coinquill window is writing \u201CZ.cqd\u201D right now. "
                                                     "Choose another name, or try again when it has finished."));
    EXPECT_TRUE(user->questions.isEmpty());
    EXPECT_EQ(App::MainDatabase->databaseFile(), before);
    EXPECT_FALSE(QFileInfo::exists(shared));

    const QString told = slow.finish(0);
    EXPECT_FALSE(told.contains(QStringLiteral("another program"))) << told.toStdString();
    EXPECT_TRUE(QFileInfo::exists(shared));
    addTransaction(QStringLiteral("after"));
    EXPECT_EQ(memosIn(before), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    EXPECT_EQ(QFileInfo(shared).absoluteDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Z.cqd")});
    EXPECT_TRUE(user->errors.isEmpty());
}

// The name is taken meanwhile by a writer in the middle of a change: its
// file and its live journal are never touched (no second link, no move
// aside and back), only the slow program's own copy is refused the name.
TEST_F(SlowSaveAsTest, AWriterWhoTookTheNameMeanwhileKeepsItsJournalWhereItIs)
{
    sqlite3 *writer = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(shared).constData(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "CREATE TABLE Work (Note TEXT); BEGIN; INSERT INTO Work VALUES ('mine');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFileInfo::exists(shared + QStringLiteral("-journal")));

    const QString told = slow.finish();
    EXPECT_TRUE(told.contains(QStringLiteral("\u201CZ.cqd\u201D was just created by another program")))
        << told.toStdString();
    for (const QByteArray &line : slow.calls().split('\n')) {
        EXPECT_FALSE(line.contains("Z.cqd-journal") || line.contains(".Z.cqd.cqold"))
            << "the slow program acted on the writer's files: " << line.toStdString();
    }

    EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt *count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(writer, "SELECT count(*) FROM Work", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 1);
    sqlite3_finalize(count);
    sqlite3_close(writer);
    EXPECT_EQ(QFileInfo(shared).absoluteDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Z.cqd")});
}

} // namespace
