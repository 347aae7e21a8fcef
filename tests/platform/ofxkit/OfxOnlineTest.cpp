// The kit against the HTTPS test bank: requests as they go out, answers as
// they come back, and the failures a real bank can produce.

#include "OfxTestBank.h"

#include "platform/ofxkit/OfxComponents.h"
#include "platform/ofxkit/OfxTransport.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

using namespace OfxKit;

namespace {

// Runs the kit's components against an HTTPS test bank and checks both ends of the exchange: the
// request bytes the bank received, and the results, error codes and messages the component hands
// back. The fixture makes the certificates once for the suite, while each test gets its own bank
// object and log file. A test starts the bank first, with options that choose its behaviour, then
// lets prepare copy the bank's address and the sign-on data into a component. Several tests also
// read the log back to make sure that passwords and full account numbers did not reach it.
const QString kUser = QStringLiteral("demo");
const QString kPassword = QStringLiteral("secret-pass");

class OfxOnline : public ::testing::Test
{
protected:
    // Runs once, before the first test. The certificates must exist before the authority is
    // trusted, and a failed assertion returns here, so the second step is then not reached.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OfxTestBank::MakeCertificates());
        OfxTestBank::TrustTestAuthority();
    }

    // A new folder for each test keeps the log apart, so log() shows the exchanges of the running
    // test and not those of an earlier one.
    void SetUp() override { m_log = newTestFolder() + QStringLiteral("/ofxlog.txt"); }

    // A template, so that statements, profile, account list and bill payment can share one setup
    // as long as they offer these setters. The password has a parameter because one test changes
    // it at the bank and must sign on with the new one afterwards.
    template <typename Component>
    void prepare(Component &component, const QString &password = kPassword)
    {
        component.Config(QStringLiteral("OFXLog=") + m_log);
        // The pattern for dates on the caller's side, both in and out. A due date of 03/07/2024
        // 12:00:00 PM, for example, is sent as 20240307120000.000 and read back later in the first
        // form.
        component.Config(QStringLiteral("DateFormat=MM/dd/yyyy hh:mm:ss a"));
        component.SetOFXUser(kUser);
        component.SetOFXPassword(password);
        // The address is read at this moment, so the bank has to be started before prepare is
        // called.
        component.SetFIUrl(m_bank.Url());
        component.SetFIId(QStringLiteral("1234"));
        component.SetFIOrganization(QStringLiteral("TESTBANK"));
        component.SetOFXAppId(QStringLiteral("QWIN"));
        component.SetOFXAppVersion(QStringLiteral("2100"));
    }

    // The type is a number that the component turns into the account type's name in the request; 2
    // goes out as MONEYMRKT.
    void prepareBankStatement(BankStatement &statement, const QString &account, int type)
    {
        prepare(statement);
        // Shortens the dates in the request to the day. Without this setting they go out with a
        // time, as the profile and bill payment tests show.
        statement.Config(QStringLiteral("OFXDateFormat=YYYYMMdd"));
        statement.SetAccountId(account);
        statement.SetBankId(QStringLiteral("021000021"));
        statement.SetAccountType(type);
        statement.SetStartDate(QStringLiteral("01/01/2024"));
        statement.SetEndDate(QStringLiteral("01/31/2024 03:15:00 PM"));
    }

    // Reads the file afresh on each call, so call it after the exchange whose traces are to be
    // checked.
    QByteArray log() const
    {
        return fileBytes(m_log);
    }

    OfxTestBank m_bank;
    QString m_log;
};

TEST_F(OfxOnline, MoneyMarketStatementSendsItsTypeAndDates)
{
    ASSERT_TRUE(m_bank.Start());
    BankStatement statement;
    prepareBankStatement(statement, QStringLiteral("100033334444"), 2);
    ASSERT_EQ(statement.GetStatement(), 0) << statement.GetLastError().toStdString();
    const QByteArray request = m_bank.Received();
    EXPECT_TRUE(request.contains("<ACCTTYPE>MONEYMRKT")) << request.constData();
    EXPECT_TRUE(request.contains("<DTSTART>20240101\r\n"));
    // The end date was set with 03:15:00 PM. The line break straight after the eight digits shows
    // that the time was dropped and not appended.
    EXPECT_TRUE(request.contains("<DTEND>20240131\r\n"));
    EXPECT_TRUE(request.contains("<APPID>QWIN"));
    EXPECT_TRUE(request.contains("<APPVER>2100"));
    EXPECT_TRUE(request.startsWith("OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n"));
    EXPECT_EQ(statement.TxCount(), 1);
    EXPECT_EQ(statement.TxFITID(0), QStringLiteral("MM-001"));
    EXPECT_EQ(statement.TxTypeDescription(0), QStringLiteral("Interest"));
    EXPECT_EQ(statement.AccountId(), QStringLiteral("100033334444"));
    EXPECT_TRUE(statement.GetLastError().isEmpty());
}

TEST_F(OfxOnline, EveryRequestHasItsOwnTransactionIdAndTheLogHoldsNoSecret)
{
    ASSERT_TRUE(m_bank.Start());
    BankStatement statement;
    // The same object is used twice on purpose: the second request needs an id of its own, and its
    // results must replace those of the first.
    for (int i = 0; i < 2; ++i) {
        prepareBankStatement(statement, QStringLiteral("100011112222"), 0);
        ASSERT_EQ(statement.GetStatement(), 0) << statement.GetLastError().toStdString();
    }
    // Three, not six: the second answer does not add to the first.
    EXPECT_EQ(statement.TxCount(), 3);
    EXPECT_EQ(statement.TxCheckNumber(1), QStringLiteral("1001"));
    EXPECT_EQ(statement.TxPayeeName(1), QStringLiteral("Landlord & Co"));
    // A set, so two requests with the same id would leave one entry and fail the size check below.
    QSet<QByteArray> ids;
    const QByteArray received = m_bank.Received();
    // Received() holds both requests one after the other. Each step cuts out the text from the tag
    // up to its line end, then looks for the next tag one byte further on, until indexOf gives -1.
    for (qsizetype at = received.indexOf("<TRNUID>"); at >= 0; at = received.indexOf("<TRNUID>", at + 1))
        ids.insert(received.mid(at, received.indexOf('\r', at) - at));
    EXPECT_EQ(ids.size(), 2);

    // Request and answer must both be in the log, otherwise the checks for absent secrets would
    // pass on an empty file. The account number stays recognisable by its last four digits:
    // 100011112222 becomes ****2222.
    const QByteArray text = log();
    EXPECT_TRUE(text.contains("<STMTRQ>"));
    EXPECT_TRUE(text.contains("<STMTRS>"));
    EXPECT_FALSE(text.contains(kPassword.toLatin1()));
    EXPECT_FALSE(text.contains("100011112222"));
    EXPECT_TRUE(text.contains("****2222"));
}

TEST_F(OfxOnline, UntrustedCertificateGetsNoRequest)
{
    // With true as the second argument the bank shows a certificate that the kit must reject.
    ASSERT_TRUE(m_bank.Start({}, true));
    BankStatement statement;
    prepareBankStatement(statement, QStringLiteral("100011112222"), 0);
    EXPECT_EQ(statement.GetStatement(), ErrorCertificate);
    EXPECT_TRUE(statement.GetLastError().startsWith(QStringLiteral("The server's certificate was rejected")))
        << statement.GetLastError().toStdString();
    // The connection has to fail before the request is written, because the request carries the
    // user's password.
    EXPECT_TRUE(m_bank.Received().isEmpty());
    EXPECT_EQ(statement.TxCount(), 0);
}

TEST_F(OfxOnline, PlainHttpIsRefusedBeforeAnythingIsSent)
{
    ASSERT_TRUE(m_bank.Start());
    BankStatement statement;
    prepareBankStatement(statement, QStringLiteral("100011112222"), 0);
    // Only the scheme changes. Host and port still point at the running bank, so the refusal comes
    // from the scheme and not from an unreachable address.
    statement.SetFIUrl(QString(m_bank.Url()).replace(QStringLiteral("https:"), QStringLiteral("http:")));
    EXPECT_EQ(statement.GetStatement(), ErrorInsecureUrl);
    EXPECT_TRUE(statement.GetLastError().contains(QStringLiteral("https")));
    EXPECT_TRUE(m_bank.Received().isEmpty());
}

TEST_F(OfxOnline, ErrorStatusFailsWithTheServersMessage)
{
    ASSERT_TRUE(m_bank.Start());
    BankStatement statement;
    prepareBankStatement(statement, QStringLiteral("100011112222"), 0);
    // Must follow the preparation, which sets the right password. The bank's own status code,
    // 15500, becomes the return value unchanged.
    statement.SetOFXPassword(QStringLiteral("wrong"));
    EXPECT_EQ(statement.GetStatement(), 15500);
    EXPECT_EQ(statement.GetLastError(), QStringLiteral("Invalid user ID or password."));
    EXPECT_EQ(statement.TxCount(), 0);

    // Starts the bank again, now with a fixed error status and message, so that the correct
    // password used below fails as well. The new components read the address after this start.
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--fail-status"), QStringLiteral("15500"), QStringLiteral("--fail-message"),
                              QStringLiteral("Your password has expired.")}));
    FIProfile profile;
    prepare(profile);
    profile.SetLastUpdate(QStringLiteral("01/01/1990"));
    EXPECT_EQ(profile.GetProfile(), 15500);
    EXPECT_EQ(profile.GetLastError(), QStringLiteral("Your password has expired."));
    EXPECT_EQ(profile.MessageSetCount(), 0);

    BillPayment bills;
    prepare(bills);
    // This call returns a text and not a code, so a failure shows as an empty result and the
    // reason has to come from GetLastError.
    EXPECT_EQ(bills.SynchronizePayees(QStringLiteral("REFRESH")), QString());
    EXPECT_EQ(bills.GetLastError(), QStringLiteral("Your password has expired."));
    EXPECT_EQ(bills.SyncPayeeCount(), 0);
}

TEST_F(OfxOnline, SlowServerTimesOut)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--slow"), QStringLiteral("3000")}));
    BankStatement statement;
    prepareBankStatement(statement, QStringLiteral("100011112222"), 0);
    statement.Config(QStringLiteral("Timeout=1"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(statement.GetStatement(), ErrorTimeout);
    // The limit lies below the bank's delay of 3000, so passing it means the call gave up by
    // itself, about one second in, and did not wait for the answer.
    EXPECT_LT(timer.elapsed(), 2800);
    EXPECT_EQ(statement.GetLastError(), QStringLiteral("The financial institution did not answer within 1 seconds."));
}

TEST_F(OfxOnline, UnclosedElementIsNamedAndAcceptedOnceDeclared)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--unclosed"), QStringLiteral("BANKTRANLIST")}));
    BankStatement statement;
    prepareBankStatement(statement, QStringLiteral("100011112222"), 0);
    EXPECT_EQ(statement.GetStatement(), ErrorUnbalancedTag);
    EXPECT_EQ(statement.GetLastError(), QStringLiteral("Unbalanced element tag: BANKTRANLIST"));
    // The settings survive the failed call, so adding the declaration is enough and the same
    // object can ask again without being prepared anew.
    statement.Config(QStringLiteral("ExtraTags=BANKTRANLIST"));
    ASSERT_EQ(statement.GetStatement(), 0) << statement.GetLastError().toStdString();
    EXPECT_EQ(statement.TxCount(), 3);
}

TEST_F(OfxOnline, CardAndInvestmentStatements)
{
    ASSERT_TRUE(m_bank.Start());
    CCStatement card;
    prepare(card);
    card.SetCardNumber(QStringLiteral("4111222233334444"));
    card.SetStartDate(QStringLiteral("01/01/2024"));
    card.SetEndDate(QStringLiteral("01/31/2024"));
    ASSERT_EQ(card.GetStatement(), 0) << card.GetLastError().toStdString();
    EXPECT_EQ(card.TxCount(), 2);
    EXPECT_EQ(card.TxAmount(0), QStringLiteral("-45.99"));
    EXPECT_TRUE(m_bank.Received().contains("<CCACCTFROM>"));

    InvStatement investment;
    prepare(investment);
    investment.SetIncludeTransactions(true);
    investment.SetAccountId(QStringLiteral("INV-5555"));
    investment.SetBrokerId(QStringLiteral("broker.example.com"));
    investment.SetStartDate(QStringLiteral("01/01/2024"));
    investment.SetEndDate(QStringLiteral("01/31/2024"));
    ASSERT_EQ(investment.GetStatement(), 0) << investment.GetLastError().toStdString();
    ASSERT_EQ(investment.TxCount(), 3);
    // The number tells the kind of transaction. In the reading tests a REINVEST element gives 11
    // and an INVBANKTRAN element gives 20.
    EXPECT_EQ(investment.TxType(1), 11);
    EXPECT_EQ(investment.TxType(2), 20);
    EXPECT_EQ(investment.SecTicker(0), QStringLiteral("AAPL"));
    EXPECT_TRUE(m_bank.Received().contains("<BROKERID>broker.example.com"));
}

TEST_F(OfxOnline, ProfileAccountListAndPasswordChange)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--chgpinfirst")}));
    FIProfile profile;
    prepare(profile);
    profile.SetLastUpdate(QStringLiteral("01/01/1990"));
    ASSERT_EQ(profile.GetProfile(), 0) << profile.GetLastError().toStdString();
    // No OFXDateFormat is set here, so the date goes out with its time: 01/01/1990 becomes
    // midnight, 19900101000000.000.
    EXPECT_TRUE(m_bank.Received().contains("<DTPROFUP>19900101000000.000"));
    // Six sets have the indexes 0 to 5, so the name asked for at index 6 below must be empty.
    ASSERT_EQ(profile.MessageSetCount(), 6);
    EXPECT_EQ(profile.MessageSetName(1), QStringLiteral("SIGNUPMSGSET"));
    EXPECT_TRUE(profile.MessageSetAggregate(1).contains(QStringLiteral("<AVAILACCTS>Y")));
    EXPECT_EQ(profile.MessageSetURL(2), m_bank.Url());
    EXPECT_EQ(profile.SignOnPINChangeFirst(0), 1);
    EXPECT_EQ(profile.SignOnPINChangeFirst(5), 0);
    EXPECT_EQ(profile.MessageSetName(6), QString());

    // Reset drops the settings, so the sign-on data and the date have to be given again before the
    // next request.
    profile.Reset();
    prepare(profile);
    profile.SetLastUpdate(QStringLiteral("01/01/1990"));
    // The request signs on with the old password and carries the new one. From then on the bank
    // expects the new one, and it no longer asks for a change first.
    profile.Config(QStringLiteral("NewPassword=brand-new-pass"));
    ASSERT_EQ(profile.GetProfile(), 0) << profile.GetLastError().toStdString();
    EXPECT_EQ(profile.SignOnPINChangeFirst(0), 0);
    EXPECT_TRUE(m_bank.Received().contains("<NEWUSERPASS>brand-new-pass"));
    const QByteArray text = log();
    EXPECT_FALSE(text.contains("brand-new-pass"));
    EXPECT_FALSE(text.contains(kPassword.toLatin1()));
    // The element itself must be in the log with its value masked; this shows that the request was
    // logged and the password was hidden, not that the line is missing.
    EXPECT_TRUE(text.contains("<NEWUSERPASS>********"));

    Account accounts;
    // Signs on with the password set just above, so this part depends on the change having reached
    // the bank.
    prepare(accounts, QStringLiteral("brand-new-pass"));
    accounts.SetLastUpdate(QStringLiteral("01/01/1990"));
    ASSERT_EQ(accounts.GetInfo(), 0) << accounts.GetLastError().toStdString();
    ASSERT_EQ(accounts.AccCount(), 4);
    EXPECT_EQ(accounts.AccId(0), QStringLiteral("100011112222"));
    EXPECT_EQ(accounts.AccBankId(0), QStringLiteral("021000021"));
    EXPECT_EQ(accounts.AccType(1), QStringLiteral("MONEYMRKT"));
    EXPECT_EQ(accounts.AccDescription(2), QStringLiteral("Rewards Card"));
    EXPECT_EQ(accounts.AccType(2), QStringLiteral("CREDITCARD"));
    // A card account has no bank id, so the getter gives an empty text, as it does for an index
    // past the end.
    EXPECT_EQ(accounts.AccBankId(2), QString());
    EXPECT_EQ(accounts.AccType(3), QStringLiteral("INDIVIDUAL"));
    EXPECT_EQ(accounts.AccId(4), QString());
}

// One long scenario whose steps build on each other through the bank's memory: a payee is added,
// paid under the id it was given, found again among the payments and cancelled. The steps cannot
// be reordered.
TEST_F(OfxOnline, BillPayPayeesAndPayments)
{
    ASSERT_TRUE(m_bank.Start());
    BillPayment bills;
    // Clears the previous step's fields and results, then signs on again, so that no payee or
    // payment data slips into the next request.
    auto fresh = [&] {
        bills.Reset();
        prepare(bills);
    };
    fresh();
    EXPECT_FALSE(bills.SynchronizePayees(QStringLiteral("REFRESH")).isEmpty());
    EXPECT_TRUE(bills.GetLastError().isEmpty());
    EXPECT_TRUE(m_bank.Received().contains("<REFRESH>Y"));
    ASSERT_EQ(bills.SyncPayeeCount(), 2);
    EXPECT_EQ(bills.SyncPayeeListId(1), QStringLiteral("P-2"));
    EXPECT_EQ(bills.SyncPayeeAddr2(1), QStringLiteral("Suite 5"));
    EXPECT_EQ(bills.SyncPayeeCountry(0), QStringLiteral("USA"));

    fresh();
    bills.SetPayeeName(QStringLiteral("Gas & Heat"));
    bills.SetPayeeAddr1(QStringLiteral("3 Pipe Ln"));
    bills.SetPayeeCity(QStringLiteral("Springfield"));
    bills.SetPayeeState(QStringLiteral("IL"));
    bills.SetPayeePostalCode(QStringLiteral("62703"));
    bills.SetPayeeCountry(QStringLiteral("USA"));
    bills.SetPayeePhone(QStringLiteral("555-0102"));
    ASSERT_EQ(bills.AddPayee(), 0) << bills.GetLastError().toStdString();
    // Copied out now, because the next fresh() resets the component while the payment below still
    // needs the id.
    const QString listId = bills.PayeeListId();
    EXPECT_FALSE(listId.isEmpty());
    // The ampersand must be escaped in the request; the last synchronisation shows that the name
    // comes back as it was typed.
    EXPECT_TRUE(m_bank.Received().contains("<NAME>Gas &amp; Heat"));

    fresh();
    bills.SetPaymentFromAccountId(QStringLiteral("100011112222"));
    bills.SetPaymentFromBankId(QStringLiteral("021000021"));
    bills.SetPaymentFromAccountType(0);
    bills.SetPayeeName(QStringLiteral("Gas & Heat"));
    bills.SetPayeeAccount(QStringLiteral("GH-1"));
    bills.SetPaymentAmount(QStringLiteral("61.5"));
    bills.SetPaymentDateDue(QStringLiteral("03/07/2024 12:00:00 PM"));
    bills.SetPayeeListId(listId);
    ASSERT_EQ(bills.PayBill(), 0) << bills.GetLastError().toStdString();
    EXPECT_TRUE(m_bank.Received().contains("<DTDUE>20240307120000.000"));
    EXPECT_TRUE(m_bank.Received().contains("<PAYEELSTID>" + listId.toLatin1()));
    const QString paymentId = bills.PaymentId();

    fresh();
    bills.SetPaymentFromAccountId(QStringLiteral("100011112222"));
    bills.SetPaymentFromBankId(QStringLiteral("021000021"));
    // The argument is sent as the token, while REFRESH in the payee call above goes out as a
    // refresh flag.
    EXPECT_EQ(bills.SynchronizePayments(QStringLiteral("0")).isEmpty(), false);
    EXPECT_TRUE(m_bank.Received().contains("<TOKEN>0"));
    // One payment the bank already had, at index 0, and the one just made, at index 1. Its amount
    // comes back as 61.5, without a padded zero.
    ASSERT_EQ(bills.SyncPaymentCount(), 2);
    EXPECT_EQ(bills.SyncPaymentId(1), paymentId);
    EXPECT_EQ(bills.SyncPaymentAmount(1), QStringLiteral("61.5"));
    EXPECT_EQ(bills.SyncPaymentDateDue(1), QStringLiteral("03/07/2024 12:00:00 PM"));
    EXPECT_EQ(bills.SyncPaymentStatus(0), QStringLiteral("WILLPROCESSON"));
    EXPECT_EQ(bills.SyncPaymentPayeeAccount(0), QStringLiteral("CP-778"));
    EXPECT_EQ(bills.SyncPaymentMemo(5), QString());

    fresh();
    ASSERT_EQ(bills.CancelPayment(paymentId), 0) << bills.GetLastError().toStdString();
    fresh();
    // An unknown id must reach the caller as an error with the bank's message, not pass as a
    // cancellation.
    EXPECT_NE(bills.CancelPayment(QStringLiteral("PMT-unknown")), 0);
    EXPECT_EQ(bills.GetLastError(), QStringLiteral("No payment with the id PMT-unknown."));

    fresh();
    bills.SetPayeeName(QStringLiteral("Water Works Ltd"));
    ASSERT_EQ(bills.ModifyPayee(QStringLiteral("P-2")), 0) << bills.GetLastError().toStdString();
    fresh();
    ASSERT_EQ(bills.DeletePayee(QStringLiteral("P-1")), 0) << bills.GetLastError().toStdString();
    fresh();
    bills.SynchronizePayees(QStringLiteral("REFRESH"));
    // Two payees at the start, one added and one deleted leaves two. P-2 has moved up to index 0
    // under its new name, and the added payee follows it.
    ASSERT_EQ(bills.SyncPayeeCount(), 2);
    EXPECT_EQ(bills.SyncPayeeName(0), QStringLiteral("Water Works Ltd"));
    EXPECT_EQ(bills.SyncPayeeName(1), QStringLiteral("Gas & Heat"));

    // All the steps wrote to the same log, since prepare sets the same path each time, so this one
    // check covers the whole scenario.
    EXPECT_FALSE(log().contains(kPassword.toLatin1()));
}

} // namespace
