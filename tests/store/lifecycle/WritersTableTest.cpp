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
#include "platform/sql/FilePaths.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/FileRewrite.h"
#include "platform/sql/LastStep.h"
#include "platform/sql/LeftoverRecord.h"
#include "platform/sql/LeftoverRecovery.h"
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

#include "SmallDisk.h"
#include "WorkFiles.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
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
        m_process.start(cq::test::BuiltProgram(CQ_WORK_CHILD), {QStringLiteral("hold-name"), name});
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
    process.start(cq::test::BuiltProgram(CQ_WORK_CHILD), arguments);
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

// What another program does at the very last step, between the writer's
// final look at the name and its exchange with the name.
enum class AtTheLastStep {
    // Moves the agreed file away and puts a link to it at the name: the
    // link is judged as a link (never followed to the agreed file), so it
    // is not replaced.
    PutsALinkToTheFile,
    // Renames a file of its own over the name, and the system then refuses
    // the exchange back: the replacement cannot be undone.
    PutsItsFileAndTheExchangeBackFails,
};

void lastStepRow(const Writer &writer, AtTheLastStep act)
{
    const bool link = act == AtTheLastStep::PutsALinkToTheFile;
    SCOPED_TRACE(std::string(writer.name) + (link ? ", a link put there" : ", the exchange back refused"));
    const QString shared = newTestFolder(QStringLiteral("shared"));
    Table t(shared);
    const QString target = t.at(writer.target);
    givenTheirFile(target);
    const QByteArray agreedBytes = fileHash(target);
    const QString elsewhere = newTestFolder(QStringLiteral("elsewhere"));
    const QString moved = QDir(elsewhere).filePath(QStringLiteral("moved"));
    const QString incoming = QDir(shared).filePath(QStringLiteral("incoming.part"));
    bool acted = false;
    sqldb::LastStepTrial trial;
    trial.exchangeBackFails = !link;
    trial.beforeExchange = [&] {
        if (acted || !QFileInfo::exists(target))
            return;
        acted = true;
        const QByteArray name = QFile::encodeName(target);
        if (link) {
            ASSERT_EQ(std::rename(name.constData(), QFile::encodeName(moved).constData()), 0);
            ASSERT_EQ(::symlink(QFile::encodeName(moved).constData(), name.constData()), 0);
        } else {
            QFile::copy(target, incoming);
            QFile file(incoming);
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write(QByteArray(512, 'x'));
            file.close();
            ASSERT_EQ(std::rename(QFile::encodeName(incoming).constData(), name.constData()), 0);
        }
    };
    const QByteArray theirsBefore = link ? agreedBytes : QByteArray();
    sqldb::setLastStepTrial(&trial);
    const bool said = writer.run(t);
    sqldb::setLastStepTrial(nullptr);
    ASSERT_TRUE(acted) << "the writer never came to an exchange";
    EXPECT_FALSE(said) << "it said it had done its work";
    EXPECT_TRUE(memosIn(t.mine) == t.work) << "this program's own file lost work";
    if (link) {
        EXPECT_TRUE(QFileInfo(target).isSymLink()) << "the link was replaced";
        EXPECT_EQ(QFileInfo(target).symLinkTarget(), moved);
        EXPECT_EQ(fileHash(moved), theirsBefore) << "the moved file was written";
        EXPECT_TRUE(t.told().contains(QStringLiteral("by another program"))) << t.told().toStdString();
        onlyNamedFilesIn(shared);
        return;
    }
    // Both files are kept, and the user is told where each one is.
    // (The assistant keeps the file agreed to aside as well, until Finish.)
    const QStringList hidden = QDir(shared).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    const QStringList temporaries = hidden.filter(QStringLiteral(".cqtmp-"));
    const QStringList kept = hidden.filter(QStringLiteral(".cqkept-"));
    ASSERT_EQ(temporaries.size(), 1) << hidden.join(u' ').toStdString();
    EXPECT_EQ(temporaries.size() + kept.size(), hidden.size()) << hidden.join(u' ').toStdString();
    const QString otherAt = QDir(shared).filePath(temporaries.first());
    EXPECT_TRUE(fileBytes(otherAt).endsWith(QByteArray(512, 'x'))) << "the other program's file is not kept";
    const QString told = t.told();
    EXPECT_TRUE(told.contains(QStringLiteral("could not be undone"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(otherAt))) << told.toStdString();
    for (const QString &aside : kept) {
        EXPECT_EQ(fileHash(QDir(shared).filePath(aside)), agreedBytes);
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(QDir(shared).filePath(aside)))) << told.toStdString();
    }
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(sqldb::realFilePath(target)))) << told.toStdString();
    // Its record stays for the recovery at the next opening of a program,
    // which (this program having ended, as its record is made to say) gives
    // the other program's file its name back, or tells where it lies.
    const QByteArray theirs = fileHash(otherAt);
    bool recorded = false;
    const QString records = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                .filePath(QStringLiteral("Vantrel/Coinquill/Leftovers"));
    for (const sqldb::LeftoverRecord &record : sqldb::leftoverRecords()) {
        if (!record.leftover.startsWith(shared))
            continue;
        recorded = recorded || record.leftover == otherAt;
        QFile file(QDir(records).filePath(record.id));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        object[QStringLiteral("started")] = QStringLiteral("1");
        file.resize(0);
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    EXPECT_TRUE(recorded) << "the leftover's record went";
    const QList<sqldb::RecoveryNotice> notices = sqldb::recoverLeftovers(target);
    QList<QByteArray> lying;
    for (const QString &name : QDir(shared).entryList(QDir::Files | QDir::Hidden))
        lying << fileHash(QDir(shared).filePath(name));
    EXPECT_TRUE(lying.contains(theirs)) << "the other program's file was lost";
    if (kept.isEmpty()) {
        EXPECT_EQ(fileHash(target), theirs) << "the other program's file did not get its name back";
        EXPECT_TRUE(notices.isEmpty());
        onlyNamedFilesIn(shared);
    } else {
        EXPECT_TRUE(lying.contains(agreedBytes)) << "the file agreed to was lost";
        EXPECT_FALSE(notices.isEmpty()) << "the user was not told where a file lies";
    }
    for (const sqldb::LeftoverRecord &record : sqldb::leftoverRecords()) {
        if (record.leftover.startsWith(shared))
            sqldb::dropLeftoverRecord(record);
    }
}

TEST(WritersTable, AtTheLastStepALinkIsNeverFollowedAndAnExchangeBackThatFailsSaysWhereEachFileIs)
{
    for (const Writer &writer : writers()) {
        if (!writer.asks)
            continue;
        for (const AtTheLastStep act :
             {AtTheLastStep::PutsALinkToTheFile, AtTheLastStep::PutsItsFileAndTheExchangeBackFails})
            lastStepRow(writer, act);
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

// The writers that ask with the save dialog, each started from its own
// command and answered from the script as it stands; run gives whether it
// said it did its work.
struct DialogWriter
{
    const char *name;
    const char *target;
    std::function<bool(Table &)> run;
};

const std::vector<DialogWriter> &dialogWriters()
{
    static const std::vector<DialogWriter> all = {
        {"Save As", "Y.cqd",
         [](Table &t) {
             if (!t.openMine())
                 return false;
             const bool saved = DataHelpers::SaveDataFileAs(nullptr);
             t.letGo();
             return saved;
         }},
        {"Backup", "Y.cqb",
         [](Table &t) {
             if (!t.openMine())
                 return false;
             App::_FileBackup_Action();
             t.letGo();
             return t.told().contains(QStringLiteral("The backup is complete."));
         }},
        {"Archive", "Y.cqd",
         [](Table &t) {
             if (!t.openMine())
                 return false;
             Preferences::DataFolderPath = t.myFolder;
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
        {"QIF export", "Y.qif",
         [](Table &t) {
             if (!t.openMine())
                 return false;
             const int errorsBefore = int(t.user->errors.size());
             bool closed = false;
             {
                 ExportQifWindow window;
                 window.show();
                 window.BrowseButton()->click();
                 closed = !window.isVisible();
             }
             t.letGo();
             // The assistant closes once it has written the file.
             return closed && t.user->errors.size() == errorsBefore;
         }},
    };
    return all;
}

// No to "… already exists" is no end of the command: the chooser comes back
// in the same folder with the name asked about, as the system's own dialog
// does; there a cancel (Escape) ends the command with nothing written, and
// another name is written instead.
TEST(WritersTable, NoToAFileThereBringsTheChooserBackWithItsNameForEveryWriter)
{
    for (const DialogWriter &writer : dialogWriters()) {
        for (const bool another : {false, true}) {
            SCOPED_TRACE(std::string(writer.name) + (another ? ", then another name" : ", then Escape"));
            Table t(newTestFolder(QStringLiteral("shared")));
            const QString target = t.at(writer.target);
            givenTheirFile(target);
            const QByteArray before = fileHash(target);
            const QString other = t.at(QString::fromLatin1(writer.target).replace(u'Y', u'Z').toLatin1().constData());
            t.user->files << target;
            if (another)
                t.user->files << other;
            t.user->answers << 1; // No
            const bool said = writer.run(t);
            ASSERT_EQ(t.user->questions.size(), 1) << t.told().toStdString();
            EXPECT_TRUE(t.user->questions[0].text.contains(QStringLiteral("already exists")));
            ASSERT_EQ(t.user->fileDialogs.size(), 2) << "the chooser did not come back";
            EXPECT_EQ(t.user->fileDialogs[1].place, target) << "not the name asked about";
            EXPECT_EQ(t.user->fileDialogs[1].caption, t.user->fileDialogs[0].caption);
            EXPECT_EQ(fileHash(target), before) << "the file the user would not replace was written";
            EXPECT_EQ(said, another) << t.told().toStdString();
            EXPECT_EQ(QFileInfo::exists(other), another);
            EXPECT_TRUE(t.user->errors.isEmpty()) << t.told().toStdString();
        }
    }
}

// A link at the chosen name that leads to no file is asked about as that,
// not as a file that exists; Yes replaces the link itself, and nothing is
// made where it pointed.
TEST(WritersTable, ALinkToNothingIsAskedAboutAsSuchAndYesReplacesTheLinkItself)
{
    for (const DialogWriter &writer : dialogWriters()) {
        SCOPED_TRACE(writer.name);
        Table t(newTestFolder(QStringLiteral("shared")));
        const QString target = t.at(writer.target);
        const QString nowhere = QDir(newTestFolder(QStringLiteral("nowhere"))).filePath(QStringLiteral("gone"));
        ASSERT_EQ(::symlink(QFile::encodeName(nowhere).constData(), QFile::encodeName(target).constData()), 0);
        t.user->files << target;
        t.user->answers << 0; // Yes
        const bool said = writer.run(t);
        ASSERT_EQ(t.user->questions.size(), 1);
        EXPECT_TRUE(t.user->questions[0].text.contains(QStringLiteral("is a link to nothing")))
            << t.user->questions[0].text.toStdString();
        EXPECT_FALSE(t.user->questions[0].text.contains(QStringLiteral("already exists")));
        EXPECT_TRUE(said) << t.told().toStdString();
        EXPECT_FALSE(t.told().contains(QStringLiteral("created by another program"))) << t.told().toStdString();
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode)) << "the name is not the new file";
        EXPECT_FALSE(QFileInfo::exists(nowhere)) << "a file was made where the link pointed";
        onlyNamedFilesIn(t.shared);
    }
}

// A backup named without its extension gets ".cqb", as a data file saved
// under a name without one gets ".cqd": the restore's dialog shows it.
TEST(WritersTable, ABackupNamedWithoutItsExtensionGetsIt)
{
    Table t(newTestFolder(QStringLiteral("shared")));
    t.user->files << t.at("Monday");
    EXPECT_TRUE(dialogWriters()[1].run(t)) << t.told().toStdString();
    EXPECT_TRUE(QFileInfo::exists(t.at("Monday.cqb")));
    EXPECT_FALSE(QFileInfo::exists(t.at("Monday")));
}

// The QIF export holds the household's money in clear text: a new one is
// its owner's alone, as a backup is; one written over keeps its own mode.
TEST(WritersTable, TheQifExportIsOwnerOnlyAndAFileWrittenOverKeepsItsMode)
{
    for (const int mode : {-1, 0644, 0640}) {
        SCOPED_TRACE(mode < 0 ? "a new file" : qPrintable(QString::number(mode, 8)));
        const mode_t mask = ::umask(022);
        Table t(newTestFolder(QStringLiteral("shared")));
        const QString target = t.at("Y.qif");
        if (mode >= 0) {
            givenTheirFile(target);
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode_t(mode)), 0);
            t.user->answers << 0; // Yes
        }
        t.user->files << target;
        EXPECT_TRUE(dialogWriters()[3].run(t)) << t.told().toStdString();
        ::umask(mask);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
        EXPECT_EQ(int(status.st_mode & 07777), mode < 0 ? 0600 : mode);
    }
}

// The QIF export's failures name the file and the cause, as every other
// writer's do, and its assistant stays for another try, which then writes.
TEST(WritersTable, TheQifExportsFailuresNameTheFileAndTheCauseAndTheAssistantStays)
{
    // A small disk stands in for a full one, then remounted read-only for a
    // folder that cannot be written (root writes into any folder).
    SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << "a small disk cannot be mounted here (needs root)";
    const QString target = disk.filePath(QStringLiteral("Y.qif"));
    Table t(newTestFolder(QStringLiteral("shared")));
    // Enough transactions for a text larger than the disk.
    {
        App::MainDatabase = AppDatabase::LoadDatabase(t.mine, nullptr, false);
        ASSERT_TRUE(App::MainDatabase);
        App::MainDatabase->BeginTransactionFailsafe();
        for (int i = 0; i < 1500; ++i)
            App::MainDatabase->SqlExecuteFailsafe(
                QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Deposit, Memo) "
                               "VALUES (1, '2021-01-01', 2, ?)"),
                {QStringLiteral("a memo long enough to fill a small disk quickly %1").arg(i)}, false);
        App::MainDatabase->CommitTransactionFailsafe();
        t.letGo();
    }
    ASSERT_TRUE(t.openMine());
    ExportQifWindow window;
    window.show();
    t.user->files << target;
    window.BrowseButton()->click();
    ASSERT_EQ(t.user->errors.size(), 1) << t.told().toStdString();
    EXPECT_TRUE(t.user->errors[0].message.startsWith(QStringLiteral("Error saving QIF file.")));
    EXPECT_TRUE(t.user->errors[0].message.contains(QStringLiteral("The disk is full: \u201CY.qif\u201D")))
        << t.user->errors[0].message.toStdString();
    EXPECT_TRUE(window.isVisible()) << "the assistant closed after a failure";
    EXPECT_EQ(disk.names(), QStringList{});

    ASSERT_TRUE(disk.makeReadOnly());
    t.user->files << target;
    window.BrowseButton()->click();
    ASSERT_EQ(t.user->errors.size(), 2) << t.told().toStdString();
    EXPECT_TRUE(t.user->errors[1].message.contains(QStringLiteral("\u201CY.qif\u201D lies on a read-only disk")))
        << t.user->errors[1].message.toStdString();
    EXPECT_TRUE(window.isVisible());

    // Another try, elsewhere, from the same assistant.
    t.user->files << t.at("Y.qif");
    window.BrowseButton()->click();
    EXPECT_TRUE(QFileInfo::exists(t.at("Y.qif")));
    EXPECT_FALSE(window.isVisible());
    t.letGo();
}

// The question before an archive replaces an old archive says how many
// transactions that file holds: those archived out of their data file are
// in no other file.
TEST(WritersTable, TheQuestionOverAnOldArchiveSaysHowManyTransactionsItHolds)
{
    Table t(newTestFolder(QStringLiteral("shared")));
    const QString target = t.at("Y.cqd");
    givenDataFile(target, QStringLiteral("archived"), 1234);
    const QByteArray before = fileHash(target);
    t.user->files << target;
    t.user->answers << 1; // No
    EXPECT_FALSE(dialogWriters()[2].run(t));
    ASSERT_EQ(t.user->questions.size(), 1);
    EXPECT_TRUE(t.user->questions[0].explanation.contains(
        QStringLiteral("\u201CY.cqd\u201D holds %1 transactions").arg(QLocale().toString(1234))))
        << t.user->questions[0].explanation.toStdString();
    EXPECT_TRUE(t.user->questions[0].explanation.contains(QStringLiteral("in no other file")));
    EXPECT_EQ(fileHash(target), before);
}

// The folder of holds is never reached through a link: one that is a link,
// or no folder, refuses the hold in words, and a writer then writes
// nothing; the folder a link points to is left as it was. Once the folder
// is a folder again, the hold is taken and the folder is owner-only.
TEST(NameHoldTest, ALinkedOrUnusableFolderOfHoldsIsRefusedInWordsAndNothingIsChangedThroughIt)
{
    const QString folder = newTestFolder(QStringLiteral("names"));
    const QString name = QDir(folder).filePath(QStringLiteral("Y.cqd"));
    const QString holds = QFileInfo(sqldb::NameHold::lockFileFor(name)).absolutePath();
    QDir().mkpath(QFileInfo(holds).absolutePath());
    QDir(holds).removeRecursively();
    const QString pointedTo = newTestFolder(QStringLiteral("pointed-to"));
    ASSERT_EQ(::chmod(QFile::encodeName(pointedTo).constData(), 0755), 0);
    const struct
    {
        const char *what;
        std::function<void()> make;
        const char *words;
    } cases[] = {
        {"a link to a folder",
         [&] { ASSERT_EQ(::symlink(QFile::encodeName(pointedTo).constData(), QFile::encodeName(holds).constData()), 0); },
         "is a link"},
        {"a file",
         [&] {
             QFile file(holds);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         "is not a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        sqldb::NameHold hold;
        EXPECT_EQ(hold.take(name), sqldb::NameHold::Result::Unusable);
        EXPECT_FALSE(hold.held());
        EXPECT_TRUE(hold.refusal(name).contains(QString::fromLatin1(c.words))) << hold.refusal(name).toStdString();
        EXPECT_TRUE(hold.refusal(name).contains(QStringLiteral("nothing was written")));
        // A writer stops with those words and writes nothing.
        {
            Table t(folder);
            t.user->files << name;
            EXPECT_FALSE(dialogWriters()[0].run(t));
            EXPECT_TRUE(t.told().contains(QString::fromLatin1(c.words))) << t.told().toStdString();
            EXPECT_FALSE(QFileInfo::exists(name));
        }
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(pointedTo).constData(), &status), 0);
        EXPECT_EQ(int(status.st_mode & 07777), 0755) << "the folder the link points to was changed";
        EXPECT_EQ(QDir(pointedTo).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        ASSERT_EQ(::unlink(QFile::encodeName(holds).constData()), 0);
    }
    sqldb::NameHold hold;
    EXPECT_EQ(hold.take(name), sqldb::NameHold::Result::Taken);
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(holds).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(int(status.st_mode & 07777), 0700);
}

// Re-keying writes the new file beside the old one under a longer name, with a
// journal of its own: a name without room for those is refused when it is
// opened for work, in words that say by how much it is too long, and the file
// stays as it was; a name with just enough room opens and is re-keyed.
TEST(WritersTable, AFileWhoseNameLeavesNoRoomForItsCopyIsRefusedAtItsOpeningAndOneThatFitsIsReKeyed)
{
    const QString folder = newTestFolder(QStringLiteral("long"));
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    ASSERT_GT(limit, 0);
    const int fits =
        int(limit) - int(sqldb::temporaryNameExtra() + qsizetype(sizeof("-journal") - 1)) - int(sizeof(".cqd") - 1);
    for (const int length : {fits + 1, fits}) {
        SCOPED_TRACE(length > fits ? "a name too long for the copy" : "a name that fits");
        ScopedScriptedInteraction user;
        App::ResetState();
        const QString path = QDir(folder).filePath(QString(length, QLatin1Char('k')) + QStringLiteral(".cqd"));
        const QSet<QString> work = givenDataFile(path, QStringLiteral("kept"), 20);
        App::MainDatabase = AppDatabase::LoadDatabase(path, nullptr, false);
        if (length > fits) {
            EXPECT_FALSE(App::MainDatabase);
            ASSERT_EQ(user->messages.size(), 1);
            const QString words = user->messages[0].explanation;
            EXPECT_TRUE(words.contains(QStringLiteral("name is too long"))) << words.toStdString();
            EXPECT_TRUE(words.contains(QStringLiteral("at least one character shorter"))) << words.toStdString();
            EXPECT_FALSE(words.contains(QStringLiteral("unable to open"))) << words.toStdString();
            App::MainDatabase.reset();
            EXPECT_TRUE(memosIn(path) == work) << "the file does not open as it was";
        } else {
            ASSERT_TRUE(App::MainDatabase);
            const bool changed = DataHelpers::SetDataFilePassword(*App::MainDatabase, QStringLiteral("new secret"),
                                                                  QStringLiteral("Test"));
            EXPECT_TRUE(changed) << (user->errors.isEmpty() ? std::string() : user->errors[0].message.toStdString());
            App::MainDatabase->close();
            App::MainDatabase.reset();
        }
        App::ResetState();
    }
}


// The writers that can meet a file with a second hard link under their name
// (all but the automated backup, which only takes a free name, and the
// set-up assistant, whose old file is kept aside and never rewritten).
std::vector<const Writer *> writersOverAHardLink()
{
    std::vector<const Writer *> over;
    for (const Writer &writer : writers()) {
        const QString name = QString::fromLatin1(writer.name);
        if (name != QLatin1String("the automated backup") && name != QLatin1String("the set-up assistant's overwrite"))
            over.push_back(&writer);
    }
    return over;
}

// The file under the name has a second hard link, so the writer rewrites it
// in place; while the undo copy of its old content is being made, another
// program renames a file of its own onto the name. Its file is not written,
// nor is the file the user agreed to replace (still under its other link),
// the writer says it did not do its work, in words that say why, and no
// undo copy is left.
void hardLinkRow(const Writer &writer, const QString &sharedFolder)
{
    SCOPED_TRACE(std::string(writer.name) + ", a hard-linked file replaced during the undo copy");
    Table t(sharedFolder);
    const QString target = t.at(writer.target);
    const bool text = target.endsWith(QStringLiteral(".qif"));
    givenTheirFile(target);
    const QString secondLink =
        QDir(sharedFolder).filePath(QStringLiteral("second link.") + QFileInfo(target).suffix());
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(secondLink).constData()), 0);
    const QByteArray agreedBytes = fileHash(secondLink);
    const QString theirNew = QDir(newTestFolder(QStringLiteral("elsewhere")))
                                 .filePath(QStringLiteral("theirs-new.") + QFileInfo(target).suffix());
    QSet<QString> theirNewWork;
    if (text) {
        QFile file(theirNew);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("!Type:Cat\nNnew\n^\n");
    } else {
        theirNewWork = givenDataFile(theirNew, QStringLiteral("new"), 300);
    }
    const QString real = sqldb::realFilePath(target);
    QByteArray expectedThere;
    int copies = 0;
    sqldb::RewriteHooks::SetDuringUndoCopy([&](const QString &path) {
        if (path != real || copies++ != 0)
            return;
        const QString incoming = QDir(sharedFolder).filePath(QStringLiteral("incoming.download"));
        ASSERT_TRUE(QFile::copy(theirNew, incoming));
        ASSERT_EQ(std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(target).constData()), 0);
        expectedThere = fileHash(target);
    });
    const bool said = writer.run(t);
    sqldb::RewriteHooks::SetDuringUndoCopy({});
    ASSERT_EQ(copies, 1) << "the file was not rewritten in place";
    EXPECT_FALSE(said) << "it said it had done its work over another program's file";
    EXPECT_TRUE(t.told().contains(QStringLiteral("another program"), Qt::CaseInsensitive)) << t.told().toStdString();
    EXPECT_EQ(fileHash(target), expectedThere) << "the file the other program put there was written";
    if (!theirNewWork.isEmpty()) {
        EXPECT_TRUE(memosIn(target) == theirNewWork);
    }
    EXPECT_EQ(fileHash(secondLink), agreedBytes) << "the agreed file was written after the name left it";
    EXPECT_TRUE(memosIn(t.mine) == t.work) << "this program's own file lost work";
    onlyNamedFilesIn(sharedFolder);
}

TEST(WritersTable, AHardLinkedFileReplacedDuringItsUndoCopyIsNotWrittenByAnyWriter)
{
    for (const Writer *writer : writersOverAHardLink())
        hardLinkRow(*writer, newTestFolder(QStringLiteral("shared")));
}

// A file written over keeps its own mode and group, whatever the mode of the
// file the writer copies (here 0644); a new file is its owner's alone, with
// the group a new file gets in its folder. Each writer, over a file of 0640
// and of 0664 (of another group, where the test may give one), with one
// hard link and with two, and to a free name.
TEST(WritersTable, AFileWrittenOverKeepsItsModeAndGroupAndANewOneIsOwnerOnly)
{
    // Root may give a file any group; anybody else keeps the file's own.
    const gid_t ownGroup = ::getegid();
    const gid_t otherGroup = ::geteuid() == 0 ? gid_t(ownGroup + 4242) : ownGroup;
    const mode_t mask = ::umask(022);
    struct Case
    {
        const char *what;
        int mode; // -1: nothing there
        bool secondLink;
    };
    const Case cases[] = {
        {"a new file", -1, false},
        {"over 0640", 0640, false},
        {"over 0664", 0664, false},
        {"over 0640 with a second link", 0640, true},
    };
    std::vector<const Writer *> all;
    for (const Writer &writer : writers()) {
        if (QString::fromLatin1(writer.name) != QLatin1String("the automated backup"))
            all.push_back(&writer);
    }
    for (const Writer *writer : all) {
        const QString name = QString::fromLatin1(writer->name);
        const bool assistant = name == QLatin1String("the set-up assistant's overwrite");
        for (const Case &c : cases) {
            // Re-keying and the write-back work on a file that is there.
            if (c.mode < 0 && !writer->asks)
                continue;
            // The assistant's old file is kept aside, never rewritten.
            if (c.secondLink && assistant)
                continue;
            SCOPED_TRACE(std::string(writer->name) + ", " + c.what);
            Table t(newTestFolder(QStringLiteral("shared")));
            ASSERT_EQ(::chmod(QFile::encodeName(t.mine).constData(), 0644), 0);
            const QString target = t.at(writer->target);
            const QByteArray path = QFile::encodeName(target);
            if (c.mode >= 0) {
                givenTheirFile(target);
                ASSERT_EQ(::chown(path.constData(), uid_t(-1), otherGroup), 0);
                ASSERT_EQ(::chmod(path.constData(), mode_t(c.mode)), 0);
                if (c.secondLink) {
                    const QString second = t.at("second link");
                    ASSERT_EQ(::link(path.constData(), QFile::encodeName(second).constData()), 0);
                }
            }
            // The assistant's new file is looked at while it has the name:
            // at the question of its Cancel, which then puts the old one back.
            std::optional<struct stat> during;
            if (assistant) {
                t.user->onQuestion = [&](const ScriptedInteraction::Question &question) {
                    struct stat status {};
                    if (question.text.contains(QStringLiteral("ancel")) && ::stat(path.constData(), &status) == 0)
                        during = status;
                };
            }
            const bool said = writer->run(t);
            EXPECT_TRUE(said) << t.told().toStdString();
            struct stat status {};
            if (assistant) {
                ASSERT_TRUE(during.has_value()) << "no question at the Cancel";
                status = *during;
            } else {
                ASSERT_EQ(::stat(path.constData(), &status), 0);
            }
            EXPECT_EQ(int(status.st_mode & 07777), c.mode < 0 ? 0600 : c.mode);
            EXPECT_EQ(status.st_gid, c.mode < 0 ? ownGroup : otherGroup) << "the file's group";
        }
    }
    ::umask(mask);
}

} // namespace
