/*
 * Checks how the settings travel between the variables in Preferences and one text file of
 * key=value lines. The fixture tests put raw bytes in that file or set variables, run a load, a
 * save or a single-key read or write, then compare file bytes or variables. The variables and the
 * file are shared by the whole process, so the fixture sets a known start before each test. A rule
 * runs through most cases: the first line naming a key is the one that counts, and unknown lines
 * stay untouched. The last test needs no file, as it checks the conversions between text and
 * value.
 */
#include "prefs/Preferences.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <array>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Every key a first save writes, in its order, with its default (a screen of
// 1440 x 900 centres the notes, report and reconcile windows).
const char *const kFirstSave[] = {
    "TextColor=#000000", "WithdrawalColor=#800000", "DepositColor=#008080", "CheckNumberColor=#800000",
    "BackColor=#FFFFFF", "BackColor2=#F1F4F7", "GridFontSize=12", "CheckFontSize=9", "DateColumnWidth=106",
    "NumberColumnWidth=85", "PayeeColumnWidth=114", "CategoryColumnWidth=144", "AmountColumnWidth=76",
    "CreditColumnWidth=76", "ClearedColumnWidth=32", "MemoColumnWidth=184", "BalanceColumnWidth=88",
    "ClearedBalanceColumnWidth=88", "ReminderDateColumnWidth=175", "ReminderDescriptionColumnWidth=180",
    "ReminderDebitColumnWidth=105", "ReminderCreditColumnWidth=105", "ReminderStatusColumnWidth=150",
    "ReminderAccountColumnWidth=150", "ReminderMemoColumnWidth=150", "AccountNameColumnWidth=270",
    "AccountBalanceColumnWidth=105", "AccountClearedBalanceColumnWidth=105", "AccountStatusColumnWidth=100",
    "CategoryNameColumnWidth=300", "CategoryTypeColumnWidth=200", "PayeeNameColumnWidth=300",
    "PayeeAccountNumberColumnWidth=150", "PayeePhoneColumnWidth=150", "PayeeWebsiteColumnWidth=250",
    "BudgetAmountColumnWidth=200", "BudgetToFromColumnWidth=42", "BudgetCategoryColumnWidth=170",
    "BudgetActualColumnWidth=105", "BudgetDifferenceColumnWidth=105", "SortColumn=1", "SortBackwards=true",
    "Maximized=false", "Width=-999999999", "Height=-999999999", "X=-999999999", "Y=-999999999", "LastFile=",
    "TxRange=0", "BudgetTxRange=1", "NotesWindowLeft=520", "NotesWindowTop=250", "NotesWindowWidth=400",
    "NotesWindowHeight=400", "ShowNetWorth=true", "RememberLastTransactionDate=false", "RemoteFile=",
    "StandardCheckDateLeft=506", "StandardCheckDateTop=66", "StandardCheckPayeeLeft=73",
    "StandardCheckPayeeTop=102", "StandardCheckAmountLeft=506", "StandardCheckAmountTop=103",
    "StandardCheckAmountTextLeft=24", "StandardCheckAmountTextTop=127", "StandardCheckMemoLeft=48",
    "StandardCheckMemoTop=214", "StandardCheckBottomMargin=49", "StandardCheckPayeeAddressLeft=73",
    "StandardCheckPayeeAddressTop=157", "WalletCheckDateLeft=236", "WalletCheckDateTop=49",
    "WalletCheckPayeeLeft=47", "WalletCheckPayeeTop=78", "WalletCheckAmountLeft=345", "WalletCheckAmountTop=79",
    "WalletCheckAmountTextLeft=18", "WalletCheckAmountTextTop=102", "WalletCheckMemoLeft=33",
    "WalletCheckMemoTop=160", "WalletCheckBottomMargin=53", "WalletCheckPayeeAddressLeft=47",
    "WalletCheckPayeeAddressTop=128", "ChecksFirstPage=1", "CheckType=0", "CashFlowDateColumnWidth=118",
    "CashFlowPayeeColumnWidth=125", "CashFlowAmountColumnWidth=90", "CheckLandscape=false", "CheckAddress=false",
    "ShowCashFlow=true", "DataFolderPath=", "BackupFolderPath=", "Splitter=-999999999", "ReportWindowLeft=253",
    "ReportWindowTop=150", "ReportWindowWidth=933", "ReportWindowHeight=600", "ReportWindowMaximized=false",
    "ReconcileWindowLeft=268", "ReconcileWindowTop=150", "ReconcileWindowWidth=903", "ReconcileWindowHeight=600",
    "ReconcileWindowMaximized=false", "CashFlowTxRange=1", "DateColumnIndex=1", "NumberColumnIndex=2",
    "PayeeColumnIndex=3", "CategoryColumnIndex=5", "AmountColumnIndex=4", "MemoColumnIndex=6",
    "BalanceColumnIndex=7", "ClearedColumnIndex=8", "ClearedBalanceColumnIndex=9", "AccountsExpanded=true",
    "BankExpanded=true", "CreditCardsExpanded=true", "CashExpanded=true", "InvestmentsExpanded=true",
    "LoansExpanded=true", "OtherAssetsExpanded=true", "OtherLiabilitiesExpanded=true", "ClosedExpanded=false",
    "ReportsExpanded=true", "WithdrawalBold=false", "WithdrawalItalic=false", "DepositBold=false",
    "DepositItalic=false", "CheckNumberBold=false", "CheckNumberItalic=false", "TransactionForm=false",
    "ShowBalances=true", "HomeVerticalSplitter=-999999999", "HomeHorizontalSplitter=-999999999",
    "HideReconciled=false",
};

// Settings are process-wide variables and the file has one fixed path, so a test would otherwise
// start from whatever the test before it loaded or saved.
class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The result is ignored on purpose of order: removal fails harmlessly when no file is
        // there yet.
        QFile::remove(Preferences::PreferencesFilePath());
        App::ResetState();
        // The screen size must match the one behind kFirstSave. The notes window is 400 wide and
        // high, so it lands at (1440 - 400) / 2 = 520 and (900 - 400) / 2 = 250; the report window
        // gives (1440 - 933) / 2 = 253.5, stored as 253.
        Preferences::AssignDefaults(1440, 900);
        // AssignDefaults leaves the dates and the two folder paths as they are, so they are
        // emptied by hand. A date left over from another test would add a line to the first save.
        Preferences::TxRangeStartDate = QDate();
        Preferences::TxRangeEndDate = QDate();
        Preferences::BudgetTxRangeStartDate = QDate();
        Preferences::BudgetTxRangeEndDate = QDate();
        Preferences::CashFlowTxRangeStartDate = QDate();
        Preferences::CashFlowTxRangeEndDate = QDate();
        Preferences::DataFolderPath.clear();
        Preferences::BackupFolderPath.clear();
    }
    void TearDown() override { App::ResetState(); }

    // Replaces the whole file, since opening with WriteOnly truncates it. Without the Text flag
    // the bytes go out unchanged, so mixed line ends and a missing last newline reach the parser
    // as written. A failed ASSERT leaves this helper but not the calling test.
    static void givenFile(const QByteArray &bytes)
    {
        QFile file(Preferences::PreferencesFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray fileBytes()
    {
        // The leading :: is needed: the member of the same name hides the free function that takes
        // a path.
        return ::fileBytes(Preferences::PreferencesFilePath());
    }
};

} // namespace

TEST_F(PreferencesTest, FileLivesInTheConfigurationFolder)
{
    const QFileInfo info(Preferences::PreferencesFilePath());
    EXPECT_EQ(info.fileName(), QStringLiteral("Vantrel Coinquill Prefs"));
    EXPECT_TRUE(info.absolutePath().endsWith(QStringLiteral("/.config")));
}

// The comparison is on the exact bytes, so a changed order, a renamed key, an extra line or a
// missing final newline all fail it. Date ranges are null here and therefore have no line in
// kFirstSave.
TEST_F(PreferencesTest, FirstSaveWritesEveryKeyInOrderWithItsDefault)
{
    Preferences::SaveOptions();
    QByteArray expected;
    for (const char *line : kFirstSave)
        expected += QByteArray(line) + '\n';
    EXPECT_EQ(fileBytes(), expected);
}

// AssignDefaults gives every setting its default again, except those that
// have only an initial value (the folders of the sidebar, the check sheet
// choices, the date ranges and the paths) and what other modules own.
TEST_F(PreferencesTest, AssignDefaultsResetsAllButTheSettingsWithOnlyAnInitialValue)
{
    // These keys must still hold their changed value after AssignDefaults. A new setting that has
    // only an initial value belongs in this list as well as in kFirstSave.
    const QList<QByteArray> kept = {"RemoteFile", "ChecksFirstPage", "CheckType", "DataFolderPath",
                                    "BackupFolderPath", "AccountsExpanded", "BankExpanded", "CreditCardsExpanded",
                                    "CashExpanded", "InvestmentsExpanded", "LoansExpanded", "OtherAssetsExpanded",
                                    "OtherLiabilitiesExpanded", "ClosedExpanded", "ReportsExpanded"};
    // Two files are built side by side: "changed" is loaded first, and "expected" is what a save
    // must write after the defaults have been assigned again.
    QByteArray changed;
    QByteArray expected;
    for (const char *line : kFirstSave) {
        const QByteArray text(line);
        const QByteArray key = text.left(text.indexOf('='));
        const QByteArray value = text.mid(key.size() + 1);
        // The number branch is the fallback: GridFontSize=12 becomes 13. Text that is no number
        // gives 0 + 1 here, but the branches below replace it for booleans, colours and empty
        // values.
        QByteArray other = QByteArray::number(value.toInt() + 1);
        if (value == "true" || value == "false")
            other = value == "true" ? "false" : "true";
        else if (value.startsWith('#'))
            other = "#123456";
        else if (value.isEmpty())
            other = "/elsewhere";
        changed += key + '=' + other + '\n';
        // LastFile goes back to empty because a save derives it from the open database, and none
        // is open here. The start date is written straight after it, which is its place in the
        // save order, although the loaded file had it at the end.
        if (key == "LastFile")
            expected += text + "\nTxRangeStartDate=2020-01-31\n";
        else
            expected += (kept.contains(key) ? key + '=' + other : text) + '\n';
    }
    givenFile(changed + "TxRangeStartDate=2020-01-31\n");
    Preferences::LoadOptions();
    // No key in the saved file carries this colour, so it is spoiled directly in the variable to
    // show that AssignDefaults sets it too.
    Preferences::NoticeColor = 0;
    Preferences::AssignDefaults(1440, 900);
    EXPECT_EQ(Preferences::NoticeColor, Preferences::Rgb(241, 141, 5));

    // A save keeps the lines of an existing file in their places. Without the removal the start
    // date would stay last and the order would not be the one of a fresh save.
    QFile::remove(Preferences::PreferencesFilePath());
    Preferences::SaveOptions();
    // Compared as std::string so that a failure prints readable text instead of raw bytes.
    EXPECT_EQ(fileBytes().toStdString(), expected.toStdString());
}

// Covers a full round trip: a hand-edited file is loaded, some variables change, a save merges
// them into the file, and a second load must bring them back.
TEST_F(PreferencesTest, SavedValuesLoadBackAndForeignLinesSurvive)
{
    givenFile("# kept by hand\n"
              "\n"
              "FutureKey=a=b\n"
              "GridFontSize=14\n");
    Preferences::LoadOptions();
    EXPECT_EQ(Preferences::GridFontSize, 14);

    // The value holds an equals sign and a letter outside ASCII. It survives only if the line is
    // split at its first '=' and the file is read and written in the same encoding.
    Preferences::DataFolderPath = QStringLiteral("/home/me/Money=2024 \u00e9");
    Preferences::WithdrawalColor = Preferences::Rgb(1, 2, 254);
    Preferences::SortBackwards = false;
    Preferences::Width = -5;
    Preferences::TxRangeStartDate = QDate(2024, 2, 29);
    Preferences::SaveOptions();

    const QList<QByteArray> lines = fileBytes().split('\n');
    ASSERT_GE(lines.size(), 5);
    // Lines the program does not know keep their text and their place.
    EXPECT_EQ(lines[0], "# kept by hand");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "FutureKey=a=b");
    // A known key that the file already holds is rewritten where it stands. Keys it lacks follow
    // after the existing lines in save order, so TextColor comes next.
    EXPECT_EQ(lines[3], "GridFontSize=14");
    EXPECT_EQ(lines[4], "TextColor=#000000");

    // The variables are wiped so that the values checked below can come only from the file. The
    // path and the date need their own lines because AssignDefaults does not touch them.
    Preferences::AssignDefaults(1440, 900);
    Preferences::DataFolderPath.clear();
    Preferences::TxRangeStartDate = QDate();
    Preferences::LoadOptions();
    EXPECT_EQ(Preferences::DataFolderPath, QStringLiteral("/home/me/Money=2024 \u00e9"));
    EXPECT_EQ(Preferences::WithdrawalColor, Preferences::Rgb(1, 2, 254));
    EXPECT_FALSE(Preferences::SortBackwards);
    EXPECT_EQ(Preferences::Width, -5);
    EXPECT_EQ(Preferences::GridFontSize, 14);
    EXPECT_EQ(Preferences::TxRangeStartDate, QDate(2024, 2, 29));
    EXPECT_EQ(Preferences::LoadPref(QStringLiteral("FutureKey")), QStringLiteral("a=b"));
}

// A line holding the key alone is still that key's first line, and it has no value. CheckFontSize
// therefore keeps 9 although 20 follows, while GridFontSize takes 14 because its value line comes
// before the bare one.
TEST_F(PreferencesTest, ABareKeyLineMakesTheKeyAbsentForTheLoad)
{
    givenFile("CheckFontSize\n"
              "CheckFontSize=20\n"
              "GridFontSize=14\n"
              "GridFontSize\n");
    Preferences::LoadOptions();
    EXPECT_EQ(Preferences::CheckFontSize, 9);
    EXPECT_EQ(Preferences::GridFontSize, 14);
}

// A null date writes nothing, which must not be confused with erasing: the start date already in
// the file stays, and the end date, which has no line, does not get one.
TEST_F(PreferencesTest, ADateNeverSetKeepsTheLineTheFileHolds)
{
    givenFile("TxRangeStartDate=2020-01-31\n");
    Preferences::SaveOptions();
    EXPECT_EQ(Preferences::LoadPref(QStringLiteral("TxRangeStartDate")), QStringLiteral("2020-01-31"));
    EXPECT_FALSE(Preferences::LoadPref(QStringLiteral("TxRangeEndDate")).has_value());
    Preferences::LoadOptions();
    EXPECT_EQ(Preferences::TxRangeStartDate, QDate(2020, 1, 31));
}

// A text that does not convert leaves the default in place and does not stop the load. The lines
// after the bad ones are still read, as TxRange=3 shows, and 30 February counts as no date at all.
TEST_F(PreferencesTest, UnreadableTextsKeepTheirDefaults)
{
    givenFile("GridFontSize=twelve\n"
              "GridFontSize=20\n" // only the first line of a key counts
              "BackColor=white\n"
              "SortBackwards=\n"
              "TxRange=3\n"
              "TxRangeEndDate=2021-02-30\n"
              "Width=0\n");
    Preferences::LoadOptions();
    EXPECT_EQ(Preferences::GridFontSize, 12);
    EXPECT_EQ(Preferences::BackColor, Preferences::Rgb(255, 255, 255));
    EXPECT_TRUE(Preferences::SortBackwards);
    EXPECT_EQ(Preferences::TxRange, 3);
    EXPECT_FALSE(Preferences::TxRangeEndDate.isValid());
    EXPECT_EQ(Preferences::Width, 0); // no range test on a value that converts
}

TEST_F(PreferencesTest, LastFileNamesTheOpenFileButNeverTheDemo)
{
    struct Case
    {
        QString file;
        QString stored;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("/data/Home.cqd"), QStringLiteral("/data/Home.cqd")},
        {QStringLiteral("/data/Demo Database.cqd"), QString()},
    };
    for (const Case &c : cases) {
        // Dropping the database first makes the case with an empty file name run with none open.
        App::MainDatabase.reset();
        if (!c.file.isEmpty()) {
            App::MainDatabase = std::make_shared<AppDatabase>();
            App::MainDatabase->setDatabaseFile(c.file);
        }
        // A save must work LastFile out afresh from the open database, so this leftover value may
        // not reach the file in any case.
        App::LastFile = QStringLiteral("/stale.cqd");
        Preferences::SaveOptions();
        // An empty expected text still demands that the key is present: an absent key would be an
        // empty optional, which never equals a QString.
        EXPECT_EQ(Preferences::LoadPref(QStringLiteral("LastFile")), c.stored) << c.file.toStdString();
    }
}

TEST_F(PreferencesTest, ReadingOneKey)
{
    // The bytes mix CRLF, LF and a lone CR as line ends, and the last line has none. "Width " with
    // its trailing space is a different key from "Width", as keys are not trimmed.
    givenFile("NotesWindowWidth=1\r\n"
              "Width =2\r\n"
              "Empty=\r\n"
              "no equals here\n"
              "Width\n"
              "Width=3\n"
              "Bare\n"
              "Bare=later\n"
              "Dup=first\r"
              "Dup=second\n"
              "Last=end");
    struct Case
    {
        const char *key;
        // Keeps two outcomes apart: nullopt means the key has no value to read, while an empty
        // QString means the line "Empty=" was found.
        std::optional<QString> value;
    };
    const Case cases[] = {
        // A bare "Width" line ends the read before the later "Width=3".
        {"Width", std::nullopt},
        {"Bare", std::nullopt},
        {"Width ", QStringLiteral("2")},
        {"Empty", QString()},
        {"Dup", QStringLiteral("first")},
        {"Last", QStringLiteral("end")},
        {"Missing", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto value = Preferences::GetPreff(QLatin1String(c.key));
        EXPECT_EQ(value.has_value(), c.value.has_value()) << c.key;
        // Both sides must hold a value before they are dereferenced; a mismatch has already been
        // reported by the line above.
        if (value && c.value) {
            EXPECT_EQ(*value, *c.value) << c.key;
        }
    }
}

TEST_F(PreferencesTest, WritingOneKeyChangesOnlyItsFirstLine)
{
    EXPECT_FALSE(Preferences::GetPreff(QStringLiteral("A")).has_value());
    givenFile(QByteArray());
    EXPECT_TRUE(Preferences::PutPreff(QStringLiteral("A"), 1));
    EXPECT_EQ(fileBytes(), "A=1\n");

    // The last line lacks its newline, so an append must end it before adding "C=true", or the two
    // would run together. The second B, the blank line and the line without '=' must come through
    // unchanged.
    givenFile("A=1\nno equals\n\nB=x\nB=y\nLast=z");
    EXPECT_TRUE(Preferences::PutPreff(QStringLiteral("B"), QStringLiteral("p=q")));
    EXPECT_TRUE(Preferences::PutPreff(QStringLiteral("C"), true));
    Preferences::SavePref(QStringLiteral("LastUpdateCheck"), QStringLiteral("2026-12-16"));
    EXPECT_EQ(fileBytes(), "A=1\nno equals\n\nB=p=q\nB=y\nLast=z\nC=true\nLastUpdateCheck=2026-12-16\n");

    // A colour is written in its text form and reads back as the same colour.
    EXPECT_TRUE(Preferences::PutPreff(QStringLiteral("Tint"), QColor(241, 244, 7)));
    EXPECT_EQ(Preferences::ParseColour(Preferences::GetPreff(QStringLiteral("Tint")).value_or(QString())),
              Preferences::Rgb(241, 244, 7));

    // A value that would split into two lines is refused and changes nothing.
    EXPECT_FALSE(Preferences::PutPreff(QStringLiteral("A"), QStringLiteral("two\nlines")));
    EXPECT_EQ(Preferences::GetPreff(QStringLiteral("A")), QStringLiteral("1"));
}

// A write goes to the line every read looks at: the key's first line, even
// when that line holds the key alone.
TEST_F(PreferencesTest, AWriteReadsBackWhateverLineFirstNamesTheKey)
{
    // Holds the file before the write and the exact bytes expected after it.
    struct Case
    {
        QByteArray file;
        QByteArray written;
    };
    // A key matches on its exact text, so "Tinted" and "Tint " are passed over. A bare first line
    // is filled in and later lines of the key stay, even if stale; with no matching line at all, a
    // new one is appended.
    const Case cases[] = {
        {"Tint\n", "Tint=1\n"},
        {"Tint\nTint=5\n", "Tint=1\nTint=5\n"},
        {"A=0\nTint\nTint=5\nTint\n", "A=0\nTint=1\nTint=5\nTint\n"},
        {"Tint=5\nTint\n", "Tint=1\nTint\n"},
        {"Tinted\nTint \nTint=\n", "Tinted\nTint \nTint=1\n"},
        {"Tinted\n", "Tinted\nTint=1\n"},
    };
    for (const Case &c : cases) {
        givenFile(c.file);
        EXPECT_TRUE(Preferences::PutPreff(QStringLiteral("Tint"), 1)) << c.file.constData();
        EXPECT_EQ(fileBytes(), c.written) << c.file.constData();
        EXPECT_EQ(Preferences::GetPreff(QStringLiteral("Tint")), QStringLiteral("1")) << c.file.constData();
    }

    // The whole save, loaded back, keeps what was set over a bare line.
    givenFile("HideReconciled\nHideReconciled=false\nGridFontSize\n");
    // Both settings start with a bare line in the file. The save must fill that first line,
    // because a value appended at the end would never be read.
    Preferences::HideReconciled = true;
    Preferences::GridFontSize = 17;
    EXPECT_TRUE(Preferences::SaveOptions());
    Preferences::AssignDefaults(1440, 900);
    Preferences::LoadOptions();
    EXPECT_TRUE(Preferences::HideReconciled);
    EXPECT_EQ(Preferences::GridFontSize, 17);
    EXPECT_TRUE(fileBytes().startsWith("HideReconciled=true\nHideReconciled=false\nGridFontSize=17\n"));
}

TEST_F(PreferencesTest, AFileThatCannotBeReadIsLeftAlone)
{
    // A folder in the file's place cannot be read as text: no value, no write.
    const QString path = Preferences::PreferencesFilePath();
    // The folder stands in for an unreadable file, and the calls below must neither replace it nor
    // report a value.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(Preferences::GetPreff(QStringLiteral("A")).has_value());
    EXPECT_FALSE(Preferences::PutPreff(QStringLiteral("A"), 1));
    Preferences::SaveOptions();
    EXPECT_TRUE(QFileInfo(path).isDir());
    // Cleans up here because the QFile::remove in SetUp cannot delete a folder, and the tests that
    // follow need the path free.
    QDir(path).removeRecursively();
}

TEST_F(PreferencesTest, ColumnOrderGivesAmountTwoListColumns)
{
    using namespace Preferences;
    // Stored positions run from 1 to 9 and count Amount once, but the list shows it as two
    // columns, debit and credit. With Amount at 4, Category stored as 5 becomes list column 6, and
    // the last position, 9, becomes 10. The extra parentheses keep the commas inside the braces
    // from splitting the macro's arguments.
    EXPECT_EQ((std::array{DateColumnIndex(), NumberColumnIndex(), PayeeColumnIndex(), AmountColumnIndex(),
                          CategoryColumnIndex(), MemoColumnIndex(), BalanceColumnIndex(), ClearedColumnIndex(),
                          ClearedBalanceColumnIndex()}),
              (std::array{1, 2, 3, 4, 6, 7, 8, 9, 10}));

    // Amount moved to the front: debits 1, credits 2, everything else one to the right.
    givenFile("AmountColumnIndex=1\nDateColumnIndex=2\nNumberColumnIndex=3\nPayeeColumnIndex=4\n");
    LoadOptions();
    EXPECT_EQ((std::array{DateColumnIndex(), NumberColumnIndex(), PayeeColumnIndex(), AmountColumnIndex(),
                          CategoryColumnIndex(), MemoColumnIndex(), BalanceColumnIndex(), ClearedColumnIndex(),
                          ClearedBalanceColumnIndex()}),
              (std::array{3, 4, 5, 1, 6, 7, 8, 9, 10}));
}

// The nine stored positions must be exactly 1 to 9 with no repeats. One bad value discards the
// whole set, since the others cannot be placed reliably without it.
TEST_F(PreferencesTest, ColumnPositionsThatAreNoPermutationFallBackToDefaults)
{
    const char *const files[] = {
        "DateColumnIndex=2\n",                  // Date and Number share position 2
        "ClearedBalanceColumnIndex=12\n",       // off the list
        "DateColumnIndex=0\nNumberColumnIndex=1\n", // position 0, and 2 missing
    };
    for (const char *file : files) {
        // Amount starts away from its default and no file mentions it, so finding 4 afterwards
        // shows that the full set was reset and not just the position named in the file.
        Preferences::SetAmountColumnIndex(1);
        givenFile(file);
        Preferences::LoadOptions();
        EXPECT_EQ(Preferences::mDateColumnIndex, 1) << file;
        EXPECT_EQ(Preferences::mNumberColumnIndex, 2) << file;
        EXPECT_EQ(Preferences::mAmountColumnIndex, 4) << file;
        EXPECT_EQ(Preferences::mClearedBalanceColumnIndex, 9) << file;
    }
}

// Uses plain TEST because these functions turn text into values and back without the file or the
// shared settings.
TEST(PreferenceTextForms, RoundTripAndRefuseOtherForms)
{
    // A colour is an int with red in the highest byte: Rgb(241, 244, 247) is 0xF1F4F7. The value
    // 0x0A0B0C checks the leading zero, as "#A0B0C" would have five digits and be refused on the
    // way back.
    for (int colour : {0, 0xFFFFFF, 0x0A0B0C, Preferences::Rgb(241, 244, 247)})
        EXPECT_EQ(Preferences::ParseColour(Preferences::ColourText(colour)), colour);
    EXPECT_EQ(Preferences::ParseColour(QStringLiteral("#f1f4f7")), 0xF1F4F7);
    // Refused are an empty text, a missing '#', five digits, letters outside hexadecimal and a
    // leading space, so nothing is trimmed or repaired.
    for (const char *bad : {"", "F1F4F7", "#F1F4F", "#GGGGGG", " #F1F4F7"})
        EXPECT_FALSE(Preferences::ParseColour(QLatin1String(bad)).has_value()) << bad;
    EXPECT_EQ(Preferences::ParseBool(QStringLiteral("True")), true);
    EXPECT_FALSE(Preferences::ParseBool(QStringLiteral("1")).has_value());
    EXPECT_EQ(Preferences::ParseInt(QStringLiteral("-999999999")), -999999999);
    EXPECT_FALSE(Preferences::ParseInt(QStringLiteral("12px")).has_value());
}
