/*
 * Checks the CSV import from end to end: bytes go to a temporary file, the importer reads it with
 * scripted answers in place of a user, and the outcome, the message and the rows read back by SQL
 * are compared. The fixture's settings, questions and data file are shared by the runs of one
 * test, so settings are changed before a run, and rows are deleted or recorded questions cleared
 * where an earlier run would blur the result. Refused, cancelled and failed imports are checked
 * for what they must leave untouched: transactions, payees, categories, indexes, the page cache
 * and the transaction state. The later tests use callbacks in the settings to look into the
 * database, or to cancel, while an import is under way.
 */
#include "importexport/engines/CsvImport.h"
#include "importexport/engines/CsvRows.h"
#include "importexport/engines/DuplicateCheck.h"

#include "ScriptedQuestions.h"
#include "StoreFixture.h"
#include "support/TestFolders.h"

#include "core/Clock.h"
#include "importexport/engines/ImportBounds.h"
#include "platform/sql/LargeWriteCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

// Messages show as text when a comparison fails.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Builds the role entries in a fixed order from column numbers given as text and counted from 1;
// an empty number means the file lacks that field. For example roles("1", "", "4", "3", "2", "",
// "") starts with "date;Column 1", "number;Ignore", "deposit;Column 4", "withdrawal;Column 3".
// Mind the order: deposit comes before withdrawal.
QStringList roles(const QString &date, const QString &number, const QString &deposit, const QString &withdrawal,
                  const QString &payee, const QString &memo, const QString &category)
{
    auto col = [](const QString &c) { return c.isEmpty() ? QStringLiteral("Ignore") : QStringLiteral("Column ") + c; };
    return {QStringLiteral("date;") + col(date),         QStringLiteral("number;") + col(number),
            QStringLiteral("deposit;") + col(deposit),   QStringLiteral("withdrawal;") + col(withdrawal),
            QStringLiteral("payee;") + col(payee),       QStringLiteral("memo;") + col(memo),
            QStringLiteral("category;") + col(category)};
}

// Gives each test a new data file with one account to import into. Google Test builds the fixture
// anew for each test, so changed settings and recorded questions last for one test and no longer.
class CsvImportTest : public NewDataFile
{
protected:
    // The base class sets up first, because the account is made in the data file it prepares.
    void SetUp() override
    {
        NewDataFile::SetUp();
        account = givenAccount(QStringLiteral("Checking"));
        questions.account = account;
        // Deposit and withdrawal both name column 3: with one amount column the sign decides which
        // of the two a row fills. Tests that don't set their own roles rely on this order: date,
        // number, amount, payee, memo, category.
        settings.columnRoles = roles("1", "2", "3", "3", "4", "5", "6");
        settings.oneAmountColumn = true;
    }

    // Writes the bytes unchanged, line breaks included, and returns the path. The file is flushed
    // and closed when the local QFile goes out of scope, so the importer finds all of it.
    QString givenFile(const QByteArray &bytes)
    {
        const QString file = QDir(newTestFolder()).filePath(QStringLiteral("in.csv"));
        QFile out(file);
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and so need a void
        // function.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    }

    // Imports the bytes with the settings and answers as they stand at the moment of the call.
    // Each call writes its own file; what earlier runs stored in the data file stays there.
    CsvImport::Result run(const QByteArray &bytes) { return CsvImport::ImportCsv(givenFile(bytes), *db, questions, settings); }

    // The table name is pasted into the SQL, so it has to be a literal of the test and not a
    // value.
    int count(const QString &table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    // One transaction as text and raw values. The QVariant fields keep a missing value apart from
    // an empty text or a zero: a withdrawal leaves its deposit invalid, not 0.
    struct Stored
    {
        QString date;
        QVariant number;
        QString payee;
        QVariant withdrawal;
        QVariant deposit;
        QVariant memo;
        QString category;
    };
    // Reads all transactions in the order of their IDs, so that rows[i] can be compared with the
    // i-th row of the file. The whole table is read, rows of earlier runs included.
    QList<Stored> stored()
    {
        QList<Stored> rows;
        // The LEFT JOIN keeps a transaction that has no payee; an inner join would drop it and
        // shift the rows after it.
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral(
            "SELECT t.TransactionDate, t.Number, p.Name, t.Withdrawal, t.Deposit, t.Memo, t.CategoryID FROM "
            "Transactions t LEFT JOIN Payees p ON p.ID = t.PayeeID ORDER BY t.ID"));
        for (; !rs->eof(); rs->moveNext()) {
            // The category is turned from its ID into its full path, such as "Food:Dining", so
            // parent and child are checked together.
            rows << Stored{rs->fieldAt(0).stringValue(), rs->fieldAt(1).value(), rs->fieldAt(2).stringValue(),
                           rs->fieldAt(3).value(), rs->fieldAt(4).value(), rs->fieldAt(5).value(),
                           db->GenerateCategoryName(rs->fieldAt(6).integerValue())};
        }
        return rows;
    }

    // ID of the "Checking" account, set in SetUp; questions.account holds it too, as the answer to
    // the account question.
    int account = 0;
    // Gives the prepared answers and records what was asked. The records add up over the runs of a
    // test until they are cleared.
    ScriptedQuestions questions;
    CsvImport::Settings settings;
};

// Covers the plain path: a heading, a blank line, quoted commas, amounts in three notations, and
// payees and categories that differ in nothing but case.
TEST_F(CsvImportTest, StoresEveryLineWithItsSignDateAndCategory)
{
    // The starting row still has its default, so the heading is taken for a transaction, and
    // "Amount" is no amount. Had this run stored anything, the row counts below would be too high.
    const auto result = run("Date,Num,Amount,Payee,Memo,Category\r\n"
                            "01/02/2024,101,-12.50,\"Acme, Inc\",first,Food:Dining\r\n"
                            "\r\n"
                            "01/03/2024,,\"1,234.56\",Employer,,Salary\r\n"
                            "01/04/2024,,(3.00),acme, inc,,food:dining\r\n");
    ASSERT_EQ(result.outcome, CsvImport::Result::Outcome::Refused) << "heading read as data";

    // Lines count from 1, so 2 skips the heading and nothing else.
    settings.startingRow = 2;
    const auto imported = run("Date,Num,Amount,Payee,Memo,Category\r\n"
                              "01/02/2024,101,-12.50,\"Acme, Inc\",first,Food:Dining\r\n"
                              "\r\n"
                              "01/03/2024,,\"1,234.56\",Employer,,Salary\r\n"
                              "01/04/2024,,(3.00),\"acme, inc\",,food:dining\r\n");
    ASSERT_EQ(imported.outcome, CsvImport::Result::Outcome::Imported) << imported.message.toStdString();
    EXPECT_EQ(imported.accountId, account);
    // Three rows, because the blank line in the file makes no transaction.
    ASSERT_EQ(imported.newTransactionIds.size(), 3);

    const auto rows = stored();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].date, QStringLiteral("2024-01-02"));
    EXPECT_EQ(rows[0].number.toString(), QStringLiteral("101"));
    EXPECT_EQ(rows[0].payee, QStringLiteral("Acme, Inc"));
    // The sign picks the column and is not stored: -12.50 becomes a withdrawal of 12.5, and the
    // deposit beside it stays without a value.
    EXPECT_DOUBLE_EQ(rows[0].withdrawal.toDouble(), 12.5);
    EXPECT_FALSE(rows[0].deposit.isValid());
    EXPECT_EQ(rows[0].category, QStringLiteral("Food:Dining"));
    EXPECT_DOUBLE_EQ(rows[1].deposit.toDouble(), 1234.56);
    // An empty number is stored as no value, not as empty text.
    EXPECT_FALSE(rows[1].number.isValid());
    EXPECT_EQ(rows[2].date, QStringLiteral("2024-01-04"));
    // Parentheses mean a negative amount, as in accounting: (3.00) is a withdrawal of 3.
    EXPECT_DOUBLE_EQ(rows[2].withdrawal.toDouble(), 3.0);
    // The file says "food:dining" here; the category made for the first row is found regardless of
    // case and keeps its first spelling.
    EXPECT_EQ(rows[2].category, QStringLiteral("Food:Dining"));
    EXPECT_EQ(rows[2].payee, QStringLiteral("Acme, Inc")); // same payee reused
    // UPPER makes a second payee that differs in case count as well, so 1 proves that no twin was
    // made.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Payees WHERE UPPER(Name) = 'ACME, INC'")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE Status = 1 AND Status2 = 0")).toInt(), 3);

    // Categories made by an import take their type from the money's direction.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Expense FROM Accounts WHERE Name = 'Dining'")).toInt(), 1);
    // Salary was made by a deposit of 1,234.56, hence income.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Expense FROM Accounts WHERE Name = 'Salary'")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Name = 'Dining'")).toInt(), 1);

    // One question for two runs: the date order is asked once per file and not per row, and the
    // refused first run asked nothing.
    ASSERT_EQ(questions.dateQuestions.size(), 1);
    EXPECT_EQ(questions.dateQuestions[0].payee, QStringLiteral("Acme, Inc"));
    // The sample shown with the date question is the first transaction after the heading, with its
    // amount signed.
    EXPECT_EQ(questions.dateQuestions[0].amount, Money::fromString(QStringLiteral("-12.5")));
    EXPECT_EQ(questions.dateQuestions[0].accountName, QStringLiteral("Checking"));
}

// Runs one small file for each way in which a file can tell money in from money out, and compares
// the signed amounts.
TEST_F(CsvImportTest, SeparateColumnsAndTheCreditWordDecideSigns)
{
    struct Case
    {
        const char *name;
        QStringList map;
        bool oneColumn;
        bool creditByNumber;
        QByteArray file;
        // Expected amounts in file order, money out negative.
        QList<double> signedAmounts;
    };
    // In the first file the column gives the direction: 18.75 under withdrawal is -18.75, and -5
    // there is still -5, not a deposit. Where both columns are filled, 0.00 counts as empty and
    // 20.00 wins. In the credit word file "debit" and an empty word both mean money out. With the
    // decimal comma the point groups thousands, so 1.100,00 is 1100.
    const Case cases[] = {
        {"debit and credit columns", roles("1", "", "4", "3", "2", "", ""), false, false,
         "01/02/2024,Shop,18.75,\n01/03/2024,Pay,,100\n01/04/2024,Refund,-5,\n01/05/2024,Both,0.00,20.00\n",
         {-18.75, 100, -5, 20}},
        {"one signed column", roles("1", "", "3", "3", "2", "", ""), true, false,
         "01/02/2024,Shop,-18.75\n01/03/2024,Pay,100\n", {-18.75, 100}},
        {"credit word", roles("1", "3", "4", "4", "2", "", ""), true, true,
         "01/02/2024,Shop,debit,\"1,000.00\"\n01/03/2024,Pay,CREDIT,2.5\n01/04/2024,Odd,,7\n", {-1000, 2.5, -7}},
        {"decimal comma", roles("1", "", "3", "3", "2", "", ""), true, false,
         "01/02/2024;Shop;-63,89\n01/03/2024;Pay;1.100,00\n", {-63.89, 1100}},
    };
    for (const Case &c : cases) {
        // Each case compares the whole table, so the rows of the case before have to go. Payees
        // may stay, as the amounts alone are compared.
        exec(QStringLiteral("DELETE FROM Transactions"));
        settings.columnRoles = c.map;
        settings.oneAmountColumn = c.oneColumn;
        settings.creditByNumber = c.creditByNumber;
        // The spaces and the different case are deliberate: the word has to match "CREDIT" in the
        // file all the same. It matters just where creditByNumber is set.
        settings.creditWord = QStringLiteral(" Credit ");
        // The delimiter hangs on the name of the case, so renaming that case breaks it: split at
        // commas, "Shop;-63,89" would fall apart inside the amount.
        settings.delimiter = QString::fromLatin1(c.name) == QLatin1String("decimal comma") ? QStringLiteral(";")
                                                                                           : QStringLiteral(",");
        const auto result = run(c.file);
        ASSERT_EQ(result.outcome, CsvImport::Result::Outcome::Imported) << c.name << result.message.toStdString();
        QList<double> amounts;
        // Folds the two columns back into one signed number; a valid withdrawal is the mark of
        // money out.
        for (const Stored &row : stored())
            amounts << (row.withdrawal.isValid() ? -row.withdrawal.toDouble() : row.deposit.toDouble());
        EXPECT_EQ(amounts, c.signedAmounts) << c.name;
    }
}

// Each file starts with a good row and fails on a later one, so a stored first row would show that
// the import is not all or nothing.
TEST_F(CsvImportTest, UnreadableFilesAreRefusedWithTheirLineAndStoreNothing)
{
    struct Case
    {
        QByteArray file;
        // The date order the user picks; it decides whether 31/01/2024 is a date at all.
        QString answer;
        QString message;
    };
    const Case cases[] = {
        {"01/02/2024,,-1.00,A\n01/03/2024,,twelve,B\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The amount \"twelve\" on line 2 cannot be read. Nothing was imported.")},
        {"31/01/2024,,1,A\n\n31/02/2024,,1,B\n", ImportValues::kTagDayMonthYear,
         QStringLiteral("The date \"31/02/2024\" on line 3 is not a date in the order you chose. Nothing was imported.")},
        {"01/02/2024,,1.5,A\n01/03/2024,,\"2,5\",B\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The amounts of this file use both a decimal point and a decimal comma (line 2). Nothing was "
                        "imported.")},
        {"01/02/2024,,1,A\n\"\x01 not\na date, at all, not at all, no, not at all\",,2,B\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The date \"  not a date, at all, not at all, no, n\u2026\" on line 2 is not a date in the order you "
                        "chose. Nothing was imported.")},
        {"01/02/2024,,1,A\n01/03/2024,,2,\"B\n01/04/2024,,3,C\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The quoted text that begins on line 2 is never closed. Nothing was imported.")},
        {"01/02/2024,,1,A\n,,2,B\n", ImportValues::kTagMonthDayYear,
         QStringLiteral("The date \"\" on line 2 is not a date in the order you chose. Nothing was imported.")},
    };
    settings.columnRoles = roles("1", "2", "3", "3", "4", "", "");
    for (const Case &c : cases) {
        questions.dateAnswer = c.answer;
        const auto result = run(c.file);
        EXPECT_EQ(result.outcome, CsvImport::Result::Outcome::Refused);
        EXPECT_EQ(result.message.toStdString(), c.message.toStdString());
        // No clean-up between the cases is needed: the counts have to stay at 0 through all of
        // them.
        EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
        EXPECT_EQ(count(QStringLiteral("Payees")), 0);
    }
    // A file that can't be opened is a refusal with its own message, not a database error.
    const auto missing = CsvImport::ImportCsv(QStringLiteral("/nonexistent/file.csv"), *db, questions, settings);
    EXPECT_EQ(missing.outcome, CsvImport::Result::Outcome::Refused);
    EXPECT_EQ(missing.message, QStringLiteral("Error opening CSV file."));
}

// Files that are no statement at all: not one row gives an amount. Each is
// refused before a question is asked, whatever date the user would choose,
// and the data file stays byte for byte as it was.
TEST_F(CsvImportTest, TextThatIsNoStatementIsRefused)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        QString message;
    };
    // The amount is expected in column 3. Prose without commas, the zero bytes and the lone date
    // have one value per line, so that column is missing; in the fourth case it is there but
    // empty, and the message is the same. The last line does have a third value, " not a
    // statement", so it gets the message for an unreadable amount, leading space kept.
    const Case cases[] = {
        {"prose", "Dear Sir or Madam\nI write about the statement you sent me last week.\nYours faithfully\n",
         QStringLiteral("Line 1 holds no amount in the amount column. Nothing was imported.")},
        {"zero bytes", QByteArray(600, '\0'),
         QStringLiteral("Line 1 holds no amount in the amount column. Nothing was imported.")},
        {"a date alone", "01/02/2024\n", QStringLiteral("Line 1 holds no amount in the amount column. Nothing was imported.")},
        {"a row without its amount", "01/02/2024,,-1.00,A\n01/03/2024,,,B\n",
         QStringLiteral("Line 2 holds no amount in the amount column. Nothing was imported.")},
        {"prose with commas", "Hello, this is, not a statement\n",
         ImportValues::AmountMessage(1, QStringLiteral(" not a statement"))},
    };
    // The counts at the end would miss a change elsewhere, such as a new account; the hash of the
    // whole data file catches it.
    const QByteArray before = fileHash(path);
    // With today's date for all rows the date column needs no reading, so this answer shows that
    // the refusal rests on the amounts.
    for (const QString &answer : {ImportValues::kTagMonthDayYear, ImportValues::kTagToday}) {
        questions.dateAnswer = answer;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // Cleared for each case, so that an empty list speaks for this run and not for an
            // earlier one.
            questions.dateQuestions.clear();
            questions.accountQuestions.clear();
            const auto result = run(c.file);
            EXPECT_EQ(result.outcome, CsvImport::Result::Outcome::Refused);
            EXPECT_EQ(result.message, c.message);
            EXPECT_TRUE(questions.dateQuestions.isEmpty());
            EXPECT_TRUE(questions.accountQuestions.isEmpty());
        }
    }
    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
    EXPECT_EQ(count(QStringLiteral("Payees")), 0);
    EXPECT_EQ(fileHash(path), before);
}

// A file far larger than a statement is refused from its size, quickly and
// without reading it; a value too long for any field of the data file is
// refused with its line.
TEST_F(CsvImportTest, HugeFilesAndOverlongValuesAreRefusedBeforeTheyAreRead)
{
    // The inner block closes the file before the import opens it.
    const QString huge = QDir(newTestFolder()).filePath(QStringLiteral("huge.csv"));
    {
        QFile out(huge);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("01/02/2024,,1.00,");
        // Sparse: one line of a gigabyte that costs no disk.
        ASSERT_TRUE(out.resize(qint64(1) << 30));
    }
    rusage usage {};
    QElapsedTimer clock;
    clock.start();
    // 2 to the power of 30 bytes are the 1024 MB of the message, well past the limit of 200 MB.
    const auto result = CsvImport::ImportCsv(huge, *db, questions, settings);
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &usage), 0);
    // ru_maxrss is the peak of the whole process so far, in kilobytes on Linux, so memory used by
    // earlier tests in the same process counts too. Reading the file whole would take five times
    // the 200 MB allowed here.
    EXPECT_LT(usage.ru_maxrss, 200L * 1024) << "kilobytes at the peak";
    EXPECT_EQ(result.outcome, CsvImport::Result::Outcome::Refused);
    EXPECT_EQ(result.message,
              QStringLiteral("The file is 1024 MB, larger than any statement can be (at most 200 MB). Nothing was imported."));

    // The pair sits on both sides of the limit: one character more is refused, the exact length is
    // imported.
    const QByteArray longMemo(ImportBounds::kMostFieldLength + 1, 'm');
    const QByteArray fits(ImportBounds::kMostFieldLength, 'm');
    // Thirty values of 4,000 characters each: no value is too long, the line is.
    QByteArray wide = "01/02/2024,,1,A";
    // Makes 15 + 30 * 4,001 = 120,045 characters, past the line limit of 98,304, while each value
    // stays far below it.
    for (int i = 0; i < 30; ++i)
        wide += ',' + QByteArray(4000, 'w');
    const QString longLine = ImportBounds::LineTooLongMessage(2, CsvImport::kMostLineLength);
    // In the third case the single value is too long as well, yet the message about the line is
    // expected: the length of the line is checked before that of its values.
    const struct
    {
        const char *name;
        QByteArray file;
        QString message; // empty: imported
    } cases[] = {
        {"a memo one past the limit", "01/02/2024,,1,A,\"" + longMemo + "\"\n", ImportBounds::FieldTooLongMessage(1)},
        {"a payee on the second line", "01/02/2024,,1,A\n01/02/2024,,1,\"" + longMemo + "\"\n",
         ImportBounds::FieldTooLongMessage(2)},
        {"a line no statement has", "01/02/2024,,1,A\n01/02/2024,,1,A," +
                                        QByteArray(ImportBounds::kMostFieldLength * 30, 'x') + "\n", longLine},
        {"many values, none too long", "01/02/2024,,1,A\n" + wide + "\n", longLine},
        {"a memo at the limit", "01/02/2024,,1,A," + fits + "\n", QString()},
    };
    // Pins the limit and its wording; the cases above compare with the same function and would
    // follow a changed number unnoticed.
    EXPECT_EQ(longLine, QStringLiteral("Line 2 is longer than 98,304 characters, longer than any row of a statement. "
                                       "Nothing was imported."));
    settings.columnRoles = roles("1", "2", "3", "3", "4", "5", "");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = run(c.file);
        // The accepted file skips the checks for a refusal below.
        if (c.message.isEmpty()) {
            EXPECT_EQ(read.outcome, CsvImport::Result::Outcome::Imported) << read.message.toStdString();
            continue;
        }
        EXPECT_EQ(read.outcome, CsvImport::Result::Outcome::Refused);
        EXPECT_EQ(read.message, c.message);
    }
    // Nothing is deleted between the cases, so 1 means that the memo at the limit was stored and
    // no refused file left its good first line behind.
    EXPECT_EQ(count(QStringLiteral("Transactions")), 1);
}

// A file cut inside its last row imports what it holds, and the notes name
// the row to check; a last row without a line break but with all its values
// is no cut.
TEST_F(CsvImportTest, ALastRowCutShortIsNamedInTheNotes)
{
    settings.columnRoles = roles("1", "", "2", "2", "3", "4", "");
    settings.startingRow = 2;
    // The text has no line break at its end, which is what lets the cases below cut it at
    // different places.
    const QByteArray whole = "Date,Amount,Payee,Memo\r\n01/02/2024,-5.00,Shop,first\r\n"
                             "01/03/2024,-6.00,MARKER-ZQXJ-Alpha,second";
    const struct
    {
        const char *name;
        QByteArray file;
        QStringList notes;
    } cases[] = {
        {"cut in the payee", whole.left(whole.indexOf("ha,second")), {CsvImport::CutLastRowNote(3)}},
        {"cut after a delimiter", whole.left(whole.indexOf("second")), {}},
        {"no line break after the last row", whole, {}},
        {"a line break after the last row", whole + "\r\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Transactions"));
        const auto result = run(c.file);
        ASSERT_EQ(result.outcome, CsvImport::Result::Outcome::Imported) << result.message.toStdString();
        // The row that was cut is imported too; the note asks the user to check it and doesn't
        // replace it.
        EXPECT_EQ(count(QStringLiteral("Transactions")), 2);
        EXPECT_EQ(result.notes, c.notes);
    }
    EXPECT_EQ(CsvImport::CutLastRowNote(3),
              QStringLiteral("The last row (line 3) ends without a line break and holds fewer values than the row "
                             "before it: the file may have been cut short there. Check that transaction."));
}

// The rows are read from the file again while they are stored: a file that
// changed after it was checked (here while the date question was open) is
// refused, and nothing of it is stored.
TEST_F(CsvImportTest, AFileChangedDuringTheQuestionsStoresNothing)
{
    // A user whose file changes under the open date question. The question comes after the first
    // reading and before the storing, so answering it is the moment to swap the content.
    class Rewriting final : public ImportQuestions
    {
    public:
        QString path;
        QByteArray replacement;
        int account = 0;
        std::optional<int> ChooseAccount(bool) override { return account; }
        QString AskDateFormat(const DateSample &) override
        {
            // Opening drops the old content, so a shorter replacement leaves no tail of it. The
            // file is closed on return, before the importer reads on.
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(replacement);
            return ImportValues::kTagMonthDayYear;
        }
    };
    const QByteArray file = "01/02/2024,,-5,A\n01/03/2024,,-6,B\n01/04/2024,,-7,C\n";
    // The second and third replacements are exactly as long as the original, so comparing sizes
    // would not notice them; the content itself has to be compared.
    const QByteArray changed[] = {
        "01/02/2024,,-5,A\n01/03/2024,,-6,B\n",              // a row fewer
        "01/02/2024,,-5,A\n01/03/2024,,-6,B\n01/04/2024,,-7,D\n", // a value other
        "01/02/2024,,-5,A\n01/33/2024,,-6,B\n01/04/2024,,-7,C\n", // a date that does not exist
    };
    for (const QByteArray &replacement : changed) {
        SCOPED_TRACE(replacement.toStdString());
        Rewriting rewriting;
        // A new file for each case, since the one before has been overwritten.
        rewriting.path = givenFile(file);
        rewriting.replacement = replacement;
        rewriting.account = account;
        const auto result = CsvImport::ImportCsv(rewriting.path, *db, rewriting, settings);
        EXPECT_EQ(result.outcome, CsvImport::Result::Outcome::Refused);
        EXPECT_EQ(result.message, ImportBounds::FileChangedMessage());
        EXPECT_TRUE(result.newTransactionIds.isEmpty());
        EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
        EXPECT_EQ(count(QStringLiteral("Payees")), 0);
        // The change is noticed while rows are being stored, so the open transaction has to be
        // rolled back and ended, or the next import would start inside it.
        EXPECT_FALSE(db->inTransaction());
    }
}

TEST_F(CsvImportTest, CancelledQuestionsStoreNothingAndTodayDatesEveryRow)
{
    // "New" is a category that doesn't exist yet, so a cancelled run that made it too early would
    // leave it behind.
    const QByteArray file = "01/02/2024,,1,A,,New\n";
    questions.dateAnswer = ImportValues::kTagCancel;
    EXPECT_EQ(run(file).outcome, CsvImport::Result::Outcome::Cancelled);
    questions.dateAnswer = ImportValues::kTagToday;
    // An empty answer is how the user cancels the account question. The date answer is a valid one
    // now, so it is this question that ends the run.
    questions.account.reset();
    EXPECT_EQ(run(file).outcome, CsvImport::Result::Outcome::Cancelled);
    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Name = 'New'")).toInt(), 0);

    questions.account = account;
    // Today is fixed, so that the expected date is known and the test can't fail at midnight.
    Clock::setFixed(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
    // The first value is no date; with today's date chosen it is not read, so it is no reason to
    // refuse.
    const auto result = run("garbage date,,1,A\n");
    // Put back before the ASSERT below: a failed ASSERT leaves the test at once and would keep the
    // clock fixed for the tests after it.
    Clock::reset();
    ASSERT_EQ(result.outcome, CsvImport::Result::Outcome::Imported);
    EXPECT_EQ(stored().value(0).date, QStringLiteral("2026-05-06"));

    // A file without rows asks nothing and says so.
    questions.dateQuestions.clear();
    questions.accountQuestions.clear();
    settings.startingRow = 2;
    const auto empty = run("heading\n\n");
    EXPECT_EQ(empty.outcome, CsvImport::Result::Outcome::Refused);
    EXPECT_EQ(empty.message, QStringLiteral("The file holds no transactions from line 2 on. Nothing was imported."));
    EXPECT_TRUE(questions.dateQuestions.isEmpty());
    EXPECT_TRUE(questions.accountQuestions.isEmpty());
}

// Four rows, one for each way a rule can end: replaced, left alone, turned into a transfer, and
// pointing back at the account itself.
TEST_F(CsvImportTest, ImportRulesOfABankFileReplaceOnlyWhatTheyMatch)
{
    const int groceries = givenCategory(QStringLiteral("Groceries"));
    const int savings = givenAccount(QStringLiteral("Savings"));
    const int market = givenPayee(QStringLiteral("Market"));
    // Categories and accounts share one table, so the CategoryID of a rule can name either: this
    // one names a category, the next an account, which makes a transfer.
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES ('MKT', ?, ?)"),
         {groceries, market});
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES ('XFER', ?, ?)"),
         {savings, market});
    // This rule names the very account the file is imported into, a transfer from the account to
    // itself.
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES ('SELF', ?, ?)"),
         {account, market});
    settings.bank = true;
    // "MKT 123" contains MKT, so payee and category are both replaced and Fuel is lost. "xfer to
    // savings" stands in the memo and in lower case, so rules search the memo as well and ignore
    // case.
    const auto result = run("01/02/2024,,-5,MKT 123,,Fuel\n"
                            "01/03/2024,,-6,Other,,Fuel\n"
                            "01/04/2024,,-7,Bank,xfer to savings,\n"
                            "01/05/2024,,-8,SELF,,\n");
    ASSERT_EQ(result.outcome, CsvImport::Result::Outcome::Imported);
    // The account question was asked once, and told that the file comes from a bank.
    EXPECT_EQ(questions.accountQuestions, QList<bool>{true});
    const auto rows = stored();
    EXPECT_EQ(rows[0].payee, QStringLiteral("Market"));
    EXPECT_EQ(rows[0].category, QStringLiteral("Groceries"));
    EXPECT_EQ(rows[1].payee, QStringLiteral("Other"));
    EXPECT_EQ(rows[1].category, QStringLiteral("Fuel"));
    // The transfer row has Status2 at 1, where rows with a plain category have 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status2 FROM Transactions WHERE ID = ?"), {result.newTransactionIds[2]})
                  .toInt(),
              1);
    // The rule that points at the account itself does not become a transfer; the row is stored
    // with -1 in place of the account's ID.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Transactions WHERE ID = ?"), {result.newTransactionIds[3]})
                  .toInt(),
              -1);

    // A file from another program never consults the rules.
    settings.bank = false;
    // Leaves the row of the next run as the first one that stored() returns.
    exec(QStringLiteral("DELETE FROM Transactions"));
    run("01/02/2024,,-5,MKT 123,,\n");
    EXPECT_EQ(stored().value(0).payee, QStringLiteral("MKT 123"));
}

// Fails on the second of three rows, when a transaction, a payee and a category have already been
// written.
TEST_F(CsvImportTest, ADatabaseErrorInTheMiddleLeavesTheFileAsItWas)
{
    // RAISE(ABORT) makes SQLite refuse the one insert whose memo is 'boom', as a real database
    // error would.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Transactions WHEN NEW.Memo = 'boom' "
                        "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // Counted before the import because new categories go into Accounts as well: NewCat has to be
    // gone after the failure.
    const auto before = count(QStringLiteral("Accounts"));
    const auto result = run("01/02/2024,,-5,A,,NewCat\n01/03/2024,,-6,B,boom,\n01/04/2024,,-7,C,,\n");
    EXPECT_EQ(result.outcome, CsvImport::Result::Outcome::DatabaseError);
    EXPECT_TRUE(result.newTransactionIds.isEmpty());
    // The user is told once, not once for each row.
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
    EXPECT_EQ(count(QStringLiteral("Payees")), 0);
    EXPECT_EQ(count(QStringLiteral("Accounts")), before);
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(CsvImportTest, CancellingWhileStoringRollsBack)
{
    int asked = 0;
    // True on the second call and false on all others, so the importer has to act on the first yes
    // it gets; asking again would make it go on.
    settings.cancelRequested = [&asked] { return ++asked == 2; };
    const auto result = run("01/02/2024,,-5,A\n01/03/2024,,-6,B\n01/04/2024,,-7,C\n");
    EXPECT_EQ(result.outcome, CsvImport::Result::Outcome::Cancelled);
    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
    EXPECT_EQ(count(QStringLiteral("Payees")), 0);
}

// The Cancel is heard while the file is still being read (a large file takes
// seconds there): the reading stops at once and no question is asked.
TEST_F(CsvImportTest, CancellingWhileTheFileIsReadStopsTheReadingAndAsksNothing)
{
    QByteArray file;
    // QString::arg fills both places of %1, so the first row is "-1,Payee 1" and no two rows are
    // alike.
    for (int row = 0; row < 1000; ++row)
        file += QStringLiteral("01/02/2024,,-%1,Payee %1\n").arg(row + 1).toLatin1();
    int asked = 0;
    // Keeps saying yes from the tenth call on, so the count shows how soon the importer stops.
    settings.cancelRequested = [&asked] { return ++asked >= 10; };
    const auto result = run(file);
    EXPECT_EQ(result.outcome, CsvImport::Result::Outcome::Cancelled);
    // Exactly 10: no further call after the first yes, although 990 or so rows were still to come.
    EXPECT_EQ(asked, 10);
    EXPECT_TRUE(questions.accountQuestions.isEmpty());
    EXPECT_TRUE(questions.dateQuestions.isEmpty());
    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
}

// Imports the same file twice and then runs the duplicate check on the second batch, as happens
// when a user downloads a statement again.
TEST_F(CsvImportTest, ReimportingAFileOffersEveryRowAsADuplicate)
{
    // The first two rows share day, amount and payee and differ in the number alone, which makes
    // them easy to pair with the same stored row.
    const QByteArray file = "01/02/2024,101,-5,A\n01/02/2024,,-5,A\n01/03/2024,,7,B\n01/09/2024,,-1,C\n";
    const auto first = run(file);
    ASSERT_EQ(first.outcome, CsvImport::Result::Outcome::Imported);
    auto second = run(file);
    ASSERT_EQ(second.outcome, CsvImport::Result::Outcome::Imported);
    // The check works on a copy, so that the second import's own list stays for the comparison.
    QList<int> ids = second.newTransactionIds;
    QList<int> originals;
    OfxImport::CheckForDuplicates(ids, originals, account, *db);
    // Each new row is reported, in the order of the import; the two lists run in parallel, ids[i]
    // being the new row and originals[i] its stored twin.
    EXPECT_EQ(ids, second.newTransactionIds);
    // Each row with its own stored twin, the two payments of the first day
    // included: no stored row stands for two new ones.
    EXPECT_EQ(originals, first.newTransactionIds);
}

// A quoted field may run over lines: the payee, number and category are kept
// on one line (the memo keeps its break). A category the import makes is an
// expense or income by the sum of the rows that name it.
TEST_F(CsvImportTest, FieldsOverSeveralLinesAndNewCategoriesTypes)
{
    // The first row runs over several lines of the file. Its category "Re\r\nfunds" becomes "Re
    // funds", the line break giving one space, and so meets the category of the second row. The
    // sums are -10 + 50 = 40 for Re funds, an income, and 5 - 20 = -15 for Fees, an expense;
    // judged by the first row of each, both would come out wrong.
    const auto result = run("1/2/2024,\"10\n1\",-10.00,\"Acme\nStores\",\"two\nlines\",\"Re\r\nfunds\"\n"
                            "1/3/2024,,50.00,Acme,,Re funds\n"
                            "1/4/2024,,5.00,Bank,,Fees\n"
                            "1/5/2024,,-20.00,Bank,,Fees\n");
    ASSERT_EQ(result.outcome, CsvImport::Result::Outcome::Imported) << result.message.toStdString();
    const QList<Stored> rows = stored();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].payee, QStringLiteral("Acme Stores"));
    EXPECT_EQ(rows[0].number, QVariant(QStringLiteral("10 1")));
    EXPECT_EQ(rows[0].category, QStringLiteral("Re funds"));
    EXPECT_EQ(rows[0].memo, QVariant(QStringLiteral("two\nlines")));
    EXPECT_EQ(rows[1].category, QStringLiteral("Re funds"));
    // A category that isn't found reads as false too, so the check for false relies on the rows
    // above having shown that "Re funds" exists.
    const auto expense = [&](const QString &name) {
        return scalar(QStringLiteral("SELECT Expense FROM Accounts WHERE Type = 10 AND Name = ?"), {name}).toBool();
    };
    EXPECT_FALSE(expense(QStringLiteral("Re funds")));
    EXPECT_TRUE(expense(QStringLiteral("Fees")));
}

// Checks the rules for the columns on their own, without a file or a database. An empty message
// means that the map is allowed.
TEST(CsvColumnMap, TheFirstBrokenRuleIsNamed)
{
    using CsvImport::ColumnMap;
    // Starts from the default map, which is valid, and applies one change, so the message comes
    // from that change.
    const auto with = [](auto change) {
        ColumnMap map;
        change(map);
        return CsvImport::CheckColumnMap(map).toStdString();
    };
    EXPECT_EQ(with([](ColumnMap &) {}), "");
    EXPECT_TRUE(ColumnMap().OneAmountColumn());
    // Breaks two rules at once, an ignored date and a memo on the payee's column; the date is
    // named because it is checked first.
    EXPECT_EQ(with([](ColumnMap &m) {
                  m.date = QStringLiteral("Ignore");
                  m.memo = m.payee;
              }),
              "The date field cannot be set to 'Ignore'.");
    EXPECT_EQ(with([](ColumnMap &m) { m.withdrawal = m.deposit = QStringLiteral("Ignore"); }),
              "The amount fields cannot be set to 'Ignore'.");
    // One ignored amount field is allowed, as long as the other still has a column.
    EXPECT_EQ(with([](ColumnMap &m) { m.withdrawal = QStringLiteral("Ignore"); }), "");
    EXPECT_EQ(with([](ColumnMap &m) { m.payee = m.withdrawal; }),
              "The payee field cannot be set to the same column as the amount fields.");
    EXPECT_EQ(with([](ColumnMap &m) { m.number = m.date; }),
              "The number field cannot be set to the same column as the date field.");
    // Two ignored fields hold the same text but share no column, so this is no clash.
    EXPECT_EQ(with([](ColumnMap &m) { m.memo = m.category = QStringLiteral("Ignore"); }), "");
    EXPECT_EQ(with([](ColumnMap &m) { m.category = m.memo; }),
              "The category field cannot be set to the same column as the memo field.");
    // The number column and the credit word are both missing; the column is named first, since the
    // word would have nowhere to be looked up.
    EXPECT_EQ(with([](ColumnMap &m) {
                  m.creditByNumber = true;
                  m.number = QStringLiteral("Ignore");
                  m.creditWord = QString();
              }),
              "The number field cannot be set to 'Ignore' with the options you have selected.");
    // Spaces alone count as blank, in line with the trimming of the credit word during the import.
    EXPECT_EQ(with([](ColumnMap &m) {
                  m.creditByNumber = true;
                  m.creditWord = QStringLiteral("   ");
              }),
              "The Number column field cannot be blank with the options you have selected.");
    ColumnMap bank;
    bank.category = QStringLiteral("Ignore");
    // The category comes last and the date first, the order the importer's settings use for the
    // roles.
    EXPECT_EQ(bank.Roles().last(), QStringLiteral("category;Ignore"));
    EXPECT_EQ(bank.Roles().first(), QStringLiteral("date;Column 1"));
}

// The column is read from the text after the semicolon, with more than one digit and in either
// case. Ignore gives 0, which can't be mistaken for a column because they count from 1.
TEST_F(CsvImportTest, RoleEntriesNameTheirColumns)
{
    EXPECT_EQ(CsvImport::ColumnOfRole(QStringLiteral("date;Column 12")), 12);
    EXPECT_EQ(CsvImport::ColumnOfRole(QStringLiteral("memo;COLUMN 3")), 3);
    EXPECT_EQ(CsvImport::ColumnOfRole(QStringLiteral("payee;Ignore")), 0);
}

} // namespace

// A large import would read and write the same index pages again and again in
// the engine's small default page cache: the store runs with a wide one, and
// the file gets its own back however the import ends.
TEST_F(CsvImportTest, TheStoreRunsWithAWidePageCacheAndGivesItBack)
{
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Transactions WHEN NEW.Memo = 'boom' "
                        "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // The size is compared with what the connection had before, so the test doesn't depend on the
    // engine's default.
    const qint64 before = scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();
    struct Case
    {
        const char *name;
        QByteArray file;
        bool cancel;
        CsvImport::Result::Outcome outcome;
    };
    const Case cases[] = {
        {"stored", "01/02/2024,,-5,A\n01/03/2024,,-6,B\n", false, CsvImport::Result::Outcome::Imported},
        {"failed", "01/02/2024,,-5,A\n01/03/2024,,-6,B,boom\n", false, CsvImport::Result::Outcome::DatabaseError},
        {"cancelled", "01/02/2024,,-5,A\n01/03/2024,,-6,B\n", true, CsvImport::Result::Outcome::Cancelled},
    };
    for (const Case &c : cases) {
        QList<qint64> during;
        settings.progress = [&](int, int) { during << scalar(QStringLiteral("PRAGMA cache_size")).toLongLong(); };
        // The list fills with the first progress report, so the cancel can't come while the file
        // is still being read.
        settings.cancelRequested = [&] { return c.cancel && !during.isEmpty(); }; // while storing
        EXPECT_EQ(run(c.file).outcome, c.outcome) << c.name;
        // ASSERT, because first() on an empty list is not allowed.
        ASSERT_FALSE(during.isEmpty()) << c.name;
        // A negative size is in KiB: room for the file and what the import adds.
        EXPECT_LE(during.first(), -sqldb::LargeWriteCache::kGrowthKiB) << c.name;
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA cache_size")).toLongLong(), before) << c.name;
    }
}

// A file of many rows builds the indexes of its rows once at the end. However
// the import ends, the file keeps its indexes as they were, and they hold
// every stored row.
TEST_F(CsvImportTest, AFileOfManyRowsLeavesTheFileWithItsIndexes)
{
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Transactions WHEN NEW.Memo = 'boom' "
                        "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    const QStringList before = indexesOf();
    // With no indexes at all the comparisons below would hold without proving anything.
    ASSERT_FALSE(before.isEmpty());
    // Makes rows with amounts that all differ, spread over 300 days, 40 payees and 6 categories.
    // The days run from 1 January to 26 October 2024, so the date filter further down takes in all
    // of them. The memo is set on the last row alone, which puts a failure at the latest possible
    // moment.
    const auto rowsOf = [](int count, const char *lastMemo) {
        QByteArray file;
        for (int i = 0; i < count; ++i)
            file += QStringLiteral("%1,,-%2,Payee %3,%4,Group:Item %5\n")
                        .arg(QDate(2024, 1, 1).addDays(i % 300).toString(QStringLiteral("MM/dd/yyyy")))
                        .arg(i + 1)
                        .arg(i % 40)
                        .arg(i == count - 1 ? QLatin1String(lastMemo) : QLatin1String(""))
                        .arg(i % 6)
                        .toLatin1();
        return file;
    };
    // When the user cancels: not at all, while the indexes are away, or when at least one of them
    // is back.
    enum class Cancel
    {
        Never,
        WhileStoring,
        WhileBuilding,
    };
    struct Case
    {
        const char *name;
        QByteArray file;
        Cancel cancel;
        CsvImport::Result::Outcome outcome;
        // The total in the table and not the rows of this run: nothing is deleted between the
        // cases, so the failed and cancelled ones stay at 3000 and the last import brings 6000.
        int rowsAfter;
    };
    const Case cases[] = {
        {"stored", rowsOf(3000, ""), Cancel::Never, CsvImport::Result::Outcome::Imported, 3000},
        {"failed on the last row", rowsOf(3000, "boom"), Cancel::Never, CsvImport::Result::Outcome::DatabaseError,
         3000},
        {"cancelled while storing", rowsOf(3000, ""), Cancel::WhileStoring, CsvImport::Result::Outcome::Cancelled,
         3000},
        {"cancelled while building the indexes", rowsOf(3000, ""), Cancel::WhileBuilding,
         CsvImport::Result::Outcome::Cancelled, 3000},
        {"stored again", rowsOf(3000, ""), Cancel::Never, CsvImport::Result::Outcome::Imported, 6000},
    };
    // Reads SQLite's own list of the schema, which on this connection also shows changes inside
    // the open transaction.
    const auto transactionIndexes = [this] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                     "tbl_name = 'Transactions'"))
            .toInt();
    };
    for (const Case &c : cases) {
        // -1 means that no row has been stored yet; the cancel callback below uses it to tell
        // reading from storing.
        int indexesWhileStoring = -1;
        // Looks once, at the first stored row: by then the indexes have to be gone.
        settings.progress = [&](int done, int) {
            if (done == 1)
                indexesWhileStoring = transactionIndexes();
        };
        settings.cancelRequested = [&] {
            // Once the rows are stored the indexes are being built (or done).
            return (c.cancel == Cancel::WhileStoring && indexesWhileStoring != -1) ||
                   (c.cancel == Cancel::WhileBuilding && indexesWhileStoring != -1 && transactionIndexes() > 0);
        };
        EXPECT_EQ(run(c.file).outcome, c.outcome) << c.name;
        // 0 shows that the fast way was taken; -1 would mean that no first row was reported.
        EXPECT_EQ(indexesWhileStoring, 0) << c.name;
        EXPECT_EQ(indexesOf(), before) << c.name;
        // SQLite compares the indexes with their tables here, so an index that came back without
        // some of the rows is found.
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok")) << c.name;
        // INDEXED BY makes SQLite use this index or fail, so the count comes through the index and
        // not from a scan of the table.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions INDEXED BY TransactionsAccountDate "
                                        "WHERE AccountID = ? AND TransactionDate >= '2024-01-01'"),
                         {account})
                      .toInt(),
                  c.rowsAfter)
            << c.name;
        // The payee number is i % 40, so each payee has one row in forty: 3000 / 40 = 75, and 150
        // after the second stored import.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions INDEXED BY TransactionsPayee WHERE "
                                        "PayeeID = (SELECT ID FROM Payees WHERE Name = 'Payee 7')"))
                      .toInt(),
                  c.rowsAfter / 40)
            << c.name;
        EXPECT_FALSE(db->inTransaction()) << c.name;
    }
    // Counted over all the cases: a cancelled import is not reported as an error.
    EXPECT_EQ(user->errors.size(), 1); // the failed row's
}
