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

// Rows numbered in rows put in stable order by the key of each.
template <typename Key, typename Less>
void sortByKeys(QVector<int> &rows, std::vector<Key> keys, Qt::SortOrder order, Less less)
{
    std::vector<std::pair<Key, int>> keyed;
    keyed.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        keyed.emplace_back(std::move(keys[i]), rows[qsizetype(i)]);
    if (order == Qt::AscendingOrder)
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &x, const auto &y) { return less(x.first, y.first); });
    else
        std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &x, const auto &y) { return less(y.first, x.first); });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows[qsizetype(i)] = keyed[i].second;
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
    const RegisterListLayout layout = m_sortLayout ? *m_sortLayout : Layout();
    const std::optional<int> order = CompareByValues(
        layout, column, [&](int i, int at) { return CellTag(i == 0 ? row1 : row2, at); },
        [&](int i, int at) { return Cell(i == 0 ? row1 : row2, at); });
    if (!order)
        return false;
    result = *order;
    return true;
}

bool RegisterListBox::SortRowsByKeys(int column, Qt::SortOrder order, QVector<int> &rows)
{
    const RegisterListLayout layout = m_sortLayout ? *m_sortLayout : Layout();
    const ListBoxModel &model = *Model();
    const RegisterRowStore *store = RegisterRowStore::Find(model);
    const RegisterRowStore::Columns columns = store ? store->ColumnsOf() : RegisterRowStore::Columns();
    // The record of a compact row, or none for an ordinary one.
    auto recordOf = [&](int row) -> const RegisterRecord * {
        const int record = model.AllRow(row).record;
        return record >= 0 && store ? &store->Record(record) : nullptr;
    };
    auto withdrawal = [&](int row, const RegisterRecord *r) {
        if (r && layout.creditColumn == columns.credit)
            return r->creditText == 0;
        return model.AllCell(row, layout.creditColumn).text.isEmpty();
    };
    const std::size_t count = std::size_t(rows.size());

    if (column == layout.dateColumn || column == layout.clearedColumn) {
        // By day (or status), then deposits before withdrawals: one number.
        const bool byDay = column == layout.dateColumn;
        std::vector<qint64> keys(count);
        for (std::size_t i = 0; i < count; ++i) {
            const int row = rows[qsizetype(i)];
            const RegisterRecord *r = recordOf(row);
            qint64 key = 0;
            if (r && byDay && column == columns.date) {
                key = store->HasDay(r->day) ? r->day : 0;
            } else if (r && !byDay && column == columns.cleared) {
                key = r->status == 2 ? 2 : (r->status == 1 ? 1 : 0);
            } else {
                const QString tag = model.AllCell(row, column).tag.toString();
                if (byDay) {
                    key = RegisterDayKey(tag);
                    if (key == 0 && !tag.isEmpty())
                        return false; // not a day: compared as text
                } else if (tag.isEmpty() || tag == QLatin1String("C") || tag == QLatin1String("R")) {
                    key = tag.isEmpty() ? 0 : (tag == QLatin1String("C") ? 1 : 2);
                } else {
                    return false;
                }
            }
            keys[i] = key * 2 + (withdrawal(row, r) ? 1 : 0);
        }
        sortByKeys(rows, std::move(keys), order, std::less<qint64>());
        return true;
    }
    if (column == layout.debitColumn || column == layout.creditColumn) {
        std::vector<double> keys(count);
        for (std::size_t i = 0; i < count; ++i) {
            const int row = rows[qsizetype(i)];
            const RegisterRecord *r = recordOf(row);
            if (r && (column == columns.debit || column == columns.credit)) {
                const qint8 tag = column == columns.debit ? r->debitTag : r->creditTag;
                keys[i] = tag == RegisterRecord::ValueTag ? r->value : 0.0;
            } else {
                keys[i] = model.AllCell(row, column).tag.toDouble();
            }
        }
        sortByKeys(rows, std::move(keys), order, std::less<double>());
        return true;
    }
    // Everything else by its text without regard to case; check numbers by
    // their value when both are numbers. Texts the store keeps once are
    // folded once.
    struct TextKey
    {
        QString folded;
        double number = 0;
        bool isNumber = false;
    };
    const bool numbers = column == layout.numberColumn;
    std::vector<QString> foldedShared;
    std::vector<bool> foldedDone;
    std::vector<TextKey> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int row = rows[qsizetype(i)];
        const RegisterRecord *r = recordOf(row);
        if (r && (column == columns.payee || column == columns.category)) {
            const quint32 text = column == columns.payee ? r->payee : r->category;
            if (text >= foldedShared.size()) {
                foldedShared.resize(text + 1);
                foldedDone.resize(text + 1);
            }
            if (!foldedDone[text]) {
                foldedShared[text] = foldedText(store->TextAt(text));
                foldedDone[text] = true;
            }
            keys[i].folded = foldedShared[text];
            continue;
        }
        const QString text = r && column == columns.number ? store->NumberText(*r)
                             : r && column == columns.memo ? store->Memo(*r).toString()
                                                           : model.AllCell(row, column).text;
        if (numbers)
            keys[i].isNumber = ReadsAsNumber(text, &keys[i].number);
        keys[i].folded = foldedText(text);
    }
    sortByKeys(rows, std::move(keys), order, [](const TextKey &x, const TextKey &y) {
        if (x.isNumber && y.isNumber)
            return x.number < y.number;
        return x.folded < y.folded;
    });
    return true;
}
