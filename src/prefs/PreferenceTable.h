#pragma once

// Every stored setting, once, in the order SaveOptions writes the keys. The
// module's properties, the key table that LoadOptions and SaveOptions walk and
// the values AssignDefaults gives are all made from these rows, so a new
// setting is one new row. The rows are of three forms:
//
//   SETTING(Kind, Property, "Key", default)    a Preferences property; AssignDefaults
//                                              gives it its default, which is also its
//                                              initial value
//   INITIAL(Kind, Property, "Key", initial)    a Preferences property that has only its
//                                              initial value: AssignDefaults leaves it
//   ELSEWHERE(Kind, Variable, "Key")           a variable another module declares and
//                                              owns, stored here under the key
//
// Kind is how the file holds the value: Colour (an Rgb integer as "#RRGGBB"),
// Int, Bool ("true" / "false"), Text, or Date ("yyyy-MM-dd"). A key the file
// lacks, or whose text does not convert, leaves the property as it is.
// Defaults may use Rgb and NotStored of Preferences.h.
//
// Expand the table with a macro for each form, then #undef them.
#define CQ_PREFERENCES(SETTING, INITIAL, ELSEWHERE)                                                                   \
    /* ---- Colours (Rgb integers) and type sizes ---- */                                                             \
    SETTING(Colour, AppTextColor, "TextColor", Rgb(0, 0, 0))                                                          \
    SETTING(Colour, WithdrawalColor, "WithdrawalColor", Rgb(128, 0, 0))                                               \
    SETTING(Colour, DepositColor, "DepositColor", Rgb(0, 128, 128))                                                   \
    SETTING(Colour, CheckNumberColor, "CheckNumberColor", Rgb(128, 0, 0))                                             \
    SETTING(Colour, BackColor, "BackColor", Rgb(255, 255, 255))                                                       \
    SETTING(Colour, BackColor2, "BackColor2", Rgb(241, 244, 247))                                                     \
    SETTING(Int, GridFontSize, "GridFontSize", 12)                                                                    \
    SETTING(Int, CheckFontSize, "CheckFontSize", 9)                                                                   \
    /* ---- Column widths of the register ---- */                                                                     \
    SETTING(Int, DateColumnWidth, "DateColumnWidth", 106)                                                             \
    SETTING(Int, NumberColumnWidth, "NumberColumnWidth", 85)                                                          \
    SETTING(Int, PayeeColumnWidth, "PayeeColumnWidth", 114)                                                           \
    SETTING(Int, CategoryColumnWidth, "CategoryColumnWidth", 144)                                                     \
    SETTING(Int, AmountColumnWidth, "AmountColumnWidth", 76)                                                          \
    SETTING(Int, CreditColumnWidth, "CreditColumnWidth", 76)                                                          \
    SETTING(Int, ClearedColumnWidth, "ClearedColumnWidth", 32)                                                        \
    SETTING(Int, MemoColumnWidth, "MemoColumnWidth", 184)                                                             \
    SETTING(Int, BalanceColumnWidth, "BalanceColumnWidth", 88)                                                        \
    SETTING(Int, ClearedBalanceColumnWidth, "ClearedBalanceColumnWidth", 88)                                          \
    /* ---- Column widths of other lists: loaded and saved, applied by no window yet ---- */                          \
    SETTING(Int, ReminderDateColumnWidth, "ReminderDateColumnWidth", 175)                                             \
    SETTING(Int, ReminderDescriptionColumnWidth, "ReminderDescriptionColumnWidth", 180)                               \
    SETTING(Int, ReminderDebitColumnWidth, "ReminderDebitColumnWidth", 105)                                           \
    SETTING(Int, ReminderCreditColumnWidth, "ReminderCreditColumnWidth", 105)                                         \
    SETTING(Int, ReminderStatusColumnWidth, "ReminderStatusColumnWidth", 150)                                         \
    SETTING(Int, ReminderAccountColumnWidth, "ReminderAccountColumnWidth", 150)                                       \
    SETTING(Int, ReminderMemoColumnWidth, "ReminderMemoColumnWidth", 150)                                             \
    SETTING(Int, AccountNameColumnWidth, "AccountNameColumnWidth", 270)                                               \
    SETTING(Int, AccountBalanceColumnWidth, "AccountBalanceColumnWidth", 105)                                         \
    SETTING(Int, AccountClearedBalanceColumnWidth, "AccountClearedBalanceColumnWidth", 105)                           \
    SETTING(Int, AccountStatusColumnWidth, "AccountStatusColumnWidth", 100)                                           \
    SETTING(Int, CategoryNameColumnWidth, "CategoryNameColumnWidth", 300)                                             \
    SETTING(Int, CategoryTypeColumnWidth, "CategoryTypeColumnWidth", 200)                                             \
    SETTING(Int, PayeeNameColumnWidth, "PayeeNameColumnWidth", 300)                                                   \
    SETTING(Int, PayeeAccountNumberColumnWidth, "PayeeAccountNumberColumnWidth", 150)                                 \
    SETTING(Int, PayeePhoneColumnWidth, "PayeePhoneColumnWidth", 150)                                                 \
    SETTING(Int, PayeeWebsiteColumnWidth, "PayeeWebsiteColumnWidth", 250)                                             \
    SETTING(Int, BudgetAmountColumnWidth, "BudgetAmountColumnWidth", 200)                                             \
    SETTING(Int, BudgetToFromColumnWidth, "BudgetToFromColumnWidth", 42)                                              \
    SETTING(Int, BudgetCategoryColumnWidth, "BudgetCategoryColumnWidth", 170)                                         \
    SETTING(Int, BudgetActualColumnWidth, "BudgetActualColumnWidth", 105)                                             \
    SETTING(Int, BudgetDifferenceColumnWidth, "BudgetDifferenceColumnWidth", 105)                                     \
    /* ---- Register order; the main window (NotStored: its designed size and place) ---- */                          \
    SETTING(Int, SortColumn, "SortColumn", 1)                                                                         \
    SETTING(Bool, SortBackwards, "SortBackwards", true)                                                               \
    SETTING(Bool, Maximized, "Maximized", false)                                                                      \
    SETTING(Int, Width, "Width", NotStored)                                                                           \
    SETTING(Int, Height, "Height", NotStored)                                                                         \
    SETTING(Int, X, "X", NotStored)                                                                                   \
    SETTING(Int, Y, "Y", NotStored)                                                                                   \
    /* ---- The last data file; date ranges (TxRangeKind codes; no date: not set) ---- */                             \
    ELSEWHERE(Text, App::LastFile, "LastFile")                                                                        \
    INITIAL(Date, TxRangeStartDate, "TxRangeStartDate", {})                                                           \
    INITIAL(Date, TxRangeEndDate, "TxRangeEndDate", {})                                                               \
    INITIAL(Date, BudgetTxRangeStartDate, "BudgetTxRangeStartDate", {})                                               \
    INITIAL(Date, BudgetTxRangeEndDate, "BudgetTxRangeEndDate", {})                                                   \
    SETTING(Int, TxRange, "TxRange", 0)                                                                               \
    SETTING(Int, BudgetTxRange, "BudgetTxRange", 1)                                                                   \
    /* ---- The notes window (its place is centred on the screen by AssignDefaults) ---- */                           \
    SETTING(Int, NotesWindowLeft, "NotesWindowLeft", 0)                                                               \
    SETTING(Int, NotesWindowTop, "NotesWindowTop", 0)                                                                 \
    SETTING(Int, NotesWindowWidth, "NotesWindowWidth", 400)                                                           \
    SETTING(Int, NotesWindowHeight, "NotesWindowHeight", 400)                                                         \
    /* ---- Entry and display flags; the remote file the data file came from ---- */                                  \
    SETTING(Bool, ShowNetWorth, "ShowNetWorth", true)                                                                 \
    SETTING(Bool, RememberLastTransactionDate, "RememberLastTransactionDate", false)                                  \
    ELSEWHERE(Text, App::RemoteFile, "RemoteFile")                                                                    \
    /* ---- Check printing (positions in points; CheckType 0 wallet, 1 standard) ---- */                              \
    SETTING(Int, StandardCheckDateLeft, "StandardCheckDateLeft", 506)                                                 \
    SETTING(Int, StandardCheckDateTop, "StandardCheckDateTop", 66)                                                    \
    SETTING(Int, StandardCheckPayeeLeft, "StandardCheckPayeeLeft", 73)                                                \
    SETTING(Int, StandardCheckPayeeTop, "StandardCheckPayeeTop", 102)                                                 \
    SETTING(Int, StandardCheckAmountLeft, "StandardCheckAmountLeft", 506)                                             \
    SETTING(Int, StandardCheckAmountTop, "StandardCheckAmountTop", 103)                                               \
    SETTING(Int, StandardCheckAmountTextLeft, "StandardCheckAmountTextLeft", 24)                                      \
    SETTING(Int, StandardCheckAmountTextTop, "StandardCheckAmountTextTop", 127)                                       \
    SETTING(Int, StandardCheckMemoLeft, "StandardCheckMemoLeft", 48)                                                  \
    SETTING(Int, StandardCheckMemoTop, "StandardCheckMemoTop", 214)                                                   \
    SETTING(Int, StandardCheckBottomMargin, "StandardCheckBottomMargin", 49)                                          \
    SETTING(Int, StandardCheckPayeeAddressLeft, "StandardCheckPayeeAddressLeft", 73)                                  \
    SETTING(Int, StandardCheckPayeeAddressTop, "StandardCheckPayeeAddressTop", 157)                                   \
    SETTING(Int, WalletCheckDateLeft, "WalletCheckDateLeft", 236)                                                     \
    SETTING(Int, WalletCheckDateTop, "WalletCheckDateTop", 49)                                                        \
    SETTING(Int, WalletCheckPayeeLeft, "WalletCheckPayeeLeft", 47)                                                    \
    SETTING(Int, WalletCheckPayeeTop, "WalletCheckPayeeTop", 78)                                                      \
    SETTING(Int, WalletCheckAmountLeft, "WalletCheckAmountLeft", 345)                                                 \
    SETTING(Int, WalletCheckAmountTop, "WalletCheckAmountTop", 79)                                                    \
    SETTING(Int, WalletCheckAmountTextLeft, "WalletCheckAmountTextLeft", 18)                                          \
    SETTING(Int, WalletCheckAmountTextTop, "WalletCheckAmountTextTop", 102)                                           \
    SETTING(Int, WalletCheckMemoLeft, "WalletCheckMemoLeft", 33)                                                      \
    SETTING(Int, WalletCheckMemoTop, "WalletCheckMemoTop", 160)                                                       \
    SETTING(Int, WalletCheckBottomMargin, "WalletCheckBottomMargin", 53)                                              \
    SETTING(Int, WalletCheckPayeeAddressLeft, "WalletCheckPayeeAddressLeft", 47)                                      \
    SETTING(Int, WalletCheckPayeeAddressTop, "WalletCheckPayeeAddressTop", 128)                                       \
    INITIAL(Int, ChecksFirstPage, "ChecksFirstPage", 1)                                                               \
    INITIAL(Int, CheckType, "CheckType", 0)                                                                           \
    /* ---- Cash-flow list columns (stored only), check options and flags ---- */                                     \
    SETTING(Int, CashFlowDateColumnWidth, "CashFlowDateColumnWidth", 118)                                             \
    SETTING(Int, CashFlowPayeeColumnWidth, "CashFlowPayeeColumnWidth", 125)                                           \
    SETTING(Int, CashFlowAmountColumnWidth, "CashFlowAmountColumnWidth", 90)                                          \
    SETTING(Bool, CheckLandscape, "CheckLandscape", false)                                                            \
    SETTING(Bool, CheckAddress, "CheckAddress", false)                                                                \
    SETTING(Bool, ShowCashFlow, "ShowCashFlow", true)                                                                 \
    /* ---- Folders (absolute paths; empty until start-up fills them) and splitters ---- */                           \
    INITIAL(Text, DataFolderPath, "DataFolderPath", {})                                                               \
    INITIAL(Text, BackupFolderPath, "BackupFolderPath", {})                                                           \
    SETTING(Int, SplitterPos, "Splitter", NotStored)                                                                  \
    /* ---- The report and reconcile windows (places centred by AssignDefaults) ---- */                               \
    SETTING(Int, ReportWindowLeft, "ReportWindowLeft", 0)                                                             \
    SETTING(Int, ReportWindowTop, "ReportWindowTop", 0)                                                               \
    SETTING(Int, ReportWindowWidth, "ReportWindowWidth", 933)                                                         \
    SETTING(Int, ReportWindowHeight, "ReportWindowHeight", 600)                                                       \
    SETTING(Bool, ReportWindowMaximized, "ReportWindowMaximized", false)                                              \
    SETTING(Int, ReconcileWindowLeft, "ReconcileWindowLeft", 0)                                                       \
    SETTING(Int, ReconcileWindowTop, "ReconcileWindowTop", 0)                                                         \
    SETTING(Int, ReconcileWindowWidth, "ReconcileWindowWidth", 903)                                                   \
    SETTING(Int, ReconcileWindowHeight, "ReconcileWindowHeight", 600)                                                 \
    SETTING(Bool, ReconcileWindowMaximized, "ReconcileWindowMaximized", false)                                        \
    /* ---- The cash-flow range ---- */                                                                               \
    INITIAL(Date, CashFlowTxRangeStartDate, "CashFlowTxRangeStartDate", {})                                           \
    INITIAL(Date, CashFlowTxRangeEndDate, "CashFlowTxRangeEndDate", {})                                               \
    SETTING(Int, CashFlowTxRange, "CashFlowTxRange", 1)                                                               \
    /* ---- Register field positions 1 to 9: read them through the ColumnIndex accessors ---- */                      \
    SETTING(Int, mDateColumnIndex, "DateColumnIndex", 1)                                                              \
    SETTING(Int, mNumberColumnIndex, "NumberColumnIndex", 2)                                                          \
    SETTING(Int, mPayeeColumnIndex, "PayeeColumnIndex", 3)                                                            \
    SETTING(Int, mCategoryColumnIndex, "CategoryColumnIndex", 5)                                                      \
    SETTING(Int, mAmountColumnIndex, "AmountColumnIndex", 4)                                                          \
    SETTING(Int, mMemoColumnIndex, "MemoColumnIndex", 6)                                                              \
    SETTING(Int, mBalanceColumnIndex, "BalanceColumnIndex", 7)                                                        \
    SETTING(Int, mClearedColumnIndex, "ClearedColumnIndex", 8)                                                        \
    SETTING(Int, mClearedBalanceColumnIndex, "ClearedBalanceColumnIndex", 9)                                          \
    /* ---- Sidebar folders (true: open) ---- */                                                                      \
    INITIAL(Bool, AccountsExpanded, "AccountsExpanded", true)                                                         \
    INITIAL(Bool, BankExpanded, "BankExpanded", true)                                                                 \
    INITIAL(Bool, CreditCardsExpanded, "CreditCardsExpanded", true)                                                   \
    INITIAL(Bool, CashExpanded, "CashExpanded", true)                                                                 \
    INITIAL(Bool, InvestmentsExpanded, "InvestmentsExpanded", true)                                                   \
    INITIAL(Bool, LoansExpanded, "LoansExpanded", true)                                                               \
    INITIAL(Bool, OtherAssetsExpanded, "OtherAssetsExpanded", true)                                                   \
    INITIAL(Bool, OtherLiabilitiesExpanded, "OtherLiabilitiesExpanded", true)                                         \
    INITIAL(Bool, ClosedExpanded, "ClosedExpanded", false)                                                            \
    INITIAL(Bool, ReportsExpanded, "ReportsExpanded", true)                                                           \
    /* ---- Type styles of the register; more flags and splitters ---- */                                             \
    SETTING(Bool, WithdrawalBold, "WithdrawalBold", false)                                                            \
    SETTING(Bool, WithdrawalItalic, "WithdrawalItalic", false)                                                        \
    SETTING(Bool, DepositBold, "DepositBold", false)                                                                  \
    SETTING(Bool, DepositItalic, "DepositItalic", false)                                                              \
    SETTING(Bool, CheckNumberBold, "CheckNumberBold", false)                                                          \
    SETTING(Bool, CheckNumberItalic, "CheckNumberItalic", false)                                                      \
    SETTING(Bool, TransactionForm, "TransactionForm", false)                                                          \
    SETTING(Bool, ShowBalances, "ShowBalances", true)                                                                 \
    SETTING(Int, HomeVerticalSplitterPos, "HomeVerticalSplitter", NotStored)                                          \
    SETTING(Int, HomeHorizontalSplitterPos, "HomeHorizontalSplitter", NotStored)                                      \
    SETTING(Bool, HideReconciled, "HideReconciled", false)
