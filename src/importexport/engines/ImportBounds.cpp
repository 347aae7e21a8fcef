#include "importexport/engines/ImportBounds.h"

#include <QFile>
#include <QIODevice>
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

QString FileChangedMessage()
{
    return QStringLiteral("The file changed while it was imported. Nothing was imported.");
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

namespace {

// The first text between marks ('<' and '>') in [begin, end) longer than most
// characters, or nullptr. The bytes are searched for "<" only: the texts
// between two of them are no longer than the stretch, and a text of no more
// bytes than the bound holds no more characters either. Only a longer
// stretch is split at its ">" and has its characters counted.
const char *firstLongText(const char *begin, const char *end, qint64 most)
{
    const char *text = begin;
    while (true) {
        const void *found = text == end ? nullptr : std::memchr(text, '<', static_cast<size_t>(end - text));
        const char *const stop = found ? static_cast<const char *>(found) : end;
        if (stop - text > most) {
            for (const char *p = text;; ++p) {
                if (p != stop && *p != '>')
                    continue;
                if (p - text > most && std::count_if(text, p, [](char c) { return !continuesCharacter(c); }) > most)
                    return text;
                if (p == stop)
                    break;
                text = p + 1;
            }
        }
        if (stop == end)
            return nullptr;
        text = stop + 1;
    }
}

// The line (from 1) at of the bytes from begin to end starts on; CR LF ends one line.
int lineOf(const char *begin, const char *end, const char *at)
{
    int line = 1;
    for (const char *c = begin; c != at; ++c) {
        if (*c == '\n' || (*c == '\r' && !(c + 1 != end && c[1] == '\n')))
            ++line;
    }
    return line;
}

} // namespace

int FirstLongMarkupText(const QByteArray &bytes, qint64 most)
{
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    const char *const found = firstLongText(begin, end, most);
    return found ? lineOf(begin, end, found) : 0;
}

int FirstLongMarkupText(QIODevice &device, qint64 most, qint64 piece)
{
    const qint64 start = device.pos();
    // The text after the last mark of a piece may go on in the next one: it
    // is kept at the front of the buffer (it is no longer than most
    // characters, or it would have been found).
    QByteArray buffer;
    qint64 kept = 0;
    qint64 keptCharacters = 0;
    qint64 bufferAt = start; // the device's position of the buffer's first byte
    qint64 foundAt = -1;
    const auto characters = [](const char *from, const char *to) {
        return static_cast<qint64>(std::count_if(from, to, [](char c) { return !continuesCharacter(c); }));
    };
    while (foundAt < 0) {
        buffer.resize(kept + piece);
        const qint64 read = device.read(buffer.data() + kept, piece);
        if (read < 0)
            return -1;
        const char *const begin = buffer.constData();
        const char *const fresh = begin + kept;
        const char *const end = fresh + read;
        if (read == 0) {
            // The end of the file: the last text is whole.
            if (const char *found = firstLongText(begin, end, most))
                foundAt = bufferAt + (found - begin);
            break;
        }
        // The texts before the last mark are whole; with no mark among the
        // new bytes, the kept text goes on.
        const char *cut = end;
        while (cut != fresh && cut[-1] != '<' && cut[-1] != '>')
            --cut;
        if (cut == fresh)
            cut = begin;
        if (const char *found = firstLongText(begin, cut, most)) {
            foundAt = bufferAt + (found - begin);
            break;
        }
        const qint64 tailCharacters = (cut == begin ? keptCharacters : 0) + characters(std::max(cut, fresh), end);
        if (tailCharacters > most) {
            foundAt = bufferAt + (cut - begin);
            break;
        }
        kept = end - cut;
        keptCharacters = tailCharacters;
        std::memmove(buffer.data(), cut, static_cast<size_t>(kept));
        bufferAt += cut - begin;
    }
    if (foundAt < 0)
        return 0;
    // Found: only now are the lines before it counted, from the start again.
    if (!device.seek(start))
        return -1;
    const QByteArray before = device.read(foundAt - start + 1);
    const char *const begin = before.constData();
    return lineOf(begin, begin + before.size(), begin + (foundAt - start));
}

} // namespace ImportBounds
