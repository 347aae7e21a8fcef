#include "checks/AmountInWords.h"

#include "core/App.h"
#include "core/Money.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <array>

namespace {

// Blanks belong to the words as they stand: tens words end in one, scale
// words and " Hundred " have one on each side, and nothing is trimmed after
// joining, so some places show two blanks ("Twenty  Thousand ").
const std::array<const char *, 10> kDigits = {"", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
const std::array<const char *, 10> kTeens = {"Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                             "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const std::array<const char *, 10> kTens = {"", "", "Twenty ", "Thirty ", "Forty ", "Fifty ", "Sixty ", "Seventy ",
                                            "Eighty ", "Ninety "};
const std::array<const char *, 6> kScales = {"", "", " Thousand ", " Million ", " Billion ", " Trillion "};

// The number that the text's leading digits form; 0 when it starts with none.
qint64 leadingNumber(const QString &text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        if (!c.isDigit())
            break;
        value = value * 10 + c.digitValue();
    }
    return value;
}

QString word(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

namespace Checks {

QString GetDigit(const QString &digit)
{
    const qint64 value = leadingNumber(digit);
    return value >= 1 && value <= 9 ? word(kDigits[value]) : QString();
}

QString GetTens(const QString &pair)
{
    if (leadingNumber(pair.left(1)) == 1) {
        const qint64 value = leadingNumber(pair);
        return value >= 10 && value <= 19 ? word(kTeens[value - 10]) : QString();
    }
    const qint64 tens = leadingNumber(pair.left(1));
    return (tens >= 2 && tens <= 9 ? word(kTens[tens]) : QString()) + GetDigit(pair.mid(1, 1));
}

QString GetHundreds(const QString &group)
{
    if (leadingNumber(group) == 0)
        return QString();
    const QString digits = (QStringLiteral("000") + group).right(3);
    QString result;
    if (digits[0] != QLatin1Char('0'))
        result = GetDigit(digits.left(1)) + QStringLiteral(" Hundred ");
    if (digits[1] != QLatin1Char('0'))
        result += GetTens(digits.mid(1, 2));
    else
        result += GetDigit(digits.mid(2, 1));
    return result;
}

QString GenerateText(double amount, int decimals)
{
    QString text = UIHelpers::FormatAmount(Money::fromDouble(amount), true, decimals);
    if (text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
    const QString point = App::GetDecimalPoint();
    const qsizetype at = point.isEmpty() ? -1 : text.indexOf(point);
    qint64 cents = 0;
    QString integer = text;
    if (at >= 0) {
        cents = leadingNumber((text.mid(at + point.size()) + QStringLiteral("00")).left(2));
        integer = text.left(at).trimmed();
    }

    QString words;
    for (std::size_t scale = 1; !integer.isEmpty(); ++scale) {
        const QString hundreds = GetHundreds(integer.right(3));
        // A group of zeros adds neither words nor its scale word.
        if (!hundreds.isEmpty())
            words = hundreds + (scale < kScales.size() ? word(kScales[scale]) : QString()) + words;
        integer.chop(std::min<qsizetype>(3, integer.size()));
    }
    if (words.isEmpty())
        words = QStringLiteral("Zero");
    return words + QStringLiteral(" and ") + QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'))
        + QStringLiteral("/100");
}

} // namespace Checks
