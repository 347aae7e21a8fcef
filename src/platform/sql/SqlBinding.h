#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3_stmt;

namespace sqldb {

using Params = QVariantList;

// Text forms the data file uses for dates and date-times.
QString toSqlDate(const QDate &date);
QString toSqlDateTime(const QDateTime &dateTime);

// Binds one value to a prepared statement (1-based index). Dates become SQL
// date text, Booleans 1 or 0, and any type convertible to double (such as the
// fixed-point money type) a DOUBLE. Returns the engine's result code.
int bindValue(sqlite3_stmt *stmt, int index, const QVariant &value);
// The same for a text (UTF-8 in the file) and a date (as toSqlDate writes it).
int bindText(sqlite3_stmt *stmt, int index, const QString &text);
int bindDate(sqlite3_stmt *stmt, int index, const QDate &date);
// The bytes those bind, written into out (whose room is reused).
void utf8Into(const QString &text, QByteArray &out);
void sqlDateInto(const QDate &date, QByteArray &out);

// Reads one column of the current row as a variant: NULL as an invalid variant,
// INTEGER as qint64, FLOAT as double, TEXT as QString, BLOB as QByteArray.
QVariant columnValue(sqlite3_stmt *stmt, int index);

// A double-quoted SQL identifier. Only names written in the program reach this;
// a name holding a double quote is refused (empty result).
QString quoteIdentifier(const QString &name);

} // namespace sqldb
