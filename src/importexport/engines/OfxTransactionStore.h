#pragma once

#include "core/Money.h"
#include "importexport/engines/FitIdSet.h"
#include "importexport/engines/ImportFilterLookup.h"
#include "importexport/engines/ImportRowLookups.h"
#include "importexport/engines/SecurityLookup.h"
#include "platform/sql/SqlStatement.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>

class AppDatabase;

namespace OfxImport {

// Stores the transactions of one OFX statement into one account. The
// account's FITIDs, the payees, the import rules and the securities are read
// once and kept current as rows are added, so a statement of many rows costs
// one insert per new row. Never begins, commits or rolls back: the walk's
// caller owns the database transaction.
class TransactionStore final
{
public:
    TransactionStore(AppDatabase &db, int accountId, QList<int> &newIds);

    // A bank or card transaction; amount is signed (negative: money out).
    // categoryId -1 lets the rules and the payee's last category choose; rate
    // 0 stores none. False only when its payee could not be added.
    bool AddTransactionToDB(const QDate &date, const QString &number, const QString &payee, Money amount,
                            const QString &memo, int categoryId, double rate, const QString &fitId, bool cleared,
                            bool useFilters);

    struct InvestmentRecord
    {
        QString ticker;
        QString securityId;
        QDate date;
        int typeCode = 0;
        Money units;
        Money unitPrice;
        Money total; // signed: above 0 is money into the investment account
        QString memo;
        QString fitId;
    };
    enum class Outcome
    {
        Stored,
        Known,   // the account holds its FITID already
        Skipped, // a record that moves no cash and buys nothing (split, journal, ...)
    };
    // transferAccountId: the account the cash comes from or goes to, used
    // when transfer is set.
    Outcome AddInvestmentTransactionToDB(const InvestmentRecord &record, bool cleared, int transferAccountId,
                                         bool transfer);

    // Whether the record is a bank transaction of the investment account: a
    // deposit or withdrawal of the account's own cash, never a trade.
    static bool IsCashTransfer(int typeCode) { return typeCode == kInvBankTran; }
    // Whether the record is one the store never stores.
    static bool IsSkippedType(int typeCode);
    static const char *TypeName(int typeCode);

    static constexpr int kInvBankTran = 20;

    // Whether the account holds a transaction with this FITID (letter case ignored).
    bool knownFitId(const QString &fitId) const;
    // The same for a FITID as the statement gives it (UTF-8, blanks around
    // it not counted), read without making text of it.
    bool knownFitId(const char *fitId) const;

    // Makes room for the FITIDs of that many more rows, so a long statement
    // does not grow the set again and again.
    void ReserveFitIds(qsizetype rows) { m_fitIds.Reserve(static_cast<std::size_t>(std::max<qsizetype>(rows, 0))); }

    // Runs once, right before the first row is inserted (after its payee or
    // security has been found or added).
    void SetBeforeFirstInsert(std::function<void()> hook) { m_beforeFirstInsert = std::move(hook); }

private:
    void beforeInsert();
    int securityFor(const QString &ticker, const QString &securityId);
    void loadSecurities();

    AppDatabase &m_db;
    int m_accountId;
    QList<int> &m_newIds;
    sqldb::Statement m_insertBank;
    sqldb::Statement m_insertInvestment;
    std::optional<ImportFilterLookup> m_filters;
    FitIdSet m_fitIds;             // of the account's own rows
    std::function<void()> m_beforeFirstInsert;
    ImportRowLookups m_lookups;
    QHash<QString, int> m_securities; // ticker + '\n' + security id as given
    // The data file's securities, read at the first investment record.
    std::optional<SecurityLookup> m_securityLookup;
    QVariant m_baseCurrency;
};

} // namespace OfxImport
