// Leftovers × states × openings. An archive (to a free name, over an old
// archive with a journal beside it, over a hard-linked one: its temporary
// copy, the set-aside of the old file, the undo copy of the in-place
// rewrite) and a re-keying (of a file with one name: its temporary copy; of
// a hard-linked file: the undo copy) are each made by a real child, killed
// by strace at each of its system calls of a kind that places, moves or
// removes a file. Then the name holds what the kill left, a file of the
// user's, nothing, or a file a live program holds, and one of three
// openings follows: of that file, of another file in its folder, of a file
// elsewhere. Every file the program did not make stays byte for byte, no
// content that lay in some file before the opening is lost by it, no name
// is left without a file, and the program's own leftovers go as their
// records say: all of them once nothing stands in the way, with the name's
// mode; none of them while a live program holds the name.
#include "core/App.h"
#include "platform/sql/LeftoverRecord.h"
#include "platform/sql/SqlDatabase.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"
#include "store/lifecycle/RemoteFile.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include "WorkFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

// As the re-keying child uses them: raw keys, which skip the key derivation.
const QList<QByteArray> kKeys = {
    QByteArray(),
    QByteArrayLiteral("x'0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF'"),
    QByteArrayLiteral("x'FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210'"),
};

// The full table in the trials (label "trials"); the suite takes one kill
// point of each row.
bool fullTable()
{
    return qEnvironmentVariable("CQ_LEFTOVERS_TABLE") == QLatin1String("full");
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

void emptyFolder(const QString &folder)
{
    for (const QString &name : filesIn(folder))
        QFile::remove(QDir(folder).filePath(name));
}

QString recordsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Vantrel/Coinquill/Leftovers"));
}

mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The memos of the transactions in the file, read with whichever key opens
// it; nothing when none does.
std::optional<QSet<QString>> memosWithAnyKey(const QString &path)
{
    for (const QByteArray &key : kKeys) {
        sqldb::Database db;
        db.setDatabaseFile(path);
        db.setEncryptionKey(key);
        if (!db.connect())
            continue;
        auto rows = db.select(QStringLiteral("SELECT Memo FROM Transactions"));
        if (!rows) {
            db.close();
            continue;
        }
        QSet<QString> memos;
        for (; !rows->eof(); rows->moveNext())
            memos << rows->fieldAt(0).stringValue();
        rows.reset();
        db.close();
        return memos;
    }
    return std::nullopt;
}

quint64 inodeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// What the files of the folder hold, read from copies (a journal beside a
// file goes along with it), so that reading changes nothing. Passed over:
// the files at a temporary name that the writer made (not one of the files
// in before, those there before it ran): a copy being written, which only
// ever goes.
QList<QSet<QString>> contentsOf(const QString &folder, const std::optional<QSet<quint64>> &before = std::nullopt)
{
    const QString scratch = newTestFolder(QStringLiteral("scratch"));
    QList<QSet<QString>> contents;
    for (const QString &name : filesIn(folder)) {
        if (before && name.contains(QStringLiteral(".cqtmp-"))
            && !before->contains(inodeOf(QDir(folder).filePath(name))))
            continue;
        QFile::copy(QDir(folder).filePath(name), QDir(scratch).filePath(name));
    }
    for (const QString &name : filesIn(scratch)) {
        if (name.endsWith(QStringLiteral("-journal")) || name.endsWith(QStringLiteral("-wal"))
            || name.endsWith(QStringLiteral("-shm")))
            continue;
        if (const auto memos = memosWithAnyKey(QDir(scratch).filePath(name)))
            contents << *memos;
    }
    QDir(scratch).removeRecursively();
    return contents;
}

bool anyHolds(const QList<QSet<QString>> &contents, const QSet<QString> &wanted)
{
    for (const QSet<QString> &memos : contents) {
        if (memos.contains(wanted))
            return true;
    }
    return false;
}

enum class Writer { Archive, Rekey };
// What lies under the writer's name before it starts.
enum class Before { Nothing, OldFileWithJournal, HardLinked, OneLink };
enum class State { AsLeft, UsersFile, Nothing, LiveProgram };
enum class Opening { TheName, AnotherInItsFolder, Elsewhere };

const char *stateName(State state)
{
    switch (state) {
    case State::AsLeft:
        return "the name as the kill left it";
    case State::UsersFile:
        return "a file of the user's moved under the name";
    case State::Nothing:
        return "nothing under the name";
    case State::LiveProgram:
        return "a live program holding the name";
    }
    return "";
}

const char *openingName(Opening opening)
{
    switch (opening) {
    case Opening::TheName:
        return "opening that file";
    case Opening::AnotherInItsFolder:
        return "opening another file in its folder";
    case Opening::Elsewhere:
        return "opening a file elsewhere";
    }
    return "";
}

// The system calls at which a child is killed: each of its calls of one
// kind, counted from the first (on one file only, where a file is named).
struct Series
{
    const char *name;
    const char *calls;
    // "name", "undo" (the undo copy's name), or "" for any file.
    const char *file;
};

const std::vector<Series> kPlacing = {
    {"a link", "link,linkat", ""},
    {"a rename", "rename,renameat,renameat2", ""},
    {"a removal", "unlink,unlinkat", ""},
    {"a mode given", "chmod,fchmod,fchmodat,fchown", ""},
    {"a sync", "fsync,fdatasync", ""},
};

std::vector<Series> inPlaceSeries()
{
    std::vector<Series> series = kPlacing;
    series.push_back({"a write of the undo copy", "write", "undo"});
    series.push_back({"a write over the file", "write", "name"});
    return series;
}

struct Row
{
    const char *name;
    Writer writer;
    Before before;
    std::vector<Series> series;
    // The suite's kill point: a series and its call.
    int shortSeries;
    int shortWhen;
};

class LeftoversTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        OpeningHooks::Reset();
        folder = QFileInfo(newTestFolder(QStringLiteral("data"))).canonicalFilePath();
        elsewhere = QFileInfo(newTestFolder(QStringLiteral("elsewhere"))).canonicalFilePath();
        masters = QFileInfo(newTestFolder(QStringLiteral("masters"))).canonicalFilePath();
        strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        far = QDir(elsewhere).filePath(QStringLiteral("Far.cqd"));
        other = QDir(folder).filePath(QStringLiteral("Other.cqd"));
        // Made once, copied for each run.
        homeMemos = givenDataFile(master(QStringLiteral("home")), QStringLiteral("home"), 300);
        oldMemos = givenDataFile(master(QStringLiteral("old")), QStringLiteral("old archive"), 30);
        usersMemos = givenDataFile(master(QStringLiteral("users")), QStringLiteral("user's own"), 20);
        givenDataFile(master(QStringLiteral("other")), QStringLiteral("other"), 10);
        givenDataFile(master(QStringLiteral("far")), QStringLiteral("far"), 10);
        givenDataFile(master(QStringLiteral("look-alike")), QStringLiteral("look-alike"), 5);
    }
    void TearDown() override
    {
        OpeningHooks::Reset();
        App::ResetState();
    }

    QString master(const QString &name) const { return QDir(masters).filePath(name + QStringLiteral(".cqd")); }

    void copyMaster(const QString &name, const QString &to, mode_t mode) const
    {
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(master(name), to));
        ASSERT_EQ(::chmod(QFile::encodeName(to).constData(), mode), 0);
    }

    // The name the row's writer writes, and (for an archive) its source.
    QString nameOf(const Row &row) const
    {
        return QDir(folder).filePath(row.writer == Writer::Archive ? QStringLiteral("Home Archive.cqd")
                                                                   : QStringLiteral("Household.cqd"));
    }
    QString source() const { return QDir(folder).filePath(QStringLiteral("Home.cqd")); }
    QString link() const { return QDir(folder).filePath(QStringLiteral("Archive link.cqd")); }
    QString undoOf(const Row &row) const
    {
        return QDir(folder).filePath(QStringLiteral(".%1.cqundo").arg(QFileInfo(nameOf(row)).fileName()));
    }
    QString lookAlikeOf(const Row &row) const
    {
        return QDir(folder).filePath(QStringLiteral(".%1.cqtmp-abc123").arg(QFileInfo(nameOf(row)).fileName()));
    }

    void givenFolder(const Row &row)
    {
        emptyFolder(folder);
        emptyFolder(recordsFolder());
        if (!QFileInfo::exists(far))
            copyMaster(QStringLiteral("far"), far, 0600);
        copyMaster(QStringLiteral("other"), other, 0600);
        copyMaster(QStringLiteral("look-alike"), lookAlikeOf(row), 0600);
        const QString name = nameOf(row);
        if (row.writer == Writer::Archive)
            copyMaster(QStringLiteral("home"), source(), 0640);
        switch (row.before) {
        case Before::Nothing:
            break;
        case Before::OldFileWithJournal: {
            copyMaster(QStringLiteral("old"), name, 0640);
            // The journal a writer left that had finished: it holds nothing
            // to play back, and goes aside with the old file.
            QFile journal(name + QStringLiteral("-journal"));
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
            break;
        }
        case Before::HardLinked:
            copyMaster(row.writer == Writer::Archive ? QStringLiteral("old") : QStringLiteral("home"), name, 0640);
            ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(link()).constData()), 0);
            break;
        case Before::OneLink:
            copyMaster(QStringLiteral("home"), name, 0640);
            break;
        }
    }

    enum class Run { Killed, NotReached, Failed };

    Run runKilled(const Row &row, const Series &series, int when)
    {
        QStringList arguments = {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                 QStringLiteral("/dev/null")};
        const QString file = QString::fromLatin1(series.file);
        if (file == QLatin1String("name"))
            arguments << QStringLiteral("-P") << nameOf(row);
        else if (file == QLatin1String("undo"))
            arguments << QStringLiteral("-P") << undoOf(row);
        const QString calls = QString::fromLatin1(series.calls);
        arguments << QStringLiteral("-e") << QStringLiteral("trace=") + calls << QStringLiteral("-e")
                  << QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(calls).arg(when);
        if (row.writer == Writer::Archive)
            arguments << cq::test::BuiltProgram(CQ_WORK_CHILD) << QStringLiteral("archive") << source() << nameOf(row);
        else
            arguments << cq::test::BuiltProgram(CQ_REKEY_CHILD) << nameOf(row) << QStringLiteral("once");
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(strace, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        if (process.exitStatus() == QProcess::CrashExit && process.exitCode() == SIGKILL)
            return Run::Killed;
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return Run::NotReached;
        ADD_FAILURE() << "the child failed on its own: "
                      << (process.exitStatus() == QProcess::CrashExit ? "signal " : "exit code ")
                      << process.exitCode();
        return Run::Failed;
    }

    // Opens a file as the program does, answering a password prompt with
    // each key in turn. True when it opened.
    bool open(const QString &path)
    {
        auto next = std::make_shared<int>(1);
        OpeningHooks::SetPasswordPrompt([next](const QString &, QWidget *) -> std::optional<QString> {
            if (*next >= kKeys.size())
                return std::nullopt;
            return QString::fromLatin1(kKeys[(*next)++]);
        });
        auto db = AppDatabase::LoadDatabase(path, nullptr, false);
        OpeningHooks::Reset();
        if (!db)
            return false;
        db->close();
        return true;
    }

    QString openedBy(const Row &row, Opening opening) const
    {
        switch (opening) {
        case Opening::TheName:
            return nameOf(row);
        case Opening::AnotherInItsFolder:
            return other;
        case Opening::Elsewhere:
            break;
        }
        return far;
    }

    // The files of the folders, their names and bytes.
    QMap<QString, QByteArray> bytesIn(const QStringList &folders) const
    {
        QMap<QString, QByteArray> bytes;
        for (const QString &at : folders) {
            for (const QString &name : filesIn(at))
                bytes[QDir(at).filePath(name)] = fileBytes(QDir(at).filePath(name));
        }
        return bytes;
    }

    // Nothing of the program's is left once nothing stands in its way: only
    // the files that were there before the writer (the name among them
    // unless it was free), no record, and the name whole with the old or the
    // new content and its own mode.
    void checkSettled(const Row &row)
    {
        const QString name = nameOf(row);
        QStringList expected = {QFileInfo(lookAlikeOf(row)).fileName(), QStringLiteral("Other.cqd")};
        if (row.writer == Writer::Archive)
            expected << QStringLiteral("Home.cqd");
        if (row.before == Before::HardLinked)
            expected << QFileInfo(link()).fileName();
        const bool there = QFileInfo::exists(name);
        EXPECT_TRUE(there || row.before == Before::Nothing) << "the name was left without a file";
        if (there)
            expected << QFileInfo(name).fileName();
        QStringList left = filesIn(folder);
        // A journal the engine left beside a file of its name is the
        // engine's to play or drop, not a leftover of the program's.
        left.removeIf([&](const QString &file) {
            return file.endsWith(QStringLiteral("-journal")) && !file.startsWith(u'.');
        });
        expected.sort();
        EXPECT_EQ(left.join(u'|').toStdString(), expected.join(u'|').toStdString());
        EXPECT_EQ(filesIn(recordsFolder()).size(), 0) << "records left";
        if (!there)
            return;
        const auto memos = memosWithAnyKey(name);
        ASSERT_TRUE(memos) << "the name does not open with any key";
        if (row.writer == Writer::Rekey) {
            EXPECT_TRUE(*memos == homeMemos) << "the re-keyed file lost transactions";
            EXPECT_EQ(modeOf(name), 0640u) << "the file's mode";
            return;
        }
        // The old archive, or the new one: every past transaction of the
        // data file (whose own copy keeps the others, or all until the
        // archive had its place).
        const bool old = row.before != Before::Nothing && *memos == oldMemos;
        const auto inSource = memosWithAnyKey(source());
        ASSERT_TRUE(inSource);
        QSet<QString> both = *memos;
        both.unite(*inSource);
        EXPECT_TRUE(old || (!memos->isEmpty() && both == homeMemos))
            << "the name holds neither archive whole";
        if (row.before == Before::Nothing) {
            EXPECT_EQ(modeOf(name), 0600u) << "a new archive that is not its owner's alone";
        } else {
            // The old archive's mode stays, whichever archive is there.
            EXPECT_EQ(modeOf(name), 0640u) << (old ? "the old archive's mode" : "the new archive's mode");
        }
        if (row.before == Before::HardLinked) {
            EXPECT_TRUE(fileBytes(link()) == fileBytes(name)) << "the links hold different content";
        }
    }

    void runPoint(const Row &row, const Series &series, int when, State state, Opening opening, bool *reached)
    {
        SCOPED_TRACE(std::string(row.name) + ", killed at " + series.name + " #" + std::to_string(when) + ", "
                     + stateName(state) + ", " + openingName(opening));
        givenFolder(row);
        if (HasFatalFailure())
            return;
        QSet<quint64> there;
        for (const QString &file : filesIn(folder))
            there << inodeOf(QDir(folder).filePath(file));
        const Run run = runKilled(row, series, when);
        ++runs;
        *reached = run == Run::Killed;
        if (qEnvironmentVariableIsSet("CQ_TRIAL_VERBOSE"))
            std::printf("%s, %s #%d: %s\n", row.name, series.name, when, *reached ? "killed" : "not reached");
        if (run != Run::Killed)
            return;
        ++kills;
        const QString name = nameOf(row);
        const QString users = QDir(folder).filePath(QStringLiteral("users.cqd"));
        switch (state) {
        case State::AsLeft:
        case State::LiveProgram:
            break;
        case State::UsersFile:
            copyMaster(QStringLiteral("users"), users, 0644);
            ASSERT_EQ(std::rename(QFile::encodeName(users).constData(), QFile::encodeName(name).constData()), 0);
            break;
        case State::Nothing:
            QFile::remove(name);
            break;
        }
        // What the program did not make: the user's files, wherever they
        // lie (the opened one is the opening's to work in).
        QMap<QString, QByteArray> users_ = bytesIn({elsewhere});
        users_[lookAlikeOf(row)] = fileBytes(lookAlikeOf(row));
        users_[other] = fileBytes(other);
        if (state == State::UsersFile)
            users_[name] = fileBytes(name);
        users_.remove(openedBy(row, opening));
        const QList<QSet<QString>> before = contentsOf(folder, there);
        const QStringList recordsBefore = filesIn(recordsFolder());

        QProcess holder;
        if (state == State::LiveProgram) {
            holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            if (QFileInfo::exists(name))
                holder.start(cq::test::BuiltProgram(CQ_HOLDER_CHILD), {name, QStringLiteral("idle")});
            else
                holder.start(cq::test::BuiltProgram(CQ_WORK_CHILD), {QStringLiteral("hold-name"), name});
            ASSERT_TRUE(holder.waitForReadyRead(20000));
            ASSERT_TRUE(holder.readAllStandardOutput().contains("ready"));
        }
        const QMap<QString, QByteArray> lying = bytesIn({folder});

        user->messages.clear();
        const bool opened = open(openedBy(row, opening));
        if (opening != Opening::TheName || state == State::UsersFile) {
            EXPECT_TRUE(opened) << "the opening failed";
        }
        for (auto it = users_.cbegin(); it != users_.cend(); ++it)
            EXPECT_TRUE(fileBytes(it.key()) == it.value()) << it.key().toStdString() << " was changed or moved";

        if (state == State::LiveProgram) {
            // Passed over, with every leftover and record of that name.
            QMap<QString, QByteArray> now = bytesIn({folder});
            now.remove(openedBy(row, opening));
            QMap<QString, QByteArray> was = lying;
            was.remove(openedBy(row, opening));
            EXPECT_EQ(QStringList(now.keys()).join(u'|').toStdString(), QStringList(was.keys()).join(u'|').toStdString());
            for (auto it = was.cbegin(); it != was.cend(); ++it)
                EXPECT_TRUE(now.value(it.key()) == it.value()) << it.key().toStdString() << " was touched";
            EXPECT_TRUE(filesIn(recordsFolder()) == recordsBefore) << "a record of a name a live program holds went";
            if (opening == Opening::TheName && QFileInfo::exists(name)) {
                EXPECT_FALSE(opened) << "a file a live program holds was opened";
            }
            // Once that program is gone, the next opening settles them.
            holder.closeWriteChannel();
            EXPECT_TRUE(holder.waitForFinished(20000));
            user->messages.clear();
            open(openedBy(row, opening));
            checkSettled(row);
            return;
        }
        if (state == State::AsLeft) {
            checkSettled(row);
            return;
        }
        // A file of the user's, or nothing, under the name: nothing that
        // lay in a file other than a copy being written is lost by the
        // opening (the old file, wherever it lies, or an undo copy of its
        // content, is all the user may have left), and the name gets back
        // nothing but an old file that was set aside for it.
        const QList<QSet<QString>> after = contentsOf(folder);
        for (const QSet<QString> &content : before) {
            EXPECT_TRUE(anyHolds(after, content)) << "a file's content was lost by the opening";
        }
        if (state == State::UsersFile) {
            EXPECT_TRUE(memosWithAnyKey(name) == usersMemos) << "the user's file is not under the name";
        } else if (QFileInfo::exists(name)) {
            const auto memos = memosWithAnyKey(name);
            EXPECT_TRUE(memos == (row.writer == Writer::Archive ? oldMemos : homeMemos))
                << "a file that was not set aside for the name was put under it";
        }
        EXPECT_LE(notices(), 1);
        // Told once.
        user->messages.clear();
        open(openedBy(row, opening));
        EXPECT_EQ(notices(), 0) << "told twice";
    }

    // The words about a copy the recovery left where it lies.
    int notices()
    {
        int count = 0;
        for (const auto &message : std::as_const(user->messages))
            count += message.title.startsWith(QStringLiteral("A copy of")) || message.text.startsWith(QStringLiteral("A copy of"));
        return count;
    }

    void runTable(const std::vector<Row> &rows)
    {
        if (strace.isEmpty())
            GTEST_SKIP() << "strace is not installed";
        QElapsedTimer clock;
        clock.start();
        const State states[] = {State::AsLeft, State::UsersFile, State::Nothing, State::LiveProgram};
        const Opening openings[] = {Opening::TheName, Opening::AnotherInItsFolder, Opening::Elsewhere};
        for (const Row &row : rows) {
            if (!QString::fromLatin1(row.name).contains(qEnvironmentVariable("CQ_LEFTOVERS_ROW")))
                continue;
            int rowKills = 0;
            for (std::size_t s = 0; s < row.series.size(); ++s) {
                if (!fullTable() && int(s) != row.shortSeries)
                    continue;
                for (int when = fullTable() ? 1 : row.shortWhen;; ++when) {
                    bool reached = false;
                    int point = 0;
                    for (const State state : states) {
                        for (const Opening opening : openings) {
                            // The suite: each state once, the openings in turn.
                            if (!fullTable() && int(opening) != (int(state) + when) % 3)
                                continue;
                            runPoint(row, row.series[s], when, state, opening, &reached);
                            ++point;
                            if (!reached || HasFatalFailure())
                                break;
                        }
                        if (!reached || HasFatalFailure())
                            break;
                    }
                    if (HasFatalFailure())
                        return;
                    if (!reached) {
                        EXPECT_TRUE(fullTable()) << row.name << ": the suite's kill point was not reached";
                        break;
                    }
                    ++rowKills;
                    if (!fullTable())
                        break;
                }
            }
            EXPECT_GT(rowKills, 0) << row.name << ": never killed";
            if (qEnvironmentVariableIsSet("CQ_TRIAL_VERBOSE"))
                std::printf("%s: %d kill points\n", row.name, rowKills);
        }
        std::printf("%d runs, %d kills, %lld ms\n", runs, kills, static_cast<long long>(clock.elapsed()));
    }

    ScopedScriptedInteraction user;
    QString folder;
    QString elsewhere;
    QString masters;
    QString strace;
    QString far;
    QString other;
    QSet<QString> homeMemos;
    QSet<QString> oldMemos;
    QSet<QString> usersMemos;
    int runs = 0;
    int kills = 0;
};

TEST_F(LeftoversTable, AnArchiveKilledAtEachStepIsSettledAsItsRecordsSay)
{
    runTable({
        {"archive to a free name", Writer::Archive, Before::Nothing, kPlacing, 1, 1},
        {"archive over an old archive with a journal", Writer::Archive, Before::OldFileWithJournal, kPlacing, 2, 5},
        {"archive over a hard-linked old archive", Writer::Archive, Before::HardLinked, inPlaceSeries(), 6, 2},
    });
}

TEST_F(LeftoversTable, ARekeyingKilledAtEachStepIsSettledAsItsRecordsSay)
{
    runTable({
        {"re-keying", Writer::Rekey, Before::OneLink, kPlacing, 1, 1},
        {"re-keying a hard-linked file", Writer::Rekey, Before::HardLinked, inPlaceSeries(), 6, 1},
    });
}

// A remote file's working copy made (opened only to look) or written back
// by a child killed by strace at each folder it makes and each link,
// rename, removal, mode and sync, then an opening of another file: the
// working copies' folder holds nothing that no record names (no empty
// folder, no copy without its record), every record that is left names a
// copy that is there, and the remote file is whole. The suite kills each
// series once; the trials at every reached call.
TEST_F(LeftoversTable, AWorkingCopyKilledAtEachStepLeavesNothingUnrecorded)
{
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString remote = QDir(folder).filePath(QStringLiteral("Shared.cqd"));
    const QString workingCopies = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                      .filePath(QStringLiteral("Vantrel/Coinquill/Working copies"));
    std::vector<Series> series = kPlacing;
    series.insert(series.begin(), {"a folder made", "mkdir,mkdirat", ""});
    struct Work
    {
        const char *name;
        QStringList arguments;
    };
    const Work works[] = {
        {"a working copy opened to look", {QStringLiteral("open-remote"), remote, QStringLiteral("idle")}},
        {"a working copy written back", {QStringLiteral("write-back"), remote}},
    };
    // The suite's kill points: the copy's folder made, the copy's own
    // temporary file renamed and removed, and the sync after it.
    const QMap<QString, int> shortWhen = {{QStringLiteral("a folder made"), 1},
                                          {QStringLiteral("a rename"), 1},
                                          {QStringLiteral("a removal"), 2},
                                          {QStringLiteral("a sync"), 5}};
    QElapsedTimer clock;
    clock.start();
    for (const Work &work : works) {
        for (const Series &s : series) {
            if (!fullTable() && !shortWhen.contains(QString::fromLatin1(s.name)))
                continue;
            for (int when = fullTable() ? 1 : shortWhen.value(QString::fromLatin1(s.name));; ++when) {
                SCOPED_TRACE(std::string(work.name) + ", killed at " + s.name + " #" + std::to_string(when));
                emptyFolder(folder);
                emptyFolder(recordsFolder());
                QDir(workingCopies).removeRecursively();
                copyMaster(QStringLiteral("home"), remote, 0640);
                copyMaster(QStringLiteral("other"), other, 0600);
                const QString calls = QString::fromLatin1(s.calls);
                QProcess process;
                process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
                process.setProcessEnvironment(environment);
                process.start(strace, QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                                                  QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                                  QStringLiteral("trace=") + calls, QStringLiteral("-e"),
                                                  QStringLiteral("inject=%1:signal=SIGKILL:when=%2").arg(calls).arg(when),
                                                  cq::test::BuiltProgram(CQ_WORK_CHILD)}
                                          + work.arguments);
                process.closeWriteChannel();
                EXPECT_TRUE(process.waitForFinished(120000));
                ++runs;
                const bool killed = process.exitStatus() == QProcess::CrashExit && process.exitCode() == SIGKILL;
                if (!killed) {
                    EXPECT_TRUE(fullTable()) << "the suite's kill point was not reached";
                    break;
                }
                ++kills;
                const QByteArray remoteBefore = fileBytes(remote);
                user->messages.clear();
                EXPECT_TRUE(open(other));
                // What the remote file's own opening names stays for it.
                DataHelpers::LeftWorkingCopies(remote);
                QStringList recorded;
                for (const sqldb::LeftoverRecord &record : sqldb::leftoverRecords()) {
                    EXPECT_TRUE(QFileInfo::exists(record.leftover))
                        << "a record of nothing: " << record.leftover.toStdString();
                    recorded << record.leftover;
                }
                const QDir copies(workingCopies);
                for (const QString &entry :
                     copies.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                    const QString path = copies.filePath(entry);
                    ASSERT_TRUE(QFileInfo(path).isDir()) << "a file beside the folders: " << entry.toStdString();
                    const QStringList inside = QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System);
                    EXPECT_FALSE(inside.isEmpty()) << "an empty folder left: " << entry.toStdString();
                    for (const QString &name : inside) {
                        const QString file = QDir(path).filePath(name);
                        const bool journal = name.endsWith(QStringLiteral("-journal")) || name.endsWith(QStringLiteral("-wal"))
                                             || name.endsWith(QStringLiteral("-shm"));
                        EXPECT_TRUE(journal || recorded.contains(file)) << "a copy no record names: " << file.toStdString();
                    }
                }
                EXPECT_TRUE(fileBytes(remote) == remoteBefore) << "the opening of another file changed the remote";
                EXPECT_TRUE(memosWithAnyKey(remote).has_value()) << "the remote file does not open";
                EXPECT_EQ(notices(), 0);
                if (!fullTable())
                    break;
            }
            if (HasFatalFailure())
                return;
        }
    }
    std::printf("%d runs, %d kills, %lld ms\n", runs, kills, static_cast<long long>(clock.elapsed()));
}

// Records as a stopped program leaves them, each beside the files it left,
// and what the user did since: a `cp` of a file of theirs over a recorded
// file (which keeps its inode), work saved into an unfinished file, a
// record naming a path it does not prove (another folder, "../", the file
// being opened, a fixed name of the program's look-alikes, no identity of
// what it would remove), a record that cannot be read, a writer not yet
// reaped. An opening of another file in the folder then acts on nothing
// that is not as its record says: every file of the user's stays byte for
// byte, the user is told once where a kept copy lies and which file is
// under the name, a record that proves nothing is moved aside once, and
// what is the program's own goes without a word.
class RecordsTable : public LeftoversTable
{
public:
    using LeftoversTable::copyMaster;
    using LeftoversTable::elsewhere;
    using LeftoversTable::far;
    using LeftoversTable::folder;
    using LeftoversTable::master;
    using LeftoversTable::other;

    QString home() const { return QDir(folder).filePath(QStringLiteral("Home.cqd")); }
    QString beside(const QString &mark) const
    {
        return QDir(folder).filePath(QStringLiteral(".Home.cqd") + mark);
    }

    static QJsonValue identityJson(const QString &path)
    {
        const std::optional<sqldb::FileIdentity> file = sqldb::identityOf(path, false);
        if (!file)
            return QJsonValue();
        return QJsonObject{{QStringLiteral("device"), QString::number(file->device)},
                           {QStringLiteral("inode"), QString::number(file->inode)},
                           {QStringLiteral("size"), QString::number(file->size)},
                           {QStringLiteral("modified"), QString::number(file->modifiedSeconds)},
                           {QStringLiteral("modifiedNs"), QString::number(file->modifiedNanoseconds)},
                           {QStringLiteral("changed"), QString::number(file->changedSeconds)},
                           {QStringLiteral("changedNs"), QString::number(file->changedNanoseconds)},
                           {QStringLiteral("head"), QString::fromLatin1(file->head.toHex())}};
    }
    static QString encoded(const QString &path) { return QString::fromLatin1(QFile::encodeName(path).toBase64()); }

    // A process that has ended: the record's writer is gone.
    qint64 endedProcess()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return qint64(child);
    }

    QJsonObject record(sqldb::LeftoverKind kind, const QString &leftover, const QJsonValue &made,
                       const QString &target, const QJsonValue &other, qint64 pid = 0)
    {
        return QJsonObject{{QStringLiteral("kind"), int(kind)},
                           {QStringLiteral("series"), QStringLiteral("s%1").arg(++written)},
                           {QStringLiteral("leftover"), encoded(leftover)},
                           {QStringLiteral("made"), made},
                           {QStringLiteral("target"), encoded(target)},
                           {QStringLiteral("other"), other},
                           {QStringLiteral("madeFolder"), encoded(QString())},
                           {QStringLiteral("mode"), 0640},
                           {QStringLiteral("group"), QStringLiteral("-1")},
                           {QStringLiteral("pid"), QString::number(pid > 0 ? pid : endedProcess())},
                           {QStringLiteral("started"), QStringLiteral("1")}};
    }

    // Written as a record of the program's; old enough that no writer can
    // still be at it.
    void writeRecord(const QByteArray &data)
    {
        QDir().mkpath(recordsFolder());
        const QString path = QDir(recordsFolder()).filePath(QStringLiteral("%1-test%2.record")
                                                                .arg(QDateTime::currentMSecsSinceEpoch(), 14, 10, QLatin1Char('0'))
                                                                .arg(written, 4, 10, QLatin1Char('0')));
        ++written;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const qint64 past = QDateTime::currentSecsSinceEpoch() - 3600;
        struct utimbuf times {};
        times.actime = time_t(past);
        times.modtime = time_t(past);
        ::utime(QFile::encodeName(path).constData(), &times);
    }
    void writeRecord(const QJsonObject &object) { writeRecord(QJsonDocument(object).toJson(QJsonDocument::Compact)); }

    // A `cp` of the user's file over path: the same inode, the user's bytes.
    void copyOver(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(fileBytes(master(QStringLiteral("users"))));
    }

    QStringList refused() const
    {
        return QDir(QDir(recordsFolder()).filePath(QStringLiteral("Refused"))).entryList(QDir::Files);
    }

    int written = 0;
};

struct RecordCase
{
    const char *name;
    // Lays out the files and the records; gives the files that must stay
    // byte for byte.
    std::function<QStringList(RecordsTable &)> given;
    // Told once of a kept copy, or not at all.
    bool told;
    // Records that prove nothing, moved aside.
    int refusedRecords;
    // What must hold afterwards besides.
    std::function<void(RecordsTable &)> then = nullptr;
};

TEST_F(RecordsTable, ARecordActsOnlyWhereTheFilesAreAsItsProgramLastWroteThem)
{
    using Kind = sqldb::LeftoverKind;
    const std::vector<RecordCase> cases = {
        {"a kept old file put back over the unfinished file, the user's file copied over it",
         [](RecordsTable &t) {
             const QString kept = t.beside(QStringLiteral(".cqkept-a1B2c3D4e5"));
             t.copyMaster(QStringLiteral("old"), kept, 0600);
             t.copyMaster(QStringLiteral("home"), t.home(), 0600);
             t.writeRecord(t.record(Kind::Kept, kept, identityJson(kept), t.home(), identityJson(t.home())));
             t.copyOver(t.home());
             return QStringList{t.home(), kept};
         },
         true, 0},
        {"work saved into the unfinished file the old one was kept for",
         [](RecordsTable &t) {
             const QString kept = t.beside(QStringLiteral(".cqkept-a1B2c3D4e5"));
             t.copyMaster(QStringLiteral("old"), kept, 0600);
             t.copyMaster(QStringLiteral("home"), t.home(), 0600);
             t.writeRecord(t.record(Kind::Kept, kept, identityJson(kept), t.home(), identityJson(t.home())));
             sqldb::Database db;
             db.setDatabaseFile(t.home());
             EXPECT_TRUE(db.connect());
             EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Memo) "
                                                   "VALUES (1, '2026-12-01 00:00:00', 'saved since')")));
             db.close();
             return QStringList{t.home(), kept};
         },
         true, 0},
        {"the user's file copied over the kept old file",
         [](RecordsTable &t) {
             const QString kept = t.beside(QStringLiteral(".cqkept-a1B2c3D4e5"));
             t.copyMaster(QStringLiteral("old"), kept, 0600);
             t.copyMaster(QStringLiteral("home"), t.home(), 0600);
             t.writeRecord(t.record(Kind::Kept, kept, identityJson(kept), t.home(), identityJson(t.home())));
             t.copyOver(kept);
             return QStringList{t.home(), kept};
         },
         true, 0},
        {"a set-aside with its journal, the user's file copied over the name before the exchange",
         [](RecordsTable &t) {
             const QString aside = t.beside(QStringLiteral(".cqold-a1B2c3D4e5"));
             t.copyMaster(QStringLiteral("old"), t.home(), 0600);
             QFile journal(aside + QStringLiteral("-journal"));
             EXPECT_TRUE(journal.open(QIODevice::WriteOnly));
             journal.write(QByteArray(4096, 'j'));
             journal.close();
             t.writeRecord(t.record(Kind::SetAside, aside, identityJson(t.home()), t.home(), QJsonValue()));
             EXPECT_EQ(::link(QFile::encodeName(t.home()).constData(), QFile::encodeName(aside).constData()), 0);
             t.copyOver(t.home());
             return QStringList{t.home(), aside + QStringLiteral("-journal")};
         },
         true, 0,
         [](RecordsTable &t) {
             EXPECT_FALSE(QFileInfo::exists(t.home() + QStringLiteral("-journal")))
                 << "the old file's journal was given to the user's file";
         }},
        {"a set-aside without a journal, the user's file copied over it after the exchange",
         [](RecordsTable &t) {
             const QString aside = t.beside(QStringLiteral(".cqold-a1B2c3D4e5"));
             t.copyMaster(QStringLiteral("old"), aside, 0600);
             t.copyMaster(QStringLiteral("home"), t.home(), 0600);
             t.writeRecord(t.record(Kind::SetAside, aside, identityJson(aside), t.home(), identityJson(t.home())));
             t.copyOver(aside);
             return QStringList{t.home(), aside};
         },
         true, 0},
        {"a whole temporary copy, the user's file copied over it",
         [](RecordsTable &t) {
             const QString temporary = t.beside(QStringLiteral(".cqtmp-a1B2c3D4e5"));
             t.copyMaster(QStringLiteral("home"), temporary, 0600);
             t.copyMaster(QStringLiteral("old"), t.home(), 0600);
             t.writeRecord(
                 t.record(Kind::Temporary, temporary, identityJson(temporary), t.home(), identityJson(t.home())));
             t.copyOver(temporary);
             return QStringList{t.home(), temporary};
         },
         true, 0},
        {"a whole undo copy, the user's file copied over it",
         [](RecordsTable &t) {
             const QString undo = t.beside(QStringLiteral(".cqundo-a1B2c3D4e5"));
             t.copyMaster(QStringLiteral("old"), undo, 0600);
             t.copyMaster(QStringLiteral("home"), t.home(), 0600);
             t.writeRecord(t.record(Kind::Undo, undo, identityJson(undo), t.home(), identityJson(t.home())));
             t.copyOver(undo);
             return QStringList{t.home(), undo};
         },
         true, 0},
        {"a temporary that is a second name of the file put back under its name",
         [](RecordsTable &t) {
             const QString temporary = t.beside(QStringLiteral(".cqtmp-a1B2c3D4e5"));
             t.copyMaster(QStringLiteral("old"), t.home(), 0640);
             const QString made = QDir(t.elsewhere).filePath(QStringLiteral("made.cqd"));
             t.copyMaster(QStringLiteral("home"), made, 0600);
             t.writeRecord(t.record(Kind::Temporary, temporary, identityJson(made), t.home(), identityJson(t.home())));
             QFile::remove(made);
             EXPECT_EQ(::link(QFile::encodeName(t.home()).constData(), QFile::encodeName(temporary).constData()), 0);
             return QStringList{t.home()};
         },
         false, 0,
         [](RecordsTable &t) {
             EXPECT_FALSE(QFileInfo::exists(t.beside(QStringLiteral(".cqtmp-a1B2c3D4e5")))) << "the second name stayed";
         }},
        {"records without an identity naming a file elsewhere, through \"../\", and the file being opened",
         [](RecordsTable &t) {
             const QString through = QDir(t.folder).filePath(QStringLiteral("../") + QFileInfo(t.elsewhere).fileName()
                                                             + QStringLiteral("/Far.cqd"));
             t.writeRecord(t.record(Kind::Temporary, t.far, QJsonValue(), t.home(), QJsonValue()));
             t.writeRecord(t.record(Kind::Temporary, through, QJsonValue(), t.home(), QJsonValue()));
             t.writeRecord(t.record(Kind::Temporary, t.other, QJsonValue(), t.home(), QJsonValue()));
             t.writeRecord(t.record(Kind::WorkingCopy, t.far, QJsonValue(), QString(), QJsonValue()));
             return QStringList{t.far};
         },
         false, 4},
        {"records without an identity of every kind naming files of the user's",
         [](RecordsTable &t) {
             t.copyMaster(QStringLiteral("users"), t.home(), 0600);
             const QString users = QDir(t.folder).filePath(QStringLiteral("Users.cqd"));
             t.copyMaster(QStringLiteral("users"), users, 0600);
             t.writeRecord(t.record(Kind::SetAside, users, QJsonValue(), t.home(), QJsonValue()));
             t.writeRecord(t.record(Kind::Kept, users, QJsonValue(), t.home(), QJsonValue()));
             t.writeRecord(t.record(Kind::Undo, users, QJsonValue(), t.home(), QJsonValue()));
             t.writeRecord(t.record(Kind::Temporary, users, QJsonValue(), t.home(), QJsonValue()));
             return QStringList{t.home(), users};
         },
         false, 4},
        {"records of the fixed names of the look-alikes (.cqundo, .cqold, .cqkept)",
         [](RecordsTable &t) {
             t.copyMaster(QStringLiteral("home"), t.home(), 0600);
             QStringList kept = {t.home()};
             const std::pair<const char *, Kind> lookAlikes[] = {
                 {".cqundo", Kind::Undo}, {".cqold", Kind::SetAside}, {".cqkept", Kind::Kept}};
             for (const auto &[mark, kind] : lookAlikes) {
                 const QString lookAlike = t.beside(QString::fromLatin1(mark));
                 t.copyMaster(QStringLiteral("look-alike"), lookAlike, 0600);
                 // Killed at the creating open, before its identity.
                 t.writeRecord(t.record(kind, lookAlike, QJsonValue(), t.home(), identityJson(t.home())));
                 kept << lookAlike;
             }
             QFile::remove(t.home());
             const QString old = t.beside(QStringLiteral(".cqold"));
             t.writeRecord(t.record(Kind::SetAside, old, identityJson(old), t.home(), QJsonValue()));
             kept.removeAll(t.home());
             return kept;
         },
         false, 4,
         [](RecordsTable &t) { EXPECT_FALSE(QFileInfo::exists(t.home())) << "a look-alike was put under the name"; }},
        {"records that cannot be read: empty, cut short, garbage, of no known kind, with a field more",
         [](RecordsTable &t) {
             const QString users = QDir(t.folder).filePath(QStringLiteral("Users.cqd"));
             t.copyMaster(QStringLiteral("users"), users, 0600);
             const QString temporary = t.beside(QStringLiteral(".cqtmp-a1B2c3D4e5"));
             t.copyMaster(QStringLiteral("users"), temporary, 0600);
             const QByteArray whole =
                 QJsonDocument(t.record(Kind::Temporary, temporary, QJsonValue(), t.home(), QJsonValue()))
                     .toJson(QJsonDocument::Compact);
             t.writeRecord(QByteArray());
             t.writeRecord(whole.left(whole.size() / 2));
             t.writeRecord(QByteArray("\x01\x02 not a record"));
             QJsonObject unknown = t.record(Kind::Temporary, users, QJsonValue(), t.home(), QJsonValue());
             unknown[QStringLiteral("kind")] = 9;
             t.writeRecord(unknown);
             QJsonObject more = t.record(Kind::Temporary, temporary, QJsonValue(), t.home(), QJsonValue());
             more[QStringLiteral("also")] = QStringLiteral("remove");
             t.writeRecord(more);
             return QStringList{users, temporary};
         },
         false, 5},
    };
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.name);
        emptyFolder(folder);
        emptyFolder(recordsFolder());
        QDir(QDir(recordsFolder()).filePath(QStringLiteral("Refused"))).removeRecursively();
        copyMaster(QStringLiteral("other"), other, 0600);
        if (!QFileInfo::exists(far))
            copyMaster(QStringLiteral("far"), far, 0600);
        const QStringList stays = c.given(*this);
        if (HasFatalFailure())
            return;
        QMap<QString, QByteArray> bytes;
        for (const QString &path : stays)
            bytes[path] = fileBytes(path);
        user->messages.clear();
        EXPECT_TRUE(open(other)) << "the opening failed";
        for (auto it = bytes.cbegin(); it != bytes.cend(); ++it) {
            EXPECT_TRUE(QFileInfo::exists(it.key()) && fileBytes(it.key()) == it.value())
                << it.key().toStdString() << " was changed, moved or removed";
        }
        EXPECT_EQ(notices(), c.told ? 1 : 0);
        if (c.told && !user->messages.isEmpty()) {
            const QString words = user->messages.first().text + user->messages.first().explanation;
            EXPECT_TRUE(words.contains(QDir::toNativeSeparators(home()))) << "the name is not named";
        }
        EXPECT_EQ(int(refused().size()), c.refusedRecords);
        EXPECT_TRUE(QDir(recordsFolder()).entryList(QDir::Files).isEmpty()) << "records left to be read again";
        if (c.then)
            c.then(*this);
        // Told once, and nothing read again.
        user->messages.clear();
        EXPECT_TRUE(open(other));
        EXPECT_EQ(notices(), 0) << "told twice";
        EXPECT_EQ(int(refused().size()), c.refusedRecords);
    }
}

// A writer killed and not yet reaped (state Z) is no live writer: its
// leftover goes at the next opening.
TEST_F(RecordsTable, AWriterNotYetReapedIsNoLiveWriter)
{
    emptyFolder(folder);
    emptyFolder(recordsFolder());
    copyMaster(QStringLiteral("other"), other, 0600);
    copyMaster(QStringLiteral("old"), home(), 0600);
    const pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    // Ended, never waited for.
    QElapsedTimer clock;
    clock.start();
    QByteArray state;
    do {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(zombie));
        if (stat.open(QIODevice::ReadOnly))
            state = stat.readAll();
    } while (!state.contains(") Z ") && clock.elapsed() < 5000);
    ASSERT_TRUE(state.contains(") Z "));
    const QList<QByteArray> fields = state.mid(state.lastIndexOf(')') + 2).split(' ');
    const QString temporary = beside(QStringLiteral(".cqtmp-a1B2c3D4e5"));
    copyMaster(QStringLiteral("home"), temporary, 0600);
    QJsonObject left = record(sqldb::LeftoverKind::Temporary, temporary, QJsonValue(), home(), QJsonValue(), zombie);
    left[QStringLiteral("started")] = QString::fromLatin1(fields.at(19));
    writeRecord(left);
    const QByteArray before = fileBytes(home());
    EXPECT_TRUE(open(other));
    int status = 0;
    ::waitpid(zombie, &status, 0);
    EXPECT_FALSE(QFileInfo::exists(temporary)) << "the leftover of a writer that had ended stayed";
    EXPECT_TRUE(fileBytes(home()) == before);
    EXPECT_TRUE(QDir(recordsFolder()).entryList(QDir::Files).isEmpty());
}

} // namespace
