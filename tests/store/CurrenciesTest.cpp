/*
 * Checks how exchange rates and currency details are found for currency codes and for accounts.
 * The fixture puts known rates and two accounts into a new file; the tests then change rows by SQL
 * and ask db again. A stored rate is the number of units that equal one unit of the base, so 0.9
 * for EUR means 90 EUR are worth 100 USD.
 */
#include "StoreFixture.h"

// Base USD at 1.0 (seeded with id 1), EUR at 0.9 and GBP at 0.8.
class Rates : public NewDataFile
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: the updates below need the open file and its seeded
        // currencies.
        NewDataFile::SetUp();
        exec(QStringLiteral("UPDATE Currencies SET Rate = 0.9 WHERE Code = 'EUR'"));
        exec(QStringLiteral("UPDATE Currencies SET Rate = 0.8 WHERE Code = 'GBP'"));
        eur = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE Code = 'EUR'")).toInt();
        jpy = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE Code = 'JPY'")).toInt();
        // The last argument is the currency's id, which links the account to its rate.
        usdAccount = givenAccount(QStringLiteral("Checking"), 0, 0.0, 1);
        eurAccount = givenAccount(QStringLiteral("Euro"), 0, 0.0, eur);
    }
    int eur = 0;
    int jpy = 0;
    int usdAccount = 0;
    int eurAccount = 0;
};

TEST_F(Rates, CrossRatesDivideTheStoredRates)
{
    // The first code's rate is divided by the second's: 0.9 / 0.8 = 1.125.
    EXPECT_DOUBLE_EQ(db->DetermineRate(QStringLiteral("EUR"), QStringLiteral("GBP")), 1.125);
    EXPECT_DOUBLE_EQ(db->DetermineRate(QStringLiteral("GBP"), QStringLiteral("EUR")), 0.8 / 0.9);
    EXPECT_DOUBLE_EQ(db->DetermineRate(QStringLiteral("EUR"), QStringLiteral("EUR")), 1.0);
    EXPECT_DOUBLE_EQ(db->DetermineRate(QStringLiteral("USD"), QStringLiteral("EUR")), 1.0 / 0.9);
    // An amount in EUR times the rate of (USD, EUR) is the amount in USD.
    EXPECT_EQ(Money::fromWhole(90) * db->DetermineRate(QStringLiteral("USD"), QStringLiteral("EUR")),
              Money::fromWhole(100));
}

TEST_F(Rates, AccountRateIsOneForTheBaseWhateverItStores)
{
    EXPECT_DOUBLE_EQ(db->GetCorrectRate(eurAccount), 0.9);
    EXPECT_DOUBLE_EQ(db->GetCorrectRate(usdAccount), 1.0);
    EXPECT_EQ(Money::fromWhole(90) / db->GetCorrectRate(eurAccount), Money::fromWhole(100));

    // A base rate other than 1 separates the two lookups: the account rate stays 1.0, while the
    // cross rate uses the stored 1.25.
    exec(QStringLiteral("UPDATE Currencies SET Rate = 1.25 WHERE Code = 'USD'"));
    EXPECT_DOUBLE_EQ(db->GetCorrectRate(usdAccount), 1.0);
    EXPECT_DOUBLE_EQ(db->DetermineRate(QStringLiteral("USD"), QStringLiteral("EUR")), 1.25 / 0.9);
}

TEST_F(Rates, MissingOrZeroRatesAreNeverDividedBy)
{
    exec(QStringLiteral("UPDATE Currencies SET Rate = 0 WHERE Code = 'GBP'"));
    const int gbp = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE Code = 'GBP'")).toInt();
    const int gbpAccount = givenAccount(QStringLiteral("Pounds"), 0, 0.0, gbp);
    // The 999 given here is a currency id, and the next statement replaces it with NULL. The 999
    // asked for further down is an account id that was not created.
    const int orphan = givenAccount(QStringLiteral("Orphan"), 0, 0.0, 999);
    exec(QStringLiteral("UPDATE Accounts SET CurrencyID = NULL WHERE ID = ?"), {orphan});

    EXPECT_DOUBLE_EQ(db->GetCorrectRate(gbpAccount), 1.0);
    EXPECT_DOUBLE_EQ(db->GetCorrectRate(orphan), 1.0);
    EXPECT_DOUBLE_EQ(db->GetCorrectRate(999), 1.0);
    // A zero or unknown second rate counts as 1, so 0.9 / 1 = 0.9. An unknown first code counts as
    // 0 instead, and the result is 0.0.
    EXPECT_DOUBLE_EQ(db->DetermineRate(QStringLiteral("EUR"), QStringLiteral("GBP")), 0.9);
    EXPECT_DOUBLE_EQ(db->DetermineRate(QStringLiteral("EUR"), QStringLiteral("XXX")), 0.9);
    EXPECT_DOUBLE_EQ(db->DetermineRate(QStringLiteral("XXX"), QStringLiteral("EUR")), 0.0);
}

TEST_F(Rates, ForeignTransfersAndCurrencyDetails)
{
    const int usdSavings = givenAccount(QStringLiteral("Savings"), 0, 0.0, 1);
    const int category = givenCategory(QStringLiteral("Food"));
    // A category can be the other side of a transfer, but it has no currency, so it does not make
    // the transfer foreign.
    EXPECT_FALSE(db->IsForeignAccount(usdAccount, category));
    EXPECT_TRUE(db->IsForeignAccount(usdAccount, eurAccount));
    EXPECT_FALSE(db->IsForeignAccount(usdAccount, usdSavings));
    // Ids that name no account give false on either side.
    for (int bad : {0, -1}) {
        EXPECT_FALSE(db->IsForeignAccount(bad, eurAccount));
        EXPECT_FALSE(db->IsForeignAccount(eurAccount, bad));
    }

    const int yenAccount = givenAccount(QStringLiteral("Yen"), 0, 0.0, jpy);
    EXPECT_EQ(db->GetAccountCurrencyId(yenAccount), jpy);
    EXPECT_EQ(db->GetAccountDecimalPlaces(yenAccount), 0);
    EXPECT_EQ(db->GetAccountDecimalPlaces(usdAccount), 2);
    EXPECT_EQ(db->GetAccountPrefix(eurAccount), QStringLiteral("\u20AC"));
    EXPECT_EQ(db->GetAccountSuffix(eurAccount), QString());
    EXPECT_EQ(db->GetCurrencyCode(eur), QStringLiteral("EUR"));
    EXPECT_EQ(db->GetAccountPrefix(category), QString()); // a category has no currency

    EXPECT_EQ(db->GetBaseCurrencyPrefix(), QStringLiteral("$"));
    // A change of base shows at once: nothing is cached.
    exec(QStringLiteral("UPDATE Currencies SET BaseCurrency = (Code = 'EUR')"));
    EXPECT_EQ(db->GetBaseCurrencyPrefix(), QStringLiteral("\u20AC"));
    // The comparison yields 1 or 0 for each row, so one statement sets the flag on BGN and clears
    // it elsewhere.
    exec(QStringLiteral("UPDATE Currencies SET BaseCurrency = (Code = 'BGN')"));
    EXPECT_EQ(db->GetBaseCurrencyPrefix(), QString());
    EXPECT_EQ(db->GetBaseCurrencySuffix(), QStringLiteral("lv"));
}
