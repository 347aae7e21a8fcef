/*
 * Moves the preferences into a Values copy for editing and back again, so nothing in Preferences
 * changes before Assign. Two numberings of the columns meet here: positions 1 to 9, one for each
 * column, and register list columns 1 to 10, where Amount takes two. ColumnRowsFromPreferences
 * turns list columns into rows, and SetColumnOrder turns edited rows back into positions and a
 * sort column. Columns are matched by their text in ColumnNames(), whose order the access table
 * and kAmount share.
 */
#include "ui/options/OptionsSettings.h"

#include "prefs/Preferences.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace OptionsSettings {

namespace {

// Position getters and setters of the nine columns, in ColumnNames() order.
struct ColumnAccess
{
    // listColumn is compared with register list columns 1 to 10. stored is the raw position, which
    // FromPreferences reads and Assign passes back through set; mixing the two would shift the
    // columns right of Amount on each load and save.
    int (*listColumn)();
    void (*set)(int);
    int *stored;
};

const std::array<ColumnAccess, 9> &columns()
{
    static const std::array<ColumnAccess, 9> table = {{
        {&Preferences::DateColumnIndex, &Preferences::SetDateColumnIndex, &Preferences::mDateColumnIndex},
        {&Preferences::NumberColumnIndex, &Preferences::SetNumberColumnIndex, &Preferences::mNumberColumnIndex},
        {&Preferences::PayeeColumnIndex, &Preferences::SetPayeeColumnIndex, &Preferences::mPayeeColumnIndex},
        {&Preferences::CategoryColumnIndex, &Preferences::SetCategoryColumnIndex, &Preferences::mCategoryColumnIndex},
        {&Preferences::AmountColumnIndex, &Preferences::SetAmountColumnIndex, &Preferences::mAmountColumnIndex},
        {&Preferences::MemoColumnIndex, &Preferences::SetMemoColumnIndex, &Preferences::mMemoColumnIndex},
        {&Preferences::BalanceColumnIndex, &Preferences::SetBalanceColumnIndex, &Preferences::mBalanceColumnIndex},
        {&Preferences::ClearedColumnIndex, &Preferences::SetClearedColumnIndex, &Preferences::mClearedColumnIndex},
        {&Preferences::ClearedBalanceColumnIndex, &Preferences::SetClearedBalanceColumnIndex,
         &Preferences::mClearedBalanceColumnIndex},
    }};
    return table;
}

constexpr int kAmount = 4; // index of "Amount" in ColumnNames()

} // namespace

// Reads the number at the start of the text and ignores what follows: "12.6 pt" gives 12.6, which
// rounds to 13 before the limits apply. Text with no leading number, empty text included, gives
// the smallest size.
int ReadFontSize(const QString &text)
{
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
    const auto match = leadingNumber.match(text);
    if (!match.hasMatch())
        return kMinFontSize;
    const double value = std::round(match.captured(1).toDouble());
    // The clamp works on the double, so a number too large for an int is already within the limits
    // when it is cast.
    return static_cast<int>(std::clamp(value, double(kMinFontSize), double(kMaxFontSize)));
}

// The entries must stay unique and in the order of columns(): rows are found again by their text,
// and the index found here is used for the positions.
const QStringList &ColumnNames()
{
    static const QStringList names = {QStringLiteral("Date"),   QStringLiteral("#"),       QStringLiteral("Payee"),
                                      QStringLiteral("Category"), QStringLiteral("Amount"), QStringLiteral("Memo"),
                                      QStringLiteral("Balance"), QStringLiteral("C"),      QStringLiteral("Cleared Bal")};
    return names;
}

ColumnRows ColumnRowsFromPreferences()
{
    ColumnRows rows;
    // A list column number that two columns claim goes to the first of them;
    // the other gets no row, and keeps its position when the rows are stored.
    for (int listColumn = 1; listColumn <= 10; ++listColumn) {
        for (int i = 0; i < 9; ++i) {
            // With Amount at list column 5, number 6 is its credit half and matches no column, so
            // ten numbers give nine rows.
            if (columns()[size_t(i)].listColumn() == listColumn) {
                rows.names << ColumnNames()[i];
                break;
            }
        }
    }
    // The sort column is a register list column, where Amount counts twice;
    // its credit half has no row, so it marks Amount's row and remembers the half.
    const int sort = Preferences::SortColumn;
    for (int i = 0; i < 9; ++i) {
        if (columns()[size_t(i)].listColumn() == sort) {
            rows.sortRow = int(rows.names.indexOf(ColumnNames()[i]));
            break;
        }
    }
    // Reached when no column starts at the sort number. With Amount at 5, a sort column of 6 marks
    // Amount's row and sets sortOnCredit.
    if (rows.sortRow < 0 && sort == Preferences::AmountColumnIndex() + 1) {
        rows.sortRow = int(rows.names.indexOf(ColumnNames()[kAmount]));
        rows.sortOnCredit = rows.sortRow >= 0;
    }
    return rows;
}

// Takes a snapshot, column positions included, that can be edited or discarded without touching
// Preferences.
Values Values::FromPreferences()
{
    Values v;
    v.appTextColor = Preferences::AppTextColor;
    v.backColor = Preferences::BackColor;
    v.backColor2 = Preferences::BackColor2;
    v.depositColor = Preferences::DepositColor;
    v.withdrawalColor = Preferences::WithdrawalColor;
    v.checkNumberColor = Preferences::CheckNumberColor;
    v.gridFontSize = Preferences::GridFontSize;
    v.checkFontSize = Preferences::CheckFontSize;
    v.showNetWorth = Preferences::ShowNetWorth;
    v.rememberLastTransactionDate = Preferences::RememberLastTransactionDate;
    v.showCashFlow = Preferences::ShowCashFlow;
    v.dataFolderPath = Preferences::DataFolderPath;
    v.backupFolderPath = Preferences::BackupFolderPath;
    v.cashFlowTxRange = Preferences::CashFlowTxRange;
    v.cashFlowStart = Preferences::CashFlowTxRangeStartDate;
    v.cashFlowEnd = Preferences::CashFlowTxRangeEndDate;
    v.withdrawalBold = Preferences::WithdrawalBold;
    v.withdrawalItalic = Preferences::WithdrawalItalic;
    v.depositBold = Preferences::DepositBold;
    v.depositItalic = Preferences::DepositItalic;
    v.checkNumberBold = Preferences::CheckNumberBold;
    v.checkNumberItalic = Preferences::CheckNumberItalic;
    for (size_t i = 0; i < 9; ++i)
        v.columnPositions[i] = *columns()[i].stored;
    v.sortColumn = Preferences::SortColumn;
    v.transactionForm = Preferences::TransactionForm;
    v.showBalances = Preferences::ShowBalances;
    return v;
}

// Writes every value back, changed or not, so the object should come from FromPreferences first; a
// field left unset would overwrite its preference.
void Values::Assign() const
{
    Preferences::AppTextColor = appTextColor;
    Preferences::BackColor = backColor;
    Preferences::BackColor2 = backColor2;
    Preferences::DepositColor = depositColor;
    Preferences::WithdrawalColor = withdrawalColor;
    Preferences::CheckNumberColor = checkNumberColor;
    Preferences::GridFontSize = gridFontSize;
    Preferences::CheckFontSize = checkFontSize;
    Preferences::ShowNetWorth = showNetWorth;
    Preferences::RememberLastTransactionDate = rememberLastTransactionDate;
    Preferences::ShowCashFlow = showCashFlow;
    Preferences::DataFolderPath = dataFolderPath;
    Preferences::BackupFolderPath = backupFolderPath;
    Preferences::CashFlowTxRange = cashFlowTxRange;
    Preferences::CashFlowTxRangeStartDate = cashFlowStart;
    Preferences::CashFlowTxRangeEndDate = cashFlowEnd;
    Preferences::WithdrawalBold = withdrawalBold;
    Preferences::WithdrawalItalic = withdrawalItalic;
    Preferences::DepositBold = depositBold;
    Preferences::DepositItalic = depositItalic;
    Preferences::CheckNumberBold = checkNumberBold;
    Preferences::CheckNumberItalic = checkNumberItalic;
    // Positions go through the setters, although FromPreferences reads the stored fields directly.
    for (size_t i = 0; i < 9; ++i)
        columns()[i].set(columnPositions[i]);
    Preferences::SortColumn = sortColumn;
    Preferences::TransactionForm = transactionForm;
    Preferences::ShowBalances = showBalances;
}

// Takes the order only when the rows name each of the nine columns exactly once. On false, the
// positions and the sort column stay as they were.
bool Values::SetColumnOrder(const ColumnRows &rows)
{
    std::array<int, 9> positions{};
    if (rows.names.size() != 9)
        return false;
    for (int row = 0; row < 9; ++row) {
        const qsizetype column = ColumnNames().indexOf(rows.names[row]);
        // Positions start at 1, so 0 means not placed yet and any other value shows a name that
        // came twice.
        if (column < 0 || positions[size_t(column)] != 0)
            return false;
        positions[size_t(column)] = row + 1;
    }
    columnPositions = positions;
    // Without a valid sort row the new order still counts, and sortColumn keeps its number.
    if (rows.sortRow < 0 || rows.sortRow >= 9)
        return true;
    // Back to a register list column: everything right of Amount's two
    // columns stands one further right than its row.
    const int position = rows.sortRow + 1;
    // With Amount in position 5, sorting on row index 5 (position 6) gives list column 7, and on
    // row index 2 gives 3. Amount itself gives 5 for debits or 6 for credits, which
    // ColumnRowsFromPreferences reads back as the same row and half.
    const int amount = positions[kAmount];
    if (position == amount)
        sortColumn = rows.sortOnCredit ? amount + 1 : amount;
    else
        sortColumn = position > amount ? position + 1 : position;
    return true;
}

} // namespace OptionsSettings
