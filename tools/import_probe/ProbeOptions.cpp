/*
 * Turns the command line into a ProbeOptions. ParseProbeOptions walks the arguments once, taking
 * each as a switch, an option with its value, or a file name, and looks fixed words up in tables.
 * The column map goes to parseMap, which uses columnText to turn column numbers into the names the
 * importer's map holds. The first problem stops the walk with a message in error, and options may
 * then be partly filled.
 */
#include "ProbeOptions.h"

#include "importexport/engines/ImportValues.h"

#include <QHash>

const char *const kProbeUsage =
    "usage: import_probe [--date-order mdy|dmy|ymd] [--delimiter ','|';'|tab|space|'|'] [--start-row N]\n"
    "                    [--map date=N,payee=N,amount=N|debit=N,credit=N[,number=N][,memo=N][,category=N]"
    "[,credit-word=WORD]]\n"
    "                    [--account-type bank|card|cash|asset|liability|investment] [--again] FILE...\n"
    "       import_probe --help\n"
    "A FILE whose name ends in .qif is read as QIF; the CSV options do not apply to it.\n"
    "--again imports an OFX/QFX file a second time into the same data file and gives the time of both.\n";

namespace {

// Turns a column number, counted from 1, into its name: "3" becomes "Column 3". Zero, negative
// numbers, empty text and words give false and leave column untouched.
bool columnText(const QString &value, QString &column)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < 1)
        return false;
    column = QStringLiteral("Column %1").arg(n);
    return true;
}

bool parseMap(const QString &text, CsvImport::ColumnMap &map, QString &error)
{
    // Starts from a fresh map, so a second --map replaces the first instead of adding to it.
    map = CsvImport::ColumnMap();
    const QString ignore = QStringLiteral("Ignore");
    // A role the text does not mention stays ignored; "date=1,payee=2,amount=4" leaves number,
    // memo and category at "Ignore".
    map.number = map.withdrawal = map.deposit = map.payee = map.memo = map.category = ignore;
    map.date = ignore;
    for (const QString &entry : text.split(u',', Qt::SkipEmptyParts)) {
        const QString key = entry.section(u'=', 0, 0).trimmed().toLower();
        // Takes everything after the first equals sign, so "credit-word=A=B" keeps "A=B". A comma
        // cannot be part of the word, because the split has already cut there.
        const QString value = entry.section(u'=', 1);
        // Handled ahead of the column check, since its value is a word and would be rejected as a
        // number.
        if (key == QLatin1String("credit-word")) {
            map.creditByNumber = true;
            map.creditWord = value.trimmed();
            continue;
        }
        QString column;
        // The value is checked before the key, so "foo=x" is reported as a bad column number and
        // "foo=2" as an unknown key.
        if (!columnText(value.trimmed(), column)) {
            error = QStringLiteral("--map: \"%1\" is not a column number").arg(entry);
            return false;
        }
        if (key == QLatin1String("date"))
            map.date = column;
        else if (key == QLatin1String("payee"))
            map.payee = column;
        else if (key == QLatin1String("amount"))
            map.deposit = map.withdrawal = column;
        else if (key == QLatin1String("debit"))
            map.withdrawal = column;
        else if (key == QLatin1String("credit"))
            map.deposit = column;
        else if (key == QLatin1String("number"))
            map.number = column;
        else if (key == QLatin1String("memo"))
            map.memo = column;
        else if (key == QLatin1String("category"))
            map.category = column;
        else {
            error = QStringLiteral("--map: unknown key \"%1\"").arg(key);
            return false;
        }
    }
    return true;
}

} // namespace

bool ParseProbeOptions(const QStringList &arguments, ProbeOptions &options, QString &error)
{
    // The header gives this field no default, so month-day-year is set here and stands unless
    // --date-order replaces it.
    options.dateTag = ImportValues::kTagMonthDayYear;
    static const QHash<QString, QString> orders = {{QStringLiteral("mdy"), ImportValues::kTagMonthDayYear},
                                                   {QStringLiteral("dmy"), ImportValues::kTagDayMonthYear},
                                                   {QStringLiteral("ymd"), ImportValues::kTagYearMonthDay}};
    // The numbers are stored as Accounts.Type. main.cpp compares against the 6 of investment, so
    // the two must stay in step.
    static const QHash<QString, int> types = {{QStringLiteral("bank"), 0},  {QStringLiteral("card"), 1},
                                              {QStringLiteral("cash"), 2},  {QStringLiteral("asset"), 4},
                                              {QStringLiteral("liability"), 5}, {QStringLiteral("investment"), 6}};
    // Tab and space are passed on as words, not as the characters themselves.
    static const QHash<QString, QString> delimiters = {{QStringLiteral(","), QStringLiteral(",")},
                                                       {QStringLiteral(";"), QStringLiteral(";")},
                                                       {QStringLiteral("|"), QStringLiteral("|")},
                                                       {QStringLiteral("tab"), QStringLiteral("tab")},
                                                       {QStringLiteral("space"), QStringLiteral("space")}};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments.at(i);
        // Ends the walk at once and skips the test for a file, so --help works alone. Arguments
        // before it have already been checked, and a mistake there is reported instead.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
            return true;
        }
        const bool takesValue = arg == QLatin1String("--date-order") || arg == QLatin1String("--delimiter") ||
                                arg == QLatin1String("--start-row") || arg == QLatin1String("--map") ||
                                arg == QLatin1String("--account-type");
        if (arg == QLatin1String("--again")) {
            options.again = true;
            continue;
        }
        if (!takesValue) {
            // Only a double dash marks an unknown option; "-x" is taken as a file name.
            if (arg.startsWith(QStringLiteral("--"))) {
                error = QStringLiteral("unknown option %1").arg(arg);
                return false;
            }
            options.files << arg;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 needs a value").arg(arg);
            return false;
        }
        // Moves the index past the value, so the loop does not read it again as a file. The value
        // is taken as it stands, even if it looks like an option: "--map --help" hands "--help" to
        // parseMap.
        const QString value = arguments.at(++i);
        if (arg == QLatin1String("--date-order")) {
            // Lower-cased for both the test and the lookup, so "DMY" works like "dmy".
            if (!orders.contains(value.toLower())) {
                error = QStringLiteral("--date-order must be mdy, dmy or ymd");
                return false;
            }
            options.dateTag = orders.value(value.toLower());
        } else if (arg == QLatin1String("--delimiter")) {
            if (!delimiters.contains(value.toLower())) {
                error = QStringLiteral("--delimiter must be ',', ';', tab, space or '|'");
                return false;
            }
            options.delimiter = delimiters.value(value.toLower());
        } else if (arg == QLatin1String("--start-row")) {
            bool ok = false;
            options.startingRow = value.toInt(&ok);
            if (!ok) {
                error = QStringLiteral("--start-row must be a number");
                return false;
            }
        } else if (arg == QLatin1String("--map")) {
            if (!parseMap(value, options.map, error))
                return false;
        } else {
            if (!types.contains(value.toLower())) {
                error = QStringLiteral("--account-type must be bank, card, cash, asset, liability or investment");
                return false;
            }
            options.accountType = types.value(value.toLower());
        }
    }
    if (options.files.isEmpty()) {
        error = QStringLiteral("no file given");
        return false;
    }
    return true;
}
