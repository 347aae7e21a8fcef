// Bill pay against the HTTPS test bank: what goes out for a payment, a change,
// a cancellation and the payee commands, how failures are told, and that a
// payment is never sent twice.

#include "online/billpay/BillPay.h"
#include "online/billpay/BillPayLists.h"

#include "BillPayFixture.h"
#include "MisbehavingOfxServer.h"
#include "platform/ofxkit/OfxTransport.h"

#include <algorithm>

namespace {

using namespace OfxImport;

// The angle brackets belong to the searched text: "<PMTRQ>" matches neither the closing tag
// "</PMTRQ>" nor longer tag names that begin alike.
int occurrences(const QByteArray &text, const QByteArray &what)
{
    return int(text.count(what));
}

// A payment takes two steps: the payees are synchronised to get the payee's address, then the
// payment goes out. The amount 125.5 is written as 125.50, and 7 March becomes 20240307120000.
TEST_F(BillPayTest, PayingSendsOnePayeeSyncAndOnePaymentAtNoonOfTheDay)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    ASSERT_TRUE(PayBillOnline(*db, account, payment(QStringLiteral("P-2"), QStringLiteral("125.5"), QDate(2024, 3, 7))));
    EXPECT_TRUE(user->errors.isEmpty());

    // What the bank has received since it started, so the counts below cover the whole payment,
    // its payee synchronisation included.
    const QByteArray sent = m_bank.Received();
    EXPECT_EQ(occurrences(sent, "<PAYEESYNCRQ>"), 1);
    EXPECT_EQ(occurrences(sent, "<PMTRQ>"), 1);
    EXPECT_TRUE(sent.contains("<DTDUE>20240307120000")) << sent.constData();
    EXPECT_TRUE(sent.contains("<TRNAMT>125.50")) << sent.constData();
    EXPECT_TRUE(sent.contains("<ACCTTYPE>SAVINGS")) << sent.constData();
    EXPECT_TRUE(sent.contains("<APPID>QWIN")) << sent.constData();
    EXPECT_TRUE(sent.contains("<APPVER>2100")) << sent.constData();
    // The payee's name and address come from the fresh synchronisation.
    EXPECT_TRUE(sent.contains("<NAME>Water Works")) << sent.constData();
    EXPECT_TRUE(sent.contains("<ADDR2>Suite 5")) << sent.constData();
    // Nothing of a payment is kept in the data file.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 0);

    BillPayPayments payments;
    BillPayPayees payees;
    ASSERT_TRUE(GetPayees(*db, account, payees));
    ASSERT_TRUE(GetOnlinePayments(*db, account, payments));
    // The bank's raw records become display rows only here; the payees are needed to turn the list
    // id P-2 into "Water Works".
    const QList<OnlinePaymentRow> rows = MergePaymentRecords(payments, payees);
    // The data set's January payment, then the new one, newest first.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].paymentId, QStringLiteral("PMT-1"));
    EXPECT_EQ(rows[0].payeeName, QStringLiteral("Water Works"));
    // Compared as money, so that 125.5 and 125.50 from the bank count as the same amount.
    EXPECT_EQ(Money::fromString(rows[0].amount), Money::fromString(QStringLiteral("125.50")));
    EXPECT_EQ(rows[0].date, QStringLiteral("03/07/2024"));
    EXPECT_EQ(rows[0].status, QStringLiteral("In Process"));
}

// P-9 is in the bank's payee list, so the synchronisation succeeds and the payment does go out.
// The refusal is the bank's answer to the payment itself.
TEST_F(BillPayTest, ABankRefusalIsShownWithItsLocationAndNothingIsRetried)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--data"), dataSetWithRefusingPayee()}));
    const int account = givenBillPayAccount(m_bank.Url());
    EXPECT_FALSE(PayBillOnline(*db, account, payment(QStringLiteral("P-9"), QStringLiteral("40"), QDate(2024, 3, 7))));
    // Fatal on purpose: the lines below index the first error.
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("The following error occurred while connecting to your "
                                                      "financial institution:\n\nInvalid payee"));
    EXPECT_EQ(user->errors[0].code, 0);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("Ofx.PayBill"));
    // The bank counts one payment request, so the refusal did not lead to a second attempt.
    EXPECT_EQ(occurrences(m_bank.Received(), "<PMTRQ>"), 1);
}

// The bank takes the payment, but its answer leaves the PMTTRNRS element unclosed. As the payment
// may have been accepted, the program must warn and must not repeat the request in the way it does
// for a synchronisation.
TEST_F(BillPayTest, AnUnreadableAnswerToAPaymentIsNotSentAgain)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--unclosed"), QStringLiteral("PMTTRNRS")}));
    const int account = givenBillPayAccount(m_bank.Url());
    EXPECT_FALSE(PayBillOnline(*db, account, payment(QStringLiteral("P-1"), QStringLiteral("10"), QDate(2024, 3, 7))));
    EXPECT_EQ(occurrences(m_bank.Received(), "<PMTRQ>"), 1);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("may have received the request")));

    // A synchronisation changes nothing at the bank and is asked again with the tag allowed.
    user->errors.clear();
    // The errors were cleared above, so the check below speaks for the synchronisation alone.
    BillPayPayments payments;
    EXPECT_TRUE(GetOnlinePayments(*db, account, payments));
    EXPECT_TRUE(user->errors.isEmpty());
}

// Counts requests and not occurrences: a request that holds the text twice counts once.
int requestsHolding(const MisbehavingOfxServer &server, const QByteArray &what)
{
    return int(std::count_if(server.requests.begin(), server.requests.end(),
                             [&what](const QByteArray &request) { return request.contains(what); }));
}

// A server between the program and the bank that passes everything on except
// the requests holding one of the markers, on which it misbehaves.
struct MisbehavingBank
{
    // Reads the bank's address, so the bank must be running already. The server itself is not
    // started here, which leaves the caller time to set a reply before calling Start().
    MisbehavingBank(const OfxTestBank &bank, MisbehavingOfxServer::Mode mode, const QList<QByteArray> &markers)
        : server(mode)
    {
        server.upstream = bank.Url();
        server.misbehaveOn = markers;
    }
    MisbehavingOfxServer server;
};

// Six ways to lose the answer after the payment was sent. The payee synchronisation is passed on
// to the bank each time, so the failure hits the payment request alone.
TEST_F(BillPayTest, APaymentWhoseAnswerIsLostGoesOutOnceAndTheUserIsWarned)
{
    using Mode = MisbehavingOfxServer::Mode;
    struct Case
    {
        const char *name;
        Mode mode;
        // Used with Mode::Reply; the other modes leave it empty.
        QByteArray reply;
    };
    // The cut answer announces 5000 bytes and ends long before that. The last case is a complete
    // HTTP answer of five bytes, "Busy.", whose body is not OFX.
    const Case cases[] = {
        {"hang-up", Mode::HangUp, {}},
        {"reset", Mode::Reset, {}},
        {"deadline", Mode::OneBytePerSecond, {}},
        {"cut answer", Mode::Reply, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\nOFXHEADER:100\r\n\r\n<OFX>"},
        {"http error", Mode::Reply, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n"},
        {"not ofx", Mode::Reply, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nBusy."},
    };
    ASSERT_TRUE(m_bank.Start());
    // Two seconds are enough to end the case that sends one byte a second. The hook is static and
    // holds for the whole loop.
    OfxKit::TestHooks::SetDeadlineMilliseconds(2000);
    for (const Case &c : cases) {
        MisbehavingBank between(m_bank, c.mode, {"<PMTRQ>"});
        between.server.reply = c.reply;
        ASSERT_TRUE(between.server.Start());
        // Each case has its own server address, so it gets its own account, named after the case.
        const int account = givenBillPayAccount(between.server.Url(), QString::fromLatin1(c.name));
        // Without this the size check below would also count the errors of earlier cases.
        user->errors.clear();
        EXPECT_FALSE(
            PayBillOnline(*db, account, payment(QStringLiteral("P-1"), QStringLiteral("10"), QDate(2024, 3, 7))));
        EXPECT_EQ(requestsHolding(between.server, "<PMTRQ>"), 1) << c.name;
        // The server in between held the payment back, so any count above zero would mean that a
        // second attempt got through.
        EXPECT_EQ(occurrences(m_bank.Received(), "<PMTRQ>"), 0) << c.name;
        ASSERT_EQ(user->errors.size(), 1) << c.name;
        EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("may have received the request")))
            << c.name << ": " << user->errors[0].message.toStdString();
        // The flag and the warning text must agree, since callers can decide by the flag whether
        // paying again is a risk.
        EXPECT_TRUE(LastRequestMayHaveArrived()) << c.name;
    }
    // Ends the short deadline, which would otherwise reach into later tests of the same process.
    OfxKit::TestHooks::SetDeadlineMilliseconds(0);
}

// The rule of one attempt also holds for changing and cancelling a payment and for adding a payee.
// The connection is dropped on those three requests, while the payee synchronisation is passed on.
TEST_F(BillPayTest, EveryRequestThatChangesSomethingGoesOutOnce)
{
    ASSERT_TRUE(m_bank.Start());
    MisbehavingBank between(m_bank, MisbehavingOfxServer::Mode::HangUp, {"<PMTMODRQ>", "<PMTCANCRQ>", "<PAYEERQ>"});
    ASSERT_TRUE(between.server.Start());
    const int account = givenBillPayAccount(between.server.Url());
    EXPECT_FALSE(ModifyOnlineBill(*db, account, QStringLiteral("PMT-1"),
                                  payment(QStringLiteral("P-2"), QStringLiteral("90"), QDate(2024, 3, 8))));
    EXPECT_FALSE(CancelOnlinePayment(*db, account, QStringLiteral("PMT-1")));
    // Adding a payee returns the new list id as text, so its failure is "-1" and not false.
    EXPECT_EQ(AddOfxPayee(*db, account, {QStringLiteral("Phone Co"), QStringLiteral("9 Wire St"), {}, {},
                                         QStringLiteral("Springfield"), QStringLiteral("IL"), QStringLiteral("62704"),
                                         QStringLiteral("USA"), QStringLiteral("555-0199")}),
              QStringLiteral("-1"));
    for (const QByteArray request : {"<PMTMODRQ>", "<PMTCANCRQ>", "<PAYEERQ>"})
        EXPECT_EQ(requestsHolding(between.server, request), 1) << request.constData();
    // One warning for each of the three calls.
    ASSERT_EQ(user->errors.size(), 3);
    for (const auto &error : user->errors)
        EXPECT_TRUE(error.message.contains(QStringLiteral("may have received the request"))) << error.location.toStdString();
}

// The opposite case: when nothing was sent, or when the bank did answer, the user must not be told
// that the request may have arrived, because trying again is then no risk of paying twice.
TEST_F(BillPayTest, AFailureBeforeTheRequestWentOutIsNotCalledLost)
{
    MisbehavingOfxServer gone(MisbehavingOfxServer::Mode::HangUp);
    // Started and closed again to get an address that was real a moment ago and on which nothing
    // listens now, so the connection itself fails.
    ASSERT_TRUE(gone.Start());
    const QString url = gone.Url();
    gone.close();
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--data"), dataSetWithRefusingPayee()}));
    const int unreachable = givenBillPayAccount(url, QStringLiteral("Unreachable"));
    EXPECT_FALSE(CancelOnlinePayment(*db, unreachable, QStringLiteral("PMT-1")));
    EXPECT_FALSE(LastRequestMayHaveArrived());
    // The bank's own refusal is an answer, not a lost one.
    const int refused = givenBillPayAccount(m_bank.Url(), QStringLiteral("Refused"));
    EXPECT_FALSE(PayBillOnline(*db, refused, payment(QStringLiteral("P-9"), QStringLiteral("40"), QDate(2024, 3, 7))));
    EXPECT_FALSE(LastRequestMayHaveArrived());
    ASSERT_EQ(user->errors.size(), 2);
    for (const auto &error : user->errors)
        EXPECT_FALSE(error.message.contains(QStringLiteral("may have"))) << error.message.toStdString();
}

// Follows one payment through its life at the bank: 60 on 10 March, changed to 75.25 on 12 March,
// then cancelled. The merge must fold these records into one row with the last amount and date.
TEST_F(BillPayTest, AddedChangedAndCancelledPaymentShowsAsOneCanceledRowWithTheLastAmount)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    ASSERT_TRUE(PayBillOnline(*db, account, payment(QStringLiteral("P-1"), QStringLiteral("60"), QDate(2024, 3, 10))));
    BillPayPayments payments;
    ASSERT_TRUE(GetOnlinePayments(*db, account, payments));
    ASSERT_EQ(payments.count(), 2);
    // The raw lists run from old to new, so the payment just made is the last one. The check below
    // makes sure that it is not the data set's own payment.
    const QString id = payments.paymentIds.last();
    ASSERT_NE(id, QStringLiteral("PMT-1"));

    ASSERT_TRUE(ModifyOnlineBill(*db, account, id, payment(QStringLiteral("P-1"), QStringLiteral("75.25"), QDate(2024, 3, 12))));
    ASSERT_TRUE(CancelOnlinePayment(*db, account, id));
    EXPECT_TRUE(m_bank.Received().contains("<PMTMODRQ>"));
    EXPECT_TRUE(m_bank.Received().contains("<PMTCANCRQ>"));

    // Emptied first, so that the lists hold the bank's present records and not the earlier two as
    // well.
    payments.clear();
    BillPayPayees payees;
    ASSERT_TRUE(GetPayees(*db, account, payees));
    ASSERT_TRUE(GetOnlinePayments(*db, account, payments));
    const QList<OnlinePaymentRow> rows = MergePaymentRecords(payments, payees);
    // Counted over all rows, because a second row with the same id is just what the merge has to
    // prevent.
    int matching = 0;
    for (const OnlinePaymentRow &row : rows) {
        if (row.paymentId != id)
            continue;
        ++matching;
        EXPECT_EQ(Money::fromString(row.amount), Money::fromString(QStringLiteral("75.25")));
        EXPECT_EQ(row.status, QStringLiteral("Canceled"));
        EXPECT_EQ(row.date, QStringLiteral("03/12/2024"));
        EXPECT_EQ(row.payeeName, QStringLiteral("City Power"));
    }
    EXPECT_EQ(matching, 1);
}

// Values the program refuses itself are told as messages, not as errors, and before anything is
// sent. The same goes for the commands on an account without a bill pay address.
TEST_F(BillPayTest, RefusedValuesAndMissingAddressSendNothing)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    // 29 February 2024 is the day before the fixture's clock, the nearest date that must be
    // refused.
    const struct
    {
        const char *amount;
        QDate due;
        const char *message;
    } cases[] = {{"0", QDate(2024, 3, 7), "greater than zero"},
                 {"-5", QDate(2024, 3, 7), "greater than zero"},
                 {"5", QDate(2024, 2, 29), "in the past"}};
    for (const auto &c : cases) {
        user->messages.clear();
        EXPECT_FALSE(PayBillOnline(*db, account, payment(QStringLiteral("P-1"), QLatin1String(c.amount), c.due)));
        ASSERT_EQ(user->messages.size(), 1) << c.amount;
        EXPECT_TRUE(user->messages[0].text.contains(QLatin1String(c.message))) << c.amount;
    }
    // Today is not in the past.
    EXPECT_TRUE(PayBillOnline(*db, account, payment(QStringLiteral("P-1"), QStringLiteral("5"), kNow.date())));

    const int without = givenBillPayAccount(QString());
    // Taken after the accepted payment above, so the comparison below proves that the four calls
    // sent nothing at all.
    const QByteArray before = m_bank.Received();
    user->messages.clear();
    BillPayPayees payees;
    EXPECT_FALSE(GetPayees(*db, without, payees));
    EXPECT_EQ(AddOfxPayee(*db, without, BillPayPayee{}), QStringLiteral("-1"));
    EXPECT_FALSE(DeleteOfxPayee(*db, without, QStringLiteral("P-1")));
    EXPECT_FALSE(PayBillOnline(*db, without, payment(QStringLiteral("P-1"), QStringLiteral("5"), QDate(2024, 3, 7))));
    // One message for each of the four commands.
    EXPECT_EQ(user->messages.size(), 4);
    EXPECT_TRUE(user->messages[0].text.contains(QStringLiteral("no online bill pay address")));
    EXPECT_EQ(m_bank.Received(), before);
    EXPECT_TRUE(user->errors.isEmpty());
}

// The bank keeps its payees between the requests, so each step builds on the one before: the added
// payee is changed, P-1 is deleted, and the list read afterwards shows both.
TEST_F(BillPayTest, PayeesAreAddedChangedAndDeletedAtTheBank)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    // The ampersand is a markup character in OFX, so this name also exercises the escaping of
    // text.
    BillPayPayee gas{QStringLiteral("Gas & Heat"), QStringLiteral("3 Pipe Ln"), QString(), QString(),
                     QStringLiteral("Springfield"), QStringLiteral("IL"), QStringLiteral("62703"), QStringLiteral("ALA"),
                     QStringLiteral("555-0102")};
    const QString listId = AddOfxPayee(*db, account, gas);
    ASSERT_NE(listId, QStringLiteral("-1"));
    EXPECT_TRUE(m_bank.Received().contains("<COUNTRY>ALA"));

    // The same structure is sent again with one field changed; the list id tells the bank which
    // payee is meant.
    gas.city = QStringLiteral("Shelbyville");
    ASSERT_TRUE(ModifyOfxPayee(*db, account, listId, gas));
    ASSERT_TRUE(DeleteOfxPayee(*db, account, QStringLiteral("P-1")));

    // Just two of the lists get a "kept" entry. The others are one shorter, which is why the city
    // and the country are read with last() and not by index 2.
    BillPayPayees payees;
    payees.listIds << QStringLiteral("kept");
    payees.names << QStringLiteral("kept");
    ASSERT_TRUE(GetPayees(*db, account, payees));
    // Appended after what the caller had.
    ASSERT_EQ(payees.listIds, (QStringList{QStringLiteral("kept"), QStringLiteral("P-2"), listId}));
    EXPECT_EQ(payees.cities.last(), QStringLiteral("Shelbyville"));
    EXPECT_EQ(payees.countries.last(), QStringLiteral("ALA"));

    EXPECT_FALSE(DeleteOfxPayee(*db, account, QStringLiteral("P-404")));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("Ofx.DeletePayee"));

    // A payment to a payee the bank no longer lists goes nowhere.
    const QByteArray before = m_bank.Received();
    // The payee list is still asked for, so the received bytes grow; that is why the payment
    // requests are compared and not the whole text. P-1 was deleted above.
    EXPECT_FALSE(PayBillOnline(*db, account, payment(QStringLiteral("P-1"), QStringLiteral("5"), QDate(2024, 3, 7))));
    EXPECT_EQ(occurrences(m_bank.Received(), "<PMTRQ>"), occurrences(before, "<PMTRQ>"));
}

// The bank answers with status 2000 and its own text, which must end the message shown.
TEST_F(BillPayTest, ASyncFailureIsShownUnderItsLocationAndAppendsNothing)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--fail-status"), QStringLiteral("2000"), QStringLiteral("--fail-message"),
                              QStringLiteral("Service down")}));
    const int account = givenBillPayAccount(m_bank.Url());
    BillPayPayees payees;
    EXPECT_FALSE(GetPayees(*db, account, payees));
    EXPECT_EQ(payees.count(), 0);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("Ofx.SynchronizePayees"));
    EXPECT_TRUE(user->errors[0].message.endsWith(QStringLiteral("\n\nService down")));
    // A payment whose payee synchronisation fails is not sent: one message only.
    EXPECT_FALSE(PayBillOnline(*db, account, payment(QStringLiteral("P-1"), QStringLiteral("5"), QDate(2024, 3, 7))));
    // One error from GetPayees and one from the payment: the failed synchronisation is reported
    // once and the payment adds no error of its own.
    EXPECT_EQ(user->errors.size(), 2);
    EXPECT_FALSE(m_bank.Received().contains("<PMTRQ>"));
}

} // namespace
