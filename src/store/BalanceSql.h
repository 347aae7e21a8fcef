#pragma once

#include <QString>

// Pieces of statement text that sum balances under the rules of
// AppDatabase::GetAccountBalance, for statements elsewhere that sum the same
// rows by other groupings (by month, by register day). Each piece is fixed
// text: table is a column prefix of the statement ("t.", "s." or empty),
// never a value.
namespace BalanceSql {

// An amount expression in ten-thousandths, rounded half away from zero as
// Money rounds: sums of these are the sums of the amounts added one by one
// to a four-decimal running balance.
QString RawAmount(const QString &amount);
// What a row of the account's own adds, in ten-thousandths (a reinvested
// dividend with its sign as stored).
QString OwnAmount(const QString &table);
// What a transfer into the account, or a split line to it, adds in
// ten-thousandths at its rate.
QString TransferAmount(const QString &table);
// Whether a row of an investment account's own counts: its cash movements
// only.
QString InvestmentCashRow(const QString &table);

} // namespace BalanceSql
