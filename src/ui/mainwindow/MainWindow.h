#pragma once

#include "core/Money.h"
#include "ui/mainwindow/ConfigurationPage.h"
#include "ui/mainwindow/OverviewPage.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPicture>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AppDatabase;
class ContentsList;
class MainWindowSidebarHost;
class MainWindowConfigurationHost;
class MainWindowOverviewHost;
class Sidebar;
class Canvas;
class OkCancelButtonsContainer;
class PagePanel;
class PushBevelButton;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QPoint;
class QPainter;
class QPushButton;
class QTimer;
class RectangleControl;
class RegisterListBox;
class RegisterPage;
class SearchFieldContainer;
class ReportsPage;
class ThemedListBox;
class WindowSplitter;
namespace sqldb {
class RecordSet;
}

// Declares a control member and its accessor of the control's name.
#define CQ_CONTROL(Type, Name)                                                                                         \
public:                                                                                                                \
    Type *Name() const { return m_##Name; }                                                                            \
                                                                                                                       \
private:                                                                                                               \
    Type *m_##Name = nullptr;

// The program's one document window: the sidebar, the page panel with the
// welcome, overview, tools-and-reports, configuration and register pages, and
// the state those pages share. Closing it ends the program. Other windows
// reach it through App::MainWindowPointer and call only InitiateWindow,
// InitiateLoadedFile, RefreshWindowContents, SwitchPage and UpdateWindowTitle.
//
// Control geometry is given in content-area coordinates (the area below the
// menu bar), also for controls inside a rectangle, box or page panel.
class MainWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    // Page numbers, as App::CurrentPage and MainPanel's value hold them.
    enum Page { PageWelcome = 0, PageOverview = 1, PageToolsAndReports = 2, PageConfiguration = 3, PageRegister = 4 };
    static constexpr int kContentWidth = 1142;
    static constexpr int kContentHeight = 620;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // At start, once: opens the launch document, else the remembered remote
    // file, else the last file; only one of them is tried. Without a file the
    // welcome page shows its buttons.
    void InitiateWindow();
    // After a data file was stored in App::MainDatabase: due automatic
    // reminders, the sidebar, then the overview page.
    void InitiateLoadedFile();
    // contents: rebuild the sidebar (not without a file); page: show the
    // current page afresh.
    void RefreshWindowContents(bool contents, bool page);
    // Pages 1 to 4 go through the sidebar's selection; 0 is the welcome page
    // and -1 the no-file state (welcome page with its buttons hidden).
    void SwitchPage(int page, int accountId);
    // Shows a page of the main panel, with its default button the window's:
    // Generate on the reports page, the setup button on the welcome page.
    void ShowPanelPage(int page);
    // The open file's name without ".cqd", and " [version]" in builds that are
    // not final. section names what is shown and is not part of the title.
    void UpdateWindowTitle(const QString &section);

    // The content area that holds every control.
    QWidget *Content() const { return m_content; }
    // Puts the program's menu bar above the content area.
    void SetMenuBar(QWidget *menuBar);
    int MenuBarHeight() const;
    // The title for a data file (empty: none open) and the program's version text.
    static QString WindowTitleFor(const QString &databaseFile, const QString &version);

    // Sidebar balances by account id, filled while the sidebar is built; null
    // until the window has opened.
    std::unique_ptr<QHash<int, Money>> mAccountBalanceDict;
    // After a write outside the register (an import, a download, a recorded
    // reminder): reads the current balances of the listed accounts into the
    // main window's mAccountBalanceDict, in one grouped read. Nothing without
    // the main window or before it has opened.
    static void StoreAccountBalances(AppDatabase &db, const QList<int> &accountIds);
    // The one refresh after transactions were written, from this window or
    // any other (the transaction editors' dispatch runs it for every form
    // that recorded): the listed accounts' cached balances move by what the
    // write changed where the transactions' shares were noted before it
    // (AppDatabase::NoteSharesBefore), else they are read anew; the sidebar, the register, the overview and the report on show and
    // every find window's results are brought up to date.
    // Asked for while it runs, it runs once more after, with what was asked.
    void TransactionsChanged(const QList<int> &transactionIds, const QList<int> &accountIds);
    // The report on show was opened from the overview's budget list.
    bool mBackToOverview = false;

    // Flags kept by the window state events and read at close.
    bool IsMaximizedFlag() const { return mMaximized; }
    bool IsMinimizedFlag() const { return mMinimized; }

    // The close sequence; true keeps the window open. Every step runs even
    // when an earlier one failed; only a failed copy back of a remote file
    // keeps the window (and the file) open.
    bool Event_CancelClose(bool appQuitting);
    // The update check that runs while the window closes (after the settings
    // are saved, before the automatic backup), given this window as parent.
    static void SetUpdateCheckOnQuit(std::function<void(QWidget *)> check);

    // Builds the sidebar rows; rows and their tags (ContentsListRowTag): 1
    // "Overview", 3 "Configuration", "folder;2" "Reports", "folder;<type>" per
    // account kind, "account;<id>" per account.
    void PopulateContentsList();
    // The sidebar's change handler: switches to the page of the selected row.
    void ContentsList_Change(ThemedListBox *list);
    // Stores which sidebar folders are open in the preferences.
    void RememberContentsListExpanded();
    // Writes the sidebar's balance column from mAccountBalanceDict.
    void PopulateContentsListBalances();
    // The welcome page's own commands.
    void DemoButton_Action();
    void UserGuideButton_Action();

    // ---- the register page (RegisterMainWindow.cpp) ----
    // Builds the register of App::CurrentAccountID again for its date range.
    void RefreshPage();
    // contents: redraw the sidebar's balances; registerList: the register's
    // balance columns and the current account's cached balance.
    void RefreshBalances(bool contents, bool registerList);
    // Opens a transaction of the register ("-1" for a new one) in its form.
    void OpenTransaction(const QString &itemId, int row, bool cleared, bool hideAddMore, bool inWindow,
                         int focusColumn);
    RegisterPage *Register() const { return mRegisterPage; }
    // The type of App::CurrentAccountID's account (-1 for none), asked of the
    // data file once per account shown, so the menus can read it on every key.
    int CurrentAccountType();
    // Whether Edit > Copy or Cut holds transactions for Edit > Paste.
    bool HoldsCopiedTransactions() const { return !mCopiedTransactions.empty(); }

    // ---- Edit menu and small commands (PageCommands.cpp); each answers true ----
    // Add Item, Edit Item and Delete push the register's or the configuration
    // page's button by App::CurrentPage; other pages do nothing.
    bool _EditAddItem_Action();
    bool _EditEditItem_Action();
    bool _EditDelete_Action();
    // On the register list, whatever the page.
    bool _EditSelectAll_Action();
    bool _EditDeselectAll_Action();
    bool _EditViewItem_Action();
    bool _FileOpenRemoteFile_Action();

    // ---- controls: window, sidebar, splitter, timers ----
    CQ_CONTROL(QTimer, DoubleClickTimer)
    CQ_CONTROL(ThemedListBox, ContentsList)
    CQ_CONTROL(PagePanel, MainPanel)
    CQ_CONTROL(Canvas, Canvas1)
    CQ_CONTROL(WindowSplitter, MainWindowSplitter)
    // ---- welcome page ----
    CQ_CONTROL(QLabel, WelcomeLabel)
    CQ_CONTROL(QPushButton, RestoreButton)
    CQ_CONTROL(QPushButton, OpenButton)
    CQ_CONTROL(QPushButton, UserGuideButton)
    CQ_CONTROL(QPushButton, DemoButton)
    CQ_CONTROL(QPushButton, SetupButton)
    // ---- overview page ----
    CQ_CONTROL(RectangleControl, NetWorthRect)
    CQ_CONTROL(QLabel, OverviewLabel)
    CQ_CONTROL(QLabel, AssetsLabel)
    CQ_CONTROL(QLabel, PlusLabel)
    CQ_CONTROL(QLabel, DebtLabel)
    CQ_CONTROL(QLabel, EqualLabel)
    CQ_CONTROL(QLabel, NetWorthLabel)
    CQ_CONTROL(RectangleControl, SeparatorRect)
    CQ_CONTROL(QLabel, RemindersLabel)
    CQ_CONTROL(RectangleControl, SeparatorRect2)
    CQ_CONTROL(RectangleControl, Rectangle2)
    CQ_CONTROL(RectangleControl, Rectangle3)
    CQ_CONTROL(RectangleControl, ExpensesRect)
    CQ_CONTROL(QLabel, ExpensesLabel)
    CQ_CONTROL(QLabel, DifferenceLabel)
    CQ_CONTROL(QLabel, EqualLabel2)
    CQ_CONTROL(QLabel, ExpensesLabel2)
    CQ_CONTROL(QLabel, PlusLabel2)
    CQ_CONTROL(QLabel, IncomeLabel)
    // ---- configuration page ----
    CQ_CONTROL(QGroupBox, AccountBox)
    CQ_CONTROL(QGroupBox, CategoryBox)
    CQ_CONTROL(QGroupBox, ReminderBox)
    CQ_CONTROL(QGroupBox, BudgetBox)
    CQ_CONTROL(QGroupBox, NumberItemBox)
    CQ_CONTROL(QGroupBox, PayeeBox)
    CQ_CONTROL(QGroupBox, ImportFilterBox)
    // ---- register page ----
    CQ_CONTROL(SearchFieldContainer, SearchField)
    CQ_CONTROL(RegisterListBox, RegisterList)
    CQ_CONTROL(PushBevelButton, DeleteTxBtn)
    CQ_CONTROL(PushBevelButton, EditTxBtn)
    CQ_CONTROL(PushBevelButton, AddTxBtn)
    CQ_CONTROL(RectangleControl, SeparatorRect1)
    CQ_CONTROL(PushBevelButton, CustomizeBtn)
    CQ_CONTROL(PushBevelButton, ReconcileBtn)
    CQ_CONTROL(PushBevelButton, PortfolioBtn)
    CQ_CONTROL(PushBevelButton, ImportBtn)
    // ---- tools and reports page ----
    CQ_CONTROL(QGroupBox, GroupBox1)
    CQ_CONTROL(QComboBox, ReportTypePopup)
    CQ_CONTROL(QComboBox, ReportPeriodPopup)
    CQ_CONTROL(QLabel, Label1)
    CQ_CONTROL(QLabel, Label2)
    CQ_CONTROL(QLabel, Label4)
    CQ_CONTROL(ThemedListBox, ReportAcctList)
    CQ_CONTROL(ThemedListBox, ReportCatList)
    CQ_CONTROL(QLabel, Label3)
    CQ_CONTROL(QLabel, Label5)
    CQ_CONTROL(ThemedListBox, ReportPayeeList)
    CQ_CONTROL(QLabel, Label7)
    CQ_CONTROL(QComboBox, ReportSubtotalPopup)
    CQ_CONTROL(PagePanel, ReportPanel)
    CQ_CONTROL(QLabel, OverviewLabel1)
    CQ_CONTROL(ThemedListBox, ReportList)
    CQ_CONTROL(RectangleControl, ReportChartRect)
    CQ_CONTROL(Canvas, ReportChartCanvas)
    CQ_CONTROL(ThemedListBox, ReportListDetails)
    CQ_CONTROL(QLabel, ReportHeadingLabel)
    CQ_CONTROL(QPushButton, ReportBackButton)
    CQ_CONTROL(OkCancelButtonsContainer, OkCancelButtonsContainer1)
    CQ_CONTROL(OkCancelButtonsContainer, SaveDeleteContainer)

public:
    // The controls that the overview and configuration pages work on are kept
    // in the pages' own structs (made by CreateControls, copied by the pages).
    const OverviewControls &OverviewPageControls() const { return mOverviewControls; }
    const ConfigurationControls &ConfigurationPageControls() const { return mConfigurationControls; }
    QLabel *Assets() const { return mOverviewControls.Assets; }
    QLabel *Debt() const { return mOverviewControls.Debt; }
    QLabel *NetWorth() const { return mOverviewControls.NetWorth; }
    ThemedListBox *OverviewReminderList() const { return mOverviewControls.OverviewReminderList; }
    QTimer *ViewCalendarReminderTimer() const { return mOverviewControls.ViewCalendarReminderTimer; }
    ThemedListBox *AccountList() const { return mConfigurationControls.AccountList; }
    ThemedListBox *PayeeList() const { return mConfigurationControls.PayeeList; }
    ThemedListBox *NumberItemList() const { return mConfigurationControls.NumberItemList; }
    ThemedListBox *ImportFilterList() const { return mConfigurationControls.ImportFilterList; }
    PushBevelButton *CfgAddBtn() const { return mConfigurationControls.CfgAddBtn; }

    // Window state events.
    void Event_Activate();
    void Event_Deactivate();
    void Event_Maximize();
    void Event_Minimize();
    void Event_Restore();
    void Event_Moved();
    void Event_Resized();
    void Event_Close();

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class MainWindowSidebarHost;
    // The sidebar's logic over ContentsList, made on first use.
    Sidebar &SidebarLogic();
    ::ContentsList *SidebarList() const;
    void Canvas1_Paint(QPainter &g);

    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();
    // Shares width and height changes of the page panel between the two
    // columns of the overview and configuration pages.
    void DoResize();
    // A kept place fitted to the screen before the window manager framed the
    // window is fitted again with the frame it was given, once it is known.
    void FitFrameWhenKnown();
    bool FrameKnown() const;
    void MainWindowSplitter_Open();
    void MainWindowSplitter_SplitterMoved();
    // Wires the register page's list, buttons and timer.
    void ConnectRegisterPage();
    // TransactionsChanged's work for one request.
    void RefreshChangedFigures(const QList<int> &transactionIds, const QList<int> &accountIds);
    // TransactionsChanged is running; what was asked for meanwhile.
    struct ChangedRefresh
    {
        bool running = false;
        bool again = false;
        QList<int> transactions;
        QList<int> accounts;
    } mChangedRefresh;
    // The register search in force, as last applied to the list.
    QString mRegisterSearch;

    QWidget *m_content = nullptr;

    std::vector<std::unique_ptr<sqldb::RecordSet>> mCopiedSplits;
    std::vector<std::unique_ptr<sqldb::RecordSet>> mCopiedTransactions;
    bool mMaximized = false;
    bool mMinimized = false;
    int mOldHeight = 0;
    int mOldWidth = 0;
    std::unique_ptr<QPicture> mNetWorthChartPic;
    int mReminderId = 0;
    std::unique_ptr<QPicture> mReportChartPic;
    QStringList mReportDateRanges;
    int mReportSubtotal = 0;
    QList<int> mReportAccounts;
    QList<int> mReportCategories;
    QList<int> mReportPayees;
    QString mOldReportHeadingText;
    QDate mReportStartDate;
    QDate mReportEndDate;
    QString mLastCalendarTooltipText;
    bool mNoCustomDateRangePopup = false;
    bool mNoRefreshRight = false;
    std::unique_ptr<MainWindowSidebarHost> mSidebarHost;
    std::unique_ptr<Sidebar> mSidebar;
    bool m_opened = false;
    // The kept place as fitted before the window manager framed the window:
    // the frame's corner and the inside's size.
    struct
    {
        bool pending = false;
        int tries = 0;
        QRect frame;
    } m_frameFit;
    RegisterPage *mRegisterPage = nullptr;
    // CurrentAccountType's answer and the account and file it was asked for.
    struct
    {
        const AppDatabase *file = nullptr;
        int accountId = -1;
        int type = -1;
    } mAccountTypeCache;

public:
    // The configuration page's lists and commands over this window's controls.
    ConfigurationPage &ConfigPage();

    // The tools-and-reports page's commands over this window's controls.
    ReportsPage &Reports();
    // File > Print: the register, the report on show or the overview page.
    void _FilePrint_Action();

    // The register's search, view options, spreadsheet copy and the Import
    // and Portfolio buttons.
    void SearchField_BeginSearch(const QString &text);
    void PerformSearch(const QString &text);
    void ResetSearchField();
    // The search the register list shows (trimmed; empty: none).
    const QString &RegisterSearch() const { return mRegisterSearch; }
    void CustomizeBtn_Action();
    void ImportBtn_Action();
    void PortfolioBtn_Action();
    void _EditCopytoSpreadsheet_Action();
    // Runs a menu command by its item name, whatever its enabled state (the
    // application installs the menu binding here): the Import popup and the
    // Portfolio button run the File and Tools menus' own commands.
    static void SetMenuCommandRunner(std::function<bool(const QString &item)> runner);
    // How the register's popups (Customize, Import) are shown; tests choose.
    void SetRegisterPopupRunner(std::function<QAction *(QMenu &menu, const QPoint &at)> runner);

private:
    void ConnectRegisterViewControls();
    QAction *RunRegisterPopup(QMenu &menu, const QPoint &at);
    std::function<QAction *(QMenu &, const QPoint &)> mRegisterPopupRunner;
    friend class ReportsPage;
    ReportsPage *mReportsPage = nullptr;
    ConfigurationControls mConfigurationControls;
    std::unique_ptr<MainWindowConfigurationHost> mConfigurationHost;
    std::unique_ptr<ConfigurationPage> mConfigurationPage;

public:
    // The overview page's figures, calendar, lists and menus over this window's controls.
    OverviewPage &Overview();

private:
    OverviewControls mOverviewControls;
    std::unique_ptr<MainWindowOverviewHost> mOverviewHost;
    std::unique_ptr<OverviewPage> mOverviewPage;
};

#undef CQ_CONTROL
