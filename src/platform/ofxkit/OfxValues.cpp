/*
 * Reads the date, amount and transaction type texts of OFX data and writes them in plain or
 * configured form. Date text goes through parseOfxDate into range-checked DateParts, which then
 * become either a UTC QDateTime or, with none in between, formatted text. Amounts go through
 * normalizeAmount into a stack buffer, from which a QString is made only for callers that want the
 * text. The parsers are templates, so UTF-16 text and Latin-1 bytes follow the same rules.
 * Malformed dates and amounts give an empty optional or false. The pattern cache belongs to one
 * thread, so calls need no set order.
 */
#include "platform/ofxkit/OfxValues.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <vector>

namespace OfxKit::OfxValues {

namespace {

// The characters of a value: text, or the bytes of a document read as Latin-1.
// Blanks are those of text (a no-break space among them) in both.
template <typename Text>
Text trimmedText(Text text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && QChar(text[begin]).isSpace())
        ++begin;
    // Stops at begin, so a text of blanks alone gives an empty result, not a negative length.
    while (end > begin && QChar(text[end - 1]).isSpace())
        --end;
    return text.sliced(begin, end - begin);
}

// Reads exactly the given count of digits from pos. pos and value change only on success; a text
// that is too short fails before any character is read.
template <typename Text>
bool readNumber(Text text, qsizetype &pos, int digits, int &value)
{
    if (pos + digits > text.size())
        return false;
    int result = 0;
    for (int i = 0; i < digits; ++i) {
        const QChar c(text[pos + i]);
        // isDigit also accepts the digits of other scripts; the upper bound leaves '0' to '9',
        // which the subtraction below relies on.
        if (!c.isDigit() || c.unicode() > '9')
            return false;
        result = result * 10 + (c.unicode() - '0');
    }
    pos += digits;
    value = result;
    return true;
}

// The fields of a date and time, each within its range.
struct DateParts
{
    int year, month, day, hour, minute, second, milli;
};

// A digit right after the eight of the date starts a time, which needs hours and minutes, while
// seconds and a fraction are optional: "202401311230" gives 12:30:00.000, but "2024013112" gives
// nothing.
template <typename Text>
std::optional<DateParts> parseOfxDate(Text text)
{
    text = trimmedText(text);
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
    if (!readNumber(text, pos, 4, year) || !readNumber(text, pos, 2, month) || !readNumber(text, pos, 2, day))
        return std::nullopt;
    const auto at = [&text](qsizetype i) { return QChar(text[i]); };
    if (pos < text.size() && at(pos).isDigit()) {
        if (!readNumber(text, pos, 2, hour) || !readNumber(text, pos, 2, minute))
            return std::nullopt;
        if (pos < text.size() && at(pos).isDigit() && !readNumber(text, pos, 2, second))
            return std::nullopt;
        if (pos < text.size() && at(pos) == u'.') {
            ++pos;
            int digits = 0;
            while (pos < text.size() && at(pos).isDigit() && at(pos).unicode() <= '9') {
                // Digits past the third are consumed but dropped, so ".1239" gives 123
                // milliseconds without rounding.
                if (digits < 3)
                    milli = milli * 10 + (at(pos).unicode() - '0');
                ++digits;
                ++pos;
            }
            // Scales a short fraction to milliseconds: ".5" leaves milli at 5 after one digit, and
            // two rounds make it 500. A bare point has no digits and leaves 0.
            for (; digits > 0 && digits < 3; ++digits)
                milli *= 10;
        }
    }
    while (pos < text.size() && at(pos).isSpace())
        ++pos;
    // Nothing after an opening bracket is examined; any other leftover character means the text is
    // no date.
    if (pos < text.size() && at(pos) != u'[')
        return std::nullopt;
    // readNumber checks only for digits, so the calendar and clock ranges are checked here:
    // 20230229, a second of 60 and the year 0999 are all refused.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, milli) || year < 1000)
        return std::nullopt;
    return DateParts{year, month, day, hour, minute, second, milli};
}

// Wall-clock time in UTC; no zone lookups. Qt 6.5 replaced the time spec by a
// light UTC zone; before it, a zone argument meant a zone object and lookups.
QDateTime utcMoment(QDate date, QTime time)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    return QDateTime(date, time, QTimeZone::UTC);
#else
    return QDateTime(date, time, Qt::UTC);
#endif
}

// Expects parts that passed the checks of parseOfxDate, so the date and time built here are valid.
QDateTime momentOf(const DateParts &parts)
{
    return utcMoment(QDate(parts.year, parts.month, parts.day),
                     QTime(parts.hour, parts.minute, parts.second, parts.milli));
}

// An amount's digits, kept on the stack: every transaction of a statement has one.
using AmountDigits = QVarLengthArray<char, 64>;

// The plain decimal form of an amount into out; false when it is no number.
template <typename Text>
bool normalizeAmount(Text text, AmountDigits &out)
{
    text = trimmedText(text);
    if (text.isEmpty())
        return false;
    const auto at = [&text](qsizetype i) { return QChar(text[i]); };
    bool negative = false;
    // Blanks after the sign go with it, so "- 5" reads as -5. A sign alone leaves no digits and
    // fails further down.
    if (at(0) == u'-' || at(0) == u'+') {
        negative = at(0) == u'-';
        text = trimmedText(text.sliced(1));
    }
    qsizetype lastPoint = -1, lastComma = -1, points = 0, commas = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (at(i) == u'.') {
            lastPoint = i;
            ++points;
        } else if (at(i) == u',') {
            lastComma = i;
            ++commas;
        }
    }
    // With both marks the later one is the decimal mark; a lone mark is one too
    // unless it repeats (then it groups digits).
    qsizetype decimalAt = qMax(lastPoint, lastComma);
    // "1.234,56" has both marks and the later comma decides, giving 1234.56. "1,234,567" has one
    // kind of mark, repeated, so all its digits are integer digits. A single mark is decimal:
    // "1,234" gives 1.234.
    if ((lastPoint < 0 || lastComma < 0) && (lastPoint >= 0 ? points : commas) > 1)
        decimalAt = -1;
    AmountDigits integer, fraction;
    // Digits before decimalAt, or all digits when it is -1, go to integer and the rest to
    // fraction. Grouping marks are dropped without checking the width of the groups; any other
    // character, such as an inner blank or a currency sign, fails the whole text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = at(i);
        if (i == decimalAt)
            continue;
        if (c.unicode() >= '0' && c.unicode() <= '9')
            (decimalAt >= 0 && i > decimalAt ? fraction : integer).append(static_cast<char>(c.unicode()));
        else if ((c == u',' || c == u'.') && (decimalAt < 0 || i < decimalAt))
            continue;
        else
            return false;
    }
    if (integer.isEmpty() && fraction.isEmpty())
        return false;
    // Leading zeros go but the last digit stays: "007" becomes 7 and "000" becomes 0.
    qsizetype lead = 0;
    while (integer.size() - lead > 1 && integer[lead] == '0')
        ++lead;
    // With leading zeros gone, a first digit of '0' means the integer part is zero. This keeps the
    // minus off a zero amount: "-0.00" becomes "0.00".
    const bool zero = (integer.size() == lead || integer[lead] == '0')
                      && std::all_of(fraction.cbegin(), fraction.cend(), [](char c) { return c == '0'; });
    // out is first touched here, so a failed call leaves it as it was.
    out.clear();
    if (negative && !zero)
        out.append('-');
    // Only an empty integer part has a size equal to lead: ".50" gets its zero here and becomes
    // "0.50".
    if (integer.size() == lead)
        out.append('0');
    else
        out.append(integer.constData() + lead, integer.size() - lead);
    // Trailing zeros of the fraction are kept, so "5.10" stays "5.10", while "5." loses its point.
    if (!fraction.isEmpty()) {
        out.append('.');
        out.append(fraction.constData(), fraction.size());
    }
    return true;
}

template <typename Text>
std::optional<QString> normalizedAmount(Text text)
{
    AmountDigits digits;
    if (!normalizeAmount(text, digits))
        return std::nullopt;
    return QString::fromLatin1(digits.constData(), digits.size());
}

// A name's position is its code, from 0 for BUYDEBT to 20 for INVBANKTRAN, so inserting or
// reordering names changes the codes that InvestmentTypeCode returns.
constexpr std::array<const char *, 21> kInvestmentTypes = {
    "BUYDEBT", "BUYMF", "BUYOPT", "BUYOTHER", "BUYSTOCK", "CLOSUREOPT", "INCOME",
    "INVEXPENSE", "JRNLFUND", "JRNLSEC", "MARGININTEREST", "REINVEST", "RETOFCAP", "SELLDEBT",
    "SELLMF", "SELLOPT", "SELLOTHER", "SELLSTOCK", "SPLIT", "TRANSFER", "INVBANKTRAN"};

} // namespace

std::optional<QDateTime> ParseOfxDate(QStringView text)
{
    const std::optional<DateParts> parts = parseOfxDate(text);
    return parts ? std::optional<QDateTime>(momentOf(*parts)) : std::nullopt;
}

std::optional<QDateTime> ParseOfxDate(QLatin1StringView text)
{
    const std::optional<DateParts> parts = parseOfxDate(text);
    return parts ? std::optional<QDateTime>(momentOf(*parts)) : std::nullopt;
}

bool IsOfxDate(QLatin1StringView text)
{
    return parseOfxDate(text).has_value();
}

namespace {

QString formatDate(const DateParts &parts, QStringView pattern)
{
    enum Kind { Literal, Year, Month, Day, Hour24, Hour12, Minute, Second, Milli, AmPm };
    struct Token
    {
        Kind kind;
        QChar literal;
    };
    // Statements format one date per transaction in the same pattern, so the
    // pattern is taken apart once and kept.
    thread_local QString cachedPattern;
    thread_local std::vector<Token> tokens;
    if (pattern != cachedPattern) {
        // The copy is needed because the view may not outlive the call. Only the latest pattern is
        // kept, so alternating between two rebuilds the tokens each time.
        cachedPattern = pattern.toString();
        tokens.clear();
        for (qsizetype i = 0; i < pattern.size();) {
            const QStringView rest = pattern.mid(i);
            // Case matters: "MM" is the month, "mm" the minutes. A lone "M" matches nothing and is
            // written as it stands, while an "a" is the AM/PM mark even inside a word.
            const struct
            {
                const char16_t *text;
                Kind kind;
            } table[] = {{u"yyyy", Year},  {u"YYYY", Year},   {u"MM", Month},  {u"dd", Day},
                         {u"DD", Day},     {u"HH", Hour24},   {u"hh", Hour12}, {u"mm", Minute},
                         {u"ss", Second},  {u"xxx", Milli},   {u"zzz", Milli}, {u"a", AmPm}};
            bool matched = false;
            for (const auto &entry : table) {
                const QStringView text(entry.text);
                if (rest.startsWith(text)) {
                    tokens.push_back({entry.kind, QChar()});
                    i += text.size();
                    matched = true;
                    break;
                }
            }
            if (!matched)
                tokens.push_back({Literal, pattern[i++]});
        }
    }
    const auto [year, month, day, hour, minute, second, milli] = parts;
    QString out;
    out.reserve(24);
    // Fills the buffer from the right and pads with zeros: 7 at width 2 becomes "07". The width
    // must not exceed the buffer's 8 characters, and digits beyond the width are lost.
    auto digits = [&out](int value, int width) {
        char buffer[8];
        for (int i = width - 1; i >= 0; --i) {
            buffer[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out.append(QLatin1String(buffer, width));
    };
    for (const Token &token : tokens) {
        switch (token.kind) {
        case Literal: out.append(token.literal); break;
        case Year: digits(year, 4); break;
        case Month: digits(month, 2); break;
        case Day: digits(day, 2); break;
        case Hour24: digits(hour, 2); break;
        // Hours 0 and 12 both show as 12, and 13 shows as 01.
        case Hour12: digits(hour % 12 == 0 ? 12 : hour % 12, 2); break;
        case Minute: digits(minute, 2); break;
        case Second: digits(second, 2); break;
        case Milli: digits(milli, 3); break;
        case AmPm: out.append(hour < 12 ? u"AM" : u"PM"); break;
        }
    }
    return out;
}

} // namespace

// Takes the date and time as the moment itself shows them, without converting to another zone.
QString FormatDate(const QDateTime &moment, QStringView pattern)
{
    int year = 0, month = 0, day = 0; // one conversion from the day number
    moment.date().getDate(&year, &month, &day);
    const QTime time = moment.time();
    return formatDate(DateParts{year, month, day, time.hour(), time.minute(), time.second(), time.msec()}, pattern);
}

std::optional<QString> ReformatOfxDate(QLatin1StringView text, QStringView pattern)
{
    const std::optional<DateParts> parts = parseOfxDate(text);
    return parts ? std::optional<QString>(formatDate(*parts, pattern)) : std::nullopt;
}

// Walks pattern and text side by side until either ends. Number fields have a fixed width, so
// "5.1.2024" does not fit "dd.MM.yyyy".
std::optional<QDateTime> ParseDate(QStringView text, QStringView pattern)
{
    text = text.trimmed();
    // The -1 defaults make the date invalid when the text ends before year, month and day are all
    // read; the time fields default to midnight.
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
            // Set only once the text reaches the hour, so a text with the date alone skips the 1
            // to 12 check below.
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
            // mid stops at the end of the text, so a single remaining letter compares unequal and
            // fails.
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
    // The pattern ran out first: "2024-01-05 10:00" does not fit "yyyy-MM-dd".
    if (pos < text.size())
        return std::nullopt;
    if (twelveHour) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // 12 AM becomes 0, 12 PM becomes 12 and 1 PM becomes 13; without a marker the hour counts
        // as AM.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milli);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return utcMoment(date, time);
}

std::optional<QString> NormalizeAmount(QStringView text)
{
    return normalizedAmount(text);
}

std::optional<QString> NormalizeAmount(QLatin1StringView text)
{
    return normalizedAmount(text);
}

bool IsAmount(QLatin1StringView text)
{
    AmountDigits digits;
    return normalizeAmount(text, digits);
}

QString TypeDescription(const QString &trnType)
{
    // Built on the first call and only read afterwards.
    static const QHash<QString, QString> table = [] {
        const char *rows[][2] = {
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
        QHash<QString, QString> made;
        for (const auto &row : rows)
            made.insert(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
        return made;
    }();
    // The lookup ignores case and outer blanks, so " check " gives "Check". An unknown type comes
    // back trimmed in its own case, and a blank one as "Other".
    const QString type = trnType.trimmed();
    const auto found = table.constFind(type.toUpper());
    if (found != table.constEnd())
        return found.value();
    return type.isEmpty() ? QStringLiteral("Other") : type;
}

// Compares exactly, so the caller must pass the name in upper case and without blanks.
int InvestmentTypeCode(const QByteArray &upperName)
{
    for (size_t i = 0; i < kInvestmentTypes.size(); ++i)
        if (upperName == kInvestmentTypes[i])
            return static_cast<int>(i);
    return -1;
}

// The result points to a string constant: the caller must not free it, and a code out of range
// gives an empty string, not null.
const char *InvestmentTypeName(int code)
{
    return code >= 0 && code < static_cast<int>(kInvestmentTypes.size()) ? kInvestmentTypes[static_cast<size_t>(code)]
                                                                         : "";
}

} // namespace OfxKit::OfxValues
