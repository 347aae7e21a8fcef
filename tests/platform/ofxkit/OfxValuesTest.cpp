// Dates, amounts, transaction types and settings of the kit.

#include "platform/ofxkit/OfxComponents.h"
#include "platform/ofxkit/OfxTransport.h"
#include "platform/ofxkit/OfxValues.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

using namespace OfxKit;

namespace {

// Feeds tables of texts through the kit's value converters, then exercises a statement's settings
// and the log. Where a converter takes both a QString and Latin-1 bytes, both forms must agree,
// and so must the matching yes-or-no check. A null expected text marks input that must be refused,
// which the converters report as an empty optional. The settings test builds on one statement
// object from step to step, so its order matters, while the tests themselves share no state.
TEST(OfxValues, AmountsBecomePointDecimalText)
{
    // With both separators present the last one is the decimal point and the others drop out:
    // 1,5.3 gives 15.3. A separator repeated alone only groups, so 1.234.567 gives 1234567. Zero
    // loses its minus sign. The byte A0 is a no-break space, accepted at the ends but not between
    // digits; that literal is split so the escape does not swallow the 2.
    const struct
    {
        const char *text;
        const char *expected; // nullptr: refused
    } cases[] = {
        {"-12.50", "-12.50"}, {"+200", "200"},      {" 7 ", "7"},           {"-1.234,50", "-1234.50"},
        {"1,234.50", "1234.50"}, {"0,5", "0.5"},    {".25", "0.25"},        {"-0.00", "0.00"},
        {"1.234.567", "1234567"}, {"$120", nullptr}, {"12a", nullptr},      {"", nullptr},
        {"-", nullptr},       {"1-2", nullptr},
        {"- 000", "0"},       {"0012.30", "12.30"}, {"1,5.3", "15.3"},     {"1.000,000", "1000.000"},
        {"+ 7\xA0", "7"},     {"\xA0-3", "-3"},      {"1\xA0" "2", nullptr},    {"1e5", nullptr},
    };
    for (const auto &c : cases) {
        // The document's bytes, read as Latin-1, give what their text gives.
        const std::optional<QString> result = OfxValues::NormalizeAmount(QString::fromLatin1(c.text));
        const std::optional<QString> fromBytes = OfxValues::NormalizeAmount(QLatin1StringView(c.text));
        EXPECT_EQ(fromBytes, result) << c.text;
        EXPECT_EQ(OfxValues::IsAmount(QLatin1StringView(c.text)), result.has_value()) << c.text;
        // The placeholder turns a wrong refusal into a readable mismatch instead of a read from an
        // empty optional.
        if (c.expected)
            EXPECT_EQ(result.value_or(QStringLiteral("<refused>")), QLatin1String(c.expected)) << c.text;
        else
            EXPECT_FALSE(result.has_value()) << c.text;
    }
}

TEST(OfxValues, OfxDatesKeepTheInstitutionsCalendarDay)
{
    // The zone in brackets is accepted but never applied: 23:59:59 with +1 stays on 31 December.
    // Twelve digits leave the seconds at zero. 201120000000 is refused for its month 20, and the
    // byte B2, a superscript two, does not count as a digit.
    const struct
    {
        const char *text;
        const char *expected; // "MM/dd/yyyy hh:mm:ss a", nullptr: refused
    } cases[] = {
        {"20240229", "02/29/2024 12:00:00 AM"},
        {"20240105120000.000[-5:EST]", "01/05/2024 12:00:00 PM"},
        {"20201231235959[+1:CET]", "12/31/2020 11:59:59 PM"},
        {"199610291010", "10/29/1996 10:10:00 AM"},
        {"20230229", nullptr},
        {"201120000000", nullptr},
        {"2024", nullptr},
        {"20240101xyz", nullptr},
        {" 20240101 [0:GMT]\xA0", "01/01/2024 12:00:00 AM"},
        {"2024\xB2" "101", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QDateTime> moment = OfxValues::ParseOfxDate(QString::fromLatin1(c.text));
        EXPECT_EQ(OfxValues::ParseOfxDate(QLatin1StringView(c.text)), moment) << c.text;
        EXPECT_EQ(OfxValues::IsOfxDate(QLatin1StringView(c.text)), moment.has_value()) << c.text;
        // Reformatting must equal parsing followed by formatting, and give nothing where parsing
        // refuses.
        EXPECT_EQ(OfxValues::ReformatOfxDate(QLatin1StringView(c.text), u"MM/dd/yyyy hh:mm:ss a"),
                  moment ? std::optional<QString>(OfxValues::FormatDate(*moment, u"MM/dd/yyyy hh:mm:ss a"))
                         : std::nullopt)
            << c.text;
        if (!c.expected) {
            EXPECT_FALSE(moment.has_value()) << c.text;
            continue;
        }
        // Ends the test on an empty result, since the next line dereferences it.
        ASSERT_TRUE(moment.has_value()) << c.text;
        EXPECT_EQ(OfxValues::FormatDate(*moment, u"MM/dd/yyyy hh:mm:ss a"), QLatin1String(c.expected)) << c.text;
    }
}

TEST(OfxValues, SettingPatternsWriteAndReadDates)
{
    // Five past midnight with single-digit parts and 42 milliseconds, so zero padding and the
    // 12-hour clock both show in the results.
    const QDateTime moment(QDate(2024, 3, 7), QTime(0, 5, 9, 42));
    EXPECT_EQ(OfxValues::FormatDate(moment, u"YYYYMMdd"), QStringLiteral("20240307"));
    // HH counts from 00 to 23 and xxx is the milliseconds in three digits, so 42 becomes 042.
    EXPECT_EQ(OfxValues::FormatDate(moment, u"YYYYMMddHHmmss.xxx"), QStringLiteral("20240307000509.042"));
    // Case tells MM, the month, from mm, the minutes. With the a marker hour 0 is written as 12
    // AM.
    EXPECT_EQ(OfxValues::FormatDate(moment, u"MM/dd/yyyy hh:mm:ss a"), QStringLiteral("03/07/2024 12:05:09 AM"));
    // The opposite edge of the 12-hour clock: 12 PM is hour 12, not 24.
    const auto noon = OfxValues::ParseDate(u"03/07/2024 12:00:00 PM", u"MM/dd/yyyy hh:mm:ss a");
    ASSERT_TRUE(noon.has_value());
    EXPECT_EQ(*noon, QDateTime(QDate(2024, 3, 7), QTime(12, 0)));
    // A text that stops after the date is accepted under the longer pattern, and the time becomes
    // midnight.
    const auto dayOnly = OfxValues::ParseDate(u"01/05/2024", u"MM/dd/yyyy hh:mm:ss a");
    ASSERT_TRUE(dayOnly.has_value());
    EXPECT_EQ(*dayOnly, QDateTime(QDate(2024, 1, 5), QTime(0, 0)));
    EXPECT_FALSE(OfxValues::ParseDate(u"02/30/2024", u"MM/dd/yyyy").has_value());
    // Reading is strict about width: MM and dd each need two digits.
    EXPECT_FALSE(OfxValues::ParseDate(u"1/5/2024", u"MM/dd/yyyy").has_value());
}

TEST(OfxValues, TransactionTypeTable)
{
    // The lower-case pos row shows that the lookup ignores case.
    const struct
    {
        const char *type, *description;
    } table[] = {
        {"CREDIT", "Credit"}, {"DEBIT", "Debit"}, {"INT", "Interest"}, {"DIV", "Dividend"}, {"FEE", "FI Fee"},
        {"SRVCHG", "Service Charge"}, {"DEP", "Deposit"}, {"ATM", "ATM"}, {"POS", "Point of Sale"},
        {"XFER", "Transfer"}, {"CHECK", "Check"}, {"PAYMENT", "Payment"}, {"CASH", "Cash Withdrawal"},
        {"DIRECTDEP", "Direct Deposit"}, {"DIRECTDEBIT", "Direct Debit"}, {"REPEATPMT", "Repeat Payment"},
        {"LATE", "Late Fee"}, {"ADVANCE", "Cash Advance (adds to Principal Balance)"},
        {"BALLOON", "Payment of Balloon Amount"}, {"pos", "Point of Sale"}, {"OTHER", "Other"},
    };
    for (const auto &row : table)
        EXPECT_EQ(OfxValues::TypeDescription(QString::fromLatin1(row.type)), QLatin1String(row.description)) << row.type;
    // The position in this array is the expected code, from 0 for BUYDEBT to 20 for INVBANKTRAN,
    // so the order must not change.
    const char *investment[] = {"BUYDEBT", "BUYMF", "BUYOPT", "BUYOTHER", "BUYSTOCK", "CLOSUREOPT", "INCOME",
                                "INVEXPENSE", "JRNLFUND", "JRNLSEC", "MARGININTEREST", "REINVEST", "RETOFCAP",
                                "SELLDEBT", "SELLMF", "SELLOPT", "SELLOTHER", "SELLSTOCK", "SPLIT", "TRANSFER",
                                "INVBANKTRAN"};
    for (int code = 0; code < 21; ++code)
        EXPECT_EQ(OfxValues::InvestmentTypeCode(investment[code]), code) << investment[code];
    // A name that is no investment type gives -1.
    EXPECT_EQ(OfxValues::InvestmentTypeCode("DTSTART"), -1);
}

TEST(OfxSettings, ConfigTakesKnownKeysAndRefusesUnsafeValues)
{
    BankStatement statement;
    // Config returns an empty string on success and a message on refusal.
    EXPECT_EQ(statement.Config(QStringLiteral("DateFormat=MM/dd/yyyy")), QString());
    EXPECT_EQ(statement.DateFormat(), QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(statement.Config(QStringLiteral("OFXDateFormat=YYYYMMdd")), QString());
    // Each ExtraTags setting adds to the set instead of replacing it, and the tags are stored in
    // upper case.
    EXPECT_EQ(statement.Config(QStringLiteral("ExtraTags=INTU.XID")), QString());
    EXPECT_EQ(statement.Config(QStringLiteral("ExtraTags=Bank_Tag2")), QString());
    EXPECT_EQ(statement.ExtraTags(), (QSet<QByteArray>{"INTU.XID", "BANK_TAG2"}));
    // The long tag has 33 characters that are valid one by one, so it is refused for its length.
    for (const char *bad : {"ExtraTags=<OFX>", "ExtraTags=A B", "ExtraTags=ÄBC",
                            "ExtraTags=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "OFXVersion=200", "Timeout=0",
                            "Colour=blue", "no equals sign", "DateFormat=%s"})
        EXPECT_FALSE(statement.Config(QString::fromUtf8(bad)).isEmpty()) << bad;
    // The refused settings left the earlier values alone: still two tags and the first date
    // format.
    EXPECT_EQ(statement.ExtraTags().size(), 2);
    EXPECT_EQ(statement.DateFormat(), QStringLiteral("MM/dd/yyyy"));

    EXPECT_FALSE(statement.SetAccountType(4));
    EXPECT_TRUE(statement.SetAccountType(2));
    // A refused type keeps the last accepted one, so 2 remains.
    EXPECT_FALSE(statement.SetAccountType(-1));
    EXPECT_EQ(statement.AccountType(), 2);

    // Reset drops the tags and brings back the default date format and account type 0.
    statement.Reset();
    EXPECT_TRUE(statement.ExtraTags().isEmpty());
    EXPECT_EQ(statement.DateFormat(), QStringLiteral("MM/dd/yyyy hh:mm:ss a"));
    EXPECT_EQ(statement.AccountType(), 0);
}

TEST(OfxLog, PasswordsAreMaskedAndAccountNumbersCut)
{
    // Mixes values closed by an end tag with values that end at the line break, since the mask has
    // to find the end of both.
    const QByteArray masked = OfxLog::Mask("<USERID>jane\r\n<USERPASS>hunter2\r\n<NEWUSERPASS>n3w</NEWUSERPASS>\r\n"
                                           "<ACCTID>123456789\r\n<ACCTID>12</ACCTID><PAYACCT>CP-7788\r\n");
    EXPECT_FALSE(masked.contains("hunter2"));
    EXPECT_FALSE(masked.contains("n3w"));
    EXPECT_FALSE(masked.contains("123456789"));
    EXPECT_TRUE(masked.contains("<USERID>jane"));
    // Passwords of seven and of three characters both become eight asterisks, so the length does
    // not show.
    EXPECT_TRUE(masked.contains("<USERPASS>********"));
    EXPECT_TRUE(masked.contains("<NEWUSERPASS>********</NEWUSERPASS>"));
    // The last four characters stay readable: 123456789 becomes ****6789. A shorter number such as
    // 12 is kept whole behind the asterisks.
    EXPECT_TRUE(masked.contains("<ACCTID>****6789"));
    EXPECT_TRUE(masked.contains("<ACCTID>****12</ACCTID>"));
    EXPECT_TRUE(masked.contains("<PAYACCT>****7788"));
}

TEST(OfxLog, FileIsOwnerOnlyAndStaysBounded)
{
    const QString path = newTestFolder() + QStringLiteral("/ofxlog.txt");
    OfxLog::Append(path, QStringLiteral("Request"), "<USERPASS>secret\n");
    const QFileInfo info(path);
    // Keeps just the group and other bits; an empty result means none of them is set.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                    | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    const QByteArray line(1000, 'x');
    // Writes two million bytes of payload in numbered entries, so the last one can be told apart
    // afterwards.
    for (int i = 0; i < 2000; ++i)
        OfxLog::Append(path, QStringLiteral("Answer %1").arg(i), line);
    // The size may pass the limit by a small margin, which leaves room for a whole entry of 1000
    // bytes and its heading.
    EXPECT_LE(QFileInfo(path).size(), OfxLog::kMaxBytes + 2048);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Keeping the log bounded must not cost the newest entry.
    EXPECT_TRUE(text.contains("Answer 1999"));
    EXPECT_FALSE(text.contains("secret"));
    // Checked again because the file has been written to many times since the first look.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

} // namespace
