#pragma once

#include "core/Money.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class AppDatabase;
namespace sqldb {
class Database;
}

namespace BenchData {

// A new data file at path; ends the benchmark program when it cannot be made.
std::shared_ptr<AppDatabase> CreateFile(const QString &path);

// count accounts cycling through the seven kinds, every sixth in euros (at a
// rate of 0.8 to the base) and every ninth closed; answers their ids in order.
// Runs in the caller's transaction.
std::vector<int> AddAccountsOfEveryKind(AppDatabase &db, int count);

// The id of the first category, the start of the default categories.
int FirstCategoryId(AppDatabase &db);

// count transactions over the accountCount accounts with ids from firstAccount
// on, dated over five years from 2020: a fifth are transfers between those
// accounts (some at a rate), a tenth are split into a line to one of the 52
// default categories from firstCategory and a line to one of the accounts
// (a quarter of those at a rate), the rest go to those categories. Runs in the
// caller's transaction.
void AddTransactions(AppDatabase &db, int count, int firstAccount, int accountCount, int firstCategory);

// The default categories, accountCount accounts of every kind and count
// transactions over them (AddTransactions), committed in one transaction of
// its own: the file most benchmarks time their work on.
void AddEveryKindOfContent(AppDatabase &db, int count, int accountCount);

// What the register's benchmarks open: the default categories, accountCount
// accounts of every kind, count transactions over them (AddTransactions) and
// 500 payees "Payee 1" to "Payee 500", each given to every 500th transaction,
// as a file that is used has them. Answers the accounts' ids. Runs in the
// caller's transaction.
std::vector<int> AddRegisterContent(AppDatabase &db, int count, int accountCount);

// A register bench's file at path: AddRegisterContent in one transaction,
// then whatever more the bench wants of those accounts in the same
// transaction, then ANALYZE, as an opened file has it. Answers path.
QString MakeRegisterFile(const QString &path, int count, int accountCount,
                         const std::function<void(AppDatabase &, const std::vector<int> &)> &more = {});

// The floor a balance is measured against: the same rows as plain sums, with
// no rounding, rules or conversions.
Money BareBalance(AppDatabase &db, int account);

// The floor the sidebar's balances are measured against: every account's
// balance of types 0 to 6 as plain sums (no rounding, rules or conversions) in
// one grouped statement, each row read. Answers the accounts read.
int BareGroupedBalances(sqldb::Database &db);

// The floor a register is measured against: its three sources (own rows,
// transfers in, split lines in) read with their payee names, every column
// fetched once, nothing formatted or shown. Answers the rows read.
// throughTables: each source read in one pass over its table (the
// account's index not used), the cheaper read for an account that holds a
// large share of the file.
int BareRegisterRead(AppDatabase &db, int account, bool throughTables = false);

} // namespace BenchData
