/*
 * Checks how amounts and dates turn into text under English and German formats. Each test puts a
 * LocaleScope in place first, because the formatting reads the default QLocale and, for a decimal
 * count of -1, App::BaseDecimalPlaces. Both are shared by the whole process, so the scope's
 * destructor resets the locale and the App state when a test is done. Amounts go in as Money
 * parsed from plain text and are compared with the exact characters expected.
 */
#include "core/App.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// Sets the default locale for one scope. On exit it goes back to the C locale, not to whatever was
// set before, so scopes must not be nested: the inner one would leave the outer one without its
// locale.
class LocaleScope final
{
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope()
    {
        QLocale::setDefault(QLocale::c());
        App::ResetState();
    }
    // A copy would run the destructor a second time and reset the locale while the first object is
    // still in use.
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;
};

Money amount(const char *text)
{
    // The text has a point as its decimal mark under either locale; the table and the read-back
    // test rely on that.
    return Money::fromString(QString::fromLatin1(text));
}

struct AmountCase
{
    const char *amount;
    bool noThousands;
    int decimals;
    const char *prefix;
    const char *suffix;
    const char *english;
    const char *german;
};

const AmountCase kAmountCases[] = {
    {"1234.5", false, 2, "$", "", "$ 1,234.50", "$ 1.234,50"},
    {"-1234.5", false, 2, "$", "", "$ -1,234.50", "$ -1.234,50"},
    {"1234.5", true, 2, "", "", "1234.50", "1234,50"},
    {"1234567", false, 0, "", "", "1,234,567", "1.234.567"},
    {"12.3456", true, 4, "", "", "12.3456", "12,3456"},
    {"12", false, 2, "", "kr", "12.00 kr", "12,00 kr"},
    {"5", false, -1, "", "", "5.00", "5,00"},          // base currency with 2 decimals
    {"1234.5", true, 0, "", "", "1235", "1235"},       // no separator, no decimal point
    {"1234.5", false, -2, "", "", "1,235", "1.235"},   // any other negative count: none
    {"0.125", false, 2, "", "", "0.13", "0,13"},       // half away from zero, not binary rounding
    {"-0.125", false, 2, "", "", "-0.13", "-0,13"},
    {"-0.001", false, 2, "", "", "0.00", "0,00"},      // rounds to zero: no sign left
    {"999.999", false, 2, "", "", "1,000.00", "1.000,00"},
    {"-1000000.5", false, 1, "€", "EUR", "€ -1,000,000.5 EUR", "€ -1.000.000,5 EUR"},
    {"0", false, 2, "", "", "0.00", "0,00"},
    {"7", false, 6, "", "", "7.000000", "7,000000"},
};

} // namespace

TEST(FormatAmount, TableInEnglishAndGerman)
{
    for (const bool german : {false, true}) {
        LocaleScope locale(german ? QLocale(QLocale::German, QLocale::Germany)
                                  : QLocale(QLocale::English, QLocale::UnitedStates));
        // Set anew on each pass, since the scope of the pass before ended with App::ResetState().
        App::BaseDecimalPlaces = 2;
        for (const auto &c : kAmountCases) {
            SCOPED_TRACE(std::string(german ? "de " : "en ") + c.amount + " decimals " + std::to_string(c.decimals));
            const QString text = UIHelpers::FormatAmount(amount(c.amount), c.noThousands, c.decimals,
                                                         QString::fromUtf8(c.prefix), QString::fromUtf8(c.suffix));
            EXPECT_EQ(text.toStdString(), german ? c.german : c.english);
        }
    }
}

TEST(FormatAmount, BaseDecimalsFollowTheOpenFile)
{
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    App::BaseDecimalPlaces = 0;
    EXPECT_EQ(UIHelpers::FormatAmount(amount("5.4"), false, -1), QStringLiteral("5"));
    App::BaseDecimalPlaces = 3;
    EXPECT_EQ(UIHelpers::FormatAmount(amount("5.4"), false, -1), QStringLiteral("5.400"));
}

TEST(FormatAmount, ReadsBackAfterRemovingTheSeparator)
{
    LocaleScope locale(QLocale(QLocale::German, QLocale::Germany));
    for (const char *value : {"1234567.89", "-0.05", "42"}) {
        // For 1234567.89 the German text is 1.234.567,89. The separators must go before the comma
        // becomes a point: in the other order the new decimal point would be removed with them and
        // 123456789 would be read.
        QString text = UIHelpers::FormatAmount(amount(value), false, 2);
        text.remove(App::GetThousandsSeparator());
        text.replace(App::GetDecimalPoint(), QStringLiteral("."));
        EXPECT_EQ(Money::fromString(text), amount(value)) << value;
    }
}

TEST(SafeDates, ShortDateAlwaysShowsTheFullYear)
{
    struct Case
    {
        QLocale locale;
        QDate date;
        const char *expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2008, 3, 15), "3/15/2008"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(2024, 2, 29), "2/29/2024"},
        {QLocale(QLocale::English, QLocale::UnitedStates), QDate(1996, 7, 4), "7/4/1996"},
        {QLocale(QLocale::German, QLocale::Germany), QDate(2008, 3, 15), "15.03.2008"},
        {QLocale(QLocale::German, QLocale::Germany), QDate(2024, 2, 29), "29.02.2024"},
    };
    for (const auto &c : cases) {
        LocaleScope locale(c.locale);
        EXPECT_EQ(UIHelpers::SafeShortDate(c.date).toStdString(), c.expected) << c.locale.name().toStdString();
    }
}

TEST(SafeDates, SqlDateIsStoredForm)
{
    // German is set so that the test can tell the two forms apart: the stored form must not follow
    // the display locale, which would give 05.03.2008 for the first date.
    LocaleScope locale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(UIHelpers::SafeSqlDate(QDate(2008, 3, 5)), QStringLiteral("2008-03-05"));
    EXPECT_EQ(UIHelpers::SafeSqlDate(QDate(2024, 2, 29)), QStringLiteral("2024-02-29"));
}
