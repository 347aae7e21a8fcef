// The OFX walk and file import against small statement files: bank, card and
// investment statements read through the online-banking bridge and stored in
// a fresh data file.

#include "importexport/engines/OfxImport.h"

#include "StoreFixture.h"
#include "support/TestFolders.h"

#include "core/Clock.h"
#include "importexport/engines/ImportBounds.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sys/resource.h>

// Lets googletest show a QString as text when a comparison fails, also inside a list. It stands
// outside the unnamed namespace because googletest finds PrintTo by the namespace of the
// argument's type, and QString lives in the global one.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The macro must expand to a string literal, as QStringLiteral takes nothing else; run adds the
// slash and the file's name.
const QString kFixtures = QStringLiteral(OFX_IMPORT_FIXTURES);

// Answers the import's questions from values a test sets beforehand and counts how often each was
// asked. A question without a set answer returns no value, which the import takes as Cancel, so a
// test that forgets an answer sees a cancelled import and not a wrong account.
class ScriptedOfxQuestions final : public OfxImport::OfxImportQuestions
{
public:
    std::optional<int> account;
    // No value cancels the import, while -1 is an answer: go on without linking an account. The
    // brokerage tests use both.
    std::optional<int> transferAccount;
    int accountAsked = 0;
    int transferAsked = 0;
    QStringList accountQuestions; // the statement each account question named

    std::optional<int> ChooseOfxAccount(const OfxImport::StatementSummary &statement) override
    {
        ++accountAsked;
        // Recorded before the answer is given, so the text of a question that ends in Cancel is
        // kept too.
        accountQuestions << OfxImport::DescribeStatement(statement);
        return account;
    }
    std::optional<int> ChooseInvestmentTransferAccount() override
    {
        ++transferAsked;
        return transferAccount;
    }
};

// Shares one data file, one set of scripted answers and one walk context between the imports of a
// test, so that a second import meets the rows the first one left.
class OfxImportTest : public NewDataFile
{
protected:
    // Imports a fixture with a fresh context and an empty id list. The questions' counters and the
    // messages recorded in user are not reset, so over several runs in one test they add up unless
    // the test clears them.
    OfxImport::FileResult run(const QString &fixture)
    {
        ids.clear();
        // A new context also drops known, skipped and proceed of the run before; the pointer to
        // ids is lost with it and has to be set again.
        context = OfxImport::WalkContext();
        context.newTransactionIds = &ids;
        return OfxImport::ImportOfx(kFixtures + u'/' + fixture, *db, questions, context);
    }

    // A null result turns into 0 here; tests that must tell null from 0 read the value through
    // scalar.
    int count(const QString &sql, const sqldb::Params &values = {}) { return scalar(sql, values).toInt(); }

    ScriptedOfxQuestions questions;
    OfxImport::WalkContext context;
    // Filled through the pointer in context. As a member it outlives the import, so a test can
    // read it after run has returned.
    QList<int> ids;
};

// Imports the same statement twice. The first run must find the account by its number and store
// four rows, the second must recognise all four by their FITIDs and store none.
TEST_F(OfxImportTest, BankStatementStoresEachRowWithItsFitIdOnceOnly)
{
    // Created first and without a number, so an import that simply took the first account would be
    // caught by the row count below.
    const int other = givenAccount(QStringLiteral("Savings"));
    const int checking = givenAccount(QStringLiteral("Checking"));
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET LastFourDigits = '555-000 111' WHERE ID = ?"),
                           {checking}, true);

    const OfxImport::FileResult first = run(QStringLiteral("checking.ofx"));
    ASSERT_EQ(first.accountId, checking);
    EXPECT_EQ(questions.accountAsked, 0); // matched by the stored number without its dashes and blanks
    EXPECT_EQ(ids.size(), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ? AND FiTId IS NOT NULL "
                                   "AND Status = 1"),
                    {checking}),
              4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"), {other}), 0);
    // The check number loses its leading zeros; the others keep the type's description.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Number FROM Transactions WHERE FiTId = 'T-2'")).toString(), "1001");
    EXPECT_EQ(scalar(QStringLiteral("SELECT Number FROM Transactions WHERE FiTId = 'T-1'")).toString(),
              "Point of Sale");
    EXPECT_EQ(scalar(QStringLiteral("SELECT Memo FROM Transactions WHERE FiTId = 'T-1'")).toString(),
              "Milk & bread");
    EXPECT_EQ(scalar(QStringLiteral("SELECT TransactionDate FROM Transactions WHERE FiTId = 'T-2'")).toDate(),
              QDate(2024, 2, 29));
    // A zero amount is a withdrawal of 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Withdrawal FROM Transactions WHERE FiTId = 'T-4'")).toDouble(), 0.0);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Deposit FROM Transactions WHERE FiTId = 'T-4'")).isNull());
    // The balance ties the four rows together: a wrong sign or a dropped amount would show here
    // even if the single fields above were right.
    EXPECT_EQ(db->GetAccountBalance(checking, false), Money::fromString(QStringLiteral("1287.50")));

    // Again: every FITID is known (t-3 in another case too), nothing is added.
    const OfxImport::FileResult second = run(QStringLiteral("checking.ofx"));
    EXPECT_EQ(second.accountId, checking);
    EXPECT_TRUE(ids.isEmpty());
    // Rows recognised by their FITID are counted in the context and not listed in ids, so 0 new
    // and 4 known account for the whole statement.
    EXPECT_EQ(context.known, 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 4);
}

// An account's FITIDs are read one way when it holds a good part of the
// data file and another when it holds little of it; either way they are
// its own, letter case ignored.
TEST_F(OfxImportTest, AStatementImportedAgainIsKnownWhetherItsAccountHoldsMuchOrLittleOfTheFile)
{
    const int small = givenAccount(QStringLiteral("Small"));
    const int big = givenAccount(QStringLiteral("Big"));
    // No account has a stored number here, so the scripted answer decides where the statement
    // goes, and changing it sends the same file to the other account.
    questions.account = small;
    ASSERT_EQ(run(QStringLiteral("checking.ofx")).outcome, OfxImport::FileResult::Outcome::Imported);
    ASSERT_EQ(ids.size(), 4);
    // The big account holds one of the statement's FITIDs in another case.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, FiTId) "
                        "VALUES (?, '2024-01-01', 1, 't-1')"),
         {big});
    // With these 40 and the row above, the big account holds 41 of 45 rows and the small one 4,
    // which puts the two on different sides of the choice described above.
    for (int i = 0; i < 40; ++i)
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, FiTId) "
                            "VALUES (?, '2024-01-02', 1, ?)"),
             {big, QStringLiteral("F-%1").arg(i)});

    questions.account = big;
    ASSERT_EQ(run(QStringLiteral("checking.ofx")).outcome, OfxImport::FileResult::Outcome::Imported);
    EXPECT_EQ(ids.size(), 3); // the small account's FITIDs are not the big one's
    EXPECT_EQ(context.known, 1);
    // By now both accounts hold all four FITIDs, the big one has one of them as t-1, so neither
    // import may add a row.
    for (const int account : {big, small}) {
        SCOPED_TRACE(account);
        questions.account = account;
        ASSERT_EQ(run(QStringLiteral("checking.ofx")).outcome, OfxImport::FileResult::Outcome::Imported);
        EXPECT_TRUE(ids.isEmpty());
        EXPECT_EQ(context.known, 4);
    }
    // 4 rows of the small account, 1 + 40 inserted by hand and 3 imported into the big one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 48);
}

// Checks what rules in ImportFilters do to imported rows: which payee and category they give, when
// the category is left out, and what becomes of a payee no rule names.
TEST_F(OfxImportTest, ImportRulesSetPayeeAndCategory)
{
    const int checking = givenAccount(QStringLiteral("Checking"));
    const int savings = givenAccount(QStringLiteral("Savings"));
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Employer')"), true);
    // Has to be read right after the insert, as a later insert would change the last row's id.
    const int employer = static_cast<int>(db->LastRowId());
    // The first matching rule gives both; a rule can match the memo alone.
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES "
                                          "('payroll', ?, ?), ('payroll', -1, -1), ('bread', ?, -1)"),
                           {savings, employer, checking}, true);
    // The account has no stored number, so the import asks once and gets this answer.
    questions.account = checking;
    ASSERT_EQ(run(QStringLiteral("checking.ofx")).accountId, checking);
    EXPECT_EQ(questions.accountAsked, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PayeeID FROM Transactions WHERE FiTId = 't-3'")).toInt(), employer);
    // A category can be the id of another account, here Savings. The second payroll rule holds -1
    // for both values, so a lookup that let a later rule win would fail on this line and the one
    // before.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Transactions WHERE FiTId = 't-3'")).toInt(), savings);
    // Status2 is 1 on this row, which got its category from a rule, and 0 on T-1 below, whose rule
    // gave none.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status2 FROM Transactions WHERE FiTId = 't-3'")).toInt(), 1);
    // A rule naming the account itself leaves no category.
    EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Transactions WHERE FiTId = 'T-1'")).toInt(), -1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status2 FROM Transactions WHERE FiTId = 'T-1'")).toInt(), 0);
    // A new payee is made for the name of the statement.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Payees WHERE Name = 'Landlord'")), 1);
}

// The card's number is stored in groups of four with blanks between, and the statement must still
// find it. No answer is scripted, so if the match failed the question would cancel the import and
// accountId would not be the card's.
TEST_F(OfxImportTest, CardStatementMatchesTheCardNumber)
{
    givenAccount(QStringLiteral("Checking"));
    const int card = givenAccount(QStringLiteral("Card"), 1);
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET LastFourDigits = '4111 2222 3333 4444' WHERE ID = ?"),
                           {card}, true);
    ASSERT_EQ(run(QStringLiteral("card.ofx")).accountId, card);
    // Without a check number, the description of the transaction's type is stored as the number,
    // as with Point of Sale in the bank statement.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Number FROM Transactions WHERE FiTId = 'CC-1'")).toString(), "Debit");
    EXPECT_EQ(db->GetAccountBalance(card, false), Money::fromString(QStringLiteral("254.01")));
}

// Imports a brokerage statement into an empty account and compares the result with the holdings
// and the cash that the statement itself reports. This checks quantities, fees and cash together,
// then the same file is imported again to show that nothing is doubled.
TEST_F(OfxImportTest, InvestmentHoldingsAndCashMatchTheStatementsPositions)
{
    const int checking = givenAccount(QStringLiteral("Checking"));
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
    questions.account = brokerage;
    // Set although no question is expected: an unwanted question would then be answered and show
    // up in transferAsked, where a missing answer would end the import as cancelled.
    questions.transferAccount = checking;
    ASSERT_EQ(run(QStringLiteral("investment_from_nothing.ofx")).accountId, brokerage);
    // Every trade is paid from the account's cash and the opening deposit is
    // a bank transaction of the account itself: nothing asks for another account.
    EXPECT_EQ(questions.transferAsked, 0);
    // An entry the walk does not store is listed by its type and date, so the user can be told
    // what was left out.
    EXPECT_EQ(context.skipped, QStringList{QStringLiteral("JRNLFUND 02/20/2024")});

    // Positions (INVPOSLIST): AAPL 6, VTI 20.5; AVAILCASH 7167.50.
    const QString holdings = QStringLiteral(
        "SELECT SUM(CASE WHEN t.InvestmentAction = 1 THEN -t.InvestmentQuantity ELSE t.InvestmentQuantity END) "
        "FROM Transactions t JOIN Investments i ON i.ID = t.InvestmentID WHERE i.Symbol = ? AND "
        "t.InvestmentAction IN (0, 1, 3)");
    // The query above adds the quantities of actions 0 and 3 and subtracts those of action 1; the
    // sum must be the position the statement reports.
    EXPECT_DOUBLE_EQ(scalar(holdings, {QStringLiteral("AAPL")}).toDouble(), 6.0);
    EXPECT_DOUBLE_EQ(scalar(holdings, {QStringLiteral("VTI")}).toDouble(), 20.5);
    EXPECT_EQ(db->GetAccountBalance(brokerage, false), Money::fromString(QStringLiteral("7167.50")));
    // The trades were paid from the brokerage's own cash, so Checking must still stand at zero.
    EXPECT_EQ(db->GetAccountBalance(checking, false), Money());
    // Fees come from the totals: 10 x 150 + 5 = 1505, 4 x 160 - 5 = 635.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT InvestmentFee FROM Transactions WHERE FiTId = 'I-2'")).toDouble(),
                     5.0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT InvestmentFee FROM Transactions WHERE FiTId = 'I-4'")).toDouble(),
                     5.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Investments")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Investments WHERE Symbol = 'VTI'")).toString(), "VTI");

    // Again: nothing new, no question for records already held, no new security.
    questions.transferAsked = 0;
    ASSERT_EQ(run(QStringLiteral("investment_from_nothing.ofx")).accountId, brokerage);
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(questions.transferAsked, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Investments")), 2);
}

// Follows the order in which a security is looked up: by ticker, by CUSIP, and a new row when
// neither is found. The expected ids are the places of the rows, 1 for Apple and 2 for Total.
TEST_F(OfxImportTest, ExistingSecurityIsFoundByTickerInAnyCaseThenByCusip)
{
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES ('Apple', 'aapl'), "
                                          "('Total', '922908769')"),
                           true);
    EXPECT_EQ(OfxImport::FindOrAddSecurity(*db, QStringLiteral("AAPL"), QStringLiteral("037833100")), 1);
    // No row has the ticker VTI, but the CUSIP stands in the second row's Symbol, so that row is
    // found and no new one is made.
    EXPECT_EQ(OfxImport::FindOrAddSecurity(*db, QStringLiteral("VTI"), QStringLiteral("922908769")), 2);
    // The text matches the second row's Name, as its Symbol is the CUSIP: a ticker is compared
    // with names too, letter case ignored.
    EXPECT_EQ(OfxImport::FindOrAddSecurity(*db, QStringLiteral("total"), QString()), 2);
    // Id 3 also shows that the three calls before added no row. Without a ticker, the CUSIP is
    // stored as the symbol.
    EXPECT_EQ(OfxImport::FindOrAddSecurity(*db, QString(), QStringLiteral("000000001")), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Symbol FROM Investments WHERE ID = 3")).toString(), "000000001");
}

// Stops an import in two ways after rows have been walked, by a cancelled question and by proceed
// answering false, and checks that the data file holds nothing of it afterwards.
TEST_F(OfxImportTest, CancelledTransferQuestionOrWalkStoresNothing)
{
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
    // The transfer account is left unset, so the question for it comes back without a value and
    // cancels the import.
    questions.account = brokerage;
    // The trade paid from outside asks, after three bank lines were walked.
    const OfxImport::FileResult cancelled = run(QStringLiteral("brokerage_cash.ofx"));
    EXPECT_EQ(cancelled.accountId, -1);
    EXPECT_EQ(cancelled.outcome, OfxImport::FileResult::Outcome::Cancelled);
    EXPECT_EQ(questions.transferAsked, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);

    // A failure in the middle of the walk rolls back the rows before it.
    const int checking = givenAccount(QStringLiteral("Checking"));
    questions.account = checking;
    ids.clear();
    context = OfxImport::WalkContext();
    context.newTransactionIds = &ids;
    // Goes on for the indexes 0 and 1 and stops at 2, so there are rows before the stop that have
    // to be taken back.
    context.proceed = [](int index, int) { return index < 2; };
    EXPECT_EQ(OfxImport::ImportOfx(kFixtures + QStringLiteral("/checking.ofx"), *db, questions, context).accountId,
              -1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
    // Payees made for the walked rows belong to the same import and must go with them, or a
    // cancelled import would leave names behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Payees WHERE Name = 'Corner Shop'")), 0);
}

// Cancelling the account question is the user's decision and not a failure: the result says
// cancelled, and no error is recorded.
TEST_F(OfxImportTest, AccountChoiceCancelledStoresNothing)
{
    givenAccount(QStringLiteral("Checking"));
    const OfxImport::FileResult result = run(QStringLiteral("checking.ofx"));
    EXPECT_EQ(result.accountId, -1);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(questions.accountAsked, 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
    EXPECT_TRUE(user->errors.isEmpty());
}

// A missing file and a damaged one are both refused with one error, whose text has a heading and
// below it the distinct reasons.
TEST_F(OfxImportTest, UnreadableFileIsRefusedWithALinePerKind)
{
    const QString missing = QDir(newTestFolder()).filePath(QStringLiteral("missing.ofx"));
    const QString damaged = QDir(newTestFolder()).filePath(QStringLiteral("damaged.qfx"));
    QFile out(damaged);
    // The text breaks off inside an amount that is no number, with its elements left open.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST><STMTTRN><TRNAMT>abc");
    // Closing writes out the buffered bytes; without it the import could find an empty file, as
    // out lives until the end of the test.
    out.close();
    for (const QString &file : {missing, damaged}) {
        SCOPED_TRACE(file.toStdString());
        // Errors add up over the loop; cleared here, the one at index 0 belongs to this file.
        user->errors.clear();
        ids.clear();
        const OfxImport::FileResult result = OfxImport::ImportOfx(file, *db, questions, context);
        EXPECT_EQ(result.accountId, -1);
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_TRUE(user->errors.at(0).message.startsWith(QStringLiteral("Error reading import file:\n")));
        // One line per distinct error: the kinds that fail alike are not repeated.
        const QStringList lines = user->errors.at(0).message.split(u'\n').mid(1);
        EXPECT_FALSE(lines.isEmpty());
        // A set keeps equal lines once, so it is as large as the list exactly when no line is
        // repeated.
        EXPECT_EQ(QSet<QString>(lines.cbegin(), lines.cend()).size(), lines.size()) << user->errors.at(0).message.toStdString();
        EXPECT_EQ(user->errors.at(0).location, "ReadOfxFile");
    }
    EXPECT_EQ(questions.accountAsked, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
}

// A statement with a value far past any field (here half a gigabyte, from a
// sparse file) is refused quickly, before the bridge reads it, and so is one
// whose payee name is just too long.
TEST_F(OfxImportTest, HugeFilesAndOverlongValuesAreRefusedBeforeTheyAreRead)
{
    // The fixture serves as a template: both files made below differ from a good statement in one
    // payee name.
    const QByteArray statement = fileBytes(kFixtures + QStringLiteral("/checking.ofx"));
    ASSERT_FALSE(statement.isEmpty());
    const QString folder = newTestFolder();
    const QString huge = QDir(folder).filePath(QStringLiteral("huge.ofx"));
    {
        QFile out(huge);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The 6 is the length of <NAME>: the file is cut right after the tag, so what follows is
        // the start of a value.
        out.write(statement.left(statement.indexOf("<NAME>Corner Shop") + 6));
        // Growing the file fills it with zero bytes, so the open name runs on to the end: 500
        // times 2 to the 20th bytes, the 500 MB the message must give.
        ASSERT_TRUE(out.resize(qint64(500) << 20));
    }
    givenAccount(QStringLiteral("Checking"));
    // The import below is timed as a whole; five seconds leave room for a slow machine while a
    // full read and parse of the file should not fit.
    ids.clear();
    QElapsedTimer clock;
    clock.start();
    const OfxImport::FileResult tooLarge = OfxImport::ImportOfx(huge, *db, questions, context);
    EXPECT_LT(clock.elapsed(), 5000);
    rusage usage {};
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &usage), 0);
    // Linux gives the peak in kilobytes and for the whole life of the process. 200 MB lies well
    // below the file's 500, so loading it whole would break the bound; memory used by tests that
    // ran before in the same process counts too.
    EXPECT_LT(usage.ru_maxrss, 200L * 1024) << "kilobytes at the peak";
    EXPECT_EQ(tooLarge.accountId, -1);
    EXPECT_TRUE(tooLarge.message.startsWith(QStringLiteral("The file is 500 MB"))) << tooLarge.message.toStdString();

    const QString longName = QDir(folder).filePath(QStringLiteral("long.ofx"));
    {
        QByteArray bytes = statement;
        // One character past the bound, the smallest length that must be refused.
        bytes.replace("<NAME>Landlord", "<NAME>" + QByteArray(ImportBounds::kMostFieldLength + 1, 'L'));
        QFile out(longName);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const OfxImport::FileResult tooLong = OfxImport::ImportOfx(longName, *db, questions, context);
    EXPECT_EQ(tooLong.accountId, -1);
    // The message names the line of the file on which the long name stands, 17.
    EXPECT_EQ(tooLong.message, ImportBounds::FieldTooLongMessage(17));
    // Two messages, one for each refused file in the order of the imports, so index 1 is the long
    // name's.
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_EQ(user->messages.at(1).text, tooLong.message);
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(questions.accountAsked, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
}

// The first transaction is fine and the second has an amount of twenty digits before the point.
// The whole file is refused, so the good row must not be stored either.
TEST_F(OfxImportTest, AnAmountBeyondWhatTheProgramHoldsRefusesTheFile)
{
    const int checking = givenAccount(QStringLiteral("Checking"));
    // The stored number matches the statement's, so no account question comes in between.
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '555000111' WHERE ID = ?"), {checking});
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("huge.ofx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
               "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
               "<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>555000111"
               "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><DTSTART>20240101<DTEND>20240131\n"
               "<STMTTRN><TRNTYPE>POS<DTPOSTED>20240105<TRNAMT>-12.50<FITID>T-1<NAME>Shop</STMTTRN>\n"
               "<STMTTRN><TRNTYPE>DEP<DTPOSTED>20240106<TRNAMT>12345678901234567890.00<FITID>T-2<NAME>Big</STMTTRN>\n"
               "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
    // The file object lives on until the end of the test, so it is closed here to write out its
    // buffer before the import reads the path.
    file.close();
    ids.clear();
    context = OfxImport::WalkContext();
    context.newTransactionIds = &ids;
    const OfxImport::FileResult result = OfxImport::ImportOfx(path, *db, questions, context);
    EXPECT_EQ(result.outcome, OfxImport::FileResult::Outcome::Refused);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(result.message, user->messages[0].text);
    // The refusal names both the amount as it stands in the file and the transaction's FITID, so
    // the user can find the row.
    EXPECT_TRUE(result.message.contains(QStringLiteral("12345678901234567890.00"))) << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("\"T-2\""))) << result.message.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
    // Neither the caller's id list nor the result may name rows that were not kept.
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_TRUE(result.accounts.isEmpty());
}

// An empty statement ends as Imported with accountId -1 and 0 rows. Code that reads accountId
// alone would take this for a refusal or a Cancel; the outcome tells them apart.
TEST_F(OfxImportTest, StatementWithoutTransactionsIsNothingNewNotAnError)
{
    givenAccount(QStringLiteral("Checking"));
    const OfxImport::FileResult result = run(QStringLiteral("empty.ofx"));
    EXPECT_EQ(result.outcome, OfxImport::FileResult::Outcome::Imported);
    EXPECT_EQ(result.accountId, -1);
    EXPECT_EQ(result.stored, 0);
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_EQ(questions.accountAsked, 0); // nothing to store, no account needed
}

// One file with a statement for each of four accounts. Every row must reach the account whose
// number its statement carries, and a FITID counts as known within one account, not over the whole
// file.
TEST_F(OfxImportTest, EveryStatementOfTheFileGoesToItsOwnAccount)
{
    // Bank statements side by side and in two wrappers, the first one empty,
    // and a card statement beside them.
    const auto account = [this](const QString &name, const QString &number, int type = 0) {
        const int id = givenAccount(name, type);
        exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = ? WHERE ID = ?"), {number, id});
        return id;
    };
    // Its statement has no transactions, so this account must receive nothing and be missing from
    // the result's list of accounts.
    const int empty = account(QStringLiteral("Checking"), QStringLiteral("111"));
    const int savings = account(QStringLiteral("Savings"), QStringLiteral("222"));
    const int joint = account(QStringLiteral("Joint"), QStringLiteral("333"));
    const int card = account(QStringLiteral("Card"), QStringLiteral("4444"), 1);

    const OfxImport::FileResult result = run(QStringLiteral("several_statements.ofx"));
    ASSERT_EQ(result.outcome, OfxImport::FileResult::Outcome::Imported);
    EXPECT_EQ(questions.accountAsked, 0);
    // 2 for Savings, 1 for Joint and 1 for the card; the same 4 are listed in ids.
    EXPECT_EQ(result.stored, 4);
    EXPECT_EQ(ids.size(), 4);
    const auto rowsOf = [this](int id) {
        return count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"), {id});
    };
    EXPECT_EQ(rowsOf(empty), 0);
    EXPECT_EQ(rowsOf(savings), 2);
    EXPECT_EQ(rowsOf(joint), 1); // its FITID S-1 is also one of the savings account's
    EXPECT_EQ(rowsOf(card), 1);
    EXPECT_EQ(db->GetAccountBalance(savings, false), Money::fromString(QStringLiteral("501.25")));
    EXPECT_EQ(db->GetAccountBalance(card, false), Money::fromString(QStringLiteral("-42.10")));
    // Each account's new rows for its duplicate check.
    ASSERT_EQ(result.accounts.size(), 3);
    QList<int> receivers;
    for (const OfxImport::FileResult::Received &received : result.accounts) {
        receivers << received.accountId;
        EXPECT_EQ(received.newIds.size(), rowsOf(received.accountId));
    }
    // The entries stand in the order of creation used above, with the empty account left out. The
    // extra parentheses keep the commas of the list from being read as further macro arguments.
    EXPECT_EQ(receivers, (QList<int>{savings, joint, card}));

    // Again: every account already holds its rows.
    const OfxImport::FileResult again = run(QStringLiteral("several_statements.ofx"));
    EXPECT_EQ(again.outcome, OfxImport::FileResult::Outcome::Imported);
    EXPECT_EQ(again.stored, 0);
    // known adds up over all statements of the file, so it equals the number stored the first
    // time.
    EXPECT_EQ(context.known, 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 4);
}

// Two long statements of one account whose rows overlap: the second finds
// the first one's FITIDs, however the indexes of the rows are built, and the
// file keeps its indexes whether the import is stored or cancelled.
TEST_F(OfxImportTest, LongStatementsOfOneAccountFindEachOthersRowsAndKeepTheIndexes)
{
    const int checking = givenAccount(QStringLiteral("Checking"));
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '111' WHERE ID = ?"), {checking});
    // Builds a statement with the FITIDs F<first> to F<first + count - 1>. The other values derive
    // from the number, so a FITID has the same date, amount and payee in whichever statement it
    // stands; the dates lie within 700 days from 2020-01-01.
    const auto statement = [](int first, int count) {
        QByteArray text = "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>021000021<ACCTID>111<ACCTTYPE>CHECKING"
                          "</BANKACCTFROM><BANKTRANLIST><DTSTART>20200101<DTEND>20241231\n";
        for (int i = first; i < first + count; ++i)
            text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>" +
                    QDate(2020, 1, 1).addDays(i % 700).toString(QStringLiteral("yyyyMMdd")).toLatin1() +
                    "<TRNAMT>-" + QByteArray::number(1 + i % 90) + ".00<FITID>F" + QByteArray::number(i) +
                    "<NAME>Payee " + QByteArray::number(i % 30) + "</STMTTRN>\n";
        return text + "</BANKTRANLIST></STMTRS>\n";
    };
    // A file of the statements given, in the folder of a new name.
    const auto ofxFile = [](const QString &name, const QByteArray &statements) {
        const QString path = QDir(newTestFolder()).filePath(name);
        QFile out(path);
        const QByteArray text =
            "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
            "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
            "<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n" +
            statements + "</STMTTRNRS></BANKMSGSRSV1></OFX>\n";
        // An empty path tells the caller that opening or writing failed. The lambda returns a
        // value, so it cannot use ASSERT, and its callers check the path instead.
        return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() ? path : QString();
    };
    // The first statement holds F0 to F2499, the second F1250 to F3749: 5000 rows, of which 1250
    // stand in both, leaving 3750 different ones.
    const QString file = ofxFile(QStringLiteral("long.ofx"), statement(0, 2500) + statement(1250, 2500));
    ASSERT_FALSE(file.isEmpty());
    // Taken before the first import, this is what the list of indexes must be again after each
    // one, stored or cancelled.
    const QStringList before = indexesOf();
    ASSERT_FALSE(before.isEmpty());
    // An import of path whose user goes on while goOn says so.
    const auto importGoingOn = [&](const QString &path, const std::function<bool(int, int)> &goOn) {
        ids.clear();
        context = OfxImport::WalkContext();
        context.newTransactionIds = &ids;
        context.proceed = goOn;
        return OfxImport::ImportOfx(path, *db, questions, context);
    };
    const auto import = [&](int cancelAt) {
        // Goes on until the index equals cancelAt; no row has the index -1, so import(-1) runs to
        // the end.
        return importGoingOn(file, [cancelAt](int index, int) { return index != cancelAt; });
    };

    const OfxImport::FileResult first = import(-1);
    ASSERT_EQ(first.outcome, OfxImport::FileResult::Outcome::Imported);
    EXPECT_EQ(first.stored, 3750);
    // The rows of the overlap, found while the first statement's rows are still part of the same
    // import.
    EXPECT_EQ(context.known, 1250);
    EXPECT_EQ(indexesOf(), before);
    // SQLite's check also compares the indexes with their tables; a row missing from an index
    // would give something other than ok.
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // INDEXED BY makes SQLite use this index or fail, so the count is read through it and shows
    // that the new rows are entered there.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions INDEXED BY TransactionsAccountDate "
                                   "WHERE AccountID = ? AND TransactionDate >= '2020-01-01'"),
                    {checking}),
              3750);

    // A Cancel in the second statement takes back the first one's as well.
    exec(QStringLiteral("DELETE FROM Transactions WHERE FiTId >= 'F3'"));
    const int held = count(QStringLiteral("SELECT COUNT(*) FROM Transactions"));
    // The index runs on over both statements: the first has 0 to 2499, so 4000 lies in the second,
    // after the first one's missing rows were walked.
    EXPECT_EQ(import(4000).outcome, OfxImport::FileResult::Outcome::Cancelled);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), held);
    EXPECT_EQ(indexesOf(), before);

    const OfxImport::FileResult again = import(-1);
    // Only the missing rows are stored, 3750 - 2223 = 1527.
    EXPECT_EQ(again.stored, 3750 - held);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 3750);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT FiTId) FROM Transactions")), 3750);
    EXPECT_EQ(indexesOf(), before);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

    // A Cancel pressed after the last row, while the indexes of the new rows
    // are built (more new rows than the file has ever held), takes everything
    // back too.
    const QString fresh = ofxFile(QStringLiteral("fresh.ofx"), statement(10000, 12000));
    ASSERT_FALSE(fresh.isEmpty());
    // True for the index of every row and false once the index reaches the total, which is when
    // the rows are done and only the work after them is left.
    EXPECT_EQ(importGoingOn(fresh, [](int index, int total) { return index < total; }).outcome,
              OfxImport::FileResult::Outcome::Cancelled);
    // The 3750 rows of the imports before remain, and none of the 12000.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 3750);
    EXPECT_EQ(indexesOf(), before);
    EXPECT_TRUE(user->errors.isEmpty());
}

// Three statements need an account. The first import cancels at the third question, the second
// answers all three with the same account, which brings two statements with a common FITID
// together.
TEST_F(OfxImportTest, UnmatchedStatementsAreAskedForBeforeAnythingIsStored)
{
    const int checking = givenAccount(QStringLiteral("Checking"));
    // No number matches: each statement with transactions asks; a cancel
    // at the last question stores nothing.
    questions.account = checking;
    int asked = 0;
    // Answers the first two questions and cancels the third. The scripted class cannot do this, as
    // it gives the same answer each time.
    struct CancelThird final : OfxImport::OfxImportQuestions
    {
        int &asked;
        int account;
        CancelThird(int &a, int id) : asked(a), account(id) {}
        std::optional<int> ChooseOfxAccount(const OfxImport::StatementSummary &) override
        {
            // Counts before comparing: the calls numbered 1 and 2 get the account, the third gets
            // no value.
            return ++asked < 3 ? std::optional<int>(account) : std::nullopt;
        }
        std::optional<int> ChooseInvestmentTransferAccount() override { return std::nullopt; }
    } cancelThird(asked, checking);
    context = OfxImport::WalkContext();
    context.newTransactionIds = &ids;
    const OfxImport::FileResult cancelled =
        OfxImport::ImportOfx(kFixtures + QStringLiteral("/several_statements.ofx"), *db, cancelThird, context);
    EXPECT_EQ(cancelled.outcome, OfxImport::FileResult::Outcome::Cancelled);
    EXPECT_EQ(asked, 3);
    // Two answers had been given by then, yet no row may be stored for them.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);

    const OfxImport::FileResult all = run(QStringLiteral("several_statements.ofx"));
    // The first import asked the other object, so this counter holds the second import's questions
    // alone.
    EXPECT_EQ(questions.accountAsked, 3);
    EXPECT_EQ(all.accountId, checking);
    // S-1 of the second bank statement is known by then: the same account.
    EXPECT_EQ(all.stored, 3);
    EXPECT_EQ(context.known, 1);
    // Each question names its statement: the user answers for a statement,
    // not for a place in a row of identical questions.
    EXPECT_EQ(questions.accountQuestions,
              (QStringList{
                  QStringLiteral("Bank statement of the account ending in 222, in USD, from 02/01/2024 to 02/29/2024"),
                  QStringLiteral("Bank statement of the account ending in 333, in USD, from 02/01/2024 to 02/29/2024"),
                  QStringLiteral("Credit card statement of the account ending in 4444, in USD, from 02/01/2024 to "
                                 "02/29/2024")}));
}

// Statements that match no account, told apart by what their questions say:
// the account number's last four digits, the currency and the period, which a
// statement without dates of its own takes from its transactions.
TEST_F(OfxImportTest, EachAccountQuestionNamesItsStatement)
{
    // One account takes both statements, so the two questions can differ only by what they say of
    // the statement.
    const int checking = givenAccount(QStringLiteral("Checking"));
    const QString file = QDir(newTestFolder()).filePath(QStringLiteral("two.ofx"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The first statement has a currency in small letters, a number with leading zeros and an
        // end date with a time. The second has a number of three digits and no period, with its
        // transactions out of date order.
        out.write("<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                  "<STMTRS><CURDEF>usd<BANKACCTFROM><ACCTID>00012345678<ACCTTYPE>CHECKING</BANKACCTFROM>"
                  "<BANKTRANLIST><DTSTART>20240301<DTEND>20240331120000"
                  "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240305<TRNAMT>-1<FITID>X1</STMTTRN></BANKTRANLIST></STMTRS>"
                  "<STMTRS><CURDEF>CAD<BANKACCTFROM><ACCTID>987</BANKACCTFROM><BANKTRANLIST>"
                  "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240410<TRNAMT>-2<FITID>Y1</STMTTRN>"
                  "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240402<TRNAMT>-3<FITID>Y2</STMTTRN>"
                  "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>");
    }
    questions.account = checking; // kept in USD
    // Queued before the import, which takes the answer when it meets a statement in CAD for an
    // account in USD.
    user->answers.enqueue(0); // import the Canadian statement all the same
    context = OfxImport::WalkContext();
    context.newTransactionIds = &ids;
    const OfxImport::FileResult result = OfxImport::ImportOfx(file, *db, questions, context);
    EXPECT_EQ(result.outcome, OfxImport::FileResult::Outcome::Imported);
    // The number 00012345678 is shown as 5678 and 987 as it is. The second period runs from the
    // earliest to the latest transaction, 04/02 to 04/10, although the file has them the other way
    // round.
    EXPECT_EQ(questions.accountQuestions,
              (QStringList{
                  QStringLiteral("Bank statement of the account ending in 5678, in USD, from 03/01/2024 to 03/31/2024"),
                  QStringLiteral("Bank statement of the account ending in 987, in CAD, from 04/02/2024 to 04/10/2024")}));
}

// Two cards whose numbers end alike, in one currency and one period: their
// questions must not read alike, or the user may give each card the other's
// statement. What tells them apart is added: more digits where they differ
// within a few, the number of transactions and their total.
TEST_F(OfxImportTest, StatementsThatWouldReadAlikeAreToldApart)
{
    // The period and currency are fixed here, so the cases below can differ in the number and the
    // transactions alone.
    const auto cardStatement = [](const char *number, const QByteArray &transactions) {
        return "<CCSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><CCSTMTRS><CURDEF>USD<CCACCTFROM>"
               "<ACCTID>" + QByteArray(number) + "</CCACCTFROM><BANKTRANLIST><DTSTART>20240301<DTEND>20240331"
               + transactions + "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS>";
    };
    // -20.00 and -10.00 give the -30.00 in the expected texts. This is the first statement of
    // every case.
    const QByteArray twoRows = "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240305<TRNAMT>-20.00<FITID>A1</STMTTRN>"
                               "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240306<TRNAMT>-10.00<FITID>A2</STMTTRN>";
    const QByteArray oneRow = "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240307<TRNAMT>-12.50<FITID>B1</STMTTRN>";
    const struct
    {
        const char *name;
        const char *first;
        const char *second;
        QByteArray secondRows;
        // The cases take away one difference after another: first a fifth digit tells the cards
        // apart, then count and total, then the first transaction, and at last only the place in
        // the file. A later detail is expected only where the earlier ones leave the texts alike.
        QStringList expected;
    } cases[] = {
        {"numbers differing in the fifth digit", "4111222233331111", "5500000000001111", oneRow,
         {QStringLiteral("Credit card statement of the account ending in 31111, in USD, from 03/01/2024 to "
                         "03/31/2024, 2 transactions totalling -30.00"),
          QStringLiteral("Credit card statement of the account ending in 01111, in USD, from 03/01/2024 to "
                         "03/31/2024, 1 transaction totalling -12.50")}},
        {"numbers differing only far from their end", "4000000000001111", "5000000000001111", oneRow,
         {QStringLiteral("Credit card statement of the account ending in 1111, in USD, from 03/01/2024 to "
                         "03/31/2024, 2 transactions totalling -30.00"),
          QStringLiteral("Credit card statement of the account ending in 1111, in USD, from 03/01/2024 to "
                         "03/31/2024, 1 transaction totalling -12.50")}},
        // Alike in count and total: each names its first transaction, which
        // the user can find on the card's own statement.
        {"two statements alike but for their transactions", "4111222233331111", "4111222233331111",
         "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240307<TRNAMT>-20.00<FITID>B1<NAME>Corner Bakery</STMTTRN>"
         "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240308<TRNAMT>-10.00<FITID>B2</STMTTRN>",
         {QStringLiteral("Credit card statement of the account ending in 1111, in USD, from 03/01/2024 to "
                         "03/31/2024, 2 transactions totalling -30.00, the first on 03/05/2024, -20.00"),
          QStringLiteral("Credit card statement of the account ending in 1111, in USD, from 03/01/2024 to "
                         "03/31/2024, 2 transactions totalling -30.00, the first on 03/07/2024, Corner Bakery, "
                         "-20.00")}},
        // Nothing the user can see tells them apart: their place in the file.
        {"two statements alike in all", "4111222233331111", "4111222233331111",
         "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240305<TRNAMT>-20.00<FITID>B1</STMTTRN>"
         "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240308<TRNAMT>-10.00<FITID>B2</STMTTRN>",
         {QStringLiteral("Credit card statement of the account ending in 1111, in USD, from 03/01/2024 to "
                         "03/31/2024, 2 transactions totalling -30.00, the first on 03/05/2024, -20.00, 1 of 2 "
                         "alike in the file"),
          QStringLiteral("Credit card statement of the account ending in 1111, in USD, from 03/01/2024 to "
                         "03/31/2024, 2 transactions totalling -30.00, the first on 03/05/2024, -20.00, 2 of 2 "
                         "alike in the file")}},
    };
    const int card = givenAccount(QStringLiteral("Card"), 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QDir(newTestFolder()).filePath(QStringLiteral("cards.ofx"));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("<OFX><CREDITCARDMSGSRSV1>" + cardStatement(c.first, twoRows)
                      + cardStatement(c.second, c.secondRows) + "</CREDITCARDMSGSRSV1></OFX>");
        }
        // A new object empties the list of questions, which is compared whole below.
        questions = ScriptedOfxQuestions();
        questions.account = card;
        ids.clear();
        context = OfxImport::WalkContext();
        context.newTransactionIds = &ids;
        // Both statements go to the one card; an assertion is used because the questions mean
        // little if the import stopped early.
        ASSERT_EQ(OfxImport::ImportOfx(file, *db, questions, context).outcome,
                  OfxImport::FileResult::Outcome::Imported);
        EXPECT_EQ(questions.accountQuestions, c.expected);
        // The next case uses the FITIDs A1 and A2 again, which would otherwise be known rows of
        // this card.
        exec(QStringLiteral("DELETE FROM Transactions"));
    }
}

// Checks the description alone, without an import, for statements that lack some of their details:
// a missing part is left out together with its words.
TEST(OfxStatementDescription, NamesKindNumberCurrencyAndPeriod)
{
    using OfxImport::StatementKind;
    struct Case
    {
        StatementKind kind;
        QString number, currency;
        QDate start, end;
        const char *expected;
    };
    const QDate march(2024, 3, 1), april(2024, 4, 30);
    // Blanks around the number are dropped before the last four digits are taken, and X9 is
    // shorter than four and shown whole. With an end date alone the text says up to, with a start
    // date alone it says from, and with neither the period is left out.
    const Case cases[] = {
        {StatementKind::Card, QStringLiteral(" 4111222233334444 "), QStringLiteral("EUR"), march, april,
         "Credit card statement of the account ending in 4444, in EUR, from 03/01/2024 to 04/30/2024"},
        {StatementKind::Investment, QStringLiteral("X9"), QString(), QDate(), april,
         "Investment statement of the account ending in X9, up to 04/30/2024"},
        {StatementKind::Bank, QString(), QStringLiteral("USD"), march, QDate(),
         "Bank statement without an account number, in USD, from 03/01/2024"},
        {StatementKind::Bank, QStringLiteral("12345"), QString(), QDate(), QDate(),
         "Bank statement of the account ending in 2345"},
    };
    for (const Case &c : cases) {
        OfxImport::StatementSummary statement;
        statement.kind = c.kind;
        statement.number = c.number;
        statement.currency = c.currency;
        statement.start = c.start;
        statement.end = c.end;
        EXPECT_EQ(OfxImport::DescribeStatement(statement), QString::fromUtf8(c.expected));
    }
}

// Imports one brokerage statement twice, with different answers to the transfer question. Only the
// trade B-4 may depend on the answer; the bank lines B-1 to B-3 must come out the same.
TEST_F(OfxImportTest, BankLinesOfABrokerageMoveItsOwnCash)
{
    const int checking = givenAccount(QStringLiteral("Checking"));
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
    // With the number stored, the account question is not asked, and run needs no scripted
    // account.
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '90009' WHERE ID = ?"), {brokerage});
    // Interest, a fee and a card purchase stay in the brokerage whatever the
    // user answers for the trade paid from outside: linking it is a choice.
    struct Case
    {
        int transferAnswer;
        // The amount taken out of Checking, written without its sign; the check at the end of the
        // loop negates it.
        double checkingBalance;
        QVariant buyCategory;
    };
    // -1 means no linked account: the trade has no category and Checking stays at 0. With Checking
    // as the answer, the trade's category is that account and its 200 come from there.
    const Case cases[] = {{-1, 0.0, QVariant()}, {checking, 200.0, QVariant(checking)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transferAnswer);
        // The second case imports the same FITIDs, which would be known and not stored again if
        // the first case's rows were still there.
        exec(QStringLiteral("DELETE FROM Transactions"));
        questions.transferAsked = 0;
        questions.transferAccount = c.transferAnswer;
        ASSERT_EQ(run(QStringLiteral("brokerage_cash.ofx")).accountId, brokerage);
        // One question, for the trade; the bank lines ask nothing.
        EXPECT_EQ(questions.transferAsked, 1);
        const QString row = QStringLiteral("SELECT InvestmentAction, Deposit, Withdrawal, CategoryID, Status2 "
                                           "FROM Transactions WHERE FiTId = ?");
        const struct
        {
            const char *fitId;
            int action;
            QVariant deposit, withdrawal;
        } lines[] = {{"B-1", 7, 3.2, QVariant()}, {"B-2", 6, QVariant(), 5.0}, {"B-3", 6, QVariant(), 18.75}};
        // The interest has a deposit and no withdrawal, the two charges the reverse, each with its
        // own action number.
        for (const auto &line : lines) {
            SCOPED_TRACE(line.fitId);
            RecordSetPtr rs = db->SqlSelectFailsafe(row, {QString::fromLatin1(line.fitId)});
            ASSERT_FALSE(rs->eof());
            EXPECT_EQ(rs->fieldAt(0).integerValue(), line.action);
            // Null is compared before the value, since an empty QVariant reads as 0 and a stored 0
            // would otherwise pass for no value.
            EXPECT_EQ(rs->fieldAt(1).isNull(), line.deposit.isNull());
            EXPECT_EQ(rs->fieldAt(2).isNull(), line.withdrawal.isNull());
            if (!line.deposit.isNull()) {
                EXPECT_DOUBLE_EQ(rs->fieldAt(1).doubleValue(), line.deposit.toDouble());
            }
            if (!line.withdrawal.isNull()) {
                EXPECT_DOUBLE_EQ(rs->fieldAt(2).doubleValue(), line.withdrawal.toDouble());
            }
            // No category means that no other account is linked, which is what keeps the money in
            // the brokerage.
            EXPECT_TRUE(rs->fieldAt(3).isNull());
            EXPECT_EQ(rs->fieldAt(4).integerValue(), 0);
        }
        const QVariant buyCategory = scalar(QStringLiteral("SELECT CategoryID FROM Transactions WHERE FiTId = 'B-4'"));
        EXPECT_EQ(buyCategory.isNull(), c.buyCategory.isNull());
        if (!c.buyCategory.isNull()) {
            EXPECT_EQ(buyCategory.toInt(), c.buyCategory.toInt());
        }
        // For the first case this compares with -0.0, which equals 0.0, so no special handling is
        // needed.
        EXPECT_EQ(db->GetAccountBalance(checking, false).toDouble(), -c.checkingBalance);
    }
}

// Runs one CAD statement three times: cancelled at the currency question, imported in spite of it,
// and then without a question once the account itself is kept in CAD.
TEST_F(OfxImportTest, StatementInAnotherCurrencyAsksBeforeStoring)
{
    const int checking = givenAccount(QStringLiteral("Checking")); // USD
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '777' WHERE ID = ?"), {checking});

    // The answer is the position of the button, 1 for Cancel and 0 for Import, and must be queued
    // before the import asks.
    user->answers.enqueue(1); // Cancel
    const OfxImport::FileResult refused = run(QStringLiteral("cad_checking.ofx"));
    EXPECT_EQ(refused.outcome, OfxImport::FileResult::Outcome::Cancelled);
    ASSERT_EQ(user->questions.size(), 1);
    // The question has to name both currencies and the account, or the user could not tell what
    // does not fit.
    EXPECT_TRUE(user->questions.at(0).text.contains(QStringLiteral("CAD")));
    EXPECT_TRUE(user->questions.at(0).text.contains(QStringLiteral("USD")));
    EXPECT_TRUE(user->questions.at(0).text.contains(QStringLiteral("Checking")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
    // The payee of the refused statement must not be left behind either. The doubled apostrophe is
    // SQL's way to write one inside a text.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Payees WHERE Name = 'Tim''s'")), 0);

    user->answers.enqueue(0); // Import
    EXPECT_EQ(run(QStringLiteral("cad_checking.ofx")).stored, 1);
    // Recorded questions add up over the runs of this test: one from the cancelled import, one
    // from this one.
    EXPECT_EQ(user->questions.size(), 2);

    // An account kept in the statement's currency asks nothing.
    exec(QStringLiteral("UPDATE Accounts SET CurrencyID = (SELECT ID FROM Currencies WHERE Code = 'CAD') "
                         "WHERE ID = ?"),
         {checking});
    // Without this the transaction would be known from the import before, and stored would be 0
    // whatever the currency check did.
    exec(QStringLiteral("DELETE FROM Transactions"));
    EXPECT_EQ(run(QStringLiteral("cad_checking.ofx")).stored, 1);
    // Still 2, so the third import asked nothing. No answer is queued for it.
    EXPECT_EQ(user->questions.size(), 2);
}

TEST(OfxImportValues, DatesAndTextClean)
{
    // The time after the date is passed over. The date has to stand as month, day, year with
    // slashes: a day that does not exist, the year-first form and an empty text all give an
    // invalid date.
    EXPECT_EQ(OfxImport::GetDateFromString(QStringLiteral("02/29/2024 12:00:00 AM")), QDate(2024, 2, 29));
    EXPECT_EQ(OfxImport::GetDateFromString(QStringLiteral("01/05/2024")), QDate(2024, 1, 5));
    EXPECT_FALSE(OfxImport::GetDateFromString(QStringLiteral("02/30/2023")).isValid());
    EXPECT_FALSE(OfxImport::GetDateFromString(QStringLiteral("2024-01-05")).isValid());
    EXPECT_FALSE(OfxImport::GetDateFromString(QString()).isValid());
    // Both a numeric code for the apostrophe and one for the ampersand are turned back into their
    // characters.
    EXPECT_EQ(OfxImport::StripHtml(QStringLiteral("Tom&#39;s &#38; Co")), "Tom's & Co");
    // One pass each, apostrophe first.
    EXPECT_EQ(OfxImport::StripHtml(QStringLiteral("&#38;#39;")), "&#39;");
}

} // namespace
