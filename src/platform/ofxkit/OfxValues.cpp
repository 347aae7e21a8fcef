#include "platform/ofxkit/OfxValues.h"

#include <QRegularExpression>

#include <array>

namespace OfxKit::OfxValues {

namespace {

bool readNumber(QStringView text, qsizetype &pos, int digits, int &value)
{
    if (pos + digits > text.size())
        return false;
    int result = 0;
    for (int i = 0; i < digits; ++i) {
        const QChar c = text[pos + i];
        if (!c.isDigit() || c.unicode() > '9')
            return false;
        result = result * 10 + (c.unicode() - '0');
    }
    pos += digits;
    value = result;
    return true;
}

constexpr std::array<const char *, 21> kInvestmentTypes = {
    "BUYDEBT", "BUYMF", "BUYOPT", "BUYOTHER", "BUYSTOCK", "CLOSUREOPT", "INCOME",
    "INVEXPENSE", "JRNLFUND", "JRNLSEC", "MARGININTEREST", "REINVEST", "RETOFCAP", "SELLDEBT",
    "SELLMF", "SELLOPT", "SELLOTHER", "SELLSTOCK", "SPLIT", "TRANSFER", "INVBANKTRAN"};

} // namespace

std::optional<QDateTime> ParseOfxDate(QStringView text)
{
    text = text.trimmed();
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
    if (!readNumber(text, pos, 4, year) || !readNumber(text, pos, 2, month) || !readNumber(text, pos, 2, day))
        return std::nullopt;
    if (pos < text.size() && text[pos].isDigit()) {
        if (!readNumber(text, pos, 2, hour) || !readNumber(text, pos, 2, minute))
            return std::nullopt;
        if (pos < text.size() && text[pos].isDigit() && !readNumber(text, pos, 2, second))
            return std::nullopt;
        if (pos < text.size() && text[pos] == u'.') {
            ++pos;
            int digits = 0;
            while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() <= '9') {
                if (digits < 3)
                    milli = milli * 10 + (text[pos].unicode() - '0');
                ++digits;
                ++pos;
            }
            for (; digits > 0 && digits < 3; ++digits)
                milli *= 10;
        }
    }
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    if (pos < text.size() && text[pos] != u'[')
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milli);
    if (!date.isValid() || !time.isValid() || year < 1000)
        return std::nullopt;
    return QDateTime(date, time);
}

QString FormatDate(const QDateTime &moment, QStringView pattern)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString out;
    auto two = [&out](int value) { out += QString::number(value).rightJustified(2, u'0'); };
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = pattern.mid(i);
        if (rest.startsWith(u"yyyy") || rest.startsWith(u"YYYY")) {
            out += QString::number(date.year()).rightJustified(4, u'0');
            i += 4;
        } else if (rest.startsWith(u"MM")) {
            two(date.month());
            i += 2;
        } else if (rest.startsWith(u"dd") || rest.startsWith(u"DD")) {
            two(date.day());
            i += 2;
        } else if (rest.startsWith(u"HH")) {
            two(time.hour());
            i += 2;
        } else if (rest.startsWith(u"hh")) {
            const int h = time.hour() % 12;
            two(h == 0 ? 12 : h);
            i += 2;
        } else if (rest.startsWith(u"mm")) {
            two(time.minute());
            i += 2;
        } else if (rest.startsWith(u"ss")) {
            two(time.second());
            i += 2;
        } else if (rest.startsWith(u"xxx") || rest.startsWith(u"zzz")) {
            out += QString::number(time.msec()).rightJustified(3, u'0');
            i += 3;
        } else if (rest.startsWith(u"a")) {
            out += time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 1;
        } else {
            out += pattern[i];
            ++i;
        }
    }
    return out;
}

std::optional<QDateTime> ParseDate(QStringView text, QStringView pattern)
{
    text = text.trimmed();
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0, milli = 0;
    bool twelveHour = false, pm = false;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < pattern.size() && pos < text.size();) {
        const QStringView rest = pattern.mid(i);
        bool ok = true;
        if (rest.startsWith(u"yyyy") || rest.startsWith(u"YYYY")) {
            ok = readNumber(text, pos, 4, year);
            i += 4;
        } else if (rest.startsWith(u"MM")) {
            ok = readNumber(text, pos, 2, month);
            i += 2;
        } else if (rest.startsWith(u"dd") || rest.startsWith(u"DD")) {
            ok = readNumber(text, pos, 2, day);
            i += 2;
        } else if (rest.startsWith(u"HH") || rest.startsWith(u"hh")) {
            twelveHour = rest.startsWith(u"hh");
            ok = readNumber(text, pos, 2, hour);
            i += 2;
        } else if (rest.startsWith(u"mm")) {
            ok = readNumber(text, pos, 2, minute);
            i += 2;
        } else if (rest.startsWith(u"ss")) {
            ok = readNumber(text, pos, 2, second);
            i += 2;
        } else if (rest.startsWith(u"xxx") || rest.startsWith(u"zzz")) {
            ok = readNumber(text, pos, 3, milli);
            i += 3;
        } else if (rest.startsWith(u"a")) {
            const QStringView marker = text.mid(pos, 2);
            ok = marker.compare(u"AM", Qt::CaseInsensitive) == 0 || marker.compare(u"PM", Qt::CaseInsensitive) == 0;
            pm = marker.compare(u"PM", Qt::CaseInsensitive) == 0;
            pos += 2;
            i += 1;
        } else {
            ok = text[pos] == pattern[i];
            ++pos;
            ++i;
        }
        if (!ok)
            return std::nullopt;
    }
    if (pos < text.size())
        return std::nullopt;
    if (twelveHour) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milli);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

std::optional<QString> NormalizeAmount(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QString sign;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        if (text.startsWith(u'-'))
            sign = QStringLiteral("-");
        text = text.mid(1).trimmed();
    }
    const qsizetype lastPoint = text.lastIndexOf(u'.');
    const qsizetype lastComma = text.lastIndexOf(u',');
    const qsizetype decimal = qMax(lastPoint, lastComma);
    // With both marks the later one is the decimal mark; a lone mark is one too
    // unless it repeats (then it groups digits).
    qsizetype decimalAt = decimal;
    if (lastPoint < 0 || lastComma < 0) {
        const QChar mark = decimal < 0 ? QChar() : text[decimal];
        if (decimal >= 0 && text.count(mark) > 1)
            decimalAt = -1;
    }
    QString integer, fraction;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (i == decimalAt)
            continue;
        if (c.unicode() >= '0' && c.unicode() <= '9')
            (decimalAt >= 0 && i > decimalAt ? fraction : integer) += c;
        else if ((c == u',' || c == u'.') && (decimalAt < 0 || i < decimalAt))
            continue;
        else
            return std::nullopt;
    }
    if (integer.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    while (integer.size() > 1 && integer.startsWith(u'0'))
        integer.remove(0, 1);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString result = integer;
    if (!fraction.isEmpty())
        result += u'.' + fraction;
    if (!sign.isEmpty() && (integer != u"0" || fraction.contains(QRegularExpression(QStringLiteral("[1-9]")))))
        result.prepend(sign);
    return result;
}

QString TypeDescription(const QString &trnType)
{
    static const struct
    {
        const char *type;
        const char *description;
    } table[] = {
        {"CREDIT", "Credit"},
        {"DEBIT", "Debit"},
        {"INT", "Interest"},
        {"DIV", "Dividend"},
        {"FEE", "FI Fee"},
        {"SRVCHG", "Service Charge"},
        {"DEP", "Deposit"},
        {"ATM", "ATM"},
        {"POS", "Point of Sale"},
        {"XFER", "Transfer"},
        {"CHECK", "Check"},
        {"PAYMENT", "Payment"},
        {"CASH", "Cash Withdrawal"},
        {"DIRECTDEP", "Direct Deposit"},
        {"DIRECTDEBIT", "Direct Debit"},
        {"REPEATPMT", "Repeat Payment"},
        {"LATE", "Late Fee"},
        {"ADVANCE", "Cash Advance (adds to Principal Balance)"},
        {"BALLOON", "Payment of Balloon Amount"},
        {"HOLD", "Hold"},
        {"OTHER", "Other"},
    };
    const QString upper = trnType.trimmed().toUpper();
    for (const auto &row : table)
        if (upper == QLatin1String(row.type))
            return QString::fromLatin1(row.description);
    return upper.isEmpty() ? QStringLiteral("Other") : trnType.trimmed();
}

int InvestmentTypeCode(const QByteArray &upperName)
{
    for (size_t i = 0; i < kInvestmentTypes.size(); ++i)
        if (upperName == kInvestmentTypes[i])
            return static_cast<int>(i);
    return -1;
}

const char *InvestmentTypeName(int code)
{
    return code >= 0 && code < static_cast<int>(kInvestmentTypes.size()) ? kInvestmentTypes[static_cast<size_t>(code)]
                                                                         : "";
}

} // namespace OfxKit::OfxValues
