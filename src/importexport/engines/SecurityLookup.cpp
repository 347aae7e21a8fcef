/*
 * Fills two hashes in one pass over the securities and answers lookups from them without another
 * query. The constructor feeds rows through Added, the same path an importer uses for a new
 * security, so the first holder of a key keeps it either way. Lookups fold letter case exactly as
 * Added does for its keys; the two must change together.
 */
#include "importexport/engines/SecurityLookup.h"

#include "core/Interaction.h"
#include "store/AppDatabase.h"

SecurityLookup::SecurityLookup(AppDatabase &db)
{
    // Lowest id first: the first security of a symbol or name is the one found.
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Name, Symbol FROM Investments ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext())
        Added(rs->fieldAt(0).integerValue(), rs->fieldAt(1).stringValue(), rs->fieldAt(2).stringValue());
}

int SecurityLookup::BySymbol(const QString &symbol) const
{
    return symbol.isEmpty() ? -1 : m_bySymbol.value(symbol.toUpper(), -1);
}

int SecurityLookup::ByName(const QString &name) const
{
    return m_byName.value(name.toUpper(), -1);
}

void SecurityLookup::Added(int id, const QString &name, const QString &symbol)
{
    const QString nameKey = name.toUpper();
    // QHash::insert replaces the value of a key already held. Without this test, ids 3 and 9
    // sharing a name would find 9.
    if (!m_byName.contains(nameKey))
        m_byName.insert(nameKey, id);
    const QString symbolKey = symbol.toUpper();
    if (!symbolKey.isEmpty() && !m_bySymbol.contains(symbolKey))
        m_bySymbol.insert(symbolKey, id);
}

void ReportSecurityNotAdded(AppDatabase &db, const QString &name)
{
    Interaction::current().message(
        nullptr,
        QStringLiteral("The investment '%1' could not be added (error: %2)\n\nYou must manually add this "
                       "investment in the Portfolio Manager before you can import transactions for it.")
            .arg(name, db.errorMessage()));
}
