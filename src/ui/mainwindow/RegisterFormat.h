#pragma once

#include "core/Money.h"
#include "ui/toolkit/RegisterRowStore.h"

#include <QString>
#include <QStringView>

#include <map>

// Amount texts of a register, as UIHelpers::FormatAmount writes them with
// thousands separators and without prefix or suffix, with the locale's
// separators asked once for a whole list instead of once per amount.
class RegisterAmountText final
{
public:
    // decimals as FormatAmount takes them (-1: the base currency's).
    explicit RegisterAmountText(int decimals);
    QString operator()(Money amount) const;

private:
    int m_decimals;
    QString m_thousands;
    QString m_point;
};

// RegisterDayKey: see RegisterRowStore.h.

// What an account's entries of one day move its balance by, all of them and
// the cleared ones (raw Money, each amount rounded as the engine rounds it).
struct RegisterDayMovement
{
    qint64 amount = 0;
    qint64 cleared = 0;
};

// The account's balances at the end of each day from its opening balance and
// its movement by day (RegisterDayKey; day 0 holds the entries without a
// readable day, which count in the totals but on no day).
RegisterRowStore::Balances RegisterDayBalances(int account, Money initialBalance,
                                               const std::map<int, RegisterDayMovement> &byDay);
