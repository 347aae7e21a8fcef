// The faults the fuzz targets found, each checked for the behaviour it has now.

#include "core/Money.h"
#include "entry/AmountText.h"
#include "importexport/engines/QifRecords.h"
#include "ui/toolkit/text/DateFieldText.h"

#include <QLocale>

#include <limits>

#include <gtest/gtest.h>

// The largest whole amount a 64-bit count of ten-thousandths holds.
constexpr qint64 kMaxWhole = 922337203685477;

TEST(FuzzFaults, AmountWithTooManyWholeDigitsIsNoAmount)
{
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    bool ok = true;
    EXPECT_EQ(Money::fromString(QStringLiteral("922337203685476.9999"), &ok).raw(), kMaxWhole * Money::kScale - 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Money::fromString(QStringLiteral("922337203685477.5807"), &ok).raw(), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(ok);
    for (const char *text : {"922337203685477.5808", "922337203685478", "002304402423044024", "-99999999999999999999.5"}) {
        Money::fromString(QString::fromLatin1(text), &ok);
        EXPECT_FALSE(ok) << text;
        EXPECT_EQ(EntryAmounts::ReadAmount(QString::fromLatin1(text)), Money()) << text;
        EXPECT_EQ(EntryAmounts::ReadListAmount(QString::fromLatin1(text)), Money()) << text;
    }
    EXPECT_EQ(Money::fromDouble(1e300).raw(), kMaxWhole * Money::kScale);
    EXPECT_EQ(Money::fromDouble(-1e19).raw(), -kMaxWhole * Money::kScale);
}

TEST(FuzzFaults, QifTradeTotalPastAnyAmountIsRefused)
{
    // Shares and price of thirteen digits each: the total (and the commission
    // added to it) would overflow the amount.
    QifRecords::Parsed parsed = QifRecords::ReadText(
        QStringLiteral("!Type:Invst\nD1/1/24\nNBuy\nYX\nI9999999999999\nQ9999999999999\nO9999999999999\n^\n"));
    EXPECT_EQ(QifRecords::ReadValues(parsed, u'.'),
              QStringLiteral("The shares and price of the record that begins on line 2 make a total too large to "
                             "import. Nothing was imported."));

    // Split lines whose sum passes any amount: pairing transfers adds them up.
    QString splits = QStringLiteral("!Type:Bank\nD1/1/24\nT1\n");
    for (int i = 0; i < 2; ++i)
        splits += QStringLiteral("S[Savings]\n$9999999999999\n");
    parsed = QifRecords::ReadText(splits + QStringLiteral("^\n"));
    EXPECT_EQ(QifRecords::ReadValues(parsed, u'.'),
              QStringLiteral("The split lines of the record that begins on line 2 add up to more than an amount can "
                             "hold. Nothing was imported."));

    // An ordinary trade without a total still gets one.
    parsed = QifRecords::ReadText(QStringLiteral("!Type:Invst\nD1/1/24\nNBuy\nYX\nI50.125\nQ100\nO9.95\n^\n"));
    EXPECT_EQ(QifRecords::ReadValues(parsed, u'.'), QString());
    const QifRecords::Record &buy = parsed.registers.front().records.front();
    const auto action = QifRecords::actionOfWord(buy.number);
    ASSERT_TRUE(action && QifRecords::HasTradeTotal(*action, buy));
    EXPECT_EQ(QifRecords::TradeTotal(*action, buy.quantity, buy.price, buy.commission), Money::fromString(QStringLiteral("5022.45")));
}

TEST(FuzzFaults, DateFieldReadsTheLocaleOwnDigits)
{
    // What a Nepali or Arabic date field shows, and what its keyboard types.
    const QLocale nepali(QStringLiteral("ne_NP"));
    const QString format = DateFieldText::FieldFormat(nepali.dateFormat(QLocale::ShortFormat));
    const QDate day(2026, 12, 17);
    EXPECT_EQ(DateFieldText::ReadTyped(nepali.toString(day, format), format), day) << qPrintable(nepali.toString(day, format));
    EXPECT_EQ(DateFieldText::ReadTyped(QStringLiteral("\u0661\u0667/\u0661\u0662/\u0662\u0660\u0662\u0666"),
                                       QStringLiteral("dd/MM/yyyy")),
              day);
    EXPECT_EQ(DateFieldText::ReadTyped(QStringLiteral("17/12/2026"), QStringLiteral("dd/MM/yyyy")), day);
}

TEST(FuzzFaults, DateFieldShowsOnlyWhatTypesBack)
{
    // Bulgarian writes "г." (year) after a date; Korean and Hungarian end
    // with a point. The field shows the date without such text.
    const QDate day(2006, 1, 10);
    for (const char *name : {"bg_BG", "ko_KR", "hu_HU", "en_US", "de_DE", "ja_JP"}) {
        const QLocale locale(QString::fromLatin1(name));
        const QString format = DateFieldText::FieldFormat(locale.dateFormat(QLocale::ShortFormat));
        const QString shown = locale.toString(day, format);
        EXPECT_EQ(DateFieldText::ReadTyped(shown, format), day) << name << " " << qPrintable(shown);
    }
    EXPECT_EQ(DateFieldText::FieldFormat(QStringLiteral("d.MM.yy 'г'.")), QStringLiteral("d.MM.yyyy"));
    EXPECT_EQ(DateFieldText::FieldFormat(QStringLiteral("M/d/yy")), QStringLiteral("M/d/yyyy"));
    EXPECT_EQ(DateFieldText::FieldFormat(QStringLiteral("dd-MM-yy")), QStringLiteral("dd/MM/yyyy"));
}
