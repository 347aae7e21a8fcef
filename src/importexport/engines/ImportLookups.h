#pragma once

#include "importexport/engines/ImportFilterLookup.h"
#include "importexport/engines/ImportRowLookups.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class AppDatabase;

// The names an import turns into ids: category paths, payees, the payee's
// last category and whether an id is an account. Everything is read once
// when the lookup is made and kept up to date as the import adds rows, so a
// row of the file costs its inserts and nothing more. Shared by the CSV and
// QIF importers; it runs inside the importer's database transaction.
class ImportLookups final
{
public:
    // bank: the file is from the user's bank, so the import rules apply.
    // A failing select has shown its error and throws DatabaseException.
    ImportLookups(AppDatabase &db, bool bank);

    // The category of the path ("Auto:Fuel"), made with its missing parents
    // when needed; -1 for an empty path. expense decides the type of the
    // categories made.
    int CategoryIdForPath(const QString &path, bool expense);

    // What the rows of the file that name each path add up to (upper-case
    // path to amount). A category made for such a path is an expense when
    // its rows take more money than they bring, whatever the first row did;
    // the expense flag given to CategoryIdForPath holds for the others.
    void SetPathTotals(QHash<QString, double> totals) { m_totals = std::move(totals); }

    // The payee of the name, made when no payee has it (letter case ignored).
    int PayeeFor(const QString &name);

    // The payee and category a transaction is stored with: a matching import
    // rule (bank files) replaces the file's payee and, when it names one, the
    // category; without a category the payee's last one is taken; a
    // transaction never transfers to its own account.
    struct Settled
    {
        int payeeId = -1;
        int categoryId = -1;
    };
    Settled Settle(const QString &payee, const QString &memo, int categoryId, int accountId);

    bool IsAccount(int id);

    // Every category of the data file with its upper-case path
    // ("AUTO:FUEL"), lowest id first. A failing select has shown its error
    // and throws DatabaseException.
    static QList<std::pair<qint64, QString>> ReadCategoryPaths(AppDatabase &db);

    // Ends an import's database transaction after a database error (already
    // shown): a failing rollback has been shown too and is not raised again.
    static void RollBackAfterError(AppDatabase &db);

private:
    int categoryIdForNewPath(const QString &path, bool expense);
    void readCategories();

    AppDatabase &m_db;
    std::optional<ImportFilterLookup> m_filters;
    ImportRowLookups m_rows; // payees, their last categories, accounts
    QHash<QString, int> m_categories; // upper-case path to id
    // Files repeat their few categories on every row; the path as written is
    // looked up before its upper-case form is made.
    QHash<QString, int> m_pathsSeen;
    QHash<QString, double> m_totals;
};
