// The controls above the register: the search field, the Customize button
// (date range and hidden reconciled rows), the Import and Portfolio buttons,
// and Edit > Copy to Spreadsheet.
#include "ui/mainwindow/MainWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/DateRangeWindow.h"
#include "ui/toolkit/ListBoxExtensions.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/SearchFieldContainer.h"
#include "ui/toolkit/UIHelpersSpreadsheet.h"

#include <QAction>
#include <QMenu>

namespace {

// Holds the same value as RegisterState::kInvestmentAccountType and is compared with
// CurrentAccountType(), so the two constants must change together.
constexpr int kInvestmentAccount = 6;

// One runner serves the whole program, not one per window. It is built on the first call, and the
// reference lets SetMenuCommandRunner replace it in place.
std::function<bool(const QString &)> &menuCommandRunner()
{
    static std::function<bool(const QString &)> runner;
    return runner;
}

// Until a runner is set, or after an empty one was set, the command is dropped silently. The
// runner's bool result is not looked at either.
void runMenuCommand(const QString &item)
{
    if (menuCommandRunner())
        menuCommandRunner()(item);
}

} // namespace

void MainWindow::SetMenuCommandRunner(std::function<bool(const QString &item)> runner)
{
    menuCommandRunner() = std::move(runner);
}

void MainWindow::SetRegisterPopupRunner(std::function<QAction *(QMenu &menu, const QPoint &at)> runner)
{
    mRegisterPopupRunner = std::move(runner);
}

// Returns the chosen action, or null when the menu was dismissed, and a runner set from outside
// has to keep to that. The action belongs to the caller's menu, so it may be used only while that
// menu lives.
QAction *MainWindow::RunRegisterPopup(QMenu &menu, const QPoint &at)
{
    if (mRegisterPopupRunner)
        return mRegisterPopupRunner(menu, at);
    return menu.exec(at);
}

// To be called once for a window: these are lambda connections, which Qt cannot recognise as
// duplicates, so a second call would run each handler twice for one click.
void MainWindow::ConnectRegisterViewControls()
{
    connect(m_SearchField, &SearchFieldContainer::BeginSearch, this,
            [this](const QString &text) { SearchField_BeginSearch(text); });
    connect(m_CustomizeBtn, &PushBevelButton::Action, this, [this] { CustomizeBtn_Action(); });
    connect(m_ImportBtn, &PushBevelButton::Action, this, [this] { ImportBtn_Action(); });
    connect(m_PortfolioBtn, &PushBevelButton::Action, this, [this] { PortfolioBtn_Action(); });
}

void MainWindow::SearchField_BeginSearch(const QString &text)
{
    // A search that arrives while the field has no focus (other than the one
    // raised by its cancel picture) is not the user's.
    if (!m_SearchField->inFocus())
        return;
    PerformSearch(text.trimmed());
}

// Does not ask for the focus as SearchField_BeginSearch does, so a caller in code can apply a
// search at any time.
void MainWindow::PerformSearch(const QString &text)
{
    // Kept, so that every later build and refresh of the list applies it too.
    mRegisterSearch = text;
    ListBoxExtensions::ShowRowsContaining(*m_RegisterList, text);
}

// The field's text, the kept search and the hidden rows are reset together; were mRegisterSearch
// left, the next build of the list would filter again under an empty field.
void MainWindow::ResetSearchField()
{
    m_SearchField->SetText(QString());
    mRegisterSearch.clear();
    ListBoxExtensions::ResetHiddenRows(*m_RegisterList);
}

// Each way to a changed setting falls through to the reset and refresh at the end; a dismissed
// menu or a cancelled dialog returns before it, so the list is not rebuilt for nothing.
void MainWindow::CustomizeBtn_Action()
{
    struct RangeItem
    {
        const char *caption;
        // The value kept in Preferences::TxRange. It is independent of the place in the menu: the
        // second entry stores 4, not 1.
        int kind;
    };
    static constexpr RangeItem kRanges[] = {
        {"Show all transactions", 0},
        {"Show this week's transactions", 4},
        {"Show this month's transactions", 1},
        {"Show this year's transactions", 2},
        {"Custom date range...", 3},
    };
    QMenu popup(this);
    popup.setObjectName(QStringLiteral("CustomizePopup"));
    QList<QAction *> ranges;
    for (const RangeItem &item : kRanges) {
        QAction *action = popup.addAction(QString::fromUtf8(item.caption));
        action->setCheckable(true);
        action->setChecked(Preferences::TxRange == item.kind);
        action->setData(item.kind);
        ranges << action;
    }
    popup.addSeparator();
    QAction *hideReconciled = popup.addAction(QStringLiteral("Hide Reconciled transactions"));
    hideReconciled->setCheckable(true);
    hideReconciled->setChecked(Preferences::HideReconciled);

    // Under the button, like the Import menu, also when opened from the keyboard.
    QAction *chosen = RunRegisterPopup(popup, m_CustomizeBtn->mapToGlobal(QPoint(0, m_CustomizeBtn->height())));
    if (!chosen)
        return;
    if (chosen == hideReconciled) {
        Preferences::HideReconciled = !Preferences::HideReconciled;
    } else if (chosen->data().toInt() == 3) {
        // Dates made here stay even when the dialog is cancelled.
        if (!Preferences::TxRangeStartDate.isValid())
            Preferences::TxRangeStartDate = Clock::today();
        if (!Preferences::TxRangeEndDate.isValid())
            Preferences::TxRangeEndDate = Clock::today();
        // The dialog works on copies, so cancelling leaves the stored dates and the range kind in
        // force as they were.
        QDate start = Preferences::TxRangeStartDate;
        QDate end = Preferences::TxRangeEndDate;
        if (!UIHelpers::OpenDateRangeWindow(start, end))
            return;
        Preferences::TxRangeStartDate = start;
        Preferences::TxRangeEndDate = end;
        Preferences::TxRange = 3;
    } else if (ranges.contains(chosen)) {
        Preferences::TxRange = chosen->data().toInt();
    } else {
        return;
    }
    // Goes before the refresh, because the rebuilt list would otherwise apply the old search to
    // the new range.
    ResetSearchField();
    RefreshWindowContents(false, true);
}

void MainWindow::ImportBtn_Action()
{
    QMenu popup(this);
    popup.setObjectName(QStringLiteral("ImportPopup"));
    // Each action carries the name of its menu command as data, which is all that is needed once
    // the popup has returned.
    auto add = [&](const QString &caption, const QString &item) { popup.addAction(caption)->setData(item); };
    add(QStringLiteral("Import OFX/QFX..."), QStringLiteral("FileImportOfx"));
    add(QStringLiteral("Import QIF..."), QStringLiteral("FileImportQif"));
    if (CurrentAccountType() != kInvestmentAccount)
        add(QStringLiteral("Import CSV..."), QStringLiteral("FileImportCsv"));
    add(QStringLiteral("Direct Connect..."), QStringLiteral("FileDirectConnect"));
    QAction *chosen = RunRegisterPopup(popup, m_ImportBtn->mapToGlobal(QPoint(0, m_ImportBtn->height())));
    // The assistants import, and refresh the window when they finish.
    if (chosen)
        runMenuCommand(chosen->data().toString());
}

void MainWindow::PortfolioBtn_Action()
{
    runMenuCommand(QStringLiteral("ToolsPortfolio"));
    // Shown again whatever the portfolio window's result, so that changes made
    // there appear in the investment account's register.
    if (App::CurrentPage == PageRegister && App::CurrentAccountID != -1
        && CurrentAccountType() == kInvestmentAccount)
        RefreshWindowContents(false, true);
}

void MainWindow::_EditCopytoSpreadsheet_Action()
{
    switch (App::CurrentPage) {
    case PageRegister:
        UIHelpers::CopyToSpreadsheet(*m_RegisterList, true);
        break;
    // Panel values 1 and 3 are the summary and the details, as ReportPanelValue in ReportsPage.cpp
    // numbers them. With a chart (2) or an empty panel (0) nothing is copied.
    case PageToolsAndReports:
        if (m_ReportPanel->Value() == 1)
            UIHelpers::CopyToSpreadsheet(*m_ReportList, false);
        else if (m_ReportPanel->Value() == 3)
            UIHelpers::CopyToSpreadsheet(*m_ReportListDetails, false);
        break;
    // The list with a selected row is the one copied, the budget list first when both have one.
    // With no selection in either, nothing is copied.
    case PageOverview:
        if (mOverviewControls.OverviewBudgetList->ListIndex() != -1)
            UIHelpers::CopyToSpreadsheet(*mOverviewControls.OverviewBudgetList, false);
        else if (mOverviewControls.OverviewReminderList->ListIndex() != -1)
            UIHelpers::CopyToSpreadsheet(*mOverviewControls.OverviewReminderList, false);
        break;
    default:
        break;
    }
}
