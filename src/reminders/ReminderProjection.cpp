/*
 * Works out which transaction reminders touch one account within a period and lists each
 * occurrence as a dated, signed amount. The reminders and their split lines are first read into
 * memory. Each reminder is then matched to the account as the target of split lines, as the target
 * of a whole transfer, or as its own account, in that order, and the first match decides amount
 * and category. Its dates are stepped through from the stored date, and the rows are finally
 * sorted by date, which lets a caller carry a running balance through them.
 */
#include "reminders/ReminderProjection.h"

#include "reminders/RepeatRule.h"
#include "store/AppDatabase.h"

#include <QHash>

#include <algorithm>

namespace ReminderProjection {

namespace {

struct SplitAmount
{
    int categoryId = 0;
    Money amount; // signed as stored: a withdrawal negative
    QString memo;
};

// One reminder row in memory. An account or payee of -1 stands for a null field, and an invalid
// endDate means the repetition has no end. hasCategory is kept apart from categoryId because a
// null category is what marks a reminder kept as split lines.
struct Reminder
{
    int id = 0;
    QDate date;
    int accountId = -1;
    int payeeId = -1;
    bool hasCategory = false;
    int categoryId = 0;
    Money amount; // signed: a withdrawal negative
    QString memo;
    QString number;
    bool repeats = false;
    RepeatRule rule;
    QDate endDate;
};

// Folds the two columns into one signed amount: a withdrawal of 25 becomes -25, a deposit of 25
// stays 25, and two nulls give zero.
Money signedAmount(const sqldb::Field &withdrawal, const sqldb::Field &deposit)
{
    // The withdrawal is looked at first, as the register does.
    if (!withdrawal.isNull())
        return -Money::fromDouble(withdrawal.doubleValue());
    if (!deposit.isNull())
        return Money::fromDouble(deposit.doubleValue());
    return Money();
}

} // namespace

// Both ends of the period are included. An invalid date or an end before the start gives an empty
// list without touching the database.
QList<ProjectedRow> Project(AppDatabase &db, const QDate &start, const QDate &end, int accountId)
{
    QList<ProjectedRow> rows;
    if (!start.isValid() || !end.isValid() || end < start)
        return rows;

    // Two reads for the whole projection: every transaction reminder, and the
    // split lines of those kept as split lines; the loops then run in memory.
    QList<Reminder> reminders;
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID, ReminderDate, AccountID, PayeeID, CategoryID, Withdrawal, Deposit, Memo, "
                           "Number, Repeat, EndDate FROM Reminders WHERE TransactionReminder = 1 "
                           "AND ReminderDate IS NOT NULL ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext()) {
            Reminder r;
            r.id = rs->field(QStringLiteral("ID")).integerValue();
            r.date = rs->field(QStringLiteral("ReminderDate")).dateValue();
            const sqldb::Field account = rs->field(QStringLiteral("AccountID"));
            r.accountId = account.isNull() ? -1 : account.integerValue();
            const sqldb::Field payee = rs->field(QStringLiteral("PayeeID"));
            r.payeeId = payee.isNull() ? -1 : payee.integerValue();
            const sqldb::Field category = rs->field(QStringLiteral("CategoryID"));
            r.hasCategory = !category.isNull();
            r.categoryId = category.integerValue();
            r.amount = signedAmount(rs->field(QStringLiteral("Withdrawal")), rs->field(QStringLiteral("Deposit")));
            r.memo = rs->field(QStringLiteral("Memo")).stringValue();
            r.number = rs->field(QStringLiteral("Number")).stringValue();
            const sqldb::Field repeat = rs->field(QStringLiteral("Repeat"));
            r.repeats = !repeat.isNull();
            r.rule = RepeatRule::Parse(repeat.stringValue());
            const sqldb::Field endDate = rs->field(QStringLiteral("EndDate"));
            r.endDate = endDate.isNull() ? QDate() : endDate.dateValue();
            // The query drops null dates; this also drops a stored date that does not read as a
            // valid one, since the stepping below needs a real starting day.
            if (r.date.isValid())
                reminders.append(r);
        }
    }
    QHash<int, QList<SplitAmount>> splits;
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT s.ReminderID, s.CategoryID, s.Withdrawal, s.Deposit, s.Memo FROM Splits s "
                           "JOIN Reminders r ON r.ID = s.ReminderID WHERE r.CategoryID IS NULL ORDER BY s.ID"));
        for (; !rs->eof(); rs->moveNext()) {
            SplitAmount line;
            line.categoryId = rs->field(QStringLiteral("CategoryID")).integerValue();
            line.amount = signedAmount(rs->field(QStringLiteral("Withdrawal")), rs->field(QStringLiteral("Deposit")));
            line.memo = rs->field(QStringLiteral("Memo")).stringValue();
            splits[rs->field(QStringLiteral("ReminderID")).integerValue()].append(line);
        }
    }

    const double accountRate = db.GetCorrectRate(accountId);
    QHash<int, double> rates;
    // Converts by dividing by the source account's rate and multiplying by this account's: 10.00
    // at rate 2 becomes 5.00 at rate 1. Rates are looked up once per source account and kept.
    // Without a source account the amount stays as it is.
    const auto toAccountCurrency = [&](Money amount, int fromAccount) {
        if (fromAccount == accountId || fromAccount < 0)
            return amount;
        auto it = rates.find(fromAccount);
        if (it == rates.end())
            it = rates.insert(fromAccount, db.GetCorrectRate(fromAccount));
        // With practically equal rates the amount is passed through, which spares it a trip
        // through double and back.
        if (qFuzzyCompare(it.value(), accountRate))
            return amount;
        return Money::fromDouble(amount.toDouble() / it.value() * accountRate);
    };

    for (const Reminder &r : std::as_const(reminders)) {
        // What one occurrence puts into the account, and how the row names it.
        bool concerns = false;
        Money amount;
        QString category;
        QString memo = r.memo;
        if (!r.hasCategory) {
            int matched = 0;
            Money sum;
            const QList<SplitAmount> lines = splits.value(r.id);
            for (const SplitAmount &line : lines) {
                // A transfer names the other account in its category field, so a line concerns
                // this account when the two IDs are equal.
                if (line.categoryId != accountId)
                    continue;
                // A line that leaves the source account arrives here.
                sum -= line.amount;
                // One matching line lends its memo to the row. With several, the row stands for
                // their sum and the reminder's own memo is put back below. Lines of -30 and -20
                // arrive as one row of +50.
                if (matched++ == 0)
                    memo = line.memo;
            }
            if (matched > 0) {
                concerns = true;
                amount = toAccountCurrency(sum, r.accountId);
                category = db.GenerateCategoryName(r.accountId);
                if (matched > 1)
                    memo = r.memo;
            }
        }
        // A whole transfer seen from the receiving side: the sign is turned, so -40 in the source
        // account becomes +40 here, and the row is named after the source. A reminder whose
        // category is its own account is left to the next case.
        if (!concerns && r.hasCategory && r.categoryId == accountId && r.accountId != accountId) {
            concerns = true;
            amount = toAccountCurrency(-r.amount, r.accountId);
            category = db.GenerateCategoryName(r.accountId);
        }
        // Seen from the reminder's own account, the stored amount needs neither a turned sign nor
        // a conversion, and split lines show as a single row with the full amount.
        if (!concerns && r.accountId == accountId) {
            concerns = true;
            amount = r.amount;
            category = r.hasCategory ? db.GenerateCategoryName(r.categoryId) : QStringLiteral("Split");
        }
        if (!concerns)
            continue;

        const QString payee = r.payeeId == -1 ? QString() : db.GetPayeeName(r.payeeId);
        const auto add = [&](const QDate &d) {
            rows.append({d, r.id, r.number, payee, category, memo, amount});
        };
        // A rule that does not move would keep the loop below on the same date forever, so such a
        // reminder counts as a single occurrence.
        if (!r.repeats || !r.rule.Moves()) {
            if (r.date >= start && r.date <= end)
                add(r.date);
            continue;
        }
        // Years keep the stored day (29 February comes back in leap years);
        // days, weeks and months step from the previous occurrence.
        QDate d = r.date;
        // Starts at the stored date even when that lies before the period, and passes over the
        // early dates without adding them. Every week from 3 May, with a period of 10 to 20 May,
        // adds the 10th and 17th and stops at the 24th. The reminder's own end date still counts
        // as an occurrence.
        for (int step = 0; d.isValid() && d <= end; ++step) {
            if (r.endDate.isValid() && d > r.endDate)
                break;
            if (d >= start)
                add(d);
            // step counts from the stored date, passed-over occurrences included, so step + 1 is
            // the number of the following one.
            d = r.rule.unit == RepeatRule::Years ? r.rule.Nth(r.date, step + 1) : r.rule.Next(d);
        }
    }
    // The rows were collected reminder by reminder, so they need merging by date. The stable sort
    // keeps rows of the same day in reminder ID order, which makes the running balance repeatable.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProjectedRow &a, const ProjectedRow &b) { return a.date < b.date; });
    return rows;
}

} // namespace ReminderProjection
