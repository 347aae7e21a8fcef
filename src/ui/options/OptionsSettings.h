#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

// What the preferences dialog shows and stores, without its widgets: the
// values it copies in and out of the Preferences module, the register column
// order as rows, and the reading of a typed font size.
namespace OptionsSettings {

// The font sizes the lists can show: below 6 points the rows (twice the size
// high) no longer fit their text legibly, above 72 a register row would be
// taller than a quarter of a small screen.
constexpr int kMinFontSize = 6;
constexpr int kMaxFontSize = 72;

// A typed size as a whole number of points: the leading number of the text,
// rounded ("12.6" gives 13, "14 pt" gives 14), kept within the bounds above.
// Text without a leading number gives the smallest size.
int ReadFontSize(const QString &text);

// The register's nine columns by the texts their rows show, in the order the
// rows are listed when two columns claim the same list column.
const QStringList &ColumnNames();

// The column-order rows as the dialog lists them: the names left to right, the
// row of the sort column (-1: none) and whether the sort is on Amount's
// credit half, which has no row of its own.
struct ColumnRows
{
    QStringList names;
    int sortRow = -1;
    bool sortOnCredit = false;
};

// The rows of the register columns as the preferences place them now.
ColumnRows ColumnRowsFromPreferences();

// Every value the dialog stores. The nine column positions follow ColumnNames().
struct Values
{
    int appTextColor = 0;
    int backColor = 0;
    int backColor2 = 0;
    int depositColor = 0;
    int withdrawalColor = 0;
    int checkNumberColor = 0;
    int gridFontSize = 0;
    int checkFontSize = 0;
    bool showNetWorth = false;
    bool rememberLastTransactionDate = false;
    bool showCashFlow = false;
    QString dataFolderPath;
    QString backupFolderPath;
    int cashFlowTxRange = 0;
    QDate cashFlowStart;
    QDate cashFlowEnd;
    bool withdrawalBold = false;
    bool withdrawalItalic = false;
    bool depositBold = false;
    bool depositItalic = false;
    bool checkNumberBold = false;
    bool checkNumberItalic = false;
    std::array<int, 9> columnPositions{};
    int sortColumn = 1;
    bool transactionForm = false;
    bool showBalances = false;

    static Values FromPreferences();
    // Puts every value into the Preferences module; writes no file.
    void Assign() const;
    // Takes the column order of the rows and the sort column that follows its
    // column to its new place. Rows that are not the nine columns, each once,
    // change nothing and give false.
    bool SetColumnOrder(const ColumnRows &rows);
};

} // namespace OptionsSettings
