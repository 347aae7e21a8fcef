/*
 * Stores investment transactions and securities and sums the stored rows into a portfolio, leaving
 * the arithmetic to InvestmentMath. Transactions are written through transactionValues, whose
 * choice of Withdrawal or Deposit LoadPortfolio later relies on when it replays the rows with
 * ApplyTransaction. Prices change in UpdateSecurity, StoreDownloadedPrice and ApplyShareSplit,
 * which move a superseded price into the PriceHistory text. Deletions, downloads and splits touch
 * several rows and run inside the local Transaction class, so they take effect as a whole or not
 * at all.
 */
#include "investments/InvestmentStore.h"

#include "store/AppDatabase.h"
#include "store/DatabaseException.h"

#include <QHash>

namespace InvestmentStore {

namespace {

// A negative id means "none" in this code and is bound as NULL; 0 is passed on as an id.
QVariant nullable(int id)
{
    return id < 0 ? QVariant() : QVariant(id);
}

// The columns every write sets, in this order, with their values.
sqldb::Params transactionValues(const InvestmentTransaction &t)
{
    using namespace InvestmentMath;
    // Only what the action uses is stored: a field the form greys out for the
    // action may still hold what was chosen under another action (a transfer
    // account picked for a Buy before switching to Reinvest Dividend), and
    // storing it would move cash the user never meant to move.
    const ActionFields fields = FieldsForAction(t.action);
    const Entries used = UsedEntries(t.action, t.entries);
    // With -1 here the transfer account and the rate both become NULL below, and the side is
    // chosen as for a transaction without a transfer.
    const int transferAccountId = fields.transfer ? t.transferAccountId : -1;
    const bool hasTransfer = transferAccountId >= 0;
    const bool withdrawal = TotalIsWithdrawal(t.action, hasTransfer);
    const bool noSecurity = !fields.security;
    // The order has to match the column lists of both the INSERT and the UPDATE; each caller
    // appends its own last value, the status or the row's ID. The total goes to one of Withdrawal
    // and Deposit and the other is NULL: a Buy of 52 is a withdrawal of 52, or a deposit of 52 if
    // a transfer account pays. That account's id is stored in CategoryID, so a non-NULL CategoryID
    // marks the transfer when the row is read back.
    return {t.accountId,
            1,
            t.date,
            t.action,
            noSecurity ? QVariant() : nullable(t.investmentId),
            used.dividend.toDouble(),
            used.quantity.toDouble(),
            used.price.toDouble(),
            used.fee.toDouble(),
            withdrawal ? QVariant(t.total.toDouble()) : QVariant(),
            withdrawal ? QVariant() : QVariant(t.total.toDouble()),
            t.memo.trimmed(),
            nullable(transferAccountId),
            hasTransfer && t.rate ? QVariant(*t.rate) : QVariant()};
}

// Ties a database transaction to a scope. Construction begins it, and leaving the scope without
// commit or rollback, as a thrown exception does, undoes the work. Copying is barred since a
// second object would end the same transaction again.
class Transaction final
{
public:
    explicit Transaction(AppDatabase &db) : m_db(db) { m_db.BeginTransactionFailsafe(); }
    ~Transaction()
    {
        if (!m_done) {
            // Already shown; a destructor must not throw.
            m_db.RollbackAfterFailure();
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit()
    {
        m_db.CommitTransactionFailsafe();
        // Set only after the commit has succeeded, so a commit that throws still leads to a
        // rollback in the destructor.
        m_done = true;
    }
    void rollback()
    {
        // Set before the call, unlike in commit: if the rollback itself throws, the destructor
        // does not try it a second time.
        m_done = true;
        m_db.RollbackTransactionFailsafe();
    }

private:
    AppDatabase &m_db;
    bool m_done = false;
};

} // namespace

int InsertInvestmentTransaction(AppDatabase &db, const InvestmentTransaction &t)
{
    sqldb::Params values = transactionValues(t);
    values.append(t.cleared ? 1 : 0);
    db.SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Transactions (AccountID,InvestmentTransaction,TransactionDate,InvestmentAction,"
                       "InvestmentID,InvestmentDividend,InvestmentQuantity,InvestmentPrice,InvestmentFee,Withdrawal,"
                       "Deposit,Memo,CategoryID,Rate,Status,Status2) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0)"),
        values, false);
    // Has to be read right after the INSERT, before another insert replaces the last row ID.
    return static_cast<int>(db.LastRowId());
}

void UpdateInvestmentTransaction(AppDatabase &db, int id, const InvestmentTransaction &t, bool clearedFromForm)
{
    // Before the row changes account: the status column follows the side the
    // row was written from.
    if (clearedFromForm)
        db.SetTransactionStatus(QString::number(id), t.accountId, t.cleared ? 1 : 0);
    // The UPDATE names neither Status nor Status2, so without clearedFromForm the row keeps the
    // status it had. The ID is appended last because it fills the WHERE placeholder.
    sqldb::Params values = transactionValues(t);
    values.append(id);
    db.SqlExecuteFailsafe(
        QStringLiteral("UPDATE Transactions SET AccountID=?,InvestmentTransaction=?,TransactionDate=?,"
                       "InvestmentAction=?,InvestmentID=?,InvestmentDividend=?,InvestmentQuantity=?,"
                       "InvestmentPrice=?,InvestmentFee=?,Withdrawal=?,Deposit=?,Memo=?,CategoryID=?,Rate=? "
                       "WHERE ID=?"),
        values, false);
}

bool CheckInvestmentInUse(AppDatabase &db, int id)
{
    // One row is enough to answer. Actions that use no security are stored with a NULL
    // InvestmentID and so do not hold a security in use.
    RecordSetPtr rs =
        db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Transactions WHERE InvestmentID = ? LIMIT 1"), {id});
    return !rs->eof();
}

bool AnyInvestment(AppDatabase &db)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Investments LIMIT 1"));
    return !rs->eof();
}

// Works in two passes: the securities are loaded first, then the transactions are added to their
// holdings in one select, rather than one query for each security. The totals are worked out last,
// when the quantities and costs are complete.
QList<PortfolioRow> LoadPortfolio(AppDatabase &db, bool inPortfolioOnly)
{
    QHash<int, PortfolioRow> byId;
    // A QHash has no dependable order, so the order in which the select delivered the securities
    // is kept apart.
    QList<int> order;
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Symbol, Name, Price FROM Investments"));
        for (; !rs->eof(); rs->moveNext()) {
            PortfolioRow row;
            row.id = rs->field(QStringLiteral("ID")).integerValue();
            row.symbol = rs->field(QStringLiteral("Symbol")).stringValue();
            row.name = rs->field(QStringLiteral("Name")).stringValue();
            row.price = rs->field(QStringLiteral("Price")).doubleValue();
            byId.insert(row.id, row);
            order.append(row.id);
        }
    }
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT InvestmentID, InvestmentAction, InvestmentQuantity, InvestmentPrice, "
                           "InvestmentFee, CategoryID, Withdrawal, Deposit FROM Transactions "
                           "WHERE InvestmentID IS NOT NULL"));
        for (; !rs->eof(); rs->moveNext()) {
            auto it = byId.find(rs->field(QStringLiteral("InvestmentID")).integerValue());
            // A transaction whose security has no row in Investments is left out.
            if (it == byId.end())
                continue;
            // Set by any transaction, whatever the quantity comes to, so a security sold down to 0
            // shares still passes the inPortfolioOnly filter and shows its gain.
            it->inUse = true;
            InvestmentMath::ApplyTransaction(it->holding, rs->field(QStringLiteral("InvestmentAction")).integerValue(),
                                             rs->field(QStringLiteral("InvestmentQuantity")).doubleValue(),
                                             rs->field(QStringLiteral("InvestmentPrice")).doubleValue(),
                                             rs->field(QStringLiteral("InvestmentFee")).doubleValue(),
                                             !rs->field(QStringLiteral("CategoryID")).isNull(),
                                             rs->field(QStringLiteral("Withdrawal")).doubleValue(),
                                             rs->field(QStringLiteral("Deposit")).doubleValue());
        }
    }
    QList<PortfolioRow> rows;
    for (int id : std::as_const(order)) {
        PortfolioRow row = byId.value(id);
        if (inPortfolioOnly && !row.inUse)
            continue;
        InvestmentMath::Value(row.holding, row.price);
        rows.append(row);
    }
    return rows;
}

// Deletes all the securities or none. The first one in use ends the run and its name is returned;
// nullopt means that all were deleted. With ids 3, 5 and 8 and 5 in use, the deletion of 3 is
// undone and 8 is not looked at. Callers should test whether the optional holds a value, not
// whether the name is empty.
std::optional<QString> DeleteInvestments(AppDatabase &db, const QList<int> &ids)
{
    Transaction transaction(db);
    for (int id : ids) {
        if (CheckInvestmentInUse(db, id)) {
            const QString name = db.GetInvestmentName(id);
            transaction.rollback();
            return name;
        }
        db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Investments WHERE ID = ?"), {id}, false);
    }
    transaction.commit();
    return std::nullopt;
}

bool SymbolExists(AppDatabase &db, const QString &symbol)
{
    // The argument is trimmed and put in upper case as InsertSecurity and UpdateSecurity do before
    // storing; UPPER on the column also matches symbols stored in another case.
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID FROM Investments WHERE UPPER(IFNULL(Symbol,'')) = ? LIMIT 1"),
        {symbol.trimmed().toUpper()});
    return !rs->eof();
}

// Returns the new row's ID. PriceHistory is not among the columns, as a new security has no
// superseded price yet. The symbol is normalised here, so callers may pass it as typed.
int InsertSecurity(AppDatabase &db, const Security &s)
{
    db.SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Investments (Name,Notes,Symbol,Price,PriceDate,CurrencyID) VALUES (?,?,?,?,?,?)"),
        {s.name.trimmed(), s.notes.trimmed(), s.symbol.trimmed().toUpper(), s.price.toDouble(), s.priceDate,
         s.currencyId},
        false);
    return static_cast<int>(db.LastRowId());
}

// Saves an edited security. loadedDate and loadedPrice are the pair being superseded, and they
// enter the history only if the price date differs from loadedDate; a new price under the same
// date overwrites the old one without a trace.
void UpdateSecurity(AppDatabase &db, int id, const Security &s, bool clearHistory, const QDate &loadedDate,
                    Money loadedPrice)
{
    QString history;
    {
        RecordSetPtr rs =
            db.SqlSelectFailsafe(QStringLiteral("SELECT PriceHistory FROM Investments WHERE ID = ?"), {id});
        if (!rs->eof())
            history = rs->field(QStringLiteral("PriceHistory")).stringValue();
    }
    bool historyChanged = false;
    // Clearing comes before appending, so when both apply the history ends up holding just the
    // price superseded now.
    if (clearHistory) {
        history.clear();
        historyChanged = true;
    }
    // Loaded as 12.5 on 2024-03-01 and saved with the date 2024-03-04, this appends
    // "2024-03-01=12.5;".
    if (s.priceDate != loadedDate) {
        history = InvestmentMath::AppendPriceHistory(history, loadedDate, loadedPrice);
        historyChanged = true;
    }
    db.SqlExecuteFailsafe(
        QStringLiteral("UPDATE Investments SET Name=?,Notes=?,Symbol=?,CurrencyID=?,Price=?,PriceDate=? WHERE ID=?"),
        {s.name.trimmed(), s.notes.trimmed(), s.symbol.trimmed().toUpper(), s.currencyId, s.price.toDouble(),
         s.priceDate, id},
        false);
    if (historyChanged)
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Investments SET PriceHistory=? WHERE ID=?"), {history, id},
                              false);
}

// Returns true only if a price was written. A missing row, a quote that is not above 0 and a price
// equal to the stored one change nothing; in the last case the old price date stays too.
bool StoreDownloadedPrice(AppDatabase &db, int id, double quote, const QDate &today)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT Price, PriceDate, PriceHistory FROM Investments WHERE ID = ?"), {id});
    if (rs->eof())
        return false;
    const Money oldPrice = Money::fromDouble(rs->field(QStringLiteral("Price")).doubleValue());
    const sqldb::Field dateField = rs->field(QStringLiteral("PriceDate"));
    const QDate oldDate = dateField.dateValue();
    QString history = rs->field(QStringLiteral("PriceHistory")).stringValue();
    // Ends the record set before the same row is updated, which is why the fields needed are
    // copied out first.
    rs.reset();
    const Money newPrice = quote > 0.0 ? Money::fromDouble(quote) : Money();
    // The comparison is made between Money values, so a quote that differs only beyond the
    // decimals Money keeps counts as unchanged, and one too small for them counts as no price.
    if (newPrice.isZero() || newPrice == oldPrice)
        return false;
    // Only the first new price of a day supersedes an entry. With 10 stored for 2024-03-01, a
    // quote of 11 on 2024-03-04 appends "2024-03-01=10;"; a quote of 12 later that day replaces
    // the 11, which is not recorded.
    if (oldDate != today) {
        // A row without a price date has no superseded day to keep.
        if (oldDate.isValid())
            history = InvestmentMath::AppendPriceHistory(history, oldDate, oldPrice);
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Investments SET Price=?, PriceDate=?, PriceHistory=? WHERE ID=?"),
                              {newPrice.toDouble(), today, history, id}, false);
    } else {
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Investments SET Price=? WHERE ID=?"), {newPrice.toDouble(), id},
                              false);
    }
    return true;
}

// Fetches every quote before the database transaction opens, so no transaction stays open while
// the fetcher runs. Cancelling is asked for after each fetch, the last included; it returns false
// with no price stored and withoutPrice untouched. Once storing has begun it is no longer asked
// for.
bool DownloadPrices(AppDatabase &db, const QList<int> &ids, const QDate &today, const QuoteFetcher &fetch,
                    const std::function<bool()> &cancelRequested, QList<int> *withoutPrice)
{
    // Runs parallel to ids: the quote at an index belongs to the id at the same index, also when
    // the fetch brought nothing.
    QList<double> quotes;
    for (int id : ids) {
        const QString symbol = db.GetInvestmentSymbol(id).trimmed().toUpper();
        quotes << fetch(symbol);
        if (cancelRequested && cancelRequested())
            return false;
    }
    Transaction transaction(db);
    for (qsizetype i = 0; i < ids.size(); ++i)
        StoreDownloadedPrice(db, ids.at(i), quotes.at(i), today);
    transaction.commit();
    // Filled only after the commit, so a failure while storing leaves the caller's list as it was.
    // A security whose quote equals its stored price is not listed.
    if (withoutPrice) {
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // Not above 0 (NaN included): the service gave nothing to store.
            if (!(quotes.at(i) > 0.0))
                withoutPrice->append(ids.at(i));
        }
    }
    return true;
}

// Restates a security's transactions and its current price for a split. Withdrawal and Deposit are
// not touched, and for a reinvested dividend shares x price stays the same, so the holding's cost
// survives. The call is not repeatable: running it twice applies the split twice.
void ApplyShareSplit(AppDatabase &db, int securityId, qint64 newShares, qint64 oldShares, const QDate &day)
{
    if (newShares <= 0 || oldShares <= 0 || newShares == oldShares)
        return;
    Transaction transaction(db);
    // The multiplication comes before the division so whole results stay
    // whole (300 x 2 / 3 is exactly 200); the engine computes in doubles as
    // InvestmentMath::SplitQuantity does.
    const double n = static_cast<double>(newShares);
    const double o = static_cast<double>(oldShares);
    // The parameters go in as new, old for the quantity and old, new for the price. A 2-for-1
    // split turns 100 shares at 50 into 100 x 2 / 1 = 200 at 50 x 1 / 2 = 25.
    db.SqlExecuteFailsafe(
        QStringLiteral("UPDATE Transactions SET InvestmentQuantity = IFNULL(InvestmentQuantity, 0) * ? / ?, "
                       "InvestmentPrice = IFNULL(InvestmentPrice, 0) * ? / ? "
                       "WHERE InvestmentTransaction = 1 AND InvestmentID = ?"),
        {n, o, o, n, securityId}, false);
    // The security's price is restated too, dated the split's day, so the
    // holding keeps its value until a new price comes; the price it had is
    // kept in the history under its own day, as a new price of another day
    // keeps it, and the older history stays as it was (the prices of those
    // days were the prices of their shares).
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT Price, PriceDate, PriceHistory FROM Investments WHERE ID = ?"), {securityId});
    if (!rs->eof()) {
        const Money oldPrice = Money::fromDouble(rs->field(QStringLiteral("Price")).doubleValue());
        const QDate oldDate = rs->field(QStringLiteral("PriceDate")).dateValue();
        QString history = rs->field(QStringLiteral("PriceHistory")).stringValue();
        rs.reset();
        // A security without a price has nothing to restate; its date and history stay as they
        // are.
        if (!oldPrice.isZero()) {
            const Money newPrice = Money::fromDouble(oldPrice.toDouble() * o / n);
            // A price already dated the split's day is replaced without an entry, as that day's
            // price is now the restated one.
            if (oldDate.isValid() && oldDate != day)
                history = InvestmentMath::AppendPriceHistory(history, oldDate, oldPrice);
            db.SqlExecuteFailsafe(
                QStringLiteral("UPDATE Investments SET Price=?, PriceDate=?, PriceHistory=? WHERE ID=?"),
                {newPrice.toDouble(), day, history, securityId}, false);
        }
    }
    // Quantities and price become visible together; with only one of them changed, a 2-for-1 split
    // would show the holding at twice or half its value.
    transaction.commit();
}

} // namespace InvestmentStore
