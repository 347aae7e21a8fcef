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
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace OfxImport {

namespace {

struct Candidate
{
    int id = 0;
    QDate date;      // invalid for a row without a date
    QString number;  // ltrim(Number, '0'), as the engine gives it
    Money amount;    // signed, seen from the account
    int payee = -1;  // PayeeID, -1 for none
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
            if (!c.number.isEmpty())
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

int payeeOf(const sqldb::Field &field)
{
    return field.isNull() ? -1 : field.integerValue();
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
        QStringLiteral("SELECT ID, DATE(TransactionDate) AS D, ltrim(Number, '0') AS N, Withdrawal, Deposit, PayeeID "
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
        c.payee = payeeOf(rs->fieldAt(5));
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
    // The number as the existing rows' numbers are compared: a number that
    // begins with digits as the integer they form (so 0042 finds 42), any
    // other text that holds a digit ("INV-2") as itself without leading
    // zeros, and empty for none (NULL, 0, or a word such as ATM, which many
    // unrelated rows carry).
    QString number;
    Money amount;
    int payee = -1;
};

QString comparedNumber(const sqldb::Field &text, qint64 integer)
{
    if (integer != 0)
        return QString::number(integer);
    if (text.isNull())
        return QString();
    const QString stored = text.stringValue();
    if (!std::any_of(stored.cbegin(), stored.cend(), [](QChar c) { return c.isDigit(); }))
        return QString();
    qsizetype zeros = 0;
    while (zeros < stored.size() && stored.at(zeros) == u'0')
        ++zeros;
    return stored.mid(zeros);
}

template <typename Key>
const std::vector<int> *positionsOf(const QHash<Key, std::vector<int>> &index, const Key &key)
{
    const auto it = index.constFind(key);
    return it == index.cend() ? nullptr : &it.value();
}

// One existing row a new row may repeat, with how close the two are: the
// smaller the rank, the likelier the pair. Positions are the new row's place
// in the import and the existing row's id, so equal ranks fall to the row
// imported first and the row stored first.
struct Offer
{
    int newPlace = 0;
    int original = 0;
    // Same number first; then a pair without two different numbers; then the
    // nearer date; then the same payee; then the account's own row before a
    // transfer into it.
    quint8 numberDiffers = 0;
    quint8 numbersConflict = 0;
    qint32 days = 0;
    quint8 payeeDiffers = 0;
    quint8 transferSide = 0;

    auto rank() const
    {
        return std::tuple(numberDiffers, numbersConflict, days, payeeDiffers, transferSide, original, newPlace);
    }
    bool operator<(const Offer &other) const { return rank() < other.rank(); }
};

// How many existing rows a new row is offered at most, the closest kept: a
// day of many equal payments must not cost the square of its rows.
constexpr size_t kOffersPerRow = 32;

void addOffers(const Side &side, bool transferSide, const NewRow &row, int newPlace, std::vector<Offer> &offers)
{
    const auto offer = [&](int position, bool sameNumber) {
        const Candidate &c = side.rows[static_cast<size_t>(position)];
        Offer o;
        o.newPlace = newPlace;
        o.original = c.id;
        o.numberDiffers = sameNumber ? 0 : 1;
        o.numbersConflict = !sameNumber && !row.number.isEmpty() && !c.number.isEmpty() && c.number != row.number;
        o.days = c.date.isValid() ? static_cast<qint32>(std::min<qint64>(
                                        std::abs(c.date.daysTo(row.date)), std::numeric_limits<qint32>::max()))
                                  : std::numeric_limits<qint32>::max();
        o.payeeDiffers = (row.payee != -1 && row.payee == c.payee) ? 0 : 1;
        o.transferSide = transferSide ? 1 : 0;
        offers.push_back(o);
    };
    if (!row.number.isEmpty()) {
        if (const std::vector<int> *same = positionsOf(side.byNumber, std::pair{row.number, row.amount.raw()})) {
            for (const int position : *same)
                offer(position, true);
        }
    }
    // The window covers the new row's day and the seven before it.
    const QDate from = row.date.addDays(-7);
    for (QDate day = row.date; day >= from; day = day.addDays(-1)) {
        if (const std::vector<int> *onDay =
                positionsOf(side.byDate, std::pair{day.toJulianDay(), row.amount.raw()})) {
            for (const int position : *onDay) {
                const Candidate &c = side.rows[static_cast<size_t>(position)];
                // Already offered above through its number.
                if (!row.number.isEmpty() && c.number == row.number)
                    continue;
                offer(position, false);
            }
        }
    }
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
            QStringLiteral("SELECT ID, DATE(TransactionDate), CAST(Number AS INTEGER), Withdrawal, Deposit, Number, "
                           "PayeeID FROM Transactions WHERE ID IN (%1)")
                .arg(marks.join(u',')),
            values);
        for (; !rs->eof(); rs->moveNext()) {
            NewRow row;
            row.found = true;
            const sqldb::Field date = rs->fieldAt(1);
            if (!date.isNull())
                row.date = QDate::fromString(date.stringValue(), Qt::ISODate);
            row.number = comparedNumber(rs->fieldAt(5), rs->fieldAt(2).int64Value());
            row.amount = signedAmount(rs->fieldAt(3), rs->fieldAt(4), false);
            row.payee = payeeOf(rs->fieldAt(6));
            newRows.insert(rs->fieldAt(0).integerValue(), row);
            yield();
        }
    }

    const Side own = readSide(db, QStringLiteral("AccountID"), accountId, snapshot, yield);
    const Side transfers = readSide(db, QStringLiteral("CategoryID"), accountId, snapshot, yield);

    // Every new row's closest existing rows.
    std::vector<Offer> offers;
    std::vector<Offer> rowOffers;
    const int total = static_cast<int>(newIds.size());
    for (int place = 0; place < total; ++place) {
        if (progress && place % kProgressStep == 0)
            progress(place, total);
        const NewRow row = newRows.value(newIds.at(place));
        // A row that is gone, or has no date, has no duplicate.
        if (row.found && row.date.isValid()) {
            rowOffers.clear();
            addOffers(own, false, row, place, rowOffers);
            addOffers(transfers, true, row, place, rowOffers);
            if (rowOffers.size() > kOffersPerRow) {
                std::partial_sort(rowOffers.begin(), rowOffers.begin() + kOffersPerRow, rowOffers.end());
                rowOffers.resize(kOffersPerRow);
            }
            offers.insert(offers.end(), rowOffers.cbegin(), rowOffers.cend());
        }
        yield();
    }

    // Each existing row repeats at most one new row: the closest pairs are
    // settled first, and a new row whose closest is taken goes on to its
    // next, or has none. So of two equal payments on one day, one of them
    // already in the account, only one is offered as a copy.
    std::sort(offers.begin(), offers.end());
    std::vector<int> partnerOf(static_cast<size_t>(total), -1);
    QSet<int> taken;
    for (const Offer &o : std::as_const(offers)) {
        int &partner = partnerOf[static_cast<size_t>(o.newPlace)];
        if (partner != -1 || taken.contains(o.original))
            continue;
        partner = o.original;
        taken.insert(o.original);
    }

    QList<int> kept;
    QList<int> originals;
    for (int place = 0; place < total; ++place) {
        if (partnerOf[static_cast<size_t>(place)] != -1) {
            kept << newIds.at(place);
            originals << partnerOf[static_cast<size_t>(place)];
        }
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

// From how many pairs on the rows' memory is mapped in one call.
constexpr int kPreparedRows = 4096;

// How far apart two wanted rows may lie and still be read in one pass over
// the ids between them: stepping over a few unwanted rows costs less than
// seeking the next wanted one afresh.
constexpr int kRowsPassedOver = 32;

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

    // Runs the select again over the ids from first to last.
    void over(qint64 first, qint64 last)
    {
        m_cursor.rewind();
        m_cursor.bind(1, first);
        m_cursor.bind(2, last);
    }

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

// One id a pair names: the pair's place, and whether it is the pair's
// imported row or its original (eight bytes, as many thousand are walked).
struct NamedRow
{
    int id = 0;
    quint32 pairAndSide = 0; // the pair's place times two, plus one for the imported row

    int pair() const { return static_cast<int>(pairAndSide >> 1); }
    bool imported() const { return (pairAndSide & 1) != 0; }
    bool operator<(const NamedRow &other) const { return id < other.id; }
};

// Every id the pairs name, in id order: the imported ids and the originals
// are each in order already after an import, so the two lists are merged as
// they stand; only lists out of order are sorted first.
std::vector<NamedRow> namedRows(const QList<int> &newIds, const QList<int> &originalIds, int pairs)
{
    const auto side = [pairs](const QList<int> &ids, quint32 imported) {
        std::vector<NamedRow> rows;
        rows.reserve(static_cast<size_t>(pairs));
        for (int k = 0; k < pairs; ++k)
            rows.push_back({ids.at(k), (quint32(k) << 1) | imported});
        return rows;
    };
    const auto sortedSide = [&](const QList<int> &ids, quint32 imported) {
        std::vector<NamedRow> rows = side(ids, imported);
        std::stable_sort(rows.begin(), rows.end());
        return rows;
    };
    std::vector<NamedRow> named;
    named.reserve(static_cast<size_t>(pairs) * 2);
    if (pairs >= kPreparedRows)
        FreshMemory::Prepare(named.data(), named.capacity() * sizeof(NamedRow));
    const bool copiesInOrder = std::is_sorted(newIds.cbegin(), newIds.cbegin() + pairs);
    const bool originalsInOrder = std::is_sorted(originalIds.cbegin(), originalIds.cbegin() + pairs);
    if (copiesInOrder && originalsInOrder) {
        // The merge of the two lists in place, the imported row first of two
        // with the same id.
        int c = 0;
        int o = 0;
        while (c < pairs || o < pairs) {
            if (o >= pairs || (c < pairs && newIds.at(c) <= originalIds.at(o))) {
                named.push_back({newIds.at(c), (quint32(c) << 1) | 1u});
                ++c;
            } else {
                named.push_back({originalIds.at(o), quint32(o) << 1});
                ++o;
            }
        }
        return named;
    }
    const std::vector<NamedRow> copies = copiesInOrder ? side(newIds, 1) : sortedSide(newIds, 1);
    const std::vector<NamedRow> originals = originalsInOrder ? side(originalIds, 0) : sortedSide(originalIds, 0);
    std::merge(copies.cbegin(), copies.cend(), originals.cbegin(), originals.cend(), std::back_inserter(named));
    return named;
}

// The rows the pairs name, read in runs of ids through one select over an id
// range, in the order they are stored: the pairs of an import name two runs
// (the import's rows and the originals among the older ones), each read in
// one pass as a plain read of those rows would read it, instead of seeking
// every row of every pair by itself. Each row read goes straight into the
// pairs that name it; found tells the pairs whose imported row was read.
// A payee is left as its id for now (-1 for none).
void readRows(const std::vector<NamedRow> &named, AppDatabase &db, DuplicateListings &listings,
              std::vector<char> &found, Pause &pause, const std::function<void(int, int)> &progress)
{
    ListingSelect select(db, QStringLiteral("SELECT ID, Number, TransactionDate, "
                                            "CASE WHEN Withdrawal IS NOT NULL THEN -Withdrawal "
                                            "ELSE IFNULL(Deposit, 0) END, PayeeID "
                                            "FROM Transactions WHERE ID BETWEEN ? AND ?"));
    const sqldb::RowCursor &cursor = select.row();
    const size_t count = named.size();
    const int pairs = static_cast<int>(listings.rows.size());
    int read = 0;
    for (size_t first = 0; first < count;) {
        size_t last = first;
        while (last + 1 < count && qint64(named[last + 1].id) - named[last].id <= kRowsPassedOver)
            ++last;
        select.over(named[first].id, named[last].id);
        // The rows come in id order, as the named ids stand.
        size_t wanted = first;
        while (wanted <= last && select.next()) {
            // A row costs less than asking the clock whether it is time to
            // yield, so that is asked every few rows.
            if (read++ % kPauseStep == 0) {
                if (progress && read % kProgressStep == 1)
                    progress(static_cast<int>(qint64(pairs) * qint64(wanted) / qint64(count)), pairs);
                pause();
            }
            const qint64 id = cursor.integer(0);
            while (wanted <= last && named[wanted].id < id)
                ++wanted;
            // Each part of the row is read once, however many pairs name it.
            int number = -2;
            std::optional<QDate> date;
            std::optional<int> payee;
            for (; wanted <= last && named[wanted].id == id; ++wanted) {
                DuplicateListing &row = listings.rows[static_cast<size_t>(named[wanted].pair())];
                if (!date)
                    date = dateFromText(cursor.text(2));
                if (named[wanted].imported()) {
                    found[static_cast<size_t>(named[wanted].pair())] = 1;
                    if (number == -2) {
                        const QByteArrayView bytes = cursor.bytes(1);
                        number = bytes.isEmpty() ? -1 : listings.AddNumber(bytes);
                    }
                    row.number = number;
                    row.date = *date;
                    row.amount = Money::fromDouble(cursor.real(3));
                } else {
                    row.originalDate = *date;
                    // NULL reads as 0 too; only then is the type asked.
                    if (!payee) {
                        const qint64 stored = cursor.integer(4);
                        payee = stored == 0 && cursor.isNull(4) ? -1 : static_cast<int>(stored);
                    }
                    row.payee = *payee;
                }
            }
        }
        first = last + 1;
    }
}

void readListings(const QList<int> &newIds, const QList<int> &originalIds, AppDatabase &db,
                  DuplicateListings &listings, Pause &pause, const std::function<void(int, int)> &progress)
{
    const int pairs = static_cast<int>(std::min(newIds.size(), originalIds.size()));
    const std::vector<NamedRow> named = namedRows(newIds, originalIds, pairs);

    listings.rows.reserve(static_cast<size_t>(pairs));
    if (pairs >= kPreparedRows)
        FreshMemory::Prepare(listings.rows.data(), static_cast<size_t>(pairs) * sizeof(DuplicateListing));
    for (int k = 0; k < pairs; ++k) {
        DuplicateListing &row = listings.rows.emplace_back();
        row.importedId = newIds.at(k);
        row.originalId = originalIds.at(k);
    }
    std::vector<char> found(static_cast<size_t>(pairs), 0);
    readRows(named, db, listings, found, pause, progress);
    // A pair whose imported row is gone is left out.
    size_t kept = 0;
    for (size_t k = 0; k < listings.rows.size(); ++k) {
        if (!found[k])
            continue;
        if (kept != k)
            listings.rows[kept] = listings.rows[k];
        ++kept;
    }
    listings.rows.resize(kept);

    // The payees the originals show, each once in the order the pairs first
    // show them, their names read as GetPayeeName reads them. The whole payee
    // list, even one of many thousands, reads in milliseconds; a look-up for
    // every pair would cost about as much as the pair's own two rows.
    QHash<int, int> payeeIndex;
    for (const DuplicateListing &row : listings.rows) {
        if (row.payee != -1 && !payeeIndex.contains(row.payee))
            payeeIndex.insert(row.payee, static_cast<int>(payeeIndex.size()));
    }
    if (!payeeIndex.isEmpty()) {
        ListingSelect payees(db, QStringLiteral("SELECT ID, Name FROM Payees"));
        const sqldb::RowCursor &cursor = payees.row();
        std::vector<std::optional<QByteArray>> names(static_cast<size_t>(payeeIndex.size()));
        while (payees.next()) {
            const qint64 id = cursor.integer(0);
            if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
                continue;
            if (const auto known = payeeIndex.constFind(static_cast<int>(id)); known != payeeIndex.cend())
                names[static_cast<size_t>(known.value())] = cursor.bytes(1).toByteArray();
        }
        // A payee id no payee has any more shows no payee.
        std::vector<int> shownAs(names.size(), -1);
        for (size_t i = 0; i < names.size(); ++i) {
            if (!names[i])
                continue;
            shownAs[i] = static_cast<int>(listings.payeeNames.size());
            listings.payeeNames << StringUtils::TextFromUnknownBytes(*names[i]);
        }
        for (DuplicateListing &row : listings.rows) {
            if (row.payee != -1)
                row.payee = shownAs[static_cast<size_t>(payeeIndex.value(row.payee))];
        }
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
    try {
        readListings(newIds, originalIds, db, listings, pause, progress);
    } catch (const SearchCancelled &) {
        listings = DuplicateListings();
        return false;
    }
    return true;
}

} // namespace OfxImport
