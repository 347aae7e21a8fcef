#pragma once

#include "investments/InvestmentMath.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppDatabase;

// Reading and writing securities and investment transactions. Unless a
// function says it holds its own database transaction, it neither begins nor
// commits one: the caller holds one around the whole action and rolls it back
// on DatabaseException (already shown by the fail-safe wrappers).
namespace InvestmentStore {

// ---- Investment transactions ------------------------------------------------
// One investment transaction as the form records it. Entries the action does
// not use are stored as 0 whatever the form holds.
struct InvestmentTransaction
{
    int accountId = -1;
    QDate date;
    int action = InvestmentMath::Buy;
    int investmentId = -1; // -1: none (always none for cash withdrawals and deposits)
    InvestmentMath::Entries entries;
    Money total;
    QString memo;
    int transferAccountId = -1; // -1: no transfer
    bool cleared = false;
    std::optional<double> rate; // only while the form shows a rate
};
// Inserts the row and answers its id.
int InsertInvestmentTransaction(AppDatabase &db, const InvestmentTransaction &t);
// Rewrites the stored row id. The cleared mark is written only when
// clearedFromForm is set (over the register row of a transaction that is not
// reconciled), in the status column of the side the row was written from.
void UpdateInvestmentTransaction(AppDatabase &db, int id, const InvestmentTransaction &t, bool clearedFromForm);

// ---- Securities ---------------------------------------------------------------
// True when a transaction names the security.
bool CheckInvestmentInUse(AppDatabase &db, int id);
bool AnyInvestment(AppDatabase &db);

struct PortfolioRow
{
    int id = 0;
    QString symbol;
    QString name;
    double price = 0.0;
    bool inUse = false;
    InvestmentMath::Holding holding;
};
// Every security with its holding over the transactions of all accounts (two
// statements, whatever the number of securities); only those named by a
// transaction when inPortfolioOnly.
QList<PortfolioRow> LoadPortfolio(AppDatabase &db, bool inPortfolioOnly);

// Deletes the securities in one database transaction of its own. When one of
// them is in use nothing is deleted and its name is the answer. A
// DatabaseException is rolled back and passed on.
std::optional<QString> DeleteInvestments(AppDatabase &db, const QList<int> &ids);

struct Security
{
    QString name;
    QString symbol;
    int currencyId = -1;
    QString notes;
    Money price;
    QDate priceDate;
};
// A security with the symbol (compared in upper case) exists.
bool SymbolExists(AppDatabase &db, const QString &symbol);
int InsertSecurity(AppDatabase &db, const Security &security);
// Writes the editor's values. The history is emptied first when clearHistory;
// when the price date changed, the loaded date and price are appended.
void UpdateSecurity(AppDatabase &db, int id, const Security &security, bool clearHistory, const QDate &loadedDate,
                    Money loadedPrice);

// ---- Prices -------------------------------------------------------------------
// Stores a downloaded price when it is above 0 and differs from the stored
// one at four decimals; a price of another day goes into the history and the
// price date becomes today. Answers whether the row changed.
bool StoreDownloadedPrice(AppDatabase &db, int id, double quote, const QDate &today);
// Fetches the quote of each security (of its trimmed, upper-case symbol),
// then stores the prices in one short database transaction: none stays open
// while the service is waited on. A DatabaseException rolls every change of
// the run back and is passed on. cancelRequested is asked after each quote;
// when it answers true nothing is written and false comes back. The ids of
// the securities for which no usable price came (a quote of 0: no answer, an
// empty or unreadable one) are appended to withoutPrice when it is given.
using QuoteFetcher = std::function<double(const QString &symbol)>;
bool DownloadPrices(AppDatabase &db, const QList<int> &ids, const QDate &today, const QuoteFetcher &fetch,
                    const std::function<bool()> &cancelRequested = {}, QList<int> *withoutPrice = nullptr);

// ---- Share split ----------------------------------------------------------------
// Scales quantity and price of every investment transaction of the security
// by newShares / oldShares (both above 0) and gives the security its current
// price divided by that ratio, dated day (the split's day), so its holdings
// keep their value; the price it had goes into the history under its own day
// when that was another day. One database transaction of its own; a
// DatabaseException is rolled back and passed on.
void ApplyShareSplit(AppDatabase &db, int securityId, qint64 newShares, qint64 oldShares, const QDate &day);

} // namespace InvestmentStore
