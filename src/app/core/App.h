#pragma once

#include <QString>

#include <memory>

class AppDatabase;
class QWidget;

// The application object: state that lives for the whole run and the services
// every subsystem calls. It is one object per process, so its members are
// static and read as App::MainDatabase, App::ShowError(...).
class App final
{
public:
    App() = delete;

    // The one open data file, or none. Held shared so a window that is using
    // it while the file is replaced finishes its work on the old object.
    static inline std::shared_ptr<AppDatabase> MainDatabase;
    static inline QWidget *MainWindowPointer = nullptr;
    static inline int CurrentAccountID = -1;
    static inline int CurrentPage = 0;
    static inline int BaseDecimalPlaces = 2;
    static inline int LastAddedTransactionID = -1;
    static inline QString LastFile;
    static inline QString RemoteFile;

    // Shows the modal error window with the message, its code and a report
    // naming the location; returns when the user has closed it. Never throws.
    static void ShowError(const QString &message, int code, const QString &location);

    // The program's version text, such as "1.0.0".
    static QString GetVersion();
    // The operating system's version text, naming the Linux kernel version.
    static QString GetOSVersion();
    // The locale's decimal point and thousands separator, asked afresh on every call.
    static QString GetDecimalPoint();
    static QString GetThousandsSeparator();
    // ".../Vantrel/Coinquill" in the user's application data location (created on demand).
    static QString GetAppDataFolder();
    // Scheme and host of the maker's web pages (support, feedback, release notes).
    static QString WebHost();
    static void SetWebHost(const QString &host);

    // Puts every property back to its start value (tests, and the reset after a file closes).
    static void ResetState();
};
