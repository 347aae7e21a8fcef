/*
 * Runs the investment store against the fixture's database: recording and editing transactions,
 * loading the portfolio, deleting securities, share splits, price downloads and security edits.
 * The given... helpers put rows in place and return their ids, a store function is called, and the
 * tests mostly read the raw columns back so that NULL, zero and the chosen side can be told apart.
 * Several tests keep working on the same rows, so their later expectations build on the earlier
 * calls and the steps cannot be reordered.
 */
#include "InvestmentFixture.h"

#include "investments/InvestmentStore.h"

using namespace InvestmentStore;
using InvestmentMath::Entries;

namespace {

Money m(const char *text)
{
    return Money::fromString(QString::fromLatin1(text));
}

} // namespace

// One row is inserted as a Buy, then updated to a Dividend and to a cash deposit. Each struct is
// copied from the one before, so values left over from the earlier action are still present and
// the store has to discard them.
TEST_F(InvestmentTest, RecordingStoresOnlyTheFieldsOfTheActionOnItsSide)
{
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 5.0);
    InvestmentTransaction buy;
    buy.accountId = brokerage;
    buy.date = QDate(2024, 4, 2);
    buy.action = InvestmentMath::Buy;
    buy.investmentId = acme;
    // 10 x 5 + 1 gives the total of 51 set below. The caller supplies the total as a plain amount,
    // and the store decides which column it goes into.
    buy.entries = Entries{m("0"), m("10"), m("5"), m("1")};
    buy.total = m("51");
    buy.memo = QStringLiteral("  first lot  ");
    const int id = InsertInvestmentTransaction(*db, buy);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Withdrawal"), id).toDouble(), 51.0);
    // The unused side is NULL, not zero, and without a transfer account the category is NULL too.
    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("Deposit"), id).isNull());
    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("CategoryID"), id).isNull());
    EXPECT_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Memo"), id).toString(), QStringLiteral("first lot"));
    EXPECT_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentTransaction"), id).toInt(), 1);

    // Switching the action to Dividend drops the shares and price typed for the Buy.
    InvestmentTransaction dividend = buy;
    dividend.action = InvestmentMath::Dividend;
    dividend.entries.dividend = m("20");
    dividend.total = m("19");
    // The transfer moves the dividend's total to the Withdrawal column, and the account's id is
    // stored in CategoryID.
    dividend.transferAccountId = checking;
    UpdateInvestmentTransaction(*db, id, dividend, false);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), id).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentPrice"), id).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentDividend"), id).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Withdrawal"), id).toDouble(), 19.0);
    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("Deposit"), id).isNull());
    EXPECT_EQ(column(QStringLiteral("Transactions"), QStringLiteral("CategoryID"), id).toInt(), checking);

    // A cash deposit names no security and keeps its side with a transfer.
    InvestmentTransaction deposit = dividend;
    deposit.action = InvestmentMath::CashDeposit;
    deposit.total = m("40");
    deposit.cleared = true;
    UpdateInvestmentTransaction(*db, id, deposit, true);
    // The struct still carries the security's id from the Buy, yet NULL is stored. The transfer to
    // checking is also still set, but the 40 stays in Deposit, where the dividend's total had
    // changed sides.
    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentID"), id).isNull());
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Deposit"), id).toDouble(), 40.0);
    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("Withdrawal"), id).isNull());
    // With true as the last argument, cleared shows up in Status as 1 while Status2 reads 0, so
    // the two columns must not be treated as copies of each other.
    EXPECT_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Status"), id).toInt(), 1);
    EXPECT_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Status2"), id).toInt(), 0);
}

TEST_F(InvestmentTest, PortfolioValuesHoldingsAtTheStoredPrice)
{
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 12.5);
    const int idle = givenSecurity(QStringLiteral("Idle"), QStringLiteral("IDLE"), 3.0);
    const int viaTransfer = givenSecurity(QStringLiteral("Bolt"), QStringLiteral("BOLT"), 12.5);
    // The values go by position: account, security, action, quantity, price, fee, dividend,
    // withdrawal, deposit, transfer account. This order differs from Entries, where the dividend
    // comes first.
    givenInvestmentTransaction({brokerage, acme, InvestmentMath::Buy, 10, 10, {}, {}, 100, {}, {}});
    // The same purchase paid through a transfer, with its 100 on the deposit side. It must give
    // the same holding as the one above.
    givenInvestmentTransaction({brokerage, viaTransfer, InvestmentMath::Buy, 10, 10, {}, {}, {}, 100, checking});
    // A dividend on a held security must change neither its quantity nor its cost, or the checks
    // in the loop below would fail for Acme.
    givenInvestmentTransaction({brokerage, acme, InvestmentMath::Dividend, {}, {}, {}, 7, {}, 7, {}});

    // True limits the list to securities that have transactions, which leaves out Idle. Both rows
    // are worth 10 x 12.5 = 125 against a cost of 100.
    const QList<PortfolioRow> inUse = LoadPortfolio(*db, true);
    ASSERT_EQ(inUse.size(), 2);
    for (const PortfolioRow &row : inUse) {
        EXPECT_EQ(row.holding.quantity.toString(4), QStringLiteral("10.0000")) << row.name.toStdString();
        EXPECT_EQ(row.holding.total.toString(4), QStringLiteral("125.0000"));
        EXPECT_EQ(row.holding.gain.toString(4), QStringLiteral("25.0000"));
    }
    const QList<PortfolioRow> all = LoadPortfolio(*db, false);
    ASSERT_EQ(all.size(), 3);
    // The row is found by id, so the check does not depend on the order of the list. The assertion
    // after it keeps the end iterator from being dereferenced.
    const auto it = std::find_if(all.begin(), all.end(), [&](const PortfolioRow &r) { return r.id == idle; });
    ASSERT_NE(it, all.end());
    EXPECT_TRUE(it->holding.quantity.isZero());
    EXPECT_TRUE(it->holding.gain.isZero());
}

TEST_F(InvestmentTest, DeletingSecuritiesStopsAtOneInUseAndKeepsThemAll)
{
    const int first = givenSecurity(QStringLiteral("First"), QStringLiteral("AAA"));
    const int used = givenSecurity(QStringLiteral("Used"), QStringLiteral("BBB"));
    const int third = givenSecurity(QStringLiteral("Third"), QStringLiteral("CCC"));
    // A dividend is enough to count as use, although it leaves no shares in the holding.
    givenInvestmentTransaction({brokerage, used, InvestmentMath::Dividend, {}, {}, {}, 5, {}, 5, {}});

    // The security in use stands between two free ones, so the first must still be there after the
    // refusal. The result is the name of the one that blocked the deletion, or empty when all were
    // deleted.
    const std::optional<QString> refused = DeleteInvestments(*db, {first, used, third});
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, QStringLiteral("Used"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Investments")).toInt(), 3);

    // Without the blocking security the same call goes through, and 3 - 2 leaves one row.
    EXPECT_FALSE(DeleteInvestments(*db, {first, third}).has_value());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Investments")).toInt(), 1);
    EXPECT_TRUE(CheckInvestmentInUse(*db, used));
}

TEST_F(InvestmentTest, ShareSplitScalesEveryAccountExactly)
{
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 20.0);
    const int other = givenSecurity(QStringLiteral("Other"), QStringLiteral("OTH"), 1.0);
    // A second account holds the same security, because a split goes by security and not by
    // account.
    const int ira = givenAccount(QStringLiteral("IRA"), 6);
    const int a = givenInvestmentTransaction({brokerage, acme, InvestmentMath::Buy, 100, 20, 1, {}, 2001, {}, {}});
    const int b = givenInvestmentTransaction({ira, acme, InvestmentMath::Buy, 300, 10, {}, {}, 3000, {}, {}});
    const int c = givenInvestmentTransaction({ira, acme, InvestmentMath::Dividend, {}, {}, {}, 50, {}, 50, {}});
    const int untouched = givenInvestmentTransaction({ira, other, InvestmentMath::Buy, 9, 9, {}, {}, 81, {}, {}});
    // Taken before the split so that it can be compared afterwards. Both loads use the first row,
    // so the comparison relies on the list keeping its order.
    const Money before = LoadPortfolio(*db, true).first().holding.cost;

    // Two new shares for one old: 100 at 20 becomes 200 at 10, and 300 at 10 becomes 600 at 5. The
    // recorded total of 2001, fee included, is money already paid and stays as it is.
    ApplyShareSplit(*db, acme, 2, 1, today());
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), a).toDouble(), 200.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentPrice"), a).toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), b).toDouble(), 600.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentPrice"), b).toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Withdrawal"), a).toDouble(), 2001.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), c).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), untouched).toDouble(), 9.0);
    // The security's price follows, dated the split's day; another
    // security's stays.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), acme).toDouble(), 10.0);
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceDate"), acme).toDate(), today());
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), other).toDouble(), 1.0);
    EXPECT_EQ(LoadPortfolio(*db, true).first().holding.cost, before);

    // Splits build on each other: 600 x 2 / 3 is exactly 400. The next one leaves 400 / 100000 =
    // 0.004 shares, which must not be rounded away to nothing.
    ApplyShareSplit(*db, acme, 2, 3, today());
    EXPECT_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), b).toDouble(), 400.0);
    ApplyShareSplit(*db, acme, 1, 100000, today());
    EXPECT_GT(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), b).toDouble(), 0.0);
}

TEST_F(InvestmentTest, DownloadedPricesKeepTheSupersededDayInTheHistory)
{
    // Four cases: an older price that changes, a quote equal at four decimals, a price already
    // dated today, and a symbol without a quote.
    const int yesterday = givenSecurity(QStringLiteral("Acme"), QStringLiteral(" acme "), 12.5,
                                        QStringLiteral("2024-04-09"));
    const int same = givenSecurity(QStringLiteral("Same"), QStringLiteral("SAME"), 7.0, QStringLiteral("2024-04-01"));
    const int todays = givenSecurity(QStringLiteral("Today"), QStringLiteral("TDY"), 2.0, QStringLiteral("2024-04-10"),
                                     QStringLiteral("2024-01-01=1;"));
    const int silent = givenSecurity(QStringLiteral("Silent"), QStringLiteral("SIL"), 4.0, QStringLiteral("2024-04-01"));
    QStringList asked;
    // Records the symbols asked for, then answers from fixed values; 0.0 means no quote. All
    // returns have to be double, since the lambda's return type is deduced from them.
    const QuoteFetcher quotes = [&](const QString &symbol) {
        asked << symbol;
        if (symbol == QStringLiteral("ACME"))
            return 13.0;
        if (symbol == QStringLiteral("SAME"))
            return 7.00001;
        if (symbol == QStringLiteral("TDY"))
            return 2.5;
        return 0.0;
    };
    DownloadPrices(*db, {yesterday, same, todays, silent}, today(), quotes);
    // Requests follow the order of the ids passed in. The fetcher sees the symbol trimmed and in
    // capitals, while the stored text keeps its spaces and case, as the last check shows.
    EXPECT_EQ(asked, QStringList({QStringLiteral("ACME"), QStringLiteral("SAME"), QStringLiteral("TDY"),
                                  QStringLiteral("SIL")}));
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), yesterday).toDouble(), 13.0);
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceDate"), yesterday).toString(),
              QStringLiteral("2024-04-10"));
    // The replaced price goes into the history under its own old date, not under the day of the
    // download.
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), yesterday).toString(),
              QStringLiteral("2024-04-09=12.5;"));
    // 7.00001 is 7 at four decimals, so nothing counts as changed and the old date stays.
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceDate"), same).toString(),
              QStringLiteral("2024-04-01"));
    // A second price on the same day overwrites the first without a history entry; the history
    // holds only earlier days.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), todays).toDouble(), 2.5);
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), todays).toString(),
              QStringLiteral("2024-01-01=1;"));
    // A missing quote must not replace a known price with zero.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), silent).toDouble(), 4.0);
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("Symbol"), yesterday).toString(),
              QStringLiteral(" acme "));
}

TEST_F(InvestmentTest, SecurityEditsAppendTheLoadedPriceWhenTheDateChanges)
{
    Security s{QStringLiteral(" Acme "), QStringLiteral(" acme "), baseCurrency, QStringLiteral(" n "), m("12.5"),
               QDate(2024, 4, 1)};
    EXPECT_FALSE(SymbolExists(*db, QStringLiteral("ACME")));
    // Name and symbol are trimmed on insert and the symbol is put in capitals, which is why the
    // lookup also finds it as "Acme". A new security starts with a NULL history.
    const int id = InsertSecurity(*db, s);
    EXPECT_TRUE(SymbolExists(*db, QStringLiteral("Acme")));
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("Symbol"), id).toString(), QStringLiteral("ACME"));
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("Name"), id).toString(), QStringLiteral("Acme"));
    EXPECT_TRUE(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), id).isNull());

    s.price = m("13");
    // The last two arguments are the date and price as they were loaded before the edit. The date
    // is unchanged here, so going from 12.5 to 13 counts as a correction and leaves no history.
    UpdateSecurity(*db, id, s, false, QDate(2024, 4, 1), m("12.5"));
    EXPECT_TRUE(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), id).isNull());
    s.priceDate = QDate(2024, 4, 5);
    // Moving the date from 1 to 5 April appends the loaded pair, 2024-04-01=13, and not the new
    // one.
    UpdateSecurity(*db, id, s, false, QDate(2024, 4, 1), m("13"));
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), id).toString(),
              QStringLiteral("2024-04-01=13;"));
    s.priceDate = QDate(2024, 4, 6);
    // True drops the existing history first. The date changes as well, so the loaded pair of 5
    // April is still appended and ends up as the only entry.
    UpdateSecurity(*db, id, s, true, QDate(2024, 4, 5), m("13"));
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), id).toString(),
              QStringLiteral("2024-04-05=13;"));
    // Clearing without a date change leaves no entries. The comparison holds for NULL and for
    // empty text alike.
    UpdateSecurity(*db, id, s, true, QDate(2024, 4, 6), m("13"));
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), id).toString(), QString());
}
