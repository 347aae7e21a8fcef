// Reading saved statements: the dialects banks write (SGML with and without
// header, one-line files, comments, Latin-1 and UTF-8, XML, QFX) and the files
// that must be refused with a clear message.

#include "platform/ofxkit/OfxComponents.h"
#include "platform/ofxkit/OfxDocument.h"
#include "platform/ofxkit/OfxTransport.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cctype>

using namespace OfxKit;

namespace {

// Writes statements given as byte strings to files in test folders, reads them with the kit's
// components and compares the getters, error codes and messages with what is expected. Two tables
// drive most of it: one lists dialects that must be read, the other damaged or refused files with
// their code and message. Both build most inputs with bankStatement, which wraps the given
// transactions in a complete bank answer. The single tests after them cover other statement kinds,
// several statements in one file, the ExtraTags setting, leftovers after a failed read, and the
// document parser itself.
QString givenFile(const QByteArray &bytes, const QString &name = QStringLiteral("statement.ofx"))
{
    const QString path = newTestFolder(QStringLiteral("ofx")) + u'/' + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // The QFile closes as it goes out of scope, which writes out its buffer, so the caller's
    // component finds the whole file.
    return path;
}

// The blank line at the end separates header and body. CHARSET:1252 matters to the case with byte
// 0x80, which must be read as the euro sign.
const QByteArray kSgmlHeader = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
                               "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n";

// A successful sign-on in SGML style, where values such as the code have no closing tag and end at
// the next tag.
const QByteArray kSignOn = "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                           "<DTSERVER>20240201<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>";

// Puts the transactions inside the list of one checking account, 123456789. The status replaces
// that of the statement answer and not that of the sign-on, so a case can have a good sign-on and
// a refused statement. An element left open in the transactions meets the closing tags that
// follow, which is how the unbalanced cases arise.
QByteArray bankStatement(const QByteArray &transactions, const QByteArray &status = "<CODE>0<SEVERITY>INFO")
{
    return "<OFX>" + kSignOn + "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS>" + status
           + "</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>021000021<ACCTID>123456789<ACCTTYPE>CHECKING"
             "</BANKACCTFROM><BANKTRANLIST><DTSTART>20240101<DTEND>20240131"
           + transactions + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
}

// One input and what must come out of it: the number of transactions, the account and the fields
// of the first transaction. The later transactions are checked by their count and by the plain
// text comparison.
struct ReadCase
{
    // Also becomes part of the test's name, so it must stay unique after its blanks and marks have
    // been replaced by underscores.
    const char *name;
    QByteArray bytes;
    int count;
    const char *account;
    const char *firstFitId;
    const char *firstDate;
    const char *firstAmount;
    // UTF-8, unlike the other texts, because payees hold letters outside ASCII; the test converts
    // it accordingly.
    const char *firstPayee;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. A failure then shows the case's name and not a dump of its bytes.
void PrintTo(const ReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReadingTest : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(ReadingTest, BankStatementDialectsGiveTheirTransactions)
{
    const ReadCase &c = GetParam();
    BankStatement statement;
    // An assertion, because after a failed read the comparisons below would only add noise to the
    // real reason.
    ASSERT_EQ(statement.ReadOFXDataFile(givenFile(c.bytes)), 0) << c.name << ": " << statement.GetLastError().toStdString();
    EXPECT_EQ(statement.TxCount(), c.count);
    EXPECT_EQ(statement.AccountId(), QLatin1String(c.account));
    EXPECT_EQ(statement.TxFITID(0), QLatin1String(c.firstFitId));
    EXPECT_EQ(statement.TxDatePosted(0), QLatin1String(c.firstDate));
    EXPECT_EQ(statement.TxAmount(0), QLatin1String(c.firstAmount));
    EXPECT_EQ(statement.TxPayeeName(0), QString::fromUtf8(c.firstPayee));
    EXPECT_TRUE(statement.GetLastError().isEmpty());
    // Bytes handed out as they stand are the text the getters give.
    using Field = StatementBase::TextField;
    // Starts one before the first transaction and ends one past the last, so two transactions give
    // the indexes -1, 0, 1 and 2. Both getters must agree outside the range too.
    for (int i = -1; i <= statement.TxCount(); ++i) {
        const std::pair<Field, QString> fields[] = {{Field::PayeeName, statement.TxPayeeName(i)},
                                                    {Field::Memo, statement.TxMemo(i)},
                                                    {Field::FitId, statement.TxFITID(i)},
                                                    {Field::CheckNumber, statement.TxCheckNumber(i)}};
        for (const auto &[field, text] : fields) {
            // An empty optional means the bytes cannot be handed out as they stand, and nothing is
            // checked then. Where bytes are given, reading them as Latin-1 must yield the getter's
            // text. For "Zürich &amp; Co" in UTF-8 that would fail, since ü takes two bytes and
            // the ampersand is still escaped.
            if (const std::optional<QByteArrayView> plain = statement.TxPlainText(i, field)) {
                EXPECT_EQ(QString::fromLatin1(*plain), text) << i << ' ' << static_cast<int>(field);
            }
        }
    }
}

// The first date carries a time and a zone, and the expected 01/05/2024 12:00:00 PM keeps the
// bank's clock time without shifting it by the five hours. The second amount has a plus sign,
// which the getter drops.
const QByteArray kTwoTransactions =
    "<STMTTRN><TRNTYPE>POS<DTPOSTED>20240105120000.000[-5:EST]<TRNAMT>-12.50<FITID>A1<NAME>Corner Shop</STMTTRN>"
    "<STMTTRN><TRNTYPE>CHECK<DTPOSTED>20240110<TRNAMT>+200<FITID>A2<CHECKNUM>1001<NAME>Landlord</STMTTRN>";

// In each case the expected values follow the bytes in the order of ReadCase's fields. A date
// without a time is read as midnight, so 20240229 gives 02/29/2024 12:00:00 AM. With a decimal
// comma the points are taken as grouping, so -1.234,50 becomes -1234.50. Character references are
// decoded whatever the charset: &#233; gives é. Blanks around a CDATA value are trimmed while its
// marks stay, so the payee is "Shop <&>". A missing or empty name gives an empty payee.
INSTANTIATE_TEST_SUITE_P(
    Dialects, ReadingTest,
    ::testing::Values(
        ReadCase{"sgml with header", kSgmlHeader + bankStatement(kTwoTransactions), 2, "123456789", "A1",
                 "01/05/2024 12:00:00 PM", "-12.50", "Corner Shop"},
        ReadCase{"sgml without header", bankStatement(kTwoTransactions), 2, "123456789", "A1", "01/05/2024 12:00:00 PM",
                 "-12.50", "Corner Shop"},
        ReadCase{"header and body on one line",
                 "OFXHEADER:100DATA:OFXSGMLVERSION:102SECURITY:NONEENCODING:USASCIICHARSET:1252COMPRESSION:NONE"
                 "OLDFILEUID:NONENEWFILEUID:NONE"
                     + bankStatement(kTwoTransactions),
                 2, "123456789", "A1", "01/05/2024 12:00:00 PM", "-12.50", "Corner Shop"},
        ReadCase{"sgml comments after values",
                 bankStatement("<STMTTRN>  <!-- begin -->\n<TRNTYPE>DEBIT   <!-- a debit -->\n"
                               "<DTPOSTED>19961004 <!-- Oct 4 -->\n<TRNAMT>-200.00 <!-- amount -->\n"
                               "<FITID>00002\n</STMTTRN>"),
                 1, "123456789", "00002", "10/04/1996 12:00:00 AM", "-200.00", ""},
        ReadCase{"latin-1 by the header's charset",
                 "OFXHEADER:100\nDATA:OFXSGML\nCHARSET:ISO-8859-1\n\n"
                     + bankStatement("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-1<FITID>L1<NAME>Caf\xe9 "
                                     "Cr\xe8me &#233;&#x20AC; &lt;&gt;</STMTTRN>"),
                 1, "123456789", "L1", "01/02/2024 12:00:00 AM", "-1", "Café Crème é€ <>"},
        ReadCase{"windows-1252 by the header's charset",
                 kSgmlHeader
                     + bankStatement("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-1<FITID>W1<NAME>Euro \x80 "
                                     "shop</STMTTRN>"),
                 1, "123456789", "W1", "01/02/2024 12:00:00 AM", "-1", "Euro € shop"},
        ReadCase{"utf-8 by the header's charset",
                 "OFXHEADER:100\nDATA:OFXSGML\nENCODING:UTF-8\nCHARSET:NONE\n\n"
                     + bankStatement("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240102<TRNAMT>-1<FITID>U1<NAME>Z\xc3\xbcrich "
                                     "&amp; Co</STMTTRN>"),
                 1, "123456789", "U1", "01/02/2024 12:00:00 AM", "-1", "Zürich & Co"},
        ReadCase{"xml with decimal comma",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n"
                 "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
                 "<LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><TRNUID>1</TRNUID>"
                 "<STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><STMTRS><CURDEF>EUR</CURDEF>"
                 "<BANKACCTFROM><BANKID>1</BANKID><ACCTID>DE99</ACCTID><ACCTTYPE>SAVINGS</ACCTTYPE></BANKACCTFROM>"
                 "<BANKTRANLIST><STMTTRN><TRNTYPE>ATM</TRNTYPE><DTPOSTED>20240229</DTPOSTED><TRNAMT>-1.234,50</TRNAMT>"
                 "<FITID>X1</FITID><NAME></NAME><MEMO>cash</MEMO></STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>"
                 "</BANKMSGSRSV1></OFX>",
                 1, "DE99", "X1", "02/29/2024 12:00:00 AM", "-1234.50", ""},
        ReadCase{"qfx with proprietary elements",
                 kSgmlHeader
                     + bankStatement("<STMTTRN><TRNTYPE>DEP<DTPOSTED>20240103<TRNAMT>55.00<FITID>Q1<NAME>Deposit"
                                     "<INTU.XID>abc</STMTTRN><INTU.BID>3000"),
                 1, "123456789", "Q1", "01/03/2024 12:00:00 AM", "55.00", "Deposit"},
        ReadCase{"element names in any letter case",
                 bankStatement("<stmttrn><trntype>DEBIT<dtposted>20240104<TrnAmt>-3<fitid>C1<Name>lower case"
                               "</stmttrn><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-4<FITID>C2<NAME>upper"
                               "</STMTTRN><StmtTrn><TrnType>DEBIT<DtPosted>20240106<trnamt>-5<FitId>C3<name>mixed"
                               "</StmtTrn>"),
                 3, "123456789", "C1", "01/04/2024 12:00:00 AM", "-3", "lower case"},
        ReadCase{"cdata with blanks and marks",
                 bankStatement("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240107<TRNAMT>-6<FITID><![CDATA[ D1 ]]>"
                               "<NAME><![CDATA[ Shop <&> ]]><MEMO>a &amp; b</STMTTRN>"),
                 1, "123456789", "D1", "01/07/2024 12:00:00 AM", "-6", "Shop <&>"},
        ReadCase{"leaf closing tags written late",
                 "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</SEVERITY></CODE></STATUS></SONRS>"
                 "</SIGNONMSGSRSV1><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>77</ACCTID></BANKACCTFROM>"
                 "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240103<TRNAMT>-5<FITID>Z1</FITID></TRNAMT>"
                 "</DTPOSTED></TRNTYPE></STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>",
                 1, "77", "Z1", "01/03/2024 12:00:00 AM", "-5", ""}),
    [](const ::testing::TestParamInfo<ReadCase> &info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in these names, so "sgml with
        // header" becomes sgml_with_header.
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(OfxReading, BankFieldsAndTypeDescriptions)
{
    BankStatement statement;
    ASSERT_EQ(statement.ReadOFXDataFile(givenFile(bankStatement(kTwoTransactions))), 0);
    EXPECT_EQ(statement.TxTypeDescription(0), QStringLiteral("Point of Sale"));
    // The first transaction has no CHECKNUM element, and a missing value reads as an empty text,
    // not as an error.
    EXPECT_EQ(statement.TxCheckNumber(0), QString());
    EXPECT_EQ(statement.TxTypeDescription(1), QStringLiteral("Check"));
    EXPECT_EQ(statement.TxCheckNumber(1), QStringLiteral("1001"));
    // Written as +200 in the file; the sign is dropped and no decimals are added.
    EXPECT_EQ(statement.TxAmount(1), QStringLiteral("200"));
    // Out of range: empty texts, never a read outside the results.
    for (int index : {-1, 2, 1000000}) {
        // Index 2 is the first one past the end here, as the statement has two transactions.
        EXPECT_EQ(statement.TxFITID(index), QString());
        EXPECT_EQ(statement.TxAmount(index), QString());
        EXPECT_EQ(statement.TxDatePosted(index), QString());
    }
}

TEST(OfxReading, EmptyStatementHasNoTransactionsAndNoError)
{
    BankStatement statement;
    // A statement with an empty list counts as read. That differs from a file without any bank
    // statement, which is refused with ErrorNoStatement.
    ASSERT_EQ(statement.ReadOFXDataFile(givenFile(bankStatement(""))), 0);
    EXPECT_EQ(statement.TxCount(), 0);
    EXPECT_TRUE(statement.GetLastError().isEmpty());
}

TEST(OfxReading, CardAndInvestmentStatements)
{
    const QByteArray card = "<OFX>" + kSignOn
                            + "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                              "<CCSTMTRS><CURDEF>USD<CCACCTFROM><ACCTID>4111222233334444</CCACCTFROM><BANKTRANLIST>"
                              "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240103<TRNAMT>-45.99<FITID>C1<NAME>Books</STMTTRN>"
                              "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240120<TRNAMT>300<FITID>C2<NAME>Payment</STMTTRN>"
                              "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>";
    // One file serves both components below, so the different outcomes come from the component and
    // not from the bytes.
    const QString cardPath = givenFile(card);
    BankStatement asBank;
    // The file is well formed, but a bank component looks for bank statements only. The caller
    // gets a code of its own for this, apart from the one for damaged files.
    EXPECT_EQ(asBank.ReadOFXDataFile(cardPath), ErrorNoStatement);
    EXPECT_EQ(asBank.GetLastError(), QStringLiteral("The file holds no bank statement."));
    CCStatement statement;
    ASSERT_EQ(statement.ReadOFXDataFile(cardPath), 0);
    EXPECT_EQ(statement.CardNumber(), QStringLiteral("4111222233334444"));
    EXPECT_EQ(statement.TxCount(), 2);
    EXPECT_EQ(statement.TxTypeDescription(1), QStringLiteral("Credit"));

    // Three transactions of different kinds, a stock purchase, a reinvestment and a cash movement,
    // and two securities under different parent elements. Each kind nests its fields differently:
    // the purchase keeps them inside INVBUY, the reinvestment holds them directly, and the cash
    // movement wraps an ordinary STMTTRN.
    const QByteArray investment =
        kSgmlHeader + "<OFX>" + kSignOn
        + "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><INVSTMTRS>"
          "<DTASOF>20240201<CURDEF>USD<INVACCTFROM><BROKERID>b.example<ACCTID>INV-1</INVACCTFROM><INVTRANLIST>"
          "<DTSTART>20240101<DTEND>20240131"
          "<BUYSTOCK><INVBUY><INVTRAN><FITID>I1<DTTRADE>20240108<MEMO>Buy</INVTRAN><SECID><UNIQUEID>037833100"
          "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>185.50<TOTAL>-1855.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH"
          "</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
          "<REINVEST><INVTRAN><FITID>I2<DTTRADE>20240112</INVTRAN><SECID><UNIQUEID>922908363<UNIQUEIDTYPE>CUSIP"
          "</SECID><INCOMETYPE>DIV<TOTAL>-115<SUBACCTSEC>CASH<UNITS>0.5<UNITPRICE>230</REINVEST>"
          "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240116<TRNAMT>500.00<FITID>I3<MEMO>Deposit</STMTTRN>"
          "<SUBACCTFUND>CASH</INVBANKTRAN>"
          "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST>"
          "<STOCKINFO><SECINFO><SECID><UNIQUEID>037833100<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Apple<TICKER>AAPL"
          "</SECINFO></STOCKINFO><MFINFO><SECINFO><SECID><UNIQUEID>922908363<UNIQUEIDTYPE>CUSIP</SECID>"
          "<SECNAME>Index<TICKER>VOO</SECINFO></MFINFO></SECLIST></SECLISTMSGSRSV1></OFX>";
    InvStatement inv;
    ASSERT_EQ(inv.ReadOFXDataFile(givenFile(investment)), 0) << inv.GetLastError().toStdString();
    EXPECT_EQ(inv.AccountId(), QStringLiteral("INV-1"));
    ASSERT_EQ(inv.TxCount(), 3);
    // The type follows from the element's name: BUYSTOCK gives 4, REINVEST 11 and INVBANKTRAN 20.
    EXPECT_EQ(inv.TxType(0), 4);
    EXPECT_EQ(inv.TxType(1), 11);
    EXPECT_EQ(inv.TxType(2), 20);
    EXPECT_EQ(inv.TxDate(0), QStringLiteral("01/08/2024 12:00:00 AM"));
    EXPECT_EQ(inv.TxUnits(0), QStringLiteral("10"));
    // Numbers are handed out as texts with the bank's decimals, so the trailing zero stays.
    EXPECT_EQ(inv.TxUnitPrice(0), QStringLiteral("185.50"));
    EXPECT_EQ(inv.TxTotal(0), QStringLiteral("-1855.00"));
    EXPECT_EQ(inv.TxSecurityId(0), QStringLiteral("037833100"));
    EXPECT_EQ(inv.TxSubAccountSec(0), QStringLiteral("CASH"));
    EXPECT_EQ(inv.TxMemo(0), QStringLiteral("Buy"));
    // A cash movement has no TOTAL element. Its total comes from the inner transaction's TRNAMT,
    // and its id from the FITID there.
    EXPECT_EQ(inv.TxTotal(2), QStringLiteral("500.00"));
    EXPECT_EQ(inv.TxFITID(2), QStringLiteral("I3"));
    // The cash movement names only a fund sub-account, so the security one is empty and must not
    // be filled from the transactions before it.
    EXPECT_EQ(inv.TxSubAccountSec(2), QString());
    EXPECT_EQ(inv.TxSubAccountFund(2), QStringLiteral("CASH"));
    ASSERT_EQ(inv.SecCount(), 2);
    // Securities keep the order of the file across the different kinds: the stock is 0 and the
    // fund is 1.
    EXPECT_EQ(inv.SecSecurityId(1), QStringLiteral("922908363"));
    EXPECT_EQ(inv.SecTicker(1), QStringLiteral("VOO"));
    // Past the end a number getter gives 0, and the text getters give an empty text.
    EXPECT_EQ(inv.TxType(3), 0);
    EXPECT_EQ(inv.SecTicker(2), QString());
}

// An institution may answer for several accounts at once: statements side by
// side in one wrapper, in several wrappers, empty ones among them.
TEST(OfxReading, EveryStatementOfAFileIsRead)
{
    // Builds a single bank statement; the caller adds the wrapper, so several can stand side by
    // side in one.
    const auto stmt = [](const QByteArray &account, const QByteArray &currency, const QByteArray &transactions) {
        return "<STMTRS><CURDEF>" + currency + "<BANKACCTFROM><BANKID>1<ACCTID>" + account +
               "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>" + transactions + "</BANKTRANLIST></STMTRS>";
    };
    const auto tx = [](const QByteArray &fitId) {
        return "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240103<TRNAMT>-1<FITID>" + fitId + "<NAME>x</STMTTRN>";
    };
    const QByteArray ok = "<TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>";
    // The layout under test: A, which is empty, and B share one wrapper, C has its own, and D is a
    // card statement in the same file. B's currency is written in lower case to check that it
    // comes out as CAD.
    const QByteArray file = "<OFX>" + kSignOn + "<BANKMSGSRSV1><STMTTRNRS>" + ok + stmt("A", "USD", "") +
                            stmt("B", "cad", tx("b1") + tx("b2")) + "</STMTTRNRS><STMTTRNRS>" + ok +
                            stmt("C", "USD", tx("c1")) + "</STMTTRNRS></BANKMSGSRSV1>"
                            "<CREDITCARDMSGSRSV1><CCSTMTTRNRS>" + ok +
                            "<CCSTMTRS><CURDEF>EUR<CCACCTFROM><ACCTID>D</CCACCTFROM><BANKTRANLIST>" + tx("d1") +
                            "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>";
    const QString path = givenFile(file);

    BankStatement bank;
    ASSERT_EQ(bank.ReadOFXDataFile(path), 0) << bank.GetLastError().toStdString();
    // A, B and C; the card statement D does not count for a bank component.
    ASSERT_EQ(bank.StatementCount(), 3);
    // The transactions of all statements lie in one list, here 0 + 2 + 1.
    EXPECT_EQ(bank.TxCount(), 3);
    // The plain account getter answers for the first statement, even though that one has no
    // transactions.
    EXPECT_EQ(bank.AccountId(), QStringLiteral("A"));
    // first is the statement's starting index in the common list, and count is how many follow
    // from there. A and B both start at 0 because A adds nothing, and C starts at 2 after B's two.
    // An empty statement therefore has to be told by its count, not by its start.
    const struct
    {
        const char *account, *currency;
        int first, count;
    } expected[] = {{"A", "USD", 0, 0}, {"B", "CAD", 0, 2}, {"C", "USD", 2, 1}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bank.StatementAccountId(i), QLatin1String(expected[i].account));
        EXPECT_EQ(bank.StatementCurrency(i), QLatin1String(expected[i].currency));
        EXPECT_EQ(bank.StatementFirstTx(i), expected[i].first);
        EXPECT_EQ(bank.StatementTxCount(i), expected[i].count);
    }
    // Index 2 is C's first transaction, which ties the common list to the start index checked
    // above.
    EXPECT_EQ(bank.TxFITID(2), QStringLiteral("c1"));
    // A statement index past the end gives a count of 0.
    EXPECT_EQ(bank.StatementTxCount(3), 0);

    CCStatement card;
    // The card component picks out D from the same file and passes over the three bank statements.
    ASSERT_EQ(card.ReadOFXDataFile(path), 0);
    ASSERT_EQ(card.StatementCount(), 1);
    EXPECT_EQ(card.StatementAccountId(0), QStringLiteral("D"));
    EXPECT_EQ(card.StatementCurrency(0), QStringLiteral("EUR"));
    EXPECT_EQ(card.TxFITID(0), QStringLiteral("d1"));

    // A failed read forgets the statements of the one before.
    EXPECT_NE(bank.ReadOFXDataFile(givenFile("<OFX>" + kSignOn + "</OFX>")), 0);
    EXPECT_EQ(bank.StatementCount(), 0);
}

// One file that must be refused. The code is either the bank's own status, such as 2000, or one of
// the kit's error constants when the file itself is at fault.
struct RefusalCase
{
    const char *name;
    QByteArray bytes;
    int code;
    // Compared in full, so a change of wording in the kit has to be made here too.
    const char *message;
};

// Shows a failing case by its name, as for ReadCase.
void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(RefusalTest, DamagedFilesAreRefusedWithTheirReason)
{
    const RefusalCase &c = GetParam();
    BankStatement statement;
    EXPECT_EQ(statement.ReadOFXDataFile(givenFile(c.bytes)), c.code) << c.name;
    EXPECT_EQ(statement.GetLastError(), QString::fromUtf8(c.message)) << c.name;
    // Nothing read before the fault may remain. In the case with the unclosed aggregate all of a
    // transaction's values are there, and still none is counted.
    EXPECT_EQ(statement.TxCount(), 0);
}

// Without a message from the bank the text is built from code and severity, as for 2003. A date
// must exist in the calendar, so 20230231 fails. An empty MEMO followed by a tag is taken for an
// element holding others, hence unbalanced. In the fuzzed file the positions count from zero: 6
// bytes for the first line, 17 for the second, then 12 for the STATUSCODE tag and 1 for its value
// put the broken tag at byte 36.
INSTANTIATE_TEST_SUITE_P(
    Files, RefusalTest,
    ::testing::Values(
        RefusalCase{"error status", bankStatement("", "<CODE>2000<SEVERITY>ERROR<MESSAGE>General Server Error"), 2000,
                    "General Server Error"},
        RefusalCase{"sign-on refused",
                    "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>15500<SEVERITY>ERROR<MESSAGE>Signon invalid"
                    "</STATUS></SONRS></SIGNONMSGSRSV1></OFX>",
                    15500, "Signon invalid"},
        RefusalCase{"error status without message", bankStatement("", "<CODE>2003<SEVERITY>ERROR"), 2003,
                    "The financial institution answered with error 2003 (ERROR)."},
        RefusalCase{"amount not a number",
                    bankStatement("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20110412<TRNAMT>$120<FITID>F1</STMTTRN>"),
                    ErrorBadValue, "The amount \"$120\" of transaction \"F1\" is not a number."},
        RefusalCase{"impossible date",
                    bankStatement("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20230231<TRNAMT>1<FITID>F2</STMTTRN>"),
                    ErrorBadValue, "Transaction \"F2\" has no valid posting date (\"20230231\")."},
        RefusalCase{"unclosed aggregate", bankStatement("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240101<TRNAMT>1<FITID>F3"),
                    ErrorUnbalancedTag, "Unbalanced element tag: STMTTRN"},
        RefusalCase{"empty leaf followed by a tag",
                    bankStatement("<STMTTRN><TRNTYPE>DEBIT<MEMO><DTPOSTED>20240101<TRNAMT>1<FITID>F4</STMTTRN>"),
                    ErrorUnbalancedTag, "Unbalanced element tag: MEMO"},
        RefusalCase{"fuzzed tags", "<OFX>\n<SIGNONMSGSRSV1>\n<STATUSCODE>0<OFX\n<<USEDE0\n</SIGNONMSGSRSV1>\n",
                    ErrorMalformed, "The file holds a damaged element tag at byte 36."},
        RefusalCase{"no elements", "just some text", ErrorMalformed, "The file holds no OFX elements."},
        RefusalCase{"empty file", "", ErrorMalformed, "The file is empty."}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) {
        std::string name = info.param.name;
        // The same replacement as for the dialects, so "sign-on refused" becomes sign_on_refused.
        for (char &c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(OfxReading, ExtraTagsLetTheNamedElementStayOpen)
{
    // One file is read three times, so the changing result comes from the component's settings
    // alone.
    const QString path =
        givenFile(bankStatement("<STMTTRN><TRNTYPE>DEBIT<MEMO><DTPOSTED>20240101<TRNAMT>-3<FITID>F4</STMTTRN>"));
    BankStatement statement;
    EXPECT_EQ(statement.ReadOFXDataFile(path), ErrorUnbalancedTag);
    // An accepted setting returns an empty text.
    EXPECT_EQ(statement.Config(QStringLiteral("ExtraTags=MEMO")), QString());
    ASSERT_EQ(statement.ReadOFXDataFile(path), 0) << statement.GetLastError().toStdString();
    EXPECT_EQ(statement.TxCount(), 1);
    // The amount comes after the open MEMO, so this shows that the elements behind it still belong
    // to the transaction.
    EXPECT_EQ(statement.TxAmount(0), QStringLiteral("-3"));
    // A reset forgets the declaration.
    statement.Reset();
    EXPECT_EQ(statement.ReadOFXDataFile(path), ErrorUnbalancedTag);
}

TEST(OfxReading, MissingFileIsRefused)
{
    BankStatement statement;
    // A missing file has its own code, apart from an empty one, which counts as malformed. The
    // message repeats the path so that the user can see which file was meant.
    EXPECT_EQ(statement.ReadOFXDataFile(QStringLiteral("/nonexistent/statement.ofx")), ErrorFileUnreadable);
    EXPECT_EQ(statement.GetLastError(), QStringLiteral("The file \"/nonexistent/statement.ofx\" does not exist."));
}

TEST(OfxReading, AFailedReadLeavesNoResultsOfAnEarlierOne)
{
    BankStatement statement;
    ASSERT_EQ(statement.ReadOFXDataFile(givenFile(bankStatement(kTwoTransactions))), 0);
    // The second file breaks off inside a tag, so the read fails while the two transactions of the
    // first are still held by the component.
    EXPECT_NE(statement.ReadOFXDataFile(givenFile(QByteArray("<OFX><BAD"))), 0);
    EXPECT_EQ(statement.TxCount(), 0);
    // The first read had A1 here; a caller that overlooks the error must not get the old
    // transaction.
    EXPECT_EQ(statement.TxFITID(0), QString());
}

} // namespace

// A statement file keeps its values only; an answer keeps each element's
// bytes and its name as written too.
TEST(OfxReading, ElementBytesAreKeptOnlyWhenAsked)
{
    // The names are in mixed case so that the name as written can be told from its upper-case
    // form.
    const QByteArray bytes = "<OFX><msgSet><Name>Bank</Name></msgSet></OFX>";
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        OfxDocument document;
        QString error;
        bool unbalanced = false;
        ASSERT_TRUE(document.Parse(bytes, {}, &error, &unbalanced, keep));
        // Elements are looked up by their upper-case name whatever the file's spelling, with keep
        // or without it. The number returned stands for the element in the calls below and as the
        // starting point of the next search.
        const int set = document.Find(OfxDocument::Root, "MSGSET");
        const int name = document.Find(set, "NAME");
        // The value does not depend on keep; only the name's spelling and the source bytes do.
        EXPECT_EQ(document.Text(name), QStringLiteral("Bank"));
        EXPECT_EQ(document.NameOf(set), keep ? QByteArray("msgSet") : QByteArray("MSGSET"));
        // The kept bytes run from the opening tag through the closing one, with everything between
        // them. Without keep the result is empty, so code that needs the source has to ask for it
        // when parsing.
        EXPECT_EQ(document.Source(set), keep ? QByteArray("<msgSet><Name>Bank</Name></msgSet>") : QByteArray());
        EXPECT_EQ(document.Source(name), keep ? QByteArray("<Name>Bank</Name>") : QByteArray());
    }
}
