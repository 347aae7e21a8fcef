/*
 * Writes a transaction with its splits to the database, and turns a stored reminder into an entry
 * of the same kind. Store wraps write in one database transaction, so the row, its splits and the
 * reminder's advance are kept or undone together. ReminderOccurrence starts from LoadReminder,
 * adds the reminder's split lines and returns an Entry that Store can take. An id of -1 means none
 * or not yet stored, and an empty QVariant becomes a NULL column. A split line's amount is signed,
 * positive for money in, and is divided over two columns only when stored.
 */
#include "entry/TransactionStore.h"

#include "core/App.h"
#include "entry/AmountText.h"
#include "entry/EntryEditors.h"
#include "entry/TransferRate.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/UIHelpersFormat.h"

namespace TransactionStore {

namespace {

constexpr int kInvestmentAccountType = 6;

void storeSplit(AppDatabase &db, const Entry &entry, int transactionId, const SplitLine &line)
{
    // The schema keeps a split's money out as a positive Withdrawal and its
    // money in as a Deposit; a zero line counts as a withdrawal of 0.
    const QVariant withdrawal = line.amount > Money() ? QVariant() : QVariant((-line.amount).toDouble());
    const QVariant deposit = line.amount > Money() ? QVariant(line.amount.toDouble()) : QVariant();
    const QVariant rateValue = line.rate != 0.0 ? QVariant(line.rate) : QVariant();

    // A reminder's lines belong to the reminder: its occurrence gets copies.
    if (line.id == -1 || entry.reminderId != -1) {
        // The new row carries the TransactionID and no ReminderID, so the reminder keeps its own
        // lines for the next occurrence.
        sqldb::DatabaseRecord record;
        record.setInteger(QStringLiteral("TransactionID"), transactionId);
        record.setInteger(QStringLiteral("CategoryID"), line.categoryId);
        record.setColumn(QStringLiteral("Withdrawal"), withdrawal);
        record.setColumn(QStringLiteral("Deposit"), deposit);
        record.setText(QStringLiteral("Memo"), DataHelpers::MakeTextDbFriendly(line.memo));
        if (rateValue.isValid())
            record.setColumn(QStringLiteral("Rate"), rateValue);
        db.InsertRecordFailsafe(QStringLiteral("Splits"), record, false);
        return;
    }
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, CategoryID, Withdrawal, Deposit, Memo, Rate FROM Splits WHERE ID = ?"), {line.id});
    if (rs->eof())
        return;
    DataHelpers::EditFailsafe(*rs, db);
    rs->setField(QStringLiteral("CategoryID"), line.categoryId);
    rs->setField(QStringLiteral("Withdrawal"), withdrawal);
    rs->setField(QStringLiteral("Deposit"), deposit);
    rs->setField(QStringLiteral("Memo"), DataHelpers::MakeTextDbFriendly(line.memo));
    // Written even when empty, or a line that lost its rate would keep the old one; the insert
    // above can leave the column out.
    rs->setField(QStringLiteral("Rate"), rateValue);
    DataHelpers::UpdateFailsafe(*rs, db, false);
}

// Writes everything inside the caller's database transaction.
int write(AppDatabase &db, const Entry &entry)
{
    const bool isNew = entry.transactionId == -1;
    const QVariant payeeValue = entry.payeeId == -1 ? QVariant() : QVariant(entry.payeeId);
    // A split entry stores no category of its own, even if one is set, because the categories are
    // in its lines.
    const QVariant categoryValue = entry.isSplit || entry.categoryId == -1 ? QVariant() : QVariant(entry.categoryId);
    int transactionId = entry.transactionId;

    if (isNew) {
        sqldb::DatabaseRecord record;
        record.setInteger(QStringLiteral("AccountID"), entry.accountId);
        record.setDate(QStringLiteral("TransactionDate"), entry.date);
        record.setText(QStringLiteral("Number"), DataHelpers::MakeTextDbFriendly(entry.number));
        record.setColumn(QStringLiteral("PayeeID"), payeeValue);
        record.setColumn(QStringLiteral("CategoryID"), categoryValue);
        record.setColumn(QStringLiteral("Withdrawal"), entry.withdrawal);
        record.setColumn(QStringLiteral("Deposit"), entry.deposit);
        record.setText(QStringLiteral("Memo"), DataHelpers::MakeTextDbFriendly(entry.memo));
        record.setInteger(QStringLiteral("Status"), entry.status);
        record.setInteger(QStringLiteral("Status2"), 0);
        if (entry.rate.isValid())
            record.setColumn(QStringLiteral("Rate"), entry.rate);
        db.InsertRecordFailsafe(QStringLiteral("Transactions"), record, false);
        // Must be read right after the insert: the split rows inserted further down would change
        // the last row id.
        transactionId = static_cast<int>(db.LastRowId());
    } else {
        // The update below does not touch Status or Status2, so a change of status goes through
        // this call alone; -1 leaves the stored one as it is.
        if (entry.registerStatus != -1)
            db.SetTransactionStatus(entry.statusItemId, entry.statusAccountId, entry.registerStatus);
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID, AccountID, TransactionDate, Number, PayeeID, CategoryID, Withdrawal, "
                           "Deposit, Memo, Rate FROM Transactions WHERE ID = ?"),
            {entry.transactionId});
        if (!rs->eof()) {
            DataHelpers::EditFailsafe(*rs, db);
            rs->setField(QStringLiteral("AccountID"), entry.accountId);
            rs->setField(QStringLiteral("TransactionDate"), entry.date);
            rs->setField(QStringLiteral("Number"), DataHelpers::MakeTextDbFriendly(entry.number));
            rs->setField(QStringLiteral("PayeeID"), payeeValue);
            rs->setField(QStringLiteral("CategoryID"), categoryValue);
            rs->setField(QStringLiteral("Withdrawal"), entry.withdrawal);
            rs->setField(QStringLiteral("Deposit"), entry.deposit);
            rs->setField(QStringLiteral("Memo"), DataHelpers::MakeTextDbFriendly(entry.memo));
            rs->setField(QStringLiteral("Rate"), entry.rate);
            DataHelpers::UpdateFailsafe(*rs, db, false);
        }
    }

    // For a reminder the lines stay the reminder's own, and later occurrences still need them, so
    // nothing is deleted.
    if (entry.reminderId == -1) {
        for (const int splitId : entry.deletedSplitIds) {
            if (splitId == -1)
                continue;
            RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Splits WHERE ID = ?"), {splitId});
            if (!rs->eof())
                DataHelpers::DeleteRecordFailsafe(*rs, db, false);
        }
    }

    for (const SplitLine &line : entry.splits)
        storeSplit(db, entry, transactionId, line);

    if (isNew) {
        db.SaveLastAccountTransactionDateToDB(entry.accountId, entry.date);
        App::LastAddedTransactionID = transactionId;
    }
    // Only a plain entry has one category to remember for its payee; a split, or an entry lacking
    // either, leaves the remembered one alone.
    if (!entry.isSplit && entry.payeeId != -1 && entry.categoryId != -1)
        db.SaveLastPayeeCategoryToDb(entry.payeeId, entry.categoryId);
    // Only a first recording moves the reminder on; editing a stored transaction does not. It runs
    // before Store commits, so a DatabaseException here also undoes the recorded transaction.
    if (entry.reminderId != -1 && isNew)
        TransactionEntry::AdvanceRecordedReminder(db, entry.reminderId);
    return transactionId;
}

// An amount as the form's field shows it in the account's decimals and reads
// it back, so an unattended occurrence stores what the form would.
QVariant fieldAmount(Money amount, int decimals)
{
    return EntryAmounts::ReadAmount(UIHelpers::FormatAmount(amount, true, decimals)).toDouble();
}

QVariant fieldAmount(const QVariant &stored, int decimals)
{
    // NULL stays NULL, as turning it into 0 would store an amount in a column meant to be empty.
    if (!stored.isValid() || stored.isNull())
        return QVariant();
    return fieldAmount(Money::fromDouble(stored.toDouble()), decimals);
}

// Whether the form's payee popup offers the id.
bool payeeListed(AppDatabase &db, const QVariant &id)
{
    if (!id.isValid() || id.isNull())
        return false;
    return !db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Payees WHERE ID = ?"), {id})->eof();
}

// Whether the form's category popup offers the id: categories, and accounts
// other than investment accounts as transfers.
bool categoryListed(AppDatabase &db, const QVariant &id)
{
    if (!id.isValid() || id.isNull())
        return false;
    // Categories and accounts are both looked up by id in Accounts, so a transfer is a category id
    // that names an account. An id with no row, or an investment account's, is refused.
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT Type FROM Accounts WHERE ID = ?"), {id});
    if (rs->eof())
        return false;
    return rs->field(QStringLiteral("Type")).integerValue() != kInvestmentAccountType;
}

} // namespace

int Store(AppDatabase &db, const Entry &entry)
{
    try {
        // Inside the try, so a failure to begin also ends in the -1 below. A step of write that
        // throws skips the commit.
        db.BeginTransactionFailsafe();
        const int id = write(db, entry);
        db.CommitTransactionFailsafe();
        return id;
    } catch (const DatabaseException &) {
        // Already shown; nothing of the entry was committed either way.
        db.RollbackAfterFailure();
        return -1;
    }
}

std::optional<ReminderEntry> LoadReminder(AppDatabase &db, int reminderId)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT AccountID, ReminderDate, PayeeID, CategoryID, Number, Withdrawal, Deposit, Memo, "
                       "OfxPayeeListId, OfxPayeeAccountNumber, OfxPaymentMemo FROM Reminders WHERE ID = ?"),
        {reminderId});
    if (rs->eof())
        return std::nullopt;
    ReminderEntry entry;
    entry.accountId = rs->field(QStringLiteral("AccountID")).integerValue();
    entry.date = rs->field(QStringLiteral("ReminderDate")).dateValue();
    // Kept as variants, so a NULL reaches payeeListed and categoryListed as NULL and not as id 0.
    entry.payeeId = rs->field(QStringLiteral("PayeeID")).value();
    entry.categoryId = rs->field(QStringLiteral("CategoryID")).value();
    entry.number = rs->field(QStringLiteral("Number")).stringValue();
    const sqldb::Field withdrawal = rs->field(QStringLiteral("Withdrawal"));
    const sqldb::Field deposit = rs->field(QStringLiteral("Deposit"));
    if (!withdrawal.isNull())
        entry.withdrawal = withdrawal.doubleValue();
    if (!deposit.isNull())
        entry.deposit = deposit.doubleValue();
    entry.memo = rs->field(QStringLiteral("Memo")).stringValue();
    entry.ofxPayeeListId = rs->field(QStringLiteral("OfxPayeeListId")).stringValue();
    entry.ofxPayeeAccountNumber = rs->field(QStringLiteral("OfxPayeeAccountNumber")).stringValue();
    entry.ofxPaymentMemo = rs->field(QStringLiteral("OfxPaymentMemo")).stringValue();
    rs.reset();
    // The placeholder is replaced at load time, in any letter case: if the account's next check is
    // 1042, the number becomes "1042".
    if (entry.number.compare(kNextCheckNumber, Qt::CaseInsensitive) == 0)
        entry.number = QString::number(db.GetNextCheckNum(entry.accountId));
    return entry;
}

std::optional<Entry> ReminderOccurrence(AppDatabase &db, int reminderId)
{
    const std::optional<ReminderEntry> reminder = LoadReminder(db, reminderId);
    if (!reminder)
        return std::nullopt;
    const int decimals = db.GetAccountDecimalPlaces(reminder->accountId);

    Entry entry;
    // With a reminder id set, write copies the split lines as new rows instead of editing the
    // reminder's.
    entry.reminderId = reminderId;
    entry.accountId = reminder->accountId;
    entry.date = reminder->date;
    entry.number = reminder->number.trimmed();
    entry.memo = reminder->memo.trimmed();
    entry.payeeId = payeeListed(db, reminder->payeeId) ? reminder->payeeId.toInt() : -1;

    Money total;
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT CategoryID, Withdrawal, Deposit, Memo, Rate FROM Splits WHERE ReminderID = ? "
                       "ORDER BY ID"),
        {reminderId});
    for (; !rs->eof(); rs->moveNext()) {
        SplitLine line;
        line.categoryId = rs->field(QStringLiteral("CategoryID")).integerValue();
        const sqldb::Field withdrawal = rs->field(QStringLiteral("Withdrawal"));
        // Reverses the division storeSplit makes: a Withdrawal of 25 becomes -25, and a NULL
        // Withdrawal with a Deposit of 40 becomes 40.
        line.amount = withdrawal.isNull() ? Money::fromDouble(rs->field(QStringLiteral("Deposit")).doubleValue())
                                          : -Money::fromDouble(withdrawal.doubleValue());
        line.memo = rs->field(QStringLiteral("Memo")).stringValue();
        line.rate = rs->field(QStringLiteral("Rate")).doubleValue();
        total += line.amount;
        entry.splits.append(line);
    }
    rs.reset();

    if (!entry.splits.isEmpty()) {
        // A split transaction carries the lines' total and no category or rate.
        entry.isSplit = true;
        // Lines of 40 and -25 total 15 and give a deposit of 15; -40 and 25 give a withdrawal of
        // 15. A total of 0 counts as a withdrawal, as for a single line.
        if (total > Money())
            entry.deposit = fieldAmount(total, decimals);
        else
            entry.withdrawal = fieldAmount(total.abs(), decimals);
        return entry;
    }

    entry.withdrawal = fieldAmount(reminder->withdrawal, decimals);
    entry.deposit = fieldAmount(reminder->deposit, decimals);
    // A category the form would not offer is dropped, not treated as a failure: the occurrence
    // goes ahead with no category and no rate.
    if (!categoryListed(db, reminder->categoryId))
        return entry;
    entry.categoryId = reminder->categoryId.toInt();
    const EntryAmounts::TransferCurrencies currencies =
        EntryAmounts::CurrenciesOfTransfer(db, entry.accountId, entry.categoryId);
    if (currencies.foreign) {
        // The rate is turned into text and read back like the amounts, so it has the digits the
        // form's field would hold.
        const QString text = EntryAmounts::RateText(
            db.DetermineRate(db.GetCurrencyCode(currencies.targetCurrency), db.GetCurrencyCode(currencies.ownCurrency)));
        const std::optional<double> rate = EntryAmounts::ReadUsableRate(text);
        // Without a usable rate the whole occurrence is given up, so no foreign transfer is
        // returned lacking one. The caller gets the same empty result as for a missing reminder.
        if (!rate)
            return std::nullopt;
        entry.rate = *rate;
    }
    return entry;
}

} // namespace TransactionStore
