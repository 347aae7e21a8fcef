// The flat interface as the program's online banking calls it: reset, the
// settings, one operation, then the getters and the error text.

#include "bridge/ReRIrar.h"

#include "MisbehavingOfxServer.h"
#include "OfxTestBank.h"
#include "platform/ofxkit/OfxTransport.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <functional>
#include <new>
#include <string>

namespace {

const char *const kUser = "demo";
// Also searched for in the log, where it must not appear.
const char *const kPassword = "secret-pass";
const QString kFixtures = QStringLiteral(BRIDGE_FIXTURES);

// Takes a copy at once, because the interface hands out pointers whose text a later call may
// replace. A null pointer becomes "<null>", so a test that expects an empty text fails on it, and
// std::string is not built from null.
std::string copy(const char *text)
{
    return text ? std::string(text) : std::string("<null>");
}

class Bridge : public ::testing::Test
{
protected:
    // Done once for the whole suite: the certificates and the trust in their authority have to be
    // there before any test starts the bank over HTTPS.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(OfxTestBank::MakeCertificates());
        OfxTestBank::TrustTestAuthority();
    }

    void SetUp() override
    {
        // The interface is a set of free functions that keep their results and settings between
        // calls, so each test begins with a reset to be independent of the one before.
        Initialize();
        m_log = (newTestFolder() + QStringLiteral("/ofxlog.txt")).toUtf8();
    }

    // The settings every online request of the program sends first.
    void settings(const char *(*config)(const char *), const char *ofxDateFormat)
    {
        config(("OFXLog=" + m_log).constData());
        // Decides how dates are sent: with YYYYMMdd the argument 01/01/2024 goes out as 20240101,
        // and with YYYYMMddHHmmss.xxx noon on 26 January 2024 goes out as 20240126120000.000.
        config(ofxDateFormat);
        config("DateFormat=MM/dd/yyyy hh:mm:ss a");
    }

    QByteArray log() const
    {
        return fileBytes(QString::fromUtf8(m_log));
    }

    QByteArray url() const { return m_bank.Url().toUtf8(); }

    // SetUp does not start it; the tests that need the bank call Start() themselves, with the
    // options they want.
    OfxTestBank m_bank;
    QByteArray m_log;
};

TEST_F(Bridge, FileIsTriedAsBankThenCardThenInvestment)
{
    const QByteArray path = (kFixtures + QStringLiteral("/checking.ofx")).toUtf8();
    ASSERT_EQ(BankStatement_ReadOFXDataFile(path.constData()), 0);
    EXPECT_EQ(copy(BankStatement_GetLastError2()), "");
    EXPECT_EQ(BankStatement_TxCount(), 3);
    EXPECT_EQ(copy(BankStatement_TxTypeDescription(0)), "Point of Sale");
    EXPECT_EQ(copy(BankStatement_TxTypeDescription(1)), "Check");
    EXPECT_EQ(copy(BankStatement_TxCheckNumber(1)), "1001");
    // The first ten characters are the date, here a leap day; the time behind it is not compared.
    EXPECT_EQ(copy(BankStatement_TxDatePosted(1)).substr(0, 10), "02/29/2024");

    // The card component refuses the same file, and this must not disturb the bank component's
    // rows, which are read again further down.
    EXPECT_NE(CCStatement_ReadOFXDataFile(path.constData()), 0);
    EXPECT_EQ(CCStatement_TxCount(), 0);
    EXPECT_EQ(copy(CCStatement_GetLastError2()), "The file holds no credit-card statement.");

    // Out of range: empty texts and 0, never a read outside the results.
    EXPECT_EQ(copy(BankStatement_TxFITID(3)), "");
    // The file gave three rows, so 3 above is the first index past the end, and -5 lies before the
    // start.
    EXPECT_EQ(copy(BankStatement_TxMemo(-5)), "");
    EXPECT_EQ(InvStatement_TxType(0), 0);
    EXPECT_EQ(copy(InvStatement_SecTicker(7)), "");
    EXPECT_EQ(copy(Account_GetAccId(0)), "");
    EXPECT_EQ(copy(BillPayment_GetSyncPayeeName(2)), "");
    EXPECT_EQ(FiProfile_SignonPinChangeFirst(3), 0);

    // A text stays valid until the next call on its own component only.
    const char *bankText = BankStatement_TxFITID(0);
    // Both pointers are kept instead of copied on purpose: the investment call below must leave
    // the two texts alone.
    const char *cardText = CCStatement_GetLastError2();
    EXPECT_EQ(copy(bankText), "T-1");
    InvStatement_TxCount();
    EXPECT_EQ(copy(cardText), "The file holds no credit-card statement.");
    EXPECT_EQ(copy(bankText), "T-1");

    // A reset clears the rows and the error texts of all components, not only of the one used
    // last.
    Initialize();
    EXPECT_EQ(BankStatement_TxCount(), 0);
    EXPECT_EQ(copy(CCStatement_GetLastError2()), "");
}

// A file of two bank statements: accounts 1111 and 2222 (B-1, B-2).
// The interface's statement exports answer for the first one alone, so a
// caller that knows only them files no row under the wrong account; the
// statement list and the AllTx getters give every statement.
TEST_F(Bridge, StatementExportsAnswerForTheFirstStatementAndTheListGivesEveryOne)
{
    const QByteArray path = (kFixtures + QStringLiteral("/two_accounts.ofx")).toUtf8();
    const QByteArray bytes = fileBytes(kFixtures + QStringLiteral("/two_accounts.ofx"));
    // The same file is read once by path and once from memory, and both ways have to give the same
    // statements.
    const std::function<int()> reads[] = {
        [&] { return BankStatement_ReadOFXDataFile(path.constData()); },
        [&] { return BankStatement_ReadOFXData(bytes.constData(), static_cast<int>(bytes.size())); },
    };
    for (const auto &read : reads) {
        Initialize();
        ASSERT_EQ(read(), 0) << BankStatement_GetLastError2();
        EXPECT_EQ(copy(BankStatement_AccountId()), "1111");
        // The file holds three rows, but two of them belong to account 2222 and must not be
        // counted here.
        EXPECT_EQ(BankStatement_TxCount(), 1);
        EXPECT_EQ(copy(BankStatement_TxFITID(0)), "A-1");
        EXPECT_EQ(copy(BankStatement_TxAmount(0)), "-30.00");
        // 1 and 2 are valid in the list of all rows, but the first statement has row 0 alone; -1
        // lies before it.
        for (int index : {1, 2, -1}) {
            EXPECT_EQ(copy(BankStatement_TxFITID(index)), "") << index;
            EXPECT_EQ(copy(BankStatement_TxPayeeName(index)), "") << index;
            EXPECT_EQ(copy(BankStatement_TxDatePosted(index)), "") << index;
        }

        ASSERT_EQ(BankStatement_StatementCount(), 2);
        EXPECT_EQ(copy(BankStatement_StatementAccountId(1)), "2222");
        EXPECT_EQ(copy(BankStatement_StatementCurrency(1)), "EUR");
        // The first row is an index into the list of all rows: statement 1 starts at 1 and has 2
        // rows, so it covers rows 1 and 2, which are B-1 and B-2.
        EXPECT_EQ(BankStatement_StatementFirstTx(1), 1);
        EXPECT_EQ(BankStatement_StatementTxCount(1), 2);
        EXPECT_EQ(copy(BankStatement_StatementStartDate(0)), "02/01/2024 12:00:00 AM");
        EXPECT_EQ(copy(BankStatement_StatementEndDate(1)), "01/31/2024 12:00:00 AM");
        // Two statements have the indexes 0 and 1, so 2 is out of range and gives an empty text.
        EXPECT_EQ(copy(BankStatement_StatementStartDate(2)), "");
        EXPECT_EQ(BankStatement_AllTxCount(), 3);
        EXPECT_EQ(copy(BankStatement_AllTxFITID(0)), "A-1");
        EXPECT_EQ(copy(BankStatement_AllTxFITID(2)), "B-2");
        EXPECT_EQ(copy(BankStatement_AllTxPayeeName(1)), "Interest");
        EXPECT_EQ(copy(BankStatement_AllTxFITID(3)), "");

        // The other kinds take the file from the bank component's one parse.
        EXPECT_EQ(CCStatement_ReadBankFile(), OfxKit::ErrorNoStatement);
        EXPECT_EQ(copy(CCStatement_GetLastError2()), "The file holds no credit-card statement.");
        EXPECT_EQ(InvStatement_ReadBankFile(), OfxKit::ErrorNoStatement);
        EXPECT_EQ(InvStatement_TxCount(), 0);
    }
}

TEST_F(Bridge, UnbalancedTagIsNamedAndTheRepeatSucceeds)
{
    const QString path = newTestFolder() + QStringLiteral("/memo.ofx");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // MEMO has neither text nor closing tag, so it looks like a group that is opened and never
    // closed.
    file.write("<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>9</BANKACCTFROM><BANKTRANLIST>"
               "<STMTTRN><TRNTYPE>DEBIT<MEMO><DTPOSTED>20240101<TRNAMT>-3<FITID>M1</STMTTRN>"
               "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>");
    // Closed here so that the text has reached the disk before the component opens the file by its
    // path.
    file.close();
    const QByteArray bytes = path.toUtf8();
    EXPECT_NE(BankStatement_ReadOFXDataFile(bytes.constData()), 0);
    EXPECT_EQ(copy(BankStatement_GetLastError2()), "Unbalanced element tag: MEMO");
    // An empty answer means the setting was taken. With MEMO named as an extra tag, the unchanged
    // file can be read.
    EXPECT_EQ(copy(BankStatement_Config("ExtraTags=MEMO")), "");
    EXPECT_EQ(BankStatement_ReadOFXDataFile(bytes.constData()), 0);
    EXPECT_EQ(BankStatement_TxCount(), 1);
    // Markup is no tag name, so the setting is refused and the answer is a text that is not empty.
    EXPECT_NE(copy(BankStatement_Config("ExtraTags=</OFX>")), "");
}

TEST_F(Bridge, BankStatementDownloadSendsTheAccountTypeAsAWord)
{
    ASSERT_TRUE(m_bank.Start());
    settings(BankStatement_Config, "OFXDateFormat=YYYYMMdd");
    // The 2 after the dates is the account type, which has to go out as the word MONEYMRKT.
    ASSERT_EQ(BankStatement_GetStatement(kUser, kPassword, "100033334444", "021000021", url().constData(), "1234",
                                         "TESTBANK", "01/01/2024", "02/01/2024", 2, "QWIN", "2100"),
              0)
        << BankStatement_GetLastError2();
    const QByteArray request = m_bank.Received();
    EXPECT_TRUE(request.contains("<ACCTTYPE>MONEYMRKT"));
    // The line break right behind the date shows that no time was added to it.
    EXPECT_TRUE(request.contains("<DTSTART>20240101\r\n"));
    EXPECT_TRUE(request.contains("<DTEND>20240201\r\n"));
    EXPECT_EQ(BankStatement_TxCount(), 1);
    EXPECT_EQ(copy(BankStatement_AccountId()), "100033334444");
    EXPECT_EQ(copy(BankStatement_TxAmount(0)), "4.17");
    // The request carries the password, so the log has to show asterisks in its place.
    EXPECT_FALSE(log().contains(kPassword));
    EXPECT_TRUE(log().contains("<USERPASS>********"));

    // An account type outside 0 to 3 leaves the property as it was.
    Initialize();
    settings(BankStatement_Config, "OFXDateFormat=YYYYMMdd");
    ASSERT_EQ(BankStatement_GetStatement(kUser, kPassword, "100011112222", "021000021", url().constData(), "1234",
                                         "TESTBANK", "01/01/2024", "02/01/2024", 7, "QWIN", "2100"),
              0);
    // The reset came before this request, so the 7 leaves the type at CHECKING and not at the
    // MONEYMRKT sent earlier.
    EXPECT_TRUE(m_bank.Received().contains("<ACCTTYPE>CHECKING"));
}

// An HTTP reply of the test server: an OFX answer with the given message sets.
QByteArray ofxReply(const QByteArray &messageSets)
{
    // Simple elements such as CODE have no closing tag here, only the groups around them do.
    const QByteArray body = "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                            "<DTSERVER>20240210<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>" + messageSets + "</OFX>";
    // The length is taken from the finished body, so the client knows where the answer ends
    // whatever message sets went in.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/x-ofx\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\n\r\n" + body;
}

// One bank statement with a single row, B1.
const QByteArray kBankSet = "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS>"
                            "<CURDEF>USD<BANKACCTFROM><BANKID>021000021<ACCTID>100011112222<ACCTTYPE>CHECKING"
                            "</BANKACCTFROM><BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-10"
                            "<FITID>B1</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>";
// One card statement with two rows, C1 and C2. The different row counts show which statement a
// component is answering from.
const QByteArray kCardSet = "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                            "<CCSTMTRS><CURDEF>USD<CCACCTFROM><ACCTID>4111222233334444</CCACCTFROM><BANKTRANLIST>"
                            "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240106<TRNAMT>-7.5<FITID>C1</STMTTRN>"
                            "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240107<TRNAMT>2<FITID>C2</STMTTRN>"
                            "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>";

// The card and investment components read their statements out of the file
// the bank component parsed; a file the bank component could not read fails
// them alike, and a reset leaves nothing to read.
TEST_F(Bridge, OtherKindsReadTheFileTheBankComponentParsed)
{
    const QString folder = newTestFolder();
    // Writes a file and hands back its path as UTF-8, the form the interface takes. The QFile is
    // local, so it is closed when the lambda returns and before a component opens the path.
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(folder + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return (folder + u'/' + name).toUtf8();
    };
    // Holds a bank and a card statement, so one parse has to serve two components.
    const QByteArray mixed = write(QStringLiteral("mixed.ofx"), "<OFX>" + kBankSet + kCardSet + "</OFX>");
    ASSERT_EQ(BankStatement_ReadOFXDataFile(mixed.constData()), 0);
    ASSERT_EQ(CCStatement_ReadBankFile(), 0) << CCStatement_GetLastError2();
    EXPECT_EQ(copy(CCStatement_CardNumber()), "4111222233334444");
    EXPECT_EQ(CCStatement_TxCount(), 2);
    EXPECT_EQ(copy(CCStatement_TxFITID(1)), "C2");
    // Taking the card statement out of the parsed file leaves the bank component's own row in
    // place.
    EXPECT_EQ(copy(BankStatement_TxFITID(0)), "B1");

    // A card statement alone: the bank read fails, the card one succeeds.
    const QByteArray card = write(QStringLiteral("card.ofx"), "<OFX>" + kCardSet + "</OFX>");
    // This code says that no bank statement was found, not that the parse failed, so the parsed
    // file stays there for the card component.
    EXPECT_EQ(BankStatement_ReadOFXDataFile(card.constData()), OfxKit::ErrorNoStatement);
    ASSERT_EQ(CCStatement_ReadBankFile(), 0) << CCStatement_GetLastError2();
    EXPECT_EQ(CCStatement_TxCount(), 2);

    // No file, or one that does not parse: the same failure for every kind.
    const QByteArray missing = (folder + QStringLiteral("/missing.ofx")).toUtf8();
    // STMTTRNRS and BANKMSGSRSV1 are opened and never closed, so this text cannot be parsed.
    const QByteArray broken = write(QStringLiteral("broken.ofx"), "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                                                                  "<MEMO>x</STMTRS></OFX>");
    for (const QByteArray &path : {missing, broken}) {
        const int code = BankStatement_ReadOFXDataFile(path.constData());
        EXPECT_NE(code, 0);
        // Copied for comparison: the other components have to give the bank component's reason
        // word for word, not only its code.
        const std::string why = copy(BankStatement_GetLastError2());
        EXPECT_EQ(CCStatement_ReadBankFile(), code);
        EXPECT_EQ(copy(CCStatement_GetLastError2()), why);
        EXPECT_EQ(InvStatement_ReadBankFile(), code);
        EXPECT_EQ(copy(InvStatement_GetLastError2()), why);
        EXPECT_EQ(CCStatement_TxCount(), 0);
    }

    // A good file is read once more, so that the reset, and not the failures above, is what leaves
    // nothing to read.
    ASSERT_EQ(BankStatement_ReadOFXDataFile(mixed.constData()), 0);
    Initialize();
    EXPECT_EQ(CCStatement_ReadBankFile(), OfxKit::ErrorNoStatement);
    EXPECT_EQ(CCStatement_TxCount(), 0);
}

// A read that fails (no file, a folder, a file that does not parse or holds
// no statement of the kind) leaves no statement of the file read before it:
// neither its account number nor its transactions.
TEST_F(Bridge, AFailedReadLeavesNoStatementOfTheFileBefore)
{
    const QString folder = newTestFolder();
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile file(folder + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return (folder + u'/' + name).toUtf8();
    };
    // One investment statement with a single income row. Its account, 77665544, differs from the
    // bank's and the card's, so a mix-up between components would show.
    const QByteArray investmentSet =
        "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><INVSTMTRS>"
        "<DTASOF>20240110<CURDEF>USD<INVACCTFROM><BROKERID>broker.example<ACCTID>77665544</INVACCTFROM>"
        "<INVTRANLIST><DTSTART>20240101<DTEND>20240110<INCOME><INVTRAN><FITID>I1<DTTRADE>20240105</INVTRAN>"
        "<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><INCOMETYPE>DIV<TOTAL>5<SUBACCTSEC>CASH"
        "<SUBACCTFUND>CASH</INCOME></INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>";
    const QByteArray mixed =
        write(QStringLiteral("mixed.ofx"), "<OFX>" + kBankSet + kCardSet + investmentSet + "</OFX>");
    const QByteArray broken = write(QStringLiteral("broken.ofx"), "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                                                                  "<MEMO>x</STMTRS></OFX>");
    const QByteArray cardOnly = write(QStringLiteral("card.ofx"), "<OFX>" + kCardSet + "</OFX>");
    const QByteArray missing = (folder + QStringLiteral("/missing.ofx")).toUtf8();
    // The folder itself is passed where a file is expected; it exists, so it needs another message
    // than a missing file.
    const QByteArray directory = folder.toUtf8();
    const struct
    {
        const char *name;
        QByteArray path;
        bool cardKept; // the file holds the card statement, which another read may take
    } cases[] = {{"missing", missing, false},
                 {"folder", directory, false},
                 {"broken", broken, false},
                 {"card only", cardOnly, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Initialize();
        // All three components are filled first and their account numbers asserted, so an empty
        // result further down can only come from the failed read.
        ASSERT_EQ(BankStatement_ReadOFXDataFile(mixed.constData()), 0);
        ASSERT_EQ(CCStatement_ReadBankFile(), 0);
        ASSERT_EQ(InvStatement_ReadBankFile(), 0) << InvStatement_GetLastError2();
        ASSERT_EQ(copy(InvStatement_AccountId()), "77665544");
        ASSERT_EQ(copy(BankStatement_AccountId()), "100011112222");
        ASSERT_EQ(copy(CCStatement_CardNumber()), "4111222233334444");

        EXPECT_NE(BankStatement_ReadOFXDataFile(c.path.constData()), 0);
        EXPECT_EQ(copy(BankStatement_AccountId()), "");
        EXPECT_EQ(BankStatement_TxCount(), 0);
        EXPECT_EQ(BankStatement_StatementCount(), 0);
        // Called after the bank read, because the card component takes whatever the bank component
        // parsed last.
        const int card = CCStatement_ReadBankFile();
        // The read has to succeed in exactly the case whose file holds a card statement, and fail
        // in the others.
        EXPECT_EQ(card == 0, c.cardKept);
        EXPECT_EQ(copy(CCStatement_CardNumber()), c.cardKept ? "4111222233334444" : "");
        EXPECT_EQ(CCStatement_TxCount(), c.cardKept ? 2 : 0);
        // None of the four paths holds an investment statement, so this read has to fail in each
        // case.
        EXPECT_NE(InvStatement_ReadBankFile(), 0);
        EXPECT_EQ(copy(InvStatement_AccountId()), "");
        EXPECT_EQ(InvStatement_TxCount(), 0);
    }

    // A folder is no file: the message says so instead of calling it missing.
    EXPECT_NE(BankStatement_ReadOFXDataFile(directory.constData()), 0);
    // Copied before the next read, which replaces the bank component's error text.
    const std::string folderWhy = copy(BankStatement_GetLastError2());
    EXPECT_NE(folderWhy.find("is not a file"), std::string::npos) << folderWhy;
    EXPECT_EQ(folderWhy.find("does not exist"), std::string::npos) << folderWhy;
    EXPECT_NE(BankStatement_ReadOFXDataFile(missing.constData()), 0);
    const std::string missingWhy = copy(BankStatement_GetLastError2());
    EXPECT_NE(missingWhy.find("does not exist"), std::string::npos) << missingWhy;
}

TEST_F(Bridge, TheOtherKindOfStatementIsReadOnlyFromTheLastAnswer)
{
    MisbehavingOfxServer server(MisbehavingOfxServer::Mode::Reply);
    ASSERT_TRUE(server.Start());
    const QByteArray address = server.Url().toUtf8();
    // Each call sends a real request to the server, which answers with whatever server.reply holds
    // at that moment, so the reply has to be set first.
    const auto bankDownload = [&] {
        settings(BankStatement_Config, "OFXDateFormat=YYYYMMdd");
        return BankStatement_GetStatement(kUser, kPassword, "100011112222", "021000021", address.constData(), "1234",
                                          "TESTBANK", "01/01/2024", "02/10/2024", 0, "QWIN", "2100");
    };
    const int noStatement = OfxKit::ErrorNoStatement;

    // Nothing downloaded yet; a file the bank component read is no answer.
    EXPECT_EQ(CCStatement_ReadBankAnswer(), noStatement);
    const QByteArray path = (kFixtures + QStringLiteral("/checking.ofx")).toUtf8();
    ASSERT_EQ(BankStatement_ReadOFXDataFile(path.constData()), 0);
    // File and answer are separate sources: ReadBankFile takes from the last file, ReadBankAnswer
    // from the last download, and reading a file does not fill the second.
    EXPECT_EQ(CCStatement_ReadBankAnswer(), noStatement);
    EXPECT_EQ(CCStatement_TxCount(), 0);

    // An answer to a bank request with a card statement beside the bank's.
    server.reply = ofxReply(kBankSet + kCardSet);
    ASSERT_EQ(bankDownload(), 0) << BankStatement_GetLastError2();
    // The bank request asked for no card statement, but one came along, and it can be read without
    // a second download.
    ASSERT_EQ(CCStatement_ReadBankAnswer(), 0) << CCStatement_GetLastError2();
    EXPECT_EQ(CCStatement_StatementCount(), 1);
    EXPECT_EQ(copy(CCStatement_StatementAccountId(0)), "4111222233334444");
    EXPECT_EQ(CCStatement_TxCount(), 2);
    EXPECT_EQ(copy(CCStatement_TxFITID(1)), "C2");
    EXPECT_EQ(copy(CCStatement_TxAmount(0)), "-7.5");
    // The bank component keeps its own statement.
    EXPECT_EQ(BankStatement_TxCount(), 1);
    EXPECT_EQ(copy(BankStatement_TxFITID(0)), "B1");

    // The next answer holds the bank statement only: the card statements of
    // the last one are gone.
    server.reply = ofxReply(kBankSet);
    ASSERT_EQ(bankDownload(), 0);
    EXPECT_EQ(CCStatement_ReadBankAnswer(), noStatement);
    EXPECT_EQ(copy(CCStatement_GetLastError2()), "The answer holds no credit-card statement.");
    EXPECT_EQ(CCStatement_TxCount(), 0);

    // A failed download, and a reset, leave no answer to read.
    server.reply = ofxReply(kBankSet + kCardSet);
    ASSERT_EQ(bankDownload(), 0);
    // The bank part reports status 2000 while a complete card statement stands beside it. Since
    // the request failed, that card statement must not be readable either.
    server.reply = ofxReply("<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>2000<SEVERITY>ERROR</STATUS>"
                            "</STMTTRNRS></BANKMSGSRSV1>" + kCardSet);
    // The status code in the bank's answer is handed back as the result of the call.
    EXPECT_EQ(bankDownload(), 2000);
    EXPECT_EQ(CCStatement_ReadBankAnswer(), noStatement);
    // A good answer is fetched again, so that the reset below has something to clear.
    server.reply = ofxReply(kBankSet + kCardSet);
    ASSERT_EQ(bankDownload(), 0);
    Initialize();
    EXPECT_EQ(CCStatement_ReadBankAnswer(), noStatement);
    EXPECT_EQ(CCStatement_TxCount(), 0);

    // The reverse: an answer to a card request with a bank statement beside.
    settings(CCStatement_Config, "OFXDateFormat=YYYYMMdd");
    // server.reply still holds both statements, so this card request brings a bank statement
    // along.
    ASSERT_EQ(CCStatement_GetStatement(kUser, kPassword, "4111222233334444", address.constData(), "1234", "TESTBANK",
                                       "01/01/2024", "02/10/2024", "QWIN", "2100"),
              0)
        << CCStatement_GetLastError2();
    ASSERT_EQ(BankStatement_ReadCardAnswer(), 0) << BankStatement_GetLastError2();
    EXPECT_EQ(BankStatement_TxCount(), 1);
    EXPECT_EQ(copy(BankStatement_StatementAccountId(0)), "100011112222");
    // Reading the bank statement out of the answer leaves the card component's two rows alone.
    EXPECT_EQ(CCStatement_TxCount(), 2);
}

TEST_F(Bridge, InvestmentRequestsIncludeTransactionsAfterInitialize)
{
    ASSERT_TRUE(m_bank.Start());
    settings(InvStatement_Config, "OFXDateFormat=YYYYMMdd");
    // Nothing here asks for transactions, so the Y checked below has to be what the reset leaves
    // as the default.
    ASSERT_EQ(InvStatement_GetStatement(kUser, kPassword, "INV-5555", url().constData(), "1234", "TESTBANK",
                                        "broker.example.com", "01/01/2024", "02/01/2024", "QWIN", "2100"),
              0)
        << InvStatement_GetLastError2();
    const QByteArray request = m_bank.Received();
    // INCLUDE can stand in other parts of the request as well, so only the text between the
    // INCTRAN tags is searched. The position is asserted first, because the cut makes no sense
    // without it.
    const qsizetype inctran = request.indexOf("<INCTRAN>");
    ASSERT_GE(inctran, 0);
    EXPECT_TRUE(request.mid(inctran, request.indexOf("</INCTRAN>") - inctran).contains("<INCLUDE>Y"));
    EXPECT_EQ(InvStatement_TxCount(), 3);
    EXPECT_EQ(InvStatement_TxType(1), 11);
    EXPECT_EQ(InvStatement_TxType(2), 20);
    EXPECT_EQ(copy(InvStatement_TxSecurityId(0)), "037833100");
    EXPECT_EQ(InvStatement_SecCount(), 2);
    EXPECT_EQ(copy(InvStatement_SecTicker(0)), "AAPL");
}

TEST_F(Bridge, ProfileAndAccountList)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--chgpinfirst")}));
    settings(FiProfile_Config, "OFXDateFormat=YYYYMMddHHmmss.xxx");
    ASSERT_EQ(FiProfile_GetProfile(kUser, kPassword, url().constData(), "1234", "TESTBANK", "01/01/1990", "QWIN",
                                   "2100"),
              0)
        << FiProfile_GetLastError2();
    // An index without an entry gives 0, so the 1 here has to come from the profile of the bank
    // started with --chgpinfirst.
    EXPECT_EQ(FiProfile_SignonPinChangeFirst(0), 1);
    ASSERT_EQ(FiProfile_MessageSetCount(), 6);
    EXPECT_EQ(copy(FiProfile_MessageSetName(1)), "SIGNUPMSGSET");
    // The aggregate is handed out as markup text, so it is searched for the one element that
    // matters.
    EXPECT_NE(copy(FiProfile_MessageSetAggregate(1)).find("<AVAILACCTS>Y"), std::string::npos);
    EXPECT_EQ(copy(FiProfile_MessageSetUrl(2)), url().toStdString());

    // The account component has its own Config function, so it gets its settings separately from
    // the profile component.
    settings(Account_Config, "OFXDateFormat=YYYYMMddHHmmss.xxx");
    ASSERT_EQ(Account_GetInfo(kUser, kPassword, url().constData(), "1234", "TESTBANK", "01/01/1990", "QWIN", "2100"),
              0)
        << Account_GetLastError2();
    ASSERT_EQ(Account_GetAccCount(), 4);
    EXPECT_EQ(copy(Account_GetAccType(2)), "CREDITCARD");
    // A card has no bank number. The getter gives an empty text and not a null pointer, which
    // copy() would show as "<null>".
    EXPECT_EQ(copy(Account_GetAccBankId(2)), "");
    EXPECT_EQ(copy(Account_GetAccDescription(0)), "Everyday Checking");
}

TEST_F(Bridge, BillPayArgumentsReachTheirPlaces)
{
    ASSERT_TRUE(m_bank.Start());
    settings(BillPayment_Config, "OFXDateFormat=YYYYMMddHHmmss.xxx");
    // The call returns the token and no code, so success is judged by the empty error text on the
    // next line.
    const std::string token = copy(BillPayment_SyncPayees(kUser, kPassword, url().constData(), "1234", "TESTBANK",
                                                          "QWIN", "2100", "REFRESH"));
    EXPECT_EQ(copy(BillPayment_GetLastError2()), "");
    EXPECT_FALSE(token.empty());
    ASSERT_EQ(BillPayment_GetSyncPayeeCount(), 2);
    EXPECT_EQ(copy(BillPayment_GetSyncPayeeListId(0)), "P-1");
    EXPECT_EQ(copy(BillPayment_GetSyncPayeeCity(0)), "Springfield");
    EXPECT_EQ(copy(BillPayment_GetSyncPayeePhone(1)), "555-0101");

    // The 24th argument names the payment to change, the 25th the payee.
    Initialize();
    settings(BillPayment_Config, "OFXDateFormat=YYYYMMddHHmmss.xxx");
    ASSERT_EQ(BillPayment_ModifyBill(kUser, kPassword, "100011112222", "021000021", url().constData(), "1234",
                                     "TESTBANK", 0, "QWIN", "2100", "City Power", "1 Main St", "", "", "Springfield",
                                     "IL", "62701", "USA", "555-0100", "CP-778", "90.00", "01/26/2024 12:00:00 PM",
                                     "February", "PMT-1", "P-2"),
              0)
        << BillPayment_GetLastError2();
    const QByteArray request = m_bank.Received();
    // Cut from the last PMTMODRQ on, so the values below are not found in an earlier part of the
    // request by mistake.
    const QByteArray modify = request.mid(request.lastIndexOf("<PMTMODRQ>"));
    // Both ids are plain texts, so the compiler would not notice if they were swapped; only P-2
    // appearing under SRVRTID would show it.
    EXPECT_TRUE(modify.contains("<SRVRTID>PMT-1"));
    EXPECT_TRUE(modify.contains("<PAYEELSTID>P-2"));
    EXPECT_TRUE(modify.contains("<TRNAMT>90.00"));
    // 12:00:00 PM is noon, so the hour goes out as 12 and not as 00.
    EXPECT_TRUE(modify.contains("<DTDUE>20240126120000.000"));

    Initialize();
    settings(BillPayment_Config, "OFXDateFormat=YYYYMMddHHmmss.xxx");
    // The token handed in goes out unchanged as TOKEN, and the call returns the one to use next,
    // which must not be empty.
    EXPECT_NE(copy(BillPayment_SyncPayments(kUser, kPassword, "100011112222", "021000021", url().constData(), "1234",
                                            "TESTBANK", 0, "QWIN", "2100", "0")),
              "");
    EXPECT_TRUE(m_bank.Received().contains("<TOKEN>0"));
    ASSERT_EQ(BillPayment_GetSyncPaymentCount(), 1);
    EXPECT_EQ(copy(BillPayment_GetSyncPaymentPayeeListId(0)), "P-2");
    EXPECT_EQ(copy(BillPayment_GetSyncPaymentDateDue(0)), "01/26/2024 12:00:00 PM");
    EXPECT_EQ(copy(BillPayment_GetSyncPaymentStatus(0)), "WILLPROCESSON");

    Initialize();
    settings(BillPayment_Config, "OFXDateFormat=YYYYMMddHHmmss.xxx");
    ASSERT_EQ(BillPayment_AddPayee(kUser, kPassword, url().constData(), "1234", "TESTBANK", "QWIN", "2100", "Phone Co",
                                   "9 Wire St", "", "", "Springfield", "IL", "62704", "USA", "555-0199"),
              0);
    // The id comes from the bank's answer; later payments name the payee by it.
    EXPECT_FALSE(copy(BillPayment_GetPayeeListId()).empty());

    // A failed synchronisation hands back an empty token and an error text.
    Initialize();
    settings(BillPayment_Config, "OFXDateFormat=YYYYMMddHHmmss.xxx");
    EXPECT_EQ(copy(BillPayment_SyncPayees(kUser, "wrong", url().constData(), "1234", "TESTBANK", "QWIN", "2100",
                                          "REFRESH")),
              "");
    EXPECT_EQ(copy(BillPayment_GetLastError2()), "Invalid user ID or password.");
    EXPECT_EQ(BillPayment_GetSyncPayeeCount(), 0);
    EXPECT_FALSE(log().contains(kPassword));
}

TEST_F(Bridge, RejectedCertificateFailsWithTheKitsText)
{
    // The second argument makes the bank present a certificate that the client has to turn down.
    ASSERT_TRUE(m_bank.Start({}, true));
    settings(CCStatement_Config, "OFXDateFormat=YYYYMMdd");
    const int code = CCStatement_GetStatement(kUser, kPassword, "4111222233334444", url().constData(), "1234",
                                              "TESTBANK", "01/01/2024", "02/01/2024", "QWIN", "2100");
    EXPECT_NE(code, 0);
    EXPECT_NE(copy(CCStatement_GetLastError2()).find("certificate"), std::string::npos);
    // The connection has to end before the request is sent, because the request carries the
    // password.
    EXPECT_TRUE(m_bank.Received().isEmpty());
}

TEST_F(Bridge, AFailureInsideTheKitIsReturnedAndNeverThrownAcrossTheInterface)
{
    // The kit runs out of memory in the middle of a request.
    struct ThrowingTransport
    {
        // The constructor puts in a transport that throws and the destructor takes it out again,
        // so the tests that follow are not affected, however this one ends.
        ThrowingTransport()
        {
            OfxKit::TestHooks::SetTransport([](const QString &, const QByteArray &) -> OfxKit::Exchange {
                throw std::bad_alloc();
            });
        }
        ~ThrowingTransport() { OfxKit::TestHooks::SetTransport({}); }
    } throwing;
    // Nothing is expected to answer here, since the replaced transport throws before any
    // connection is made.
    const char *const kAddress = "https://127.0.0.1:9/ofx";
    settings(BillPayment_Config, "OFXDateFormat=YYYYMMddHHmmss.xxx");
    // The std::bad_alloc has to arrive as a return code. An exception that left this interface
    // would reach callers that know only codes and error texts.
    EXPECT_EQ(BillPayment_PayBill(kUser, kPassword, "100011112222", "021000021", kAddress, "1234", "TESTBANK", 0,
                                  "QWIN", "2100", "City Power", "1 Main St", "", "", "Springfield", "IL", "62701", "USA",
                                  "555-0100", "CP-778", "90.00", "01/26/2024 12:00:00 PM", "February", "P-2"),
              OfxKit::ErrorInternal);
    EXPECT_EQ(copy(BillPayment_GetLastError2()), "There is not enough memory for the online banking request.");

    // A synchronisation, judged by its error text, fails the same way.
    EXPECT_EQ(copy(BillPayment_SyncPayees(kUser, kPassword, kAddress, "1234", "TESTBANK", "QWIN", "2100", "REFRESH")),
              "");
    // An empty token alone does not say why it failed, so the error text has to be there too.
    EXPECT_NE(copy(BillPayment_GetLastError2()), "");

    // The bank component is entered through its own functions, so it is tried as well as the
    // payment one.
    settings(BankStatement_Config, "OFXDateFormat=YYYYMMdd");
    EXPECT_EQ(BankStatement_GetStatement(kUser, kPassword, "100011112222", "021000021", kAddress, "1234", "TESTBANK",
                                         "01/01/2024", "02/01/2024", 0, "QWIN", "2100"),
              OfxKit::ErrorInternal);
    // The failed request leaves no rows behind.
    EXPECT_EQ(BankStatement_TxCount(), 0);

    // A reset clears the failure.
    Initialize();
    EXPECT_EQ(copy(BankStatement_GetLastError2()), "");
}

} // namespace
