#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class AppDatabase;
class ImportQuestions;

// Imports a QIF file (from the user's bank or from another finance program)
// into the open data file: its category and security lists, its accounts and
// their registers of bank-type and investment transactions. The file is read
// whole and every amount and date checked before anything is stored; then
// everything is stored in one database transaction. A file that cannot be read
// stores nothing.
namespace QifImport {

struct Settings
{
    bool bank = false;                // from the user's bank: import filters apply
    QChar fallbackDecimalMark = u'.'; // when no amount of the file decides it
    // Asked between records while storing; true rolls the import back.
    std::function<bool()> cancelRequested;
    // Told after each stored transaction: stored so far, of transactions in all.
    std::function<void(int stored, int total)> progress;
};

struct Result
{
    enum class Outcome
    {
        Imported,      // stored (the notes tell what was left out)
        Cancelled,     // the user cancelled; nothing stored
        Refused,       // the file could not be read; nothing stored; message says why
        DatabaseError, // shown already by the failing step; rolled back
    };
    Outcome outcome = Outcome::Refused;
    // The account the user chose for a file that names no account; -1 when
    // the file names its accounts (then no duplicate review runs).
    int accountId = -1;
    QList<int> newTransactionIds; // every stored transaction, in storing order
    QString message;              // for Refused: the text the user is shown
    int errorCode = 0;            // for a file that did not open: the system's code
    // Records the import passed over, one line each, for the user to read.
    QStringList notes;
};

// "Error opening QIF file."
QString CannotOpenMessage();

// Imports the file at path. Questions (the account for a file without an
// account list, the order of the dates) go to questions.
Result ImportQif(const QString &path, AppDatabase &db, ImportQuestions &questions, const Settings &settings);

} // namespace QifImport
