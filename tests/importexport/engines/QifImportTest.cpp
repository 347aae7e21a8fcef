/*
 * Runs small QIF texts through QifImport::ImportQif and checks the rows, balances, notes and
 * messages that result. The fixture writes the bytes to disk, passes scripted answers to the
 * import's questions and reads the outcome back with SQL, so a test states its input next to the
 * numbers expected from it. Refused, cancelled and failed imports are checked for leaving nothing
 * behind, by row counts, file bytes or the list of indexes. Database failures are brought about
 * with SQLite triggers that reject chosen inserts. Runs within one test share the data file, the
 * answers and the settings, so their order matters.
 */
#include "importexport/engines/QifImport.h"

#include "ScriptedQuestions.h"
#include "importexport/engines/ImportBounds.h"
#include "StoreFixture.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstring>

namespace {

// GoogleTest builds a new fixture object for each test, so recorded questions and changed settings
// carry over between runs of one test but not from one test to the next.
class QifImportTest : public NewDataFile
{
protected:
    // Returns the path only after the local QFile has been destroyed, which closes it and flushes
    // its buffer. The import opens the path by itself, so bytes still held in the buffer would be
    // missing from what it reads.
    QString givenFile(const QByteArray &bytes)
    {
        const QString file = QDir(newTestFolder()).filePath(QStringLiteral("in.qif"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }

    // Imports with the members questions and settings as they stand at the call, so a test sets
    // them first. Repeated calls work on the same database, which is how tests import one file
    // twice or try again after a cancel.
    QifImport::Result run(const QByteArray &bytes)
    {
        return QifImport::ImportQif(givenFile(bytes), *db, questions, settings);
    }

    // The argument is pasted into the SQL as it is, so callers may add a condition to the table
    // name: "Accounts WHERE Name = 'Auto'" counts only those rows. Pass fixed text only, since
    // nothing is quoted or bound.
    int count(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    // Categories are rows of the Accounts table too, with type 10. Without the type condition a
    // category of the same name could be returned as the account. A name that is not found gives
    // -1, which tests use to show that an account was not made.
    int accountNamed(const QString &name)
    {
        const QVariant id = scalar(QStringLiteral("SELECT ID FROM Accounts WHERE Name = ? AND Type <> 10"), {name});
        return id.isValid() ? id.toInt() : -1;
    }

    // A missing account is looked up as -1 here, so a wrong name shows up as an unexpected balance
    // and not as an error of its own.
    double balance(const QString &name) { return db->GetAccountBalance(accountNamed(name), false).toDouble(); }

    // Both sides of the dialogue: tests set the answers in it and read back the questions that
    // were asked. The lists grow over all runs of a test, so after two runs they hold the
    // questions of both.
    ScriptedQuestions questions;
    QifImport::Settings settings;
};

// Three registers of other programs' spelling, one transfer written in both
// registers with different date and amount texts, splits with a transfer line,
// categories with classes, and a category listed before its parent.
const QByteArray kAccounts = "!Type:Cat\r\n"
                             "NAuto:Fuel\r\nE\r\n^\r\n"
                             "NAuto\r\nE\r\n^\r\n"
                             "NSalary\r\nI\r\n^\r\n"
                             "!Option:AutoSwitch\r\n"
                             "!Account\r\nNChecking\r\nTBank\r\n^\r\n"
                             "NNever Used\r\nTBank\r\n^\r\n"
                             "!Clear:AutoSwitch\r\n"
                             "!Account\r\nNChecking\r\nTBank\r\n^\r\n"
                             "!Type:Bank\r\n"
                             "D1/5/04\r\nT1,000.00\r\nPEmployer\r\nLSalary/Work\r\nC*\r\n^\r\n"
                             "D1/6/04\r\nT-40.00\r\nPGas Co\r\nLAuto:Fuel\r\n^\r\n"
                             "D01/07/2004\r\nT-250.00\r\nLCard Payment\r\nL[Visa]\r\nCX\r\n^\r\n"
                             "D1/8/04\r\nT-100.00\r\nPSplit shop\r\nSAuto:Fuel\r\nEfuel\r\n$-60.00\r\n"
                             "S[House]\r\n$-40.00\r\n^\r\n"
                             "!Account\r\nNVisa\r\nTCCard\r\n^\r\n"
                             "!Type:CCard\r\n"
                             "D1/7/04\r\nT250\r\nL[Checking]\r\n^\r\n"
                             "D1/9/04\r\nT-30.00\r\nPDiner\r\nLFood\r\n^\r\n"
                             "!Account\r\nNHouse\r\nTOth A\r\n^\r\n"
                             "!Type:Oth A\r\n"
                             "D1/8/04\r\nT40.00\r\nL[Checking]\r\n^\r\n"
                             "D1/2/04\r\nT200000\r\nPPurchase\r\n^\r\n";

// The three registers hold 4 + 2 + 2 = 8 records. The Visa payment and the House transfer stand in
// two registers each, so 6 transactions remain. The House transfer is the harder pair, as its
// Checking side is only a split line and not a record.
TEST_F(QifImportTest, AccountListsStoreEveryRegisterWithTransfersOnce)
{
    // Food has to exist before the import: the file uses it on the Diner record but does not list
    // it, and the later count of 1 shows that the existing category was taken and no second one
    // made.
    givenCategory(QStringLiteral("Food"));
    const auto result = run(kAccounts);
    ASSERT_EQ(result.outcome, QifImport::Result::Outcome::Imported) << result.message.toStdString();
    EXPECT_EQ(result.accountId, -1) << "a file with accounts has no duplicate review";
    EXPECT_TRUE(questions.accountQuestions.isEmpty());
    // No date in the file has a day above 12, so the texts alone cannot settle the order of day
    // and month. The question is put once for the whole file, with the first record as its sample.
    ASSERT_EQ(questions.dateQuestions.size(), 1);
    EXPECT_EQ(questions.dateQuestions[0].payee, QStringLiteral("Employer"));
    EXPECT_EQ(questions.dateQuestions[0].accountName, QStringLiteral("Checking"));

    // Balances are the sums of each register, the transfers counted once.
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("Checking")), 1000 - 40 - 250 - 100);
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("Visa")), 250 - 30);
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("House")), 40 + 200000);
    EXPECT_EQ(count(QStringLiteral("Transactions")), 6);
    EXPECT_EQ(result.newTransactionIds.size(), 6);
    // This account stands only in the list between the AutoSwitch lines and has no register or
    // transfer, so it is not created.
    EXPECT_EQ(accountNamed(QStringLiteral("Never Used")), -1);
    // The account type comes from the T line of the account's header: "Oth A" is stored as 4 and
    // "CCard" as 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Type FROM Accounts WHERE Name = 'House'")).toInt(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Type FROM Accounts WHERE Name = 'Visa'")).toInt(), 1);

    // The child listed first is stored under its parent; the class is dropped.
    EXPECT_EQ(db->GenerateCategoryName(scalar(QStringLiteral("SELECT ID FROM Accounts WHERE Name = 'Fuel'")).toInt()),
              QStringLiteral("Auto:Fuel"));
    // The child "Auto:Fuel" comes first and needs its parent at once. When the list reaches "Auto"
    // itself, that parent must be found again and not added a second time.
    EXPECT_EQ(count(QStringLiteral("Accounts WHERE Name = 'Auto'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Expense FROM Accounts WHERE Name = 'Salary'")).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("Accounts WHERE Name = 'Food'")), 1);
    // The record says "Salary/Work"; joining through CategoryID shows that the row points to the
    // listed category and that no "Salary/Work" was made.
    EXPECT_EQ(scalar(QStringLiteral("SELECT a.Name FROM Transactions t JOIN Accounts a ON a.ID = t.CategoryID "
                                    "WHERE t.Deposit = 1000")),
              QStringLiteral("Salary"));
    // The record carries "C*", which is stored as status 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE Deposit = 1000")).toInt(), 1);
    // The split record: no category of its own, two lines.
    EXPECT_EQ(count(QStringLiteral("Splits")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Memo FROM Splits WHERE Withdrawal = 60")), QStringLiteral("fuel"));
    EXPECT_FALSE(scalar(QStringLiteral("SELECT CategoryID FROM Transactions WHERE Withdrawal = 100")).isValid());

    // A second import finds every account. An account that has become an
    // investment account takes no bank register: the file is refused whole.
    exec(QStringLiteral("UPDATE Accounts SET Type = 6 WHERE Name = 'House'"));
    const int accountsBefore = count(QStringLiteral("Accounts"));
    const auto refused = run(kAccounts);
    EXPECT_EQ(refused.outcome, QifImport::Result::Outcome::Refused);
    // Still the 6 rows of the first import: the Checking and Visa registers would fit their
    // accounts, but they are not stored either when House is refused.
    EXPECT_EQ(count(QStringLiteral("Transactions")), 6);
    exec(QStringLiteral("UPDATE Accounts SET Type = 4 WHERE Name = 'House'"));
    const auto again = run(kAccounts);
    ASSERT_EQ(again.outcome, QifImport::Result::Outcome::Imported);
    EXPECT_EQ(count(QStringLiteral("Accounts")), accountsBefore);
}

// The check of each register against the account of its name and the
// storing that finds or adds the accounts share one reading of them.
TEST_F(QifImportTest, AnImportReadsTheDataFilesAccountsOnce)
{
    // The first import creates the accounts, so the traced second one only has to find them. The
    // account count at the end confirms that it added none.
    ASSERT_EQ(run(kAccounts).outcome, QifImport::Result::Outcome::Imported);
    const int accountsBefore = count(QStringLiteral("Accounts"));
    int reads = 0;
    // SQLite calls the function as a statement starts to run and hands over the last argument as
    // context. The lambda captures nothing, as it must to become a plain C function pointer, so
    // the counter reaches it through that pointer.
    sqlite3_trace_v2(
        db->handle(), SQLITE_TRACE_STMT,
        [](unsigned, void *reads, void *statement, void *) {
            const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
            // The match is on the exact start of the import's query. If that query is reworded,
            // the count drops to 0 and the test fails, so the text here has to be changed along
            // with it.
            if (sql && std::strstr(sql, "SELECT ID, Name, LastFourDigits, Type FROM Accounts"))
                ++*static_cast<int *>(reads);
            return 0;
        },
        &reads);
    const auto again = run(kAccounts);
    // The trace must end before the test returns, because it holds the address of the local
    // counter. Ending it here also keeps the test's own later queries out of the count.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
    ASSERT_EQ(again.outcome, QifImport::Result::Outcome::Imported) << again.message.toStdString();
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(count(QStringLiteral("Accounts")), accountsBefore);
}

// One investment register goes through ten actions, with the money for it coming from a bank
// register. Cash and shares are checked apart, since some actions change only one of them:
// ReinvDiv and ShrsIn carry amounts of 20 and 45 but leave the cash alone.
TEST_F(QifImportTest, InvestmentRecordsGiveTheHoldingsAndCashTheFileImplies)
{
    const auto result = run("!Account\nNChecking\nTBank\n^\n!Type:Bank\nD2/1/24\nT5000\nPDeposit\n^\n"
                            "D2/2/24\nT-1000\nL[Brokerage]\n^\n"
                            "!Account\nNBrokerage\nTInvst\n^\n!Type:Invst\n"
                            "D2/2/24\nNXIn\nT1000\nL[Checking]\n^\n"
                            "D2/3/24\nNBuy\nYACME\nI10\nQ50\nO5\nT505\n^\n"
                            "D2/4/24\nNSell\nYacme\nI12\nQ10\nT120\n^\n"
                            "D2/5/24\nNDiv\nYACME\nT7.50\n^\n"
                            "D2/6/24\nNReinvDiv\nYACME\nI10\nQ2\nT20\n^\n"
                            "D2/7/24\nNShrsIn\nYACME\nI9\nQ5\nT45\n^\n"
                            "D2/8/24\nNDivX\nYACME\nT3\nL[Checking]\n^\n"
                            "D2/9/24\nNMiscExp\nT2\n^\n"
                            "D2/10/24\nNStockSplit\nYACME\nQ2\n^\n"
                            "D2/11/24\nNShtSell\nYACME\nI20\nQ1\nT20\n^\n");
    ASSERT_EQ(result.outcome, QifImport::Result::Outcome::Imported) << result.message.toStdString();
    // The transfer stands in both registers and is stored once, from the investment side.
    EXPECT_EQ(count(QStringLiteral("Transactions WHERE CategoryID IS NOT NULL AND InvestmentTransaction = 1 AND "
                                   "InvestmentAction = 7")),
              1);
    // Checking has 2 records, one of which is the transfer already stored from the Brokerage side.
    // Brokerage has 10 records, of which StockSplit is not stored, leaving 9. Together that makes
    // 10 rows.
    EXPECT_EQ(count(QStringLiteral("Transactions")), 2 - 1 + 9);
    // Cash: 1000 in, 505 on the buy, 120 from the sale, 7.50 dividend, 2 expense, 20 short sale.
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("Brokerage")), 1000 - 505 + 120 + 7.5 - 2 + 20);
    // The 3 is the DivX dividend: it is paid to Checking, which is why it is absent from the
    // Brokerage sum above.
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("Checking")), 5000 - 1000 + 3);
    // Shares: 50 bought, 10 sold, 2 reinvested, 5 moved in.
    const double bought = scalar(QStringLiteral("SELECT SUM(InvestmentQuantity) FROM Transactions WHERE "
                                                "InvestmentAction IN (0, 3)"))
                              .toDouble();
    const double sold =
        scalar(QStringLiteral("SELECT SUM(InvestmentQuantity) FROM Transactions WHERE InvestmentAction = 1")).toDouble();
    // 50 + 2 + 5 = 57 shares came in and 10 went out. The short sale has an action of its own and
    // is in neither sum.
    EXPECT_DOUBLE_EQ(bought - sold, 47);
    EXPECT_EQ(count(QStringLiteral("Investments")), 1) << "found by name in any letter case";
    // The condition on CategoryID picks the plain dividend of 7.50 and keeps out one that is paid
    // to another account, as DivX is.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT InvestmentDividend FROM Transactions WHERE InvestmentAction = 2 "
                                           "AND CategoryID IS NULL"))
                         .toDouble(),
                     7.5);
    // Short sales keep their quantity and price.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT InvestmentPrice FROM Transactions WHERE InvestmentAction = 4")).toDouble(),
                     20);
    // An action the import does not know costs only its own record: the rest is stored and a
    // single note names the action.
    ASSERT_EQ(result.notes.size(), 1);
    EXPECT_TRUE(result.notes[0].contains(QStringLiteral("\"StockSplit\""))) << result.notes[0].toStdString();
}

TEST_F(QifImportTest, AFileWithoutAccountsGoesToTheChosenAccountAndCancelChangesNothing)
{
    const QByteArray file = "!Type:Cat\nNRent\nE\n^\n!Type:Security\nNAcme Corp\nSACME\n^\n"
                            "!Type:Bank\nD31/01/2024\nT-12.50\nPLandlord\nLRent\n^\n"
                            "D01/02/2024\nT(3.00)\nPBank\n^\n";
    // The account is made before the bytes are read, so the comparison below covers only what the
    // import does.
    const int checking = givenAccount(QStringLiteral("Checking"));
    QFile data(path);
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QByteArray before = data.readAll();
    data.close();

    // An empty optional stands for the user closing the account chooser without a choice.
    questions.account = std::nullopt;
    auto result = run(file);
    EXPECT_EQ(result.outcome, QifImport::Result::Outcome::Cancelled);
    EXPECT_EQ(result.accountId, -1);
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), before) << "cancelling the account chooser leaves the data file as it was";
    data.close();
    // A journal file beside the data file would point to a write transaction that was begun and
    // not finished.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));

    questions.account = checking;
    // The first date, 31/01/2024, is valid only with the day first. The second, 01/02/2024, would
    // fit either order.
    questions.dateAnswer = ImportValues::kTagDayMonthYear;
    settings.bank = true;
    result = run(file);
    ASSERT_EQ(result.outcome, QifImport::Result::Outcome::Imported) << result.message.toStdString();
    // The flag passed to the chooser follows settings.bank: false in the cancelled run, true in
    // this one. Each run asked once, though the file has two records.
    EXPECT_EQ(questions.accountQuestions, QList<bool>({false, true}));
    EXPECT_EQ(result.accountId, checking);
    EXPECT_EQ(result.newTransactionIds.size(), 2) << "the lists stay lists";
    EXPECT_EQ(count(QStringLiteral("Investments")), 1);
    // An amount in parentheses is negative: -12.50 and (3.00) give -15.50.
    EXPECT_DOUBLE_EQ(db->GetAccountBalance(checking, false).toDouble(), -15.5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TransactionDate FROM Transactions ORDER BY ID LIMIT 1")).toString(),
              QStringLiteral("2024-01-31"));
}

TEST_F(QifImportTest, UnreadableFilesAreRefusedClearlyAndStoreNothing)
{
    // One file that must be refused, the answer to give if the date order is asked, and the full
    // message expected.
    struct Case
    {
        QByteArray file;
        QString answer;
        QString message;
    };
    const Case cases[] = {
        {"", ImportValues::kTagMonthDayYear, QStringLiteral("The file is empty: it holds nothing to import.")},
        {"just some text\nwithout records\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The file holds no QIF records: nothing was imported.")},
        {"!Type:Bank\nD1/2/24\nT-1.00\n^\nD1/3/24\nTtwelve\n^\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The amount \"twelve\" on line 6 cannot be read. Nothing was imported.")},
        {"!Type:Bank\nD1/2/24\nT1.50\n^\nD1/3/24\nT2,50\n^\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The amounts of this file use both a decimal point and a decimal comma (line 6). Nothing "
                        "was imported.")},
        {"!Type:Bank\nD1/2/24\nT1\n^\nD2/30/24\nT2\n^\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The date \"2/30/24\" on line 5 is not a date in the order you chose. Nothing was imported.")},
        {"!Type:Bank\nT1\nPNo date\n^\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The record that begins on line 2 has no date. Nothing was imported.")},
        // Values that look like placeholders are quoted as they stand.
        {"!Type:Bank\nD%2 %1\nT1\n^\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The date \"%2 %1\" on line 2 cannot be read. Nothing was imported.")},
        {"!Type:Bank\nD1/2/24\nT%1\n^\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The amount \"%1\" on line 3 cannot be read. Nothing was imported.")},
        {"!Type:Bank\nD2/30/24%1\nT1\n^\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The date \"2/30/24%1\" on line 2 is not a date in the order you chose. Nothing was "
                        "imported.")},
    };
    questions.account = givenAccount(QStringLiteral("Checking"));
    const int accounts = count(QStringLiteral("Accounts"));
    for (const Case &c : cases) {
        questions.dateAnswer = c.answer;
        const auto result = run(c.file);
        EXPECT_EQ(result.outcome, QifImport::Result::Outcome::Refused);
        // Compared as std::string so that GoogleTest prints readable text when the two differ.
        EXPECT_EQ(result.message.toStdString(), c.message.toStdString());
        EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
        // Categories are stored in Accounts as well, so an unchanged count rules out both new
        // accounts and new categories.
        EXPECT_EQ(count(QStringLiteral("Accounts")), accounts);
    }
}

// A register goes only into an account of its kind, whichever kind the
// data file's account of that name is.
TEST_F(QifImportTest, ARegisterNeverGoesIntoAnAccountOfTheOtherKind)
{
    // Type 6 is an investment account, type 0 is not. The first file writes "brokerage" in small
    // letters: the account is still found, and the message quotes the spelling of the file.
    givenAccount(QStringLiteral("Brokerage"), 6);
    givenAccount(QStringLiteral("Checking"), 0);
    const struct
    {
        QByteArray file;
        QString message;
    } cases[] = {
        {"!Account\nNbrokerage\nTBank\n^\n!Type:Bank\nD1/2/24\nT-5\nPShop\n^\n",
         QStringLiteral("The file's register of the account \"brokerage\" (line 5) holds bank transactions, but the "
                        "account of that name in this data file is an investment account. Rename the account in "
                        "the file or in the data file and import again. Nothing was imported.")},
        {"!Account\nNChecking\nTInvst\n^\n!Type:Invst\nD1/2/24\nNBuy\nYACM\nQ1\nI10\nT10\n^\n",
         QStringLiteral("The file's register of the account \"Checking\" (line 5) holds investment transactions, "
                        "but the account of that name in this data file is not an investment account. Rename the "
                        "account in the file or in the data file and import again. Nothing was imported.")},
    };
    const int accounts = count(QStringLiteral("Accounts"));
    for (const auto &c : cases) {
        const auto result = run(c.file);
        EXPECT_EQ(result.outcome, QifImport::Result::Outcome::Refused);
        EXPECT_EQ(result.message.toStdString(), c.message.toStdString());
        EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
        // The second file names a security that the data file does not have. The refusal must come
        // before that security is added.
        EXPECT_EQ(count(QStringLiteral("Investments")), 0);
        EXPECT_EQ(count(QStringLiteral("Accounts")), accounts);
    }
    // Of its own kind, it goes in.
    const auto result = run("!Account\nNBrokerage\nTInvst\n^\n!Type:Invst\nD1/2/24\nNBuy\nYACM\nQ1\nI10\nT10\n^\n");
    EXPECT_EQ(result.outcome, QifImport::Result::Outcome::Imported) << result.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("Accounts")), accounts);
}

// A "/" in a category text belongs to the name where a category of the data
// file or of the file's list has that name; otherwise it starts the class.
// A category the import makes takes its type from the sum of its rows.
TEST_F(QifImportTest, CategoryTextsFindTheirCategoryAndNewOnesTheirType)
{
    // "Cable/Satellite" is in the data file and "Water/Sewer" only in the file's own list, so both
    // sources of names with a slash are covered. In "Bills:Cable/Satellite/Home" the known name
    // wins over the shorter "Cable", and only "Home" is left as the class.
    const int bills = givenCategory(QStringLiteral("Bills"));
    givenCategory(QStringLiteral("Cable/Satellite"), bills);
    const auto result = run("!Type:Cat\nNWater/Sewer\nE\n^\n"
                            "!Account\nNChecking\nTBank\n^\n!Type:Bank\n"
                            "D1/2/24\nT-40\nLBills:Cable/Satellite\n^\n"
                            "D1/3/24\nT-30\nLBills:Cable/Satellite/Home\n^\n"
                            "D1/4/24\nT-20\nLWater/Sewer\n^\n"
                            "D1/5/24\nT-10\nLGroceries/Business\n^\n"
                            "D1/6/24\nT-10\nLRefunds\n^\nD1/7/24\nT50\nLRefunds\n^\n"
                            "D1/8/24\nT5\nLFees\n^\nD1/9/24\nT-20\nSFees\n$-20\n^\n");
    ASSERT_EQ(result.outcome, QifImport::Result::Outcome::Imported) << result.message.toStdString();
    // Finds a row by its date alone, so it works only for dates that a single record of the file
    // has.
    const auto categoryOfRow = [&](const QString &date) {
        return db->GenerateAccountOrCategoryName(
            scalar(QStringLiteral("SELECT CategoryID FROM Transactions WHERE DATE(TransactionDate) = ?"), {date})
                .toInt());
    };
    EXPECT_EQ(categoryOfRow(QStringLiteral("2024-01-02")), QStringLiteral("Bills:Cable/Satellite"));
    EXPECT_EQ(categoryOfRow(QStringLiteral("2024-01-03")), QStringLiteral("Bills:Cable/Satellite"));
    EXPECT_EQ(categoryOfRow(QStringLiteral("2024-01-04")), QStringLiteral("Water/Sewer"));
    EXPECT_EQ(categoryOfRow(QStringLiteral("2024-01-05")), QStringLiteral("Groceries"));
    const auto expense = [&](const QString &name) {
        return scalar(QStringLiteral("SELECT Expense FROM Accounts WHERE Type = 10 AND Name = ?"), {name}).toBool();
    };
    // -10 + 50 = 40, so Refunds is income. Fees gets 5 from a record and -20 from a split line,
    // together -15, so it is an expense. Taking the type from the first row would turn both
    // around.
    EXPECT_FALSE(expense(QStringLiteral("Refunds"))) << "first row a withdrawal, the rows together income";
    EXPECT_TRUE(expense(QStringLiteral("Fees"))) << "first row a deposit, the rows with the split line an expense";
    EXPECT_EQ(count(QStringLiteral("Accounts WHERE Type = 10 AND Name LIKE '%Home%'")), 0);
}

// The sums that give a new category its type, the count of what is stored and
// the notes of unknown actions come from the checking reading: the same with
// or without a transfer in the file (which alone needs a reading to pair), and
// under the decimal mark the file turns out to use.
TEST_F(QifImportTest, WhatTheCheckingTotsUpMatchesWhatIsStored)
{
    // The name is also added to the account and category names. Both rounds use one data file, and
    // with equal names the second would find the categories of the first, already typed, and prove
    // nothing.
    struct Case
    {
        const char *name;
        QByteArray transfer; // a record moving money to another account, or nothing
    };
    for (const Case &c : {Case{"Plain", ""}, Case{"Moved", "D1/6/24\nT-1\nL[Savings Moved]\n^\n"}}) {
        SCOPED_TRACE(c.name);
        const QByteArray fees = QByteArray("Fees") + c.name;
        const QByteArray tips = QByteArray("Tips") + c.name;
        const QByteArray stocks = QByteArray("Stocks") + c.name;
        // The first amount a deposit, the rows together a withdrawal once
        // "2,50" shows the decimal comma; a single split line is the
        // record's category.
        const auto result = run("!Account\nNBank" + QByteArray(c.name) + "\nTBank\n^\n!Type:Bank\n"
                                "D1/2/24\nT2,50\nL" + fees + "\n^\nD1/3/24\nT-3\nL" + fees + "\n^\n"
                                "D1/4/24\nT4\nL" + tips + "\n^\nD1/5/24\nT-5\nS" + tips + "\n$-5\n^\n" +
                                c.transfer + "!Account\nN" + stocks + "\nTInvst\n^\n!Type:Invst\n"
                                "D2/9/24\nNMiscExp\nT2\n^\nD2/10/24\nNStockSplit\nYACME\nQ2\n^\n");
        ASSERT_EQ(result.outcome, QifImport::Result::Outcome::Imported) << result.message.toStdString();
        const auto expense = [&](const QByteArray &name) {
            return scalar(QStringLiteral("SELECT Expense FROM Accounts WHERE Type = 10 AND Name = ?"),
                          {QString::fromLatin1(name)})
                .toBool();
        };
        // Were the comma read as a thousands mark, the sum would be 250 - 3, an income. The type
        // comes out right only if the sum uses the mark that the file settles on.
        EXPECT_TRUE(expense(fees)) << "2.50 - 3 under the decimal comma";
        EXPECT_TRUE(expense(tips)) << "4 - 5 with the split line";
        // 2.50 - 3 + 4 - 5 = -1.50, and the transfer takes off 1 more.
        EXPECT_DOUBLE_EQ(balance(QStringLiteral("Bank") + QString::fromLatin1(c.name)),
                         c.transfer.isEmpty() ? -1.5 : -2.5);
        // Four bank records and the MiscExp make 5 rows, and the transfer makes a sixth.
        EXPECT_EQ(result.newTransactionIds.size(), c.transfer.isEmpty() ? 5 : 6) << "the unknown action is not stored";
        ASSERT_EQ(result.notes.size(), 1);
        EXPECT_TRUE(result.notes[0].contains(QStringLiteral("\"StockSplit\""))) << result.notes[0].toStdString();
    }
}

// When the security a record names cannot be added, the user learns which
// one, and nothing of the import stays.
TEST_F(QifImportTest, ASecurityThatCannotBeAddedIsNamed)
{
    // The trigger makes SQLite reject each insert into Investments with the text "no room", which
    // must turn up again in the message to the user.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Investments BEGIN SELECT RAISE(ABORT, 'no room'); END"));
    const auto result = run("!Account\nNBrokerage\nTInvst\n^\n!Type:Invst\nD1/2/24\nNBuy\nYAcme\nQ1\nI10\nT10\n^\n");
    EXPECT_EQ(result.outcome, QifImport::Result::Outcome::DatabaseError);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text.toStdString(),
              "The investment 'Acme' could not be added (error: no room)\n\nYou must manually add this investment in "
              "the Portfolio Manager before you can import transactions for it.");
    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
    // The register's account would have been new, so its absence shows that the whole import was
    // undone and not just the one record.
    EXPECT_EQ(accountNamed(QStringLiteral("Brokerage")), -1);
}

// The security list stores names and symbols as the file writes them after
// the letter, and a failed add shows the database's error alone.
TEST_F(QifImportTest, TheSecurityListKeepsTheBlankAfterTheLetterAndAddsNoMessageOfItsOwn)
{
    questions.account = givenAccount(QStringLiteral("Checking"));
    exec(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES ('Acme', 'ACME')"));
    // The blank after the letter stays, while the two at the end of the name are dropped. The
    // second entry differs from the stored ACME only in the case of its symbol and is not added
    // again, so 1 + 1 = 2 investments remain.
    auto result = run("!Type:Security\nN Acme Two  \nS ACME\n^\nNAcme\nSacme\n^\n");
    ASSERT_EQ(result.outcome, QifImport::Result::Outcome::Imported) << result.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("Investments")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name || '|' || Symbol FROM Investments ORDER BY ID DESC LIMIT 1")),
              QStringLiteral(" Acme Two| ACME"));

    // Here the security comes from the list and no transaction needs it, so the hint about adding
    // it by hand, shown when a record names the security, must not appear.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Investments BEGIN SELECT RAISE(ABORT, 'no room'); END"));
    result = run("!Type:Security\nNBeta\nSBETA\n^\n");
    EXPECT_EQ(result.outcome, QifImport::Result::Outcome::DatabaseError);
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->messages.isEmpty()) << user->messages.value(0).text.toStdString();
    EXPECT_EQ(count(QStringLiteral("Investments")), 2);
}

// A file cut inside its last record ("T-1234.56" cut to "T-12") cannot be
// told from one whose writer left out the last "^"; the record is imported
// and the user is told which one to check. A whole file gets no such note.
TEST_F(QifImportTest, ALastRecordWithoutItsEndMarkIsNamedInTheNotes)
{
    questions.account = givenAccount(QStringLiteral("Checking"));
    const QByteArray whole = "!Type:Bank\nD1/2/24\nT-5.00\nPFirst\n^\nD1/3/24\nPSecond\nT-1234.56\n^\n";
    const auto complete = run(whole);
    ASSERT_EQ(complete.outcome, QifImport::Result::Outcome::Imported) << complete.message.toStdString();
    EXPECT_TRUE(complete.notes.isEmpty()) << complete.notes.join(u'|').toStdString();

    // Clears the rows of the complete run, so the count of 2 below belongs to the cut file alone.
    exec(QStringLiteral("DELETE FROM Transactions"));
    // Keeps four characters of the last amount, "T-12", with no line end and no "^" after it.
    const auto cut = run(whole.left(whole.indexOf("T-1234.56") + 4));
    ASSERT_EQ(cut.outcome, QifImport::Result::Outcome::Imported) << cut.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("Transactions")), 2);
    ASSERT_EQ(cut.notes.size(), 1);
    EXPECT_EQ(cut.notes[0], QStringLiteral("The last record (from line 6) does not end with \"^\": the file may have "
                                           "been cut short there. Check that transaction."));
}

// The records are read from the file again while they are stored: a file
// that changed after it was checked (here while the date question was open)
// is refused, and nothing of it is stored.
TEST_F(QifImportTest, AFileChangedDuringTheQuestionsStoresNothing)
{
    // Answers the questions itself because it has to act in the middle of the import: the date
    // question comes after the file was checked and before it is stored, and that is when the file
    // is rewritten.
    class Rewriting final : public ImportQuestions
    {
    public:
        QString path;
        QByteArray replacement;
        int account = 0;
        std::optional<int> ChooseAccount(bool) override { return account; }
        QString AskDateFormat(const DateSample &) override
        {
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(replacement);
            return ImportValues::kTagMonthDayYear;
        }
    };
    // Both dates fit either order of day and month, so the date question is sure to be asked.
    // Without it the file would not be rewritten at all.
    const QByteArray file = "!Type:Bank\nD1/2/24\nT-5\nPA\n^\nD1/3/24\nT-6\nPB\nL[Savings]\n^\n";
    // The first replacement lacks a record. The second differs in one digit and has the same
    // length, so comparing sizes would not notice it. The third has a date that can no longer be
    // read and must give the same message, not one about the date.
    const QByteArray changed[] = {
        "!Type:Bank\nD1/2/24\nT-5\nPA\n^\n",
        "!Type:Bank\nD1/2/24\nT-5\nPA\n^\nD1/3/24\nT-7\nPB\nL[Savings]\n^\n",
        "!Type:Bank\nD1/2/24\nT-5\nPA\n^\nD1/33/24\nT-6\nPB\nL[Savings]\n^\n",
    };
    const int accounts = count(QStringLiteral("Accounts"));
    for (const QByteArray &replacement : changed) {
        SCOPED_TRACE(replacement.toStdString());
        Rewriting rewriting;
        rewriting.path = givenFile(file);
        rewriting.replacement = replacement;
        rewriting.account = givenAccount(QStringLiteral("Checking"));
        const auto result = QifImport::ImportQif(rewriting.path, *db, rewriting, settings);
        EXPECT_EQ(result.outcome, QifImport::Result::Outcome::Refused);
        EXPECT_EQ(result.message, QStringLiteral("The file changed while it was imported. Nothing was imported."));
        EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
        EXPECT_EQ(count(QStringLiteral("Payees")), 0);
        // The one extra account is the Checking made for this round. It is deleted at the end of
        // the round, so the sum holds for the next one too.
        EXPECT_EQ(count(QStringLiteral("Accounts")), accounts + 1) << "no Savings account";
        EXPECT_FALSE(db->inTransaction());
        exec(QStringLiteral("DELETE FROM Accounts WHERE ID = ?"), {rewriting.account});
    }
}

TEST_F(QifImportTest, HugeFilesAreRefusedAndLongValuesKeptWhole)
{
    questions.account = givenAccount(QStringLiteral("Checking"));
    const QString huge = QDir(newTestFolder()).filePath(QStringLiteral("huge.qif"));
    {
        QFile out(huge);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("!Type:Bank\nD1/2/24\nM");
        // One byte over the limit is the smallest file that must be refused. Growing it by resize
        // avoids writing out the whole size.
        ASSERT_TRUE(out.resize(ImportBounds::kMostFileBytes + 1)); // sparse
    }
    const auto tooLarge = QifImport::ImportQif(huge, *db, questions, settings);
    EXPECT_EQ(tooLarge.outcome, QifImport::Result::Outcome::Refused);
    EXPECT_TRUE(tooLarge.message.startsWith(QStringLiteral("The file is 201 MB, larger than any statement")))
        << tooLarge.message.toStdString();

    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);

    // Nothing limits a memo or a name in the data file, so nothing limits
    // them in a file: a category of many slashes is read in good time too.
    const QString memo(300000, u'm');
    // A slash may belong to a name, so every one of the 200,001 is a possible end of the category
    // name. Handling the whole text anew for each of them would take far too long.
    const QString category = QStringLiteral("Rent/") + QString(200000, u'/');
    const auto longValues = run("!Type:Bank\nD1/2/24\nT-1\n^\nD1/3/24\nT-2\nM" + memo.toUtf8() + "\nL" +
                                category.toUtf8() + "\n^\n");
    ASSERT_EQ(longValues.outcome, QifImport::Result::Outcome::Imported) << longValues.message.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT Memo FROM Transactions WHERE Withdrawal = 2")).toString(), memo);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Type = 10 AND Name = 'Rent'")).toInt(), 1);
}

// A file of many split records builds the indexes of its rows and split
// lines once at the end; stored or cancelled, the file keeps its indexes and
// they hold every stored row.
TEST_F(QifImportTest, AFileOfManySplitRecordsLeavesTheFileWithItsIndexes)
{
    const int checking = givenAccount(QStringLiteral("Checking"));
    questions.account = checking;
    QByteArray file = "!Type:Bank\n";
    // Each record of -5 is split into Food -2 and Rent -3, so there are twice as many split lines
    // as records, and one Rent line for each. The dates spread over 300 days and include days
    // above 12.
    for (int i = 0; i < 2500; ++i)
        file += "D" + QDate(2024, 1, 1).addDays(i % 300).toString(QStringLiteral("M/d/yy")).toLatin1() +
                "\nT-5\nPPayee " + QByteArray::number(i % 20) + "\nSFood\n$-2\nSRent\n$-3\n^\n";
    const QStringList before = indexesOf();
    // An empty list would make the comparisons below pass without showing anything.
    ASSERT_FALSE(before.isEmpty());
    const auto splitIndexes = [this] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Splits'"))
            .toInt();
    };
    // Cancelled while storing, cancelled once the indexes are built again, stored.
    for (const int cancelAt : {2000, 2500, -1}) {
        const bool cancel = cancelAt != -1;
        int stored = 0;
        settings.progress = [&stored](int done, int) { stored = done; };
        // With 2000 the cancel comes while records are still being stored. With 2500 all are
        // stored, and the cancel waits until Splits has an index again, so it falls into the
        // rebuilding. Both functions refer to locals of this round, so they have to be set anew
        // before each run.
        settings.cancelRequested = [&] {
            return cancel && stored >= cancelAt && (stored < 2500 || splitIndexes() > 0);
        };
        EXPECT_EQ(run(file).outcome,
                  cancel ? QifImport::Result::Outcome::Cancelled : QifImport::Result::Outcome::Imported);
        EXPECT_EQ(indexesOf(), before) << cancelAt;
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok")) << cancelAt;
        const int rows = cancel ? 0 : 2500;
        // INDEXED BY makes SQLite use the named index or fail the query. The rows are thus counted
        // through the index, and one left incomplete or missing would show.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions INDEXED BY TransactionsAccountDate "
                                        "WHERE AccountID = ? AND TransactionDate >= '2024-01-01'"),
                         {checking})
                      .toInt(),
                  rows);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits s INDEXED BY SplitsTransaction JOIN "
                                        "Transactions t ON s.TransactionID = t.ID"))
                      .toInt(),
                  2 * rows);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits INDEXED BY SplitsCategory WHERE CategoryID = "
                                        "(SELECT ID FROM Accounts WHERE Name = 'Rent' AND Type = 10)"))
                      .toInt(),
                  rows);
    }
    // A cancel is the user's own choice and must not be reported as an error.
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(QifImportTest, ADatabaseErrorInTheMiddleLeavesTheFileAsItWas)
{
    // Only the second record has this memo, so by the time the insert fails the import has already
    // got past the first one.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Transactions WHEN NEW.Memo = 'boom' "
                        "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    const int accounts = count(QStringLiteral("Accounts"));
    const auto result = run("!Account\nNNew\nTBank\n^\n!Type:Bank\nD1/2/24\nT-5\nLNewCat\n^\nD1/3/24\nT-6\nMboom\n^\n");
    EXPECT_EQ(result.outcome, QifImport::Result::Outcome::DatabaseError);
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
    // Neither the account "New" nor the category "NewCat" remains, though the first record needs
    // both.
    EXPECT_EQ(count(QStringLiteral("Accounts")), accounts);
    // A transaction left open would keep the data file locked and draw later changes into the
    // failed import.
    EXPECT_FALSE(db->inTransaction());
}

} // namespace
