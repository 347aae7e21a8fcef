/*
 * Pins down the English wording that Checks::GenerateText and its helpers give for check amounts.
 * A fixture sets the default locale and the base currency's decimals before each of its tests and
 * puts both in a known state afterwards, since they are shared by the whole program. Its tests run
 * once under English and once under German and expect the same texts. The last test needs no
 * fixture and calls the helpers directly with strings of digits.
 */
#include "checks/AmountInWords.h"

#include "core/App.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

struct WordsCase
{
    double amount;
    const char *text;
};

// The worked examples; the doubled blanks are part of the program's texts.
const WordsCase kWords[] = {
    {1245.23, "One Thousand Two Hundred Forty Five and 23/100"},
    {0, "Zero and 00/100"},
    {0.05, "Zero and 05/100"},
    {0.1, "Zero and 10/100"},
    {0.99, "Zero and 99/100"},
    {1, "One and 00/100"},
    {15, "Fifteen and 00/100"},
    {20, "Twenty  and 00/100"},
    {21, "Twenty One and 00/100"},
    {80, "Eighty  and 00/100"},
    {100, "One Hundred  and 00/100"},
    {101, "One Hundred One and 00/100"},
    {110, "One Hundred Ten and 00/100"},
    {115, "One Hundred Fifteen and 00/100"},
    {1000, "One Thousand  and 00/100"},
    {1001, "One Thousand One and 00/100"},
    {1200, "One Thousand Two Hundred  and 00/100"},
    {10010, "Ten Thousand Ten and 00/100"},
    {12019, "Twelve Thousand Nineteen and 00/100"},
    {20000, "Twenty  Thousand  and 00/100"},
    {1000000, "One Million  and 00/100"},
    {1000005, "One Million Five and 00/100"},
    {1100000, "One Million One Hundred  Thousand  and 00/100"},
    {2000100, "Two Million One Hundred  and 00/100"},
    {5000000000000, "Five Trillion  and 00/100"},
    {123456789012345, "One Hundred Twenty Three Trillion Four Hundred Fifty Six Billion Seven Hundred Eighty Nine "
                      "Million Twelve Thousand Three Hundred Forty Five and 00/100"},
    {922337203685477, "Nine Hundred Twenty Two Trillion Three Hundred Thirty Seven Billion Two Hundred Three Million "
                      "Six Hundred Eighty Five Thousand Four Hundred Seventy Seven and 00/100"},
};

class AmountInWords : public ::testing::TestWithParam<QLocale::Language>
{
protected:
    void SetUp() override
    {
        App::BaseDecimalPlaces = 2;
        // German writes a comma before the decimals and a point between the thousands, so an
        // amount split by way of the default locale would show up as wrong words here.
        QLocale::setDefault(QLocale(GetParam(), GetParam() == QLocale::German ? QLocale::Germany : QLocale::UnitedStates));
    }
    void TearDown() override
    {
        // The default locale outlives the test, so whatever runs next in this process starts from
        // the C locale.
        QLocale::setDefault(QLocale::c());
        App::BaseDecimalPlaces = 2;
    }
};

} // namespace

TEST_P(AmountInWords, TheWordsTableGivesTheProgramsOwnEnglishTextsUnderEveryLocale)
{
    for (const WordsCase &c : kWords)
        EXPECT_EQ(Checks::GenerateText(c.amount).toStdString(), c.text) << c.amount;
}

TEST_P(AmountInWords, CentsAreTheFirstTwoDecimalsOfTheCurrencyWithoutRounding)
{
    // A single decimal is filled up on the right: 12.5 gives 50, not 05.
    EXPECT_EQ(Checks::GenerateText(12.5, 1), QStringLiteral("Twelve and 50/100"));
    // Three decimals are cut to two: .129 gives 12, where rounding would give 13.
    EXPECT_EQ(Checks::GenerateText(7.129, 3), QStringLiteral("Seven and 12/100"));
    EXPECT_EQ(Checks::GenerateText(12, 0), QStringLiteral("Twelve and 00/100"));
    // -1 means the base currency's decimals.
    App::BaseDecimalPlaces = 0;
    // With no decimals in the base currency the .23 is dropped and the cents read 00.
    EXPECT_EQ(Checks::GenerateText(1245.23), QStringLiteral("One Thousand Two Hundred Forty Five and 00/100"));
}

INSTANTIATE_TEST_SUITE_P(Locales, AmountInWords, ::testing::Values(QLocale::English, QLocale::German));

TEST(AmountInWordsParts, GroupsPairsAndDigits)
{
    // A group of zeros gives no words, as in 1000005 above, whose text names no thousands.
    EXPECT_EQ(Checks::GetHundreds(QStringLiteral("000")), QString());
    EXPECT_EQ(Checks::GetHundreds(QStringLiteral("7")), QStringLiteral("Seven"));
    EXPECT_EQ(Checks::GetHundreds(QStringLiteral("245")), QStringLiteral("Two Hundred Forty Five"));
    // The trailing blank after a bare hundred matches the doubled blank in the table's text for
    // 100.
    EXPECT_EQ(Checks::GetHundreds(QStringLiteral("300")), QStringLiteral("Three Hundred "));
    EXPECT_EQ(Checks::GetTens(QStringLiteral("19")), QStringLiteral("Nineteen"));
    EXPECT_EQ(Checks::GetTens(QStringLiteral("90")), QStringLiteral("Ninety "));
    EXPECT_EQ(Checks::GetDigit(QStringLiteral("0")), QString());
    EXPECT_EQ(Checks::GetDigit(QStringLiteral("9")), QStringLiteral("Nine"));
}
