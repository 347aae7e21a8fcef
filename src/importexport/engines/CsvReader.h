#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class ImportText;

// Delimited text as banks and other programs write it (RFC 4180 and its
// common variations): a field in double quotes may hold the delimiter, line
// breaks and doubled quotes (one quote each); lines end in CR LF, LF or CR
// alone; a byte-order mark is honoured and the encoding is guessed once for
// the whole file.
namespace CsvReader {

struct Record
{
    int line = 0; // the file's line (from 1) on which the record begins
    QStringList fields;
    // True when every field is empty after trimming: a blank line.
    bool isBlank() const;
};

// "tab" and "space" (any letter case) name the tab and the blank; any other
// text is the delimiter itself. A null QChar when the text names none.
QChar DelimiterFromText(const QString &text);

// The whole text of the file's bytes, in the encoding guessed for all of them.
QString DecodeText(const QByteArray &bytes);

// Splits the text into records. Fields are not trimmed. An unclosed quote
// takes the rest of the text into its field, and *unclosedQuoteLine (when
// given) receives the line it opened on; it is 0 when every quote closes.
QList<Record> ParseText(const QString &text, QChar delimiter, int *unclosedQuoteLine = nullptr);

// The records of a file's text one by one, as ParseText splits them, with
// only the record at hand (and a piece of text after it) in memory.
class RecordStream final
{
public:
    // text: guessed and at its start.
    RecordStream(ImportText &text, QChar delimiter);
    // The next record; false after the last.
    bool Next(Record *record);
    // The line a quote that never closes opened on; 0 while every quote closed.
    int UnclosedQuoteLine() const { return m_unclosedQuoteLine; }
    // Whether the last record read ended with the text and no line break.
    bool EndedWithoutLineBreak() const { return m_endedWithoutBreak; }

private:
    ImportText &m_text;
    QChar m_delimiter;
    QString m_buffer;
    qsizetype m_at = 0;
    int m_line = 1;
    int m_unclosedQuoteLine = 0;
    bool m_endedWithoutBreak = false;
};

} // namespace CsvReader
