/*
 * Runs searches over rows written to a fresh data file and checks which transactions come back,
 * how each row reads and what the total is. A test fills in a Criteria, where each condition takes
 * effect through its own use flag, and hands it to Check for validation or to Run for the rows.
 * Accounts, categories and transactions must be inserted first, because their ids are both the
 * search values and the expected answers. Expected totals are worked out by hand, and in one test
 * also by a separate SQL sum.
 */
#include "search/TransactionSearch.h"

#include "../store/StoreFixture.h"

using namespace TransactionSearch;

namespace {

class SearchTest : public NewDataFile
{
protected:
    // The table name is put into the statement text because a bound value cannot stand for a
    // table; the text and id are bound. Passing "Splits" makes id a split line's id instead of a
    // transaction's.
    void memo(int id, const QString &text, const QString &table = QStringLiteral("Transactions"))
    {
        exec(QStringLiteral("UPDATE %1 SET Memo = ? WHERE ID = ?").arg(table), {text, id});
    }
    void payee(int txId, int payeeId) { exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID = ?"), {payeeId, txId}); }

    // The callback gets a newly made Tx and changes only the fields a test cares about; the rest
    // keep their defaults. The new row's id is returned.
    template <typename F>
    int givenTx(F fill)
    {
        Tx t;
        fill(t);
        return givenTransaction(t);
    }

    // Sorting makes the comparison independent of the order Run delivers, so expected lists must
    // be in ascending id order, which is the order of insertion. Repeated ids are kept: a
    // transaction found through two split lines would appear twice.
    QList<int> idsOf(const Criteria &c)
    {
        QList<int> ids;
        for (const Row &row : TransactionSearch::Run(*db, c).rows)
            ids << row.transactionId;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(SearchTest, ChecksComeInTheWindowsOrderAndNeedOneCriterion)
{
    Criteria none;
    EXPECT_EQ(Check(none), Problem::NoCriterion);
    EXPECT_EQ(MessageFor(Problem::NoCriterion),
              QStringLiteral("You must specify at least one search criterion. Please check your search settings and "
                             "try again."));

    Criteria dates;
    dates.useDate = true;
    dates.startDate = QDate(2024, 3, 2);
    dates.endDate = QDate(2024, 3, 1);
    EXPECT_EQ(Check(dates), Problem::EndBeforeStart);
    // A range of one day is valid; only an end strictly before the start is refused.
    dates.endDate = dates.startDate;
    EXPECT_EQ(Check(dates), Problem::None);

    Criteria amounts;
    amounts.useAmount = true;
    amounts.amountStart = Money::fromWhole(100);
    amounts.amountEnd = Money::fromWhole(50);
    EXPECT_EQ(Check(amounts), Problem::AmountRangeReversed);
}

TEST_F(SearchTest, NumberMatchesWholeTextWithoutRegardToCaseOrBlanks)
{
    const int acct = givenAccount(QStringLiteral("Checking"));
    const int upper = givenTx([&](Tx &t) { t.account = acct; t.withdrawal = 1.0; t.number = QStringLiteral("CHK7"); });
    const int mixed = givenTx([&](Tx &t) { t.account = acct; t.withdrawal = 1.0; t.number = QStringLiteral("Chk7"); });
    // CHK70 begins with the searched number, so it would turn up if the match were by prefix or
    // substring.
    givenTx([&](Tx &t) { t.account = acct; t.withdrawal = 1.0; t.number = QStringLiteral("CHK70"); });
    givenTx([&](Tx &t) { t.account = acct; t.withdrawal = 1.0; });
    // Finding this one by "éché" needs case folding that reaches beyond the ASCII letters.
    const int accented = givenTx([&](Tx &t) { t.account = acct; t.withdrawal = 1.0; t.number = QStringLiteral("ÉCHÉ"); });

    Criteria c;
    c.useNumber = true;
    c.number = QStringLiteral(" chk7 ");
    EXPECT_EQ(idsOf(c), (QList<int>{upper, mixed}));
    c.number = QStringLiteral("éché");
    EXPECT_EQ(idsOf(c), (QList<int>{accented}));
}

TEST_F(SearchTest, CategoryFindsDirectChildrenAndSplitLinesButNotGrandchildrenOrReminders)
{
    const int acct = givenAccount(QStringLiteral("Checking"));
    const int food = givenCategory(QStringLiteral("Food"));
    const int dining = givenCategory(QStringLiteral("Dining"), food);
    const int cafes = givenCategory(QStringLiteral("Cafes"), dining);
    const int other = givenCategory(QStringLiteral("Other"));

    const int own = givenTx([&](Tx &t) { t.account = acct; t.category = food; t.withdrawal = 10.0; });
    const int child = givenTx([&](Tx &t) { t.account = acct; t.category = dining; t.withdrawal = 20.0; });
    // Cafes lies two levels below Food. If the search went down the whole tree, this row would add
    // 30 to the total.
    givenTx([&](Tx &t) { t.account = acct; t.category = cafes; t.withdrawal = 30.0; });
    // A split transaction whose two lines carry the category: two rows.
    const int split = givenTx([&](Tx &t) { t.account = acct; t.withdrawal = 15.0; });
    const int line1 = givenSplit(split, food, 5.0, {});
    givenSplit(split, dining, 10.0, {});
    givenSplit(split, other, 1.0, {});
    memo(line1, QStringLiteral("groceries"), QStringLiteral("Splits"));
    // A found transaction's own lines add nothing.
    givenSplit(own, dining, 3.0, {});
    // A reminder's line never shows.
    givenSplit(QVariant(), food, 7.0, {}, {}, {}, 1);

    Criteria c;
    c.useCategory = true;
    c.categoryId = food;
    const Result r = TransactionSearch::Run(*db, c);
    QList<int> ids;
    for (const Row &row : r.rows)
        ids << row.transactionId;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{own, child, split, split}));
    EXPECT_EQ(r.total, -Money::fromWhole(45));
    // The row is looked up by memo because both split rows carry the same transaction id.
    const auto line = std::find_if(r.rows.begin(), r.rows.end(), [](const Row &x) { return x.memo == "groceries"; });
    ASSERT_NE(line, r.rows.end());
    EXPECT_TRUE(line->splitLine);
    EXPECT_EQ(line->category, QStringLiteral("Food"));
    EXPECT_EQ(line->account, QStringLiteral("Checking"));

    // Searching on the transaction's own "Split" row shows that word.
    Criteria amount;
    amount.useAmount = true;
    // Equal bounds ask for exactly 15, which is the whole split transaction's amount and none of
    // its lines'.
    amount.amountStart = amount.amountEnd = Money::fromWhole(15);
    const Result splitRow = TransactionSearch::Run(*db, amount);
    ASSERT_EQ(splitRow.rows.size(), 1);
    EXPECT_EQ(splitRow.rows[0].category, QStringLiteral("Split"));
}

TEST_F(SearchTest, TransferShowsItsOwnSideAndTotalMatchesSqlSumInBaseCurrency)
{
    const int eur = givenCurrency(QStringLiteral("XEU"), 0.9);
    const int checking = givenAccount(QStringLiteral("Checking"));
    const int euro = givenAccount(QStringLiteral("Euro"), 0, 0.0, eur);
    const int fuel = givenCategory(QStringLiteral("Fuel"));
    // 90 of the euro account moved to checking, where it became 100 (Rate).
    const int transfer =
        givenTx([&](Tx &t) { t.account = euro; t.category = checking; t.withdrawal = 90.0; t.rate = 100.0 / 90.0; });
    // The rate of 2 must leave this deposit at 12.5 in the total; only the rate of the account's
    // currency converts.
    givenTx([&](Tx &t) { t.account = checking; t.category = fuel; t.deposit = 12.5; t.rate = 2.0; });
    givenTx([&](Tx &t) { t.account = euro; t.category = fuel; t.withdrawal = 45.0; });
    givenTx([&](Tx &t) { t.account = checking; t.category = fuel; }); // no amount: adds nothing

    Criteria c;
    c.useDate = true;
    // None of the four transactions sets a date, so this day has to be the one a Tx carries by
    // default.
    c.startDate = c.endDate = QDate(2024, 3, 15);
    const Result r = TransactionSearch::Run(*db, c);
    ASSERT_EQ(r.rows.size(), 4);
    const auto t = std::find_if(r.rows.begin(), r.rows.end(), [&](const Row &x) { return x.transactionId == transfer; });
    ASSERT_NE(t, r.rows.end());
    EXPECT_EQ(t->amount, -Money::fromWhole(90));
    EXPECT_EQ(t->account, QStringLiteral("Euro"));
    EXPECT_EQ(t->category, QStringLiteral("Checking"));
    EXPECT_TRUE(t->amountText.contains(QStringLiteral("-90")));
    for (const Row &row : r.rows) {
        if (!row.hasAmount) {
            EXPECT_TRUE(row.amountText.isEmpty());
        }
    }

    // An independent figure for the total: deposit less withdrawal, divided by the rate of the
    // account's currency unless that is the base currency. Missing amounts count as 0.
    const double sqlSum =
        scalar(QStringLiteral("SELECT SUM((IFNULL(t.Deposit, 0) - IFNULL(t.Withdrawal, 0)) / "
                              "CASE WHEN c.BaseCurrency THEN 1 ELSE c.Rate END) FROM Transactions t "
                              "JOIN Accounts a ON a.ID = t.AccountID JOIN Currencies c ON c.ID = a.CurrencyID "
                              "WHERE DATE(t.TransactionDate) BETWEEN ? AND ?"),
               {QStringLiteral("2024-03-15"), QStringLiteral("2024-03-15")})
            .toDouble();
    EXPECT_EQ(r.total, Money::fromDouble(sqlSum));
    // By hand: -90 / 0.9 = -100, plus 12.5, and -45 / 0.9 = -50, together -137.5. It is written as
    // -138 whole plus 5000 raw units, which are ten-thousandths, so 0.5.
    EXPECT_EQ(r.total, Money::fromWhole(-100 + 12 - 50) + Money::fromRaw(5000));

    // The account as category finds the transfer that names it.
    Criteria byAccount;
    byAccount.useCategory = true;
    byAccount.categoryId = checking;
    EXPECT_EQ(idsOf(byAccount), QList<int>{transfer});
}

// The memo text is found as typed: "%", "_" and a backslash are no wildcards.
TEST_F(SearchTest, MemoTextWithWildcardCharactersIsFoundLiterally)
{
    const int acct = givenAccount(QStringLiteral("Checking"));
    struct Case
    {
        const char *memo;
        int id = 0;
    };
    // The memos come in pairs: the first holds the special character, the second is what a pattern
    // match would wrongly find as well. For example, "e_n" read as a pattern also fits
    // "fileXname.csv".
    Case memos[] = {{"Sale 50% off"}, {"Sale 500 off"}, {"file_name.csv"}, {"fileXname.csv"}, {"C:\\bills"}, {"C:bills"}};
    for (Case &m : memos) {
        m.id = givenTx([&](Tx &t) { t.account = acct; t.withdrawal = 1.0; t.date = QStringLiteral("2024-03-01"); });
        memo(m.id, QString::fromUtf8(m.memo));
    }
    // This table copies the ids, so it has to be built after the loop above has filled them in.
    // The last search, "sale 5", shows that ordinary text still matches inside a memo and in any
    // case.
    const struct
    {
        const char *typed;
        QList<int> found;
    } searches[] = {
        {"50%", {memos[0].id}},
        {"e_n", {memos[2].id}},
        {"%", {memos[0].id}},
        {"\\bills", {memos[4].id}},
        {"sale 5", {memos[0].id, memos[1].id}},
    };
    for (const auto &search : searches) {
        Criteria c;
        c.useMemo = true;
        c.memo = QString::fromUtf8(search.typed);
        EXPECT_EQ(idsOf(c), search.found) << search.typed;
    }
}

TEST_F(SearchTest, DateAmountMemoAndPayeeConditions)
{
    const int acct = givenAccount(QStringLiteral("Checking"));
    const int shop = givenPayee(QStringLiteral("Shop"));
    // The time of day matters: compared as plain text, "2024-03-31 18:30:00" sorts after
    // "2024-03-31" and would fall outside a range ending that day.
    const int endDay = givenTx([&](Tx &t) { t.account = acct; t.withdrawal = 50.0; t.date = QStringLiteral("2024-03-31 18:30:00"); });
    const int before = givenTx([&](Tx &t) { t.account = acct; t.withdrawal = 0.0; t.date = QStringLiteral("2024-02-29"); });
    const int credit = givenTx([&](Tx &t) { t.account = acct; t.deposit = 50.0; t.date = QStringLiteral("2024-03-01"); });
    memo(endDay, QStringLiteral("Rent"));
    memo(before, QStringLiteral("Parent visit 10% off"));
    memo(credit, QStringLiteral("Café"));
    payee(credit, shop);

    Criteria c;
    c.useDate = true;
    c.startDate = QDate(2024, 3, 1);
    c.endDate = QDate(2024, 3, 31);
    EXPECT_EQ(idsOf(c), (QList<int>{endDay, credit}));

    Criteria a;
    a.useAmount = true;
    a.amountEnd = Money::fromWhole(50); // from 0: leaves out 0
    EXPECT_EQ(idsOf(a), QList<int>{endDay});
    // With debit off the same range looks at deposits, so the credit of 50 is found and the
    // withdrawal of 50 is not.
    a.debit = false;
    EXPECT_EQ(idsOf(a), QList<int>{credit});
    a.debit = true;
    a.amountEnd = Money(); // both empty: exactly 0
    EXPECT_EQ(idsOf(a), QList<int>{before});

    Criteria m;
    m.useMemo = true;
    // Blanks around the typed text are dropped and the rest may stand anywhere in the memo, so
    // "Parent visit" matches through its "rent".
    m.memo = QStringLiteral(" rent ");
    EXPECT_EQ(idsOf(m), (QList<int>{endDay, before}));
    m.memo = QStringLiteral("CAFÉ");
    EXPECT_EQ(idsOf(m), QList<int>{credit});
    // Quotes and semicolons in the typed text are plain characters to look for. The payee search
    // below still needs the table and its rows.
    m.memo = QStringLiteral("'); DROP TABLE Transactions; --");
    EXPECT_TRUE(idsOf(m).isEmpty());

    Criteria p;
    p.usePayee = true;
    p.payeeId = shop;
    const Result r = TransactionSearch::Run(*db, p);
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0].payee, QStringLiteral("Shop"));
    EXPECT_EQ(r.rows[0].sqlDate, QStringLiteral("2024-03-01"));
}

} // namespace
