#include "core/App.h"

#include "core/ErrorReport.h"
#include "core/Interaction.h"
#include "core/RuntimeException.h"
#include "prefs/Preferences.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace {

QString g_webHost = QStringLiteral("https://www.vantrel.example");

QString withoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

// The entry name inside parent, created as a folder when nothing of that name
// exists; empty when it is missing and cannot be created.
QString ensureFolder(const QString &parent, const QString &name)
{
    const QString path = QDir(parent).filePath(name);
    if (QFileInfo::exists(path) || QDir(parent).mkdir(name))
        return path;
    return {};
}

// parent/first/second, falling back to the deepest folder that could be had.
QString folderChain(const QString &parent, const QString &first, const QString &second)
{
    const QString outer = ensureFolder(parent, first);
    if (outer.isEmpty())
        return parent;
    const QString inner = ensureFolder(outer, second);
    return inner.isEmpty() ? outer : inner;
}

// The user's Documents folder. An exported XDG_DOCUMENTS_DIR comes first
// (absolute, or "$HOME/..." as user-dirs.dirs writes it; anything else is
// passed over); then the desktop's user-dirs.dirs, which is all Qt reads, and
// ~/Documents when that names none.
QString documentsFolder()
{
    QString exported = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
    if (exported == QLatin1String("$HOME") || exported.startsWith(QLatin1String("$HOME/")))
        exported = QDir::homePath() + exported.mid(5);
    if (!exported.isEmpty() && QDir::isAbsolutePath(exported))
        return QDir::cleanPath(exported);
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The stored folder, created when missing; empty when it names nothing or
// cannot be created. An existing item answers whatever its kind.
QString storedFolder(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.exists())
        return info.absoluteFilePath();
    if (QDir().mkdir(info.absoluteFilePath()))
        return info.absoluteFilePath();
    return {};
}

// The short-date text with 2006, 06, 12 and 31 turned into YYYY, YY, MM and
// DD; the year goes first so that "06" inside "2006" is never taken.
QString datePattern(QString text)
{
    const auto replaceFirst = [&text](const QString &from, const QString &to) {
        const qsizetype at = text.indexOf(from);
        if (at >= 0)
            text.replace(at, from.size(), to);
    };
    replaceFirst(QStringLiteral("2006"), QStringLiteral("YYYY"));
    replaceFirst(QStringLiteral("06"), QStringLiteral("YY"));
    replaceFirst(QStringLiteral("12"), QStringLiteral("MM"));
    replaceFirst(QStringLiteral("31"), QStringLiteral("DD"));
    return text;
}

// 1-based position of the first occurrence, 0 when absent.
qsizetype positionOf(const QString &pattern, const char *part)
{
    return pattern.indexOf(QLatin1String(part)) + 1;
}

QString shortDateOf31Dec2006()
{
    return QLocale().toString(QDate(2006, 12, 31), QLocale::ShortFormat);
}

QString demangled(const char *name)
{
    int status = 0;
    char *readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || !readable)
        return QString::fromLatin1(name);
    const QString result = QString::fromLatin1(readable);
    std::free(readable);
    return result;
}

} // namespace

// ---- unhandled exceptions ----

bool App::Event_UnhandledException(const std::exception *exception)
{
    if (!exception)
        return true;
    QString typeName;
    QString message;
    int code = 0;
    QString stack;
    if (const auto *own = dynamic_cast<const RuntimeException *>(exception)) {
        // The fail-safe database layer has already shown its error.
        if (own->typeName() == QLatin1String("DatabaseException"))
            return true;
        typeName = own->typeName();
        message = own->Message;
        code = own->ErrorNumber;
        stack = own->Stack.join(QLatin1Char(' '));
    } else {
        typeName = demangled(typeid(*exception).name());
        message = QString::fromLocal8Bit(exception->what());
    }
    ShowError(QStringLiteral("Unhandled Exception: ") + typeName + QStringLiteral(" - ") + message, code, stack);
    return true;
}

// ---- error window ----

void App::ShowError(const QString &message, int code, const QString &location, const QString &statement)
{
    Interaction::ErrorInfo info;
    info.message = message;
    info.code = code;
    info.location = location;
    info.errorText = ErrorReport::errorText(message, code);
    info.report = statement.isEmpty()
        ? ErrorReport::build(message, code, location, GetVersion(), GetOSVersion())
        : ErrorReport::buildWithStatement(message, code, location, GetVersion(), GetOSVersion(), statement);
    Interaction &ui = Interaction::current();
    ui.setWaitCursor(false);
    ui.beep();
    ui.showError(info);
}

// ---- folders ----

QString App::GetAppDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return documentsFolder();
    QDir().mkpath(base);
    return folderChain(base, QStringLiteral("Vantrel"), QStringLiteral("Coinquill"));
}

QString App::GetCommonAppDataFolder()
{
    const QStringList shared = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The first entry is the user's own folder; the shared ones follow it.
    if (shared.size() < 2)
        return documentsFolder();
    return folderChain(shared.last(), QStringLiteral("Vantrel"), QStringLiteral("Coinquill"));
}

QString App::GetDefaultDataFolder()
{
    const QString documents = documentsFolder();
    if (documents.isEmpty())
        return {};
    QDir().mkpath(documents);
    const QString folder = ensureFolder(documents, QStringLiteral("Vantrel Coinquill"));
    return folder.isEmpty() ? documents : folder;
}

QString App::GetDefaultBackupFolder()
{
    const QString data = GetDefaultDataFolder();
    if (data.isEmpty())
        return {};
    const QString folder = ensureFolder(data, QStringLiteral("Automated Backup"));
    return folder.isEmpty() ? data : folder;
}

QString App::GetDataFolder()
{
    const QString folder = storedFolder(Preferences::DataFolderPath);
    return folder.isEmpty() ? GetDefaultDataFolder() : folder;
}

QString App::GetBackupFolder()
{
    const QString folder = storedFolder(Preferences::BackupFolderPath);
    return folder.isEmpty() ? GetDefaultBackupFolder() : folder;
}

// ---- locale ----

QString App::GetDecimalPoint()
{
    return withoutNul(QLocale().decimalPoint());
}

QString App::GetThousandsSeparator()
{
    return withoutNul(QLocale().groupSeparator());
}

QString App::GetDateSeparator()
{
    // The first character of the short-date format that is not a field letter.
    static const QRegularExpression separator(QStringLiteral("[^dMyhHmsaAtzp' ]"));
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    const auto match = separator.match(format);
    return match.hasMatch() ? withoutNul(match.captured(0)) : QString();
}

QString App::GetMonthName(int month)
{
    return withoutNul(QLocale().monthName(month, QLocale::LongFormat));
}

bool App::DayBeforeMonth(const QString &shortDateOf31Dec2006)
{
    const QString pattern = datePattern(shortDateOf31Dec2006);
    return positionOf(pattern, "DD") < positionOf(pattern, "MM");
}

bool App::YearBeforeMonth(const QString &shortDateOf31Dec2006)
{
    const QString pattern = datePattern(shortDateOf31Dec2006);
    return positionOf(pattern, "YY") < positionOf(pattern, "MM");
}

bool App::EuroDateFormat()
{
    return DayBeforeMonth(shortDateOf31Dec2006());
}

bool App::SQLDateFormat()
{
    return YearBeforeMonth(shortDateOf31Dec2006());
}

// ---- versions ----

QString App::VersionText(int major, int minor, int bug, int stage, int nonRelease)
{
    QString text = QString::number(major) + QLatin1Char('.') + QString::number(minor);
    if (bug > 0)
        text += QLatin1Char('.') + QString::number(bug);
    if (stage < 3) {
        static const char letters[] = {'d', 'a', 'b'};
        text += QLatin1Char(letters[stage < 0 ? 0 : stage]) + QString::number(nonRelease) +
                QStringLiteral(" Pre-Release");
    }
    return text;
}

QString App::GetVersion()
{
    return VersionText(CQ_VERSION_MAJOR, CQ_VERSION_MINOR, CQ_VERSION_BUG, CQ_VERSION_STAGE,
                       CQ_VERSION_NON_RELEASE);
}

QString App::OSVersionText(const QString &kernelVersion)
{
    // "6.1.0-13-amd64": the leading numbers; a number the kernel leaves out is 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto match = numbers.match(kernelVersion);
    int parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        parts[i] = match.captured(i + 1).toInt();
    return QStringLiteral("Linux %1.%2.%3").arg(parts[0]).arg(parts[1]).arg(parts[2]);
}

QString App::GetOSVersion()
{
    return OSVersionText(QSysInfo::kernelVersion());
}

bool App::IsLegacy()
{
    return false;
}

QString App::WebHost()
{
    return g_webHost;
}

void App::SetWebHost(const QString &host)
{
    g_webHost = host;
}

void App::ResetState()
{
    MainDatabase.reset();
    OfxFiDb.reset();
    MainWindowPointer = nullptr;
    CurrentAccountID = -1;
    CurrentPage = 0;
    CurrentBudgetId = -1;
    ReportBudgetId = -1;
    BaseDecimalPlaces = 2;
    LastAddedTransactionID = -1;
    LastAddedCategoryID = -1;
    LastParentCategoryID = -1;
    LastReminderAccountID = -1;
    InitialFilename.clear();
    LastFile.clear();
    RemoteFile.clear();
    ReportAccountIDs.clear();
    ReportCategoryIDs.clear();
    ReportPayeeIDs.clear();
    mInitialized = false;
}
