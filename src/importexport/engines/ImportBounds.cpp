#include "importexport/engines/ImportBounds.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace ImportBounds {

namespace {

bool continuesCharacter(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

QString CheckFileSize(const QFile &file)
{
    const qint64 size = file.size();
    if (size <= kMostFileBytes)
        return QString();
    return QStringLiteral("The file is %1 MB, larger than any statement can be (at most %2 MB). Nothing was imported.")
        .arg((size + 1024 * 1024 - 1) / (1024 * 1024))
        .arg(kMostFileBytes / (1024 * 1024));
}

QString FieldTooLongMessage(int line)
{
    return QStringLiteral("Line %1 holds a value longer than %2 characters, more than a name or memo can hold. "
                          "Nothing was imported.")
        .arg(line)
        .arg(kMostFieldLength);
}

QString LineTooLongMessage(int line, qint64 most)
{
    return QStringLiteral("Line %1 is longer than %2 characters, longer than any row of a statement. "
                          "Nothing was imported.")
        .arg(line)
        .arg(QLocale(QLocale::English).toString(most));
}

bool ReadBounded(QFile &file, QByteArray *bytes, QString *refusal)
{
    const QString tooLarge = CheckFileSize(file);
    if (!tooLarge.isEmpty()) {
        if (refusal)
            *refusal = tooLarge;
        return false;
    }
    // A file that grows while it is read stops at the limit.
    *bytes = file.read(kMostFileBytes + 1);
    if (bytes->size() > kMostFileBytes) {
        bytes->clear();
        if (refusal)
            *refusal = CheckFileSize(file);
        return false;
    }
    return true;
}

FileContents ReadFile(const QString &path, const QString &cannotOpenMessage)
{
    FileContents contents;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        contents.refusal = cannotOpenMessage;
        contents.errorCode = static_cast<int>(file.error());
        return contents;
    }
    contents.read = ReadBounded(file, &contents.bytes, &contents.refusal);
    return contents;
}

int FirstLongLine(const QByteArray &bytes, qint64 most)
{
    int line = 1;
    qint64 length = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\n' || c == '\r') {
            // CR LF ends one line.
            if (!(c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n'))
                ++line;
            length = 0;
            continue;
        }
        if (!continuesCharacter(c) && ++length > most)
            return line;
    }
    return 0;
}

int FirstLongMarkupText(const QByteArray &bytes, qint64 most)
{
    // The bytes are searched for "<" only: the texts between two of them are
    // no longer than the stretch, and a text of no more bytes than the bound
    // holds no more characters either. Only a longer stretch is split at its
    // ">" and has its characters (and then the lines before) counted.
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    const auto lineOf = [begin, end](const char *at) {
        // CR LF ends one line.
        int line = 1;
        for (const char *c = begin; c != at; ++c) {
            if (*c == '\n' || (*c == '\r' && !(c + 1 != end && c[1] == '\n')))
                ++line;
        }
        return line;
    };
    const char *text = begin;
    while (true) {
        const void *found = text == end ? nullptr : std::memchr(text, '<', static_cast<size_t>(end - text));
        const char *const stop = found ? static_cast<const char *>(found) : end;
        if (stop - text > most) {
            for (const char *p = text;; ++p) {
                if (p != stop && *p != '>')
                    continue;
                if (p - text > most && std::count_if(text, p, [](char c) { return !continuesCharacter(c); }) > most)
                    return lineOf(text);
                if (p == stop)
                    break;
                text = p + 1;
            }
        }
        if (stop == end)
            return 0;
        text = stop + 1;
    }
}

} // namespace ImportBounds
