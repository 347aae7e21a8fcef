#pragma once

#include "ui/toolkit/RegisterListLayout.h"

#include <QString>
#include <QVector>

#include <functional>
#include <limits>
#include <tuple>
#include <vector>

class ListBoxModel;
class QCollator;
class RegisterRowStore;
struct RegisterRecord;

// Where a row stands in the one order of a register's rows: by the value of
// the sorted column, then by its day, deposits before withdrawals on one
// day, then by its transaction and split line, so that no two rows tie and
// no order is left over from an earlier sort. Read ascending; a descending
// sort is its exact reverse. In the Number column the empty text comes
// first, then the texts that read as numbers by their value, then every
// other text. Texts are compared by the locale's alphabet without regard to
// case; texts it does not tell apart go by the day and the rest.
struct RegisterRowKey
{
    enum Kind : qint8 { Whole, Real, Text, NumberOrText };
    Kind kind = Text;
    qint8 rank = 0;        // Whole: 1 for a value that is neither day nor status, compared by its text
    bool isNumber = false; // NumberOrText: the text reads as a number (real holds it)
    qint64 whole = 0;      // a day or a status
    double real = 0;       // an amount, or a check number
    QString text;          // a text, compared by TextCollator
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

    // The alphabet every text of the order is compared by: the default
    // locale's collation, without regard to case; CompareTexts answers -1,
    // 0 or 1 by it (in the C locale, which has no alphabet, by code units
    // without regard to case).
    static const QCollator &TextCollator();
    // A check number, as the Number column sorts it (and the register
    // colours it): a plain decimal number, blanks around it allowed.
    static bool ReadsAsNumber(const QString &text, double *value = nullptr);
    static int CompareTexts(const QString &a, const QString &b);
    // Each of count texts' rank in that alphabet: 0 for the first, one more
    // for each text that follows a smaller one; texts it does not tell apart
    // share a rank. Each distinct text is collated once.
    static std::vector<quint32> RankTexts(std::size_t count, const std::function<QStringView(quint32)> &textOf);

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
    // Per text of the store: whether it reads as a number, and which (-1 not asked yet).
    mutable std::vector<qint8> m_textNumber;
    mutable std::vector<double> m_textValue;
};
