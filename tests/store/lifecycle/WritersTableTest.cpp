// Every writer of a whole file against what another program does with the
// name it writes: another Coinquill holding the name (its question open),
// another Coinquill writing the name while this one's question is open, and
// a program that knows nothing of Coinquill changing the name while the
// question is open (puts its own file there, rewrites the file in place at
// the same size, puts a link there, removes it). Whatever happens, the other
// program's file and a link's target are never written, the user is told,
// no transaction is in no file, and nothing says "complete" when it was not.
//
// The suite runs one row per writer; the whole table, on this folder's file
// system and on a loop-mounted ext4 with 1-second timestamps, runs with
// CQ_WRITERS_TABLE=full (the "trials" label).
#include "core/App.h"
#include "core/Clock.h"
#include "importexport/assistants/ExportQifWindow.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/ArchiveWindow.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/DataFilePassword.h"
#include "store/lifecycle/SaveAs.h"
#include "store/lifecycle/WizardWindow.h"
#include "ui/toolkit/ButtonBars.h"

#include "WorkFiles.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fullTable()
{
    return qEnvironmentVariable("CQ_WRITERS_TABLE") == QLatin1String("full");
}

// Another Coinquill program holding a name as a writer does from its
// question to its rename (data_file_work_child hold-name).
class NameHolder final
{
public:
    explicit NameHolder(const QString &name)
    {
        m_process.start(QStringLiteral(CQ_WORK_CHILD), {QStringLiteral("hold-name"), name});
        m_process.waitForStarted(-1);
        while (!m_output.contains('\n') && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(30000);
            m_output += m_process.readAllStandardOutput();
        }
    }
    ~NameHolder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(60000))
            m_process.kill();
    }
    NameHolder(const NameHolder &) = delete;
    NameHolder &operator=(const NameHolder &) = delete;
    bool holds() const { return m_output.startsWith("ready"); }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Another Coinquill program doing one whole piece of work
// (data_file_work_child), run to its end: what it told its user, and its
// exit code (0 when it did the work).
struct OtherRun
{
    int exitCode = -1;
    QString told;
    qint64 milliseconds = 0;
};

OtherRun runOther(const QStringList &arguments)
{
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(QStringLiteral(CQ_WORK_CHILD), arguments);
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), clock.elapsed()};
}

// Where the files live: a fresh folder of this test's own, or one on a
// loop-mounted ext4 whose inodes keep whole seconds only.
class Place final
{
public:
    explicit Place(bool coarseTimes)
    {
        if (!coarseTimes) {
            m_folder = newTestFolder(QStringLiteral("shared"));
            return;
        }
        if (::geteuid() != 0) {
            m_whyNot = QStringLiteral("mounting a file system needs root");
            return;
        }
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"),
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        const QString mount = QStandardPaths::findExecutable(QStringLiteral("mount"));
        if (mkfs.isEmpty() || mount.isEmpty()) {
            m_whyNot = QStringLiteral("mkfs.ext4 or mount is not installed");
            return;
        }
        const QString base = newTestFolder(QStringLiteral("coarse"));
        m_image = QDir(base).filePath(QStringLiteral("fs.img"));
        m_mount = QDir(base).filePath(QStringLiteral("mnt"));
        QDir().mkpath(m_mount);
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(64 << 20)) {
            m_whyNot = QStringLiteral("no room for the file system's image");
            return;
        }
        image.close();
        if (QProcess::execute(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-I"),
                                     QStringLiteral("128"), m_image}) != 0
            || QProcess::execute(mount, {QStringLiteral("-o"), QStringLiteral("loop"), m_image, m_mount}) != 0) {
            m_whyNot = QStringLiteral("the loop mount of an ext4 with 128-byte inodes failed here");
            return;
        }
        m_mounted = true;
        m_folder = QDir(m_mount).filePath(QStringLiteral("shared"));
        QDir().mkpath(m_folder);
    }
    ~Place()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_mount});
    }
    Place(const Place &) = delete;
    Place &operator=(const Place &) = delete;
    QString folder() const { return m_folder; }
    QString whyNot() const { return m_whyNot; }

private:
    QString m_folder;
    QString m_whyNot;
    QString m_image;
    QString m_mount;
    bool m_mounted = false;
};

// What the other program does with the name while this one's question is
// open.
enum class Meanwhile {
    PutsItsFile,     // renames a file of its own over the name
    RewritesInPlace, // writes other bytes into the file, same size, same inode
    PutsALink,       // a symbolic link to a file of its own at the name
    RemovesIt,
};

const char *nameOf(Meanwhile meanwhile)
{
    switch (meanwhile) {
    case Meanwhile::PutsItsFile:
        return "puts its file there";
    case Meanwhile::RewritesInPlace:
        return "rewrites it in place at the same size";
    case Meanwhile::PutsALink:
        return "puts a link there";
    case Meanwhile::RemovesIt:
        return "removes it";
    }
    return "";
}

struct Table;

// One writer: the name it writes in the shared folder, what lies there at
// the start, and the writer run as its user starts it (answering Yes to a
// question about a file there). run gives whether the writer said it did
// its work.
struct Writer
{
    const char *name;
    const char *target;
    // Whether the user is asked about a file already there.
    bool asks;
    std::function<bool(Table &)> run;
};

struct Table
{
    ScopedScriptedInteraction user;
    QString myFolder;
    QString shared;
    QString mine;
    QSet<QString> work;
    // What the save dialog answers, when not the writer's name itself.
    QString chosen;

    explicit Table(const QString &sharedFolder) : shared(sharedFolder)
    {
        App::ResetState();
        Clock::setFixed(QDateTime(QDate(2024, 6, 30), QTime(9, 30)));
        myFolder = newTestFolder(QStringLiteral("mine"));
        mine = QDir(myFolder).filePath(QStringLiteral("R.cqd"));
        work = givenDataFile(mine, QStringLiteral("mine"), 300);
    }
    ~Table()
    {
        letGo();
        App::ResetState();
        Clock::reset();
    }
    QString at(const char *name) const { return QDir(shared).filePath(QString::fromLatin1(name)); }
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
    QString told() const
    {
        QString all;
        for (const auto &message : user.ui.messages)
            all += message.text + QLatin1Char(' ') + message.explanation + QLatin1Char('\n');
        for (const auto &error : user.ui.errors)
            all += error.message + QLatin1Char('\n');
        return all;
    }
};

const std::vector<Writer> &writers()
{
    static const std::vector<Writer> all = {
        {"Save As", "Y.cqd", true,
         [](Table &t) {
             if (!t.openMine())
                 return false;
             t.user->files << (t.chosen.isEmpty() ? t.at("Y.cqd") : t.chosen);
             t.user->answers << 0;
             const bool saved = DataHelpers::SaveDataFileAs(nullptr);
             t.letGo();
             return saved;
         }},
        {"Backup", "Y.cqb", true,
         [](Table &t) {
             if (!t.openMine())
                 return false;
             t.user->files << t.at("Y.cqb");
             t.user->answers << 0;
             App::_FileBackup_Action();
             t.letGo();
             return t.told().contains(QStringLiteral("The backup is complete."));
         }},
        {"Archive", "Y.cqd", true,
         [](Table &t) {
             if (!t.openMine())
                 return false;
             Preferences::DataFolderPath = t.myFolder;
             t.user->files << (t.chosen.isEmpty() ? t.at("Y.cqd") : t.chosen);
             t.user->answers << 0;
             bool done = false;
             {
                 ArchiveWindow window;
                 window.show();
                 window.OkCancelButtonsContainer1()->OkButton()->click();
                 done = window.Succeeded();
             }
             t.letGo();
             return done;
         }},
        {"QIF export", "Y.qif", true,
         [](Table &t) {
             if (!t.openMine())
                 return false;
             const QByteArray before = fileHash(t.at("Y.qif"));
             t.user->answers << 0;
             {
                 ExportQifWindow window;
                 window.show();
                 window.FilenameField()->setText(t.at("Y.qif"));
                 window.OKButton()->click();
             }
             t.letGo();
             // The window says nothing when it has written the file.
             return t.user->errors.isEmpty() && fileHash(t.at("Y.qif")) != before;
         }},
        {"Restore", "R.cqd", true,
         [](Table &t) {
             const QString backup = QDir(t.myFolder).filePath(QStringLiteral("R.cqb"));
             if (!t.openMine() || !DataHelpers::MakeBackup(App::MainDatabase.get(), backup))
                 return false;
             t.letGo();
             t.user->messages.clear();
             Preferences::DataFolderPath = t.shared;
             t.user->answers << 0;
             App::MainDatabase = DataHelpers::OpenDatabaseFile(nullptr, backup, false);
             const bool restored = App::MainDatabase != nullptr;
             t.letGo();
             return restored;
         }},
        {"the set-up assistant's overwrite", "Y.cqd", true,
         [](Table &t) {
             Preferences::DataFolderPath = t.shared;
             WizardWindow::SetPageTurnPauses(0, 0);
             bool made = false;
             {
                 WizardWindow wizard;
                 wizard.EnsureOpen();
                 wizard.FilenameField()->setText(QStringLiteral("Y"));
                 t.user->answers << 0; // Yes, overwrite
                 wizard.NextButton()->click();
                 made = wizard.CurrentPage() == 1;
                 t.user->answers.clear();
                 t.user->answers << 0; // Yes, cancel: the old file comes back
                 wizard.CancelButton()->click();
             }
             t.letGo();
             return made;
         }},
        {"the automated backup", "R 2024-06-30.cqb", false,
         [](Table &t) {
             if (!t.openMine())
                 return false;
             Preferences::BackupFolderPath = t.shared;
             DataHelpers::MakeAutomatedBackup(App::MainDatabase.get(), 1);
             t.letGo();
             return QFileInfo::exists(t.at("R 2024-06-30 (2).cqb")) || QFileInfo::exists(t.at("R 2024-06-30.cqb"));
         }},
        // The writer's file is its own open data file, under the shared name.
        {"re-keying", "R.cqd", false,
         [](Table &t) {
             App::MainDatabase = AppDatabase::LoadDatabase(t.at("R.cqd"), nullptr, false);
             if (!App::MainDatabase)
                 return false;
             const bool changed =
                 DataHelpers::SetDataFilePassword(*App::MainDatabase, QStringLiteral("new secret"), QStringLiteral("Test"));
             t.letGo();
             return changed;
         }},
        {"the remote write-back", "R.cqd", false,
         [](Table &t) {
             const QString remote = t.at("R.cqd");
             App::MainDatabase = DataHelpers::OpenDatabaseFile(nullptr, remote, true);
             if (!App::MainDatabase)
                 return false;
             App::RemoteFile = remote;
             App::MainDatabase->SqlExecuteFailsafe(
                 QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Memo, Withdrawal) "
                                "VALUES (1, '2024-05-01 00:00:00', 'written back', 12.5)"),
                 true);
             const bool written = DataHelpers::CopyRemoteFileBack(App::MainDatabase.get());
             t.letGo();
             App::RemoteFile.clear();
             return written;
         }},
    };
    return all;
}

// The file another program has under the writer's name at the start: a
// data file of its own work, or (for the QIF export) a text file.
QSet<QString> givenTheirFile(const QString &path)
{
    if (path.endsWith(QStringLiteral(".qif"))) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("!Type:Cat\nNtheirs\n^\n");
        return {};
    }
    return givenDataFile(path, QStringLiteral("theirs"), 300);
}

bool onlyNamedFilesIn(const QString &folder)
{
    const QStringList hidden = QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(hidden, QStringList{}) << "leftovers beside the name";
    return hidden.isEmpty();
}

// The hold itself: handed on inside this process (a second take is given,
// and the name stays held until the last holder lets go), held through a
// link against a writer of the link's target, gone with its lock file when
// let go, whether or not a file was ever there.
TEST(NameHoldTest, ItIsHandedOnHereHeldThroughALinkAndLeavesNothingBehind)
{
    const QString folder = newTestFolder(QStringLiteral("names"));
    const QString missing = QDir(folder).filePath(QStringLiteral("Missing.cqd"));
    const QString link = QDir(folder).filePath(QStringLiteral("Link.cqd"));
    ASSERT_EQ(::symlink(QFile::encodeName(missing).constData(), QFile::encodeName(link).constData()), 0);
    {
        sqldb::NameHold window;
        ASSERT_EQ(window.take(link), sqldb::NameHold::Result::Taken);
        {
            sqldb::NameHold engine;
            EXPECT_EQ(engine.take(missing), sqldb::NameHold::Result::Taken) << "this program's own hold refused it";
        }
        NameHolder other(missing);
        EXPECT_FALSE(other.holds()) << "the link's target was free while the link was held";
        EXPECT_TRUE(QFileInfo::exists(sqldb::NameHold::lockFileFor(missing)));
    }
    EXPECT_FALSE(QFileInfo::exists(sqldb::NameHold::lockFileFor(missing)));
    EXPECT_FALSE(QFileInfo::exists(sqldb::NameHold::lockFileFor(link)));
    EXPECT_FALSE(QFileInfo::exists(missing)) << "holding a name made a file there";
    NameHolder other(missing);
    EXPECT_TRUE(other.holds());
    sqldb::NameHold here;
    EXPECT_EQ(here.take(missing), sqldb::NameHold::Result::HeldElsewhere);
    EXPECT_EQ(QFileInfo(QFileInfo(sqldb::NameHold::lockFileFor(missing)).absolutePath()).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// Another Coinquill holds the name (its question is open): every writer is
// told so at once, asks nothing, waits for nothing, and leaves the file
// there as it was.
void heldNameRow(const Writer &writer, const QString &sharedFolder)
{
    SCOPED_TRACE(writer.name);
    Table t(sharedFolder);
    const QString target = t.at(writer.target);
    const QSet<QString> theirs = givenTheirFile(target);
    const QByteArray before = fileHash(target);
    NameHolder other(target);
    ASSERT_TRUE(other.holds());

    const bool said = writer.run(t);
    if (QString::fromLatin1(writer.name) == QLatin1String("the automated backup")) {
        // The day's next free name instead; the held one is left alone.
        EXPECT_TRUE(said);
        EXPECT_TRUE(QFileInfo::exists(t.at("R 2024-06-30 (2).cqb")));
    } else {
        EXPECT_FALSE(said) << "it said it had done its work";
        EXPECT_TRUE(t.told().contains(QStringLiteral("Another Coinquill window is writing")))
            << t.told().toStdString();
    }
    EXPECT_EQ(fileHash(target), before) << "the file under the held name was written";
    for (const auto &question : t.user->questions)
        EXPECT_FALSE(question.text.contains(QStringLiteral("exists"))) << "a question was asked about a held name";
    if (!theirs.isEmpty() && writer.target != QLatin1String("R.cqd")) {
        EXPECT_TRUE(memosIn(target) == theirs);
    }
    EXPECT_TRUE(memosIn(t.mine) == t.work) << "this program's own file lost work";
    onlyNamedFilesIn(sharedFolder);
}

TEST(WritersTable, ANameAnotherCoinquillHoldsIsRefusedAtOnceByEveryWriter)
{
    for (const Writer &writer : writers())
        heldNameRow(writer, newTestFolder(QStringLiteral("shared")));
}

// While this program's question about the file is open, a program that
// knows nothing of Coinquill changes the name: the answer agreed to the
// file the question was about, so nothing else is replaced and the user is
// told; the other program's file and a link's target keep their bytes.
void questionRow(const Writer &writer, Meanwhile meanwhile, const QString &sharedFolder)
{
    SCOPED_TRACE(std::string(writer.name) + ", another program " + nameOf(meanwhile));
    Table t(sharedFolder);
    const QString target = t.at(writer.target);
    givenTheirFile(target);
    const QString elsewhere = newTestFolder(QStringLiteral("elsewhere"));
    const QString theirNew = QDir(elsewhere).filePath(QStringLiteral("theirs-new.") + QFileInfo(target).suffix());
    const QSet<QString> theirNewWork = target.endsWith(QStringLiteral(".qif"))
                                           ? QSet<QString>()
                                           : givenDataFile(theirNew, QStringLiteral("new"), 300);
    if (target.endsWith(QStringLiteral(".qif"))) {
        QFile file(theirNew);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("!Type:Cat\nNnew\n^\n");
    }
    QByteArray expectedThere;
    QString linkTarget;
    int asked = 0;
    t.user->onQuestion = [&](const ScriptedInteraction::Question &question) {
        if (asked++ != 0 || !question.buttons.contains(QStringLiteral("&Yes")))
            return;
        const QByteArray name = QFile::encodeName(target);
        switch (meanwhile) {
        case Meanwhile::PutsItsFile: {
            const QString incoming = QDir(sharedFolder).filePath(QStringLiteral("incoming.part"));
            QFile::copy(theirNew, incoming);
            ASSERT_EQ(std::rename(QFile::encodeName(incoming).constData(), name.constData()), 0);
            expectedThere = fileHash(target);
            break;
        }
        case Meanwhile::RewritesInPlace: {
            // A change of the same size in the same file (a data file's
            // commit, a text's letters changed), the time then put back as
            // cp -p or rsync -t leave it.
            struct stat status {};
            ASSERT_EQ(::stat(name.constData(), &status), 0);
            if (target.endsWith(QStringLiteral(".qif"))) {
                QByteArray bytes = fileBytes(target);
                bytes = bytes.toUpper();
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                file.write(bytes);
                file.close();
            } else {
                AppDatabase db;
                db.setDatabaseFile(target);
                ASSERT_TRUE(db.connect());
                db.SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET Memo = upper(Memo)"), true);
                db.close();
            }
            struct stat changed {};
            ASSERT_EQ(::stat(name.constData(), &changed), 0);
            ASSERT_EQ(changed.st_size, status.st_size) << "the change was not of the same size";
            ASSERT_EQ(changed.st_ino, status.st_ino);
            const struct timespec times[2] = {status.st_atim, status.st_mtim};
            ::utimensat(AT_FDCWD, name.constData(), times, 0);
            expectedThere = fileHash(target);
            break;
        }
        case Meanwhile::PutsALink:
            linkTarget = theirNew;
            ASSERT_EQ(::unlink(name.constData()), 0);
            ASSERT_EQ(::symlink(QFile::encodeName(theirNew).constData(), name.constData()), 0);
            expectedThere = fileHash(theirNew);
            break;
        case Meanwhile::RemovesIt:
            ASSERT_EQ(::unlink(name.constData()), 0);
            break;
        }
    };
    const QByteArray theirNewBefore = fileHash(theirNew);
    const bool said = writer.run(t);
    ASSERT_GE(asked, 1) << "the writer asked nothing about the file there";
    EXPECT_EQ(fileHash(theirNew), theirNewBefore) << "the other program's own file was written";
    if (meanwhile == Meanwhile::RemovesIt) {
        // Nobody's file is left to lose: written, or the user told.
        EXPECT_TRUE(said || !t.told().isEmpty());
    } else {
        EXPECT_FALSE(said) << "it said it had done its work over another program's file";
        EXPECT_FALSE(t.told().isEmpty()) << "the user was not told";
        EXPECT_EQ(fileHash(target), expectedThere) << "the file the other program put there was written";
        if (!linkTarget.isEmpty()) {
            EXPECT_EQ(QFileInfo(target).symLinkTarget(), linkTarget) << "the link was replaced";
        }
        if (!theirNewWork.isEmpty() && meanwhile != Meanwhile::RewritesInPlace) {
            EXPECT_TRUE(memosIn(theirNew) == theirNewWork);
        }
    }
    EXPECT_TRUE(memosIn(t.mine) == t.work) << "this program's own file lost work";
    onlyNamedFilesIn(sharedFolder);
}

TEST(WritersTable, TheAnswerAgreesToTheFileTheQuestionWasAbout)
{
    const std::vector<Meanwhile> suite = {Meanwhile::PutsItsFile};
    const std::vector<Meanwhile> all = {Meanwhile::PutsItsFile, Meanwhile::RewritesInPlace, Meanwhile::PutsALink,
                                        Meanwhile::RemovesIt};
    for (const bool coarse : fullTable() ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
        Place place(coarse);
        if (place.folder().isEmpty()) {
            std::printf("[ SKIPPED  ] the 1-second file system: %s\n", qPrintable(place.whyNot()));
            continue;
        }
        SCOPED_TRACE(coarse ? "on a file system with 1-second timestamps" : "on this test's file system");
        int row = 0;
        for (const Writer &writer : writers()) {
            if (!writer.asks)
                continue;
            for (const Meanwhile meanwhile : fullTable() ? all : suite) {
                const QString folder = QDir(place.folder()).filePath(QStringLiteral("row%1").arg(row++));
                QDir().mkpath(folder);
                questionRow(writer, meanwhile, folder);
            }
        }
        if (fullTable()) {
            for (const Writer &writer : writers()) {
                const QString folder = QDir(place.folder()).filePath(QStringLiteral("row%1").arg(row++));
                QDir().mkpath(folder);
                heldNameRow(writer, folder);
            }
        }
    }
}

// File > Archive Accounts with the window's defaults to an existing name.
// While this program's question about it is open, a second Coinquill
// archives its own data file to the same name and answers Yes: it is told at
// once that another window is writing the name, and keeps its transactions;
// this program's archive then takes the name. No transaction is in no file.
// The same for Save As.
TEST(WritersTable, ASecondCoinquillChoosingTheNameDuringTheQuestionIsToldAndLosesNothing)
{
    struct Case
    {
        const char *work;
        const char *target;
    };
    std::vector<Case> cases = {{"archive", "Y.cqd"}};
    if (fullTable())
        cases.push_back({"save-as", "Z.cqd"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.work);
        Table t(newTestFolder(QStringLiteral("shared")));
        const QString theirFolder = newTestFolder(QStringLiteral("theirs"));
        const QString theirs = QDir(theirFolder).filePath(QStringLiteral("T.cqd"));
        QSet<QString> all = t.work + givenDataFile(theirs, QStringLiteral("theirs"), 300);
        const QString target = t.at(c.target);
        all += givenDataFile(target, QStringLiteral("old"), 30);
        const QSet<QString> theirsBefore = memosIn(theirs);
        // Typed without its extension, as users do: the question is then
        // the program's own in every version of it.
        t.chosen = QDir(t.shared).filePath(QFileInfo(target).completeBaseName());
        std::optional<OtherRun> other;
        t.user->onQuestion = [&](const ScriptedInteraction::Question &) {
            if (!other)
                other = runOther({QString::fromLatin1(c.work), theirs, target});
        };
        const QString oldFile = target;
        bool done = false;
        if (QString::fromLatin1(c.work) == QLatin1String("archive")) {
            done = writers()[2].run(t);
        } else {
            done = writers()[0].run(t);
        }
        ASSERT_TRUE(other.has_value()) << "no question was asked";
        EXPECT_EQ(other->exitCode, 1) << other->told.toStdString();
        EXPECT_TRUE(other->told.contains(QStringLiteral("Another Coinquill window is writing"))) << other->told.toStdString();
        EXPECT_TRUE(memosIn(theirs) == theirsBefore) << "the second program's data file changed";
        EXPECT_TRUE(done) << t.told().toStdString();
        QSet<QString> kept = memosIn(t.mine) + memosIn(theirs) + memosIn(target);
        // The old file was agreed to be replaced: its work is the only one that may go.
        for (const QString &memo : all) {
            if (memo.startsWith(QStringLiteral("old ")))
                kept << memo;
        }
        EXPECT_EQ((all - kept).size(), 0) << "transactions in no file: " << (all - kept).size();
        onlyNamedFilesIn(t.shared);
    }
}

// A new data file whose name leaves no room for its journal's beside it
// could be made but never opened for work: Save As, Archive and the set-up
// assistant refuse it at their question, in the words the opening uses, and
// make nothing; a name one byte shorter is made and opens.
TEST(WritersTable, ANameTooLongForItsJournalIsRefusedAtTheQuestionAndOneThatFitsOpens)
{
    const QString folder = newTestFolder(QStringLiteral("shared"));
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    // The longest base name whose file and the new file's temporary beside
    // it both fit with their journals.
    const int fits =
        int(limit) - int(sqldb::temporaryNameExtra() + qsizetype(sizeof("-journal") - 1)) - int(sizeof(".cqd") - 1);
    struct Case
    {
        const char *writer;
        std::function<bool(Table &, const QString &base)> run;
    };
    const Case cases[] = {
        {"Save As",
         [](Table &t, const QString &base) {
             t.chosen = QDir(t.shared).filePath(base);
             return writers()[0].run(t);
         }},
        {"Archive",
         [](Table &t, const QString &base) {
             t.chosen = QDir(t.shared).filePath(base);
             return writers()[2].run(t);
         }},
        {"the set-up assistant",
         [](Table &t, const QString &base) {
             Preferences::DataFolderPath = t.shared;
             WizardWindow::SetPageTurnPauses(0, 0);
             WizardWindow wizard;
             wizard.EnsureOpen();
             wizard.FilenameField()->setText(base);
             wizard.NextButton()->click();
             return wizard.CurrentPage() == 1;
         }},
    };
    ASSERT_GT(limit, 0);
    for (const Case &c : cases) {
        for (const int length : {fits + 1, fits}) {
            SCOPED_TRACE(std::string(c.writer) + (length > fits ? ", a name too long" : ", a name that fits"));
            Table t(newTestFolder(QStringLiteral("shared")));
            const QString base(length, QLatin1Char('n'));
            const QString made = QDir(t.shared).filePath(base + QStringLiteral(".cqd"));
            const bool said = c.run(t, base);
            if (length > fits) {
                EXPECT_FALSE(said);
                EXPECT_TRUE(t.told().contains(QStringLiteral("Its name is too long: Coinquill")))
                    << t.told().toStdString();
                EXPECT_TRUE(t.told().contains(QStringLiteral("\u201C-journal\u201D"))) << t.told().toStdString();
                EXPECT_TRUE(t.told().contains(QStringLiteral("Choose a name at least one character shorter.")))
                    << t.told().toStdString();
                EXPECT_TRUE(t.user->questions.isEmpty()) << "a question was asked about a name that cannot be used";
                EXPECT_EQ(QDir(t.shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                          QStringList{});
            } else if (c.writer[0] == 't') {
                // (The assistant's file is its own until its Finish.)
                EXPECT_TRUE(said) << t.told().toStdString();
            } else {
                EXPECT_TRUE(said) << t.told().toStdString();
                ASSERT_TRUE(QFileInfo::exists(made));
                t.letGo();
                App::ResetState();
                auto db = AppDatabase::LoadDatabase(made, nullptr, false);
                ASSERT_TRUE(db) << "the file made does not open";
                EXPECT_TRUE(db->execute(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('After', 0)")));
                db->close();
            }
            QSet<QString> kept = memosIn(t.mine);
            if (QFileInfo::exists(made))
                kept += memosIn(made);
            EXPECT_EQ((t.work - kept).size(), 0) << "transactions in no file";
        }
    }
}

} // namespace
