#pragma once

#include <QHash>
#include <QString>

class AppDatabase;

// The data file's securities by symbol and by name, letter case ignored (upper
// case as Qt makes it, so letters beyond ASCII fold too); where two securities
// share a symbol or a name, the lowest id is the one found. Read once when
// made, and told of the securities the import adds, so an import reads the
// Investments table once whatever the number of its records. Shared by the
// OFX and QIF importers: each format's own rule decides what to ask first.
class SecurityLookup final
{
public:
    // A failing select has shown its error and throws DatabaseException.
    explicit SecurityLookup(AppDatabase &db);

    // The security of the symbol, -1 for none; an empty symbol names none.
    int BySymbol(const QString &symbol) const;
    // The security of the name, -1 for none.
    int ByName(const QString &name) const;
    // A security just added: found by its name and its symbol from now on,
    // where no other security holds them already.
    void Added(int id, const QString &name, const QString &symbol);

private:
    QHash<QString, int> m_bySymbol; // upper case, non-empty
    QHash<QString, int> m_byName;   // upper case
};

// Tells the user that the import could not add the security of the name
// (the database's own error, already shown, is named again) and that it has
// to be added by hand before its transactions can be imported.
void ReportSecurityNotAdded(AppDatabase &db, const QString &name);
