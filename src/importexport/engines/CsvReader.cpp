#include "importexport/engines/CsvReader.h"

#include "importexport/engines/ImportText.h"
#include "core/StringUtils.h"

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

namespace {

// Reads the record that begins at i of the text's n characters, and moves i
// past it and line to the line after it. False when the text ends before the
// record does and more may follow (notAtEnd): the record is read again once
// more text is there.
bool parseRecord(const QChar *data, qsizetype n, bool notAtEnd, QChar delimiter, qsizetype &i, int &line,
                 Record &record, int *unclosedQuoteLine)
{
    // Most fields hold no quotes: they are taken from the text as one piece.
    const bool blanks = delimiter == u' ';
    // With blanks between the fields, those before the first field and after
    // the last one delimit nothing: an indented line has no empty fields.
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    record = Record();
    if (blanks) {
        while (i < n && isBlank(data[i]))
            ++i;
    }
    record.line = line;
    bool endOfRecord = false;
    while (!endOfRecord) {
        qsizetype start = i;
        while (start < n && data[start] == u' ' && delimiter != u' ')
            ++start;
        QString field;
        if (start < n && data[start] == u'"') {
            // A quoted field: up to the closing quote, a doubled quote
            // standing for one; what follows it up to the delimiter is kept.
            qsizetype j = start + 1;
            const int openedOn = line;
            for (;;) {
                qsizetype close = j;
                while (close < n && data[close] != u'"')
                    ++close;
                for (qsizetype k = j; k < close; ++k) {
                    if (data[k] == u'\n' || (data[k] == u'\r' && !(k + 1 < close && data[k + 1] == u'\n')))
                        ++line;
                }
                field.append(data + j, close - j);
                if (close + 1 < n && data[close + 1] == u'"') {
                    field.append(u'"');
                    j = close + 2;
                    continue;
                }
                if (close + 1 >= n && notAtEnd)
                    return false; // the closing quote, or the one doubling it, may follow
                if (close >= n && unclosedQuoteLine && *unclosedQuoteLine == 0)
                    *unclosedQuoteLine = openedOn;
                i = close < n ? close + 1 : n;
                break;
            }
            qsizetype rest = i;
            while (rest < n && data[rest] != delimiter && data[rest] != u'\n' && data[rest] != u'\r')
                ++rest;
            field.append(data + i, rest - i);
            i = rest;
        } else {
            qsizetype end = i;
            while (end < n && data[end] != delimiter && data[end] != u'\n' && data[end] != u'\r')
                ++end;
            field = QString(data + i, end - i);
            i = end;
        }
        record.fields << field;
        if (blanks) {
            qsizetype rest = i;
            while (rest < n && isBlank(data[rest]))
                ++rest;
            if (rest >= n || data[rest] == u'\n' || data[rest] == u'\r')
                i = rest; // trailing blanks: the line ends here
        }
        if (i < n && data[i] == delimiter) {
            ++i;
            continue;
        }
        // The end of the line, or of the text. A CR last in the text may
        // have its LF in what follows.
        if (notAtEnd && i + 1 >= n)
            return false;
        if (i < n) {
            if (data[i] == u'\r' && i + 1 < n && data[i + 1] == u'\n')
                ++i;
            ++i;
            ++line;
        }
        endOfRecord = true;
    }
    return true;
}

} // namespace

QList<Record> ParseText(const QString &text, QChar delimiter, int *unclosedQuoteLine)
{
    if (unclosedQuoteLine)
        *unclosedQuoteLine = 0;
    QList<Record> records;
    const QChar *data = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    Record record;
    while (i < n) {
        parseRecord(data, n, false, delimiter, i, line, record, unclosedQuoteLine);
        records << std::move(record);
    }
    return records;
}

RecordStream::RecordStream(ImportText &text, QChar delimiter)
    : m_text(text)
    , m_delimiter(delimiter)
{
}

bool RecordStream::Next(Record *record)
{
    for (;;) {
        const bool more = !m_text.AtEnd();
        if (m_at >= m_buffer.size() && !more)
            return false;
        qsizetype i = m_at;
        int line = m_line;
        if (m_at < m_buffer.size()) {
            int unclosed = 0;
            if (parseRecord(m_buffer.constData(), m_buffer.size(), more, m_delimiter, i, line, *record, &unclosed)) {
                m_at = i;
                m_line = line;
                if (unclosed > 0 && m_unclosedQuoteLine == 0)
                    m_unclosedQuoteLine = unclosed;
                m_endedWithoutBreak = !more && m_at >= m_buffer.size() && !m_buffer.isEmpty() &&
                                      m_buffer.back() != u'\n' && m_buffer.back() != u'\r';
                return true;
            }
        }
        // The record goes on past the text read so far: read as much again
        // as it holds, so that a long record is read again only a few times.
        if (m_at > 0) {
            m_buffer.remove(0, m_at);
            m_at = 0;
        }
        m_text.ReadMore(&m_buffer, std::max<qint64>(ImportText::kPieceBytes, m_buffer.size()));
    }
}

} // namespace CsvReader
