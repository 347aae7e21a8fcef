// The kit's HTTPS exchange against servers that misbehave on purpose: a
// request goes out once whatever the connection does, the deadline covers the
// whole exchange, an answer is bounded, values go out as given, and an answer
// that is not OFX says so.

#include "MisbehavingOfxServer.h"
#include "OfxTestBank.h"

#include "platform/ofxkit/OfxComponents.h"
#include "platform/ofxkit/OfxSgmlWriter.h"
#include "platform/ofxkit/OfxTransport.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <functional>
#include <string>

using namespace OfxKit;
using Mode = MisbehavingOfxServer::Mode;

namespace {

// Deliberately breaks off without closing its tags: the transport has to pass these bytes on
// unchanged, and AnswerFramingsAndHttpFailures compares them with what the server received.
const QByteArray kRequest = "OFXHEADER:100\r\n\r\n<OFX>\r\n<BILLPAYMSGSRQV1>\r\n<PMTTRNRQ>\r\n<TRNUID>1\r\n";

class OfxTransport : public ::testing::Test
{
protected:
    // Runs for this suite and again for OfxTransportComponent, which inherits it. The second
    // MakeCertificates finds the folder already set and returns at once.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OfxTestBank::MakeCertificates());
        OfxTestBank::TrustTestAuthority();
    }
    // Puts the override back to zero after each test, so that the 600 ms from
    // TestsMaySetAShortDeadline does not cut short tests that rely on the seconds they pass.
    void TearDown() override { TestHooks::SetDeadlineMilliseconds(0); }

    // Lets late events run, so that anything sent after the exchange ended
    // would reach the server before the test looks.
    static void settle(int milliseconds = 300)
    {
        // processEvents returns as soon as nothing is pending, so a single call could end long
        // before the period is over; the loop keeps handling events until the time has passed.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
};

// Peak resident memory since the last reset, in MB; -1 where it cannot be reset.
qint64 resetPeakMemory()
{
    // On Linux, writing 5 here sets the peak back to the current resident size. Where the file
    // does not exist the open fails and the caller skips its memory check.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    return 0;
}

[[maybe_unused]] qint64 peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The kernel gives the figure in kB: "VmHWM:   153600 kB" is cut to "153600 kB", then to
    // 153600, and the division returns 150.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    return -1;
}

TEST_F(OfxTransport, ARequestWhoseAnswerIsLostIsSentOnce)
{
    for (const Mode mode : {Mode::HangUp, Mode::Reset}) {
        MisbehavingOfxServer server(mode);
        ASSERT_TRUE(server.Start());
        const Exchange exchange = PostOfx(server.Url(), kRequest, 10);
        settle();
        EXPECT_EQ(server.requests.size(), 1) << int(mode);
        EXPECT_EQ(exchange.code, ErrorAnswerLost) << exchange.error.toStdString();
        // The server did receive the request, so the code must tell the caller that it may have
        // arrived. Blindly repeating a payment after this error could pay twice.
        EXPECT_TRUE(RequestMayHaveArrived(exchange.code));
        EXPECT_TRUE(exchange.body.isEmpty());
    }
}

TEST_F(OfxTransport, AnswerFramingsAndHttpFailures)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        int code;
        QByteArray body;
    };
    // In "chunked", "5" announces hello and "6;x=1" announces the six bytes of " world", with an
    // extension that must be ignored. "to the end" has no length, so the closing connection ends
    // the body. "cut chunk" promises hexadecimal 50, that is 80 bytes, and delivers five. An
    // incomplete answer has to yield an empty body rather than the part that came, and "server
    // error" drops its body although it arrived whole.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nConnection: close\r\n\r\nhello world", NoError,
         "hello world"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=1\r\n world\r\n0\r\n\r\n",
         NoError, "hello world"},
        {"to the end", "HTTP/1.1 200 OK\r\nContent-Type: application/x-ofx\r\n\r\nhello world", NoError,
         "hello world"},
        {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", NoError, "ok"},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello", ErrorAnswerLost, ""},
        {"cut chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n50\r\nhello", ErrorAnswerLost, ""},
        {"no head", "HTTP/1.1 200 OK\r\nContent-", ErrorAnswerLost, ""},
        {"server error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops", ErrorHttpStatus, ""},
        {"not http", "SSH-2.0-OpenSSH\r\n\r\n", ErrorMalformed, ""},
    };
    for (const Case &c : cases) {
        MisbehavingOfxServer server(Mode::Reply);
        server.reply = c.reply;
        ASSERT_TRUE(server.Start());
        const Exchange exchange = PostOfx(server.Url(), kRequest, 10);
        EXPECT_EQ(exchange.code, c.code) << c.name << ": " << exchange.error.toStdString();
        EXPECT_EQ(exchange.body, c.body) << c.name;
        // This must be an ASSERT, since first() on an empty list is not allowed.
        ASSERT_EQ(server.requests.size(), 1) << c.name;
        EXPECT_EQ(server.requests.first(), kRequest) << c.name;
    }
}

TEST_F(OfxTransport, AStatementSizedAnswerArrivesWholeInEveryFraming)
{
    // The 4 MiB of blanks carry a letter at the start of each 4096-byte block, running a to z and
    // round again: 1024 marks in all. A block that is lost, repeated or moved therefore shows up
    // in the comparison, which plain blanks would hide when the size still matched.
    QByteArray body(4 * 1024 * 1024, ' ');
    for (qsizetype i = 0; i < body.size(); i += 4096)
        body[i] = char('a' + (i / 4096) % 26);
    QByteArray chunked;
    // Chunk sizes are written in hexadecimal. The body splits into four pieces of 1000000 bytes
    // (f4240) and a last one of 194304 (2f700), so chunk borders do not fall on the block marks
    // after the first.
    for (qsizetype at = 0; at < body.size(); at += 1000000) {
        const QByteArray piece = body.mid(at, 1000000);
        chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    const QByteArray replies[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked + "0\r\n\r\n",
        "HTTP/1.1 200 OK\r\n\r\n" + body,
    };
    for (const QByteArray &reply : replies) {
        MisbehavingOfxServer server(Mode::Reply);
        server.reply = reply;
        ASSERT_TRUE(server.Start());
        const Exchange exchange = PostOfx(server.Url(), kRequest, 30);
        EXPECT_EQ(exchange.code, NoError) << exchange.error.toStdString();
        // Compared inside EXPECT_TRUE so that a failure prints the size received and not two
        // bodies of 4 MiB.
        EXPECT_TRUE(exchange.body == body) << exchange.body.size();
    }
}

TEST_F(OfxTransport, AGetHasADeadlineForTheWholeExchangeAndABound)
{
    MisbehavingOfxServer trickling(Mode::OneBytePerSecond);
    ASSERT_TRUE(trickling.Start());
    QElapsedTimer timer;
    timer.start();
    const Exchange late = GetHttps(trickling.Url(), 2, 1024 * 1024);
    EXPECT_EQ(late.code, ErrorTimeout) << late.error.toStdString();
    // Two seconds of deadline plus 1.5 of slack. A time-out that restarted with each byte would
    // run past this.
    EXPECT_LT(timer.elapsed(), 3500);

    MisbehavingOfxServer endless(Mode::Endless);
    ASSERT_TRUE(endless.Start());
    // The 30 seconds are generous on purpose: the bound of 1 MiB should end this exchange, not the
    // clock.
    const Exchange large = GetHttps(endless.Url(), 30, 1024 * 1024);
    EXPECT_EQ(large.code, ErrorAnswerTooLarge) << large.error.toStdString();
    EXPECT_TRUE(large.error.contains(QStringLiteral("too large")));
}

TEST_F(OfxTransport, RequestHeadAsksForAConnectionOfItsOwn)
{
    MisbehavingOfxServer server(Mode::Reply);
    server.reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(PostOfx(server.Url(), kRequest, 10).body, "ok");
    ASSERT_EQ(server.heads.size(), 1);
    const QByteArray head = server.heads.first();
    EXPECT_TRUE(head.startsWith("POST /ofx HTTP/1.1\r\n")) << head.constData();
    // The leading line break ties the name to the start of a header line, so a longer header name
    // with the same ending cannot match.
    EXPECT_TRUE(head.contains("\r\nConnection: close\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nContent-Type: application/x-ofx\r\n")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(server.serverPort()) + "\r\n"))
        << head.constData();
}

TEST_F(OfxTransport, TheDeadlineHoldsForTheWholeExchange)
{
    // A byte a second would restart a time-out of two seconds for ever.
    MisbehavingOfxServer server(Mode::OneBytePerSecond);
    ASSERT_TRUE(server.Start());
    QElapsedTimer timer;
    timer.start();
    const Exchange exchange = PostOfx(server.Url(), kRequest, 2);
    EXPECT_EQ(exchange.code, ErrorTimeout) << exchange.error.toStdString();
    EXPECT_LT(timer.elapsed(), 3500);
    // At least one byte went out, so the server was already answering when the deadline struck;
    // the time-out did not come from a failed connection.
    EXPECT_GE(server.sent, 1);
    EXPECT_EQ(exchange.error, QStringLiteral("The financial institution did not answer within 2 seconds."));
    EXPECT_TRUE(RequestMayHaveArrived(exchange.code));
}

TEST_F(OfxTransport, TestsMaySetAShortDeadline)
{
    MisbehavingOfxServer server(Mode::OneBytePerSecond);
    ASSERT_TRUE(server.Start());
    // The override has to win over the 60 seconds passed below; if it were ignored, the elapsed
    // time would be far above the 1500 ms allowed.
    TestHooks::SetDeadlineMilliseconds(600);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(PostOfx(server.Url(), kRequest, 60).code, ErrorTimeout);
    EXPECT_LT(timer.elapsed(), 1500);
}

TEST_F(OfxTransport, AbortEndsTheExchangeAtOnce)
{
    MisbehavingOfxServer server(Mode::OneBytePerSecond);
    ASSERT_TRUE(server.Start());
    // PostOfx does not return until the exchange is over, so the abort has to come from a timer
    // that fires while PostOfx waits. This relies on that wait handling events. The slow server
    // makes sure that the exchange is still under way after 300 ms.
    QTimer::singleShot(300, [] { AbortExchange(); });
    QElapsedTimer timer;
    timer.start();
    const Exchange exchange = PostOfx(server.Url(), kRequest, 60);
    EXPECT_EQ(exchange.code, ErrorCanceled);
    EXPECT_EQ(exchange.error, QStringLiteral("The request was canceled."));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(RequestMayHaveArrived(exchange.code));
    // An abort with nothing under way touches nothing that follows.
    AbortExchange();
    MisbehavingOfxServer answering(Mode::Reply);
    answering.reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ASSERT_TRUE(answering.Start());
    EXPECT_EQ(PostOfx(answering.Url(), kRequest, 10).code, NoError);
}

TEST_F(OfxTransport, AnAbortIsRememberedUntilTheNextExchangeBeginsOrItIsCleared)
{
    // What an operation of several exchanges asks before each one.
    ClearAbort();
    EXPECT_FALSE(AbortRequested());
    AbortExchange();
    EXPECT_TRUE(AbortRequested());
    ClearAbort();
    EXPECT_FALSE(AbortRequested());

    // An abort left over from before does not cancel the next exchange: PostOfx succeeds and
    // clears the flag as it begins. An operation of several exchanges therefore has to ask
    // AbortRequested before starting the next one, or the user's cancel is lost.
    AbortExchange();
    MisbehavingOfxServer answering(Mode::Reply);
    answering.reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    ASSERT_TRUE(answering.Start());
    EXPECT_EQ(PostOfx(answering.Url(), kRequest, 10).code, NoError);
    EXPECT_FALSE(AbortRequested());

    // An abort during an exchange stays after it, for the next step to see.
    MisbehavingOfxServer silent(Mode::OneBytePerSecond);
    ASSERT_TRUE(silent.Start());
    QTimer::singleShot(300, [] { AbortExchange(); });
    EXPECT_EQ(PostOfx(silent.Url(), kRequest, 60).code, ErrorCanceled);
    EXPECT_TRUE(AbortRequested());
    // The flag outlives the exchange, so it is cleared here to keep it from reaching later tests.
    ClearAbort();
}

TEST_F(OfxTransport, AnAnswerPastTheBoundIsRefusedAsTooLargeWithoutBeingHeld)
{
    // With a declared length the size can be refused from the head alone; without one the bytes
    // have to be counted as they arrive. Both ways must end in the same error. The 16 MiB allowed
    // on top of the bound leaves room for data the server had written but the client had not taken
    // in.
    for (const bool declared : {false, true}) {
        MisbehavingOfxServer server(Mode::Endless);
        server.declareLength = declared;
        ASSERT_TRUE(server.Start());
        // Reset in each pass, so that the second is not judged by the peak of the first.
        [[maybe_unused]] const bool measured = resetPeakMemory() == 0;
        const Exchange exchange = PostOfx(server.Url(), kRequest, 120);
        EXPECT_EQ(exchange.code, ErrorAnswerTooLarge) << declared << ": " << exchange.error.toStdString();
        EXPECT_TRUE(exchange.error.contains(QStringLiteral("too large"))) << exchange.error.toStdString();
        EXPECT_TRUE(exchange.body.isEmpty());
        // Reading stopped at the bound: the server got nowhere near its 300 MB.
        EXPECT_LT(server.sent, kMaxAnswerBytes + 16 * 1024 * 1024) << declared;
        // Sanitizers add a lot of memory of their own, which would make the 200 MB limit
        // meaningless, so such builds skip the check.
        if (measured && !cq::test::RunsSanitized()) {
            EXPECT_LT(peakMemoryMb(), 200) << declared;
        }
    }
}

TEST_F(OfxTransport, ConnectionThatNeverOpensIsNotAnAnswerLost)
{
    MisbehavingOfxServer server(Mode::HangUp);
    ASSERT_TRUE(server.Start());
    // Taken before close, because a server that no longer listens has no port to report.
    const QString url = server.Url();
    server.close();
    const Exchange exchange = PostOfx(url, kRequest, 10);
    // With nothing listening, the connection fails before any of the request is sent. That needs a
    // code of its own, since here, unlike after a lost answer, the caller may conclude that the
    // request did not arrive.
    EXPECT_EQ(exchange.code, ErrorNetwork) << exchange.error.toStdString();
    EXPECT_FALSE(RequestMayHaveArrived(exchange.code));
}

// The component's view: what reaches the server, and what an answer that is
// not OFX is called.
class OfxTransportComponent : public OfxTransport
{
protected:
    // Fills in a complete statement request, so that the outcome of a test depends only on the URL
    // and password it passes and on the server's reply.
    void prepare(BankStatement &statement, const QString &url, const QString &password)
    {
        statement.Config(QStringLiteral("OFXLog=") + m_log);
        statement.SetOFXUser(QStringLiteral("demo"));
        statement.SetOFXPassword(password);
        statement.SetFIUrl(url);
        statement.SetFIId(QStringLiteral("1234"));
        statement.SetFIOrganization(QStringLiteral("TESTBANK"));
        statement.SetOFXAppId(QStringLiteral("QWIN"));
        statement.SetOFXAppVersion(QStringLiteral("2100"));
        statement.SetAccountId(QStringLiteral("100011112222"));
        statement.SetBankId(QStringLiteral("021000021"));
        statement.SetStartDate(QStringLiteral("01/01/2024"));
        statement.SetEndDate(QStringLiteral("01/31/2024"));
    }
    // GoogleTest builds a new fixture object for each test, so this initializer runs again each
    // time and asks for a folder anew.
    QString m_log = newTestFolder() + QStringLiteral("/ofxlog.txt");
};

TEST_F(OfxTransportComponent, APasswordReachesTheServerByteForByte)
{
    MisbehavingOfxServer server(Mode::Reply);
    // Only the request matters here, so a bare 500 is enough to end the exchange; GetStatement
    // then reports ErrorHttpStatus.
    server.reply = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
    ASSERT_TRUE(server.Start());
    BankStatement statement;
    prepare(statement, server.Url(), QStringLiteral(" pass  word \u20ac"));
    EXPECT_EQ(statement.GetStatement(), ErrorHttpStatus);
    ASSERT_EQ(server.requests.size(), 1);
    // The leading blank and the double blank must survive, and the euro sign U+20AC must go out as
    // the single byte 80 of Windows-1252, not as its three UTF-8 bytes.
    EXPECT_TRUE(server.requests.first().contains("<USERPASS> pass  word \x80\r\n")) << server.requests.first().constData();
}

TEST_F(OfxTransportComponent, AValueTheRequestCannotCarryIsRefusedAndNothingIsSent)
{
    struct Case
    {
        QString password;
        const char *says;
    };
    // Omega and the emoji have no place in Windows-1252, and the emoji also takes two UTF-16
    // units. A line break would end the value early, because values are written one to a line
    // without an end tag.
    const Case cases[] = {
        {QStringLiteral("pass\u03a9word"), "password holds a character that cannot be sent"},
        {QStringLiteral("pass\nword"), "line break"},
        {QStringLiteral("pass\U0001F600"), "cannot be sent"},
    };
    for (const Case &c : cases) {
        // The server really listens, so a request sent by mistake would be recorded and the check
        // for an empty list can fail.
        MisbehavingOfxServer server(Mode::HangUp);
        ASSERT_TRUE(server.Start());
        BankStatement statement;
        prepare(statement, server.Url(), c.password);
        EXPECT_EQ(statement.GetStatement(), ErrorBadValue) << c.says;
        EXPECT_TRUE(statement.GetLastError().contains(QLatin1String(c.says))) << statement.GetLastError().toStdString();
        // The message names the field but must not repeat the offending character, which is part
        // of the password.
        EXPECT_FALSE(statement.GetLastError().contains(u'\u03a9'));
        settle(100);
        EXPECT_TRUE(server.requests.isEmpty()) << c.says;
    }
}

TEST(OfxSgmlWriterValues, WrittenAsGivenInWindows1252)
{
    struct Case
    {
        QString value;
        QByteArray written; // empty: refused
    };
    // Blanks are kept, markup characters become entities, and é turns into the byte e9. U+0080 is
    // refused although a byte 80 exists: in Windows-1252 that byte means the euro sign, so the
    // control character would arrive as something else. The tab is refused as a control character,
    // and U+4E2D has no byte in the code page.
    const Case cases[] = {
        {QStringLiteral("  two  blanks  "), "  two  blanks  "},
        {QStringLiteral("Caf\u00e9 & <Bar>"), "Caf\xe9 &amp; &lt;Bar&gt;"},
        {QStringLiteral("\u20ac \u2019 \u0160"), "\x80 \x92 \x8a"},
        {QStringLiteral("tab\there"), ""},
        {QStringLiteral("\u0080"), ""},
        {QStringLiteral("\u4e2d"), ""},
    };
    for (const Case &c : cases) {
        OfxSgmlWriter writer;
        writer.Leaf("MEMO", c.value);
        const QByteArray text = writer.Finish();
        if (c.written.isEmpty()) {
            EXPECT_FALSE(writer.Refusal().isEmpty()) << c.value.toStdString();
            // The refusal has to name the tag, so that the user can tell which value to change.
            EXPECT_TRUE(writer.Refusal().contains(QStringLiteral("MEMO")));
        } else {
            EXPECT_TRUE(writer.Refusal().isEmpty()) << writer.Refusal().toStdString();
            // Matching at the end of the text also proves that the line break directly follows the
            // value and that no closing tag is written.
            EXPECT_TRUE(text.endsWith("<MEMO>" + c.written + "\r\n")) << text.constData();
        }
    }
}

TEST_F(OfxTransportComponent, AnAnswerThatIsNotOfxSaysSo)
{
    // Both replies come with status 200, so the transport itself succeeds and the error has to
    // come from reading the body. The second one has tags, which shows that markup alone does not
    // pass as OFX.
    const QByteArray bodies[] = {"Service temporarily unavailable", "<html><body>Maintenance</body></html>"};
    for (const QByteArray &body : bodies) {
        MisbehavingOfxServer server(Mode::Reply);
        server.reply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        ASSERT_TRUE(server.Start());
        BankStatement statement;
        prepare(statement, server.Url(), QStringLiteral("secret"));
        EXPECT_EQ(statement.GetStatement(), ErrorMalformed);
        EXPECT_EQ(statement.GetLastError(),
                  QStringLiteral("The financial institution's server sent something that is not an OFX answer."));
    }
}

// Each bill-pay request waits for the answer aggregate named after its own
// wrapper (RS for RQ); an answer without it fails the request and names it.
TEST_F(OfxTransportComponent, ABillPayAnswerWithoutItsAggregateNamesTheMissingOne)
{
    // Signing on succeeds with code 0, so the only thing left to fail on is the absent bill-pay
    // aggregate.
    const QByteArray body = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS>"
                            "<STATUS><CODE>0<SEVERITY>INFO</STATUS></SONRS></SIGNONMSGSRSV1></OFX>";
    struct Case
    {
        const char *missing;
        std::function<void(BillPayment &)> run;
    };
    // Paying, changing and canceling share PMTTRNRS, and the three payee edits share PAYEETRNRS;
    // each synchronization waits for an aggregate of its own.
    const Case cases[] = {
        {"PMTTRNRS", [](BillPayment &b) { b.PayBill(); }},
        {"PMTTRNRS", [](BillPayment &b) { b.ModifyPayment(QStringLiteral("P1")); }},
        {"PMTTRNRS", [](BillPayment &b) { b.CancelPayment(QStringLiteral("P1")); }},
        {"PMTSYNCRS", [](BillPayment &b) { b.SynchronizePayments(QString()); }},
        {"PAYEESYNCRS", [](BillPayment &b) { b.SynchronizePayees(QStringLiteral("REFRESH")); }},
        {"PAYEETRNRS", [](BillPayment &b) { b.AddPayee(); }},
        {"PAYEETRNRS", [](BillPayment &b) { b.ModifyPayee(QStringLiteral("L1")); }},
        {"PAYEETRNRS", [](BillPayment &b) { b.DeletePayee(QStringLiteral("L1")); }},
    };
    for (const Case &c : cases) {
        MisbehavingOfxServer server(Mode::Reply);
        server.reply = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        ASSERT_TRUE(server.Start());
        BillPayment payment;
        payment.SetOFXUser(QStringLiteral("demo"));
        payment.SetOFXPassword(QStringLiteral("secret"));
        payment.SetFIUrl(server.Url());
        payment.SetOFXAppId(QStringLiteral("QWIN"));
        payment.SetOFXAppVersion(QStringLiteral("2100"));
        payment.SetPaymentFromAccountId(QStringLiteral("100011112222"));
        payment.SetPaymentFromBankId(QStringLiteral("021000021"));
        payment.SetPayeeName(QStringLiteral("Power Co"));
        payment.SetPaymentAmount(QStringLiteral("12.50"));
        payment.SetPaymentDateDue(QStringLiteral("20240110"));
        c.run(payment);
        EXPECT_EQ(payment.GetLastErrorCode(), ErrorNoStatement) << c.missing;
        EXPECT_EQ(payment.GetLastError().toStdString(), "The answer holds no " + std::string(c.missing) + ".");
        // One recorded request shows that the error came from the answer and not from a check made
        // before sending, and that the call did not try again.
        EXPECT_EQ(server.requests.size(), 1) << c.missing;
    }
}

TEST(OfxLogBound, EachAnswerIsCutAndTheFileRotates)
{
    const QString path = newTestFolder() + QStringLiteral("/ofxlog.txt");
    // The password stands near the start, inside the part of the answer that is kept, so the
    // masking check really has something to find. The 3 MiB behind it force the entry to be cut.
    const QByteArray answer = "<OFX>\r\n<USERPASS>hunter2\r\n" + QByteArray(3 * 1024 * 1024, 'x');
    OfxLog::Append(path, QStringLiteral("Answer 1"), answer);
    EXPECT_LE(QFileInfo(path).size(), OfxLog::kMaxBytes);
    const QByteArray first = fileBytes(path);
    EXPECT_TRUE(first.contains("<USERPASS>********"));
    EXPECT_FALSE(first.contains("hunter2"));
    EXPECT_TRUE(first.contains("more bytes not logged"));

    // Each entry is cut but still takes space, so 39 more make the file rotate while the limit is
    // checked after each append.
    for (int i = 2; i <= 40; ++i) {
        OfxLog::Append(path, QStringLiteral("Answer %1").arg(i), answer);
        EXPECT_LE(QFileInfo(path).size(), OfxLog::kMaxBytes) << i;
    }
    const QString older = path + QStringLiteral(".1");
    ASSERT_TRUE(QFileInfo::exists(older));
    EXPECT_LE(QFileInfo(older).size(), OfxLog::kMaxBytes);
    EXPECT_TRUE(fileBytes(path).contains("Answer 40"));
    // The rotated file holds the same financial data as the current one, so neither the group nor
    // others may read it. The empty Permissions value means that neither bit is set.
    EXPECT_EQ(QFileInfo(older).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    // Just the current file and ".1" remain: a further rotation replaces the older file instead of
    // adding another, which keeps the total within twice kMaxBytes.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files).size(), 2);
}

} // namespace
