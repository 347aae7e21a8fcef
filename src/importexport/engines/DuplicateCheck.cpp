#include "importexport/engines/DuplicateCheck.h"

#include "core/Money.h"
#include "core/StringUtils.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace OfxImport {

namespace {

struct Candidate
{
    int id = 0;
    QDate date;      // invalid for a row without a date
    QString number;  // ltrim(Number, '0'), as the engine gives it
    Money amount;    // signed, seen from the account
};

// Rows of one side, in id order, indexed by number and amount and by date
// and amount. The whole side is read once, so a check of many new rows costs
// two selects instead of up to four per row; the import's own rows are left
// out (they are never originals), so a day on which many rows were imported
// costs no more than any other.
struct Side
{
    std::vector<Candidate> rows;
    QHash<std::pair<QString, qint64>, std::vector<int>> byNumber; // positions in rows, ascending
    QHash<std::pair<qint64, qint64>, std::vector<int>> byDate;   // (Julian day, amount)

    void index()
    {
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            const Candidate &c = rows[static_cast<size_t>(i)];
            byNumber[{c.number, c.amount.raw()}].push_back(i);
            if (c.date.isValid())
                byDate[{c.date.toJulianDay(), c.amount.raw()}].push_back(i);
        }
    }
};

Money signedAmount(const sqldb::Field &withdrawal, const sqldb::Field &deposit, bool transferSide)
{
    Money amount;
    if (!withdrawal.isNull())
        amount = -Money::fromDouble(withdrawal.doubleValue());
    else if (!deposit.isNull())
        amount = Money::fromDouble(deposit.doubleValue());
    return transferSide ? -amount : amount;
}

// Thrown out of the walks when the user cancels; caught where the search began.
struct SearchCancelled
{
};

// Between rows: the event loop's turn, and the user's chance to cancel.
class Pause
{
public:
    explicit Pause(const std::function<bool()> &cancelled)
        : m_cancelled(cancelled)
    {
    }
    void operator()()
    {
        m_yield();
        if (m_cancelled && m_cancelled())
            throw SearchCancelled();
    }

private:
    EventYield m_yield;
    const std::function<bool()> &m_cancelled;
};

Side readSide(AppDatabase &db, const QString &column, int accountId, const QSet<int> &leftOut, Pause &yield)
{
    Side side;
    // column is one of two names written here, never data.
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, DATE(TransactionDate) AS D, ltrim(Number, '0') AS N, Withdrawal, Deposit "
                       "FROM Transactions WHERE %1 = ? ORDER BY ID")
            .arg(column),
        {accountId});
    const bool transferSide = column == QLatin1String("CategoryID");
    for (; !rs->eof(); rs->moveNext()) {
        Candidate c;
        c.id = rs->fieldAt(0).integerValue();
        if (leftOut.contains(c.id))
            continue;
        const sqldb::Field date = rs->fieldAt(1);
        if (!date.isNull())
            c.date = QDate::fromString(date.stringValue(), Qt::ISODate);
        c.number = rs->fieldAt(2).stringValue();
        c.amount = signedAmount(rs->fieldAt(3), rs->fieldAt(4), transferSide);
        side.rows.push_back(c);
        yield();
    }
    side.index();
    return side;
}

struct NewRow
{
    bool found = false;
    QDate date;
    QString number; // CAST(Number AS INTEGER), as decimal text
    Money amount;
};

template <typename Key>
const std::vector<int> *positionsOf(const QHash<Key, std::vector<int>> &index, const Key &key)
{
    const auto it = index.constFind(key);
    return it == index.cend() ? nullptr : &it.value();
}

// The first row of a position list, -1 for none. The index keys hold the
// amount and the date (or number), and the import's own rows were left out
// when the side was read, so every row listed is a match.
int firstMatch(const Side &side, const std::vector<int> *positions)
{
    if (!positions || positions->empty())
        return -1;
    return side.rows[static_cast<size_t>(positions->front())].id;
}

int dateWindowMatch(const Side &side, const NewRow &row)
{
    // The window covers eight days. The nearest day wins (the same day
    // first), so the original that is marked cleared is the one the bank's
    // row most likely is; within a day the row stored first wins.
    const QDate from = row.date.addDays(-7);
    for (QDate day = row.date; day >= from; day = day.addDays(-1)) {
        const int id = firstMatch(side, positionsOf(side.byDate, std::pair{day.toJulianDay(), row.amount.raw()}));
        if (id != -1)
            return id;
    }
    return -1;
}

// How many rows go by between two reports of progress: often enough for the
// bar to move smoothly, seldom enough to cost nothing.
constexpr int kProgressStep = 256;
// How many rows of a quick walk go by between two chances to yield.
constexpr int kPauseStep = 64;

// The lists change only at the end, so a cancelled search leaves them as they were.
void search(QList<int> &newIds, QList<int> &originalIds, int accountId, AppDatabase &db,
            const std::function<bool()> &cancelled, const std::function<void(int, int)> &progress)
{
    const QSet<int> snapshot(newIds.cbegin(), newIds.cend());
    if (newIds.isEmpty())
        return;
    Pause yield(cancelled);

    // The new rows, read in chunks that stay within the engine's limit of
    // bound parameters.
    QHash<int, NewRow> newRows;
    const QList<int> ids(snapshot.cbegin(), snapshot.cend());
    constexpr qsizetype kChunk = 500;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const qsizetype count = std::min(kChunk, ids.size() - start);
        QStringList marks;
        sqldb::Params values;
        for (qsizetype i = 0; i < count; ++i) {
            marks << QStringLiteral("?");
            values << ids.at(start + i);
        }
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID, DATE(TransactionDate), CAST(Number AS INTEGER), Withdrawal, Deposit "
                           "FROM Transactions WHERE ID IN (%1)")
                .arg(marks.join(u',')),
            values);
        for (; !rs->eof(); rs->moveNext()) {
            NewRow row;
            row.found = true;
            const sqldb::Field date = rs->fieldAt(1);
            if (!date.isNull())
                row.date = QDate::fromString(date.stringValue(), Qt::ISODate);
            row.number = QString::number(rs->fieldAt(2).int64Value());
            row.amount = signedAmount(rs->fieldAt(3), rs->fieldAt(4), false);
            newRows.insert(rs->fieldAt(0).integerValue(), row);
            yield();
        }
    }

    const Side own = readSide(db, QStringLiteral("AccountID"), accountId, snapshot, yield);
    const Side transfers = readSide(db, QStringLiteral("CategoryID"), accountId, snapshot, yield);

    QList<int> kept;
    QList<int> originals;
    const int total = static_cast<int>(newIds.size());
    int done = 0;
    for (const int newId : std::as_const(newIds)) {
        if (progress && done % kProgressStep == 0)
            progress(done, total);
        ++done;
        const NewRow row = newRows.value(newId);
        int original = -1;
        // A row that is gone, or has no date, has no duplicate.
        if (row.found && row.date.isValid()) {
            if (row.number != QLatin1String("0")) {
                const std::pair numberKey{row.number, row.amount.raw()};
                original = firstMatch(own, positionsOf(own.byNumber, numberKey));
                if (original == -1)
                    original = firstMatch(transfers, positionsOf(transfers.byNumber, numberKey));
            }
            if (original == -1)
                original = dateWindowMatch(own, row);
            if (original == -1)
                original = dateWindowMatch(transfers, row);
        }
        if (original != -1) {
            kept << newId;
            originals << original;
        }
        yield();
    }
    newIds = kept;
    originalIds << originals;
}

} // namespace

bool CheckForDuplicates(QList<int> &newIds, QList<int> &originalIds, int accountId, AppDatabase &db,
                        const std::function<bool()> &cancelled, const std::function<void(int, int)> &progress)
{
    try {
        search(newIds, originalIds, accountId, db, cancelled, progress);
    } catch (const SearchCancelled &) {
        return false;
    }
    if (progress)
        progress(static_cast<int>(newIds.size()), static_cast<int>(newIds.size()));
    return true;
}

namespace {

// A stored date ("yyyy-MM-dd", a time after it or not) read from its bytes:
// no text object and no time zone for each of many rows. Anything else reads
// as no date, as Field::dateValue reads it.
QDate dateFromBytes(QByteArrayView bytes)
{
    bytes = bytes.trimmed();
    if (bytes.size() < 10 || bytes[4] != '-' || bytes[7] != '-')
        return {};
    const auto number = [&bytes](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char c = bytes[i];
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day);
}

const QString kPairTable = QStringLiteral("DuplicateReviewPairs");

// How many pairs one insert into the pair table writes: as many as the
// engine's limit of bound values allows.
constexpr int kPairsPerInsert = 499;

QString pairInsert(int rows)
{
    QString sql = QStringLiteral("INSERT INTO temp.%1 (ImportedID, OriginalID) VALUES ").arg(kPairTable);
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QStringLiteral("(?, ?)") : QStringLiteral(", (?, ?)");
    return sql;
}

// The pairs' ids into a table of their own, in the pairs' order (their row
// ids count up from 1 in a new table): a list this long cannot be bound
// as the parameters of one statement. The rows are written in one
// transaction (inside the caller's when one is open), without a yield: no
// other work runs while it is open.
void fillPairTable(const QList<int> &newIds, const QList<int> &originalIds, AppDatabase &db)
{
    const bool own = !db.inTransaction();
    try {
        if (own)
            db.BeginTransactionFailsafe();
        // A table made new each time costs no journal of the rows it held
        // before, as emptying one would.
        db.SqlExecuteFailsafe(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(kPairTable), false);
        db.SqlExecuteFailsafe(QStringLiteral("CREATE TEMP TABLE %1 "
                                             "(Position INTEGER PRIMARY KEY, ImportedID INTEGER, OriginalID INTEGER)")
                                  .arg(kPairTable),
                              false);
        const int pairs = static_cast<int>(std::min(newIds.size(), originalIds.size()));
        std::optional<sqldb::Statement> insert;
        for (int first = 0; first < pairs; first += kPairsPerInsert) {
            const int rows = std::min(kPairsPerInsert, pairs - first);
            if (!insert || rows != kPairsPerInsert) {
                insert.emplace(db, pairInsert(rows));
                if (!insert->isPrepared())
                    FailSafe::ReportAndThrow(db, QStringLiteral("Error inserting record:"),
                                             QStringLiteral("InsertRecordFailsafe"), insert->sql(), true);
            }
            for (int i = 0; i < rows; ++i) {
                insert->bind(2 * i + 1, newIds.at(first + i));
                insert->bind(2 * i + 2, originalIds.at(first + i));
            }
            if (!insert->run())
                FailSafe::ReportAndThrow(db, QStringLiteral("Error inserting record:"),
                                         QStringLiteral("InsertRecordFailsafe"), insert->sql(), true);
        }
        if (own)
            db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        if (own)
            db.RollbackAfterFailure();
        throw;
    }
}

void readListings(const QList<int> &newIds, const QList<int> &originalIds, AppDatabase &db,
                  DuplicateListings &listings, Pause &pause, const std::function<void(int, int)> &progress)
{
    const int pairs = static_cast<int>(std::min(newIds.size(), originalIds.size()));
    // The pairs' table drives the join (CROSS JOIN keeps it outermost), so
    // the rows come in its order without a sort; the amount comes signed, a
    // withdrawal negative (a NULL deposit is 0), and the payee's name as
    // bytes, to be read as GetPayeeName reads it.
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT p.Position, t.Number, t.TransactionDate, "
                       "CASE WHEN t.Withdrawal IS NOT NULL THEN -t.Withdrawal ELSE IFNULL(t.Deposit, 0) END, "
                       "o.TransactionDate, y.ID, CAST(y.Name AS BLOB) "
                       "FROM temp.%1 p CROSS JOIN Transactions t ON t.ID = p.ImportedID "
                       "LEFT JOIN Transactions o ON o.ID = p.OriginalID "
                       "LEFT JOIN Payees y ON y.ID = o.PayeeID "
                       "ORDER BY p.Position")
            .arg(kPairTable));
    listings.rows.reserve(static_cast<size_t>(pairs));
    QHash<qint64, int> payeeIndex;
    int done = 0;
    for (; !rs->eof(); rs->moveNext()) {
        DuplicateListing row;
        // Positions count from 1.
        const qsizetype position = rs->fieldAt(0).int64Value() - 1;
        if (position < 0 || position >= pairs)
            continue;
        row.importedId = newIds.at(position);
        row.originalId = originalIds.at(position);
        if (const QByteArrayView number = rs->textAt(1); !number.isEmpty()) {
            row.number = static_cast<int>(listings.numbers.size());
            listings.numbers << QString::fromUtf8(number);
        }
        row.date = dateFromBytes(rs->textAt(2));
        row.amount = Money::fromDouble(rs->fieldAt(3).doubleValue());
        row.originalDate = dateFromBytes(rs->textAt(4));
        if (const sqldb::Field payee = rs->fieldAt(5); !payee.isNull()) {
            auto known = payeeIndex.constFind(payee.int64Value());
            if (known == payeeIndex.cend()) {
                known = payeeIndex.insert(payee.int64Value(), static_cast<int>(listings.payeeNames.size()));
                listings.payeeNames << StringUtils::TextFromUnknownBytes(rs->textAt(6).toByteArray());
            }
            row.payee = known.value();
        }
        listings.rows.push_back(std::move(row));
        // A row costs less than asking the clock whether it is time to
        // yield, so that is asked every few rows.
        if (done % kPauseStep == 0) {
            if (progress && done % kProgressStep == 0)
                progress(done, pairs);
            pause();
        }
        ++done;
    }
    if (progress)
        progress(pairs, pairs);
}

} // namespace

bool ReadDuplicateListings(const QList<int> &newIds, const QList<int> &originalIds, AppDatabase &db,
                           DuplicateListings &listings, const std::function<bool()> &cancelled,
                           const std::function<void(int, int)> &progress)
{
    listings = DuplicateListings();
    Pause pause(cancelled);
    fillPairTable(newIds, originalIds, db);
    const auto emptyPairTable = [&db] {
        db.SqlExecuteFailsafe(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(kPairTable), false);
    };
    try {
        readListings(newIds, originalIds, db, listings, pause, progress);
    } catch (const SearchCancelled &) {
        listings = DuplicateListings();
        emptyPairTable();
        return false;
    }
    emptyPairTable();
    return true;
}

} // namespace OfxImport
