#pragma once

#include <QString>

class AppDatabase;

namespace EntryAmounts {

// The currencies an entry form's Rate field converts between when money
// moves from accountId into targetId.
struct TransferCurrencies
{
    // False when targetId is a category, names no row any more, or keeps
    // accountId's currency: the form then shows no rate.
    bool foreign = false;
    int targetCurrency = 0;
    int ownCurrency = 0;
};

// May throw DatabaseException (already shown).
TransferCurrencies CurrenciesOfTransfer(AppDatabase &db, int accountId, int targetId);

} // namespace EntryAmounts
