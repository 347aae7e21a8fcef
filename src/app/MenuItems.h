#pragma once

class QAction;
class QMenu;

// Accessors of the menus and items the application object works with, each
// named like its item and looked up by name in the one menu bar (nullptr when
// the bar holds no such item).
namespace MenuItems {

QMenu *FileMenu();
QMenu *ToolsMenu();
QMenu *HelpMenu();
QAction *FileSave();
QAction *FileSaveAs();
QAction *FilePrint();
QAction *FilePrintChecks();
QAction *FileImportOfx();
QAction *FileImportQif();
QAction *FileImportCsv();
QAction *FileDirectConnect();
QAction *FileExportQif();
QAction *FileArchiveAccounts();
QAction *FileBackup();
QAction *FileRestore();
QAction *FilePassword();
QAction *EditFind();
QAction *ViewOverview();
QAction *ViewToolsAndReports();
QAction *ViewConfiguration();
QAction *ToolsBalanceForecast();
QAction *ToolsNotes();
QAction *ToolsPortfolio();
QAction *ToolsOnlineBillPay();

} // namespace MenuItems
