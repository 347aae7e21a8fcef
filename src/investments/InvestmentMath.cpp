/*
 * Computes what an investment transaction comes to, which side of the account it is stored on and
 * what a security's transactions add up to, and converts quotes and price histories from and to
 * text. FieldsForAction decides what counts, UsedEntries zeroes the rest and CalculateTotal sums
 * what remains. ApplyTransaction reads stored rows back by the side rule of TotalIsWithdrawal, so
 * the two must change together, and Value comes after the last row is applied. Nothing is kept
 * between calls: the Holding passed in carries the running sums.
 */
#include "investments/InvestmentMath.h"

#include <QLocale>
#include <QStringList>
#include <QUrlQuery>

#include <cmath>

namespace InvestmentMath {

QList<QString> ActionNames()
{
    return {QStringLiteral("Buy"),        QStringLiteral("Sell"),         QStringLiteral("Dividend"),
            QStringLiteral("Reinvest Dividend"), QStringLiteral("Short Sell"), QStringLiteral("Cover Short"),
            QStringLiteral("Withdrawal"), QStringLiteral("Deposit"),      QStringLiteral("Misc Income"),
            QStringLiteral("Misc Expense")};
}

ActionFields FieldsForAction(int action)
{
    // The braces fill ActionFields in its declaration order: quantity, price, dividend, fee,
    // security, transfer. A member inserted between them would silently shift the meaning of these
    // rows.
    switch (action) {
    case Buy:
    case Sell:
    case ShortSell:
    case CoverShort:
        return {true, true, false, true, true, true};
    case Dividend:
        return {false, false, true, true, true, true};
    case ReinvestDividend:
        return {true, true, true, true, true, false};
    case CashWithdrawal:
    case CashDeposit:
        return {false, false, false, false, false, true};
    case MiscIncome:
    case MiscExpense:
        return {false, false, false, false, true, true};
    // An unknown code uses no entry, so CalculateTotal gives 0 for it.
    default:
        return {};
    }
}

Entries UsedEntries(int action, const Entries &entries)
{
    const ActionFields used = FieldsForAction(action);
    Entries out;
    out.dividend = used.dividend ? entries.dividend : Money();
    out.quantity = used.quantity ? entries.quantity : Money();
    out.price = used.price ? entries.price : Money();
    out.fee = used.fee ? entries.fee : Money();
    return out;
}

// Ten-digit quantities times ten-digit prices leave the 64-bit range before
// the scale is divided out.
__extension__ using Wide = __int128;

Money Product(Money quantity, Money price)
{
    const Wide raw = static_cast<Wide>(quantity.raw()) * price.raw();
    const Wide scale = Money::kScale;
    const Wide half = scale / 2;
    // Integer division cuts toward zero, so the half is added to the magnitude and the sign put
    // back afterwards. -0.0001 x 0.5 gives -0.0001, as its positive twin gives 0.0001; adding the
    // half to the negative value itself would give 0.
    const Wide rounded = raw >= 0 ? (raw + half) / scale : -((-raw + half) / scale);
    // Beyond the amounts a Money holds the product is refused, not wrapped.
    if (rounded > Money::kMaxRaw || rounded < -Money::kMaxRaw)
        Money::outOfRange();
    return Money::fromRaw(static_cast<qint64>(rounded));
}

Money CalculateTotal(int action, const Entries &entries)
{
    const Entries e = UsedEntries(action, entries);
    const Money fee = (action == Buy || action == CoverShort) ? e.fee : -e.fee;
    // 10 shares at 5 with a fee of 2 come to 52 for a Buy and 48 for a Sell. A reinvested dividend
    // of 100 that buys 4 shares at 24 with a fee of 1 leaves 100 - 96 - 1 = 3.
    const Money price = action == ReinvestDividend ? -e.price : e.price;
    return e.dividend + Product(e.quantity, price) + fee;
}

bool TotalIsWithdrawal(int action, bool hasTransfer)
{
    switch (action) {
    case CashWithdrawal:
        return true;
    case CashDeposit:
        return false;
    case Buy:
    case ReinvestDividend:
    case CoverShort:
    case MiscExpense:
        return !hasTransfer;
    // Actions that bring money in, such as Sell and Dividend: a deposit, unless a transfer account
    // takes the money, which makes it a withdrawal here.
    default:
        return hasTransfer;
    }
}

void ApplyTransaction(Holding &holding, int action, double quantity, double price, double fee, bool hasTransfer,
                      double withdrawal, double deposit)
{
    // Reverses the choice of TotalIsWithdrawal: a Buy of 52 is stored as a withdrawal, or as a
    // deposit when a transfer account paid for it, and paid is 52 either way.
    const double paid = hasTransfer ? deposit : withdrawal;
    const double received = hasTransfer ? withdrawal : deposit;
    switch (action) {
    case Buy:
    case CoverShort:
        holding.quantity = Money::fromDouble(holding.quantity.toDouble() + quantity);
        holding.cost = Money::fromDouble(holding.cost.toDouble() + paid);
        break;
    case ReinvestDividend:
        holding.quantity = Money::fromDouble(holding.quantity.toDouble() + quantity);
        holding.cost += Product(Money::fromDouble(quantity), Money::fromDouble(price)) + Money::fromDouble(fee);
        break;
    case Sell:
    case ShortSell:
        holding.quantity = Money::fromDouble(holding.quantity.toDouble() - quantity);
        // The cost falls by the proceeds, not by what the sold shares had cost, so a gain already
        // realised stays in the holding. Buying 10 for 52 and selling 4 for 30 leaves 6 shares at
        // a cost of 22; at a price of 5, Value gives a gain of 30 - 22 = 8.
        holding.cost = Money::fromDouble(holding.cost.toDouble() - received);
        break;
    default:
        break;
    }
}

void Value(Holding &holding, double price)
{
    holding.total = Money::fromDouble(holding.quantity.toDouble() * price);
    holding.gain = holding.total - holding.cost;
}

double SplitQuantity(double quantity, qint64 newShares, qint64 oldShares)
{
    if (newShares <= 0 || oldShares <= 0)
        return quantity;
    return quantity * static_cast<double>(newShares) / static_cast<double>(oldShares);
}

double SplitPrice(double price, qint64 newShares, qint64 oldShares)
{
    if (newShares <= 0 || oldShares <= 0)
        return price;
    // The inverse of SplitQuantity's fraction, so the value is kept: 300 shares at 30 split
    // 2-for-3 become 200 at 45, 9000 both times.
    return price * static_cast<double>(oldShares) / static_cast<double>(newShares);
}

namespace {

QUrl quoteRequest(const QString &host, const QString &sValue, const QString &rest)
{
    QString base = host.trimmed();
    if (base.isEmpty())
        return QUrl();
    // Only a host without a scheme is given https; one that names another scheme is refused below,
    // not rewritten.
    if (!base.contains(QStringLiteral("://")))
        base.prepend(QStringLiteral("https://"));
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0)
        return QUrl();
    url.setPath(QStringLiteral("/d/quotes.csv"));
    // Encoded by hand: QUrlQuery leaves "&", "=" and "+" of a value as they
    // are, and a symbol holding them would change the request.
    const QString query = QStringLiteral("s=") + QString::fromLatin1(QUrl::toPercentEncoding(sValue)) + rest;
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

} // namespace

QUrl QuoteUrl(const QString &host, const QString &symbol)
{
    return quoteRequest(host, symbol, QStringLiteral("&f=sl1c1d1&e=.csv"));
}

QUrl RateUrl(const QString &host, const QString &fromCode, const QString &toCode)
{
    return quoteRequest(host, fromCode + toCode + QStringLiteral("=X"), QStringLiteral("&f=sl1d1t1c1ohgv&e=.csv"));
}

double ParseQuoteReply(const QByteArray &reply)
{
    const QList<QByteArray> fields = reply.split(',');
    if (fields.size() < 2)
        return 0.0;
    QByteArray field = fields.at(1).trimmed();
    // The size test keeps a lone quote mark from counting as both the opening and the closing one.
    if (field.size() >= 2 && field.startsWith('"') && field.endsWith('"'))
        field = field.mid(1, field.size() - 2).trimmed();
    bool ok = false;
    const double value = QLocale::c().toDouble(QString::fromLatin1(field), &ok);
    // The finite test is needed beside the last one, because a NaN compared with 0 is never "less
    // or equal" and would pass as a price.
    if (!ok || !std::isfinite(value) || value <= 0.0)
        return 0.0;
    return value;
}

QList<PriceHistoryEntry> ParsePriceHistory(const QString &text)
{
    QList<PriceHistoryEntry> entries;
    const QStringList pieces = text.split(QLatin1Char(';'));
    // Stops before the last piece, which is either the empty rest after the final ";" or an
    // unterminated entry: "2024-01-02=12.5;2024-01-03=13" gives one entry. An empty text is a
    // single piece and gives none.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        PriceHistoryEntry entry;
        entry.date = eq >= 0 ? piece.left(eq) : piece;
        bool ok = false;
        const double price = QLocale::c().toDouble(eq >= 0 ? piece.mid(eq + 1).trimmed() : QString(), &ok);
        entry.price = ok && std::isfinite(price) ? Money::fromDouble(price) : Money();
        entries.append(entry);
    }
    return entries;
}

QString PriceText(Money price)
{
    QString text = price.toString(4);
    // Zeros are dropped only behind a decimal point, so the zeros of a whole number such as 100
    // survive.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString AppendPriceHistory(const QString &text, const QDate &date, Money price)
{
    return text + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('=') + PriceText(price)
           + QLatin1Char(';');
}

} // namespace InvestmentMath
