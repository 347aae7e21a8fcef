/*
 * Exercises the application-wide services that are reached through static calls: folders, locale
 * and version texts, the shared file kinds and the reporting of unhandled exceptions. Most tests
 * run a table of cases through one loop and stream the input into the failure message, so a
 * failing row can be told apart. The folder tests change static preferences and process
 * environment variables, which outlive a single test, so they reset them before they end. The
 * exception test needs its scripted interaction in place first, because errors are observed by
 * reading what that object recorded.
 */
#include "core/App.h"
#include "core/MainFileTypes.h"
#include "prefs/Preferences.h"
#include "platform/sql/SqlDatabase.h"
#include "store/DatabaseException.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace {

// Qt's own answer for the Documents folder, which serves as the expected value. It is asked for on
// each call, so it follows changes a test makes to the environment.
QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

TEST(AppFolders, FirstRunCreatesTheFixedFolders)
{
    // Asking for the path also creates the folder, which is why nothing is made here before the
    // directory check. The second call must give the same path now that the folder exists.
    const QString appData = App::GetAppDataFolder();
    EXPECT_TRUE(appData.endsWith(QStringLiteral("/.local/share/Vantrel/Coinquill")));
    EXPECT_TRUE(QFileInfo(appData).isDir());
    EXPECT_EQ(App::GetAppDataFolder(), appData);

    const QString backup = App::GetDefaultBackupFolder();
    EXPECT_EQ(backup, QDir(documents()).filePath(QStringLiteral("Vantrel Coinquill/Automated Backup")));
    EXPECT_TRUE(QFileInfo(backup).isDir());
    // The default data folder is the parent of the default backup folder, so a backup lands in a
    // subfolder of the data.
    EXPECT_EQ(App::GetDefaultDataFolder(), QDir(documents()).filePath(QStringLiteral("Vantrel Coinquill")));
}

TEST(AppFolders, StoredFoldersAndTheirFallBacks)
{
    const QString work = newTestFolder();
    const QString plainFile = QDir(work).filePath(QStringLiteral("not a folder"));
    // The temporary QFile creates an empty file and closes it again when the statement ends.
    QFile(plainFile).open(QIODevice::WriteOnly);
    struct Case
    {
        // Put into the preference before the call; a null text stands for no setting.
        QString stored;
        QString expected;
    };
    // What decides the outcome is how many levels are missing. "Money" lacks only its last level
    // and is created, while "gone/deeper/Money" lacks three and gives way to the default.
    const Case cases[] = {
        // A missing folder whose parent exists is created and answered.
        {QDir(work).filePath(QStringLiteral("Money")), QDir(work).filePath(QStringLiteral("Money"))},
        // Only existence counts: an existing plain file is answered as it is.
        {plainFile, plainFile},
        // A folder that cannot be created, and no setting at all: the default.
        {QDir(work).filePath(QStringLiteral("gone/deeper/Money")), App::GetDefaultDataFolder()},
        {QString(), App::GetDefaultDataFolder()},
    };
    for (const Case &c : cases) {
        // The preference is static and read when the folder is asked for, so each row has to
        // assign it before its call.
        Preferences::DataFolderPath = c.stored;
        EXPECT_EQ(App::GetDataFolder(), c.expected) << c.stored.toStdString();
    }
    // Cleared so that tests run later in the same process start without a stored folder.
    Preferences::DataFolderPath.clear();
    // Two levels are missing here, so the folder cannot be created. The answer must be the backup
    // default, not the data default.
    Preferences::BackupFolderPath = QDir(work).filePath(QStringLiteral("nope/nope"));
    EXPECT_EQ(App::GetBackupFolder(), App::GetDefaultBackupFolder());
    Preferences::BackupFolderPath.clear();
}

// The Documents folder the data folder goes into: an exported
// XDG_DOCUMENTS_DIR first, then the desktop's user-dirs.dirs.
TEST(AppFolders, AnExportedDocumentsFolderComesBeforeTheDesktopsFile)
{
    // The environment belongs to the whole process, so the earlier value is kept for the end of
    // the test.
    const QByteArray exportedBefore = qgetenv("XDG_DOCUMENTS_DIR");
    // This needs XDG_CONFIG_HOME to be set; with it empty the path would point at the root of the
    // file system.
    const QString userDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
    {
        // The inner block destroys the QFile, which flushes and closes it before the folder getter
        // has to read the line.
        QFile file(userDirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // $HOME is written literally; the reader of the file expands it.
        file.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    }
    const QString home = QDir::homePath();
    const QString elsewhere = newTestFolder(QStringLiteral("elsewhere"));
    // Empty, relative and "$HOMEWORK" values are passed over in favour of the file's Papers
    // folder. "$HOMEWORK" shows that $HOME is expanded only as a whole name, not as a prefix. A
    // trailing slash is dropped, so ".../Docs/" gives ".../Docs".
    const struct
    {
        // Separates a variable that is not set from one that is set to an empty text, which a null
        // value alone could not express.
        bool exported;
        QString value;
        QString documents;
    } cases[] = {
        {false, QString(), home + QStringLiteral("/Papers")},
        {true, QString(), home + QStringLiteral("/Papers")},
        {true, QStringLiteral("relative/Docs"), home + QStringLiteral("/Papers")},
        {true, QStringLiteral("$HOMEWORK"), home + QStringLiteral("/Papers")},
        {true, QStringLiteral("$HOME/Letters"), home + QStringLiteral("/Letters")},
        {true, elsewhere + QStringLiteral("/Docs/"), elsewhere + QStringLiteral("/Docs")},
    };
    for (const auto &c : cases) {
        if (c.exported)
            qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(c.value));
        else
            qunsetenv("XDG_DOCUMENTS_DIR");
        const QString folder = c.documents + QStringLiteral("/Vantrel Coinquill");
        EXPECT_EQ(App::GetDefaultDataFolder(), folder) << c.value.toStdString();
        // The test makes neither Letters nor Docs, so the getter has to create the Documents
        // folder as well as the one inside it.
        EXPECT_TRUE(QFileInfo(folder).isDir()) << c.value.toStdString();
    }
    QFile::remove(userDirs);
    // If the variable was unset before, this leaves it empty, which counts as not exported, as the
    // second case shows. With the file gone too, the answer must match Qt's default again.
    qputenv("XDG_DOCUMENTS_DIR", exportedBefore);
    EXPECT_EQ(App::GetDefaultDataFolder(), QDir(documents()).filePath(QStringLiteral("Vantrel Coinquill")));
}

// All samples are the same day, 31 December 2006, whose day, month and year cannot be confused. In
// "06/12/31" the 06 stands before the 12, so the year comes first, and the 31 after it, so the day
// does not.
TEST(AppLocale, ShortDateOrder)
{
    struct Case
    {
        const char *shortDate;
        bool dayFirst;
        bool yearFirst;
    };
    const Case cases[] = {
        {"31/12/06", true, false},   {"12/31/06", false, false}, {"12/31/2006", false, false},
        {"31.12.2006", true, false}, {"2006-12-31", false, true}, {"06/12/31", false, true},
        {"Dec 31, 2006", false, false}, // no month number: both false
    };
    for (const Case &c : cases) {
        EXPECT_EQ(App::DayBeforeMonth(QLatin1String(c.shortDate)), c.dayFirst) << c.shortDate;
        EXPECT_EQ(App::YearBeforeMonth(QLatin1String(c.shortDate)), c.yearFirst) << c.shortDate;
    }
}

// Only properties that hold whatever the locale are checked. Months count from 1, so 12 is the
// last valid one.
TEST(AppLocale, TextsComeFromTheLocale)
{
    EXPECT_FALSE(App::GetDecimalPoint().isEmpty());
    EXPECT_FALSE(App::GetMonthName(12).isEmpty());
    EXPECT_NE(App::GetMonthName(1), App::GetMonthName(2));
}

// A third number of 0 is left out, so 2, 1, 0 gives "2.1". The fourth argument picks the stage: 3
// adds nothing, while 2, 1 and 0 add b, a and d, followed by the fifth argument and the
// pre-release mark.
TEST(AppVersion, VersionTexts)
{
    EXPECT_EQ(App::VersionText(2, 1, 0, 3, 0), QStringLiteral("2.1"));
    EXPECT_EQ(App::VersionText(2, 1, 3, 3, 0), QStringLiteral("2.1.3"));
    EXPECT_EQ(App::VersionText(2, 1, 3, 2, 4), QStringLiteral("2.1.3b4 Pre-Release"));
    EXPECT_EQ(App::VersionText(3, 0, 0, 1, 1), QStringLiteral("3.0a1 Pre-Release"));
    EXPECT_EQ(App::VersionText(3, 0, 0, 0, 12), QStringLiteral("3.0d12 Pre-Release"));

    // Only the three leading numbers of a kernel release are kept, and missing ones become 0:
    // "5.15" gives 5.15.0, and an empty text gives 0.0.0.
    EXPECT_EQ(App::OSVersionText(QStringLiteral("6.1.0-13-amd64")), QStringLiteral("Linux 6.1.0"));
    EXPECT_EQ(App::OSVersionText(QStringLiteral("5.15")), QStringLiteral("Linux 5.15.0"));
    EXPECT_EQ(App::OSVersionText(QString()), QStringLiteral("Linux 0.0.0"));
    // The real version depends on the machine running the test, so only the prefix can be fixed.
    EXPECT_TRUE(App::GetOSVersion().startsWith(QStringLiteral("Linux ")));
    EXPECT_FALSE(App::IsLegacy());
}

TEST(FileKinds, FiveSharedKinds)
{
    MainFileTypes::_Initialize();
    const FileType *data = MainFileTypes::VantrelCoinquillData();
    // Initializing again must not replace the objects, because callers hold and compare the bare
    // pointers.
    MainFileTypes::_Initialize();
    EXPECT_EQ(MainFileTypes::VantrelCoinquillData(), data); // one object for the run

    struct Case
    {
        const FileType *kind;
        const char *name, *extensions, *type, *creator, *filter;
    };
    const Case cases[] = {
        {MainFileTypes::VantrelCoinquillData(), "Vantrel Coinquill Data", ".cqd", "VCQD", "VCQ1",
         "Vantrel Coinquill Data (*.cqd)"},
        {MainFileTypes::QIF(), "QIF", ".qif", "QIF", "QIF", "QIF (*.qif)"},
        {MainFileTypes::VantrelCoinquillBackup(), "Vantrel Coinquill Backup", ".cqb", "VCQB", "VCQ1",
         "Vantrel Coinquill Backup (*.cqb)"},
        {MainFileTypes::OFX(), "OFX/QFX", ".ofx;.qfx", "OFX", "OFX", "OFX/QFX (*.ofx *.qfx)"},
        {MainFileTypes::CSV(), "CSV", ".csv", "CSV", "CSV", "CSV (*.csv)"},
    };
    // Collects the pointers themselves; two getters answering the same object would leave fewer
    // than five entries.
    QSet<const FileType *> distinct;
    for (const Case &c : cases) {
        ASSERT_NE(c.kind, nullptr) << c.name;
        distinct.insert(c.kind);
        EXPECT_EQ(c.kind->Name, QLatin1String(c.name));
        EXPECT_EQ(c.kind->Extensions, QLatin1String(c.extensions));
        EXPECT_EQ(c.kind->MacType, QLatin1String(c.type));
        EXPECT_EQ(c.kind->MacCreator, QLatin1String(c.creator));
        EXPECT_EQ(c.kind->filter(), QLatin1String(c.filter));
    }
    EXPECT_EQ(distinct.size(), 5);
    // Each extension in the semicolon-separated list counts, and letter case does not.
    EXPECT_TRUE(MainFileTypes::OFX()->matches(QStringLiteral("statement.QFX")));
    EXPECT_TRUE(MainFileTypes::OFX()->matches(QStringLiteral("statement.ofx")));
    EXPECT_FALSE(MainFileTypes::OFX()->matches(QStringLiteral("statement.qif")));
}

TEST(FileKinds, TypeAndCreatorTravelWithTheFile)
{
    MainFileTypes::_Initialize();
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Home.cqb"));
    QFile(path).open(QIODevice::WriteOnly);
    // A false result is taken as a lack of support in the file system, and the test is skipped
    // rather than failed.
    if (!MainFileTypes::VantrelCoinquillBackup()->writeTypeAndCreator(path))
        GTEST_SKIP() << "the test folder's file system keeps no extended attributes";
    // The static readers get nothing but the path, so the values must come from the file and not
    // from the kind that wrote them.
    EXPECT_EQ(FileType::readType(path), QStringLiteral("VCQB"));
    EXPECT_EQ(FileType::readCreator(path), QStringLiteral("VCQ1"));
}

TEST(UnhandledException, ShownOnceExceptDatabaseErrors)
{
    ScopedScriptedInteraction user;
    RuntimeException own(QStringLiteral("Index out of bounds"), 42);
    // The stack entries end up as the error's location, joined by single spaces.
    own.Stack = QStringList{QStringLiteral("RegisterList.Paint"), QStringLiteral("MainWindow.Refresh")};
    EXPECT_TRUE(App::Event_UnhandledException(&own));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("Unhandled Exception: RuntimeException - Index out of bounds"));
    EXPECT_EQ(user->errors[0].code, 42);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("RegisterList.Paint MainWindow.Refresh"));

    // An exception from outside the application's own classes is reported with its C++ type name
    // and its what() text, and it carries no stack.
    const std::runtime_error foreign("no such key");
    EXPECT_TRUE(App::Event_UnhandledException(&foreign));
    ASSERT_EQ(user->errors.size(), 2);
    EXPECT_EQ(user->errors[1].message, QStringLiteral("Unhandled Exception: std::runtime_error - no such key"));

    // A database that was never opened is enough to build the exception, as no query is run here.
    sqldb::Database closed;
    const DatabaseException database(closed, QStringLiteral("SELECT 1"));
    EXPECT_TRUE(App::Event_UnhandledException(&database));
    // A null exception is also answered with true and shows nothing. The count below stays at 2,
    // so neither of these last two calls added an error.
    EXPECT_TRUE(App::Event_UnhandledException(nullptr));
    EXPECT_EQ(user->errors.size(), 2);
}
