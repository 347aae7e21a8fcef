/*
 * Turns the amounts and dates of import files into Money and QDate values and words the refusals
 * for texts that cannot be read. Amounts take two passes: the decimal mark is decided from the
 * values, all at once or one by one through DecimalMarkDecision, and ParseAmount then reads each
 * value with it. Dates are first taken apart into numbers without settling their order;
 * DateFromNumbers then applies an order tag, and DateReadings applies all three orders. Failure
 * comes back as std::nullopt, a null QChar or an invalid QDate. Only DecimalMarkDecision keeps
 * state between calls.
 */
#include "importexport/engines/ImportValues.h"

#include "core/Clock.h"

#include <QRegularExpression>

namespace ImportValues {

namespace {

// The text without blanks and currency signs, which amounts may carry
// anywhere and which never change their value.
QString withoutBlanksAndCurrency(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // In ASCII the blanks are tab to carriage return and the space, and
        // the one currency sign is the dollar.
        const char16_t u = c.unicode();
        // Beyond ASCII the Unicode properties decide, which covers the no-break space and the euro
        // sign.
        const bool dropped = u < 128 ? u == u' ' || (u >= u'\t' && u <= u'\r') || u == u'$'
                                     : c.isSpace() || c.category() == QChar::Symbol_Currency;
        if (!dropped)
            out.append(c);
    }
    return out;
}

// The value without what never decides its reading: blanks, currency signs,
// a sign or brackets after it.
QString bareNumber(const QString &text)
{
    QString out = withoutBlanksAndCurrency(text);
    // An opening bracket may stay, since markOf reads from the end.
    while (!out.isEmpty() && (out.back() == u')' || out.back() == u'-' || out.back() == u'+'))
        out.chop(1);
    return out;
}

// "1,234.50" marks the point and "12,5" the comma. "1.234" gives a null QChar: three digits may
// just as well be a group of thousands.
QChar markOf(const QString &value)
{
    const QString bare = bareNumber(value);
    const qsizetype n = bare.size();
    for (qsizetype digits = 1; digits <= 2; ++digits) {
        // For "12.50" the first round looks at index 3, a digit, and the second at index 2, the
        // point.
        const qsizetype at = n - digits - 1;
        if (at < 0)
            break;
        bool allDigits = true;
        for (qsizetype i = at + 1; i < n; ++i)
            allDigits = allDigits && bare.at(i).isDigit();
        if (!allDigits)
            break;
        const QChar c = bare.at(at);
        if (c == u'.' || c == u',')
            return c;
    }
    return QChar();
}

// Any beginning of a month's name from three letters on counts, the fewest that tell June from
// July and March from May. 0 means no month.
int monthFromName(const QString &word)
{
    static const char *const names[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    const QString lower = word.toLower();
    if (lower.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        if (name.startsWith(lower) || (lower == QStringLiteral("sept") && i == 8))
            return i + 1;
    }
    return 0;
}

// Eight digits without separators: year, month and day, or day, month and
// year.
DateNumbers splitPacked(const QString &run, bool yearFirst)
{
    if (yearFirst)
        return DateNumbers{run.left(4).toInt(), run.mid(4, 2).toInt(), run.mid(6, 2).toInt()};
    // Month first and day first share this split; the tag later says which of the two leading
    // numbers is the month.
    return DateNumbers{run.left(2).toInt(), run.mid(2, 2).toInt(), run.mid(4, 4).toInt()};
}

} // namespace

QChar DecideDecimalMark(const QStringList &values, QChar fallback, int *conflictIndex)
{
    QChar decided;
    for (int i = 0; i < values.size(); ++i) {
        const QChar mark = markOf(values.at(i));
        if (mark.isNull())
            continue;
        if (decided.isNull()) {
            decided = mark;
        } else if (mark != decided) {
            // Written only on a conflict, so the caller must set a starting value to recognise
            // that there was none.
            if (conflictIndex)
                *conflictIndex = i;
            return QChar();
        }
    }
    return decided.isNull() ? fallback : decided;
}

void DecimalMarkDecision::Add(const QString &value, int line)
{
    // Keeps the line of the first conflict. Lines must count from 1, as 0 stands for no conflict.
    if (m_conflictLine > 0)
        return;
    const QChar mark = markOf(value);
    if (mark.isNull())
        return;
    if (m_decided.isNull())
        m_decided = mark;
    else if (mark != m_decided)
        m_conflictLine = line;
}

std::optional<Money> ParseAmount(const QString &text, QChar decimalMark, bool *empty)
{
    QString s = withoutBlanksAndCurrency(text);
    // Set before any return, so it holds for refused texts too. A lone "$" also counts as empty.
    if (empty)
        *empty = s.isEmpty();
    if (s.isEmpty())
        return std::nullopt;

    bool negative = false;
    // The brackets come off before the sign is looked for, so a minus inside them negates again:
    // "(-5)" is 5.
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
        negative = true;
        s = s.mid(1, s.size() - 2);
    }
    // One sign at most is taken off; a second one, as in "-5-", is refused by the loop below.
    if (!s.isEmpty() && s.back() == u'-') {
        negative = !negative;
        s.chop(1);
    } else if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = negative != (s.front() == u'-');
        s.remove(0, 1);
    }

    // Any mark but the comma, a null one included, makes the comma the grouping character.
    const QChar grouping = decimalMark == u',' ? QChar(u'.') : QChar(u',');
    QString plain;
    plain.reserve(s.size());
    bool sawDigit = false;
    bool sawMark = false;
    for (QChar c : s) {
        // isDigit also accepts the digits of other scripts; only 0 to 9 may reach Money.
        if (c.isDigit() && c.unicode() < 128) {
            plain.append(c);
            sawDigit = true;
        } else if (c == decimalMark && !sawMark) {
            plain.append(u'.');
            // After the mark only digits may follow: with a decimal point "1,234.50" becomes
            // 1234.50, while "1.234,50" is refused.
            sawMark = true;
        } else if ((c == grouping || c == u'\'') && !sawMark) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (!sawDigit)
        return std::nullopt;
    // A text with more whole digits than any amount may have is no amount.
    const qsizetype point = plain.indexOf(u'.');
    QStringView whole = QStringView(plain).left(point < 0 ? plain.size() : point);
    // Leading zeros do not count towards the limit; one is left for a plain zero.
    while (whole.size() > 1 && whole.front() == u'0')
        whole = whole.mid(1);
    if (whole.size() > kMostWholeDigits)
        return std::nullopt;
    if (plain.startsWith(u'.'))
        plain.prepend(u'0');
    if (plain.endsWith(u'.'))
        plain.chop(1);
    bool ok = false;
    Money amount = Money::fromString(plain, &ok);
    if (!ok)
        return std::nullopt;
    return negative ? -amount : amount;
}

// Reading stops at the third number, so a time after the date is ignored. Words that name no month
// are passed over: "Mon, 19 Jan 2024" gives 19, 1, 2024. Ranges are not checked here.
std::optional<DateNumbers> ReadDateNumbers(const QString &text)
{
    // The first three numbers, and the digits each was read from (none for
    // a month's name).
    int numbers[3] = {};
    QStringView digitRuns[3];
    int count = 0;
    const QStringView view(text);
    const qsizetype n = view.size();
    qsizetype i = 0;
    while (i < n && count < 3) {
        const QChar c = view.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            qsizetype j = i;
            while (j < n && view.at(j).isDigit() && view.at(j).unicode() < 128)
                ++j;
            const QStringView run = view.mid(i, j - i);
            // Nine digits always fit an int; a longer run refuses the whole text.
            if (run.size() > 9)
                return std::nullopt;
            digitRuns[count] = run;
            numbers[count++] = run.toInt();
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < n && view.at(j).isLetter())
                ++j;
            const int month = monthFromName(view.mid(i, j - i).toString());
            if (month > 0) {
                digitRuns[count] = QStringView();
                numbers[count++] = month;
            }
            i = j;
        } else {
            ++i;
        }
    }
    if (count == 1 && digitRuns[0].size() == 8) {
        const QString run = digitRuns[0].toString();
        // This split is provisional: DateFromNumbers splits the packed digits again by its tag.
        DateNumbers split = splitPacked(run, run.startsWith(QStringLiteral("19")) || run.startsWith(QStringLiteral("20")));
        split.packed = run;
        return split;
    }
    if (count < 3)
        return std::nullopt;
    return DateNumbers{numbers[0], numbers[1], numbers[2]};
}

int GetCorrectCentury(int year, int currentYear)
{
    // In 2024 the pivot is 25, so 25 becomes 2025 and 26 becomes 1926.
    const int pivot = currentYear - 2000 + 1;
    return year > pivot ? 1900 : 2000;
}

int GetCorrectCentury(int year)
{
    return GetCorrectCentury(year, Clock::today().year());
}

QDate DateFromNumbers(const DateNumbers &numbers, const QString &tag)
{
    return DateFromNumbers(numbers, tag, 0);
}

// currentYear 0: the clock is asked when a year needs its century.
QDate DateFromNumbers(const DateNumbers &numbers, const QString &tag, int currentYear)
{
    if (numbers.packed.size() == 8) {
        // Without separators the order alone tells which digits are which.
        const bool yearFirst = tag.compare(kTagYearMonthDay, Qt::CaseInsensitive) == 0;
        // The new split carries no packed digits, so this calls itself just once.
        return DateFromNumbers(splitPacked(numbers.packed, yearFirst), tag, currentYear);
    }
    int year = 0;
    int month = 0;
    int day = 0;
    if (tag.compare(kTagMonthDayYear, Qt::CaseInsensitive) == 0) {
        month = numbers.n1;
        day = numbers.n2;
        year = numbers.n3;
    } else if (tag.compare(kTagDayMonthYear, Qt::CaseInsensitive) == 0) {
        day = numbers.n1;
        month = numbers.n2;
        year = numbers.n3;
    } else if (tag.compare(kTagYearMonthDay, Qt::CaseInsensitive) == 0) {
        year = numbers.n1;
        month = numbers.n2;
        day = numbers.n3;
    } else {
        return QDate();
    }
    // Three-digit years get a century too: 124 lies above the pivot and becomes 2024.
    if (year < 1000)
        year += currentYear == 0 ? GetCorrectCentury(year) : GetCorrectCentury(year, currentYear);
    // QDate refuses what a calendar does not hold (31 February, month 13), so
    // an impossible date never rolls over into the next month.
    return QDate(year, month, day);
}

// 03/04/05 gives 4 March 2005, 3 April 2005 and 5 April 2003. Orders that make no date stay in the
// list with an invalid one.
QList<DateReading> DateReadings(const DateNumbers &numbers)
{
    QList<DateReading> readings;
    readings << DateReading{kTagMonthDayYear, QStringLiteral(" (mm/dd/yy)"), DateFromNumbers(numbers, kTagMonthDayYear)};
    readings << DateReading{kTagDayMonthYear, QStringLiteral(" (dd/mm/yy)"), DateFromNumbers(numbers, kTagDayMonthYear)};
    readings << DateReading{kTagYearMonthDay, QStringLiteral(" (yy/mm/dd)"), DateFromNumbers(numbers, kTagYearMonthDay)};
    return readings;
}

QString Quoted(const QString &text)
{
    QString shown;
    // Line breaks and tabs inside the text become blanks, which keeps the message on one line.
    for (QChar c : text.trimmed())
        shown.append(c.isPrint() ? c : QChar(u' '));
    constexpr qsizetype kLongest = 40;
    // The ellipsis is within the limit: 41 characters become 39 and the ellipsis.
    if (shown.size() > kLongest)
        shown = shown.left(kLongest - 1) + QChar(0x2026);
    return QStringLiteral("\"") + shown + QStringLiteral("\"");
}

QString MixedDecimalMarksMessage(int line)
{
    return QStringLiteral("The amounts of this file use both a decimal point and a decimal comma "
                          "(line %1). Nothing was imported.")
        .arg(line);
}

QString AmountMessage(int line, const QString &text)
{
    // Both values go into one arg call, so a "%2" within the quoted text is not taken for a
    // placeholder. DateMessage relies on the same.
    return QStringLiteral("The amount %1 on line %2 cannot be read. Nothing was imported.")
        .arg(Quoted(text), QString::number(line));
}

QString DateMessage(int line, const QString &text)
{
    return QStringLiteral("The date %1 on line %2 is not a date in the order you chose. Nothing was imported.")
        .arg(Quoted(text), QString::number(line));
}

} // namespace ImportValues
