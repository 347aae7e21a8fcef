// A password change killed at any moment leaves the data file readable with
// the old or the new password, and once the program has opened it again no
// copy of it lies beside it. Links to the file stay links.
#include "core/App.h"
#include "platform/sql/FileLock.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// As the child uses them: raw keys, which skip the key derivation.
const QStringList kKeys = {
    QString(),
    QStringLiteral("x'0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF'"),
    QStringLiteral("x'FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210'"),
};

// The suite runs a short form of each trial, enough to meet the fault it
// was written for; the trial run (label "trials") sets CQ_TRIAL_COUNT for
// the full count.
int trialCount(int shortForm)
{
    bool ok = false;
    const int wanted = qEnvironmentVariableIntValue("CQ_TRIAL_COUNT", &ok);
    return ok && wanted > 0 ? wanted : shortForm;
}

// Opens the file as the program does, answering the password prompt with
// each of the trial's keys in turn. Null when none opened it.
std::shared_ptr<AppDatabase> openAgain(const QString &path)
{
    auto next = std::make_shared<int>(1);
    OpeningHooks::SetPasswordPrompt([next](const QString &, QWidget *) -> std::optional<QString> {
        if (*next >= kKeys.size())
            return std::nullopt;
        return kKeys[(*next)++];
    });
    auto db = AppDatabase::LoadDatabase(path, nullptr, false);
    OpeningHooks::Reset();
    return db;
}

class RekeyTrials : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        folder = newTestFolder();
        path = QDir(folder).filePath(QStringLiteral("Household.cqd"));
        auto db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        for (int i = 0; i < 200; ++i)
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"),
                                   {QStringLiteral("Payee number %1 with a longer name").arg(i)}, true);
        db->close();
    }
    void TearDown() override { App::ResetState(); }

    ScopedScriptedInteraction user;
    QString folder;
    QString path;
};

} // namespace

TEST_F(RekeyTrials, AKillAtAnyMomentLeavesTheOldOrTheNewKeyAndNoCopyOnceOpened)
{
    const QString child = cq::test::BuiltProgram(CQ_REKEY_CHILD);
    ASSERT_TRUE(QFileInfo(child).isExecutable()) << child.toStdString();
    const int kTrials = trialCount(25);
    int killedWhileWorking = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(child, {path});
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(process.waitForReadyRead(20000));
        QThread::usleep(QRandomGenerator::global()->bounded(200, 25000));
        if (process.state() == QProcess::Running)
            ++killedWhileWorking;
        process.kill(); // SIGKILL: no clean-up of any kind
        process.waitForFinished();

        auto db = openAgain(path);
        ASSERT_TRUE(db) << "the file no longer opens with any key";
        auto count = db->SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Payees"));
        EXPECT_EQ(count->fieldAt(0).integerValue(), 200);
        db->close();
        // Only the data file is left: no clear-text or half-written copy.
        ASSERT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("Household.cqd")});
    }
    EXPECT_EQ(killedWhileWorking, kTrials);
}

// A data file with a second hard link is re-keyed in place; a kill while
// its bytes are being written must still leave a file that opens with one of
// the keys and holds everything, under both names. After each kill the file
// is opened through its other name first, and a transaction recorded there
// must survive the next opening through the first name.
TEST_F(RekeyTrials, AKillDuringTheInPlaceRewriteOfAHardLinkedFileLosesNothing)
{
    const QString child = cq::test::BuiltProgram(CQ_REKEY_CHILD);
    ASSERT_TRUE(QFileInfo(child).isExecutable()) << child.toStdString();
    {
        // Enough pages that the rewrite takes a noticeable share of each cycle.
        auto db = AppDatabase::LoadDatabase(path, nullptr, false);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
        for (int i = 0; i < 100; ++i)
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"),
                                   {QString(4000, QChar(u'a' + i % 26))}, true);
        db->close();
    }
    const QString other = path + QStringLiteral(".link");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QStringList expected = {QStringLiteral("Household.cqd"), QStringLiteral("Household.cqd.link")};
    const auto recorded = [](AppDatabase &db) {
        auto rows = db.SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Payees WHERE Name LIKE 'Recorded %'"));
        return rows->fieldAt(0).integerValue();
    };

    // With strace each kill lands on a write over the file's content (the
    // rewrite of the first or a later cycle; about 7 writes each); without
    // it, at a moment of the clock, mostly elsewhere in the cycle.
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    const int kTrials = trialCount(12);
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(trial);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!strace.isEmpty()) {
            process.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                   QStringLiteral("/dev/null"), QStringLiteral("-P"), path, QStringLiteral("-e"),
                                   QStringLiteral("trace=write"), QStringLiteral("-e"),
                                   QStringLiteral("inject=write:signal=SIGKILL:when=%1").arg(1 + trial * 3 % 20),
                                   child, path});
            ASSERT_TRUE(process.waitForFinished(60000)) << "the chosen write was never reached";
            ASSERT_EQ(process.exitStatus(), QProcess::CrashExit);
        } else {
            process.start(child, {path});
            ASSERT_TRUE(process.waitForStarted());
            ASSERT_TRUE(process.waitForReadyRead(20000));
            QThread::usleep(QRandomGenerator::global()->bounded(200, 60000));
            ASSERT_EQ(process.state(), QProcess::Running);
            process.kill();
            process.waitForFinished();
        }

        {
            auto viaOther = openAgain(other);
            ASSERT_TRUE(viaOther) << "the file no longer opens through its other name with any key";
            auto count = viaOther->SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Payees"));
            EXPECT_EQ(count->fieldAt(0).integerValue(), 200 + trial);
            EXPECT_EQ(recorded(*viaOther), trial);
            viaOther->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"),
                                         {QStringLiteral("Recorded %1").arg(trial)}, true);
            viaOther->close();
        }
        auto db = openAgain(path);
        ASSERT_TRUE(db) << "the file no longer opens with any key";
        EXPECT_EQ(recorded(*db), trial + 1) << "a transaction recorded through the other name was lost";
        db->close();
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        ASSERT_EQ(status.st_nlink, 2u) << "the hard link was broken";
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.sort();
        ASSERT_EQ(left, expected);
    }
}

// A second program that opens the file while the first re-keys it (through
// either name of a hard-linked file) is told so and touches nothing: it
// neither puts an undo copy back over the half-written file nor removes the
// first one's copies. Once the first is gone, the file opens.
TEST_F(RekeyTrials, ASecondOpenWhileAnotherProgramReKeysTheFileIsRefusedAndChangesNothing)
{
    const QString child = cq::test::BuiltProgram(CQ_REKEY_CHILD);
    ASSERT_TRUE(QFileInfo(child).isExecutable()) << child.toStdString();
    {
        auto db = AppDatabase::LoadDatabase(path, nullptr, false);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
        for (int i = 0; i < 100; ++i)
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"),
                                   {QString(4000, QChar(u'a' + i % 26))}, true);
        db->close();
    }
    const QString other = path + QStringLiteral(".link");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    const int kRounds = trialCount(10);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(child, {path});
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(process.waitForReadyRead(20000));
        for (int attempt = 0; attempt < 6; ++attempt) {
            QThread::usleep(QRandomGenerator::global()->bounded(200, 8000));
            user->messages.clear();
            const QString &name = attempt % 2 ? other : path;
            OpeningHooks::SetPasswordPrompt([](const QString &, QWidget *) -> std::optional<QString> {
                ADD_FAILURE() << "a password was asked for a file another program holds";
                return std::nullopt;
            });
            auto refused = AppDatabase::LoadDatabase(name, nullptr, false);
            OpeningHooks::Reset();
            EXPECT_FALSE(refused) << "a file another program holds was opened";
            ASSERT_EQ(user->messages.size(), 1);
            EXPECT_EQ(user->messages.first().text,
                      QFileInfo(name).fileName() + QStringLiteral(" is open in another Coinquill window."));
            ASSERT_EQ(process.state(), QProcess::Running) << "the re-keying failed beside the second opening";
        }
        process.kill();
        process.waitForFinished();
        auto viaOther = openAgain(other);
        ASSERT_TRUE(viaOther) << "the file no longer opens with any key";
        auto count = viaOther->SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Filler"));
        EXPECT_EQ(count->fieldAt(0).integerValue(), 100);
        viaOther->close();
        auto db = openAgain(path);
        ASSERT_TRUE(db);
        db->close();
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.sort();
        ASSERT_EQ(left, (QStringList{QStringLiteral("Household.cqd"), QStringLiteral("Household.cqd.link")}));
    }
}

// A copy left by a kill may hold the data in clear text: it is never
// readable by more people than the file itself (here one everybody may
// read: owner-only while it is written, the file's own mode once it is
// whole), and it is gone as soon as the file is opened again, before any
// password is asked for.
TEST_F(RekeyTrials, LeftCopiesAreNoWiderThanTheFileAndGoBeforeThePasswordPrompt)
{
    const QString child = cq::test::BuiltProgram(CQ_REKEY_CHILD);
    ASSERT_TRUE(QFileInfo(child).isExecutable()) << child.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    int leftovers = 0;
    for (int trial = 0; trial < trialCount(20); ++trial) {
        SCOPED_TRACE(trial);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(child, {path});
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(process.waitForReadyRead(20000));
        QThread::usleep(QRandomGenerator::global()->bounded(200, 25000));
        process.kill();
        process.waitForFinished();

        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (name == QLatin1String("Household.cqd"))
                continue;
            ++leftovers;
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(name)).constData(), &status), 0);
            // A copy has its final mode before its name: never wider than
            // the file's own.
            EXPECT_EQ(status.st_mode & 077 & ~mode_t(044), 0u) << name.toStdString() << " is readable by more people";
        }
        // The user gives up at the prompt (if there is one): the copies are gone all the same.
        OpeningHooks::SetPasswordPrompt([](const QString &, QWidget *) { return std::optional<QString>(); });
        auto refused = AppDatabase::LoadDatabase(path, nullptr, false);
        OpeningHooks::Reset();
        if (refused)
            refused->close();
        ASSERT_EQ(dir.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("Household.cqd")});

        auto db = openAgain(path);
        ASSERT_TRUE(db);
        db->close();
    }
    EXPECT_GT(leftovers, 0) << "no kill left a copy behind: the trial proved nothing";
}

// The kills above land wherever the clock puts them; these land at chosen
// steps, by strace killing the re-keying child as it enters a given system
// call on the data file: the first or a later write over a hard-linked
// file's content, and the rename that puts a finished copy in place. The
// file opens again with its data, and no copy left is readable by more
// people than the file itself.
TEST_F(RekeyTrials, AKillAtAChosenStepLeavesAReadableFileAndNoCopyWiderThanIt)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString child = cq::test::BuiltProgram(CQ_REKEY_CHILD);
    {
        auto db = AppDatabase::LoadDatabase(path, nullptr, false);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
        for (int i = 0; i < 100; ++i)
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"), {QString(4000, u'f')}, true);
        db->close();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const QString other = path + QStringLiteral(".link");
    const struct
    {
        const char *name;
        bool hardLink;
        const char *calls;
        int when;
    } cases[] = {
        {"the first write over a hard-linked file", true, "write", 1},
        {"a later write over a hard-linked file", true, "write", 3},
        {"the rename of the finished copy", false, "rename,renameat,renameat2", 1},
        // Plain, first key, second key, then the clear-text copy's rename.
        {"the rename of a clear-text copy over an encrypted file", false, "rename,renameat,renameat2", 3},
        {"the first write over a hard-linked file, once more", true, "write", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(other);
        if (c.hardLink) {
            ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
        }
        const QString calls = QString::fromLatin1(c.calls);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments = {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null")};
        // Writes are counted on the data file only; the only renames of a
        // file with one link put finished copies in its place.
        if (c.hardLink)
            arguments << QStringLiteral("-P") << path;
        arguments << QStringLiteral("-e") << QStringLiteral("trace=") + calls << QStringLiteral("-e")
                  << QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(calls).arg(c.when) << child << path;
        process.start(strace, arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << "the chosen step was never reached";
        ASSERT_EQ(process.exitStatus(), QProcess::CrashExit) << "the child was not killed";

        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(name)).constData(), &status), 0);
            if (!name.startsWith(u'.'))
                continue;
            // A copy has its final mode before its name: never wider than
            // the file's own.
            EXPECT_EQ(status.st_mode & 077 & ~mode_t(044), 0u) << name.toStdString() << " is readable by more people";
        }
        // The user gives up at the password prompt (if one comes): the copies
        // are gone all the same.
        OpeningHooks::SetPasswordPrompt([](const QString &, QWidget *) { return std::optional<QString>(); });
        if (auto refused = AppDatabase::LoadDatabase(path, nullptr, false))
            refused->close();
        OpeningHooks::Reset();
        QStringList expected = {QStringLiteral("Household.cqd")};
        if (c.hardLink)
            expected << QStringLiteral("Household.cqd.link");
        QStringList left = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.sort();
        EXPECT_EQ(left, expected);

        auto db = openAgain(path);
        ASSERT_TRUE(db) << "the file no longer opens with any key";
        auto count = db->SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Payees"));
        EXPECT_EQ(count->fieldAt(0).integerValue(), 200);
        // Each case starts from a plain file, so the steps count alike.
        ASSERT_TRUE(db->decrypt()) << db->errorMessage().toStdString();
        db->close();
        if (c.hardLink) {
            EXPECT_EQ(fileHash(other), fileHash(path)) << "the names hold different content";
        }
    }
}

TEST_F(RekeyTrials, AFileReachedThroughALinkIsReKeyedWhereItLiesWithItsModeAndHardLinks)
{
    const QString real = QDir(newTestFolder(QStringLiteral("real"))).filePath(QStringLiteral("Real.cqd"));
    ASSERT_TRUE(QFile::rename(path, real));
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString hard = real + QStringLiteral(".hard");
    ASSERT_EQ(::link(QFile::encodeName(real).constData(), QFile::encodeName(hard).constData()), 0);
    ASSERT_TRUE(QFile::link(real, path));

    for (const QByteArray &key : {QByteArrayLiteral("first"), QByteArray()}) {
        sqldb::Database db;
        db.setDatabaseFile(path);
        db.setEncryptionKey(key.isEmpty() ? QByteArrayLiteral("first") : QByteArray());
        ASSERT_TRUE(db.connect());
        ASSERT_TRUE(db.encrypt(key)) << db.errorMessage().toStdString();
        db.close();

        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(QFileInfo(path).symLinkTarget(), real);
        EXPECT_EQ(sqldb::hasPlainSqliteHeader(real), key.isEmpty());
        EXPECT_EQ(sqldb::hasPlainSqliteHeader(hard), key.isEmpty()) << "the other hard link kept the old content";
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0640u);
        EXPECT_EQ(status.st_nlink, 2u);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("Household.cqd")});
        EXPECT_EQ(QDir(QFileInfo(real).path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }
}

// Files under the program's temporary names that no record of the program's
// names are the user's: the opening of the file beside them, of another
// file in their folder or in the backup folder, removes none of them.
TEST_F(RekeyTrials, FilesUnderTemporaryNamesWithoutARecordStay)
{
    const QStringList ours = {QStringLiteral(".Household.cqd.cqtmp-a1B2c3"),
                              QStringLiteral(".Household.cqd.cqtmp-a1B2c3-journal"),
                              QStringLiteral(".Archive 2025.cqd.cqtmp-Zz09aB")};
    const QString working = QStringLiteral(".Other.cqd.cqtmp-a1B2c3");
    const QStringList others = {QStringLiteral("Household.cqd.backup"), QStringLiteral(".Household.cqd.cqtmp-toolong7"),
                                working, working + QStringLiteral("-journal")};
    for (const QString &name : ours + others) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3");
    }
    const QString backups = App::GetBackupFolder();
    ASSERT_TRUE(QDir().mkpath(backups));
    const QString killedBackup = QDir(backups).filePath(QStringLiteral(".Household 2026-12-17.cqb.cqtmp-q1W2e3"));
    {
        QFile file(killedBackup);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    sqldb::FileLock stillWorking;
    ASSERT_EQ(stillWorking.take(QDir(folder).filePath(working)), sqldb::FileLock::Result::Taken);

    auto db = openAgain(path);
    ASSERT_TRUE(db);
    db->close();
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = ours + others + QStringList{QStringLiteral("Household.cqd")};
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFileInfo::exists(killedBackup)) << "a file without a record was removed";

    stillWorking.release();
    db = openAgain(path);
    ASSERT_TRUE(db);
    db->close();
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(working)));
}

// Killed after the new content of a hard-linked file was complete but before
// its undo copy was removed: the file is opened through its other name with
// the new key and a transaction is recorded there. The next opening through
// the first name must not put the old content back over it.
TEST_F(RekeyTrials, AnUndoCopyIsNotPutBackOverContentThatIsCompleteOrChangedSince)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString child = cq::test::BuiltProgram(CQ_REKEY_CHILD);
    const QString other = path + QStringLiteral(".link");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    // The undo copy's name has a random part.
    const auto undoCopies = [&] {
        return QDir(folder).entryList({QStringLiteral(".Household.cqd.cqundo-*")}, QDir::Files | QDir::Hidden);
    };
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The flush of the rewritten file ends the first in-place rewrite, just
    // before its undo copy goes.
    process.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                           QStringLiteral("-P"), path, QStringLiteral("-e"), QStringLiteral("trace=fsync,fdatasync"),
                           QStringLiteral("-e"), QStringLiteral("inject=fsync,fdatasync:signal=SIGKILL:when=1"), child,
                           path});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(undoCopies().size(), 1) << "the kill did not come between the rewrite and the removal";
    ASSERT_FALSE(sqldb::hasPlainSqliteHeader(path)) << "the new (encrypted) content is not in place";

    {
        auto viaOther = openAgain(other);
        ASSERT_TRUE(viaOther);
        EXPECT_TRUE(viaOther->encryptionKey() == kKeys[1].toUtf8()) << "not opened with the new key";
        viaOther->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Recorded later')"), true);
        viaOther->close();
    }
    EXPECT_TRUE(undoCopies().isEmpty()) << "the undo copy of complete content was kept";
    auto db = openAgain(path);
    ASSERT_TRUE(db) << "the file no longer opens with any key";
    EXPECT_TRUE(db->encryptionKey() == kKeys[1].toUtf8());
    auto count = db->SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Payees WHERE Name = 'Recorded later'"));
    EXPECT_EQ(count->fieldAt(0).integerValue(), 1) << "the transaction recorded since was lost";
    db->close();
}
