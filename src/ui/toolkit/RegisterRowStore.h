#pragma once

#include "ui/toolkit/ListBoxModel.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A "yyyy-MM-dd" day as a number that sorts as the day does (yyyymmdd); 0 for
// text that is not such a day. Registers key, sort and balance their rows by
// it instead of comparing or hashing the day texts.
int RegisterDayKey(QStringView day);

// One register row in compact form: its values rather than ten cells. Texts
// that many rows share (days, payees, categories) are kept once in the store
// and named by their number there; 0 names the empty text.
struct RegisterRecord
{
    enum AmountTag : qint8 { NoTag, ZeroTag, ValueTag };
    // The text of an amount cell that shows value as the store's amount
    // format writes it: made when the cell is shown, not kept.
    static constexpr quint32 kValueText = 0xFFFFFFFFu;

    qint64 id = 0;       // the transaction, and the split line of a split-line row (else -1)
    qint64 splitId = -1;
    double value = 0;    // the Double behind the amount cell whose tag is ValueTag
    qint64 movement = 0; // what the account's balance counts for the row (raw Money)
    qint64 balance = 0;  // the balances after the row, once walked (raw Money)
    qint64 cleared = 0;
    int day = 0; // RegisterDayKey of the row's day; 0 for none
    // The Number cell: a check number written plainly (digits, no leading
    // zero) as its value, anything else as a text of the store.
    qint32 checkNumber = -1;
    quint32 number = 0;
    quint32 payee = 0;
    quint32 category = 0;
    quint32 debitText = 0; // a text of the store, or kValueText
    quint32 creditText = 0;
    qint8 debitTag = NoTag;
    qint8 creditTag = NoTag;
    // The memo: its place among the store's memo texts (see SetMemo).
    quint32 memoBlock = 0;
    quint32 memoAt = 0;
    quint32 memoSize = 0;
    qint8 status = 0;    // 1 cleared (a ticked box), 2 reconciled ("R"), else an unticked box
    bool walked = false; // balance and cleared hold the row's balances
    // The row is the other side of a transfer into the account (its status
    // the transaction's Status2), not the transaction's own row or a split line.
    bool otherSide = false;
};

// The rows of a register list in compact form (see ListRowStore): the list
// makes each cell from its row's record when it shows or reads it. Also keeps
// the account's balance at the end of every day as last read, so that the
// balance columns can be walked again after a sort without asking the file.
class RegisterRowStore final : public ListRowStore
{
public:
    // Where each register column sits in the list (0-based).
    struct Columns
    {
        int date = 0;
        int number = 1;
        int payee = 2;
        int debit = 3;
        int credit = 4;
        int category = 5;
        int memo = 6;
        int balance = 7;
        int cleared = 8;
        int clearedBalance = 9;
    };

    struct DayBalance
    {
        int day;         // RegisterDayKey
        qint64 balance;  // after the day's last entry (raw Money)
        qint64 cleared;
    };
    // An account's balances by day, as the balance columns are walked from.
    struct Balances
    {
        int account = -1;
        std::vector<DayBalance> days; // ascending
        qint64 opening = 0;           // before the first day
        qint64 openingCleared = 0;
        qint64 total = 0; // over every entry, with and without a day
        qint64 totalCleared = 0;
    };

    // The store behind a list's model: made and set there when it holds none.
    static RegisterRowStore &Of(ListBoxModel &model);
    // The store behind a list's model, or none.
    static RegisterRowStore *Find(const ListBoxModel &model);

    void SetColumns(const Columns &columns) { m_columns = columns; }
    const Columns &ColumnsOf() const { return m_columns; }
    // How balances are written: the text of a raw Money value. The format
    // writes numbers: its texts hold only characters that its texts of large
    // positive and negative values with every digit hold (ContainsTest skips
    // the balances for a search text with any other character).
    void SetBalanceFormat(std::function<QString(qint64 raw)> format)
    {
        m_balanceFormat = std::move(format);
        m_written[0].written = m_written[1].written = false;
    }
    // How an amount cell of kValueText writes its value; numbers only, as
    // the balance format.
    void SetAmountFormat(std::function<QString(double value)> format) { m_amountFormat = std::move(format); }
    // The text of an amount cell: a text of the store or the value written.
    QString AmountText(quint32 text, const RegisterRecord &record) const
    {
        if (text == RegisterRecord::kValueText)
            return m_amountFormat ? m_amountFormat(record.value) : QString();
        return m_texts[text];
    }
    // The last two texts are kept: a balance often stands over several rows
    // (the cleared one over every uncleared row).
    QString BalanceText(qint64 raw) const;

    int Add(RegisterRecord record);
    RegisterRecord &Record(int record) { return m_chunks[std::size_t(record / kChunk)][record % kChunk]; }
    const RegisterRecord &Record(int record) const { return m_chunks[std::size_t(record / kChunk)][record % kChunk]; }

    // The number of a text, kept once; 0 for the empty text.
    quint32 Text(const QString &text);
    // The Number cell's text of a record.
    QString NumberText(const RegisterRecord &record) const
    {
        return record.checkNumber >= 0 ? QString::number(record.checkNumber) : m_texts[record.number];
    }
    const QString &TextAt(quint32 index) const { return m_texts[index]; }
    qsizetype TextCount() const { return m_texts.size(); }
    // A record's memo is kept with the other memos, one after the other in
    // blocks that never move, instead of in a text of its own.
    void SetMemo(RegisterRecord &record, QStringView memo);
    QStringView Memo(const RegisterRecord &record) const
    {
        if (record.memoSize == 0)
            return {};
        return QStringView(m_memos[record.memoBlock].get() + record.memoAt, qsizetype(record.memoSize));
    }
    // A day as shown and as its tag reads.
    bool HasDay(int day) const { return m_days.contains(day); }
    void SetDayTexts(int day, const QString &shown, const QString &sql) { m_days.insert(day, {shown, sql}); }

    void SetBalances(Balances balances)
    {
        m_balances = std::move(balances);
        m_dayChanges.clear();
    }
    const std::optional<Balances> &DayBalances() const { return m_balances; }
    std::optional<Balances> &DayBalances() { return m_balances; }

    // What rows written again since the balances by day were read changed
    // the account's movement by, day by day (amount and cleared amount, raw
    // Money; day 0 for rows of no day): the balances by day are moved by it
    // rather than read again.
    struct DayChange
    {
        qint64 amount = 0;
        qint64 cleared = 0;
    };
    void NoteDayChange(int day, qint64 amount, qint64 cleared)
    {
        DayChange &change = m_dayChanges[day];
        change.amount += amount;
        change.cleared += cleared;
    }
    const std::map<int, DayChange> &DayChanges() const { return m_dayChanges; }
    void ForgetDayChanges() { m_dayChanges.clear(); }
    // Whether every entry the balances count that has a day has its row in
    // the list, so that the rows of a transaction are all it ever added.
    bool Complete() const { return m_complete; }
    void SetComplete(bool complete) { m_complete = complete; }
    void RowsDropped() override { m_complete = false; }

    // Which records stand in the list for a transaction, kept from the first
    // time it is asked (IndexRows, with the list's rows as they are then) as
    // rows come and go: a refresh after an edit finds the rows of the
    // transaction without looking at every row.
    bool Indexed() const { return m_indexed; }
    void IndexRows(const ListBoxModel &model);
    std::vector<int> RecordsOfTransaction(qint64 transactionId) const;
    void RowEntered(int record) override;
    void RowLeft(int record) override;
    // A tick in the cleared column's box is the record's status (cleared or
    // not); a reconciled record has no box.
    bool SetCheck(int record, int column, qint8 check) override;

    ListCell MakeCell(int record, int column) const override;
    // Tests the record's values: the texts rows share are tested once here,
    // the memo, check number and balances row by row.
    std::function<bool(int record)> ContainsTest(int columns, const QString &text) const override;
    // Whether that test may find a row by its balances, which move with the
    // rows before it: only for a text that a written balance can hold.
    bool SearchReadsBalances(int columns, const QString &text) const;
    void Clear() override;

private:
    // Records in blocks that never move: a growing register is not copied.
    static constexpr int kChunk = 4096;
    Columns m_columns;
    std::vector<std::vector<RegisterRecord>> m_chunks;
    int m_count = 0;
    QVector<QString> m_texts{QString()};
    static constexpr quint32 kMemoBlock = 32768; // characters
    std::vector<std::unique_ptr<char16_t[]>> m_memos;
    quint32 m_memoCurrent = 0; // the block the next short memo goes into
    quint32 m_memoFree = 0;    // characters left there
    QHash<QString, quint32> m_textIndex;
    QHash<int, std::pair<QString, QString>> m_days;
    std::optional<Balances> m_balances;
    std::map<int, DayChange> m_dayChanges;
    bool m_complete = false;
    // The index of records by transaction: open addressing on the
    // transaction id, a slot holding a record, kEmpty or kGone.
    static constexpr int kEmpty = -1;
    static constexpr int kGone = -2;
    std::size_t SlotOf(qint64 transactionId) const;
    void IndexRecord(int record);
    void GrowIndex();
    std::vector<int> m_slots;
    std::size_t m_slotsTaken = 0; // records and gone slots
    bool m_indexed = false;
    std::function<QString(qint64)> m_balanceFormat;
    std::function<QString(double)> m_amountFormat;
    struct WrittenBalance
    {
        qint64 raw = 0;
        QString text;
        bool written = false;
    };
    mutable WrittenBalance m_written[2];
    mutable int m_olderWritten = 0;
};
