#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class AppDatabase;
class ImportQuestions;

// Imports a delimited text file of transactions into one account: the whole
// file is read and every amount and date checked before anything is stored;
// then the rows go from the file to the data file as they are read again, in
// one database transaction. A file that cannot be read stores nothing.
namespace CsvImport {

struct Settings
{
    bool bank = false;                 // from the user's bank: import filters apply
    QString delimiter = QStringLiteral(","); // "tab", "space" or the character itself
    // CsvColumnRoles: "role;Column N" or "role;Ignore" for the roles date,
    // number, deposit, withdrawal, payee, memo and category, applied in order.
    QStringList columnRoles;
    int startingRow = 1;               // the file's line where the data begins
    bool oneAmountColumn = false;      // deposit and withdrawal share one signed column
    bool creditByNumber = false;       // the number column's text decides the sign
    QString creditWord;                // the number text that marks a deposit
    QChar fallbackDecimalMark = u'.';  // when no amount of the file decides it
    // Asked between rows while storing; true rolls the import back.
    std::function<bool()> cancelRequested;
    // Told after each stored row: rows stored so far, of rows in all.
    std::function<void(int stored, int total)> progress;
};

struct Result
{
    enum class Outcome
    {
        Imported,      // stored (possibly nothing, for a file without rows)
        Cancelled,     // the user cancelled; nothing stored
        Refused,       // the file could not be read; nothing stored; message says why
        DatabaseError, // shown already by the failing step; rolled back
    };
    Outcome outcome = Outcome::Refused;
    int accountId = -1;   // the receiving account, once chosen
    QList<int> newTransactionIds;
    QString message;      // for Refused: the text the user is shown
    int errorCode = 0;    // for a file that did not open: the system's code
    // For Imported: what the user should check, one line each.
    QStringList notes;
};

// The texts of the refusals.
QString CannotOpenMessage();

Result ImportCsv(const QString &path, AppDatabase &db, ImportQuestions &questions, const Settings &settings);

// The column of each transaction field as the assistant's popups show it:
// "Column 1" to "Column 20", or "Ignore".
struct ColumnMap
{
    QString date = QStringLiteral("Column 1");
    QString number = QStringLiteral("Column 2");
    QString withdrawal = QStringLiteral("Column 3"); // debit
    QString deposit = QStringLiteral("Column 3");    // credit
    QString payee = QStringLiteral("Column 4");
    QString memo = QStringLiteral("Column 5");
    QString category = QStringLiteral("Column 6");
    bool creditByNumber = false;
    QString creditWord = QStringLiteral("Credit");

    // The CsvColumnRoles entries in the engine's order.
    QStringList Roles() const;
    // Debit and credit from one column whose values keep their own sign.
    bool OneAmountColumn() const;
};
// The first rule the map breaks, as the message the user is shown; empty when
// it is a map the engine can import with. No column may feed two roles, except
// debit and credit, which may share one signed column.
QString CheckColumnMap(const ColumnMap &map);

// The column number of a role entry ("date;Column 3" gives 3); 0 for Ignore or
// an entry without a column.
int ColumnOfRole(const QString &entry);

} // namespace CsvImport
