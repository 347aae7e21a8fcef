/*
 * Reads the version of the connected institution database and tests whether a candidate file can
 * take its place.
 */
#include "app/update/InstitutionDatabase.h"

#include "core/App.h"
#include "platform/sql/SqlDatabase.h"

namespace InstitutionDatabase {

namespace {

// A failed query and an empty table both give 0, so a file without a readable version fails a
// minimum of 1 or more.
int versionOf(sqldb::Database &db)
{
    auto rows = db.select(QStringLiteral("SELECT Version FROM Version"));
    return rows && !rows->eof() ? rows->fieldAt(0).integerValue() : 0;
}

} // namespace

int InstalledVersion()
{
    return App::OfxFiDb && App::OfxFiDb->isConnected() ? versionOf(*App::OfxFiDb) : 0;
}

bool IsUsable(const QString &path, int atLeastVersion)
{
    sqldb::Database db;
    db.setDatabaseFile(path);
    if (!db.connectReadOnly())
        return false;
    bool usable = false;
    {
        // The inner block ends the query results before the connection they came from is closed.
        auto check = db.select(QStringLiteral("PRAGMA quick_check"));
        const bool intact = check && !check->eof() && check->fieldAt(0).stringValue() == QLatin1String("ok");
        auto institutions = db.select(QStringLiteral("SELECT COUNT(*) FROM Institutions"));
        usable = intact && institutions && versionOf(db) >= atLeastVersion;
    }
    db.close();
    return usable;
}

} // namespace InstitutionDatabase
