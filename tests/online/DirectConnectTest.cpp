// Direct Connect downloads of one account from the test bank: the request
// frame, the statement stored with the new last download date, and failures
// that leave the data file as it was.

#include "online/DirectConnect.h"
#include "online/OfxRequest.h"

#include "MisbehavingOfxServer.h"
#include "OfxTestBank.h"
#include "StoreFixture.h"

#include "core/Clock.h"
#include "core/Money.h"

// GoogleTest finds this by argument-dependent lookup and uses it to print QString values in
// failure messages. It has to stay outside the unnamed namespace, in the global one where QString
// lives.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Plays a user who declines to choose an account, and counts how often the import asked for one. A
// test can thus tell "not asked" from "asked and cancelled".
class NoQuestions final : public OfxImport::OfxImportQuestions
{
public:
    std::optional<int> transferAccount;
    int accountQuestions = 0;
    // An empty result means that the user cancelled, which ends the import without storing
    // anything.
    std::optional<int> ChooseOfxAccount(const OfxImport::StatementSummary &) override
    {
        ++accountQuestions;
        return std::nullopt;
    }
    std::optional<int> ChooseInvestmentTransferAccount() override { return transferAccount; }
};

// The two moments have different times of day, so the tests can see that the stored date keeps its
// time while the request carries only the days, 20240101 and 20240210.
const QDateTime kLastDate(QDate(2024, 1, 1), QTime(9, 30));
const QDateTime kNow(QDate(2024, 2, 10), QTime(14, 0));

class DirectConnectTest : public NewDataFile
{
protected:
    // Runs once for the suite, before its first test, so the certificates are not made again for
    // each test.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OfxTestBank::MakeCertificates());
        OfxTestBank::TrustTestAuthority();
    }

    void SetUp() override
    {
        NewDataFile::SetUp();
        // With a fixed clock the new last download date can be compared for equality with kNow.
        Clock::setFixed(kNow);
    }
    void TearDown() override
    {
        // The clock is shared by the whole program; left fixed, it would reach into later tests.
        Clock::reset();
        NewDataFile::TearDown();
    }

    // Creates an account with everything a Direct Connect request needs. All three service
    // addresses point at the test bank, so the account's type alone decides which kind of
    // statement is asked for. The bank's address is read during this call, so the tests start the
    // bank before it. The last download date is kLastDate, the value a failed download must leave
    // in place.
    int givenDirectConnectAccount(const QString &name, int type, const QString &number)
    {
        const int id = givenAccount(name, type);
        db->SqlExecuteFailsafe(
            QStringLiteral("UPDATE Accounts SET OfxUser = 'demo', OfxPassword = 'secret-pass', OfxAccountNumber = ?, "
                           "OfxRoutingNumber = '021000021', OfxBankAccountType = 'checking', OfxFiId = '1234', "
                           "OfxFiOrg = 'TESTBANK', OfxFiBrokerId = 'broker.example.com', OfxBankUrl = ?, "
                           "OfxCreditCardUrl = ?, OfxInvestmentUrl = ?, OfxLastDate = ? WHERE ID = ?"),
            {number, m_bank.Url(), m_bank.Url(), m_bank.Url(), QVariant(kLastDate), id}, true);
        return id;
    }

    // The tests use this date to tell the outcomes apart: a successful download moves it to the
    // clock's time, a failed one leaves it.
    QDateTime lastDate(int account)
    {
        return scalar(QStringLiteral("SELECT OfxLastDate FROM Accounts WHERE ID = ?"), {account}).toDateTime();
    }
    // Counts over all accounts, so rows stored in the wrong account show up too.
    int rows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(); }

    OfxTestBank m_bank;
    NoQuestions questions;
};

TEST_F(DirectConnectTest, DownloadStoresTheStatementAndMovesTheLastDate)
{
    ASSERT_TRUE(m_bank.Start());
    const int checking = givenDirectConnectAccount(QStringLiteral("Checking"), 0, QStringLiteral("100011112222"));
    QList<int> ids;
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), ids, questions));
    EXPECT_EQ(ids.size(), 3);
    // Counts only rows of this account that kept the bank's transaction ID and have status 1, so
    // all three conditions must hold for each of the three.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ? AND FiTId LIKE 'CHK-%' "
                                    "AND Status = 1"),
                     {checking})
                  .toInt(),
              3);
    EXPECT_EQ(lastDate(checking), kNow);
    // The request asked from the calendar day of the last download to today.
    const QByteArray sent = m_bank.Received();
    EXPECT_TRUE(sent.contains("<DTSTART>20240101")) << sent.constData();
    EXPECT_TRUE(sent.contains("<DTEND>20240210")) << sent.constData();
    EXPECT_TRUE(sent.contains("<APPID>QWIN")) << sent.constData();

    // The same period again: every FITID is known, nothing is added.
    QList<int> again;
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), again, questions));
    // A download that brings nothing new still succeeds; only the list of new IDs is empty.
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(rows(), 3);
}

TEST_F(DirectConnectTest, AccountWithoutALastDateDownloadsFromTheDefaultStart)
{
    ASSERT_TRUE(m_bank.Start());
    const int checking = givenDirectConnectAccount(QStringLiteral("Checking"), 0, QStringLiteral("100011112222"));
    // Clears the date the helper has just set, so the account looks as if it had never downloaded.
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET OfxLastDate = NULL WHERE ID = ?"), {checking}, true);
    QList<int> ids;
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), ids, questions));
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(lastDate(checking), kNow);
    const QByteArray sent = m_bank.Received();
    // The start day comes from the same function the import uses, so the test does not fix a
    // particular day.
    EXPECT_TRUE(sent.contains("<DTSTART>" + OfxImport::DefaultDownloadStart().toString(u"yyyyMMdd").toLatin1()))
        << sent.constData();
}

TEST_F(DirectConnectTest, CardAndInvestmentAccountsAskForTheirKindOfStatement)
{
    ASSERT_TRUE(m_bank.Start());
    // Type 1 is a credit card account and type 6 a brokerage account.
    const int card = givenDirectConnectAccount(QStringLiteral("Card"), 1, QStringLiteral("4111222233334444"));
    const int brokerage = givenDirectConnectAccount(QStringLiteral("Brokerage"), 6, QStringLiteral("INV-5555"));
    // A plain bank account that the deposit in the brokerage statement could wrongly be booked
    // against.
    const int checking = givenAccount(QStringLiteral("Checking"));
    // Unanswered: a transfer question would end the download with false.
    questions.transferAccount.reset();
    QList<int> ids;
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, card, QStringLiteral("Card"), ids, questions));
    EXPECT_EQ(ids.size(), 2);
    // Emptied so that the next count covers the brokerage account alone.
    ids.clear();
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, brokerage, QStringLiteral("Brokerage"), ids, questions));
    EXPECT_EQ(ids.size(), 3);
    // The securities named in the statement were added to the data file along with the
    // transactions.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Investments")).toInt(), 2);
    // The deposit is a bank line of the brokerage's own cash: nothing asked,
    // no other account touched.
    EXPECT_EQ(db->GetAccountBalance(checking, false), Money());
    // No row refers to the checking account through its CategoryID either, so the deposit was not
    // stored as a transfer from it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE CategoryID = ?"), {checking}).toInt(), 0);
}

TEST_F(DirectConnectTest, FailureInTheMiddleOfTheWalkLeavesNoRowsAndTheOldDate)
{
    ASSERT_TRUE(m_bank.Start());
    const int checking = givenDirectConnectAccount(QStringLiteral("Checking"), 0, QStringLiteral("100011112222"));
    QList<int> ids;
    OfxImport::WalkContext context;
    // Lets indexes 0 and 1 pass and stops at index 2, the last of the statement's three
    // transactions. The failure thus comes when part of the work is already done and has to be
    // undone.
    context.proceed = [](int index, int) { return index < 2; };
    EXPECT_FALSE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), ids, questions, &context));
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(ids.isEmpty());
    // Undoing covers more than the transactions: a payee created on the way must be gone as well.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Payees WHERE Name = 'Corner Grocery'")).toInt(), 0);
    EXPECT_EQ(lastDate(checking), kLastDate);
}

TEST_F(DirectConnectTest, ServerErrorIsShownWithTheAccountNameAndCode)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--fail-status"), QStringLiteral("15500"), QStringLiteral("--fail-message"),
                              QStringLiteral("Signon invalid")}));
    const int checking = givenDirectConnectAccount(QStringLiteral("Checking"), 0, QStringLiteral("100011112222"));
    QList<int> ids;
    // The name passed in differs from the stored one, "Checking", so the message shows which of
    // the two is used: the one passed in.
    EXPECT_FALSE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("My Checking"), ids, questions));
    ASSERT_EQ(user->errors.size(), 1);
    const QString message = user->errors.at(0).message;
    EXPECT_TRUE(message.startsWith(QStringLiteral("The following error occurred while connecting to your financial "
                                                  "institution (My Checking):\n\n")))
        << message.toStdString();
    // The message closes with the error code in brackets.
    EXPECT_TRUE(message.endsWith(u')')) << message.toStdString();
    // The account's password must not find its way into a text shown to the user.
    EXPECT_FALSE(message.contains(QStringLiteral("secret-pass")));
    EXPECT_EQ(user->errors.at(0).location, "OFX.GetStatement");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(lastDate(checking), kLastDate);
}

TEST_F(DirectConnectTest, UnbalancedTagIsDeclaredAndTheRequestRepeatedAtMostTwice)
{
    // The bank leaves this element open in its answers, so the first reading fails. The tag is
    // then declared as a known exception and the request is sent again.
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--unclosed"), QStringLiteral("BANKTRANLIST")}));
    const int checking = givenDirectConnectAccount(QStringLiteral("Checking"), 0, QStringLiteral("100011112222"));
    QList<int> ids;
    const bool ok = OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), ids, questions);
    // Every request holds one opening OFX element, so counting them gives the number of requests
    // the bank received.
    const int requests = m_bank.Received().count("<OFX>");
    EXPECT_GE(requests, 2);
    EXPECT_LE(requests, 1 + OfxImport::kMaxUnbalancedRetries);
    // Both outcomes are allowed, but nothing in between: either all three rows and no error, or
    // one error and no rows.
    if (ok) {
        EXPECT_TRUE(user->errors.isEmpty());
        EXPECT_EQ(rows(), 3);
    } else {
        EXPECT_EQ(user->errors.size(), 1);
        EXPECT_EQ(rows(), 0);
    }
}

// A bank's answer to a statement request, with the given statements inside
// its bank message set and, when given, card statements inside its
// credit-card message set.
QByteArray bankAnswer(const QByteArray &statements, const QByteArray &cardStatements = QByteArray())
{
    // The OFX header lines end with an empty line, and the markup follows. The sign-on part
    // reports code 0, so the reader goes on to the statements.
    QByteArray body = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
                      "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n"
                      "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240210120000"
                      "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\r\n";
    // A message set without statements is left out altogether, so an answer can hold the bank
    // part, the card part, both or neither.
    if (!statements.isEmpty())
        body += "<BANKMSGSRSV1>" + statements + "</BANKMSGSRSV1>\r\n";
    if (!cardStatements.isEmpty())
        body += "<CREDITCARDMSGSRSV1>" + cardStatements + "</CREDITCARDMSGSRSV1>\r\n";
    body += "</OFX>\r\n";
    // The length is taken from the finished body, so everything must be appended before this line;
    // a wrong length would cut the answer short or leave the client waiting.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/x-ofx\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

// One STMTRS of an account in a currency, with transactions of (FITID, amount).
QByteArray statement(const QByteArray &account, const QByteArray &currency,
                     std::initializer_list<std::pair<const char *, const char *>> transactions)
{
    // Simple elements such as CURDEF have no closing tag, as the SGML form of OFX allows; only
    // elements that contain others are closed.
    QByteArray text = "<STMTRS><CURDEF>" + currency + "<BANKACCTFROM><BANKID>021000021<ACCTID>" + account
                      + "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><DTSTART>20240101<DTEND>20240210\r\n";
    // The amount is pasted in as text, so a test can also pass one that is too large. The first
    // literal is made a QByteArray because two plain character pointers cannot be added.
    for (const auto &[fitId, amount] : transactions)
        text += QByteArray("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>") + amount + "<FITID>" + fitId
                + "<NAME>Shop " + fitId + "</STMTTRN>\r\n";
    return text + "</BANKTRANLIST><LEDGERBAL><BALAMT>0<DTASOF>20240210</LEDGERBAL></STMTRS>";
}

// Wraps one or more statements into a single response with a successful status. Joining several
// results gives an answer with several responses, and the tests use both forms.
QByteArray wrapper(const QByteArray &statements)
{
    return "<STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>" + statements + "</STMTTRNRS>\r\n";
}

// One CCSTMTRS of a card, with transactions of (FITID, amount); closeList
// false leaves its transaction list unclosed.
QByteArray cardStatement(const QByteArray &card, const QByteArray &currency,
                         std::initializer_list<std::pair<const char *, const char *>> transactions,
                         bool closeList = true)
{
    // A card is identified by its number alone; unlike a bank account it has neither a bank ID nor
    // an account type.
    QByteArray text = "<CCSTMTRS><CURDEF>" + currency + "<CCACCTFROM><ACCTID>" + card
                      + "</CCACCTFROM><BANKTRANLIST><DTSTART>20240101<DTEND>20240210\r\n";
    for (const auto &[fitId, amount] : transactions)
        text += QByteArray("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240106<TRNAMT>") + amount + "<FITID>" + fitId
                + "<NAME>Card shop " + fitId + "</STMTTRN>\r\n";
    // Without the closing tag the balance follows directly inside the list, which makes the markup
    // unbalanced.
    return text + (closeList ? "</BANKTRANLIST>" : "") + "<LEDGERBAL><BALAMT>0<DTASOF>20240210</LEDGERBAL></CCSTMTRS>";
}

// The card counterpart of wrapper(): same status, but the element names of the credit card message
// set.
QByteArray cardWrapper(const QByteArray &statements)
{
    return "<CCSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>" + statements + "</CCSTMTTRNRS>\r\n";
}

// Runs the same import against a server that returns exactly the bytes a test has put together.
// This allows answers the test bank does not give: several accounts, foreign currencies,
// unreadable amounts. A test starts the server, sets up its accounts, assigns the reply and then
// imports.
class DirectConnectAnswers : public DirectConnectTest
{
protected:
    void SetUp() override
    {
        DirectConnectTest::SetUp();
        // Statements written in the data file's own currency raise no question about it; only the
        // currency test uses another one.
        currency = scalar(QStringLiteral("SELECT Code FROM Currencies WHERE ID = 1")).toByteArray();
        m_server.reply = QByteArray();
    }

    // The account set up for Direct Connect against the server under test.
    int givenAnsweredAccount(const QString &name, const QString &number, int type = 0)
    {
        // The helper fills in the test bank's addresses, which is not started in these tests, so
        // the bank and card addresses are then replaced with this server's. The investment address
        // is not changed.
        const int id = givenDirectConnectAccount(name, type, number);
        db->SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET OfxBankUrl = ?, OfxCreditCardUrl = ? WHERE ID = ?"),
                               {m_server.Url(), m_server.Url(), id}, true);
        return id;
    }
    // Unlike rows(), counts one account, to show where the transactions of an answer ended up.
    int rowsIn(int account)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"), {account}).toInt();
    }

    QByteArray currency;
    MisbehavingOfxServer m_server{MisbehavingOfxServer::Mode::Reply};
};

TEST_F(DirectConnectAnswers, EveryStatementOfTheAnswerGoesToItsOwnAccount)
{
    ASSERT_TRUE(m_server.Start());
    const int checking = givenAnsweredAccount(QStringLiteral("Checking"), QStringLiteral("100011112222"));
    const int savings = givenAccount(QStringLiteral("Savings"));
    // Savings is not set up for Direct Connect and can be recognised only by this number. It is
    // stored with dashes and sent without them, so the comparison has to ignore them.
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET LastFourDigits = '5555-6666-7777' WHERE ID = ?"),
                           {savings}, true);
    // Two statements in one wrapper (the account asked for, written with
    // dashes, and another account the institution added), then an empty
    // statement of the account asked for in a second wrapper.
    m_server.reply = bankAnswer(
        wrapper(statement("1000-1111-2222", currency, {{"A-1", "-10.00"}, {"A-2", "-20.00"}})
                + statement("555566667777", currency, {{"S-1", "-5.00"}}))
        + wrapper(statement("100011112222", currency, {})));
    QList<OfxImport::FileResult::Received> received;
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), received, questions));
    EXPECT_EQ(rowsIn(checking), 2);
    EXPECT_EQ(rowsIn(savings), 1);
    // -10 - 20 = -30; the -5 of the savings statement must not be in it.
    EXPECT_EQ(db->GetAccountBalance(checking, false), Money::fromString(QStringLiteral("-30")));
    // One entry for each account that got rows, in the order of the statements. The empty second
    // statement of the checking account adds none.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].accountId, checking);
    EXPECT_EQ(received[0].newIds.size(), 2);
    EXPECT_EQ(received[1].accountId, savings);
    EXPECT_EQ(received[1].newIds.size(), 1);
    EXPECT_EQ(lastDate(checking), kNow);

    // Only empty statements: nothing new, and a success that moves the date.
    Clock::setFixed(kNow.addDays(1));
    m_server.reply = bankAnswer(wrapper(statement("100011112222", currency, {})));
    received.clear();
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), received, questions));
    EXPECT_TRUE(received.isEmpty());
    // Still the two checking rows and the one savings row.
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(lastDate(checking), kNow.addDays(1));
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(DirectConnectAnswers, AStatementInAnotherCurrencyIsAskedAboutBeforeAnythingIsStored)
{
    ASSERT_TRUE(m_server.Start());
    const int checking = givenAnsweredAccount(QStringLiteral("Checking"), QStringLiteral("100011112222"));
    // Picks a currency that is sure to differ from the data file's own.
    const QByteArray other = currency == "EUR" ? "USD" : "EUR";
    m_server.reply = bankAnswer(wrapper(statement("100011112222", other, {{"A-1", "-10.00"}})));
    QList<OfxImport::FileResult::Received> received;
    // Cancel: nothing stored, the date stays.
    EXPECT_FALSE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), received, questions));
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_TRUE(user->questions[0].text.startsWith(QStringLiteral("The statement is in ") + QString::fromLatin1(other)))
        << user->questions[0].text.toStdString();
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(lastDate(checking), kLastDate);
    // Import anyway.
    user->answers.enqueue(0);
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), received, questions));
    EXPECT_EQ(rowsIn(checking), 1);
    EXPECT_EQ(lastDate(checking), kNow);
}

TEST_F(DirectConnectAnswers, AnAmountBeyondWhatTheProgramHoldsRefusesTheAnswer)
{
    ASSERT_TRUE(m_server.Start());
    const int checking = givenAnsweredAccount(QStringLiteral("Checking"), QStringLiteral("100011112222"));
    // The oversized amount stands between two ordinary ones, so neither a row before it nor one
    // after it may be stored.
    m_server.reply = bankAnswer(wrapper(statement(
        "100011112222", currency, {{"A-1", "-10.00"}, {"A-2", "99999999999999999999.00"}, {"A-3", "-1.00"}})));
    QList<OfxImport::FileResult::Received> received;
    EXPECT_FALSE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), received, questions));
    ASSERT_EQ(user->messages.size(), 1);
    const QString message = user->messages[0].text;
    // The user is told both the amount as the bank wrote it and the ID of the transaction it
    // belongs to.
    EXPECT_TRUE(message.contains(QStringLiteral("99999999999999999999.00"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"A-2\""))) << message.toStdString();
    EXPECT_EQ(rows(), 0);
    // An amount that cannot be held must not turn into a row of zero either.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE Withdrawal = 0 AND Deposit = 0")).toInt(),
              0);
    EXPECT_EQ(lastDate(checking), kLastDate);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(DirectConnectAnswers, TheCardStatementOfABankAnswerGoesToTheCardAccount)
{
    ASSERT_TRUE(m_server.Start());
    const int checking = givenAnsweredAccount(QStringLiteral("Checking"), QStringLiteral("100011112222"));
    const int card = givenAccount(QStringLiteral("Visa"), 1);
    // The card account is known only by this number, with dashes, while the statement gives it
    // without them.
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET LastFourDigits = '4111-2222-3333-4444' WHERE ID = ?"),
                           {card}, true);
    // The card statement is matched by its number; the empty statement of a
    // card the data file does not know brings nothing and asks nothing.
    m_server.reply = bankAnswer(wrapper(statement("100011112222", currency, {{"A-1", "-10.00"}, {"A-2", "-20.00"}})),
                                cardWrapper(cardStatement("4111222233334444", currency, {{"C-1", "-7.50"}}) +
                                            cardStatement("4999000011112222", currency, {})));
    QList<OfxImport::FileResult::Received> received;
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), received, questions));
    EXPECT_EQ(rowsIn(checking), 2);
    EXPECT_EQ(rowsIn(card), 1);
    EXPECT_EQ(db->GetAccountBalance(card, false), Money::fromString(QStringLiteral("-7.50")));
    // Two entries although the answer held three statements: the empty one of the unknown card
    // leaves no trace.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].accountId, checking);
    EXPECT_EQ(received[0].newIds.size(), 2);
    EXPECT_EQ(received[1].accountId, card);
    EXPECT_EQ(received[1].newIds.size(), 1);
    // The account is asked for only when transactions have no known account to go to.
    EXPECT_EQ(questions.accountQuestions, 0);
    EXPECT_EQ(lastDate(checking), kNow);
    EXPECT_TRUE(user->errors.isEmpty());

    // The next answer holds the bank statement only: the card account gets
    // nothing, neither from this answer nor again from the last one.
    Clock::setFixed(kNow.addDays(1));
    m_server.reply = bankAnswer(wrapper(statement("100011112222", currency, {{"A-3", "-1.00"}})));
    received.clear();
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), received, questions));
    EXPECT_EQ(rowsIn(checking), 3);
    // Unchanged at one row: a card part kept from the previous answer would show up here or as a
    // second entry in received.
    EXPECT_EQ(rowsIn(card), 1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].accountId, checking);
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(DirectConnectAnswers, TheBankStatementOfACardAnswerGoesToTheBankAccount)
{
    ASSERT_TRUE(m_server.Start());
    // The roles are swapped here: the card is the account that downloads, and the checking account
    // is found by its number.
    const int card = givenAnsweredAccount(QStringLiteral("Visa"), QStringLiteral("4111222233334444"), 1);
    const int checking = givenAccount(QStringLiteral("Checking"));
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET LastFourDigits = '100011112222' WHERE ID = ?"),
                           {checking}, true);
    // The card statement asked for is empty; the only statement with
    // transactions is the bank's, and it goes to the account of its number,
    // not to the card asked about.
    m_server.reply = bankAnswer(wrapper(statement("100011112222", currency, {{"B-1", "-3.00"}})),
                                cardWrapper(cardStatement("4111222233334444", currency, {})));
    QList<OfxImport::FileResult::Received> received;
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, card, QStringLiteral("Visa"), received, questions));
    EXPECT_EQ(rowsIn(card), 0);
    EXPECT_EQ(rowsIn(checking), 1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].accountId, checking);
    // The date belongs to the account that asked, so it moves even though that account itself got
    // no rows.
    EXPECT_EQ(lastDate(card), kNow);

    // A bank statement of an account the data file does not know is offered
    // to the user; cancelling that stores nothing, the card's rows included.
    Clock::setFixed(kNow.addDays(1));
    m_server.reply = bankAnswer(wrapper(statement("999988887777", currency, {{"X-1", "-4.00"}})),
                                cardWrapper(cardStatement("4111222233334444", currency, {{"C-1", "-2.00"}})));
    received.clear();
    // The account question is answered with nothing, which cancels the whole import. The card's
    // own transaction, C-1, could be assigned without asking but is not stored either.
    EXPECT_FALSE(OfxImport::ImportDirectConnect(*db, card, QStringLiteral("Visa"), received, questions));
    EXPECT_EQ(questions.accountQuestions, 1);
    // The one row is B-1 from the first download.
    EXPECT_EQ(rows(), 1);
    // The clock stands a day later by now, so an unwanted update would be visible.
    EXPECT_EQ(lastDate(card), kNow);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(DirectConnectAnswers, TheCardPartOfABankAnswerIsReadAsTheBankPartIs)
{
    ASSERT_TRUE(m_server.Start());
    const int checking = givenAnsweredAccount(QStringLiteral("Checking"), QStringLiteral("100011112222"));
    const int card = givenAccount(QStringLiteral("Visa"), 1);
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET LastFourDigits = '4111222233334444' WHERE ID = ?"),
                           {card}, true);
    // An amount that is no number in the card statement refuses the whole
    // answer, with the reader's words, and stores nothing.
    m_server.reply = bankAnswer(wrapper(statement("100011112222", currency, {{"A-1", "-10.00"}})),
                                cardWrapper(cardStatement("4111222233334444", currency, {{"C-1", "abc"}})));
    QList<OfxImport::FileResult::Received> received;
    EXPECT_FALSE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), received, questions));
    // An amount that is not a number fails while the answer is read, so it arrives as a connection
    // error. The oversized amount in the test above is reported as a message instead.
    ASSERT_EQ(user->errors.size(), 1);
    const QString message = user->errors.at(0).message;
    EXPECT_TRUE(message.startsWith(QStringLiteral("The following error occurred while connecting to your financial "
                                                  "institution (Checking):\n\n")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\"abc\""))) << message.toStdString();
    EXPECT_EQ(user->errors.at(0).location, "OFX.GetStatement");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(lastDate(checking), kLastDate);
    EXPECT_TRUE(received.isEmpty());

    // An element left unclosed in the card statement: the tag declared for
    // the repeated request also reads the card part.
    user->errors.clear();
    m_server.reply =
        bankAnswer(wrapper(statement("100011112222", currency, {{"A-1", "-10.00"}})),
                   cardWrapper(cardStatement("4111222233334444", currency, {{"C-1", "-7.50"}}, false)));
    ASSERT_TRUE(OfxImport::ImportDirectConnect(*db, checking, QStringLiteral("Checking"), received, questions));
    // One request for the refused answer, which is not repeated, and two for the unclosed element:
    // the failing one and the one after its tag was declared.
    EXPECT_EQ(m_server.requests.size(), 3);
    EXPECT_EQ(rowsIn(checking), 1);
    EXPECT_EQ(rowsIn(card), 1);
    EXPECT_TRUE(user->errors.isEmpty());
}

// Tests the retry loop on its own, with functions in place of the network component, so each
// sequence of errors can be played through exactly.
TEST(OfxRequestFrame, RetriesOnlyAfterAnUnbalancedTagAndAtMostTwice)
{
    struct Case
    {
        QStringList errors; // the component's text after each failing attempt
        // Counted from zero: 1 means that the first attempt fails and the second succeeds, which
        // makes two attempts.
        int successAt;      // attempt that succeeds, -1 for none
        int expectedAttempts;
        bool expectedResult;
        QStringList expectedTags;
    };
    // In order: a named tag is declared and the repeat succeeds; the wording is recognised in any
    // case, and after three attempts (one plus two repeats) the loop gives up, with no tag
    // declared after the last; a message without a tag name still leads to a repeat, with an empty
    // tag; any other error ends at once.
    const Case cases[] = {
        {{QStringLiteral("Unbalanced element tag: BANKTRANLIST")}, 1, 2, true, {QStringLiteral("BANKTRANLIST")}},
        {{QStringLiteral("UNBALANCED ELEMENT TAG: X"), QStringLiteral("unbalanced element tag: X"),
          QStringLiteral("Unbalanced element tag: X")},
         -1, 3, false, {QStringLiteral("X"), QStringLiteral("X")}},
        {{QStringLiteral("Unbalanced element tag.")}, 1, 2, true, {QString()}},
        {{QStringLiteral("Connection refused")}, -1, 1, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.errors.join(u'|').toStdString());
        int attempts = 0;
        int reports = 0;
        QStringList tags;
        OfxImport::RequestFrame frame;
        // Compares the number before counting up, which matches the zero-based successAt. A result
        // of 0 is success, anything else a failure.
        frame.request = [&] { return attempts++ == c.successAt ? 0 : 1; };
        // The counter has already moved on, so attempts - 1 is the attempt that just failed.
        // Beyond the list the last text is repeated.
        frame.lastError = [&] { return c.errors.value(attempts - 1, c.errors.last()); };
        // Keeps only what follows "ExtraTags=", the name of the declared tag.
        frame.config = [&](const QString &setting) { tags << setting.mid(QStringLiteral("ExtraTags=").size()); };
        frame.report = [&](const QString &, int) { ++reports; };
        EXPECT_EQ(OfxImport::RunReadingRequest(frame), c.expectedResult);
        EXPECT_EQ(attempts, c.expectedAttempts);
        EXPECT_EQ(tags, c.expectedTags);
        // A failure is reported once, after the last attempt, and not for each attempt that is
        // repeated.
        EXPECT_EQ(reports, c.expectedResult ? 0 : 1);
    }
}

// The names are matched in any case. An empty or unknown type gives 0, the same code as a checking
// account, so the caller cannot tell the two apart from the result.
TEST(OfxRequestFrame, BankAccountTypeCodes)
{
    EXPECT_EQ(OfxImport::BankAccountTypeCode(QStringLiteral("CHECKING")), 0);
    EXPECT_EQ(OfxImport::BankAccountTypeCode(QStringLiteral("savings")), 1);
    EXPECT_EQ(OfxImport::BankAccountTypeCode(QStringLiteral("MoneyMrkt")), 2);
    EXPECT_EQ(OfxImport::BankAccountTypeCode(QStringLiteral("CREDITLINE")), 3);
    EXPECT_EQ(OfxImport::BankAccountTypeCode(QString()), 0);
    EXPECT_EQ(OfxImport::BankAccountTypeCode(QStringLiteral("CD")), 0);
}

} // namespace
