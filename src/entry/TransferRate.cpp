/*
 * Looks up the currency on each side of a transfer and decides whether the two differ.
 */
#include "entry/TransferRate.h"

#include "store/AppDatabase.h"

namespace EntryAmounts {

TransferCurrencies CurrenciesOfTransfer(AppDatabase &db, int accountId, int targetId)
{
    constexpr int kCategoryType = 10;
    RecordSetPtr rs =
        db.SqlSelectFailsafe(QStringLiteral("SELECT Type, CurrencyID FROM Accounts WHERE ID = ?"), {targetId});
    if (rs->eof())
        return {};
    const int type = rs->field(QStringLiteral("Type")).integerValue();
    TransferCurrencies result;
    result.targetCurrency = rs->field(QStringLiteral("CurrencyID")).integerValue();
    rs.reset();
    result.ownCurrency = db.GetAccountCurrencyId(accountId);
    // Type is tested too: a category row with currency 2 against an account in currency 1 still
    // gives foreign false.
    result.foreign = type != kCategoryType && result.targetCurrency != result.ownCurrency;
    return result;
}

} // namespace EntryAmounts
