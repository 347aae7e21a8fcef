#pragma once

#include "app/core/Money.h"

#include <QString>
#include <QStringView>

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

// A "yyyy-MM-dd" day as a number that sorts as the day does (yyyymmdd); 0 for
// text that is not such a day. Registers key, sort and balance their rows by
// it instead of comparing or hashing the day texts.
int RegisterDayKey(QStringView day);
