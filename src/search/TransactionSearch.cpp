/*
 * Finds the transactions and split lines that meet a set of criteria and adds up their worth in
 * the base currency. Run makes two passes: it selects from Transactions, then from Splits joined
 * to their parents, skipping lines whose transaction the first pass already listed. For both,
 * buildConditions turns the criteria into SQL with placeholders and a matching list of values, so
 * text and bindings have to change together. Names keeps looked-up names, formats and rates for
 * one run. Check belongs before Run, which does not test the criteria itself.
 */
#include "search/TransactionSearch.h"

#include "store/AppDatabase.h"
#include "store/EventYield.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace TransactionSearch {

namespace {

// Conditions on one table alias, built from fixed text only; every value is
// bound in the same order as its placeholder.
struct Conditions
{
    QStringList parent; // on the transaction (date, payee, number)
    QStringList own;    // on the found row itself (amount, category, memo)
    // Run joins parent before own in the WHERE clause and binds parentValues before ownValues. A
    // value put in the wrong list would shift the bindings after it.
    sqldb::Params parentValues;
    sqldb::Params ownValues;
};

// The text as a LIKE pattern that matches it literally, with a backslash
// as the escape character.
QString likeLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            literal += u'\\';
        literal += c;
    }
    return literal;
}

Conditions buildConditions(AppDatabase &db, const Criteria &c, const QString &parentAlias, const QString &ownAlias,
                           const QList<int> &onlyIds)
{
    Conditions out;
    // An empty list means no restriction, so it searches the whole file rather than finding
    // nothing.
    if (!onlyIds.isEmpty()) {
        QStringList marks;
        for (int id : onlyIds) {
            marks << QStringLiteral("?");
            out.parentValues << id;
        }
        out.parent << QStringLiteral("%1ID IN (%2)").arg(parentAlias, marks.join(QLatin1Char(',')));
    }
    if (c.useDate) {
        // DATE drops a time of day, so an entry late on the end date still counts. A row whose
        // date is NULL or unreadable gives NULL and is left out.
        out.parent << QStringLiteral("DATE(%1TransactionDate) >= ? AND DATE(%1TransactionDate) <= ?").arg(parentAlias);
        out.parentValues << sqldb::toSqlDate(c.startDate) << sqldb::toSqlDate(c.endDate);
    }
    if (c.useAmount) {
        // A range of 0 to 20 has its start raised, while 0 to 0 keeps it and finds stored amounts
        // of exactly 0.
        Money start = c.amountStart;
        if (c.amountEnd > Money() && start.isZero())
            start = Money::fromRaw(100); // a range from 0 leaves out amounts of 0
        // A NULL in the chosen column fails both comparisons, so a row with just a deposit is not
        // found by a debit search.
        const QString column = c.debit ? QStringLiteral("Withdrawal") : QStringLiteral("Deposit");
        out.own << QStringLiteral("%1%2 >= ? AND %1%2 <= ?").arg(ownAlias, column);
        out.ownValues << start.toDouble() << c.amountEnd.toDouble();
    }
    if (c.usePayee) {
        out.parent << QStringLiteral("%1PayeeID = ?").arg(parentAlias);
        out.parentValues << c.payeeId;
    }
    if (c.useCategory) {
        // The category and its direct sub-categories; an account has none,
        // so it finds the transfers that name it.
        QList<int> ids{c.categoryId};
        // ID <> ? keeps out a category stored as its own parent, which is already in ids. Category
        // 5 with two children gives CategoryID IN (?,?,?), bound to 5 and the children's ids.
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID FROM Accounts WHERE Type = 10 AND ParentCategoryID = ? AND ID <> ?"),
            {c.categoryId, c.categoryId});
        for (; !rs->eof(); rs->moveNext())
            ids << rs->fieldAt(0).integerValue();
        QStringList marks;
        for (int id : ids) {
            marks << QStringLiteral("?");
            out.ownValues << id;
        }
        out.own << QStringLiteral("%1CategoryID IN (%2)").arg(ownAlias, marks.join(QLatin1Char(',')));
    }
    if (c.useNumber) {
        // The whole number, without regard to case (beyond ASCII too).
        out.parent << QStringLiteral("FOLD(%1Number) = FOLD(?)").arg(parentAlias);
        out.parentValues << c.number.trimmed();
    }
    if (c.useMemo) {
        // Containment of the text as typed: "%" and "_" in it are themselves,
        // so "50%" finds a memo with "50%" and not every one with "50".
        out.own << QStringLiteral("FOLD(%1Memo) LIKE FOLD(?) ESCAPE '\\'").arg(ownAlias);
        // Escaping comes before the outer wildcards are added, so those two stay wildcards: 50%
        // becomes %50\%%. An empty memo gives %%, which matches any text.
        out.ownValues << QStringLiteral("%") + likeLiteral(c.memo.trimmed()) + QStringLiteral("%");
    }
    return out;
}

// Per-run memo of the lookups every row repeats.
struct Names
{
    AppDatabase &db;
    QHash<int, QString> payees, accounts, categories, prefixes, suffixes;
    QHash<int, int> decimals;
    QHash<int, double> rates;

    QString payee(int id)
    {
        if (id <= 0)
            return {};
        auto it = payees.find(id);
        // An empty name is kept as well, so a payee without one is not looked up again for a later
        // row.
        return it != payees.end() ? *it : *payees.insert(id, db.GetPayeeName(id));
    }
    QString account(int id)
    {
        auto it = accounts.find(id);
        return it != accounts.end() ? *it : *accounts.insert(id, db.GenerateAccountName(id, false));
    }
    QString category(int id)
    {
        auto it = categories.find(id);
        return it != categories.end() ? *it : *categories.insert(id, db.GenerateAccountOrCategoryName(id));
    }
    // fillAmount divides by this without a test; it relies on GetCorrectRate never giving 0.
    double rate(int accountId)
    {
        auto it = rates.find(accountId);
        return it != rates.end() ? *it : *rates.insert(accountId, db.GetCorrectRate(accountId));
    }
    QString amountText(int accountId, Money amount)
    {
        // The three maps are filled together, so an entry in decimals vouches for the prefix and
        // suffix too.
        if (!decimals.contains(accountId)) {
            decimals.insert(accountId, db.GetAccountDecimalPlaces(accountId));
            prefixes.insert(accountId, db.GetAccountPrefix(accountId));
            suffixes.insert(accountId, db.GetAccountSuffix(accountId));
        }
        return UIHelpers::FormatAmount(amount, false, decimals.value(accountId), prefixes.value(accountId),
                                       suffixes.value(accountId));
    }
};

// The row's amount on the side of its own account, in that account's
// currency: the stored Withdrawal or Deposit. Rate converts to the other side
// of a transfer or split line, so it does not apply here.
void fillAmount(Row &row, const sqldb::Field &withdrawal, const sqldb::Field &deposit, Names &names)
{
    // row.accountId must be set already, because it selects the format and the rate. With a rate
    // of 2, a withdrawal of 50 gives an amount of -50 and a share of -25.
    const Money w = Money::fromDouble(withdrawal.doubleValue());
    const Money d = Money::fromDouble(deposit.doubleValue());
    if (!withdrawal.isNull()) {
        row.hasAmount = true;
        row.amount = -w;
    } else if (!deposit.isNull()) {
        row.hasAmount = true;
        row.amount = d;
    }
    if (row.hasAmount)
        row.amountText = names.amountText(row.accountId, row.amount);
    const double rate = names.rate(row.accountId);
    row.share -= w / rate;
    row.share += d / rate;
}

void fillParent(Row &row, const sqldb::RecordSet &rs, Names &names)
{
    // Fields are found by name, so both selects in Run have to supply these columns under the same
    // names.
    row.accountId = rs.field(QStringLiteral("AccountID")).integerValue();
    row.date = rs.field(QStringLiteral("TransactionDate")).dateValue();
    row.shortDate = UIHelpers::SafeShortDate(row.date);
    row.sqlDate = UIHelpers::SafeSqlDate(row.date);
    row.number = rs.field(QStringLiteral("Number")).stringValue();
    row.payee = names.payee(rs.field(QStringLiteral("PayeeID")).integerValue());
    row.account = names.account(row.accountId);
}

QString where(const QStringList &parts)
{
    // WHERE 1 lets every row through and keeps the statement valid when there are no conditions.
    return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

} // namespace

QString MessageFor(Problem problem)
{
    switch (problem) {
    case Problem::NoCriterion: return kNoCriterionMessage;
    case Problem::EndBeforeStart: return kEndBeforeStartMessage;
    case Problem::AmountRangeReversed: return kAmountRangeMessage;
    case Problem::None: break;
    }
    return {};
}

Problem Check(const Criteria &c)
{
    if (c.useDate && c.endDate < c.startDate)
        return Problem::EndBeforeStart;
    // Sizes are compared without their signs: 20 to 10 is refused, 10 to 10 passes.
    if (c.useAmount && c.amountEnd.abs() < c.amountStart.abs())
        return Problem::AmountRangeReversed;
    // The tests above need a flag to be set, so a search with no criteria always reaches this one.
    if (!c.any())
        return Problem::NoCriterion;
    return Problem::None;
}

Result Run(AppDatabase &db, const Criteria &criteria, const QList<int> &onlyIds)
{
    Result result;
    Names names{db, {}, {}, {}, {}, {}, {}, {}};
    // Filled by the first pass and read by the second. Without it a date search would list
    // transaction 7 and then its split lines as well, counting the same money twice.
    QSet<int> listed;
    EventYield yieldToEventLoop;

    {
        const Conditions c = buildConditions(db, criteria, QString(), QString(), onlyIds);
        // HasSplits tells a split transaction, which has no category of its own, from one that is
        // merely uncategorized. Transactions.ID names the outer row from inside the subquery.
        const QString sql =
            QStringLiteral("SELECT ID, AccountID, TransactionDate, Number, PayeeID, CategoryID, Withdrawal, Deposit, "
                           "Memo, (CategoryID IS NULL AND EXISTS (SELECT 1 FROM Splits s WHERE s.TransactionID = "
                           "Transactions.ID)) AS HasSplits FROM Transactions WHERE ") +
            where(c.parent + c.own);
        RecordSetPtr rs = db.SqlSelectFailsafe(sql, c.parentValues + c.ownValues);
        for (; !rs->eof(); rs->moveNext()) {
            Row row;
            row.transactionId = rs->field(QStringLiteral("ID")).integerValue();
            fillParent(row, *rs, names);
            const sqldb::Field category = rs->field(QStringLiteral("CategoryID"));
            if (!category.isNull())
                row.category = names.category(category.integerValue());
            else if (rs->field(QStringLiteral("HasSplits")).booleanValue())
                row.category = QStringLiteral("Split");
            row.memo = rs->field(QStringLiteral("Memo")).stringValue();
            fillAmount(row, rs->field(QStringLiteral("Withdrawal")), rs->field(QStringLiteral("Deposit")), names);
            result.total += row.share;
            listed.insert(row.transactionId);
            result.rows << row;
            yieldToEventLoop();
        }
    }

    {
        // The join leaves out a reminder's split lines: they have no parent.
        const Conditions c = buildConditions(db, criteria, QStringLiteral("t."), QStringLiteral("s."), onlyIds);
        // The own conditions now test the split line, the parent conditions its transaction. A
        // memo found on one line of three yields one row, with that line's amount.
        const QString sql =
            QStringLiteral("SELECT s.TransactionID, s.CategoryID AS LineCategory, s.Withdrawal AS LineWithdrawal, "
                           "s.Deposit AS LineDeposit, s.Memo AS LineMemo, t.AccountID, t.TransactionDate, t.Number, "
                           "t.PayeeID FROM Splits s JOIN Transactions t ON t.ID = s.TransactionID WHERE ") +
            where(c.parent + c.own);
        RecordSetPtr rs = db.SqlSelectFailsafe(sql, c.parentValues + c.ownValues);
        for (; !rs->eof(); rs->moveNext()) {
            const int parentId = rs->field(QStringLiteral("TransactionID")).integerValue();
            // Lines found here are not added to listed, so two matching lines of the same
            // transaction give two rows.
            if (listed.contains(parentId))
                continue;
            Row row;
            row.transactionId = parentId;
            row.splitLine = true;
            fillParent(row, *rs, names);
            row.category = names.category(rs->field(QStringLiteral("LineCategory")).integerValue());
            row.memo = rs->field(QStringLiteral("LineMemo")).stringValue();
            fillAmount(row, rs->field(QStringLiteral("LineWithdrawal")), rs->field(QStringLiteral("LineDeposit")),
                       names);
            result.total += row.share;
            result.rows << row;
            yieldToEventLoop();
        }
    }
    return result;
}

} // namespace TransactionSearch
