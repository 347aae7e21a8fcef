#pragma once

#include <QList>
#include <QString>

#include <exception>
#include <memory>

class AppDatabase;
class QWidget;
namespace sqldb {
class Database;
}

// The application object: state that lives for the whole run and the services
// every subsystem calls. It is one object per process, so its members are
// static and read as App::MainDatabase, App::ShowError(...).
//
// The events that need windows or the menu bar (Event_Open, the document,
// activation and menu events and the menu handlers) are defined in the
// program's own library (cq_app); everything else here is headless.
class App final
{
public:
    App() = delete;

    // ---- state shared by the whole program ----

    // The one open data file, or none. Held shared so a window that is using
    // it while the file is replaced finishes its work on the old object.
    static inline std::shared_ptr<AppDatabase> MainDatabase;
    // The financial-institution database, or none until it is connected.
    static inline std::shared_ptr<sqldb::Database> OfxFiDb;
    // The one main window; set by the first document event, never replaced.
    static inline QWidget *MainWindowPointer = nullptr;
    static inline int CurrentAccountID = -1;
    // 0 welcome (no data file open), 1 overview, 2 tools and reports,
    // 3 configuration, 4 register of CurrentAccountID.
    static inline int CurrentPage = 0;
    static inline int CurrentBudgetId = -1;
    static inline int ReportBudgetId = -1;
    static inline int BaseDecimalPlaces = 2;
    static inline int LastAddedTransactionID = -1;
    static inline int LastAddedCategoryID = -1;
    static inline int LastParentCategoryID = -1;
    static inline int LastReminderAccountID = -1;
    // The document the program was started with; read once by the main window.
    static inline QString InitialFilename;
    static inline QString LastFile;
    static inline QString RemoteFile;
    static inline QList<int> ReportAccountIDs;
    static inline QList<int> ReportCategoryIDs;
    static inline QList<int> ReportPayeeIDs;
    // True once a document event has opened the main window.
    static inline bool mInitialized = false;

    // ---- events ----

    // Start-up after the event loop runs: display defaults, the preferences
    // file, default folders, menu clean-up.
    static void Event_Open();
    // The first of these opens the one main window; later ones do nothing.
    static void Event_NewDocument();
    static void Event_OpenDocument(const QString &path);
    static void Event_Activate();
    static void Event_Deactivate();
    static bool Event_CancelClose();
    static void Event_Close();
    // Enables the application's menu items that depend on the program's state.
    static void Event_EnableMenuItems();
    // Shows an exception no handler caught in the error window, except a
    // DatabaseException (already shown) or no exception at all. Always true:
    // the program keeps running.
    static bool Event_UnhandledException(const std::exception *exception);

    // ---- menu handlers, bound by item name at start-up ----
    // (Archive Accounts, Direct Connect, Online Bill Pay and Check for Update
    // are bound by their own windows' code; until then they are not offered.)
    static bool _EditFind_Action();
    static bool _FileBackup_Action();
    static bool _FileCloseWindow_Action();
    static bool _FileExportQif_Action();
    static bool _FileImportCsv_Action();
    static bool _FileImportOfx_Action();
    static bool _FileImportQif_Action();
    static bool _FileNew_Action();
    static bool _FileOpen_Action();
    static bool _FilePageSetup_Action();
    static bool _FilePassword_Action();
    static bool _FilePrint_Action();
    static bool _FilePrintChecks_Action();
    static bool _FileRestore_Action();
    static bool _FileSave_Action();
    static bool _HelpAbout_Action();
    static bool _HelpFeedback_Action();
    static bool _HelpLicenseAgreement_Action();
    static bool _HelpSupport_Action();
    static bool _ToolsBalanceForecast_Action();
    static bool _ToolsCalculator_Action();
    static bool _ToolsNotes_Action();
    static bool _ToolsOptions_Action();
    static bool _ToolsPortfolio_Action();
    static bool _ViewOverview_Action();
    static bool _ViewToolsAndReports_Action();
    static bool _ViewConfiguration_Action();

    // ---- services ----

    // Shows the modal error window with the message, its code and a report
    // naming the location (and the statement, when given); returns when the
    // user has closed it. Never throws.
    static void ShowError(const QString &message, int code, const QString &location,
                          const QString &statement = QString());

    // Folders. Each answers an absolute path, or empty for "nothing"; a folder
    // that cannot be created makes the answer fall back one step up its chain.
    // ".../Vantrel/Coinquill" in the user's application data location.
    static QString GetAppDataFolder();
    // The same two names under the shared configuration folder.
    static QString GetCommonAppDataFolder();
    // "Vantrel Coinquill" in Documents; empty when there is no Documents folder.
    static QString GetDefaultDataFolder();
    // "Automated Backup" in the default data folder.
    static QString GetDefaultBackupFolder();
    // The folder of the DataFolderPath / BackupFolderPath setting, created when
    // missing; the default folder when the setting names none or creation fails.
    static QString GetDataFolder();
    static QString GetBackupFolder();

    // Locale texts, asked afresh on every call (NUL characters removed).
    static QString GetDecimalPoint();
    static QString GetThousandsSeparator();
    static QString GetDateSeparator();
    // The locale's full name of month 1 (January) to 12.
    static QString GetMonthName(int month);
    // Whether the system's short date shows the day before the month, and the
    // year before the month.
    static bool EuroDateFormat();
    static bool SQLDateFormat();
    // The same tests on the short-date text of 31 December 2006.
    static bool DayBeforeMonth(const QString &shortDateOf31Dec2006);
    static bool YearBeforeMonth(const QString &shortDateOf31Dec2006);

    // The program's version text, such as "1.2", "1.2.3" or "1.2.3b4 Pre-Release".
    static QString GetVersion();
    // stage: 0 development, 1 alpha, 2 beta, 3 final release.
    static QString VersionText(int major, int minor, int bug, int stage, int nonRelease);
    // "Linux" and the kernel's first three version numbers, such as "Linux 6.1.0".
    static QString GetOSVersion();
    static QString OSVersionText(const QString &kernelVersion);
    // Whether the program takes the updates meant for older systems; none are
    // made for Linux builds.
    static bool IsLegacy();

    // Scheme and host of the maker's web pages (support, feedback, release notes).
    static QString WebHost();
    static void SetWebHost(const QString &host);

    // Connects (close false) or disconnects (close true) the financial-
    // institution database "VantrelCoinquillFi.dat", read-only: the copy in
    // the application data folder, else the one shipped in the program's
    // "Resources" folder. False when no copy connects (a damaged one is
    // shown in the error window). Defined with the data store.
    static bool ConnectFiDb(bool close);
    // Where the shipped copy of the institution database stands.
    static QString ShippedFiDbPath();
    // The copy in the application data folder, the one in use whenever it is
    // there (the update check puts it there); empty when that folder cannot
    // be had.
    static QString AppDataFiDbPath();

    // Closes the data file: copies a remote file's working copy back (false,
    // with nothing closed, when that fails), closes the other windows and the
    // file, forgets the current account, budget and remote path, and puts the
    // main window into its no-file state. Defined with the main window.
    static bool ResetApp();

    // Puts every property back to its start value (tests, and the reset after a file closes).
    static void ResetState();
};
