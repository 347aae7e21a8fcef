#include "ui/toolkit/RegisterListBox.h"

#include "ui/toolkit/RegisterRowStore.h"

#include <QRegularExpression>

#include <algorithm>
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
    case RegisterRowKey::NumberOrText:
        result = a.isNumber && b.isNumber ? compareReal(a.real, b.real) : compareText(a.text, b.text);
        break;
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

int RegisterRowOrder::CompareFolded(QStringView x, QStringView y)
{
    // Unit by unit as the folded texts compare, without writing them out.
    qsizetype i = 0;
    qsizetype j = 0;
    char16_t pendingX = 0;
    char16_t pendingY = 0;
    auto next = [](QStringView text, qsizetype &at, char16_t &pending) -> char16_t {
        if (pending != 0) {
            const char16_t unit = pending;
            pending = 0;
            return unit;
        }
        const char16_t unit = text[at].unicode();
        if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
            const char32_t point = QChar::toCaseFolded(QChar::surrogateToUcs4(unit, text[at + 1].unicode()));
            pending = QChar::lowSurrogate(point);
            at += 2;
            return unit;
        }
        ++at;
        return char16_t(QChar::toCaseFolded(char32_t(unit)));
    };
    while ((i < x.size() || pendingX != 0) && (j < y.size() || pendingY != 0)) {
        const char16_t a = next(x, i, pendingX);
        const char16_t b = next(y, j, pendingY);
        if (a != b)
            return a < b ? -1 : 1;
    }
    const bool xLeft = i < x.size() || pendingX != 0;
    const bool yLeft = j < y.size() || pendingY != 0;
    return xLeft == yLeft ? 0 : (xLeft ? 1 : -1);
}

void RegisterRowOrder::PrepareTextRanks() const
{
    // Each text the store keeps once gets its place among them, folded:
    // rows compare those places instead of their texts.
    const qsizetype count = m_store->TextCount();
    std::vector<QString> folded(static_cast<std::size_t>(count));
    std::vector<quint32> byText(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        folded[std::size_t(i)] = foldedText(m_store->TextAt(quint32(i)));
        byText[std::size_t(i)] = quint32(i);
    }
    std::sort(byText.begin(), byText.end(),
              [&](quint32 a, quint32 b) { return compareText(folded[a], folded[b]) < 0; });
    m_textRank.assign(static_cast<std::size_t>(count), 0);
    int rank = 0;
    for (std::size_t k = 0; k < byText.size(); ++k) {
        if (k > 0 && compareText(folded[byText[k - 1]], folded[byText[k]]) != 0)
            ++rank;
        m_textRank[byText[k]] = rank;
    }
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

int RegisterRowOrder::CompareRows(int a, int b) const
{
    const ListRow &rowA = m_model.AllRow(a);
    const ListRow &rowB = m_model.AllRow(b);
    if (!m_records || rowA.record < 0 || rowB.record < 0)
        return Compare(KeyOfRow(a), KeyOfRow(b));
    const RegisterRecord &x = m_store->Record(rowA.record);
    const RegisterRecord &y = m_store->Record(rowB.record);
    const RegisterRowStore::Columns &stored = m_store->ColumnsOf();
    const int column = m_column;
    int result = 0;
    if (column == m_date) {
        // The store names only days it keeps the texts of.
        result = signOf(qint64(x.day) - y.day);
    } else if (column == m_cleared) {
        auto status = [](const RegisterRecord &r) { return r.status == 2 ? 2 : (r.status == 1 ? 1 : 0); };
        result = signOf(status(x) - status(y));
    } else if (column == m_debit || column == m_credit) {
        auto value = [&](const RegisterRecord &r) {
            const qint8 tag = column == m_debit ? r.debitTag : r.creditTag;
            return tag == RegisterRecord::ValueTag ? r.value : 0.0;
        };
        result = compareReal(value(x), value(y));
    } else if (column == stored.payee || column == stored.category) {
        if (m_textRank.empty())
            PrepareTextRanks();
        const quint32 tx = column == stored.payee ? x.payee : x.category;
        const quint32 ty = column == stored.payee ? y.payee : y.category;
        result = signOf(qint64(m_textRank[tx]) - m_textRank[ty]);
    } else if (column == m_number && column == stored.number) {
        // A check number kept as its value reads as that number; a text as
        // the list reads it.
        double valueX = x.checkNumber;
        double valueY = y.checkNumber;
        const bool numberX = x.checkNumber >= 0 || TextReadsAsNumber(x.number, valueX);
        const bool numberY = y.checkNumber >= 0 || TextReadsAsNumber(y.number, valueY);
        if (numberX && numberY) {
            result = compareReal(valueX, valueY);
        } else {
            char16_t digitsX[12];
            char16_t digitsY[12];
            auto text = [&](const RegisterRecord &r, char16_t *digits) -> QStringView {
                if (r.checkNumber < 0)
                    return m_store->TextAt(r.number);
                int size = 0;
                for (qint32 n = r.checkNumber; size == 0 || n > 0; n /= 10)
                    digits[size++] = char16_t(u'0' + n % 10);
                std::reverse(digits, digits + size);
                return QStringView(digits, size);
            };
            result = CompareFolded(text(x, digitsX), text(y, digitsY));
        }
    } else if (column == stored.memo) {
        result = CompareFolded(m_store->Memo(x), m_store->Memo(y));
    } else {
        return Compare(KeyOfRow(a), KeyOfRow(b));
    }
    if (result != 0)
        return result;
    // Then as the balances are walked: by day, deposits first, then by the
    // transaction and its split line.
    if (x.day != y.day)
        return signOf(qint64(x.day) - y.day);
    const bool withdrawalX = x.creditText == 0;
    const bool withdrawalY = y.creditText == 0;
    if (withdrawalX != withdrawalY)
        return withdrawalX ? 1 : -1;
    if (x.id != y.id)
        return x.id < y.id ? -1 : 1;
    return signOf(x.splitId - y.splitId);
}

void RegisterRowOrder::Sort(QVector<int> &rows, Qt::SortOrder order) const
{
    if (m_records) {
        // Compared where they stand, from the row store's records: no key is
        // made per row. Stable, as numbers and texts in the Number column
        // compare each by their own rule: rows the order cannot tell apart
        // keep the order they came in.
        const bool ascending = order == Qt::AscendingOrder;
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            return (ascending ? CompareRows(a, b) : CompareRows(b, a)) < 0;
        });
        return;
    }
    std::vector<std::pair<RegisterRowKey, int>> keyed;
    keyed.reserve(std::size_t(rows.size()));
    for (int row : std::as_const(rows))
        keyed.emplace_back(KeyOfRow(row), row);
    // Stable for rows that name no transaction; every other row has a place of its own.
    if (order == Qt::AscendingOrder)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &x, const auto &y) { return Compare(x.first, y.first) < 0; });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &x, const auto &y) { return Compare(y.first, x.first) < 0; });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows[qsizetype(i)] = keyed[i].second;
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
