#include "importexport/engines/DuplicateCheck.h"

#include "core/FreshMemory.h"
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
#include <cstdint>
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

// A stored date ("yyyy-MM-dd", a time after it or not) read from the
// engine's text of it: no text object and no time zone for each of many rows.
// Anything else, and NULL, reads as no date, as Field::dateValue reads it.
QDate dateFromText(const char *text)
{
    if (!text)
        return {};
    // Blanks in front are skipped, as a trim would.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    // Read in order, so the terminating NUL (no digit, no dash) stops the
    // test before anything past it is read.
    const auto at = [text](int i) { return unsigned(text[i]) - unsigned('0'); };
    const auto digit = [&at](int i) { return at(i) <= 9; };
    if (!(digit(0) && digit(1) && digit(2) && digit(3) && text[4] == '-' && digit(5) && digit(6) && text[7] == '-' &&
          digit(8) && digit(9)))
        return {};
    const int year = int(at(0) * 1000 + at(1) * 100 + at(2) * 10 + at(3));
    const int month = int(at(5) * 10 + at(6));
    const int day = int(at(8) * 10 + at(9));
    // The day counted directly: the calendar's own conversion costs more
    // than the rest of a row. The same dates are valid as for QDate(y, m, d):
    // the Gregorian calendar from year 1 (there is no year 0).
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return {};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return {};
    // Months counted from March, so the leap day ends a year.
    const int shift = month <= 2 ? 1 : 0;
    const int y = year + 4800 - shift;
    const int m = month + 12 * shift - 3;
    return QDate::fromJulianDay(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

const QString kPairTable = QStringLiteral("DuplicateReviewPairs");

// How many pairs one insert into the pair table writes. Beyond a hundred the
// rows cost no less each, while the statement costs more to prepare than its
// rows do to write: the 999 the engine's limit of bound values would allow
// take a few milliseconds to prepare, more than a review of 10,000 pairs
// spends writing them.
constexpr int kPairsPerInsert = 100;

QString pairInsert(int rows)
{
    QString sql = QStringLiteral("INSERT INTO temp.%1 (Pair) VALUES ").arg(kPairTable);
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QStringLiteral("(?)") : QStringLiteral(", (?)");
    return sql;
}

// A pair's two ids in one value: the imported one in the high half, the
// original in the low half. One value a pair takes half the binding and
// half the statements of two; the select splits it again (the shifts keep
// the signs).
qint64 packedPair(int importedId, int originalId)
{
    return qint64((quint64(quint32(importedId)) << 32) | quint32(originalId));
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
        db.SqlExecuteFailsafe(
            QStringLiteral("CREATE TEMP TABLE %1 (Position INTEGER PRIMARY KEY, Pair INTEGER)").arg(kPairTable), false);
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
            for (int i = 0; i < rows; ++i)
                insert->bind(i + 1, packedPair(newIds.at(first + i), originalIds.at(first + i)));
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

// Drops the pair table. The engine as built here overwrites every page a
// table frees, keeping a copy of each for a rollback as it does so, which
// costs more than writing the table did; this table holds only row ids the
// program has anyway, so its pages are let go plainly. The setting is the
// temporary tables' alone and is put back as it was; where it cannot be read
// or changed, the drop runs as always.
void dropPairTable(AppDatabase &db)
{
    qint64 overwrite = 0;
    if (const RecordSetPtr rs = db.select(QStringLiteral("PRAGMA temp.secure_delete")); rs && !rs->eof())
        overwrite = rs->fieldAt(0).int64Value();
    // A pragma takes no bound values; the setting is the number just read.
    const auto setOverwrite = [&db](qint64 value) {
        db.execute(QStringLiteral("PRAGMA temp.secure_delete = %1").arg(value));
        db.clearError();
    };
    if (overwrite != 0)
        setOverwrite(0);
    try {
        db.SqlExecuteFailsafe(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(kPairTable), false);
    } catch (const DatabaseException &) {
        if (overwrite != 0)
            setOverwrite(overwrite);
        throw;
    }
    if (overwrite != 0)
        setOverwrite(overwrite);
}

// From how many pairs on the rows' memory is mapped in one call.
constexpr int kPreparedRows = 4096;

// The listing's select, read through the row cursor; a failure is shown and
// thrown as a failed select is.
class ListingSelect final
{
public:
    ListingSelect(AppDatabase &db, const QString &sql)
        : m_db(db)
        , m_sql(sql)
        , m_cursor(db, sql)
    {
        if (!m_cursor.isPrepared())
            fail();
    }

    const sqldb::RowCursor &row() const { return m_cursor; }

    // True with a row to read, false after the last one.
    bool next()
    {
        if (m_cursor.next())
            return true;
        if (m_cursor.failed())
            fail();
        return false;
    }

private:
    [[noreturn]] void fail()
    {
        FailSafe::ReportAndThrow(m_db, QStringLiteral("Error selecting record(s):"),
                                 QStringLiteral("SqlSelectFailsafe"), m_sql, true);
    }

    AppDatabase &m_db;
    QString m_sql;
    sqldb::RowCursor m_cursor;
};

void readListings(const QList<int> &newIds, const QList<int> &originalIds, AppDatabase &db,
                  DuplicateListings &listings, Pause &pause, const std::function<void(int, int)> &progress)
{
    const int pairs = static_cast<int>(std::min(newIds.size(), originalIds.size()));
    // The pairs' table drives the join (CROSS JOIN keeps it outermost), so
    // the pairs come in its order without a sort; the amount comes signed, a
    // withdrawal negative (a NULL deposit is 0). The payees come in the same
    // select, ahead of the pairs (their position, NULL, sorts first), each
    // once with its name as the bytes stored: looking the payee up for every
    // pair would cost about as much as the pair's own two rows, while the
    // whole payee list, even one of many thousands, reads in milliseconds.
    ListingSelect select(
        db, QStringLiteral("SELECT p.Position, t.Number, t.TransactionDate, "
                           "CASE WHEN t.Withdrawal IS NOT NULL THEN -t.Withdrawal ELSE IFNULL(t.Deposit, 0) END, "
                           "o.TransactionDate, o.PayeeID, NULL "
                           "FROM temp.%1 p CROSS JOIN Transactions t ON t.ID = p.Pair >> 32 "
                           "LEFT JOIN Transactions o ON o.ID = (p.Pair << 32) >> 32 "
                           "UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, ID, Name FROM Payees "
                           "ORDER BY 1")
                .arg(kPairTable));
    const sqldb::RowCursor &cursor = select.row();
    listings.rows.reserve(static_cast<size_t>(pairs));
    if (pairs >= kPreparedRows)
        FreshMemory::Prepare(listings.rows.data(), static_cast<size_t>(pairs) * sizeof(DuplicateListing));
    // Every payee's stored name, and the place in payeeNames of each payee
    // a pair shows (-1 for an id without a payee): only the names shown are
    // read as GetPayeeName reads them.
    QHash<qint64, QByteArray> storedNames;
    QHash<qint64, int> payeeIndex;
    int done = 0;
    for (int read = 0; select.next(); ++read) {
        // A row costs less than asking the clock whether it is time to
        // yield, so that is asked every few rows.
        if (read % kPauseStep == 0) {
            if (progress && read % kProgressStep == 0)
                progress(done, pairs);
            pause();
        }
        // Positions count from 1; NULL, a payee's, reads as 0.
        const qint64 position = cursor.integer(0) - 1;
        if (position == -1) {
            storedNames.insert(cursor.integer(5), cursor.bytes(6).toByteArray());
            continue;
        }
        if (position < 0 || position >= pairs)
            continue;
        DuplicateListing &row = listings.rows.emplace_back();
        row.importedId = newIds.at(position);
        row.originalId = originalIds.at(position);
        if (const QByteArrayView number = cursor.bytes(1); !number.isEmpty())
            row.number = listings.AddNumber(number);
        row.date = dateFromText(cursor.text(2));
        row.amount = Money::fromDouble(cursor.real(3));
        row.originalDate = dateFromText(cursor.text(4));
        // NULL reads as 0 too; only then is the type asked.
        if (const qint64 payee = cursor.integer(5); payee != 0 || !cursor.isNull(5)) {
            auto known = payeeIndex.constFind(payee);
            if (known == payeeIndex.cend()) {
                int index = -1;
                if (const auto stored = storedNames.constFind(payee); stored != storedNames.cend()) {
                    index = static_cast<int>(listings.payeeNames.size());
                    listings.payeeNames << StringUtils::TextFromUnknownBytes(stored.value());
                }
                known = payeeIndex.insert(payee, index);
            }
            row.payee = known.value();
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
    const auto emptyPairTable = [&db] { dropPairTable(db); };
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
