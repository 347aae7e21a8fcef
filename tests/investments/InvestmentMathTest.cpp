/*
 * Checks the pure investment arithmetic and text handling: totals per action, form fields, the
 * side a total is stored on, holdings, share splits, quote requests and replies, and the price
 * history text. Most tests walk a table of cases and put the case into the failure message.
 * Amounts enter as decimal text through the small helpers, and Money results are mostly compared
 * as text with four decimals. The quote and history tests switch the process-wide default locale
 * to German and set the C locale again at their end, because later tests share it.
 */
#include "investments/InvestmentMath.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <functional>
#include <limits>

using namespace InvestmentMath;

namespace {

// Amounts are given as text so that a value such as 0.3333 reaches Money as written instead of
// through a binary double.
Money m(const char *text)
{
    return Money::fromString(QString::fromLatin1(text));
}

// The arguments follow the member order of Entries, which is filled by position: dividend,
// quantity, price, fee. Swapping two of them would still compile.
Entries entries(const char *dividend, const char *quantity, const char *price, const char *fee)
{
    return {m(dividend), m(quantity), m(price), m(fee)};
}

} // namespace

// Worked by hand: Buy is 10 x 5 + 1 = 51, Sell is 10 x 5 - 1 = 49, Dividend is 20 - 1 = 19 and the
// reinvestment leaves 100 - 4 x 24 - 1 = 3. A fee larger than the proceeds gives a negative total,
// 1 x 5 - 9 = -4, which is not cut off at zero. 0.3333 x 0.3333 is 0.11108889, rounded to 0.1111.
TEST(InvestmentTotal, FollowsTheActionWithOnlyItsOwnFields)
{
    struct Case
    {
        int action;
        Entries e;
        const char *total;
    } cases[] = {
        {Buy, entries("0", "10", "5", "1"), "51.0000"},
        {CoverShort, entries("0", "10", "5", "1"), "51.0000"},
        {Sell, entries("0", "10", "5", "1"), "49.0000"},
        {ShortSell, entries("0", "10", "5", "1"), "49.0000"},
        {Dividend, entries("20", "0", "0", "1"), "19.0000"},
        {ReinvestDividend, entries("100", "4", "24", "1"), "3.0000"},
        {Sell, entries("0", "1", "5", "9"), "-4.0000"},
        // Fields the action does not use do not count: a Buy switched to
        // Dividend keeps its typed shares out of the total.
        {Dividend, entries("20", "10", "5", "1"), "19.0000"},
        {Buy, entries("7", "10", "5", "1"), "51.0000"},
        {CashWithdrawal, entries("7", "10", "5", "1"), "0.0000"},
        // Ten-digit factors multiply exactly.
        {Buy, entries("0", "9999999999.9999", "1", "0"), "9999999999.9999"},
        {Buy, entries("0", "0.3333", "0.3333", "0"), "0.1111"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalculateTotal(c.action, c.e).toString(4), QString::fromLatin1(c.total)) << "action " << c.action;
}

// Money's arithmetic keeps to its range: a result beyond it is refused with
// MoneyRangeError instead of wrapping round to another amount; results at the
// edge of the range are still exact.
TEST(InvestmentTotal, ResultsBeyondTheAmountRangeAreRefused)
{
    // Raw values count Money's smallest step, so top and one allow cases exactly on the edge and
    // one step past it. Four decimals need at least 10000 steps to the unit, which is why kMaxRaw
    // / 1000 whole units lies far beyond the range.
    const Money top = Money::fromRaw(Money::kMaxRaw);
    const Money one = Money::fromRaw(1);
    struct Case
    {
        const char *what;
        // The calculation is wrapped in a function so that it runs inside the try block below.
        // Evaluated while the table is built, the first refusal would leave the test.
        std::function<Money()> work;
        bool refused;
    } cases[] = {
        {"a billion shares at a billion", [] { return CalculateTotal(Buy, entries("0", "1000000000", "1000000000", "0")); }, true},
        {"negative product past the range", [] { return Product(m("-1000000000"), m("1000000000")); }, true},
        {"the fee tips the total over",
         [] { return CalculateTotal(Buy, {Money(), m("1"), Money::fromRaw(Money::kMaxRaw - 10), Money::fromRaw(11)}); },
         true},
        {"the fee brings the total to the top",
         [] { return CalculateTotal(Buy, {Money(), m("1"), Money::fromRaw(Money::kMaxRaw - 10), Money::fromRaw(10)}); },
         false},
        {"top plus one", [top, one] { return top + one; }, true},
        {"bottom minus one", [top, one] { return -top - one; }, true},
        {"top minus bottom", [top] { return top - (-top); }, true},
        {"top less one plus one", [top, one] { return (top - one) + one; }, false},
        {"twice the top by a factor", [top] { return top * 2.0; }, true},
        {"by an infinite factor", [one] { return one * std::numeric_limits<double>::infinity(); }, true},
        {"halved", [top] { return top / 2.0; }, false},
        {"whole units past the range", [] { return Money::fromWhole(Money::kMaxRaw / 1000); }, true},
    };
    for (const Case &c : cases) {
        // Reset for each case. Only MoneyRangeError counts as a refusal; another exception type
        // escapes the loop and fails the test.
        bool refused = false;
        try {
            c.work();
        } catch (const MoneyRangeError &) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused) << c.what;
    }
    // The compound form is checked separately because it changes its operand: top - 1 + 2 is one
    // step too far, and the throw must come before the new value is stored.
    Money sum = top - one;
    EXPECT_THROW(sum += Money::fromRaw(2), MoneyRangeError);
    EXPECT_EQ(sum, top - one) << "a refused sum leaves the amount as it was";
    // The range is symmetric, with -top as its lowest value, so negating or taking the absolute
    // value of an amount in range stays in range.
    EXPECT_EQ((-top).abs(), top);
}

TEST(InvestmentTotal, FieldsEnabledPerAction)
{
    const ActionFields reinvest = FieldsForAction(ReinvestDividend);
    EXPECT_TRUE(reinvest.quantity && reinvest.price && reinvest.dividend && reinvest.fee && reinvest.security);
    EXPECT_FALSE(reinvest.transfer);
    const ActionFields cash = FieldsForAction(CashDeposit);
    // The fields are joined with || here and with && above, so that one wrong flag is enough to
    // fail either check.
    EXPECT_FALSE(cash.quantity || cash.price || cash.dividend || cash.fee || cash.security);
    EXPECT_TRUE(cash.transfer);
    const ActionFields income = FieldsForAction(MiscIncome);
    EXPECT_TRUE(income.security);
    EXPECT_FALSE(income.fee);
    // Ten names match the action numbers 0 to 9 used in the next test; the position in the list
    // matters as well as the wording.
    EXPECT_EQ(ActionNames().size(), 10);
    EXPECT_EQ(ActionNames().at(3), QStringLiteral("Reinvest Dividend"));
}

TEST(InvestmentTotal, SideOfTheStoredTotal)
{
    // {action, without transfer is withdrawal, with transfer is withdrawal}
    const int table[10][3] = {{0, 1, 0}, {1, 0, 1}, {2, 0, 1}, {3, 1, 0}, {4, 0, 1},
                              {5, 1, 0}, {6, 1, 1}, {7, 0, 0}, {8, 0, 1}, {9, 1, 0}};
    // A transfer swaps the side for actions 0 to 5, 8 and 9, while 6 stays a withdrawal and 7 a
    // deposit. Action 0, for example, is a withdrawal alone and a deposit with a transfer.
    for (const auto &row : table) {
        EXPECT_EQ(TotalIsWithdrawal(row[0], false), row[1] == 1) << row[0];
        EXPECT_EQ(TotalIsWithdrawal(row[0], true), row[2] == 1) << row[0];
    }
}

TEST(Holdings, BuysSellsAndReinvestmentsMakeQuantityAndCost)
{
    Holding h;
    ApplyTransaction(h, Buy, 10, 10, 0, false, 100, 0);
    // Value comes after the transactions because it derives total and gain from the quantity and
    // cost they built: 10 x 12.5 = 125, less the cost of 100, is a gain of 25.
    Value(h, 12.5);
    EXPECT_EQ(h.quantity.toString(4), QStringLiteral("10.0000"));
    EXPECT_EQ(h.total.toString(4), QStringLiteral("125.0000"));
    EXPECT_EQ(h.gain.toString(4), QStringLiteral("25.0000"));

    Holding viaTransfer;
    // With a transfer the 100 arrives in the last argument instead of the one before it. The cost
    // must come out the same from either side.
    ApplyTransaction(viaTransfer, Buy, 10, 10, 0, true, 0, 100);
    EXPECT_EQ(viaTransfer.cost, h.cost);

    // The reinvested dividend's stored total is the cash left over (3), not
    // what the shares cost: the cost grows by 4 x 24 + 1.
    Holding reinvest;
    ApplyTransaction(reinvest, ReinvestDividend, 4, 24, 1, false, 3, 0);
    EXPECT_EQ(reinvest.quantity.toString(4), QStringLiteral("4.0000"));
    EXPECT_EQ(reinvest.cost.toString(4), QStringLiteral("97.0000"));

    // Selling short makes quantity and cost negative. 5 shares sold for 60 and valued at 10 give a
    // total of -50, and -50 - (-60) = 10, so a falling price is a gain.
    Holding shortSale;
    ApplyTransaction(shortSale, ShortSell, 5, 12, 0, false, 0, 60);
    Value(shortSale, 10);
    EXPECT_EQ(shortSale.quantity.toString(4), QStringLiteral("-5.0000"));
    EXPECT_EQ(shortSale.total.toString(4), QStringLiteral("-50.0000"));
    EXPECT_EQ(shortSale.gain.toString(4), QStringLiteral("10.0000"));

    // The arguments are all non-zero on purpose, to show that these five actions ignore them when
    // shares and cost are summed.
    Holding untouched;
    for (int action : {Dividend, CashWithdrawal, CashDeposit, MiscIncome, MiscExpense})
        ApplyTransaction(untouched, action, 3, 3, 3, false, 30, 30);
    EXPECT_TRUE(untouched.quantity.isZero());
    EXPECT_TRUE(untouched.cost.isZero());
}

TEST(ShareSplit, ScalesByTheExactFraction)
{
    // Exact equality rules out a rounded ratio: 300 x 0.6667 would be 200.01. The price moves by
    // the inverse fraction, 10 x 3 / 2 = 15, so 200 x 15 is still 3000.
    EXPECT_EQ(SplitQuantity(300, 2, 3), 200.0);
    EXPECT_EQ(SplitPrice(10, 2, 3), 15.0);
    EXPECT_EQ(SplitQuantity(100, 2, 1), 200.0);
    EXPECT_EQ(SplitPrice(25, 2, 1), 12.5);
    EXPECT_EQ(SplitQuantity(100, 1, 2), 50.0);
    // 0.00001 shares would vanish at four decimals, so the result has to keep more precision than
    // Money text shows.
    EXPECT_GT(SplitQuantity(1, 1, 100000), 0.0);
    EXPECT_DOUBLE_EQ(SplitQuantity(1, 1, 100000), 0.00001);
    // A zero in the ratio leaves the quantity alone instead of wiping it out.
    EXPECT_EQ(SplitQuantity(7, 0, 3), 7.0);
}

TEST(QuoteService, RequestsAreEncodedAndRepliesReadInTheCLocale)
{
    EXPECT_EQ(QuoteUrl(QStringLiteral("https://q.example"), QStringLiteral("ACME")).toString(),
              QStringLiteral("https://q.example/d/quotes.csv?s=ACME&f=sl1c1d1&e=.csv"));
    // A host without a scheme gets https. The & and = in the symbol must be escaped, or they would
    // start a new query parameter.
    EXPECT_EQ(QuoteUrl(QStringLiteral("q.example:8443"), QStringLiteral("A&B=C D")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://q.example:8443/d/quotes.csv?s=A%26B%3DC%20D&f=sl1c1d1&e=.csv"));
    EXPECT_EQ(RateUrl(QStringLiteral("https://q.example"), QStringLiteral("USD"), QStringLiteral("EUR")).toString(),
              QStringLiteral("https://q.example/d/quotes.csv?s=USDEUR%3DX&f=sl1d1t1c1ohgv&e=.csv"));
    // An invalid URL is how a missing host or a plain http one is refused.
    EXPECT_FALSE(QuoteUrl(QString(), QStringLiteral("ACME")).isValid());
    EXPECT_FALSE(QuoteUrl(QStringLiteral("http://q.example"), QStringLiteral("ACME")).isValid());

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The second comma-separated field is the price, with or without quotes, so "12,5" reads as 12
    // even though German uses a decimal comma. 0 stands for no usable price: a missing field,
    // text, zero, a negative, a non-finite number or one too large for a double.
    const struct
    {
        const char *reply;
        double value;
    } replies[] = {
        {"\"ACME\",12.5,+0.1,\"4/9/2024\"", 12.5},
        {"USDEUR=X,0.9213,4/9/2024", 0.9213},
        {"ACME,\"13.25\"", 13.25},
        {"ACME,12,5", 12.0},
        {"ACME", 0.0},
        {"", 0.0},
        {"ACME,N/A", 0.0},
        {"ACME,0", 0.0},
        {"ACME,-3", 0.0},
        {"ACME,inf", 0.0},
        {"ACME,nan", 0.0},
        {"ACME,1e400", 0.0},
    };
    for (const auto &r : replies)
        EXPECT_EQ(ParseQuoteReply(QByteArray(r.reply)), r.value) << r.reply;
    QLocale::setDefault(QLocale::c());
}

TEST(PriceHistory, ReadsWhatItWritesInTheCLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString text = AppendPriceHistory(QString(), QDate(2024, 4, 9), m("12.5"));
    text = AppendPriceHistory(text, QDate(2024, 3, 1), m("1234.0001"));
    // Entries are kept in the order they were appended, not by date, and each one ends in a
    // semicolon.
    EXPECT_EQ(text, QStringLiteral("2024-04-09=12.5;2024-03-01=1234.0001;"));
    const QList<PriceHistoryEntry> entries = ParsePriceHistory(text);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).date, QStringLiteral("2024-04-09"));
    EXPECT_EQ(entries.at(0).price, m("12.5"));
    EXPECT_EQ(entries.at(1).price, m("1234.0001"));
    // An unterminated last entry is not read; empty text has none.
    EXPECT_EQ(ParsePriceHistory(QStringLiteral("2024-01-01=3;2024-02-01=4")).size(), 1);
    EXPECT_TRUE(ParsePriceHistory(QString()).isEmpty());
    // Trailing zeros are dropped, unlike the four-decimal text of toString(4).
    EXPECT_EQ(PriceText(m("13")), QStringLiteral("13"));
    QLocale::setDefault(QLocale::c());
}
