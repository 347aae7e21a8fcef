#include "ui/toolkit/RegisterListBox.h"

#include "ui/toolkit/RegisterRowStore.h"

#include <QRegularExpression>

#include <algorithm>
#include <bit>
#include <compare>
#include <functional>
#include <limits>
#include <tuple>
#include <type_traits>
#include <vector>

namespace {

// A text with each character folded as QString::compare folds it without
// regard to case, so that two folded texts compare with case as the two
// texts compare without it.
QString foldedText(const QString &text)
{
    QString folded(text.size(), Qt::Uninitialized);
    const auto *from = reinterpret_cast<const char16_t *>(text.utf16());
    auto *to = reinterpret_cast<char16_t *>(folded.data());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = from[i];
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(from[i + 1])) {
            const char32_t point = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, from[i + 1]));
            to[i] = unit;
            to[i + 1] = QChar::lowSurrogate(point);
            ++i;
            continue;
        }
        to[i] = char16_t(QChar::toCaseFolded(char32_t(unit)));
    }
    return folded;
}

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
    const int result = x.compare(y);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

} // namespace

RegisterListBox::RegisterListBox(QWidget *parent)
    : ThemedListBox(parent)
{
    // Shown at first so that the scroll bar's room is measured; the register
    // page lets them hide once the list has opened.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

RegisterListBox::~RegisterListBox() = default;

RegisterListLayout RegisterListBox::Layout() const
{
    return m_layoutSource ? m_layoutSource() : RegisterListLayout::FromPreferences();
}

bool RegisterListBox::ReadsAsNumber(const QString &text, double *value)
{
    static const QRegularExpression plainNumber(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!plainNumber.match(text).hasMatch())
        return false;
    if (value)
        *value = text.trimmed().toDouble();
    return true;
}

bool RegisterListBox::CellTextPaint(CellPaint &cell)
{
    const RegisterListLayout layout = Layout();
    const int column = cell.column;
    if (column == layout.debitColumn || column == layout.creditColumn || column == layout.balanceColumn
        || column == layout.clearedBalanceColumn) {
        if (Cell(cell.row, column).contains(QLatin1Char('-'))) {
            cell.textColor = layout.withdrawalColor;
            cell.bold = layout.withdrawalBold;
            cell.italic = layout.withdrawalItalic;
        } else {
            cell.textColor = layout.depositColor;
            cell.bold = layout.depositBold;
            cell.italic = layout.depositItalic;
        }
    } else if (column == layout.numberColumn && ReadsAsNumber(Cell(cell.row, column))) {
        cell.textColor = layout.checkNumberColor;
        cell.bold = layout.checkNumberBold;
        cell.italic = layout.checkNumberItalic;
    }
    if (m_registerText)
        m_registerText(cell);
    return false;
}

void RegisterListBox::SortStarting()
{
    m_sortLayout = Layout();
}

void RegisterListBox::SortFinished()
{
    m_sortLayout.reset();
}

bool RegisterListBox::CompareRows(int row1, int row2, int column, int &result)
{
    // Called while the list sorts, when rows are numbered in the full list.
    const RegisterListLayout layout = m_sortLayout ? *m_sortLayout : Layout();
    const RegisterRowOrder order(*Model(), column, layout);
    result = RegisterRowOrder::Compare(order.KeyOfRow(row1), order.KeyOfRow(row2));
    return true;
}

bool RegisterListBox::SortRowsByKeys(int column, Qt::SortOrder order, QVector<int> &rows)
{
    const RegisterListLayout layout = m_sortLayout ? *m_sortLayout : Layout();
    RegisterRowOrder(*Model(), column, layout).Sort(rows, order);
    return true;
}

// ---- The one order of a register's rows ----------------------------------------------------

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

const QString &RegisterRowOrder::FoldedStoreText(quint32 text) const
{
    if (text >= m_folded.size()) {
        m_folded.resize(text + 1);
        m_foldedDone.resize(text + 1);
    }
    if (!m_foldedDone[text]) {
        m_folded[text] = foldedText(m_store->TextAt(text));
        m_foldedDone[text] = true;
    }
    return m_folded[text];
}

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
    // Everything else by its text without regard to case; check numbers by
    // their value when both are numbers. Texts the store keeps once are
    // folded once.
    const RegisterRowStore::Columns *stored = r ? &m_store->ColumnsOf() : nullptr;
    if (stored && (column == stored->payee || column == stored->category)) {
        key.kind = RegisterRowKey::Text;
        key.text = FoldedStoreText(column == stored->payee ? r->payee : r->category);
        return key;
    }
    const QString text = stored && column == stored->number ? m_store->NumberText(*r)
                         : stored && column == stored->memo ? m_store->Memo(*r).toString()
                                                            : cell(column).text;
    if (column == m_number) {
        key.kind = RegisterRowKey::NumberOrText;
        key.isNumber = RegisterListBox::ReadsAsNumber(text, &key.real);
    }
    key.text = foldedText(text);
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

bool RegisterRowOrder::TextReadsAsNumber(quint32 text, double &value) const
{
    if (m_textNumber.empty()) {
        m_textNumber.assign(std::size_t(m_store->TextCount()), -1);
        m_textValue.assign(std::size_t(m_store->TextCount()), 0.0);
    }
    if (text >= m_textNumber.size())
        return RegisterListBox::ReadsAsNumber(m_store->TextAt(text), &value);
    if (m_textNumber[text] < 0)
        m_textNumber[text] = RegisterListBox::ReadsAsNumber(m_store->TextAt(text), &m_textValue[text]) ? 1 : 0;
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

// Where a sort key's ranked texts begin: in a day or status column after
// every day and status, in the Number column after every number (the empty
// text is 0, before them all).
constexpr quint64 kWholeTexts = quint64(1) << 62;
constexpr quint64 kNumberTexts = 0xFFF8000000000000ull; // above every number, infinity too

// A row's place in the one order as plain numbers: the column's value, then
// as the balances are walked (the day, deposits first, the transaction and its
// split line), then where the row came in. Transactions of up to 36 bits and
// split lines of up to 32.
struct CompactSortKey
{
    static constexpr int kIdBits = 36;
    static constexpr quint64 kNoId = (quint64(1) << kIdBits) - 1; // a row that names no transaction goes last
    quint64 value = 0;
    quint64 walk = 0;
    quint32 split = 0; // the split line + 1
    quint32 at = 0;
    bool SetWalk(int day, bool withdrawal, qint64 id, qint64 splitLine)
    {
        const bool noId = id == std::numeric_limits<qint64>::max();
        if ((!noId && (id < 0 || quint64(id) >= kNoId)) || splitLine < -1 || splitLine >= qint64(0xFFFFFFFF))
            return false;
        walk = (quint64(day) << (kIdBits + 1)) | (quint64(withdrawal) << kIdBits) | (noId ? kNoId : quint64(id));
        split = quint32(splitLine + 1);
        return true;
    }
    auto Order() const { return std::tie(value, walk, split); }
};

// The same for any transaction and split line.
struct WideSortKey
{
    quint64 value = 0;
    qint64 id = 0;
    qint64 split = 0;
    quint32 dayWalk = 0; // the day, then deposits first
    quint32 at = 0;
    bool SetWalk(int day, bool withdrawal, qint64 transaction, qint64 splitLine)
    {
        dayWalk = (quint32(day) << 1) | quint32(withdrawal);
        id = transaction;
        split = splitLine;
        return true;
    }
    auto Order() const { return std::tie(value, dayWalk, id, split); }
};

// A text to rank: compared as it stands, or folded as foldedText folds it.
struct RankedText
{
    QStringView text;
    bool asIs = false;
};

// The unit at of text as foldedText writes it.
char16_t foldedUnitAt(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
    if (QChar::isLowSurrogate(unit) && at > 0 && QChar::isHighSurrogate(text[at - 1].unicode()))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(text[at - 1].unicode(), unit)));
    if (QChar::isHighSurrogate(unit))
        return unit;
    return char16_t(QChar::toCaseFolded(char32_t(unit)));
}

// Each of count texts' rank among them, as their (folded) units compare: 0
// for the first, one more for each text that follows a smaller one. Sorted
// four units at a time, from the first, the texts that agree so far sorted
// again by the next four: no comparison reads two texts.
std::vector<quint32> rankTexts(std::size_t count, const std::function<RankedText(std::size_t)> &textOf)
{
    struct Item
    {
        quint64 units = 0; // four units from depth on, 0 past the end
        quint32 size = 0;  // how many of them the text has
        quint32 text = 0;
    };
    std::vector<Item> items(count);
    for (std::size_t i = 0; i < count; ++i)
        items[i].text = quint32(i);
    std::vector<bool> startsRank(count, false); // in the sorted items
    struct Range
    {
        std::size_t begin;
        std::size_t end;
        qsizetype depth;
    };
    std::vector<Range> ranges;
    if (count > 0)
        ranges.push_back({0, count, 0});
    while (!ranges.empty()) {
        const Range range = ranges.back();
        ranges.pop_back();
        for (std::size_t k = range.begin; k < range.end; ++k) {
            const RankedText ranked = textOf(items[k].text);
            quint64 units = 0;
            quint32 size = 0;
            for (qsizetype at = range.depth; at < range.depth + 4; ++at) {
                units <<= 16;
                if (at < ranked.text.size()) {
                    units |= ranked.asIs ? ranked.text[at].unicode() : foldedUnitAt(ranked.text, at);
                    ++size;
                }
            }
            items[k].units = units;
            items[k].size = size;
        }
        auto less = [](const Item &a, const Item &b) { return a.units != b.units ? a.units < b.units : a.size < b.size; };
        std::sort(items.begin() + qsizetype(range.begin), items.begin() + qsizetype(range.end), less);
        for (std::size_t first = range.begin; first < range.end;) {
            std::size_t last = first + 1;
            while (last < range.end && items[last].units == items[first].units && items[last].size == items[first].size)
                ++last;
            startsRank[first] = true;
            // Texts that agree on all four units so far and go on.
            if (last - first > 1 && items[first].size == 4)
                ranges.push_back({first, last, range.depth + 4});
            first = last;
        }
    }
    std::vector<quint32> ranks(count);
    quint32 rank = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (startsRank[k] && k > 0)
            ++rank;
        ranks[items[k].text] = rank;
    }
    return ranks;
}

} // namespace

// The sort keys of rows, their values for ranked texts written as the text's
// number (the store's texts first, then those of texts): false when a row
// does not fit a key of this kind.
template <class Key>
bool RegisterRowOrder::FillSortKeys(const QVector<int> &rows, std::vector<Key> &keys, std::vector<qint32> &texts,
                                    std::vector<QString> &ownTexts) const
{
    const RegisterRowStore::Columns *stored = m_records ? &m_store->ColumnsOf() : nullptr;
    const int column = m_column;
    const bool storeTexts = stored && (column == stored->payee || column == stored->category || column == m_number);
    const quint64 firstText = column == m_date || column == m_cleared ? kWholeTexts
                              : column == m_number                    ? kNumberTexts
                                                                      : 0;
    const quint64 firstOwnText = firstText + (storeTexts ? quint64(m_store->TextCount()) : 0);
    const bool fromRecords = stored && (column == m_date || column == m_cleared || column == m_debit ||
                                        column == m_credit || storeTexts || column == stored->memo);
    keys.resize(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Key &key = keys[std::size_t(i)];
        key.at = quint32(i);
        const ListRow &row = m_model.AllRow(rows[i]);
        if (fromRecords && row.record >= 0) {
            const RegisterRecord &r = m_store->Record(row.record);
            // As KeyOf reads the record; the store names only days it keeps the texts of.
            if (!key.SetWalk(r.day, r.creditText == 0, r.id, r.splitId))
                return false;
            if (column == m_date) {
                key.value = quint64(r.day);
            } else if (column == m_cleared) {
                key.value = r.status == 2 ? 2 : (r.status == 1 ? 1 : 0);
            } else if (column == m_debit || column == m_credit) {
                const qint8 tag = column == m_debit ? r.debitTag : r.creditTag;
                key.value = sortableValue(tag == RegisterRecord::ValueTag ? r.value : 0.0);
            } else if (column == m_number) {
                double value = r.checkNumber;
                if (r.checkNumber < 0 && r.number == 0)
                    key.value = 0;
                else if (r.checkNumber >= 0 || TextReadsAsNumber(r.number, value))
                    key.value = sortableValue(value);
                else
                    key.value = firstText + r.number;
            } else if (storeTexts) {
                key.value = firstText + (column == stored->payee ? r.payee : r.category);
            } else {
                key.value = firstOwnText + texts.size();
                texts.push_back(row.record);
            }
            continue;
        }
        const RegisterRowKey k = KeyOfRow(rows[i]);
        if (!key.SetWalk(k.day, k.withdrawal, k.id, k.split))
            return false;
        bool ranked = false;
        switch (k.kind) {
        case RegisterRowKey::Whole:
            ranked = k.rank != 0;
            key.value = quint64(k.whole);
            break;
        case RegisterRowKey::Real:
            key.value = sortableValue(k.real);
            break;
        case RegisterRowKey::NumberOrText:
            ranked = !k.text.isEmpty() && !k.isNumber;
            key.value = k.text.isEmpty() ? 0 : sortableValue(k.real);
            break;
        case RegisterRowKey::Text:
            ranked = true;
            break;
        }
        if (ranked) {
            key.value = firstOwnText + texts.size();
            texts.push_back(-1 - qint32(ownTexts.size()));
            ownTexts.push_back(k.text);
        }
    }
    if (texts.empty() && !storeTexts)
        return true; // no key names a text
    // Every text the keys name ranked once; the keys take the ranks.
    const std::size_t storeCount = storeTexts ? std::size_t(m_store->TextCount()) : 0;
    const std::vector<quint32> ranks = rankTexts(storeCount + texts.size(), [&](std::size_t text) -> RankedText {
        if (text < storeCount)
            return {m_store->TextAt(quint32(text)), false};
        const qint32 source = texts[text - storeCount];
        if (source >= 0)
            return {m_store->Memo(m_store->Record(source)), false};
        return {ownTexts[std::size_t(-1 - source)], true}; // written as KeyOf compares it
    });
    for (Key &key : keys) {
        if (key.value >= firstText)
            key.value = firstText + ranks[std::size_t(key.value - firstText)];
    }
    return true;
}

template <class Key>
void RegisterRowOrder::SortByKeys(QVector<int> &rows, Qt::SortOrder order) const
{
    std::vector<Key> keys;
    {
        std::vector<qint32> texts;
        std::vector<QString> ownTexts;
        if (!FillSortKeys(rows, keys, texts, ownTexts)) {
            if constexpr (!std::is_same_v<Key, WideSortKey>)
                SortByKeys<WideSortKey>(rows, order);
            return;
        }
    }
    if (order == Qt::AscendingOrder) {
        std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
            const auto result = a.Order() <=> b.Order();
            return result < 0 || (result == 0 && a.at < b.at);
        });
    } else {
        std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
            const auto result = a.Order() <=> b.Order();
            return result > 0 || (result == 0 && a.at < b.at);
        });
    }
    const QVector<int> given = rows;
    for (std::size_t k = 0; k < keys.size(); ++k)
        rows[qsizetype(k)] = given[keys[k].at];
}

void RegisterRowOrder::Sort(QVector<int> &rows, Qt::SortOrder order) const
{
    if (rows.size() > 1)
        SortByKeys<CompactSortKey>(rows, order);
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
