/*
 * Defines accessors that look up a menu or item in the one menu bar by the accessor's own name.
 */
#include "app/MenuItems.h"

#include "app/MainMenuBar.h"

// The name serves as both function and lookup key, so it must match the bar's table exactly, as
// FileSave does. The lookup runs on each call, so nothing here holds a pointer into a destroyed
// bar.
#define CQ_MENU(name)                                                                                            \
    QMenu *name() { return MainMenuBar::Instance()->FindMenu(QStringLiteral(#name)); }
#define CQ_ITEM(name)                                                                                            \
    QAction *name() { return MainMenuBar::Instance()->FindItem(QStringLiteral(#name)); }

namespace MenuItems {

CQ_MENU(FileMenu)
CQ_MENU(ToolsMenu)
CQ_MENU(HelpMenu)
CQ_ITEM(FileSave)
CQ_ITEM(FileSaveAs)
CQ_ITEM(FilePrint)
CQ_ITEM(FilePrintChecks)
CQ_ITEM(FileImportOfx)
CQ_ITEM(FileImportQif)
CQ_ITEM(FileImportCsv)
CQ_ITEM(FileDirectConnect)
CQ_ITEM(FileExportQif)
CQ_ITEM(FileArchiveAccounts)
CQ_ITEM(FileBackup)
CQ_ITEM(FileRestore)
CQ_ITEM(FilePassword)
CQ_ITEM(EditFind)
CQ_ITEM(ViewOverview)
CQ_ITEM(ViewToolsAndReports)
CQ_ITEM(ViewConfiguration)
CQ_ITEM(ToolsBalanceForecast)
CQ_ITEM(ToolsNotes)
CQ_ITEM(ToolsPortfolio)
CQ_ITEM(ToolsOnlineBillPay)

} // namespace MenuItems
