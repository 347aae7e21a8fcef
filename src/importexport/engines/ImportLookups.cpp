/*
 * Turns the names in an imported row into ids and settles the payee and category it is stored
 * with. The constructor loads the categories into a map keyed by upper-case path, and the import
 * rules for bank files only; CategoryIdForPath extends that map as it creates categories. Settle
 * tries the rules first, then the payee look-up, then the payee's last category. Path totals take
 * effect only for paths not yet looked up, since each answer is kept.
 */
#include "importexport/engines/ImportLookups.h"

#include "store/AppDatabase.h"
#include "store/CategoryPaths.h"
#include "store/DatabaseException.h"

ImportLookups::ImportLookups(AppDatabase &db, bool bank)
    : m_db(db)
    , m_rows(db)
{
    if (bank)
        m_filters.emplace(db);
    readCategories();
}

int ImportLookups::CategoryIdForPath(const QString &path, bool expense)
{
    if (path.isEmpty())
        return -1;
    const auto seen = m_pathsSeen.constFind(path);
    if (seen != m_pathsSeen.cend())
        return seen.value();
    const int id = categoryIdForNewPath(path, expense);
    m_pathsSeen.insert(path, id);
    return id;
}

int ImportLookups::categoryIdForNewPath(const QString &path, bool expense)
{
    const auto known = m_categories.constFind(path.toUpper());
    if (known != m_categories.cend())
        return known.value();
    // The total decides for every level made below: -50 or 0 makes expense categories, +20 does
    // not.
    if (const auto total = m_totals.constFind(path.toUpper()); total != m_totals.cend())
        expense = total.value() <= 0;
    const QStringList levels = path.split(u':');
    QString parentPath;
    int parentId = -1;
    for (const QString &level : levels) {
        // For "Auto:Fuel" the keys tried are AUTO, then AUTO:FUEL; when only AUTO is known, Fuel
        // alone is added, under AUTO's id.
        const QString full = parentPath.isEmpty() ? level : parentPath + u':' + level;
        const auto it = m_categories.constFind(full.toUpper());
        if (it != m_categories.cend()) {
            parentId = it.value();
        } else {
            m_db.AddCategoryToDB(level, parentId, expense, false);
            parentId = static_cast<int>(m_db.LastRowId());
            m_categories.insert(full.toUpper(), parentId);
        }
        parentPath = full;
    }
    return parentId;
}

int ImportLookups::PayeeFor(const QString &name)
{
    const int id = m_rows.PayeeFor(name);
    if (id == -1) // the failure has been shown; end the import as any database error does
        throw DatabaseException(m_db, QString());
    return id;
}

ImportLookups::Settled ImportLookups::Settle(const QString &payee, const QString &memo, int categoryId, int accountId)
{
    Settled settled;
    settled.categoryId = categoryId == accountId ? -1 : categoryId;
    if (m_filters) {
        // A rule that matches replaces the file's payee and category; a row
        // that matches no rule keeps what the file gives it.
        if (const ImportFilterLookup::Rule *rule = m_filters->Match(payee, memo)) {
            settled.payeeId = rule->payeeId;
            if (rule->categoryId != -1)
                settled.categoryId = rule->categoryId;
        }
    }
    // Reached without a matching rule, and also with one that names no payee: the file's own name
    // then decides.
    if (settled.payeeId == -1)
        settled.payeeId = PayeeFor(payee);
    if (settled.categoryId == -1)
        settled.categoryId = m_rows.LastCategoryOf(settled.payeeId);
    // Checked a second time because the rule or the payee's last category may name this account
    // too.
    if (settled.categoryId == accountId)
        settled.categoryId = -1;
    return settled;
}

QList<std::pair<qint64, QString>> ImportLookups::ReadCategoryPaths(AppDatabase &db)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, Name, ParentCategoryID FROM Accounts WHERE Type = 10 ORDER BY ID"));
    CategoryPaths paths;
    QList<qint64> ids;
    for (; !rs->eof(); rs->moveNext()) {
        const qint64 id = rs->fieldAt(0).int64Value();
        paths.AddRow(id, rs->fieldAt(1).stringValue(), rs->fieldAt(2));
        ids << id;
    }
    QList<std::pair<qint64, QString>> out;
    out.reserve(ids.size());
    // Paths are built only after all rows are added, since a parent can have a higher id than its
    // child.
    for (qint64 id : std::as_const(ids))
        out.append({id, paths.Path(id).toUpper()});
    return out;
}

void ImportLookups::readCategories()
{
    for (const auto &[id, key] : ReadCategoryPaths(m_db)) {
        // Paths that differ only in letter case share a key; the rows come by ascending id, so the
        // lowest id keeps it.
        if (!m_categories.contains(key))
            m_categories.insert(key, static_cast<int>(id));
    }
}

bool ImportLookups::IsAccount(int id)
{
    return m_rows.IsAccount(id);
}

void ImportLookups::RollBackAfterError(AppDatabase &db)
{
    // Shown already; the transaction ends with the connection either way.
    db.RollbackAfterFailure();
}
