#pragma once

#include <QHash>
#include <QString>

class AppDatabase;

// What the importers look up for every row they store: the payee of a name
// (made when missing), a payee's last category and whether an id is an
// account. The payees are read once; the answers are kept, so a file that
// repeats its few names costs one lookup per name.
class ImportRowLookups final
{
public:
    // Reads the payees; a failing select has shown its error and throws
    // DatabaseException.
    explicit ImportRowLookups(AppDatabase &db);

    // The payee whose name equals name without regard to letter case, added
    // (uncommitted) when there is none; -1 when adding failed (shown already).
    int PayeeFor(const QString &name);
    // The payee's remembered category; -1 for none.
    int LastCategoryOf(int payeeId);
    // Whether id is an account rather than a category; false for -1.
    bool IsAccount(int id);

private:
    AppDatabase &m_db;
    QHash<QString, int> m_payees;     // upper-case name to id
    QHash<QString, int> m_payeesSeen; // names as the file writes them
    QHash<int, int> m_lastCategory;
    QHash<int, bool> m_isAccount;
};
