#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

// Every user setting of the program, as plain module properties that the
// windows read when they open or paint and assign when the user changes
// something. Nothing reaches the preferences file before the next
// SaveOptions, except keys written one by one through SavePref.
//
// Colours are 24-bit RGB integers: red in bits 16-23, green 8-15, blue 0-7.
// The value NotStored (-999999999) in a geometry or splitter setting means the
// window keeps its designed size, position or splitter place.
namespace Preferences {

constexpr int NotStored = -999999999;

constexpr int Rgb(int red, int green, int blue)
{
    return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}
constexpr int Red(int colour) { return (colour >> 16) & 0xFF; }
constexpr int Green(int colour) { return (colour >> 8) & 0xFF; }
constexpr int Blue(int colour) { return colour & 0xFF; }

// ---- Colours and type styles ----
inline int AppTextColor = Rgb(0, 0, 0);
inline int WithdrawalColor = Rgb(128, 0, 0);
inline int DepositColor = Rgb(0, 128, 128);
inline int CheckNumberColor = Rgb(128, 0, 0);
inline int BackColor = Rgb(255, 255, 255);
inline int BackColor2 = Rgb(241, 244, 247);
// Warning colour of the overview page; set at start, never stored.
inline int NoticeColor = Rgb(241, 141, 5);
inline int GridFontSize = 12;
inline int CheckFontSize = 9;
inline bool WithdrawalBold = false;
inline bool WithdrawalItalic = false;
inline bool DepositBold = false;
inline bool DepositItalic = false;
inline bool CheckNumberBold = false;
inline bool CheckNumberItalic = false;

// ---- Register ----
inline int DateColumnWidth = 106;
inline int NumberColumnWidth = 85;
inline int PayeeColumnWidth = 114;
inline int CategoryColumnWidth = 144;
inline int AmountColumnWidth = 76;
inline int CreditColumnWidth = 76;
inline int ClearedColumnWidth = 32;
inline int MemoColumnWidth = 184;
inline int BalanceColumnWidth = 88;
inline int ClearedBalanceColumnWidth = 88;
inline int SortColumn = 1;
inline bool SortBackwards = true;
inline bool HideReconciled = false;

// Stored positions (1 to 9) of the nine register fields in the user's order.
// Read list columns through the accessors below, not these fields.
inline int mDateColumnIndex = 1;
inline int mNumberColumnIndex = 2;
inline int mPayeeColumnIndex = 3;
inline int mAmountColumnIndex = 4;
inline int mCategoryColumnIndex = 5;
inline int mMemoColumnIndex = 6;
inline int mBalanceColumnIndex = 7;
inline int mClearedColumnIndex = 8;
inline int mClearedBalanceColumnIndex = 9;

// The 1-based register list column of each field. Amount takes two adjacent
// list columns, debits then credits, so every field stored after Amount sits
// one list column further right. The setters store the position unchanged.
int DateColumnIndex();
int NumberColumnIndex();
int PayeeColumnIndex();
int AmountColumnIndex();
int CategoryColumnIndex();
int MemoColumnIndex();
int BalanceColumnIndex();
int ClearedColumnIndex();
int ClearedBalanceColumnIndex();
void SetDateColumnIndex(int position);
void SetNumberColumnIndex(int position);
void SetPayeeColumnIndex(int position);
void SetAmountColumnIndex(int position);
void SetCategoryColumnIndex(int position);
void SetMemoColumnIndex(int position);
void SetBalanceColumnIndex(int position);
void SetClearedColumnIndex(int position);
void SetClearedBalanceColumnIndex(int position);
// Puts the nine stored positions back to Date, Number, Payee, Amount,
// Category, Memo, Balance, Cleared, ClearedBalance.
void SetDefaultColumnOrder();
// Whether the nine stored positions are each of 1 to 9 exactly once.
bool ColumnOrderIsPermutation();

// ---- Date ranges (TxRangeKind codes; null dates mean "not set") ----
inline int TxRange = 0;
inline QDate TxRangeStartDate;
inline QDate TxRangeEndDate;
inline int BudgetTxRange = 1;
inline QDate BudgetTxRangeStartDate;
inline QDate BudgetTxRangeEndDate;
inline int CashFlowTxRange = 1;
inline QDate CashFlowTxRangeStartDate;
inline QDate CashFlowTxRangeEndDate;

// ---- Window geometry ----
inline int Width = NotStored;
inline int Height = NotStored;
inline int X = NotStored;
inline int Y = NotStored;
inline bool Maximized = false;
inline int SplitterPos = NotStored;
inline int HomeHorizontalSplitterPos = NotStored;
inline int HomeVerticalSplitterPos = NotStored;
inline int NotesWindowLeft = 0;
inline int NotesWindowTop = 0;
inline int NotesWindowWidth = 400;
inline int NotesWindowHeight = 400;
inline int ReconcileWindowLeft = 0;
inline int ReconcileWindowTop = 0;
inline int ReconcileWindowWidth = 903;
inline int ReconcileWindowHeight = 600;
inline bool ReconcileWindowMaximized = false;
inline int ReportWindowLeft = 0;
inline int ReportWindowTop = 0;
inline int ReportWindowWidth = 933;
inline int ReportWindowHeight = 600;
inline bool ReportWindowMaximized = false;

// ---- Sidebar folders (true: open) ----
inline bool AccountsExpanded = true;
inline bool BankExpanded = true;
inline bool CreditCardsExpanded = true;
inline bool CashExpanded = true;
inline bool InvestmentsExpanded = true;
inline bool LoansExpanded = true;
inline bool OtherAssetsExpanded = true;
inline bool OtherLiabilitiesExpanded = true;
inline bool ClosedExpanded = false;
inline bool ReportsExpanded = true;

// ---- Check printing (positions in points) ----
inline int CheckType = 0; // 0 wallet, 1 standard
inline int ChecksFirstPage = 1;
inline bool CheckLandscape = false;
inline bool CheckAddress = false;
inline int WalletCheckDateLeft = 236;
inline int WalletCheckDateTop = 49;
inline int WalletCheckPayeeLeft = 47;
inline int WalletCheckPayeeTop = 78;
inline int WalletCheckAmountLeft = 345;
inline int WalletCheckAmountTop = 79;
inline int WalletCheckAmountTextLeft = 18;
inline int WalletCheckAmountTextTop = 102;
inline int WalletCheckMemoLeft = 33;
inline int WalletCheckMemoTop = 160;
inline int WalletCheckBottomMargin = 53;
inline int WalletCheckPayeeAddressLeft = 47;
inline int WalletCheckPayeeAddressTop = 128;
inline int StandardCheckDateLeft = 506;
inline int StandardCheckDateTop = 66;
inline int StandardCheckPayeeLeft = 73;
inline int StandardCheckPayeeTop = 102;
inline int StandardCheckAmountLeft = 506;
inline int StandardCheckAmountTop = 103;
inline int StandardCheckAmountTextLeft = 24;
inline int StandardCheckAmountTextTop = 127;
inline int StandardCheckMemoLeft = 48;
inline int StandardCheckMemoTop = 214;
inline int StandardCheckBottomMargin = 49;
inline int StandardCheckPayeeAddressLeft = 73;
inline int StandardCheckPayeeAddressTop = 157;

// ---- Files and folders (absolute paths; empty until start-up fills them) ----
inline QString DataFolderPath;
inline QString BackupFolderPath;

// ---- Entry and display flags ----
inline bool ShowNetWorth = true;
inline bool RememberLastTransactionDate = false;
inline bool ShowCashFlow = true;
inline bool TransactionForm = false;
inline bool ShowBalances = true;

// ---- Stored only: loaded and saved, applied by no window yet ----
inline int ReminderDateColumnWidth = 175;
inline int ReminderDescriptionColumnWidth = 180;
inline int ReminderDebitColumnWidth = 105;
inline int ReminderCreditColumnWidth = 105;
inline int ReminderStatusColumnWidth = 150;
inline int ReminderAccountColumnWidth = 150;
inline int ReminderMemoColumnWidth = 150;
inline int AccountNameColumnWidth = 270;
inline int AccountBalanceColumnWidth = 105;
inline int AccountClearedBalanceColumnWidth = 105;
inline int AccountStatusColumnWidth = 100;
inline int CategoryNameColumnWidth = 300;
inline int CategoryTypeColumnWidth = 200;
inline int PayeeNameColumnWidth = 300;
inline int PayeeAccountNumberColumnWidth = 150;
inline int PayeePhoneColumnWidth = 150;
inline int PayeeWebsiteColumnWidth = 250;
inline int BudgetAmountColumnWidth = 200;
inline int BudgetToFromColumnWidth = 42;
inline int BudgetCategoryColumnWidth = 170;
inline int BudgetActualColumnWidth = 105;
inline int BudgetDifferenceColumnWidth = 105;
inline int CashFlowDateColumnWidth = 118;
inline int CashFlowPayeeColumnWidth = 125;
inline int CashFlowAmountColumnWidth = 90;

// The printer set-up of this run, in the printing platform's own text; never stored.
inline QString PrinterSettings;

// Assigns the default of every stored setting in one block (plus NoticeColor
// and the register column order). The centred window positions are worked out
// from the main screen's available size given here.
void AssignDefaults(int availableWidth, int availableHeight);

// Reads every key of the preferences file into its property; a key the file
// lacks, or whose text does not convert, keeps the property's value. Stored
// column positions that are not a permutation of 1 to 9 fall back to the
// default order.
void LoadOptions();
// Writes every key in its fixed order, in one atomic replacement of the file
// that keeps unknown lines where they stand. Date keys whose property holds no
// date are not written. Never throws; a failed write leaves the old file and
// answers false.
bool SaveOptions();

// ---- The preferences file ----

// ".../Vantrel Coinquill Prefs" in the user's configuration location, or
// empty when the platform gives no such location.
QString PreferencesFilePath();

// The value of the key as the file holds it (possibly empty text), or nothing
// when the file is missing, unreadable or has no line for the key.
std::optional<QString> GetPreff(const QString &key);
// Writes one key: the first line of the key changes, or a new line is added at
// the end; every other line stays as it is. The value is a QString, an int,
// a bool, a QDate or a QColor (written in the colour text form). Answers false
// (the file untouched) when the file cannot be read or replaced, or the value
// holds a line end.
bool PutPreff(const QString &key, const QVariant &value);
std::optional<QString> LoadPref(const QString &key);
void SavePref(const QString &key, const QVariant &value);

// Text forms of the stored values, and their readers (nothing when the text is
// not in the form written).
QString ColourText(int colour); // "#RRGGBB"
std::optional<int> ParseColour(const QString &text);
QString BoolText(bool value); // "true" / "false"
std::optional<bool> ParseBool(const QString &text);
std::optional<int> ParseInt(const QString &text);
std::optional<QDate> ParseSqlDate(const QString &text);

} // namespace Preferences
