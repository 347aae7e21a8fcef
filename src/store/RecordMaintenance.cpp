/*
 * Checks whether accounts and categories are still needed, deletes records with what hangs on
 * them, and applies one change to many register rows at once. The bulk setters turn row tags into
 * ids, load them into temporary tables and run set statements against those in one transaction;
 * true means committed, false means a database error rolled it back. The checks and single deletes
 * open no transaction and catch nothing. Statements are sent with commit off, which leaves
 * committing a delete to the caller.
 */
#include "store/RecordMaintenance.h"

#include "core/App.h"
#include "store/DatabaseException.h"

#include <algorithm>
#include <utility>
#include <vector>

// The checks count with one select each; deletes and bulk changes are set
// statements over the ids, so a change of ten thousand rows is a handful of
// statements rather than ten thousand. Id lists reach the engine through a
// temporary table filled with bound values (a list may pass the engine's
// limit on parameters). Nothing here yields to the event loop: the work runs
// inside an open database transaction, where a click must not start another.

namespace {

constexpr int kCategoryType = 10;
// Rows per insert into an id table: two values each, below the engine's 999.
constexpr int kRowsPerInsert = 400;

// A Boolean column as older files store it too: 1/0 or the text "True"/"False".
const QString &investmentCondition()
{
    // The text test comes first because casting 'True' to a number gives 0. 'False' also casts to
    // 0, which is right for it, and IFNULL makes NULL count as 0. The outer brackets let a caller
    // put NOT before the whole.
    static const QString condition = QStringLiteral(
        "(CASE WHEN UPPER(TRIM(InvestmentTransaction)) = 'TRUE' THEN 1 "
        "ELSE IFNULL(CAST(InvestmentTransaction AS REAL), 0) <> 0 END)");
    return condition;
}

bool anyRow(AppDatabase &db, const QString &table, const QString &column, int id)
{
    // Table and column names come from the fixed lists of this file only.
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(table, column), {id});
    return !rs->eof();
}

bool anyRowIn(AppDatabase &db, const std::initializer_list<std::pair<const char *, const char *>> &places, int id)
{
    for (const auto &[table, column] : places) {
        if (anyRow(db, QString::fromLatin1(table), QString::fromLatin1(column), id))
            return true;
    }
    return false;
}

// IS NOT, unlike <>, is true for a NULL type, so a row without a type counts as an account and the
// two counts together cover the table.
int countAccounts(AppDatabase &db, bool categories)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        categories ? QStringLiteral("SELECT COUNT(*) AS n FROM Accounts WHERE Type = ?")
                   : QStringLiteral("SELECT COUNT(*) AS n FROM Accounts WHERE Type IS NOT ?"),
        {kCategoryType});
    return rs->field(QStringLiteral("n")).integerValue();
}

void clearReferences(AppDatabase &db, const std::initializer_list<std::pair<const char *, const char *>> &places,
                     int id)
{
    for (const auto &[table, column] : places) {
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %2 = ?")
                                  .arg(QString::fromLatin1(table), QString::fromLatin1(column)),
                              {id}, false);
    }
}

struct RowKey
{
    // -1 marks a tag whose id could not be read.
    qint64 transactionId = -1;
    QVariant splitId; // NULL for a transaction's own row
};

// A register row tag: an int transaction id, or "transactionId;splitId".
RowKey keyOf(const QVariant &tag)
{
    // "12;7" gives transaction 12 and split 7; "12" or the integer 12 gives transaction 12 with a
    // NULL split; "x;7" gives transaction -1.
    RowKey key;
    if (tag.typeId() == QMetaType::QString) {
        const QString text = tag.toString();
        const qsizetype separator = text.indexOf(QLatin1Char(';'));
        bool ok = false;
        const qint64 id = text.left(separator < 0 ? text.size() : separator).trimmed().toLongLong(&ok);
        key.transactionId = ok ? id : -1;
        if (separator >= 0) {
            // A split part that is not a number becomes -1 rather than NULL, because NULL would
            // make the tag stand for the transaction's own row and the change would land there.
            const qint64 split = text.mid(separator + 1).trimmed().toLongLong(&ok);
            key.splitId = ok ? QVariant(split) : QVariant(qint64(-1));
        }
        return key;
    }
    bool ok = false;
    const qint64 id = tag.toLongLong(&ok);
    key.transactionId = ok ? id : -1;
    return key;
}

// Fills the temporary table `table` (a fixed name of this file, with the
// columns TransactionID and SplitID) with the keys, replacing what it held.
void loadRowTable(AppDatabase &db, const QString &table, const std::vector<RowKey> &keys)
{
    // The table outlives this call on the same connection, so a later call finds it filled and
    // must empty it. The temp. prefix keeps the statements off any table of that name in the data
    // file.
    db.SqlExecuteFailsafe(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (TransactionID INTEGER, SplitID INTEGER)").arg(table),
        false);
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM temp.%1").arg(table), false);
    // 1000 keys go in as 400, 400 and 200 rows. No keys means no insert, and the table stays
    // empty.
    for (std::size_t first = 0; first < keys.size(); first += kRowsPerInsert) {
        const std::size_t count = std::min<std::size_t>(kRowsPerInsert, keys.size() - first);
        QString statement = QStringLiteral("INSERT INTO temp.%1 (TransactionID, SplitID) VALUES ").arg(table);
        sqldb::Params values;
        for (std::size_t i = 0; i < count; ++i) {
            statement += i == 0 ? QStringLiteral("(?, ?)") : QStringLiteral(", (?, ?)");
            values << keys[first + i].transactionId << keys[first + i].splitId;
        }
        db.SqlExecuteFailsafe(statement, values, false);
    }
}

std::vector<RowKey> keysOf(const QVariantList &rowTags)
{
    std::vector<RowKey> keys;
    keys.reserve(std::size_t(rowTags.size()));
    for (const QVariant &tag : rowTags)
        keys.push_back(keyOf(tag));
    return keys;
}

// One bulk change: the statements run in one database transaction, which a
// database error rolls back whole.
template <typename Statements>
bool inOneTransaction(AppDatabase &db, const QVariantList &rowTags, Statements statements)
{
    // The rows must be loaded before statements() runs, since its SQL reads temp.CqBulkRows. True
    // does not mean that a row changed: an empty list also commits and gives true.
    try {
        db.BeginTransactionFailsafe();
        loadRowTable(db, QStringLiteral("CqBulkRows"), keysOf(rowTags));
        statements();
        db.CommitTransactionFailsafe();
        return true;
    } catch (const DatabaseException &) {
        db.RollbackTransactionFailsafe();
        return false;
    }
}

// Transactions named by own rows, or by own rows and split-line rows alike.
QString namedTransactions(bool withSplitRows)
{
    return withSplitRows ? QStringLiteral("ID IN (SELECT TransactionID FROM temp.CqBulkRows)")
                         : QStringLiteral("ID IN (SELECT TransactionID FROM temp.CqBulkRows WHERE SplitID IS NULL)");
}

// Split-line tags count for their transaction here: "12;7" changes the column on transaction 12.
// Investment transactions are passed over without an error. The column name becomes part of the
// statement, so pass fixed names only.
bool setColumnOfNonInvestment(AppDatabase &db, const QString &column, const QVariant &value,
                              const QVariantList &rowTags)
{
    return inOneTransaction(db, rowTags, [&] {
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET %1 = ? WHERE %2 AND NOT %3")
                                  .arg(column, namedTransactions(true), investmentCondition()),
                              {value}, false);
    });
}

} // namespace

namespace DataHelpers {

// An account can stand in a category column, which is how a transfer names its other side, so
// those columns are searched as well as AccountID.
bool CheckAccountInUse(AppDatabase &db, int id)
{
    return anyRowIn(db,
                    {{"Transactions", "AccountID"},
                     {"Transactions", "CategoryID"},
                     {"Splits", "CategoryID"},
                     {"Reminders", "CategoryID"},
                     {"Reminders", "AccountID"},
                     {"BudgetItems", "CategoryID"}},
                    id);
}

bool CheckCategoryInUse(AppDatabase &db, int id)
{
    return anyRowIn(db,
                    {{"Transactions", "CategoryID"},
                     {"Splits", "CategoryID"},
                     {"Reminders", "CategoryID"},
                     {"BudgetItems", "CategoryID"}},
                    id);
}

// True when some row names id as its parent; deleting it would leave that row pointing at a
// category that is gone.
bool CheckCategoryParent(AppDatabase &db, int id)
{
    return anyRow(db, QStringLiteral("Accounts"), QStringLiteral("ParentCategoryID"), id);
}

// Categories are not counted. No accounts at all gives false too, since the test is for exactly
// one.
bool CheckLastAccount(AppDatabase &db)
{
    return countAccounts(db, false) == 1;
}

bool CheckLastCategory(AppDatabase &db)
{
    return countAccounts(db, true) == 1;
}

// Clears only import filters and the payees' last categories. Transactions, splits, reminders,
// budget items and child categories would keep the deleted id, so the checks above belong before
// this call.
void DeleteAccountFromDB(AppDatabase &db, int id)
{
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Accounts WHERE ID = ?"), {id}, false);
    clearReferences(db, {{"ImportFilters", "CategoryID"}, {"Payees", "LastCategoryID"}}, id);
}

void DeleteCategoryFromDB(AppDatabase &db, int id)
{
    DeleteAccountFromDB(db, id);
}

void DeletePayeeFromDb(AppDatabase &db, int id)
{
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Payees WHERE ID = ?"), {id}, false);
    clearReferences(db, {{"Transactions", "PayeeID"}, {"Reminders", "PayeeID"}, {"ImportFilters", "PayeeID"}}, id);
}

void DeleteBudgetFromDB(AppDatabase &db, int id)
{
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM BudgetItems WHERE BudgetID = ?"), {id}, false);
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Budgets WHERE ID = ?"), {id}, false);
    // Otherwise the program-wide current budget would still name the deleted row.
    if (App::CurrentBudgetId == id)
        App::CurrentBudgetId = -1;
}

// The Splits table serves reminders as well as transactions; ReminderID picks out the lines of
// this reminder.
void DeleteReminderFromDB(AppDatabase &db, int id)
{
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Reminders WHERE ID = ?"), {id}, false);
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Splits WHERE ReminderID = ?"), {id}, false);
}

void DeleteTransactionFromDB(AppDatabase &db, int id)
{
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Splits WHERE TransactionID = ?"), {id}, false);
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Transactions WHERE ID = ?"), {id}, false);
}

// Collects the owning account, the account on the other side of a transfer and the accounts named
// by split lines. The type test drops plain categories, and each id comes once, in rising order.
// It reads the transactions' rows, so call it before deleting them.
QList<int> AccountsOfTransactions(AppDatabase &db, const QList<int> &transactionIds)
{
    QList<int> accounts;
    if (transactionIds.isEmpty())
        return accounts;
    std::vector<RowKey> keys;
    keys.reserve(std::size_t(transactionIds.size()));
    for (int id : transactionIds)
        keys.push_back(RowKey{id, QVariant()});
    loadRowTable(db, QStringLiteral("CqTouchedRows"), keys);
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID FROM Accounts WHERE Type IS NOT ? AND ID IN ("
                       "SELECT AccountID FROM Transactions WHERE ID IN (SELECT TransactionID FROM temp.CqTouchedRows) "
                       "UNION SELECT CategoryID FROM Transactions WHERE ID IN "
                       "(SELECT TransactionID FROM temp.CqTouchedRows) "
                       "UNION SELECT CategoryID FROM Splits WHERE TransactionID IN "
                       "(SELECT TransactionID FROM temp.CqTouchedRows)) ORDER BY ID"),
        {kCategoryType});
    for (; !rs->eof(); rs->moveNext())
        accounts << rs->field(QStringLiteral("ID")).integerValue();
    return accounts;
}

// Files transactions under categoryId, which may be an account and then makes a transfer. Passed
// over without an error are split-line tags, investment transactions, transactions with splits,
// those owned by the target account, those already filed there and, in an account's register,
// transfers whose category is the viewed account.
bool SetBulkTransactionCategory(AppDatabase &db, int categoryId, const QVariantList &rowTags, int viewingAccountId,
                                std::optional<double> rate)
{
    return inOneTransaction(db, rowTags, [&] {
        // The viewed account's side of a transfer is its category; rows of a
        // category's register are all filed under it and may be moved.
        const bool viewingAnAccount = viewingAccountId != -1 && db.IsAccountId(viewingAccountId);
        const QVariant rateValue = rate ? QVariant(*rate) : QVariant();
        // Status2 belongs to the other side of a transfer, so it returns to 0 when that side
        // changes. Rate is set only between accounts of different currencies: with rate 1.25, a
        // transfer from currency 1 to currency 2 gets 1.25, while equal currencies, a plain
        // category or no given rate leave NULL. IS NOT also lets through rows whose CategoryID is
        // NULL.
        db.SqlExecuteFailsafe(
            QStringLiteral(
                "UPDATE Transactions SET CategoryID = ?1, Status2 = 0, "
                "Rate = CASE WHEN ?2 IS NOT NULL AND IFNULL((SELECT Type FROM Accounts WHERE ID = ?1), ?5) <> ?5 "
                "AND IFNULL((SELECT CurrencyID FROM Accounts WHERE ID = Transactions.AccountID), -1) <> "
                "IFNULL((SELECT CurrencyID FROM Accounts WHERE ID = ?1), -1) THEN ?2 END "
                "WHERE %1 AND NOT %2 "
                "AND NOT EXISTS (SELECT 1 FROM Splits s WHERE s.TransactionID = Transactions.ID) "
                "AND AccountID IS NOT ?1 AND CategoryID IS NOT ?1 AND NOT (?3 AND CategoryID IS ?4)")
                .arg(namedTransactions(false), investmentCondition()),
            {categoryId, rateValue, viewingAnAccount, viewingAccountId, kCategoryType}, false);
    });
}

bool SetBulkTransactionPayee(AppDatabase &db, int payeeId, const QVariantList &rowTags)
{
    return setColumnOfNonInvestment(db, QStringLiteral("PayeeID"), payeeId, rowTags);
}

bool SetBulkTransactionNumber(AppDatabase &db, const QString &number, const QVariantList &rowTags)
{
    return setColumnOfNonInvestment(db, QStringLiteral("Number"), number, rowTags);
}

// Unlike payee and number, the memo also changes on investment transactions, and a split-line tag
// changes the memo of the line instead of its transaction's.
bool SetBulkTransactionMemo(AppDatabase &db, const QString &memo, const QVariantList &rowTags)
{
    return inOneTransaction(db, rowTags, [&] {
        db.SqlExecuteFailsafe(
            QStringLiteral("UPDATE Transactions SET Memo = ? WHERE %1").arg(namedTransactions(false)), {memo}, false);
        // EXISTS matches both ids, so the tag "12;7" writes to split 7 only if that line belongs
        // to transaction 12.
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Splits SET Memo = ? WHERE ID IN (SELECT SplitID FROM temp.CqBulkRows "
                                             "WHERE SplitID IS NOT NULL) AND EXISTS (SELECT 1 FROM temp.CqBulkRows b "
                                             "WHERE b.SplitID = Splits.ID AND b.TransactionID = Splits.TransactionID)"),
                              {memo}, false);
    });
}

// Replaces what the temporary table held. ID is its primary key, so a repeated id would make the
// insert fail; sorting puts repeats side by side for unique() to drop.
void LoadIdTable(AppDatabase &db, const QString &table, std::vector<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    db.SqlExecuteFailsafe(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY)").arg(table), false);
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM temp.%1").arg(table), false);
    constexpr std::size_t kIdsPerInsert = 900;
    QString full;
    for (std::size_t first = 0; first < ids.size(); first += kIdsPerInsert) {
        const std::size_t count = std::min(kIdsPerInsert, ids.size() - first);
        QString partial;
        // Full batches share one statement text, built on first use, and a shorter last batch
        // builds its own: 2000 ids go in as 900, 900 and 200.
        QString &statement = count == kIdsPerInsert ? full : partial;
        if (statement.isEmpty()) {
            statement = QStringLiteral("INSERT INTO temp.%1 (ID) VALUES (?)").arg(table);
            for (std::size_t i = 1; i < count; ++i)
                statement += QStringLiteral(",(?)");
        }
        sqldb::Params values;
        values.reserve(qsizetype(count));
        for (std::size_t i = 0; i < count; ++i)
            values << ids[first + i];
        db.SqlExecuteFailsafe(statement, values, false);
    }
}

// Marks the side of each transaction that the viewed account sees. With viewingAccountId 5, a
// transaction owned by account 5 gets the new Status, while a transfer owned by account 3 gets
// Status2 and keeps its Status. A split-line tag marks only that line.
bool SetBulkTransactionStatus(AppDatabase &db, int viewingAccountId, int status, const QVariantList &rowTags)
{
    std::vector<qint64> transactions;
    std::vector<qint64> lines;
    for (const QVariant &tag : rowTags) {
        const RowKey key = keyOf(tag);
        if (key.transactionId < 0)
            continue;
        if (key.splitId.isValid())
            lines.push_back(key.splitId.toLongLong());
        else
            transactions.push_back(key.transactionId);
    }
    try {
        db.BeginTransactionFailsafe();
        LoadIdTable(db, QStringLiteral("CqMarkedTransactions"), std::move(transactions));
        LoadIdTable(db, QStringLiteral("CqMarkedLines"), std::move(lines));
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET "
                                             "Status = CASE WHEN AccountID = ?1 THEN ?2 ELSE Status END, "
                                             "Status2 = CASE WHEN AccountID = ?1 THEN Status2 ELSE ?2 END "
                                             "WHERE ID IN (SELECT ID FROM temp.CqMarkedTransactions)"),
                              {viewingAccountId, status}, false);
        db.SqlExecuteFailsafe(
            QStringLiteral("UPDATE Splits SET Status = ? WHERE ID IN (SELECT ID FROM temp.CqMarkedLines)"), {status},
            false);
        db.CommitTransactionFailsafe();
        return true;
    } catch (const DatabaseException &) {
        db.RollbackTransactionFailsafe();
        return false;
    }
}

} // namespace DataHelpers
