/*
 * Keeps the rows of a register list as compact records and turns them into cells, search answers
 * and lookups by transaction when asked. Records enter through Add and point by number into pools
 * of texts, days and memos held beside them, so a record can be read only with the store that made
 * it. MakeCell and ContainsTest read the same values through the same column positions and have to
 * agree on what each column shows. The transaction index stays off until IndexRows builds it; from
 * then on RowEntered and RowLeft keep it in step with the list. Clear empties all of this but
 * leaves the columns and the two formats set.
 */
#include "ui/toolkit/RegisterRowStore.h"

#include "core/FreshMemory.h"

#include <algorithm>
#include <array>

RegisterRowStore &RegisterRowStore::Of(ListBoxModel &model)
{
    // A store of another kind counts as none here, because Find casts to this class, and is then
    // replaced.
    if (RegisterRowStore *store = Find(model))
        return *store;
    auto made = std::make_shared<RegisterRowStore>();
    // Taken before the move, after which made must not be read; the reference holds for as long as
    // the model keeps the store.
    RegisterRowStore &store = *made;
    model.SetRowStore(std::move(made));
    return store;
}

RegisterRowStore *RegisterRowStore::Find(const ListBoxModel &model)
{
    return dynamic_cast<RegisterRowStore *>(model.RowStore());
}

// The number returned is the record's place for good: 5000 stands in block 1 at 904. A full block
// is followed by a new one and never grown, so references from Record stay good while more rows
// are added.
int RegisterRowStore::Add(RegisterRecord record)
{
    if (m_count % kChunk == 0) {
        m_chunks.emplace_back();
        m_chunks.back().reserve(kChunk); // filled up to there, never moved
        // A register that filled a block fills the next ones too: their
        // pages are mapped in one call rather than one fault at a time.
        if (m_count > 0)
            FreshMemory::Prepare(m_chunks.back().data(), kChunk * sizeof(RegisterRecord));
    }
    m_chunks.back().push_back(std::move(record));
    return m_count++;
}

// The characters are copied, so memo need not outlive the call. Setting a memo again writes a new
// copy; the old characters keep their place until Clear.
void RegisterRowStore::SetMemo(RegisterRecord &record, QStringView memo)
{
    const auto size = quint32(memo.size());
    record.memoSize = size;
    record.memoBlock = 0;
    record.memoAt = 0;
    // An empty memo takes no room, and Memo answers for it by its size alone, without looking at a
    // block.
    if (size == 0)
        return;
    if (size > kMemoBlock) {
        // A memo longer than a block gets a block of its own.
        m_memos.emplace_back(new char16_t[size]);
        std::copy(memo.utf16(), memo.utf16() + size, m_memos.back().get());
        // The current shared block and its free count stay as they are, so short memos go on
        // filling it afterwards.
        record.memoBlock = quint32(m_memos.size() - 1);
        return;
    }
    // A memo is never split over two blocks. With 100 characters free, one of 150 starts a new
    // block at 0 and leaves 32618 free; the 100 stay unused.
    if (size > m_memoFree) {
        m_memos.emplace_back(new char16_t[kMemoBlock]);
        m_memoCurrent = quint32(m_memos.size() - 1);
        m_memoFree = kMemoBlock;
    }
    record.memoBlock = m_memoCurrent;
    // What is used of the block so far is where the memo starts: with 32618 free, at 150.
    record.memoAt = kMemoBlock - m_memoFree;
    std::copy(memo.utf16(), memo.utf16() + size, m_memos[m_memoCurrent].get() + record.memoAt);
    m_memoFree -= size;
}

quint32 RegisterRowStore::Text(const QString &text)
{
    if (text.isEmpty())
        return 0;
    auto found = m_textIndex.constFind(text);
    if (found == m_textIndex.cend()) {
        // The size before the append is the number the text is about to get. The empty text
        // already stands at 0, so the first other text becomes 1.
        found = m_textIndex.insert(text, quint32(m_texts.size()));
        m_texts.push_back(text);
    }
    return *found;
}

// Answers whether the tick was taken. Only the status changes: the balances held in the record
// stay as they were last walked.
bool RegisterRowStore::SetCheck(int record, int column, qint8 check)
{
    if (record < 0 || record >= m_count || column != m_columns.cleared || check < 0)
        return false;
    RegisterRecord &r = Record(record);
    if (r.status == 2)
        return false;
    r.status = check == Qt::Checked ? 1 : 0;
    return true;
}

// The columns are tried in a fixed order, so if two share a position the first one here wins;
// ContainsTest follows the same order. A record out of range gives an empty cell.
ListCell RegisterRowStore::MakeCell(int record, int column) const
{
    ListCell cell;
    if (record < 0 || record >= m_count)
        return cell;
    const RegisterRecord &r = Record(record);
    const Columns &c = m_columns;
    // The three kinds keep a blank amount (no tag) apart from a zero (an integer 0) and a value (a
    // double).
    auto amountTag = [&r](qint8 kind) {
        switch (kind) {
        case RegisterRecord::ZeroTag:
            return QVariant(0);
        case RegisterRecord::ValueTag:
            return QVariant(r.value);
        default:
            return QVariant();
        }
    };
    if (column == c.date) {
        const auto found = r.day != 0 ? m_days.constFind(r.day) : m_days.cend();
        if (found != m_days.cend()) {
            cell.text = found->first;
            cell.tag = found->second;
        } else {
            // A row without a day, or with a day whose texts were not set, still gets a string as
            // its tag, as every other row of this column does.
            cell.tag = QString();
        }
    } else if (column == c.number) {
        cell.text = NumberText(r);
    } else if (column == c.payee) {
        cell.text = m_texts[r.payee];
    } else if (column == c.category) {
        cell.text = m_texts[r.category];
    } else if (column == c.debit) {
        cell.text = AmountText(r.debitText, r);
        cell.tag = amountTag(r.debitTag);
    } else if (column == c.credit) {
        cell.text = AmountText(r.creditText, r);
        cell.tag = amountTag(r.creditTag);
    } else if (column == c.memo) {
        cell.text = Memo(r).toString();
    } else if (column == c.cleared) {
        if (r.status == 2) {
            cell.text = QStringLiteral("R");
            cell.tag = QStringLiteral("R");
        } else {
            cell.check = r.status == 1 ? Qt::Checked : Qt::Unchecked;
            cell.tag = r.status == 1 ? QStringLiteral("C") : QString();
        }
    } else if (column == c.balance) {
        // Before the walk the text stays empty, but the movement is there in the tag either way.
        if (r.walked)
            cell.text = BalanceText(r.balance);
        cell.tag = QVariant(qlonglong(r.movement));
    } else if (column == c.clearedBalance) {
        if (r.walked)
            cell.text = BalanceText(r.cleared);
    }
    return cell;
}

namespace {

// Whether text is made only of characters in alphabet (the characters some
// figures are written in), letters in either case: then such a figure may
// hold it.
bool writtenWith(const QString &text, const QString &alphabet)
{
    // A necessary condition only: with the alphabet of "-1,234.50" both "1,2" and "2,1" pass while
    // "12a" fails. An empty text passes.
    return std::all_of(text.cbegin(), text.cend(),
                       [&alphabet](QChar ch) { return alphabet.contains(ch, Qt::CaseInsensitive); });
}

} // namespace

// The test returned points back to this store, which must outlive it. The answers for shared texts
// and days are worked out now, so texts and days added later are not found by it, while a record's
// own values are read at each call.
std::function<bool(int record)> RegisterRowStore::ContainsTest(int columns, const QString &text) const
{
    // The value each searched column shows: the first of MakeCell's choices
    // for that column.
    enum Field { Date, Number, Payee, Category, Debit, Credit, Memo, Cleared, Balance, ClearedBalance, kFields };
    const Columns &c = m_columns;
    const int at[kFields] = {c.date,  c.number, c.payee,   c.category, c.debit,
                             c.credit, c.memo,  c.cleared, c.balance,  c.clearedBalance};
    // A field is searched when its position lies below columns and no earlier field has the same
    // position. With number and payee both at 1, only Number is searched, since that is what
    // MakeCell shows there.
    std::array<bool, kFields> searched{};
    for (int f = 0; f < kFields; ++f)
        searched[f] = at[f] >= 0 && at[f] < columns && std::find(at, at + f, at[f]) == at + f;

    auto contains = [text](QStringView shown) { return shown.contains(text, Qt::CaseInsensitive); };
    // Every shared text tested once; a row looks its texts' answers up.
    std::vector<char> textHit(std::size_t(m_texts.size()));
    if (searched[Number] || searched[Payee] || searched[Category] || searched[Debit] || searched[Credit]) {
        for (qsizetype i = 0; i < m_texts.size(); ++i)
            textHit[std::size_t(i)] = contains(m_texts[i]);
    }
    std::vector<int> dayHit; // ascending
    if (searched[Date]) {
        for (auto it = m_days.cbegin(); it != m_days.cend(); ++it) {
            if (contains(it->first))
                dayHit.push_back(it.key());
        }
        // The hash yields its days in no order, and the binary search below needs them ascending.
        std::sort(dayHit.begin(), dayHit.end());
    }
    // A check number is written in ASCII digits, found only by digits.
    const bool digits = std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    const bool reconciledHit = searched[Cleared] && contains(u"R");
    // Balances and amounts are written out row by row, so only for a text
    // that a number can hold.
    const bool balances = (searched[Balance] || searched[ClearedBalance]) && SearchReadsBalances(columns, text);
    // The two samples hold all ten digits and both signs, so separators and minus marks count as
    // part of the alphabet. A search for a name fails here once and no amount is formatted for any
    // row.
    const bool amounts = (searched[Debit] || searched[Credit]) && m_amountFormat &&
                         writtenWith(text, m_amountFormat(-1'234'567'890.1234) + m_amountFormat(9'876'543'210.9876));
    return [this, searched, textHit = std::move(textHit), dayHit = std::move(dayHit), digits, reconciledHit, balances,
            amounts, contains](int record) {
        if (record < 0 || record >= m_count)
            return false;
        const RegisterRecord &r = Record(record);
        auto textHitAt = [&textHit](quint32 index) { return index < textHit.size() && textHit[index] != 0; };
        auto amountHit = [&](quint32 index) {
            // The marker is not a text number, so it has to be caught before the lookup.
            if (index != RegisterRecord::kValueText)
                return textHitAt(index);
            return amounts && contains(m_amountFormat(r.value));
        };
        if (searched[Date] && !dayHit.empty() && r.day != 0 &&
            std::binary_search(dayHit.begin(), dayHit.end(), r.day))
            return true;
        if (searched[Number]) {
            if (r.checkNumber >= 0) {
                if (digits) {
                    // A qint32 has at most ten digits, so twelve places are enough.
                    char16_t written[12];
                    int size = 0;
                    // Digits come out last first: 205 is written as 502 and then reversed. The
                    // test for size 0 lets the number 0 give one digit.
                    for (qint32 n = r.checkNumber; size == 0 || n > 0; n /= 10)
                        written[size++] = char16_t(u'0' + n % 10);
                    std::reverse(written, written + size);
                    if (contains(QStringView(written, size)))
                        return true;
                }
            } else if (textHitAt(r.number)) {
                return true;
            }
        }
        if ((searched[Payee] && textHitAt(r.payee)) || (searched[Category] && textHitAt(r.category)) ||
            (searched[Debit] && amountHit(r.debitText)) || (searched[Credit] && amountHit(r.creditText)))
            return true;
        if (searched[Memo] && contains(this->Memo(r)))
            return true;
        if (searched[Cleared] && reconciledHit && r.status == 2)
            return true;
        // A row not yet walked shows no balance, so its held values must not match.
        if (balances && r.walked) {
            if (searched[Balance] && contains(BalanceText(r.balance)))
                return true;
            if (searched[ClearedBalance] && contains(BalanceText(r.cleared)))
                return true;
        }
        return false;
    };
}

bool RegisterRowStore::SearchReadsBalances(int columns, const QString &text) const
{
    auto searched = [columns](int column) { return column >= 0 && column < columns; };
    if (!m_balanceFormat || !(searched(m_columns.balance) || searched(m_columns.clearedBalance)))
        return false;
    return writtenWith(text, m_balanceFormat(-12'345'678'901'234) + m_balanceFormat(98'765'432'109'876));
}

QString RegisterRowStore::BalanceText(qint64 raw) const
{
    if (!m_balanceFormat)
        return QString();
    // The flag tells an unused slot from one that holds the text of a balance of 0.
    for (const WrittenBalance &written : m_written) {
        if (written.written && written.raw == raw)
            return written.text;
    }
    // The slots are overwritten in turn, and a hit does not change the turn: after 500, 300 and
    // 700 the slots hold 700 and 300. This const method writes to them, so two threads must not
    // call it at once.
    WrittenBalance &slot = m_written[m_olderWritten];
    m_olderWritten = 1 - m_olderWritten;
    slot = {raw, m_balanceFormat(raw), true};
    return slot.text;
}

// Record, text and memo numbers start over, so none handed out before may be used again.
void RegisterRowStore::Clear()
{
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_count = 0;
    // The empty text goes back in at once, because number 0 must keep naming it.
    m_texts = {QString()};
    m_memos.clear();
    m_memos.shrink_to_fit();
    m_memoFree = 0;
    m_memoCurrent = 0;
    m_textIndex.clear();
    m_days.clear();
    m_balances.reset();
    m_dayChanges.clear();
    m_complete = false;
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_slotsTaken = 0;
    m_indexed = false;
    m_written[0].written = m_written[1].written = false;
}

std::size_t RegisterRowStore::SlotOf(qint64 transactionId) const
{
    // Fibonacci hashing: the ids of a register are mostly consecutive.
    const quint64 mixed = quint64(transactionId) * 0x9E3779B97F4A7C15ull;
    // The mask works only because the table's size is a power of two, and the table must not be
    // empty.
    return std::size_t(mixed >> 32) & (m_slots.size() - 1);
}

void RegisterRowStore::IndexRows(const ListBoxModel &model)
{
    m_slots.clear();
    m_slotsTaken = 0;
    m_indexed = true;
    std::size_t size = 16;
    // At least two slots for each row: 100 rows get 256.
    while (size < std::size_t(model.AllRowCount()) * 2)
        size *= 2;
    m_slots.assign(size, kEmpty);
    for (int i = 0; i < model.AllRowCount(); ++i) {
        const int record = model.AllRow(i).record;
        if (record >= 0)
            IndexRecord(record);
    }
}

// Gone slots are dropped here, so a table with many of them may keep its size: 3 live records out
// of 8 taken slots fit in 16 again, 8 live ones get 32. At most a quarter is then filled, so
// IndexRecord does not call back into this method.
void RegisterRowStore::GrowIndex()
{
    std::vector<int> records;
    records.reserve(m_slotsTaken);
    for (int slot : m_slots) {
        if (slot >= 0)
            records.push_back(slot);
    }
    std::size_t size = 16;
    while (size < records.size() * 4)
        size *= 2;
    m_slots.assign(size, kEmpty);
    m_slotsTaken = 0;
    for (int record : records)
        IndexRecord(record);
}

void RegisterRowStore::IndexRecord(int record)
{
    // At least half the slots stay empty, which is what ends the probing loops. This comes before
    // SlotOf, whose answer depends on the table's size.
    if ((m_slotsTaken + 1) * 2 > m_slots.size())
        GrowIndex();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = SlotOf(Record(record).id);
    while (m_slots[at] != kEmpty && m_slots[at] != kGone)
        at = (at + 1) & mask;
    // A reused gone slot was counted when it was first taken.
    if (m_slots[at] == kEmpty)
        ++m_slotsTaken;
    m_slots[at] = record;
}

void RegisterRowStore::RowEntered(int record)
{
    if (m_indexed && record >= 0 && record < m_count)
        IndexRecord(record);
}

// The record must still carry the transaction id it was indexed under, or the search starts at the
// wrong slot.
void RegisterRowStore::RowLeft(int record)
{
    if (!m_indexed || record < 0 || record >= m_count)
        return;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = SlotOf(Record(record).id); m_slots[at] != kEmpty; at = (at + 1) & mask) {
        if (m_slots[at] == record) {
            // Not kEmpty: with two records of a transaction in slots 5 and 6, emptying 5 would end
            // the probe there and hide the one in 6.
            m_slots[at] = kGone;
            return;
        }
    }
}

// The records come in probe order, not list order. Before IndexRows the result is empty whatever
// the list holds, so ask Indexed first.
std::vector<int> RegisterRowStore::RecordsOfTransaction(qint64 transactionId) const
{
    std::vector<int> records;
    if (!m_indexed)
        return records;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = SlotOf(transactionId); m_slots[at] != kEmpty; at = (at + 1) & mask) {
        const int record = m_slots[at];
        // Other transactions may share the run of slots, so the id is compared for each.
        if (record >= 0 && Record(record).id == transactionId)
            records.push_back(record);
    }
    return records;
}

int RegisterDayKey(QStringView day)
{
    // The length is tested first, so that places 4 and 7 exist.
    if (day.size() != 10 || day[4] != u'-' || day[7] != u'-')
        return 0;
    int value = 0;
    for (qsizetype i = 0; i < day.size(); ++i) {
        if (i == 4 || i == 7)
            continue;
        const char16_t c = day[i].unicode();
        // The engine and the register write ASCII digits only.
        if (c < u'0' || c > u'9')
            return 0;
        // "2024-03-07" grows through 2024 and 202403 to 20240307. Only the shape is checked, not
        // whether the month or day exists.
        value = value * 10 + (c - u'0');
    }
    return value;
}
