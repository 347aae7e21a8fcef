// A new file put under a data file's name (a restore, the set-up assistant's
// overwrite, a remote file's write-back) and killed at any of its steps
// leaves the old file or the new one whole under the name; the next opening
// leaves nothing of the other beside it, and the next restore works. A file
// that a killed writer left with a hot journal never has that journal played
// into the file that takes its name.
#include "core/App.h"
#include "platform/sql/FileReplace.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"
#include "store/lifecycle/DataFileOpening.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include "CallNumber.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <numeric>
#include <optional>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

int trialCount(int shortForm)
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("CQ_TRIAL_COUNT", &ok);
    return ok && wanted > 0 ? wanted : shortForm;
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// A data file holding count payees.
void givenDataFile(const QString &path, int count, const QString &storedName = QString())
{
    auto db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    db->BeginTransactionFailsafe();
    for (int i = 0; i < count; ++i)
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"),
                               {QStringLiteral("Payee %1 with a name long enough to fill pages").arg(i)}, false);
    if (!storedName.isEmpty())
        db->SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET OriginalFilename = ?"), {storedName}, false);
    db->CommitTransactionFailsafe();
    db->close();
}

// The file at path as a writer killed in the middle of a large change leaves
// it: pages of the change already in the file, the old ones in its hot
// journal. Opened, the journal is played back and count payees are there.
void givenHotJournal(const QString &path, int count)
{
    givenDataFile(path, count);
    const QString snapshot = path + QStringLiteral(".snapshot");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // A small cache spills the change into the file before its commit.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA cache_size = 4; BEGIN; "
                               "UPDATE Payees SET Name = Name || ' changed by the killed writer'; "
                               "INSERT INTO Payees (Name) SELECT Name || ' again' FROM Payees;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
    ASSERT_TRUE(QFile::copy(path, snapshot));
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-journal"), snapshot + QStringLiteral("-journal")));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(snapshot, path));
    ASSERT_TRUE(QFile::rename(snapshot + QStringLiteral("-journal"), path + QStringLiteral("-journal")));
}

ino_t inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

int payeesIn(AppDatabase &db)
{
    return db.SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Payees"))->fieldAt(0).integerValue();
}

class ReplaceTrials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        OpeningHooks::Reset();
        dataFolder = QFileInfo(newTestFolder(QStringLiteral("data"))).canonicalFilePath();
        elsewhere = QFileInfo(newTestFolder(QStringLiteral("elsewhere"))).canonicalFilePath();
        Preferences::DataFolderPath = dataFolder;
        target = QDir(dataFolder).filePath(QStringLiteral("Test.cqd"));
    }
    void TearDown() override
    {
        Preferences::DataFolderPath.clear();
        App::ResetState();
    }

    // The file at target opens as the program opens it; its payees, or -1
    // when it does not open.
    int openedPayees()
    {
        user->messages.clear();
        user->errors.clear();
        auto db = AppDatabase::LoadDatabase(target, nullptr, false);
        if (!db)
            return -1;
        const int count = payeesIn(*db);
        db->close();
        return count;
    }

    // Restores backup here, answering Yes; the restored file's payees, or -1.
    int restoreHere(const QString &backup)
    {
        user->answers.clear();
        user->answers.enqueue(0);
        user->messages.clear();
        auto db = DataHelpers::OpenDatabaseFile(nullptr, backup, false);
        if (!db)
            return -1;
        const int count = payeesIn(*db);
        db->close();
        return count;
    }

    ScopedScriptedInteraction user;
    QString dataFolder;
    QString elsewhere;
    QString target;
};

// The brief's own case: a backup restored over a file whose writer was killed
// in the middle of a change. The restored file opens whole with the backup's
// payees, and success is said only then.
TEST_F(ReplaceTrials, ARestoreOverAFileWithAHotJournalGivesTheBackupWhole)
{
    givenHotJournal(target, 300);
    const QString backup = QDir(elsewhere).filePath(QStringLiteral("Test 2026-12-01.cqb"));
    givenDataFile(backup, 120, QStringLiteral("Test.cqd"));

    EXPECT_EQ(restoreHere(backup), 120);
    for (const auto &message : std::as_const(user->messages))
        EXPECT_FALSE(message.text.contains(QStringLiteral("damaged"))) << message.text.toStdString();
    ASSERT_FALSE(user->messages.isEmpty());
    EXPECT_TRUE(user->messages.last().text.startsWith(QStringLiteral("You have successfully restored")));
    EXPECT_EQ(filesIn(dataFolder), QStringList{QStringLiteral("Test.cqd")});
    EXPECT_EQ(openedPayees(), 120);
}

// Every caller of the one replacement (Save As, Archive, a remote file's
// write-back, copies) keeps a name's old journal away from the new file; the
// old file's own journal, set aside with it, would still have mended it.
TEST_F(ReplaceTrials, NoReplacementLetsTheOldFilesJournalMeetTheNewFile)
{
    givenHotJournal(target, 300);
    const QString replacement = QDir(elsewhere).filePath(QStringLiteral("New.cqd"));
    givenDataFile(replacement, 50);
    QString error;
    const QString temporary = sqldb::createTemporaryBeside(target, &error);
    ASSERT_FALSE(temporary.isEmpty());
    // The new content goes into the very file made beside the name, as
    // every writer's copy does.
    QFile source(replacement);
    QFile copy(temporary);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(copy.write(source.readAll()), source.size());
    copy.close();

    ASSERT_TRUE(sqldb::replaceWithTemporary(temporary, target, sqldb::agreementFor(target), &error))
        << error.toStdString();

    EXPECT_EQ(filesIn(dataFolder), QStringList{QStringLiteral("Test.cqd")});
    EXPECT_EQ(openedPayees(), 50);
    EXPECT_TRUE(user->messages.isEmpty());
}

// A "<name>.tmp" beside a data file's name is the user's, whatever it
// holds: with the name missing it is not put under it, beside a file under
// the name it stays, and the next restore leaves it byte for byte.
TEST_F(ReplaceTrials, AUsersTmpFileBesideTheNameIsNeverTouched)
{
    const QString usersCopy = target + QStringLiteral(".tmp");
    const QString backup = QDir(elsewhere).filePath(QStringLiteral("Test 2026-12-01.cqb"));
    givenDataFile(backup, 120, QStringLiteral("Test.cqd"));
    givenDataFile(usersCopy, 300);
    const QByteArray copy = fileHash(usersCopy);

    // The name missing: the opening finds nothing there.
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, target, false));
    EXPECT_EQ(filesIn(dataFolder), QStringList{QStringLiteral("Test.cqd.tmp")});
    EXPECT_EQ(fileHash(usersCopy), copy);

    // A restore to the missing name makes it, beside the user's file.
    EXPECT_EQ(restoreHere(backup), 120);
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(filesIn(dataFolder), (QStringList{QStringLiteral("Test.cqd"), QStringLiteral("Test.cqd.tmp")}));
    EXPECT_EQ(fileHash(usersCopy), copy);
    EXPECT_EQ(openedPayees(), 120);
    EXPECT_EQ(fileHash(usersCopy), copy);
}

// A text file that merely has the set-aside's name is no data file: it stays.
TEST_F(ReplaceTrials, AFileThatCannotBeADatabaseIsNeverTakenForASetAside)
{
    givenDataFile(target, 10);
    QFile note(target + QStringLiteral(".tmp"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("my notes about this file\n");
    note.close();
    EXPECT_EQ(openedPayees(), 10);
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral(".tmp")));
}

// A Save As or a backup killed as its finished copy is about to take the
// free name it was given leaves that copy beside the name, in whatever
// folder the user chose, with its record: the next opening of any file,
// here one in another folder, removes it. A file of the user's under a
// look-alike name beside it stays byte for byte, and the name stays free.
TEST_F(ReplaceTrials, TheCopyOfAWriterKilledAtItsLastStepGoesAtTheOpeningOfAFileElsewhere)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString source = QDir(dataFolder).filePath(QStringLiteral("Source.cqd"));
    givenDataFile(source, 200);
    const QString far = QDir(elsewhere).filePath(QStringLiteral("Far.cqd"));
    givenDataFile(far, 5);
    const QString chosen = QFileInfo(newTestFolder(QStringLiteral("usb stick"))).canonicalFilePath();
    struct Writer
    {
        const char *mode;
        const char *name;
    };
    for (const Writer &writer : {Writer{"save-as", "Copy.cqd"}, Writer{"backup", "Copy 2026-12-18.cqb"}}) {
        SCOPED_TRACE(writer.mode);
        for (const QString &name : filesIn(chosen))
            QFile::remove(QDir(chosen).filePath(name));
        const QString name = QString::fromLatin1(writer.name);
        const QString lookAlike = QDir(chosen).filePath(QStringLiteral(".%1.cqtmp-abc123").arg(name));
        givenDataFile(lookAlike, 7);
        const QByteArray users = fileHash(lookAlike);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                               QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=renameat2"),
                               QStringLiteral("-e"), QStringLiteral("inject=renameat2:signal=SIGKILL:when=1"),
                               cq::test::BuiltProgram(CQ_WORK_CHILD), QString::fromLatin1(writer.mode), source,
                               QDir(chosen).filePath(name)});
        ASSERT_TRUE(process.waitForFinished(120000));
        ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "the writer was not killed";
        ASSERT_EQ(filesIn(chosen).size(), 2) << "no copy was left: " << filesIn(chosen).join(u' ').toStdString();

        user->messages.clear();
        auto db = AppDatabase::LoadDatabase(far, nullptr, false);
        ASSERT_TRUE(db);
        EXPECT_EQ(payeesIn(*db), 5);
        db->close();
        EXPECT_TRUE(user->messages.isEmpty());
        EXPECT_EQ(filesIn(chosen), QStringList{QFileInfo(lookAlike).fileName()});
        EXPECT_EQ(fileHash(lookAlike), users);
    }
}

// The kill table. Each step is a system call on a named file, where strace
// kills the child as the call is entered.
struct KillStep
{
    const char *name;
    const char *calls;
    // Which file the call must touch (a rename: its first path): "name",
    // "name-journal", "aside",
    // "aside-journal", "source" (what is copied), or "" for any.
    const char *file;
    int when;
    // Part of a series over every call of its kind (the full form): the
    // call may no longer be reached, which ends the series. Every other
    // step must be reached and killed.
    bool mayEnd = false;
};

enum class Operation { Restore, Wizard, WriteBack };

struct TrialCase
{
    const char *name;
    Operation operation;
    bool hotJournal;
    std::vector<KillStep> steps;
};

class ReplaceKillTrials : public ReplaceTrials
{
protected:
    QString pathOf(const char *file, Operation operation) const
    {
        const QString name = operation == Operation::WriteBack ? remote : target;
        const QString which = QString::fromLatin1(file);
        if (which == QLatin1String("name"))
            return name;
        if (which == QLatin1String("name-journal"))
            return name + QStringLiteral("-journal");
        if (which == QLatin1String("source"))
            return operation == Operation::Restore ? backup : local;
        return {};
    }

    // The set-up assistant keeps the old file under a name of its own until
    // its Finish; a restore sets it aside. Their names have a random part:
    // the call that names one is found by a run of the child first.
    std::optional<QRegularExpression> asideOf(const char *file, Operation operation) const
    {
        const QString which = QString::fromLatin1(file);
        if (which != QLatin1String("aside") && which != QLatin1String("aside-journal"))
            return std::nullopt;
        const QString name = operation == Operation::WriteBack ? remote : target;
        const QString aside = QFileInfo(name).absoluteDir().filePath(
            (operation == Operation::Wizard ? QStringLiteral(".%1.cqkept") : QStringLiteral(".%1.cqold"))
                .arg(QFileInfo(name).fileName()));
        return QRegularExpression(QStringLiteral("\"") + QRegularExpression::escape(aside) + QStringLiteral("(-[A-Za-z0-9]{10})?")
                                  + (which == QLatin1String("aside") ? QString() : QStringLiteral("-journal"))
                                  + QStringLiteral("\""));
    }

    QStringList childArguments(Operation operation) const
    {
        switch (operation) {
        case Operation::Restore:
            return {QStringLiteral("restore"), dataFolder, backup};
        case Operation::Wizard:
            return {QStringLiteral("wizard"), dataFolder, QStringLiteral("Test")};
        case Operation::WriteBack:
            break;
        }
        return {QStringLiteral("writeback"), remote, working};
    }

    enum class Outcome {
        // Killed at the step.
        Killed,
        // Done without meeting the step.
        NotReached,
        // Ended without its replacement, on its own: a fault of the child.
        Failed,
    };

    // Runs the child for the operation under strace, killed at step. strace
    // ends the way its child ends, by the same signal when it was killed.
    Outcome runKilled(Operation operation, const KillStep &step, const std::optional<CallNumber> &at = std::nullopt)
    {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        QStringList arguments = {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                 QStringLiteral("/dev/null")};
        const QString file = pathOf(step.file, operation);
        if (!file.isEmpty())
            arguments << QStringLiteral("-P") << file;
        const QString calls = at ? at->call : QString::fromLatin1(step.calls);
        arguments << QStringLiteral("-e") << QStringLiteral("trace=") + calls << QStringLiteral("-e")
                  << QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(calls).arg(at ? at->when : step.when)
                  << cq::test::BuiltProgram(CQ_REPLACE_CHILD) << childArguments(operation);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(strace, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        if (process.exitStatus() == QProcess::CrashExit && process.exitCode() == SIGKILL)
            return Outcome::Killed;
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
            && process.readAllStandardOutput().contains("done"))
            return Outcome::NotReached;
        ADD_FAILURE() << "the child failed on its own: "
                      << (process.exitStatus() == QProcess::CrashExit ? "signal " : "exit code ")
                      << process.exitCode();
        return Outcome::Failed;
    }

    void givenOldFile(Operation operation, bool hotJournal)
    {
        const QString name = operation == Operation::WriteBack ? remote : target;
        for (const QString &file : filesIn(QFileInfo(name).absolutePath()))
            QFile::remove(QFileInfo(name).absoluteDir().filePath(file));
        if (hotJournal)
            givenHotJournal(name, kOld);
        else
            givenDataFile(name, kOld);
        // A remote file shared through its group keeps its mode whatever
        // step a write-back is killed at.
        if (operation == Operation::WriteBack)
            ::chmod(QFile::encodeName(name).constData(), 0664);
    }

    // The name opens whole with the old or the new content, and nothing else
    // is left beside it once it has been opened.
    void checkTheName(Operation operation)
    {
        const QString name = operation == Operation::WriteBack ? remote : target;
        user->messages.clear();
        user->errors.clear();
        auto db = AppDatabase::LoadDatabase(name, nullptr, false);
        ASSERT_TRUE(db) << "the name does not open: "
                        << (user->messages.isEmpty() ? std::string() : user->messages.first().text.toStdString());
        const int payees = payeesIn(*db);
        db->close();
        // The set-up assistant is never finished in the child: wherever it is
        // killed, the file the user had comes back.
        const bool fresh = operation == Operation::Wizard    ? false
                           : operation == Operation::WriteBack ? payees == kOld + 1
                                                               : payees == kNew;
        EXPECT_TRUE(payees == kOld || fresh) << "payees: " << payees;
        if (operation == Operation::WriteBack) {
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0664u) << "the remote file's mode";
        }
        EXPECT_EQ(filesIn(QFileInfo(name).absolutePath()), QStringList{QFileInfo(name).fileName()});
    }

    void runTable(const std::vector<TrialCase> &cases)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            GTEST_SKIP() << "strace is not installed";
        backup = QDir(elsewhere).filePath(QStringLiteral("Test 2026-12-01.cqb"));
        givenDataFile(backup, kNew, QStringLiteral("Test.cqd"));
        remote = QDir(QFileInfo(newTestFolder(QStringLiteral("remote"))).canonicalFilePath())
                     .filePath(QStringLiteral("Shared.cqd"));
        working = QFileInfo(newTestFolder(QStringLiteral("working"))).canonicalFilePath();
        local = QDir(working).filePath(QStringLiteral("Shared.cqd"));
        for (const TrialCase &c : cases) {
            // The kills of each named step; a series of one call (the
            // copy's reads) ends where the call is no longer reached.
            QMap<QByteArray, int> kills;
            QList<QByteArray> ended;
            for (const KillStep &step : c.steps) {
                const QByteArray name(step.name);
                kills[name] += 0;
                if (ended.contains(name))
                    continue;
                SCOPED_TRACE(std::string(c.name) + ", killed at " + step.name + " #" + std::to_string(step.when));
                givenOldFile(c.operation, c.hotJournal);
                std::optional<CallNumber> at;
                if (const auto aside = asideOf(step.file, c.operation)) {
                    at = callNumberOf(cq::test::BuiltProgram(CQ_REPLACE_CHILD), childArguments(c.operation),
                                      QString::fromLatin1(step.calls), *aside);
                    givenOldFile(c.operation, c.hotJournal);
                }
                const Outcome outcome = at || !asideOf(step.file, c.operation) ? runKilled(c.operation, step, at)
                                                                                : Outcome::NotReached;
                if (outcome == Outcome::Killed)
                    ++kills[name];
                if (outcome == Outcome::NotReached) {
                    EXPECT_TRUE(step.mayEnd) << "the step was never reached";
                    ended << name;
                }
                ++m_runs;
                if (qEnvironmentVariableIsSet("CQ_TRIAL_VERBOSE"))
                    std::printf("%s, %s #%d: %s\n", c.name, step.name, step.when,
                                outcome == Outcome::Killed       ? "killed"
                                : outcome == Outcome::NotReached ? "not reached"
                                                                 : "failed");
                if (outcome == Outcome::Failed)
                    continue;
                checkTheName(c.operation);
                // Killed while its working copy was made (the copy's reads
                // for its hash, before its note names it): the copy holds no
                // work and went with that opening.
                if (c.operation == Operation::WriteBack && std::string(step.name) == "a read of the working copy"
                    && step.when <= 10) {
                    EXPECT_TRUE(filesIn(working).isEmpty()) << filesIn(working).join(u' ').toStdString();
                }
                if (c.operation == Operation::Restore) {
                    EXPECT_EQ(restoreHere(backup), kNew) << "the next restore did not work";
                    EXPECT_EQ(filesIn(dataFolder), QStringList{QStringLiteral("Test.cqd")});
                }
            }
            for (auto it = kills.cbegin(); it != kills.cend(); ++it)
                EXPECT_GT(it.value(), 0) << c.name << ": never killed at " << it.key().constData();
            m_kills += std::accumulate(kills.cbegin(), kills.cend(), 0);
        }
        if (qEnvironmentVariableIsSet("CQ_TRIAL_VERBOSE"))
            std::printf("%d runs, %d kills\n", m_runs, m_kills);
    }

    int m_runs = 0;
    int m_kills = 0;

    static constexpr int kOld = 300;
    // Enough that the copy of the backup takes several reads.
    static constexpr int kNew = 3000;
    QString backup;
    QString remote;
    QString working;
    QString local;
};

// Kill points: the copy's reads (the short form a few, the full form each of
// the first count), the old file and its journal set aside, the rename that
// puts the new file in place, and the removal of what was set aside.
std::vector<KillStep> restoreSteps(bool journal)
{
    std::vector<KillStep> steps;
    const int reads = trialCount(3);
    for (int i = 1; i <= reads; ++i)
        steps.push_back({"a read of the backup", "read", "source", reads > 3 ? i : 2 * i, reads > 3 && i > 1});
    // strace counts each call apart: the journal's move aside and the
    // exchange are both renameat2, and only the exchange names the name.
    steps.push_back({"the exchange over the name", "renameat2", "name", 1});
    if (journal) {
        steps.push_back({"the set-aside of the old file", "link,linkat", "name", 1});
        steps.push_back({"the journal's move aside", "rename,renameat,renameat2", "name-journal", 1});
        steps.push_back({"the removal of the set-aside", "unlink,unlinkat", "aside", 1});
        steps.push_back({"the removal of the set-aside's journal", "unlink,unlinkat", "aside-journal", 1});
    }
    return steps;
}

TEST_F(ReplaceKillTrials, ARestoreKilledAtAnyStepLeavesTheOldOrTheRestoredFileWhole)
{
    runTable({{"restore", Operation::Restore, false, restoreSteps(false)},
              {"restore over a hot journal", Operation::Restore, true, restoreSteps(true)}});
}

TEST_F(ReplaceKillTrials, TheSetUpAssistantsOverwriteKilledAtAnyStepBeforeFinishGivesTheOldFileBack)
{
    std::vector<KillStep> steps;
    // The engine's writes while the new file's tables are made.
    const int writes = trialCount(3);
    for (int i = 1; i <= writes; ++i)
        steps.push_back({"a write of the new file", "pwrite64", "", writes > 3 ? i : 1 + (i - 1) * 5, writes > 3 && i > 1});
    // The old file is kept aside from the rename over the name until the
    // window goes (without Finish, in the child), which puts it back.
    steps.push_back({"the set-aside of the old file", "link,linkat", "name", 1});
    steps.push_back({"the rename over the name", "rename,renameat,renameat2", "", 1});
    steps.push_back({"the put-back of the old file", "rename,renameat,renameat2", "aside", 1});
    runTable({{"set-up assistant", Operation::Wizard, false, steps}});
}

// The set-up assistant's overwrite stopped before Finish (killed as its new
// file takes the name, at the put-back of its Cancel, or ended with the new
// file in place): at the next opening the old file comes back with its own
// mode (0640). With a file of the user's moved under the name meanwhile,
// copied over it (`cp`, which keeps the unfinished file's inode), or work
// saved into the unfinished file since, that file stays and opens, the kept
// old file stays where it lies, and the user is told once where.
TEST_F(ReplaceKillTrials, TheAssistantsKeptFileComesBackWithItsModeOnlyOverItsOwnUnfinishedFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const KillStep stops[] = {
        {"the rename over the name", "rename,renameat,renameat2", "", 1},
        {"the put-back of its Cancel", "rename,renameat,renameat2", "aside", 1},
        {"nothing: ended before Finish", "rename,renameat,renameat2", "", 999},
    };
    enum class Since { Nothing, Moved, Copied, Saved };
    const QString users = QDir(elsewhere).filePath(QStringLiteral("Users own.cqd"));
    for (const KillStep &stop : stops) {
        for (const Since since : {Since::Nothing, Since::Moved, Since::Copied, Since::Saved}) {
            SCOPED_TRACE(std::string(stop.name) + ", then "
                         + (since == Since::Nothing  ? "nothing"
                            : since == Since::Moved  ? "the user's file moved in"
                            : since == Since::Copied ? "the user's file copied over it"
                                                     : "work saved into it"));
            givenOldFile(Operation::Wizard, false);
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
            std::optional<CallNumber> at;
            if (const auto aside = asideOf(stop.file, Operation::Wizard)) {
                at = callNumberOf(cq::test::BuiltProgram(CQ_REPLACE_CHILD), childArguments(Operation::Wizard),
                                  QString::fromLatin1(stop.calls), *aside);
                ASSERT_TRUE(at) << "the kept file was never put back";
                givenOldFile(Operation::Wizard, false);
                ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
            }
            const Outcome outcome = runKilled(Operation::Wizard, stop, at);
            EXPECT_NE(outcome, Outcome::Failed);
            if (std::string(stop.name) != "nothing: ended before Finish") {
                EXPECT_EQ(outcome, Outcome::Killed) << "the kill point was not reached";
            }
            const ino_t unfinished = inodeOf(target);
            int expected = kOld;
            switch (since) {
            case Since::Nothing:
                break;
            case Since::Moved:
                givenDataFile(users, 77);
                ASSERT_TRUE(QFile::remove(target));
                ASSERT_TRUE(QFile::rename(users, target));
                expected = 77;
                break;
            case Since::Copied: {
                givenDataFile(users, 77);
                QFile over(target);
                ASSERT_TRUE(over.open(QIODevice::WriteOnly | QIODevice::Truncate));
                over.write(fileBytes(users));
                over.close();
                QFile::remove(users);
                expected = 77;
                break;
            }
            case Since::Saved: {
                // Another program took the stopped one for live (no
                // recovery ran), and work was saved into the file under
                // the name.
                sqlite3 *db = nullptr;
                ASSERT_EQ(sqlite3_open(QFile::encodeName(target).constData(), &db), SQLITE_OK);
                sqlite3_stmt *count = nullptr;
                ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM Payees", -1, &count, nullptr), SQLITE_OK);
                ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
                expected = sqlite3_column_int(count, 0) + 1;
                sqlite3_finalize(count);
                ASSERT_EQ(sqlite3_exec(db, "INSERT INTO Payees (Name) VALUES ('saved since')", nullptr, nullptr, nullptr),
                          SQLITE_OK);
                sqlite3_close(db);
                break;
            }
            }
            if (since == Since::Copied) {
                ASSERT_EQ(inodeOf(target), unfinished) << "a cp keeps the inode";
            }
            const QStringList before = filesIn(dataFolder);
            user->messages.clear();
            auto db = AppDatabase::LoadDatabase(target, nullptr, false);
            ASSERT_TRUE(db);
            const bool overUnfinished =
                (since == Since::Copied || since == Since::Saved) && outcome == Outcome::Killed;
            EXPECT_EQ(payeesIn(*db), expected);
            db->close();
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
            if (since == Since::Nothing) {
                EXPECT_EQ(status.st_mode & 0777, 0640u) << "the old file came back with another mode";
                EXPECT_EQ(filesIn(dataFolder), QStringList{QStringLiteral("Test.cqd")});
                EXPECT_TRUE(user->messages.isEmpty());
                continue;
            }
            // The program's own temporary file goes; every other file stays
            // as it lay, the old one kept aside among them.
            QStringList expectedFiles = before;
            expectedFiles.removeIf([](const QString &name) { return name.contains(QStringLiteral(".cqtmp-")); });
            EXPECT_EQ(filesIn(dataFolder), expectedFiles);
            const bool keptAside = expectedFiles.size() > 1;
            if (overUnfinished) {
                EXPECT_TRUE(keptAside) << "the old file went";
            }
            ASSERT_EQ(user->messages.size(), keptAside ? 1 : 0);
            if (keptAside) {
                EXPECT_TRUE(user->messages.first().text.startsWith(
                    QStringLiteral("A copy of \u201CTest.cqd\u201D that Coinquill kept is at:")))
                    << user->messages.first().text.toStdString();
                EXPECT_TRUE(user->messages.first().explanation.contains(QDir::toNativeSeparators(target)))
                    << "the name is not named: " << user->messages.first().explanation.toStdString();
                user->messages.clear();
                auto again = AppDatabase::LoadDatabase(target, nullptr, false);
                ASSERT_TRUE(again);
                again->close();
                EXPECT_TRUE(user->messages.isEmpty()) << "told twice";
            }
        }
    }
}

// A restore over an old file with a hot journal, killed between the old
// file and its journal set aside and the exchange, then a file of the
// user's copied over the name (`cp` keeps the old file's inode): the next
// opening gives the old journal back to nothing, so the user's file opens
// whole with its own content, and the user is told once where the old file
// and its journal lie.
TEST_F(ReplaceKillTrials, AnOldJournalIsNeverGivenToAFileCopiedOverTheName)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is not installed";
    backup = QDir(elsewhere).filePath(QStringLiteral("Test 2026-12-01.cqb"));
    givenDataFile(backup, kNew, QStringLiteral("Test.cqd"));
    const QString users = QDir(elsewhere).filePath(QStringLiteral("Users own.cqd"));
    givenDataFile(users, 77);
    givenOldFile(Operation::Restore, true);
    ASSERT_EQ(runKilled(Operation::Restore, {"the exchange over the name", "renameat2", "name", 1}), Outcome::Killed);
    {
        QFile over(target);
        ASSERT_TRUE(over.open(QIODevice::WriteOnly | QIODevice::Truncate));
        over.write(fileBytes(users));
    }
    user->messages.clear();
    auto db = AppDatabase::LoadDatabase(target, nullptr, false);
    ASSERT_TRUE(db) << (user->messages.isEmpty() ? std::string() : user->messages.first().explanation.toStdString());
    EXPECT_EQ(payeesIn(*db), 77);
    auto check = db->SqlSelectFailsafe(QStringLiteral("PRAGMA integrity_check"));
    EXPECT_EQ(check->fieldAt(0).stringValue(), QStringLiteral("ok"));
    db->close();
    EXPECT_EQ(user->messages.size(), 1);
    user->messages.clear();
    auto again = AppDatabase::LoadDatabase(target, nullptr, false);
    ASSERT_TRUE(again);
    again->close();
    EXPECT_TRUE(user->messages.isEmpty()) << "told twice";
}

// A restore over an old file with a hot journal killed as it removes the
// set-aside (its journal was removed before it, or will be after it), then
// the name removed: no torn old file without its journal comes back under
// the name.
TEST_F(ReplaceKillTrials, ASetAsideWhoseJournalWentIsNeverPutBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is not installed";
    backup = QDir(elsewhere).filePath(QStringLiteral("Test 2026-12-01.cqb"));
    givenDataFile(backup, kNew, QStringLiteral("Test.cqd"));
    givenOldFile(Operation::Restore, true);
    const KillStep step{"the removal of the set-aside", "unlink,unlinkat", "aside", 1};
    const std::optional<CallNumber> at = callNumberOf(cq::test::BuiltProgram(CQ_REPLACE_CHILD), childArguments(Operation::Restore),
                                                      QString::fromLatin1(step.calls), *asideOf(step.file, Operation::Restore));
    ASSERT_TRUE(at) << "the set-aside was never removed";
    givenOldFile(Operation::Restore, true);
    ASSERT_EQ(runKilled(Operation::Restore, step, at), Outcome::Killed);
    if (qEnvironmentVariableIsSet("CQ_TRIAL_VERBOSE"))
        std::printf("killed at %s #%d: %s\n", at->call.toUtf8().constData(), at->when,
                    filesIn(dataFolder).join(u' ').toUtf8().constData());
    ASSERT_TRUE(QFile::remove(target));
    user->messages.clear();
    AppDatabase::RecoverLeftovers(QDir(dataFolder).filePath(QStringLiteral("Other.cqd")), nullptr);
    if (QFileInfo::exists(target)) {
        auto db = AppDatabase::LoadDatabase(target, nullptr, false);
        ASSERT_TRUE(db);
        auto check = db->SqlSelectFailsafe(QStringLiteral("PRAGMA integrity_check"));
        EXPECT_EQ(check->fieldAt(0).stringValue(), QStringLiteral("ok")) << "a torn old file was put back";
        EXPECT_EQ(payeesIn(*db), kOld);
        // Half of the killed writer's change, in the file without the
        // journal that undoes it.
        auto torn = db->SqlSelectFailsafe(
            QStringLiteral("SELECT count(*) FROM Payees WHERE Name LIKE '%changed by the killed writer%'"));
        EXPECT_EQ(torn->fieldAt(0).integerValue(), 0) << "the old file came back without its journal";
        db->close();
    }
    EXPECT_EQ(filesIn(dataFolder), QFileInfo::exists(target) ? QStringList{QStringLiteral("Test.cqd")} : QStringList{});
}

TEST_F(ReplaceKillTrials, ARemoteWriteBackKilledAtAnyStepLeavesTheOldOrTheNewFileWhole)
{
    // The copy in (its rename first), the work, then the copy back. The
    // working copy's reads: its hash once it is copied in (#1 to #10), then
    // those after its note and of the copy back (#11 on); the short form kills at one of
    // the first and two of the others.
    std::vector<KillStep> steps;
    const int reads = trialCount(3);
    const int shortForm[] = {3, 12, 14};
    for (int i = 1; i <= reads; ++i)
        steps.push_back({"a read of the working copy", "read", "source", reads > 3 ? i : shortForm[i - 1],
                         reads > 3 && i > 1});
    steps.push_back({"the rename over the name", "rename,renameat,renameat2", "", 2});
    // The write-back's new content gets the remote file's mode (the copy
    // in gave the working copy its own first).
    steps.push_back({"the mode given to the new content", "chmod,fchmod,fchmodat", "", 2});
    runTable({{"remote write-back", Operation::WriteBack, false, steps}});
}

} // namespace
