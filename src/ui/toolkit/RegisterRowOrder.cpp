// The one order of a register's rows: its keys, their comparison and the
// sort by keys held side by side.
#include "ui/toolkit/RegisterRowOrder.h"

#include "core/FreshMemory.h"
#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/RegisterRowStore.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

int signOf(qint64 difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

int compareReal(double x, double y)
{
    return x < y ? -1 : (y < x ? 1 : 0);
}

int compareText(const QString &x, const QString &y)
{
    return RegisterRowOrder::CompareTexts(x, y);
}

} // namespace


RegisterRowOrder::RegisterRowOrder(const ListBoxModel &model, int column, const RegisterListLayout &layout)
    : m_model(model)
    , m_column(column)
    , m_date(layout.dateColumn)
    , m_number(layout.numberColumn)
    , m_debit(layout.debitColumn)
    , m_credit(layout.creditColumn)
    , m_cleared(layout.clearedColumn)
    , m_store(RegisterRowStore::Find(model))
{
    if (m_store) {
        const RegisterRowStore::Columns &c = m_store->ColumnsOf();
        m_records = c.date == m_date && c.number == m_number && c.debit == m_debit && c.credit == m_credit
                    && c.cleared == m_cleared;
    }
}

RegisterRowOrder::~RegisterRowOrder() = default;

RegisterRowKey RegisterRowOrder::KeyOfRow(int fullIndex) const
{
    const ListRow &row = m_model.AllRow(fullIndex);
    const RegisterRecord *record = row.record >= 0 && m_records ? &m_store->Record(row.record) : nullptr;
    RegisterRowKey key = KeyOf(record, fullIndex, -1);
    if (!record) {
        // The row tag: a transaction's id, or "transaction;split line".
        const QVariant &tag = row.tag;
        bool ok = false;
        if (tag.typeId() == QMetaType::QString) {
            const QString text = tag.toString();
            const qsizetype separator = text.indexOf(QLatin1Char(';'));
            const qint64 id = text.left(separator < 0 ? text.size() : separator).toLongLong(&ok);
            if (ok) {
                key.id = id;
                key.split = separator < 0 ? -1 : text.mid(separator + 1).toLongLong();
            }
        } else if (tag.isValid()) {
            const qint64 id = tag.toLongLong(&ok);
            if (ok)
                key.id = id;
        }
    }
    return key;
}

RegisterRowKey RegisterRowOrder::KeyOfRecord(int record) const
{
    if (!m_store)
        return RegisterRowKey();
    const RegisterRecord &r = m_store->Record(record);
    if (m_records)
        return KeyOf(&r, -1, record);
    // Read from the cells the record gives.
    RegisterRowKey key = KeyOf(nullptr, -1, record);
    key.id = r.id;
    key.split = r.splitId;
    return key;
}

RegisterRowKey RegisterRowOrder::KeyOf(const RegisterRecord *r, int fullIndex, int record) const
{
    RegisterRowKey key;
    auto cell = [&](int column) {
        return fullIndex >= 0 ? m_model.AllCell(fullIndex, column) : m_store->MakeCell(record, column);
    };
    const int column = m_column;

    if (r) {
        key.day = m_store->HasDay(r->day) ? r->day : 0;
        key.withdrawal = r->creditText == 0;
        key.id = r->id;
        key.split = r->splitId;
    } else {
        key.day = RegisterDayKey(cell(m_date).tag.toString());
        key.withdrawal = cell(m_credit).text.isEmpty();
    }

    if (column == m_date || column == m_cleared) {
        key.kind = RegisterRowKey::Whole;
        if (r) {
            key.whole = column == m_date ? key.day : (r->status == 2 ? 2 : (r->status == 1 ? 1 : 0));
            return key;
        }
        const QString tag = cell(column).tag.toString();
        if (column == m_date) {
            key.whole = RegisterDayKey(tag);
            if (key.whole == 0 && !tag.isEmpty()) {
                key.rank = 1; // not a day: by its text
                key.text = tag;
            }
        } else if (tag.isEmpty() || tag == QLatin1String("C") || tag == QLatin1String("R")) {
            key.whole = tag.isEmpty() ? 0 : (tag == QLatin1String("C") ? 1 : 2);
        } else {
            key.rank = 1;
            key.text = tag;
        }
        return key;
    }
    if (column == m_debit || column == m_credit) {
        key.kind = RegisterRowKey::Real;
        if (r) {
            const qint8 tag = column == m_debit ? r->debitTag : r->creditTag;
            key.real = tag == RegisterRecord::ValueTag ? r->value : 0.0;
        } else {
            key.real = cell(column).tag.toDouble();
        }
        return key;
    }
    // Everything else by its text; check numbers by their value when both
    // are numbers.
    const RegisterRowStore::Columns *stored = r ? &m_store->ColumnsOf() : nullptr;
    if (stored && (column == stored->payee || column == stored->category)) {
        key.kind = RegisterRowKey::Text;
        key.text = m_store->TextAt(column == stored->payee ? r->payee : r->category);
        return key;
    }
    const QString text = stored && column == stored->number ? m_store->NumberText(*r)
                         : stored && column == stored->memo ? m_store->Memo(*r).toString()
                                                            : cell(column).text;
    if (column == m_number) {
        key.kind = RegisterRowKey::NumberOrText;
        key.isNumber = RegisterRowOrder::ReadsAsNumber(text, &key.real);
    }
    key.text = text;
    return key;
}

int RegisterRowOrder::Compare(const RegisterRowKey &a, const RegisterRowKey &b)
{
    int result = 0;
    switch (a.kind) {
    case RegisterRowKey::Whole:
        result = a.rank != b.rank ? signOf(a.rank - b.rank)
                                  : (a.rank == 0 ? signOf(a.whole - b.whole) : compareText(a.text, b.text));
        break;
    case RegisterRowKey::Real:
        result = compareReal(a.real, b.real);
        break;
    case RegisterRowKey::NumberOrText: {
        // The empty text, then the numbers, then the other texts.
        const int classA = a.text.isEmpty() ? 0 : (a.isNumber ? 1 : 2);
        const int classB = b.text.isEmpty() ? 0 : (b.isNumber ? 1 : 2);
        result = classA != classB ? signOf(classA - classB)
                                  : (classA == 1 ? compareReal(a.real, b.real) : compareText(a.text, b.text));
        break;
    }
    case RegisterRowKey::Text:
        result = compareText(a.text, b.text);
        break;
    }
    if (result != 0)
        return result;
    // Then as the balances are walked: by day, deposits first, then by the
    // transaction and its split line.
    if (a.day != b.day)
        return signOf(qint64(a.day) - b.day);
    if (a.withdrawal != b.withdrawal)
        return a.withdrawal ? 1 : -1;
    if (a.id != b.id)
        return a.id < b.id ? -1 : 1;
    return signOf(a.split - b.split);
}

bool RegisterRowOrder::ReadsAsNumber(const QString &text, double *value)
{
    static const QRegularExpression plainNumber(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!plainNumber.match(text).hasMatch())
        return false;
    if (value)
        *value = text.trimmed().toDouble();
    return true;
}

bool RegisterRowOrder::TextReadsAsNumber(quint32 text, double &value) const
{
    if (m_textNumber.empty()) {
        m_textNumber.assign(std::size_t(m_store->TextCount()), -1);
        m_textValue.assign(std::size_t(m_store->TextCount()), 0.0);
    }
    if (text >= m_textNumber.size())
        return RegisterRowOrder::ReadsAsNumber(m_store->TextAt(text), &value);
    if (m_textNumber[text] < 0)
        m_textNumber[text] = RegisterRowOrder::ReadsAsNumber(m_store->TextAt(text), &m_textValue[text]) ? 1 : 0;
    value = m_textValue[text];
    return m_textNumber[text] == 1;
}

namespace {

// A value as a number that sorts as the value does when both are read
// unsigned: -0 as 0.
quint64 sortableValue(double value)
{
    const auto bits = std::bit_cast<quint64>(value == 0 ? 0.0 : value);
    return (bits >> 63) != 0 ? ~bits : bits | (quint64(1) << 63);
}

// The arrays a sort makes and frees: large ones mapped from the system and
// handed back whole when freed, so that a sort leaves no room behind it.
template <class T>
using SortArray = std::vector<T, FreshMemory::MappedAllocator<T>>;

// A row's value in the sorted column, and its place in the walk's order: the
// key a heading click sorts, side by side with the others in one array.
#pragma pack(push, 4)
template <class Value>
struct RowSortKey
{
    Value value;
    quint32 walk;
};
#pragma pack(pop)
static_assert(sizeof(RowSortKey<quint32>) == 8 && sizeof(RowSortKey<quint64>) == 12);

// By value, then by the walk's order; a descending sort is its exact reverse.
template <class Iterator>
void sortRowKeys(Iterator begin, Iterator end, bool ascending)
{
    using Key = typename std::iterator_traits<Iterator>::value_type;
    if (ascending)
        std::sort(begin, end, [](const Key &a, const Key &b) {
            return a.value != b.value ? a.value < b.value : a.walk < b.walk;
        });
    else
        std::sort(begin, end, [](const Key &a, const Key &b) {
            return a.value != b.value ? a.value > b.value : a.walk > b.walk;
        });
}

// Sorts keys by the texts their walk places name (then by those places),
// two code units at a time from the first, as one 32-bit value, with how
// many of the two the text has (0 to 2) in the top bits of the place: the
// keys whose texts agree so far are sorted again by the next two, so no
// comparison reads a text. Equal texts end side by side; the order between
// different ones is that of their code units, not the alphabet's. Places
// below 2^30.
constexpr int kPlaceBits = 30;
constexpr quint32 kPlaceMask = (quint32(1) << kPlaceBits) - 1;
void sortByCodeUnits(SortArray<RowSortKey<quint32>> &keys, const std::function<QStringView(quint32 walk)> &textOf)
{
    struct Range
    {
        std::size_t begin;
        std::size_t end;
        qsizetype depth;
    };
    std::vector<Range> ranges;
    if (keys.size() > 1)
        ranges.push_back({0, keys.size(), 0});
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        for (std::size_t k = range.begin; k < range.end; ++k) {
            const quint32 place = keys[k].walk & kPlaceMask;
            const QStringView text = textOf(place);
            quint32 units = 0;
            quint32 size = 0;
            for (qsizetype at = range.depth; at < range.depth + 2; ++at) {
                units <<= 16;
                if (at < text.size()) {
                    units |= text[at].unicode();
                    ++size;
                }
            }
            keys[k].value = units;
            keys[k].walk = (size << kPlaceBits) | place;
        }
        sortRowKeys(keys.begin() + qsizetype(range.begin), keys.begin() + qsizetype(range.end), true);
        for (std::size_t first = range.begin; first < range.end;) {
            std::size_t last = first + 1;
            while (last < range.end && keys[last].value == keys[first].value &&
                   (keys[last].walk >> kPlaceBits) == (keys[first].walk >> kPlaceBits))
                ++last;
            // Texts that agree on every unit so far and go on.
            if (last - first > 1 && (keys[first].walk >> kPlaceBits) == 2)
                ranges.push_back({first, last, range.depth + 2});
            first = last;
        }
    }
    for (RowSortKey<quint32> &key : keys)
        key.walk &= kPlaceMask;
}

} // namespace

const QCollator &RegisterRowOrder::TextCollator()
{
    // Made again only when the default locale changes; interface thread only.
    static std::optional<QCollator> collator;
    static QLocale madeFor;
    const QLocale locale;
    if (!collator || madeFor != locale) {
        collator.emplace(locale);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
        madeFor = locale;
    }
    return *collator;
}

namespace {

// The C locale has no alphabet: its collator compares code units without
// regard to case, but its sort keys keep the case. Texts are then ranked by
// that comparison itself.
bool plainAlphabet()
{
    return QLocale().language() == QLocale::C;
}

} // namespace

int RegisterRowOrder::CompareTexts(const QString &a, const QString &b)
{
    const int result = plainAlphabet() ? a.compare(b, Qt::CaseInsensitive) : TextCollator().compare(a, b);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

std::vector<quint32> RegisterRowOrder::RankTexts(std::size_t count, const std::function<QStringView(quint32)> &textOf)
{
    // The texts put together by their code units first, so that each
    // distinct text is collated once however many rows hold it.
    SortArray<RowSortKey<quint32>> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = {0, quint32(i)};
    sortByCodeUnits(order, textOf);
    const bool plain = plainAlphabet();
    const QCollator &collator = TextCollator();
    std::vector<std::size_t> first; // in order, of each distinct text
    std::vector<QString> texts;
    std::vector<QCollatorSortKey> keys;
    for (std::size_t k = 0; k < count; ++k) {
        const QStringView text = textOf(order[k].walk);
        if (k > 0 && text == textOf(order[k - 1].walk))
            continue;
        first.push_back(k);
        if (plain)
            texts.push_back(text.toString());
        else
            keys.push_back(collator.sortKey(text.toString()));
    }
    auto compare = [&](std::size_t a, std::size_t b) {
        return plain ? texts[a].compare(texts[b], Qt::CaseInsensitive) : keys[a].compare(keys[b]);
    };
    std::vector<std::size_t> byAlphabet(first.size());
    std::iota(byAlphabet.begin(), byAlphabet.end(), std::size_t(0));
    std::sort(byAlphabet.begin(), byAlphabet.end(), [&](std::size_t a, std::size_t b) {
        const int result = compare(a, b);
        return result != 0 ? result < 0 : a < b;
    });
    std::vector<quint32> ranks(count);
    quint32 rank = 0;
    for (std::size_t d = 0; d < byAlphabet.size(); ++d) {
        // Texts the alphabet does not tell apart share a rank: the walk's order settles them.
        if (d > 0 && compare(byAlphabet[d - 1], byAlphabet[d]) != 0)
            ++rank;
        const std::size_t text = byAlphabet[d];
        const std::size_t end = text + 1 < first.size() ? first[text + 1] : count;
        for (std::size_t k = first[text]; k < end; ++k)
            ranks[order[k].walk] = rank;
    }
    return ranks;
}


RegisterRowOrder::Walk RegisterRowOrder::WalkOf(int fullIndex) const
{
    const ListRow &row = m_model.AllRow(fullIndex);
    if (m_records && row.record >= 0) {
        // As KeyOf reads the record; the store names only days it keeps the texts of.
        const RegisterRecord &r = m_store->Record(row.record);
        return {r.day, r.creditText == 0, r.id, r.splitId};
    }
    const RegisterRowKey key = KeyOfRow(fullIndex);
    return {key.day, key.withdrawal, key.id, key.split};
}

void RegisterRowOrder::SortByWalk(QVector<int> &rows, bool ascending) const
{
    const qsizetype count = rows.size();
    // A register sorted by date stands in this order or its reverse.
    bool up = true;
    bool down = true;
    Walk previous = WalkOf(rows[0]);
    for (qsizetype i = 1; i < count && (up || down); ++i) {
        const Walk walk = WalkOf(rows[i]);
        const auto order = previous.Order() <=> walk.Order();
        up = up && order < 0;
        down = down && order > 0;
        previous = walk;
    }
    if (up)
        return;
    if (down) {
        std::reverse(rows.begin(), rows.end());
        return;
    }
    // By day and deposits first, then the rows of each day and direction by
    // their transaction and split line; rows of one place as they came, or
    // the other way round for a descending sort, which turns them round again.
    struct DayKey
    {
        quint32 day;
        quint32 at;
    };
    SortArray<DayKey> days(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const Walk walk = WalkOf(rows[i]);
        days[std::size_t(i)] = {(quint32(walk.day) << 1) | quint32(walk.withdrawal), quint32(i)};
    }
    // The rows of a register fall on few days beside their number, so they
    // are counted out by day: one pass counts each day's rows, one puts each
    // row after the earlier ones of its day, in the order they stood, which is
    // the order of day then place. Days far apart for the rows' number are
    // sorted instead.
    quint32 low = days[0].day;
    quint32 high = low;
    for (const DayKey &key : days) {
        low = std::min(low, key.day);
        high = std::max(high, key.day);
    }
    const quint64 range = quint64(high) - low + 1;
    if (range <= std::max<quint64>(2 * quint64(count), quint64(1) << 16)) {
        std::vector<std::size_t> starts(std::size_t(range) + 1, 0);
        for (const DayKey &key : days)
            ++starts[key.day - low + 1];
        for (std::size_t d = 1; d < starts.size(); ++d)
            starts[d] += starts[d - 1];
        SortArray<DayKey> counted(days.size());
        for (const DayKey &key : days)
            counted[starts[key.day - low]++] = key;
        days.swap(counted);
    } else {
        std::sort(days.begin(), days.end(),
                  [](const DayKey &a, const DayKey &b) { return a.day != b.day ? a.day < b.day : a.at < b.at; });
    }
    struct Line
    {
        qint64 id;
        qint64 split;
        quint32 at;
    };
    std::vector<Line> lines;
    for (std::size_t first = 0; first < days.size();) {
        std::size_t last = first + 1;
        while (last < days.size() && days[last].day == days[first].day)
            ++last;
        if (last - first > 1) {
            lines.clear();
            for (std::size_t k = first; k < last; ++k) {
                const Walk walk = WalkOf(rows[days[k].at]);
                lines.push_back({walk.id, walk.split, days[k].at});
            }
            std::sort(lines.begin(), lines.end(), [ascending](const Line &a, const Line &b) {
                if (a.id != b.id)
                    return a.id < b.id;
                if (a.split != b.split)
                    return a.split < b.split;
                return ascending ? a.at < b.at : a.at > b.at;
            });
            for (std::size_t k = first; k < last; ++k)
                days[k].at = lines[k - first].at;
        }
        first = last;
    }
    // The rows in this order, written over the keys first.
    for (DayKey &key : days)
        key.day = quint32(rows[key.at]);
    for (qsizetype k = 0; k < count; ++k)
        rows[k] = int(days[std::size_t(k)].day);
}

template <class Value>
bool RegisterRowOrder::SortByValues(QVector<int> &rows, bool ascending) const
{
    const std::size_t count = std::size_t(rows.size());
    const RegisterRowStore::Columns *stored = m_records ? &m_store->ColumnsOf() : nullptr;
    const int column = m_column;
    const bool whole = column == m_date || column == m_cleared;
    const bool amount = column == m_debit || column == m_credit;
    // Payees and categories by the rank of the store's text; the Number
    // column's texts too.
    const bool storeTexts = stored && (column == stored->payee || column == stored->category || column == m_number);
    // Memos and texts of any other column sorted as texts.
    const bool byTexts = !whole && !amount && column != m_number && !storeTexts;
    const bool fromRecords = stored && (whole || amount || storeTexts || column == stored->memo);
    // Values of 32 bits hold amounts of up to four decimals below 214,748
    // (as a number of ten-thousandths) and numbers that are whole and not
    // negative; any other makes the keys 64 bits wide.
    constexpr bool narrow = std::is_same_v<Value, quint32>;
    auto amountValue = [](double value, quint64 &written) {
        if constexpr (narrow) {
            const double raw = std::round(value * 10000.0);
            if (!(std::abs(raw) < 2147483648.0) || raw / 10000.0 != value)
                return false;
            written = quint64(qint64(raw) + 2147483648LL);
        } else {
            written = sortableValue(value);
        }
        return true;
    };
    auto numberValue = [](double value, quint64 &written) {
        if constexpr (narrow) {
            if (!(value >= 0 && value <= 2147483646.0) || value != std::floor(value))
                return false;
            written = 1 + quint64(value);
        } else {
            written = sortableValue(value);
        }
        return true;
    };
    // Where the ranked texts begin among the values: after every day, status
    // or number (the Number column's empty text is 0, before them all).
    const quint64 firstText = column == m_date      ? quint64(1) << 27
                              : column == m_cleared ? 3
                              : column == m_number  ? (narrow ? (quint64(1) << 31) + 1 : 0xFFF8000000000000ull)
                                                    : 0;
    const std::size_t storeCount = storeTexts ? std::size_t(m_store->TextCount()) : 0;
    // Texts read from rows' cells, as compared, by walk place.
    std::vector<std::pair<quint32, QString>> cellTexts;

    SortArray<RowSortKey<Value>> keys(count);
    for (std::size_t j = 0; j < count; ++j) {
        RowSortKey<Value> &key = keys[j];
        key.walk = quint32(j);
        const ListRow &row = m_model.AllRow(rows[qsizetype(j)]);
        if (fromRecords && row.record >= 0) {
            const RegisterRecord &r = m_store->Record(row.record);
            quint64 value = 0;
            if (column == m_date) {
                value = quint64(r.day);
            } else if (column == m_cleared) {
                value = r.status == 2 ? 2 : (r.status == 1 ? 1 : 0);
            } else if (amount) {
                const qint8 tag = column == m_debit ? r.debitTag : r.creditTag;
                if (!amountValue(tag == RegisterRecord::ValueTag ? r.value : 0.0, value))
                    return false;
            } else if (column == m_number) {
                double number = r.checkNumber;
                if (r.checkNumber < 0 && r.number == 0)
                    value = 0;
                else if (r.checkNumber >= 0 || TextReadsAsNumber(r.number, number)) {
                    if (!numberValue(number, value))
                        return false;
                } else {
                    value = firstText + r.number;
                }
            } else if (storeTexts) {
                value = firstText + (column == stored->payee ? r.payee : r.category);
            }
            key.value = Value(value);
            continue;
        }
        const RegisterRowKey k = KeyOfRow(rows[qsizetype(j)]);
        bool ranked = false;
        quint64 value = 0;
        switch (k.kind) {
        case RegisterRowKey::Whole:
            ranked = k.rank != 0;
            value = quint64(k.whole);
            break;
        case RegisterRowKey::Real:
            if (!amountValue(k.real, value))
                return false;
            break;
        case RegisterRowKey::NumberOrText:
            ranked = !k.text.isEmpty() && !k.isNumber;
            if (k.isNumber && !numberValue(k.real, value))
                return false;
            break;
        case RegisterRowKey::Text:
            ranked = true;
            break;
        }
        if (ranked) {
            value = firstText + storeCount + cellTexts.size();
            cellTexts.emplace_back(quint32(j), k.text);
        }
        key.value = Value(value);
    }

    auto cellText = [&cellTexts](quint32 walk) -> QStringView {
        const auto found = std::lower_bound(cellTexts.begin(), cellTexts.end(), walk,
                                            [](const auto &text, quint32 at) { return text.first < at; });
        return found->second; // as KeyOf compares it
    };
    if (byTexts) {
        // Each row by the rank of its text: the memos the store keeps, the
        // texts of other rows as their cells read.
        const std::vector<quint32> ranks = RankTexts(count, [&](quint32 walk) -> QStringView {
            const ListRow &row = m_model.AllRow(rows[qsizetype(walk)]);
            if (fromRecords && row.record >= 0)
                return m_store->Memo(m_store->Record(row.record));
            return cellText(walk);
        });
        for (RowSortKey<Value> &key : keys)
            key.value = Value(ranks[key.walk]);
    } else if (storeCount > 0 || !cellTexts.empty()) {
        // Every text the keys name ranked once; the keys take the ranks.
        const std::vector<quint32> ranks = RankTexts(storeCount + cellTexts.size(), [&](quint32 text) -> QStringView {
            if (text < storeCount)
                return m_store->TextAt(text);
            return cellTexts[text - storeCount].second;
        });
        for (RowSortKey<Value> &key : keys) {
            if (quint64(key.value) >= firstText)
                key.value = Value(firstText + ranks[std::size_t(quint64(key.value) - firstText)]);
        }
    }
    sortRowKeys(keys.begin(), keys.end(), ascending);
    // The rows in this order, written over the keys first.
    for (RowSortKey<Value> &key : keys)
        key.walk = quint32(rows[qsizetype(key.walk)]);
    for (std::size_t k = 0; k < count; ++k)
        rows[qsizetype(k)] = int(keys[k].walk);
    return true;
}

void RegisterRowOrder::Sort(QVector<int> &rows, Qt::SortOrder order) const
{
    if (rows.size() < 2)
        return;
    const bool ascending = order == Qt::AscendingOrder;
    // First in the walk's order, which settles every tie of the column's values.
    SortByWalk(rows, ascending);
    if (m_column == m_date && m_records && m_model.PlainRowCount() == 0) {
        // Every row's day is its place in the walk.
        if (!ascending)
            std::reverse(rows.begin(), rows.end());
        return;
    }
    // Keys of 32-bit values where every value fits.
    if (!SortByValues<quint32>(rows, ascending))
        SortByValues<quint64>(rows, ascending);
}

int RegisterRowOrder::PlaceOf(const RegisterRowKey &key, Qt::SortOrder order) const
{
    int low = 0;
    int high = m_model.AllRowCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const int result = Compare(key, KeyOfRow(middle));
        const bool before = order == Qt::AscendingOrder ? result < 0 : result > 0;
        if (before)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
