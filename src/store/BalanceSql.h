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
// What a row of the account's own adds, in ten-thousandths: its deposit less
// its withdrawal, except for a reinvested dividend in an investment account,
// whose Withdrawal column holds the cash it leaves over with its sign.
// investmentAccount is fixed text that is true where the row's account is an
// investment account (such as "a.Type = 6", or "1" and "0").
QString OwnAmount(const QString &table, const QString &investmentAccount);
// What a transfer into the account, or a split line to it, adds in
// ten-thousandths at its rate.
QString TransferAmount(const QString &table);
// Whether a row of an investment account's own counts: its cash movements
// only.
QString InvestmentCashRow(const QString &table);

} // namespace BalanceSql
