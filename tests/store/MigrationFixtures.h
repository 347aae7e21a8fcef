#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

// Data files as older versions of the program left them, made column by
// column from the version at which each column first appeared.
namespace MigrationFixtures {

// The tables of a file at the given version, each with its columns in the
// order the file holds them (an added column stands at the end).
std::vector<std::pair<QString, QStringList>> tablesAt(int version);

// One row to store; columns the file does not have at its version are left out.
struct Row
{
    QString table;
    std::vector<std::pair<QString, QVariant>> values;
};

// Writes a plain file at path of the given version holding rows (and the
// metadata row). extraStatements run afterwards, to spoil a file on purpose.
void writeFile(const QString &path, int version, const std::vector<Row> &rows,
               const QStringList &extraStatements = {});

// The ledger most tests migrate: accounts of several kinds with and without
// online banking, a category, a reconciled and a cleared transfer, split lines
// of a transaction and of a reminder, zero amounts and empty texts that the
// clean-up turns into NULL, two budgets and a few currencies.
std::vector<Row> sampleLedger(int version);

// Ids of the sample ledger's records.
enum SampleIds : int {
    CheckingId = 1,   // bank, online banking user "alice"
    SavingsId = 2,    // bank, empty online user
    CardId = 3,       // credit card
    CashId = 4,       // cash
    GroceriesId = 10, // category
    ReconciledTransferId = 1,
    ClearedTransferId = 2,
    UnclearedId = 3,
    ZeroAmountsId = 4,
    ReconciledExpenseId = 5,
    LowestBudgetId = 5, // first in the engine's order, though stored second
    OtherBudgetId = 7,
};

} // namespace MigrationFixtures
