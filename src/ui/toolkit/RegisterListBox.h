#pragma once

#include "ui/toolkit/RegisterListLayout.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QString>
#include <QVector>

#include <limits>
#include <optional>
#include <tuple>
#include <vector>

// Where a row stands in the one order of a register's rows: by the value of
// the sorted column, then by its day, deposits before withdrawals on one
// day, then by its transaction and split line, so that no two rows tie and
// no order is left over from an earlier sort. Read ascending; a descending
// sort is its exact reverse. In the Number column the empty text comes
// first, then the texts that read as numbers by their value, then every
// other text without regard to case.
struct RegisterRowKey
{
    enum Kind : qint8 { Whole, Real, Text, NumberOrText };
    Kind kind = Text;
    qint8 rank = 0;        // Whole: 1 for a value that is neither day nor status, compared by its text
    bool isNumber = false; // NumberOrText: the text reads as a number (real holds it)
    qint64 whole = 0;      // a day or a status
    double real = 0;       // an amount, or a check number
    QString text;          // a text folded for a comparison without regard to case
    int day = 0;           // RegisterDayKey; 0 for none
    bool withdrawal = false;
    qint64 id = std::numeric_limits<qint64>::max(); // a row that names no transaction goes last
    qint64 split = -1;
};

// The one order of a register's rows, for one column: the build's sort,
// every heading click, every row put back after an edit and the balance walk
// (the order by date, oldest first) all take it from here. Works on the full
// list, rows hidden by a search included.
class RegisterRowOrder
{
public:
    RegisterRowOrder(const ListBoxModel &model, int column, const RegisterListLayout &layout);
    ~RegisterRowOrder();
    RegisterRowOrder(const RegisterRowOrder &) = delete;
    RegisterRowOrder &operator=(const RegisterRowOrder &) = delete;

    // The key of a row of the list (its index in the full list).
    RegisterRowKey KeyOfRow(int fullIndex) const;
    // The key of a record of the list's row store that is not in the list yet.
    RegisterRowKey KeyOfRecord(int record) const;
    // -1, 0 or 1: whether a goes before, with or after b in ascending order.
    static int Compare(const RegisterRowKey &a, const RegisterRowKey &b);
    // Puts the rows numbered in rows (full indexes) into this order: from
    // keys of plain numbers made for the sort and held side by side, texts
    // by their rank among the texts, so that no comparison reads a row.
    // Rows the order cannot tell apart keep the order they came in. The
    // result is what a stable sort by Compare of the rows' keys gives:
    // PlaceOf puts a changed row back by Compare into a list this sorted,
    // and the balance walk walks it, so a sort key that reads a value
    // otherwise than KeyOf does breaks both.
    void Sort(QVector<int> &rows, Qt::SortOrder order) const;
    // Where in the full list a row of this key goes, the list standing in this order.
    int PlaceOf(const RegisterRowKey &key, Qt::SortOrder order) const;

private:
    // Where a row stands in the walk's order: its day, deposits first, its
    // transaction and split line.
    struct Walk
    {
        int day;
        bool withdrawal;
        qint64 id;
        qint64 split;
        auto Order() const { return std::tie(day, withdrawal, id, split); }
    };
    Walk WalkOf(int fullIndex) const;
    // Puts rows into the walk's order; rows of one place there as they came
    // when ascending, else the other way round.
    void SortByWalk(QVector<int> &rows, bool ascending) const;
    // Puts rows standing in the walk's order into this order; false, with
    // the rows as they were, when a value does not fit in a Value.
    template <class Value>
    bool SortByValues(QVector<int> &rows, bool ascending) const;
    bool TextReadsAsNumber(quint32 text, double &value) const;
    // From the record when given, else from the cells of the list's row
    // fullIndex, or of the store's record when fullIndex is -1.
    RegisterRowKey KeyOf(const RegisterRecord *record, int fullIndex, int storeRecord) const;
    const QString &FoldedStoreText(quint32 text) const;

    const ListBoxModel &m_model;
    int m_column;
    int m_date;
    int m_number;
    int m_debit;
    int m_credit;
    int m_cleared;
    const RegisterRowStore *m_store;
    // The store's columns agree with the layout: compact rows are read from their records.
    bool m_records = false;
    mutable std::vector<QString> m_folded;
    mutable std::vector<bool> m_foldedDone;
    // Per text of the store: whether it reads as a number, and which (-1 not asked yet).
    mutable std::vector<qint8> m_textNumber;
    mutable std::vector<double> m_textValue;
};

// The list of an account register. Amounts and balances are drawn in the
// withdrawal or deposit colour and style, check numbers in theirs; sorting
// orders the rows by RegisterRowOrder: date and status by their tags,
// amounts numerically, numbers as numbers, other columns by their text
// without regard to case.
//
// Cells as the register filling writes them: Date tag "yyyy-MM-dd"; Debit text
// the negative amount, tag the signed amount (0 on a deposit row); Credit text
// empty on a withdrawal row, tag the deposit (0 on a withdrawal row); Cleared
// tag "R", "C" or empty.
class RegisterListBox : public ThemedListBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterListBox)

public:
    explicit RegisterListBox(QWidget *parent = nullptr);
    ~RegisterListBox() override;

    // The owner's text handler runs after the register colours were set; it may
    // change the settings but cannot take over drawing the text.
    using RegisterTextHandler = std::function<void(CellPaint &cell)>;
    void SetRegisterTextPaintHandler(RegisterTextHandler handler) { m_registerText = std::move(handler); }

    // Where the columns are and how they are coloured; by default the user's preferences.
    void SetLayoutSource(std::function<RegisterListLayout()> source) { m_layoutSource = std::move(source); }
    RegisterListLayout Layout() const;

    // A check number, as the register colours and sorts it: a plain decimal number.
    static bool ReadsAsNumber(const QString &text, double *value = nullptr);

protected:
    bool CellTextPaint(CellPaint &cell) override;
    bool CompareRows(int row1, int row2, int column, int &result) override;
    // The same order from keys made once per row and sort: a day, a status,
    // an amount, a number or a case-folded text.
    bool SortRowsByKeys(int column, Qt::SortOrder order, QVector<int> &rows) override;
    void SortStarting() override;
    void SortFinished() override;

private:
    RegisterTextHandler m_registerText;
    std::function<RegisterListLayout()> m_layoutSource;
    std::optional<RegisterListLayout> m_sortLayout; // read once per sort
};
