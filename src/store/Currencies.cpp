/*
 * Answers currency questions for accounts, investments and categories by reading single columns
 * from the database at each call; nothing is cached here. Account lookups go in two steps, from
 * the account's CurrencyID to a column of that currency's row. Rates are read as stored, and
 * usableRate stands in 1 where a zero would otherwise convert or divide amounts.
 */
#include "store/AppDatabase.h"

namespace {

constexpr int kCategoryType = 10;

// A rate that is missing (no row, NULL) or zero must never become a divisor:
// amounts would turn into infinities in the register and reports.
double usableRate(double rate)
{
    return rate == 0.0 ? 1.0 : rate;
}

} // namespace

int AppDatabase::GetAccountCurrencyId(int accountId)
{
    return SelectColumnById(QStringLiteral("Accounts"), QStringLiteral("CurrencyID"), accountId).integerValue();
}

QString AppDatabase::AccountCurrencyColumn(int accountId, const QString &column)
{
    const sqldb::Field currency = SelectColumnById(QStringLiteral("Accounts"), QStringLiteral("CurrencyID"), accountId);
    // An account without a currency ends here with empty text, sparing the second lookup.
    if (currency.isNull())
        return QString();
    return SelectColumnById(QStringLiteral("Currencies"), column, currency.int64Value()).stringValue();
}

int AppDatabase::GetAccountDecimalPlaces(int accountId)
{
    // The column comes back as text, and empty text parses to 0, so an account without a currency
    // has 0 decimal places.
    return AccountCurrencyColumn(accountId, QStringLiteral("Decimals")).toInt();
}

QString AppDatabase::GetAccountPrefix(int accountId)
{
    return AccountCurrencyColumn(accountId, QStringLiteral("Prefix"));
}

QString AppDatabase::GetAccountSuffix(int accountId)
{
    return AccountCurrencyColumn(accountId, QStringLiteral("Suffix"));
}

QString AppDatabase::GetCurrencyCode(int currencyId)
{
    return SelectColumnById(QStringLiteral("Currencies"), QStringLiteral("Code"), currencyId).stringValue();
}

int AppDatabase::GetCurrencyDecimalPlaces(int currencyId)
{
    return SelectColumnById(QStringLiteral("Currencies"), QStringLiteral("Decimals"), currencyId).integerValue();
}

QString AppDatabase::GetCurrencyPrefix(int currencyId)
{
    return SelectColumnById(QStringLiteral("Currencies"), QStringLiteral("Prefix"), currencyId).stringValue();
}

QString AppDatabase::GetCurrencySuffix(int currencyId)
{
    return SelectColumnById(QStringLiteral("Currencies"), QStringLiteral("Suffix"), currencyId).stringValue();
}

int AppDatabase::GetInvestmentCurrencyId(int investmentId)
{
    // The column is declared VARCHAR; the id is read back as a number.
    return SelectColumnById(QStringLiteral("Investments"), QStringLiteral("CurrencyID"), investmentId)
        .integerValue();
}

QString AppDatabase::GetBaseCurrencyPrefix()
{
    RecordSetPtr rs = SqlSelectFailsafe(QStringLiteral("SELECT Prefix FROM Currencies WHERE BaseCurrency = '1'"));
    // Should several rows carry the base flag, the first one returned decides.
    return rs->eof() ? QString() : rs->field(QStringLiteral("Prefix")).stringValue();
}

QString AppDatabase::GetBaseCurrencySuffix()
{
    RecordSetPtr rs = SqlSelectFailsafe(QStringLiteral("SELECT Suffix FROM Currencies WHERE BaseCurrency = '1'"));
    return rs->eof() ? QString() : rs->field(QStringLiteral("Suffix")).stringValue();
}

double AppDatabase::GetCorrectRate(int accountId)
{
    const int currencyId = GetAccountCurrencyId(accountId);
    RecordSetPtr rs = SqlSelectFailsafe(
        QStringLiteral("SELECT BaseCurrency, Rate FROM Currencies WHERE ID = ? LIMIT 1"), {currencyId});
    if (rs->eof())
        return 1.0;
    // The base currency converts at 1 whatever its Rate column holds, so this test must come
    // before the rate is read.
    if (rs->field(QStringLiteral("BaseCurrency")).booleanValue())
        return 1.0;
    return usableRate(rs->field(QStringLiteral("Rate")).doubleValue());
}

double AppDatabase::CurrencyRateByCode(const QString &code)
{
    RecordSetPtr rs =
        SqlSelectFailsafe(QStringLiteral("SELECT Rate FROM Currencies WHERE Code = ? LIMIT 1"), {code});
    // An unknown code gives 0, not 1; DetermineRate decides what that means on each side of its
    // division.
    return rs->eof() ? 0.0 : rs->field(QStringLiteral("Rate")).doubleValue();
}

double AppDatabase::DetermineRate(const QString &codeA, const QString &codeB)
{
    const double rateA = CurrencyRateByCode(codeA);
    const double rateB = CurrencyRateByCode(codeB);
    // Rates 1.2 and 0.8 give 1.5. An unknown codeB divides by 1 and gives 1.2, while an unknown
    // codeA makes the result 0.
    return rateA / usableRate(rateB);
}

bool AppDatabase::IsForeignAccount(int accountId, int otherId)
{
    // Ids below 1 name no account, so nothing counts as foreign and no query is run.
    if (accountId < 1 || otherId < 1)
        return false;
    const sqldb::Field ownCurrency =
        SelectColumnById(QStringLiteral("Accounts"), QStringLiteral("CurrencyID"), accountId);
    RecordSetPtr rs =
        SqlSelectFailsafe(QStringLiteral("SELECT Type, CurrencyID FROM Accounts WHERE ID = ? LIMIT 1"), {otherId});
    const int otherType = rs->eof() ? 0 : rs->field(QStringLiteral("Type")).integerValue();
    // A category is never foreign, whatever its CurrencyID holds; this has to be settled before
    // the currencies are compared.
    if (otherType == kCategoryType)
        return false;
    // Without a row for otherId its currency counts as 0, which differs from any real currency id
    // of the account.
    const qint64 otherCurrency = rs->eof() ? 0 : rs->field(QStringLiteral("CurrencyID")).int64Value();
    return otherCurrency != ownCurrency.int64Value();
}
