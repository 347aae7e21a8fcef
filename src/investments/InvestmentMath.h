#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>

// The arithmetic of investment transactions, holdings, share splits, quotes
// and price histories, apart from any window so it can be checked alone.
namespace InvestmentMath {

// The stored InvestmentAction codes.
enum Action : int
{
    Buy = 0,
    Sell = 1,
    Dividend = 2,
    ReinvestDividend = 3,
    ShortSell = 4,
    CoverShort = 5,
    CashWithdrawal = 6,
    CashDeposit = 7,
    MiscIncome = 8,
    MiscExpense = 9,
};

// The action list's captions, in code order.
QList<QString> ActionNames();

// Which entries an action uses. A field an action does not use neither counts
// in the total nor is stored: typing shares for a Buy and then switching to
// Dividend must not leave a quantity behind that the portfolio would count.
struct ActionFields
{
    bool quantity = false;
    bool price = false;
    bool dividend = false;
    bool fee = false;
    bool security = false;
    bool transfer = false;
};
ActionFields FieldsForAction(int action);

// The entries of the form as amounts (empty counts as 0).
struct Entries
{
    Money dividend;
    Money quantity;
    Money price;
    Money fee;
};
// The entries with those the action does not use set to 0.
Entries UsedEntries(int action, const Entries &entries);

// quantity x price, rounded half away from zero to four decimals, without
// passing through a double (ten-digit factors stay exact). A product beyond
// the amounts a Money holds throws MoneyRangeError.
Money Product(Money quantity, Money price);

// The running total of the form: a Buy or Cover Short costs shares x price
// plus the fee, a Sell or Short Sell brings shares x price less the fee, a
// Dividend the dividend less the fee, and a Reinvest Dividend comes to the
// dividend less the shares bought and the fee. Only used entries count. A
// total beyond the amounts a Money holds throws MoneyRangeError.
Money CalculateTotal(int action, const Entries &entries);

// Where the total is stored: true for Withdrawal, false for Deposit. Actions
// that move cash out of the account are withdrawals unless a transfer account
// pays for them, then the total is that account's deposit into this one.
bool TotalIsWithdrawal(int action, bool hasTransfer);

// The holding of one security, summed over its transactions.
struct Holding
{
    Money quantity;
    Money cost;
    Money total;
    Money gain;
};
// Adds one stored transaction to a holding's quantity and cost; withdrawal and
// deposit as stored (NULL as 0). A reinvested dividend buys shares with the
// dividend: it adds its shares, and shares x price + fee to the cost; its
// stored total is only the cash left over from the dividend, not a cost.
void ApplyTransaction(Holding &holding, int action, double quantity, double price, double fee, bool hasTransfer,
                      double withdrawal, double deposit);
// Sets total and gain from the quantity and the security's stored price.
void Value(Holding &holding, double price);

// A share split of newShares for oldShares. Quantities and prices are scaled
// by the exact fraction, not by a rounded ratio: 2-for-3 of 300 shares gives
// 200, and 1-for-100000 keeps a fraction of a share instead of nothing.
double SplitQuantity(double quantity, qint64 newShares, qint64 oldShares);
double SplitPrice(double price, qint64 newShares, qint64 oldShares);

// The quote service's request for one security / one currency pair; the
// symbol and codes are percent-encoded. host is the configured address
// ("https://quotes.example.org" or "quotes.example.org", which means https).
// An empty or unusable host gives an invalid URL.
QUrl QuoteUrl(const QString &host, const QString &symbol);
QUrl RateUrl(const QString &host, const QString &fromCode, const QString &toCode);
// The value in the reply's second comma-separated field, read with "." as
// the decimal point whatever the user's locale; 0 when there is none, when it
// is not a number, or when it is not finite and above 0.
double ParseQuoteReply(const QByteArray &reply);

// One superseded price of a security.
struct PriceHistoryEntry
{
    QString date; // "yyyy-MM-dd" as stored
    Money price;
};
// Entries of a PriceHistory text ("date=price;" each); an unterminated last
// piece is not an entry. Prices are read with "." as the decimal point.
QList<PriceHistoryEntry> ParsePriceHistory(const QString &text);
// The text with one entry appended for the date and price superseded.
QString AppendPriceHistory(const QString &text, const QDate &date, Money price);
// The price as the history and the price fields write it: plain decimals with
// "." and no thousands separator, trailing zeros dropped ("12.5").
QString PriceText(Money price);

} // namespace InvestmentMath
