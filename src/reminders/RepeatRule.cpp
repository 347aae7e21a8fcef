/*
 * Reads a stored repeat text into a count and a unit and steps dates by them; Parse accepts
 * malformed text, so Nth asks Moves before it adds anything, and Next is Nth with one step.
 */
#include "reminders/RepeatRule.h"

#include <QStringList>

namespace {

// The leading decimal number of a field; blanks before it are allowed.
int leadingNumber(QStringView field)
{
    field = field.trimmed();
    qsizetype end = 0;
    // A sign ends the number at once, so "-3" reads as 0, as do an empty field and a number too
    // large for int.
    while (end < field.size() && field[end].isDigit() && field[end].unicode() < 128)
        ++end;
    bool ok = false;
    const int value = field.left(end).toInt(&ok);
    return ok ? value : 0;
}

} // namespace

RepeatRule RepeatRule::Parse(const QString &text)
{
    RepeatRule rule;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    rule.count = leadingNumber(QStringView(text).left(comma < 0 ? text.size() : comma));
    if (comma >= 0) {
        const QStringView unitField = QStringView(text).mid(comma + 1);
        rule.unit = unitField.trimmed().isEmpty() || !unitField.trimmed().front().isDigit() ? 0
                                                                                            : leadingNumber(unitField);
    }
    return rule;
}

QString RepeatRule::Text() const
{
    return QString::number(count) + QLatin1Char(',') + QString::number(unit);
}

bool RepeatRule::Moves() const
{
    return count >= 1 && unit >= Days && unit <= Years;
}

QDate RepeatRule::Next(const QDate &date) const
{
    return Nth(date, 1);
}

QDate RepeatRule::Nth(const QDate &first, int steps) const
{
    if (!Moves() || !first.isValid())
        return first;
    // Widened before multiplying, so a large count cannot overflow int here; every 2 weeks with 3
    // steps gives n = 6, or 42 days.
    const qint64 n = qint64(count) * steps;
    switch (unit) {
    case Days:
        return first.addDays(n);
    case Weeks:
        return first.addDays(7 * n);
    case Months:
        return first.addMonths(static_cast<int>(n));
    case Years:
        return first.addYears(static_cast<int>(n));
    default:
        return first;
    }
}
