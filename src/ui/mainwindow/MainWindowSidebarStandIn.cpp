// A plain sidebar until the sidebar with account kinds, balances and saved
// reports replaces this file: the fixed rows, one folder of accounts, and the
// page switch of a selected row. The row tags are the ones the page switch
// looks for, so SwitchPage and RefreshWindowContents work unchanged on top.
#include "ui/mainwindow/MainWindow.h"

#include "app/core/App.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QLineEdit>

namespace {
constexpr int kCategoryType = 10;
constexpr int kInvestmentType = 6;
} // namespace

// Rebuilds the whole list, so the earlier selection and folder state are dropped. The row tags set
// here are what ContentsList_Change reads to choose a page: an integer tag is the page number
// itself, a text tag marks a folder or an account.
void MainWindow::PopulateContentsList()
{
    ThemedListBox *list = m_ContentsList;
    list->BeginUpdate();
    list->DeleteAllRows();
    list->SetRowTag(list->AddRow({QStringLiteral("Overview")}), 1);
    list->SetRowTag(list->AddRow({QStringLiteral("Configuration")}), 3);
    list->SetRowTag(list->AddRow({QStringLiteral("Reports")}), QStringLiteral("folder;2"));
    if (App::MainDatabase) {
        auto rows = App::MainDatabase->SqlSelectFailsafe(
            QStringLiteral("SELECT ID, Name FROM Accounts WHERE Type <> ? ORDER BY Name"), {kCategoryType});
        if (!rows->eof()) {
            const int folder = list->AddFolder({QStringLiteral("Accounts")});
            list->SetRowTag(folder, QStringLiteral("folder;accounts"));
            for (; !rows->eof(); rows->moveNext()) {
                // The count before the insert is the index of the new last row, so accounts follow
                // the folder in name order and the tag lands on the row just added.
                const int row = list->RowCount();
                list->InsertRow(row, {rows->field(QStringLiteral("Name")).stringValue()}, 1);
                list->SetRowTag(row, QStringLiteral("account;%1").arg(rows->field(QStringLiteral("ID")).integerValue()));
            }
            list->SetExpanded(folder, true);
        }
    }
    list->SetColumnWidths(QStringLiteral("*"));
    list->EndUpdate();
    // A rebuild ends with no row selected. ContentsList_Change returns early for index -1, so this
    // does not switch the page.
    list->SetListIndex(-1);
}

void MainWindow::ContentsList_Change(ThemedListBox *list)
{
    if (mNoRefreshRight)
        return;
    const int row = list->ListIndex();
    if (row < 0)
        return;
    const QVariant tag = list->RowTag(row);
    // Stays -1 for a tag that names no page, such as folder;accounts, and the test below then
    // leaves everything as it was.
    int page = -1;
    int account = -1;
    const QString text = tag.toString();
    if (tag.typeId() == QMetaType::Int || tag.typeId() == QMetaType::LongLong)
        page = tag.toInt();
    else if (text == QLatin1String("folder;2"))
        page = PageToolsAndReports;
    else if (text.startsWith(QLatin1String("account;"))) {
        // The ID follows the eight characters of the prefix: account;12 gives 12.
        page = PageRegister;
        account = text.mid(8).toInt();
    }
    if (page < PageOverview)
        return;
    // Both globals are set before the refresh calls and the panel switch below. On pages other
    // than the register the current account becomes -1.
    App::CurrentPage = page;
    App::CurrentAccountID = account;
    if (page == PageRegister) {
        const bool investment = App::MainDatabase && App::MainDatabase->GetAccountType(account) == kInvestmentType;
        m_ReconcileBtn->setVisible(!investment);
        m_PortfolioBtn->setVisible(investment);
    }
    m_SearchField->setVisible(page == PageRegister);
    UpdateWindowTitle(list->Cell(row, 0));
    if (page == PageRegister) {
        RefreshPage();
        RefreshBalances(true, false);
    }
    m_MainPanel->SetValue(page);
}

void MainWindow::RememberContentsListExpanded()
{
}
