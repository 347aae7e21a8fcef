// Two programs write one new name. The first is stopped after its user chose
// the name, in the middle of its copy; the second, a Coinquill, chooses the
// name and is told at once that another window is writing it; a third that
// knows nothing of Coinquill then puts its file under the name; the first
// goes on. The file the third made is never replaced, the first tells its
// user so, and no transaction is lost.
#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/Archive.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/SaveAs.h"

#include "SlowProgram.h"
#include "WorkFiles.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <functional>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

quint64 inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

// The last day of last month: the archive window's default cut-off.
QDate endOfLastMonth()
{
    const QDate today = Clock::today();
    return QDate(today.year(), today.month(), 1).addDays(-1);
}

class TwoProgramsTest;

// One writer of a whole file, as both programs use it.
struct Writer
{
    const char *name;
    // The name both programs write, in the shared folder.
    const char *sharedName;
    // What the first (slow) program is asked to do; it copies from the file
    // its arguments name first (or, for a restore, second).
    std::function<QStringList(TwoProgramsTest &)> slowArguments;
    // The file the slow program's copy reads: it is stopped in that copy.
    std::function<QString(TwoProgramsTest &)> copiedFrom;
    // This program writes the shared name and lets go of what it made; true
    // when it did.
    std::function<bool(TwoProgramsTest &)> writeTheName;
    // Where each transaction of both programs may be found afterwards.
    std::function<QStringList(TwoProgramsTest &)> filesHoldingTheWork;
};

void PrintTo(const Writer &writer, std::ostream *out)
{
    *out << writer.name;
}

class TwoProgramsTest : public ::testing::TestWithParam<Writer>
{
public:
    void SetUp() override
    {
        App::ResetState();
        strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            GTEST_SKIP() << "strace is not installed";
        theirFolder = newTestFolder(QStringLiteral("theirs"));
        myFolder = newTestFolder(QStringLiteral("mine"));
        sharedFolder = newTestFolder(QStringLiteral("shared"));
        theirs = QDir(theirFolder).filePath(QStringLiteral("R.cqd"));
        mine = QDir(myFolder).filePath(QStringLiteral("R.cqd"));
        work = givenDataFile(theirs, QStringLiteral("theirs"), 1500);
        work += givenDataFile(mine, QStringLiteral("mine"), 1500);
    }
    void TearDown() override { App::ResetState(); }

    QString shared() const { return QDir(sharedFolder).filePath(QString::fromLatin1(GetParam().sharedName)); }
    // A backup of the data file at path (which records its name).
    static QString backupOf(const QString &path)
    {
        const QString backup = QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("R.cqb"));
        auto db = AppDatabase::LoadDatabase(path, nullptr, false);
        EXPECT_TRUE(db && DataHelpers::MakeBackup(db.get(), backup));
        if (db)
            db->close();
        return backup;
    }
    // This program's data file, open as its main file.
    bool openMine()
    {
        App::MainDatabase = AppDatabase::LoadDatabase(mine, nullptr, false);
        return App::MainDatabase != nullptr;
    }
    static void letGo()
    {
        if (App::MainDatabase)
            App::MainDatabase->close();
        App::MainDatabase.reset();
    }

    ScopedScriptedInteraction user;
    QString strace;
    QString theirFolder;
    QString myFolder;
    QString sharedFolder;
    QString theirs;
    QString mine;
    QSet<QString> work;
};

const Writer kWriters[] = {
    {"SaveAs", "Z.cqd",
     [](TwoProgramsTest &t) { return QStringList{QStringLiteral("save-as"), t.theirs, t.shared()}; },
     [](TwoProgramsTest &t) { return t.theirs; },
     [](TwoProgramsTest &t) {
         if (!t.openMine())
             return false;
         t.user->files << t.shared();
         const bool saved = DataHelpers::SaveDataFileAs(nullptr);
         t.letGo();
         return saved;
     },
     [](TwoProgramsTest &t) { return QStringList{t.theirs, t.mine}; }},
    {"Backup", "Z.cqb",
     [](TwoProgramsTest &t) { return QStringList{QStringLiteral("backup"), t.theirs, t.shared()}; },
     [](TwoProgramsTest &t) { return t.theirs; },
     [](TwoProgramsTest &t) {
         const bool made = t.openMine() && DataHelpers::MakeBackup(App::MainDatabase.get(), t.shared());
         t.letGo();
         return made;
     },
     [](TwoProgramsTest &t) { return QStringList{t.theirs, t.mine}; }},
    // Both with the window's defaults: the archived transactions leave each
    // data file once its archive is in place.
    {"Archive", "Y5.cqd",
     [](TwoProgramsTest &t) { return QStringList{QStringLiteral("archive"), t.theirs, t.shared()}; },
     [](TwoProgramsTest &t) { return t.theirs; },
     [](TwoProgramsTest &t) {
         const bool archived =
             t.openMine() && DataHelpers::ArchiveAccounts(*App::MainDatabase, t.shared(), endOfLastMonth(), true);
         t.letGo();
         return archived;
     },
     [](TwoProgramsTest &t) { return QStringList{t.theirs, t.mine, t.shared()}; }},
    // Both restore a backup of their own "R.cqd" into the shared data folder,
    // where no file has that name.
    {"Restore", "R.cqd",
     [](TwoProgramsTest &t) {
         return QStringList{QStringLiteral("restore"), t.sharedFolder, TwoProgramsTest::backupOf(t.theirs)};
     },
     [](TwoProgramsTest &t) { return QDir(t.theirFolder).filePath(QStringLiteral("R.cqb")); },
     [](TwoProgramsTest &t) {
         Preferences::DataFolderPath = t.sharedFolder;
         App::MainDatabase = DataHelpers::OpenDatabaseFile(nullptr, TwoProgramsTest::backupOf(t.mine), false);
         const bool restored = App::MainDatabase != nullptr;
         t.letGo();
         return restored;
     },
     [](TwoProgramsTest &t) { return QStringList{t.theirs, t.mine}; }},
};

TEST_P(TwoProgramsTest, TheFileTheOtherProgramMadeIsNeverReplaced)
{
    const Writer &writer = GetParam();
    const QStringList arguments = writer.slowArguments(*this);
    const QString copiedFrom = writer.copiedFrom(*this);
    const QString copies = QStringLiteral(".%1.cqtmp-*").arg(QString::fromLatin1(writer.sharedName));
    const auto copying = [this, copies] {
        return !QDir(sharedFolder).entryList({copies}, QDir::Files | QDir::Hidden).isEmpty();
    };
    // Stopped at a read of its copy, with the copy beside the name: its user
    // has chosen the name, and its copy cannot have taken it yet.
    SlowProgram slow;
    ASSERT_TRUE(slow.start(strace,
                           {QStringLiteral("-P"), copiedFrom, QStringLiteral("-e"), QStringLiteral("trace=read"),
                            QStringLiteral("-e"), QStringLiteral("inject=read:signal=SIGSTOP:when=1+")},
                           arguments, copying));
    ASSERT_FALSE(QFileInfo::exists(shared()));

    // This program chooses the name meanwhile: told at once that another
    // window is writing it, it writes nothing and waits for nothing.
    EXPECT_FALSE(writer.writeTheName(*this));
    QString thisTold;
    for (const auto &message : user->messages)
        thisTold += message.text + QLatin1Char('\n');
    EXPECT_TRUE(thisTold.contains(QStringLiteral("Another Coinquill window is writing"))) << thisTold.toStdString();
    ASSERT_FALSE(QFileInfo::exists(shared()));
    // A program that knows nothing of Coinquill's hold then puts a file of
    // its own there (a copy of this program's data file).
    const QString incoming = QDir(sharedFolder).filePath(QStringLiteral("incoming.part"));
    ASSERT_TRUE(QFile::copy(mine, incoming));
    ASSERT_EQ(std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(shared()).constData()), 0);
    const quint64 made = inodeOf(shared());
    ASSERT_NE(made, 0u);
    const QSet<QString> madeHolds = memosIn(shared());

    const QString told = slow.finish();
    EXPECT_EQ(slow.exitCode(), 1) << told.toStdString();
    // A restore has no other name to choose: it names that file as the one
    // to move out of the way.
    const QString name = QString::fromLatin1(writer.sharedName);
    EXPECT_TRUE(QString::fromLatin1(writer.name) == QLatin1String("Restore")
                    ? told.contains(QStringLiteral("A file named \u201C%1\u201D was just put in your data folder by "
                                                   "another program, so it was not written over. Move or rename that "
                                                   "file, then restore again.")
                                        .arg(name))
                    : told.contains(QStringLiteral("\u201C%1\u201D was just created by another program").arg(name)))
        << told.toStdString();
    EXPECT_EQ(inodeOf(shared()), made) << "the file this program made was replaced";
    EXPECT_TRUE(memosIn(shared()) == madeHolds) << "the file under the name no longer holds what this program wrote";
    EXPECT_EQ(QDir(sharedFolder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList{});

    QSet<QString> kept;
    for (const QString &file : writer.filesHoldingTheWork(*this))
        kept += memosIn(file);
    EXPECT_EQ((work - kept).size(), 0) << "transactions in no file: " << (work - kept).size();
}

// The same slow program; meanwhile a program that knows nothing of Coinquill
// plants a symbolic link at the free name, pointing where nothing is yet.
// The copy is never written where the link points, the link stays, and the
// slow program's user is told the name was taken. The backup's row runs in
// every suite; the others are rows of the whole writers' table
// (CQ_WRITERS_TABLE=full).
TEST_P(TwoProgramsTest, ALinkPlantedAtTheFreeNameDuringTheCopyIsNeverFollowed)
{
    const Writer &writer = GetParam();
    if (qEnvironmentVariable("CQ_WRITERS_TABLE") != QLatin1String("full") && qstrcmp(writer.name, "Backup") != 0)
        GTEST_SKIP() << "a row of the whole writers' table (CQ_WRITERS_TABLE=full, label trials)";
    const QStringList arguments = writer.slowArguments(*this);
    const QString copies = QStringLiteral(".%1.cqtmp-*").arg(QString::fromLatin1(writer.sharedName));
    SlowProgram slow;
    ASSERT_TRUE(slow.start(strace,
                           {QStringLiteral("-P"), writer.copiedFrom(*this), QStringLiteral("-e"),
                            QStringLiteral("trace=read"), QStringLiteral("-e"),
                            QStringLiteral("inject=read:signal=SIGSTOP:when=1+")},
                           arguments,
                           [this, copies] {
                               return !QDir(sharedFolder).entryList({copies}, QDir::Files | QDir::Hidden).isEmpty();
                           }));
    const QString pointed = QDir(newTestFolder(QStringLiteral("planted"))).filePath(QStringLiteral("Where.cqd"));
    ASSERT_EQ(::symlink(QFile::encodeName(pointed).constData(), QFile::encodeName(shared()).constData()), 0);

    const QString told = slow.finish();
    EXPECT_EQ(slow.exitCode(), 1) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("complete"))) << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pointed)) << "the copy was written where the planted link points";
    EXPECT_EQ(QFileInfo(shared()).symLinkTarget(), pointed) << "the planted link was replaced";
    EXPECT_EQ(QDir(sharedFolder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList{});
    QSet<QString> kept;
    for (const QString &file : writer.filesHoldingTheWork(*this))
        kept += memosIn(file);
    EXPECT_EQ((work - kept).size(), 0) << "transactions in no file: " << (work - kept).size();
}

// The set-up assistant of another program is stopped after its user chose
// the name (and agreed to overwrite the file of that name) while it makes
// its new file. Whatever this program or a third one does with the name
// meanwhile, the assistant replaces no file it did not agree to and says so;
// its Cancel afterwards leaves the old file under the name whole.
TEST(AssistantTwoProgramsTest, TheFileAnotherProgramMadeIsNeverReplacedAndTheOldFileComesBack)
{
    enum class Meanwhile { SaveAsHere, RenameOver };
    struct Case
    {
        const char *name;
        bool oldFile;
        Meanwhile meanwhile;
        // What the assistant's user reads; empty when it made its file.
        const char *assistantTold;
        // What this program's user reads; empty when its Save As worked.
        const char *thisTold;
    };
    const Case cases[] = {
        {"a free name, chosen by a Save As here", false, Meanwhile::SaveAsHere, "",
         "Another Coinquill window is writing \u201CZ.cqd\u201D"},
        {"an agreed overwrite, while a Save As here asks for the name", true, Meanwhile::SaveAsHere, "",
         "Another Coinquill window is writing \u201CZ.cqd\u201D"},
        {"an agreed overwrite, while a third program puts its file there", true, Meanwhile::RenameOver,
         "\u201CZ.cqd\u201D was just created by another program", ""},
    };
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        App::ResetState();
        ScopedScriptedInteraction user;
        const QString mine = QDir(newTestFolder(QStringLiteral("mine"))).filePath(QStringLiteral("R.cqd"));
        const QString sharedFolder = newTestFolder(QStringLiteral("shared"));
        const QString shared = QDir(sharedFolder).filePath(QStringLiteral("Z.cqd"));
        const QSet<QString> myWork = givenDataFile(mine, QStringLiteral("mine"), 300);
        const QSet<QString> oldWork = c.oldFile ? givenDataFile(shared, QStringLiteral("old"), 300) : QSet<QString>();
        const auto making = [&sharedFolder] {
            return !QDir(sharedFolder).entryList({QStringLiteral(".Z.cqd.cqtmp-*")}, QDir::Files | QDir::Hidden).isEmpty();
        };
        // Stopped at a write of its new file, beside the name.
        SlowProgram slow;
        ASSERT_TRUE(slow.start(strace,
                               {QStringLiteral("-e"), QStringLiteral("trace=pwrite64"), QStringLiteral("-e"),
                                QStringLiteral("inject=pwrite64:signal=SIGSTOP:when=1+")},
                               {QStringLiteral("assistant"), sharedFolder, QStringLiteral("Z")}, making));

        QSet<QString> madeHere;
        if (c.meanwhile == Meanwhile::SaveAsHere) {
            App::MainDatabase = AppDatabase::LoadDatabase(mine, nullptr, false);
            ASSERT_TRUE(App::MainDatabase);
            user->files << shared;
            user->answers << 0; // Replace
            const bool saved = DataHelpers::SaveDataFileAs(nullptr);
            EXPECT_EQ(saved, *c.thisTold == '\0');
            if (saved)
                madeHere = myWork;
            App::MainDatabase->close();
            App::MainDatabase.reset();
        } else {
            const QString incoming = QDir(sharedFolder).filePath(QStringLiteral("incoming.part"));
            madeHere = givenDataFile(incoming, QStringLiteral("third"), 20);
            ASSERT_EQ(std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(shared).constData()), 0);
        }
        QString thisTold;
        for (const auto &message : user->messages)
            thisTold += message.text + QLatin1Char('\n');
        EXPECT_TRUE(thisTold.contains(QString::fromUtf8(c.thisTold))) << thisTold.toStdString();
        const quint64 made = madeHere.isEmpty() ? 0 : inodeOf(shared);

        const QString told = slow.finish();
        EXPECT_EQ(slow.exitCode(), *c.assistantTold == '\0' ? 0 : 1) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.assistantTold))) << told.toStdString();
        if (made != 0) {
            EXPECT_EQ(inodeOf(shared), made) << "the file another program made was replaced";
        }
        if (!c.oldFile && madeHere.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(shared)) << "the cancelled assistant's new file stayed";
        } else {
            EXPECT_TRUE(memosIn(shared) == (madeHere.isEmpty() ? oldWork : madeHere))
                << "the name holds neither the file made meanwhile nor the old file";
        }
        EXPECT_EQ(QDir(sharedFolder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList{});
        EXPECT_TRUE(memosIn(mine) == myWork);
        App::ResetState();
    }
}

// A Save As or an archive into a folder where nothing is opened later,
// killed in its copy, leaves its owner-only copy there: the next opening of
// any data file elsewhere removes it (its record says what it is). A copy that a live program is still
// making stays, as does anything that is not such a copy.
TEST(KilledCopyTest, ACopyKilledInAnotherFolderGoesAtTheNextOpeningOfAnyFile)
{
    App::ResetState();
    ScopedScriptedInteraction user;
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString source = QDir(newTestFolder(QStringLiteral("theirs"))).filePath(QStringLiteral("R.cqd"));
    const QString other = QDir(newTestFolder(QStringLiteral("mine"))).filePath(QStringLiteral("M.cqd"));
    const QString stick = newTestFolder(QStringLiteral("usb stick"));
    givenDataFile(source, QStringLiteral("theirs"), 600);
    givenDataFile(other, QStringLiteral("mine"), 10);
    const auto copiesOf = [&stick](const QString &name) {
        return QDir(stick).entryList({QStringLiteral(".%1.cqtmp-*").arg(name)}, QDir::Files | QDir::Hidden);
    };
    // Each stopped at a read of the data file, its copy beside its target.
    const auto stopInCopy = [&](SlowProgram &program, const char *work, const QString &name) {
        return program.start(strace,
                             {QStringLiteral("-P"), source, QStringLiteral("-e"), QStringLiteral("trace=read"),
                              QStringLiteral("-e"), QStringLiteral("inject=read:signal=SIGSTOP:when=1+")},
                             {QString::fromLatin1(work), source, QDir(stick).filePath(name)},
                             [&] { return !copiesOf(name).isEmpty(); });
    };
    // Not a data file's copy (the opening of a file in that folder itself
    // would take it, as the live program's does).
    const QString stranger = QDir(stick).filePath(QStringLiteral(".notes.txt.cqtmp-Ab3xYz"));
    for (const char *work : {"save-as", "archive"}) {
        {
            QFile file(stranger);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("SQLite format 3");
        }
        SlowProgram killed;
        ASSERT_TRUE(stopInCopy(killed, work, QStringLiteral("Killed.cqd"))) << work;
        killed.kill();
        ASSERT_EQ(copiesOf(QStringLiteral("Killed.cqd")).size(), 1) << work;

        SlowProgram live;
        ASSERT_TRUE(stopInCopy(live, "save-as", QStringLiteral("Live.cqd"))) << work;
        auto db = AppDatabase::LoadDatabase(other, nullptr, false);
        ASSERT_TRUE(db) << work;
        db->close();
        EXPECT_EQ(copiesOf(QStringLiteral("Killed.cqd")), QStringList{}) << work;
        EXPECT_EQ(copiesOf(QStringLiteral("Live.cqd")).size(), 1) << work;
        EXPECT_TRUE(QFileInfo::exists(stranger)) << work;

        const QString told = live.finish();
        EXPECT_EQ(live.exitCode(), 0) << told.toStdString();
        EXPECT_EQ(memosIn(QDir(stick).filePath(QStringLiteral("Live.cqd"))), memosIn(source)) << work;
        EXPECT_FALSE(QFileInfo::exists(QDir(stick).filePath(QStringLiteral("Killed.cqd")))) << work;
        QFile::remove(QDir(stick).filePath(QStringLiteral("Live.cqd")));
    }
    EXPECT_TRUE(user->messages.isEmpty());
    App::ResetState();
}

// The writers of a file that is there already, or of a name the program
// chose itself: the QIF export (over a file the user agreed to replace),
// re-keying and the remote write-back (over the data file itself) and the
// automated backup (the day's free name). Each is another program, stopped
// by strace during its copy or build, or at the mode of its new content
// (the step before the final rename); meanwhile a third program puts its
// file under the name, rewrites it in place at the same size, puts a link
// there or removes it, or a second Coinquill does the same work on the same
// name. The third program's file and a link's target keep their bytes, the
// stopped program's user is told, nothing says "complete" when it was not,
// and work refused a place stays where it was. The suite runs one row per
// writer; CQ_WRITERS_TABLE=full the whole table.
TEST(StoppedWritersTable, WhatAnotherProgramDoesWithTheNameMeanwhileIsNeverWrittenOver)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed";
    enum class Moment { InTheCopy, BeforeTheRename };
    enum class Meanwhile { PutsItsFile, RewritesInPlace, PutsALink, RemovesIt, SecondCoinquill };
    struct Writer
    {
        const char *name;
        // The name in the shared folder (a wildcard for the day's backup).
        const char *target;
        // Whether a file is under the name at the start.
        bool existing;
        // The work, given the shared folder, the name and a data file of the
        // program's own.
        std::function<QStringList(const QString &folder, const QString &name, const QString &own)> work;
    };
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    const QString dayBackup = QStringLiteral("R %1.cqb").arg(today);
    const std::vector<Writer> writers = {
        {"the QIF export", "Y.qif", true,
         [](const QString &, const QString &name, const QString &own) {
             return QStringList{QStringLiteral("qif-export"), own, name};
         }},
        {"the automated backup", "R *.cqb", false,
         [](const QString &folder, const QString &, const QString &own) {
             return QStringList{QStringLiteral("auto-backup"), own, folder};
         }},
        {"re-keying", "R.cqd", true,
         [](const QString &, const QString &name, const QString &) {
             return QStringList{QStringLiteral("rekey"), name};
         }},
        {"the remote write-back", "R.cqd", true,
         [](const QString &, const QString &name, const QString &) {
             return QStringList{QStringLiteral("write-back"), name};
         }},
    };
    struct Row
    {
        std::size_t writer;
        Moment moment;
        Meanwhile meanwhile;
    };
    std::vector<Row> rows;
    for (std::size_t w = 0; w < writers.size(); ++w) {
        if (qEnvironmentVariable("CQ_WRITERS_TABLE") != QLatin1String("full")) {
            rows.push_back({w, Moment::BeforeTheRename, Meanwhile::PutsItsFile});
            continue;
        }
        for (const Moment moment : {Moment::InTheCopy, Moment::BeforeTheRename})
            for (const Meanwhile meanwhile : {Meanwhile::PutsItsFile, Meanwhile::RewritesInPlace, Meanwhile::PutsALink,
                                              Meanwhile::RemovesIt, Meanwhile::SecondCoinquill})
                if (writers[w].existing
                    || (meanwhile != Meanwhile::RewritesInPlace && meanwhile != Meanwhile::RemovesIt))
                    rows.push_back({w, moment, meanwhile});
    }
    const char *const meanwhileNames[] = {"puts its file there", "rewrites it in place at the same size",
                                          "puts a link there", "removes it", "a second Coinquill does the same"};
    for (const Row &row : rows) {
        const Writer &writer = writers[row.writer];
        SCOPED_TRACE(std::string(writer.name) + (row.moment == Moment::InTheCopy ? ", in its copy" : ", before its rename")
                     + ", another program " + meanwhileNames[int(row.meanwhile)]);
        App::ResetState();
        ScopedScriptedInteraction user;
        const QString shared = newTestFolder(QStringLiteral("shared"));
        const QString isQif = QString::fromLatin1(writer.target).endsWith(QStringLiteral(".qif")) ? QStringLiteral("y")
                                                                                                  : QString();
        const QString nameOnly = writer.existing ? QString::fromLatin1(writer.target) : dayBackup;
        const QString name = QDir(shared).filePath(nameOnly);
        const QString own = QDir(newTestFolder(QStringLiteral("own"))).filePath(QStringLiteral("R.cqd"));
        const QString second = QDir(newTestFolder(QStringLiteral("second"))).filePath(QStringLiteral("R.cqd"));
        QSet<QString> work = givenDataFile(own, QStringLiteral("own"), 600);
        work += givenDataFile(second, QStringLiteral("second"), 30);
        if (writer.existing) {
            if (!isQif.isEmpty()) {
                QFile file(name);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("!Type:Cat\nNtheirs\n^\n");
            } else {
                // The writer's own data file, there before the work.
                ASSERT_TRUE(QFile::copy(own, name));
            }
        }
        // The third program's own file, kept elsewhere.
        const QString theirs = QDir(newTestFolder(QStringLiteral("third"))).filePath(QFileInfo(name).fileName());
        if (!isQif.isEmpty()) {
            QFile file(theirs);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("!Type:Cat\nNthird program\n^\n");
        } else {
            work += givenDataFile(theirs, QStringLiteral("third"), 20);
        }
        const QByteArray theirsBefore = fileBytes(theirs);

        const QString copies = QStringLiteral(".%1.cqtmp-*").arg(QString::fromLatin1(writer.target));
        const auto copying = [&] {
            const QFileInfoList found = QDir(shared).entryInfoList({copies}, QDir::Files | QDir::Hidden);
            return !found.isEmpty() && (row.moment == Moment::BeforeTheRename || found.front().size() > 0);
        };
        const QStringList trace =
            row.moment == Moment::InTheCopy
                ? QStringList{QStringLiteral("-e"), QStringLiteral("trace=write,pwrite64"), QStringLiteral("-e"),
                              QStringLiteral("inject=write,pwrite64:signal=SIGSTOP:when=1+")}
                : QStringList{QStringLiteral("-e"), QStringLiteral("trace=fchmod"), QStringLiteral("-e"),
                              QStringLiteral("inject=fchmod:signal=SIGSTOP:when=1+")};
        SlowProgram slow;
        ASSERT_TRUE(slow.start(strace, trace, writer.work(shared, name, own), copying));

        const QByteArray path = QFile::encodeName(name);
        QByteArray expectedThere;
        bool linked = false;
        QString secondTold;
        int secondCode = -1;
        switch (row.meanwhile) {
        case Meanwhile::PutsItsFile: {
            const QString incoming = QDir(shared).filePath(QStringLiteral("incoming.part"));
            ASSERT_TRUE(QFile::copy(theirs, incoming));
            ASSERT_EQ(std::rename(QFile::encodeName(incoming).constData(), path.constData()), 0);
            expectedThere = fileBytes(name);
            break;
        }
        case Meanwhile::RewritesInPlace: {
            struct stat status {};
            ASSERT_EQ(::stat(path.constData(), &status), 0);
            QByteArray bytes = fileBytes(name);
            if (isQif.isEmpty())
                bytes[27] = char(bytes[27] ^ 0x5A); // a data file's change counter, as a commit moves it
            else
                bytes = bytes.toUpper();
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.write(bytes);
            file.close();
            const struct timespec times[2] = {status.st_atim, status.st_mtim};
            ::utimensat(AT_FDCWD, path.constData(), times, 0);
            expectedThere = fileBytes(name);
            break;
        }
        case Meanwhile::PutsALink:
            ::unlink(path.constData());
            ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), path.constData()), 0);
            linked = true;
            expectedThere = theirsBefore;
            break;
        case Meanwhile::RemovesIt:
            ASSERT_EQ(::unlink(path.constData()), 0);
            break;
        case Meanwhile::SecondCoinquill: {
            QProcess other;
            other.start(cq::test::BuiltProgram(CQ_WORK_CHILD), writer.work(shared, name, second));
            ASSERT_TRUE(other.waitForFinished(120000));
            secondCode = other.exitCode();
            secondTold = QString::fromUtf8(other.readAllStandardOutput());
            break;
        }
        }

        const QString told = slow.finish();
        const bool backup = !writer.existing;
        EXPECT_EQ(fileBytes(theirs), theirsBefore) << "the third program's own file was written";
        EXPECT_FALSE(told.contains(QStringLiteral("complete"), Qt::CaseInsensitive)
                     && slow.exitCode() != 0)
            << told.toStdString();
        switch (row.meanwhile) {
        case Meanwhile::PutsItsFile:
        case Meanwhile::RewritesInPlace:
        case Meanwhile::PutsALink:
            EXPECT_EQ(fileBytes(name), expectedThere) << "what the third program put under the name was written over";
            if (linked) {
                EXPECT_EQ(QFileInfo(name).symLinkTarget(), theirs) << "the link was replaced";
            }
            if (backup) {
                // The day's next free name instead.
                EXPECT_EQ(slow.exitCode(), 0) << told.toStdString();
                EXPECT_TRUE(QFileInfo::exists(QDir(shared).filePath(QStringLiteral("R %1 (2).cqb").arg(today))))
                    << told.toStdString();
            } else {
                EXPECT_EQ(slow.exitCode(), 1) << told.toStdString();
                EXPECT_FALSE(told.trimmed().isEmpty()) << "the user was not told";
                EXPECT_FALSE(told.contains(QStringLiteral("successfully"))) << told.toStdString();
            }
            break;
        case Meanwhile::RemovesIt:
            // Nobody's file is left to lose: written, or the user told.
            EXPECT_TRUE(slow.exitCode() == 0 || !told.trimmed().isEmpty()) << told.toStdString();
            break;
        case Meanwhile::SecondCoinquill:
            EXPECT_EQ(slow.exitCode(), 0) << told.toStdString();
            if (backup) {
                EXPECT_EQ(secondCode, 0) << secondTold.toStdString();
            } else {
                EXPECT_NE(secondCode, 0) << secondTold.toStdString();
                EXPECT_FALSE(secondTold.trimmed().isEmpty()) << "the second Coinquill was not told";
            }
            break;
        }
        // Work the write-back could not put in place stays in its working
        // copy, whose path it printed first.
        if (QString::fromLatin1(writer.name) == QLatin1String("the remote write-back") && slow.exitCode() != 0) {
            const QString copy = told.section(QLatin1Char('\n'), 0, 0).trimmed();
            EXPECT_TRUE(memosIn(copy).contains(QStringLiteral("written back"))) << "the written-back work is in no file";
        }
        EXPECT_EQ(QDir(shared).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList{});
        QSet<QString> kept = memosIn(own) + memosIn(second) + memosIn(theirs);
        EXPECT_EQ((work - kept).size(), 0) << "transactions in no file";
        App::ResetState();
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, TwoProgramsTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer> &info) { return std::string(info.param.name); });

} // namespace
