// The Tools menu's Preferences command and the restyling of the main window's
// lists after the dialog's OK.
#include "ui/options/OptionsWindow.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersWindows.h"

namespace {

QColor colourOf(int rgb)
{
    return QColor(Preferences::Red(rgb), Preferences::Green(rgb), Preferences::Blue(rgb));
}

void setColours(ThemedListBox *list)
{
    list->CustomBgColor = colourOf(Preferences::BackColor);
    list->CustomBgColor2 = colourOf(Preferences::BackColor2);
    list->CustomTextColor = colourOf(Preferences::AppTextColor);
}

void setSize(ThemedListBox *list, int rowHeight)
{
    list->SetDefaultRowHeight(rowHeight);
    list->CustomTextSize = Preferences::GridFontSize;
}

} // namespace

bool OptionsWindow::RunOptionsCommand()
{
    int result = ButtonResultCancel;
    {
        OptionsWindow window;
        result = UIHelpers::OpenWindow(&window, true, false, nullptr);
    }
    auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer);
    if (result == ButtonResultOk && main)
        ApplyToMainWindow(*main);
    return true;
}

void OptionsWindow::ApplyToMainWindow(MainWindow &window)
{
    const int grid = Preferences::GridFontSize;
    // Lists of pages that are not built yet are skipped.
    const ConfigurationControls &configuration = window.ConfigurationPageControls();
    ThemedListBox *dataLists[] = {window.RegisterList(),     window.ReportList(),        window.ReportListDetails(),
                                  configuration.AccountList, configuration.CategoryList, configuration.ReminderList,
                                  configuration.BudgetList,  configuration.PayeeList,    configuration.NumberItemList,
                                  configuration.ImportFilterList};
    for (ThemedListBox *list : dataLists) {
        if (!list)
            continue;
        setColours(list);
        setSize(list, 2 * grid);
        list->viewport()->update();
    }
    // The sidebar keeps its own colours.
    if (ThemedListBox *contents = window.ContentsList()) {
        setSize(contents, int(grid * 2.4));
        // Its balance column is fitted to the figures at the new size, wider
        // or narrower.
        window.PopulateContentsListBalances();
        contents->viewport()->update();
    }
    for (ThemedListBox *list : {window.ReportAcctList(), window.ReportCatList(), window.ReportPayeeList()}) {
        if (!list)
            continue;
        setColours(list);
        list->viewport()->update();
    }
    // The register on show takes the new column order and sort column now
    // rather than at its next refill.
    if (App::CurrentPage == MainWindow::PageRegister)
        window.RefreshPage();
}
