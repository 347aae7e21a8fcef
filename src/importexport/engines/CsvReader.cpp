#include "importexport/engines/CsvReader.h"

#include "ui/toolkit/text/StringUtils.h"

namespace CsvReader {

bool Record::isBlank() const
{
    for (const QString &field : fields) {
        if (!field.trimmed().isEmpty())
            return false;
    }
    return true;
}

QChar DelimiterFromText(const QString &text)
{
    if (text.compare(QStringLiteral("tab"), Qt::CaseInsensitive) == 0)
        return QChar(u'\t');
    if (text.compare(QStringLiteral("space"), Qt::CaseInsensitive) == 0)
        return QChar(u' ');
    if (text.size() != 1)
        return QChar();
    return text.at(0);
}

QString DecodeText(const QByteArray &bytes)
{
    return StringUtils::TextFromUnknownBytes(bytes);
}

QList<Record> ParseText(const QString &text, QChar delimiter)
{
    QList<Record> records;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    while (i < n) {
        Record record;
        record.line = line;
        QString field;
        bool inQuotes = false;
        bool endOfRecord = false;
        while (i < n && !endOfRecord) {
            const QChar c = text.at(i);
            if (inQuotes) {
                if (c == u'"') {
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        field.append(u'"');
                        i += 2;
                        continue;
                    }
                    inQuotes = false;
                } else {
                    if (c == u'\n' || (c == u'\r' && !(i + 1 < n && text.at(i + 1) == u'\n')))
                        ++line;
                    field.append(c);
                }
                ++i;
                continue;
            }
            if (c == u'"' && field.trimmed().isEmpty()) {
                // A quote opens a quoted field only at the field's start (blanks
                // before it are dropped); elsewhere it is an ordinary character.
                field.clear();
                inQuotes = true;
                ++i;
            } else if (c == delimiter) {
                record.fields << field;
                field.clear();
                ++i;
            } else if (c == u'\r' || c == u'\n') {
                if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                    ++i;
                ++i;
                ++line;
                endOfRecord = true;
            } else {
                field.append(c);
                ++i;
            }
        }
        record.fields << field;
        records << record;
    }
    return records;
}

} // namespace CsvReader
