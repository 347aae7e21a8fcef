/*
 * Checks the helpers that turn the text of import files into amounts and dates. For amounts, the
 * decimal mark is settled from a whole list of values, and ParseAmount then reads a single text
 * with a given mark. For dates, ReadDateNumbers gives three numbers in the order they stand in the
 * file, and DateFromNumbers or DateReadings gives them a meaning. The steps are separate, so a
 * text can yield numbers and still no valid date.
 */
#include "importexport/engines/ImportValues.h"

#include <gtest/gtest.h>

using namespace ImportValues;

TEST(ImportAmounts, DecimalMarkIsDecidedByTheWholeFile)
{
    struct Case
    {
        QStringList values;
        QChar fallback;
        QChar expected;
    };
    // 1,234 alone could be grouped or decimal, so 1,234.56 beside it decides for the period. The
    // fallback counts when no value holds a mark, as with 50000 and 70000; $20.00 overrides a
    // comma fallback.
    const Case cases[] = {
        {{QStringLiteral("1,234"), QStringLiteral("1,234.56")}, u'.', u'.'},
        {{QStringLiteral("1.234"), QStringLiteral("-63,89")}, u'.', u','},
        {{QStringLiteral("50000"), QStringLiteral("70000")}, u',', u','},
        {{QStringLiteral("$20.00"), QStringLiteral("")}, u',', u'.'},
        {{QStringLiteral("(12.5)"), QStringLiteral("3")}, u',', u'.'},
        {{QStringLiteral("12,50-")}, u'.', u','},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecideDecimalMark(c.values, c.fallback), c.expected) << c.values.join(u'|').toStdString();

    // 1.5 needs a period and 2,25 a comma: the answer is a null QChar, and the index is that of
    // the value that broke the agreement, 2, with the unmarked 7 counted in.
    int conflict = -1;
    EXPECT_TRUE(DecideDecimalMark({QStringLiteral("1.5"), QStringLiteral("7"), QStringLiteral("2,25")}, u'.', &conflict)
                    .isNull());
    EXPECT_EQ(conflict, 2);
}

TEST(ImportAmounts, ReadsSignsSeparatorsAndCurrencySigns)
{
    struct Case
    {
        const char *text;
        QChar mark;
        const char *expected; // nullptr: not an amount
    };
    // The mark decides what a comma or period means: 1.234,56 is 1234.56 under a comma. Brackets
    // or a minus on either side make the amount negative. The long row of nines is refused for its
    // size, while leading zeros do not count towards it.
    const Case cases[] = {
        {"1,234", u'.', "1234"},
        {"1,234.56", u'.', "1234.56"},
        {"1.234,56", u',', "1234.56"},
        {"$1,234.56", u'.', "1234.56"},
        {" 1 234,56 € ", u',', "1234.56"},
        {"(12.50)", u'.', "-12.50"},
        {"12.50-", u'.', "-12.50"},
        {"-12.50", u'.', "-12.50"},
        {"+7", u'.', "7"},
        {".5", u'.', "0.50"},
        {"12abc", u'.', nullptr},
        {"abc", u'.', nullptr},
        {"1.2.3", u'.', nullptr},
        {"-", u'.', nullptr},
        {"99999999999999999999999", u'.', nullptr},
        {"0000000000000000001.50", u'.', "1.50"},
        {"9,999,999,999,999.99", u'.', "9999999999999.99"},
    };
    for (const Case &c : cases) {
        const std::optional<Money> amount = ParseAmount(QString::fromUtf8(c.text), c.mark);
        if (!c.expected) {
            EXPECT_FALSE(amount.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(amount.has_value()) << c.text;
        EXPECT_EQ(*amount, Money::fromString(QString::fromLatin1(c.expected))) << c.text;
    }
    // A blank field gives no value, like an unreadable one; the flag tells the caller that it was
    // blank.
    bool empty = false;
    EXPECT_FALSE(ParseAmount(QStringLiteral("  "), u'.', &empty).has_value());
    EXPECT_TRUE(empty);
}

// Blanks and currency signs are passed over inside an amount, by the
// character tables for every character, the plain ASCII ones among them.
TEST(ImportAmounts, BlanksAndCurrencySignsAreDroppedByTheCharacterTables)
{
    for (char16_t u = 0; u < 256; ++u) {
        const QChar c(u);
        if (c == u',' || c == u'\'')
            continue; // grouping marks, also passed over
        SCOPED_TRACE(static_cast<int>(u));
        const bool dropped = c.isSpace() || c.category() == QChar::Symbol_Currency;
        // A dropped character leaves 50. A digit gives a three-digit number and the period gives
        // 5.0, so neither passes for dropped.
        const std::optional<Money> amount = ParseAmount(QStringLiteral("5") + c + QStringLiteral("0"), u'.');
        EXPECT_EQ(amount && *amount == Money::fromString(QStringLiteral("50")), dropped);
    }
}

TEST(ImportDates, NumbersStandInFileOrder)
{
    struct Case
    {
        const char *text;
        int n1, n2, n3; // 0, 0, 0: no date
    };
    const Case cases[] = {
        {"01/02/2008", 1, 2, 2008},
        {"2008-1-5", 2008, 1, 5},
        {"04 Nov 2009", 4, 11, 2009},
        {"Sept 3, 2021", 9, 3, 2021},
        {"20200213", 2020, 2, 13},
        {"13022020", 13, 2, 2020},
        {"2016/08/22 21:13:12", 2016, 8, 22},
        {"12/2020", 0, 0, 0},
        {"", 0, 0, 0},
    };
    for (const Case &c : cases) {
        const std::optional<DateNumbers> numbers = ReadDateNumbers(QString::fromLatin1(c.text));
        // A first number of 0 marks the rows whose text must be refused.
        if (c.n1 == 0) {
            EXPECT_FALSE(numbers.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(numbers.has_value()) << c.text;
        EXPECT_EQ(numbers->n1, c.n1) << c.text;
        EXPECT_EQ(numbers->n2, c.n2) << c.text;
        EXPECT_EQ(numbers->n3, c.n3) << c.text;
    }
}

// Eight digits without separators are split by the order the user chose,
// also when the day or month happens to be 19 or 20.
TEST(ImportDates, EightDigitsAreSplitByTheChosenOrder)
{
    const struct
    {
        const char *text;
        QString tag;
        QDate date; // invalid: no date in that order
    } cases[] = {
        {"19012024", kTagDayMonthYear, QDate(2024, 1, 19)},
        {"20122023", kTagDayMonthYear, QDate(2023, 12, 20)},
        {"01192024", kTagMonthDayYear, QDate(2024, 1, 19)},
        {"12202023", kTagMonthDayYear, QDate(2023, 12, 20)},
        {"20240119", kTagYearMonthDay, QDate(2024, 1, 19)},
        {"19991231", kTagYearMonthDay, QDate(1999, 12, 31)},
        {"19012024", kTagYearMonthDay, QDate()},
        {"20240119", kTagDayMonthYear, QDate()},
    };
    for (const auto &c : cases) {
        // The numbers are read without knowing the order, so they exist for the invalid rows too.
        // The tag settles validity: 19012024 read year first is 1901, month 20, which is no date.
        const std::optional<DateNumbers> numbers = ReadDateNumbers(QString::fromLatin1(c.text));
        ASSERT_TRUE(numbers.has_value()) << c.text;
        EXPECT_EQ(DateFromNumbers(*numbers, c.tag), c.date) << c.text << ' ' << c.tag.toStdString();
    }
    // The question offers the day-first reading of such a date.
    const QList<DateReading> readings = DateReadings(*ReadDateNumbers(QStringLiteral("19012024")));
    EXPECT_EQ(readings[1].date, QDate(2024, 1, 19));
}

TEST(ImportDates, ReadingsCompleteCenturiesAndRefuseImpossibleDates)
{
    // For 2026 the turn lies between 27 and 28: 27 becomes 2027, one year ahead, and 28 becomes
    // 1928.
    EXPECT_EQ(GetCorrectCentury(27, 2026), 2000);
    EXPECT_EQ(GetCorrectCentury(28, 2026), 1900);
    EXPECT_EQ(GetCorrectCentury(0, 2026), 2000);
    EXPECT_EQ(GetCorrectCentury(99, 2026), 1900);

    // The readings come month first, day first, year first: 3, 4, 5 is 4 March 2005, 3 April 2005
    // or 5 April 2003. The suffix checked below belongs to the second.
    const QList<DateReading> readings = DateReadings(DateNumbers{3, 4, 5});
    ASSERT_EQ(readings.size(), 3);
    EXPECT_EQ(readings[0].date, QDate(2005, 3, 4));
    EXPECT_EQ(readings[1].date, QDate(2005, 4, 3));
    EXPECT_EQ(readings[2].date, QDate(2003, 4, 5));
    EXPECT_EQ(readings[1].suffix, QStringLiteral(" (dd/mm/yy)"));

    EXPECT_FALSE(DateFromNumbers(DateNumbers{31, 2, 2024}, kTagDayMonthYear).isValid());
    EXPECT_FALSE(DateFromNumbers(DateNumbers{13, 1, 2024}, kTagMonthDayYear).isValid());
    EXPECT_EQ(DateFromNumbers(DateNumbers{2008, 1, 2}, kTagYearMonthDay), QDate(2008, 1, 2));
    // A tag that names no order gives an invalid date.
    EXPECT_FALSE(DateFromNumbers(DateNumbers{1, 2, 2008}, QStringLiteral("today")).isValid());
}
