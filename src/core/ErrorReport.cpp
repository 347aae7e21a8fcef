/*
 * Builds the text of error reports and prepares what goes with them. build() takes its error line
 * from errorText(), and buildWithStatement() appends one line to build()'s result, so a change in
 * either carries through. The remaining functions work on their argument alone.
 */
#include "core/ErrorReport.h"

#include <QRegularExpression>

namespace ErrorReport {

QString endOfLine()
{
    return QStringLiteral("\n");
}

QString errorText(const QString &message, int code)
{
    return message + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
}

QString build(const QString &message, int code, const QString &location,
              const QString &version, const QString &osVersion)
{
    const QString eol = endOfLine();
    return QStringLiteral("Coinquill Error Report") + eol
        + QStringLiteral("Version:  ") + version + eol
        + QStringLiteral("OS:  ") + osVersion + eol
        + QStringLiteral("Error:  ") + errorText(message, code) + eol
        + QStringLiteral("Stack:  ") + location;
}

QString buildWithStatement(const QString &message, int code, const QString &location,
                           const QString &version, const QString &osVersion, const QString &statement)
{
    return build(message, code, location, version, osVersion) + endOfLine() + QStringLiteral("SQL:  ") + statement;
}

QString tableOfStatement(const QString &statement)
{
    // The leftmost keyword followed by a name wins: "INSERT INTO a SELECT * FROM b" gives a. An
    // opening quote or bracket is skipped, not captured.
    static const QRegularExpression table(
        QStringLiteral("\\b(?:FROM|INTO|UPDATE|TABLE)\\s+(?:IF\\s+(?:NOT\\s+)?EXISTS\\s+)?[\"`\\[]?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = table.match(statement);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool concernsOfx(const QString &location)
{
    return location.contains(QLatin1String("ofx"), Qt::CaseInsensitive);
}

QString sanitizedOfxLog(const QByteArray &logBytes)
{
    QByteArray bytes = logBytes;
    // Done before matching, since a NUL inside a tag name would hide it from the pattern.
    bytes.replace('\0', QByteArray());
    QString text = QString::fromUtf8(bytes);
    // SGML (<USERPASS>secret) and XML (<USERPASS>secret</USERPASS>) alike.
    static const QRegularExpression secret(
        QStringLiteral("(<(USERID|USERPASS|NEWUSERPASS|USERKEY|USERCRED1|USERCRED2|AUTHTOKEN|ACCESSKEY)>)"
                       "([^<\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // Group 1 puts the opening tag back. The value abc becomes eight asterisks, and a closing tag
    // survives because the match stops at the next angle bracket or line end.
    text.replace(secret, QStringLiteral("\\1********"));
    return text;
}

} // namespace ErrorReport
