#include "platform/sql/SqlBinding.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>

namespace sqldb {

QString toSqlDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString toSqlDateTime(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// The text as bytes at to (room for its size), when every character is
// ASCII; false otherwise, with to written in part.
bool writeAscii(const QString &text, char *to)
{
    const ushort *const units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (units[i] >= 0x80)
            return false;
        to[i] = static_cast<char>(units[i]);
    }
    return true;
}

// The date as the file writes it at to (ten characters), written by hand: a
// date of each row of an import, where the general formatter costs more
// than the insert. False for a date the general formatter must write.
bool writeSqlDate(const QDate &date, char *to)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 1 || year > 9999)
        return false;
    const int digits[] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10, -1,
                          month / 10,  month % 10,      -1,             day / 10,  day % 10};
    for (int i = 0; i < 10; ++i)
        to[i] = digits[i] < 0 ? '-' : static_cast<char>('0' + digits[i]);
    return true;
}

constexpr int kSqlDateLength = 10;

} // namespace

int bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    // The engine copies the text; a short ASCII one (a payee, a memo, a
    // number) goes through the stack instead of a converted copy of its own.
    constexpr qsizetype kOnStack = 256;
    if (char bytes[kOnStack]; text.size() <= kOnStack && writeAscii(text, bytes))
        return sqlite3_bind_text(stmt, index, bytes, static_cast<int>(text.size()), SQLITE_TRANSIENT);
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                             SQLITE_TRANSIENT);
}

void utf8Into(const QString &text, QByteArray &out)
{
    out.resize(text.size());
    if (!writeAscii(text, out.data()))
        out = text.toUtf8();
}

void sqlDateInto(const QDate &date, QByteArray &out)
{
    out.resize(kSqlDateLength);
    if (!writeSqlDate(date, out.data()))
        out = toSqlDate(date).toUtf8();
}

int bindDate(sqlite3_stmt *stmt, int index, const QDate &date)
{
    if (char text[kSqlDateLength]; writeSqlDate(date, text))
        return sqlite3_bind_text(stmt, index, text, kSqlDateLength, SQLITE_TRANSIENT);
    return bindText(stmt, index, toSqlDate(date));
}

int bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, index);

    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
        return sqlite3_bind_int(stmt, index, qvariant_cast<int>(value)); // no conversion: the type is known
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, qvariant_cast<qlonglong>(value));
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, qvariant_cast<double>(value));
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QString:
        return bindText(stmt, index, value.toString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), static_cast<int>(bytes.size()),
                                 SQLITE_TRANSIENT);
    }
    case QMetaType::QDate:
        return bindDate(stmt, index, value.toDate());
    case QMetaType::QDateTime:
        return bindText(stmt, index, toSqlDateTime(value.toDateTime()));
    default:
        break;
    }
    if (value.canConvert<double>() && value.metaType().id() >= QMetaType::User)
        return sqlite3_bind_double(stmt, index, value.toDouble());
    return bindText(stmt, index, value.toString());
}

QVariant columnValue(sqlite3_stmt *stmt, int index)
{
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, index));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, index));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, index)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, index));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, index)));
    }
    default:
        return QVariant();
    }
}

QString quoteIdentifier(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('"')) || name.contains(QChar(0)))
        return QString();
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace sqldb
