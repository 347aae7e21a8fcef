#include "importexport/engines/ImportText.h"

#include "importexport/engines/ImportBounds.h"

#include <QHashFunctions>
#include <QIODevice>
#include <QSysInfo>

namespace {

using StringUtils::TextEncoding;

constexpr quint64 kChecksumStart = 14695981039346656037ULL;

// Each piece's hash seeded with the sum before it: enough to tell a file
// that changed between two readings, at the speed of the reading.
void addToChecksum(quint64 &sum, const char *bytes, qsizetype n)
{
    sum = qHashBits(bytes, static_cast<size_t>(n), static_cast<size_t>(sum)) + 0x9E3779B97F4A7C15ULL * (sum | 1);
}

bool isBlankByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

ImportText::ImportText(QIODevice &device)
    : m_device(device)
{
}

bool ImportText::Guess(qint64 mostLineLength)
{
    if (!m_device.seek(0))
        return false;
    StringUtils::EncodingGuess guess;
    quint64 sum = kChecksumStart;
    qint64 total = 0;
    int line = 1;
    qint64 length = 0;
    m_blank = true;
    m_longLine = 0;
    QByteArray piece;
    for (;;) {
        piece = m_device.read(kPieceBytes);
        if (piece.isEmpty())
            break;
        total += piece.size();
        if (total > ImportBounds::kMostFileBytes)
            return false;
        const auto *p = reinterpret_cast<const unsigned char *>(piece.constData());
        const qsizetype n = piece.size();
        guess.Add(piece.constData(), n);
        addToChecksum(sum, piece.constData(), n);
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = p[i];
            if (m_blank && !isBlankByte(static_cast<char>(b)))
                m_blank = false;
            if (mostLineLength > 0 && m_longLine == 0) {
                // CR LF ends one line.
                if (b == '\n' || b == '\r') {
                    if (!(b == '\r' && ((i + 1 < n && p[i + 1] == '\n'))))
                        ++line;
                    length = 0;
                } else if ((b & 0xC0) != 0x80 && ++length > mostLineLength) {
                    m_longLine = line;
                }
            }
        }
        // A CR at the end of one piece and an LF at the start of the next
        // were counted as two line ends: the LF took one back.
        if (mostLineLength > 0 && m_longLine == 0 && n > 0 && p[n - 1] == '\r') {
            const QByteArray next = m_device.peek(1);
            if (next == "\n")
                --line;
        }
    }
    m_guessedChecksum = sum;

    // As StringUtils guesses it from the bytes in memory.
    bool swapped = false;
    m_encoding = guess.Result(swapped);
    m_textBigEndian = (QSysInfo::ByteOrder == QSysInfo::BigEndian) != swapped;
    return Rewind();
}

bool ImportText::Rewind()
{
    m_atEnd = false;
    m_read = 0;
    m_checksum = kChecksumStart;
    switch (m_encoding) {
    case TextEncoding::UCS4:
        m_decoder.emplace(m_textBigEndian ? QStringConverter::Utf32BE : QStringConverter::Utf32LE);
        break;
    case TextEncoding::UTF16:
        m_decoder.emplace(m_textBigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        break;
    case TextEncoding::UTF8:
        m_decoder.emplace(QStringConverter::Utf8);
        break;
    case TextEncoding::ASCII:
    case TextEncoding::SystemDefault:
        m_decoder.reset();
        break;
    }
    return m_device.seek(0);
}

bool ImportText::ReadMore(QString *text, qint64 bytes)
{
    if (m_atEnd)
        return false;
    // A file that grows while it is read stops at the limit.
    const qint64 most = std::min(bytes, ImportBounds::kMostFileBytes + 1 - m_read);
    const QByteArray piece = most > 0 ? m_device.read(most) : QByteArray();
    if (piece.isEmpty()) {
        m_atEnd = true;
        return false;
    }
    m_read += piece.size();
    addToChecksum(m_checksum, piece.constData(), piece.size());
    if (m_decoder)
        text->append(m_decoder->decode(piece));
    else if (m_encoding == TextEncoding::ASCII)
        text->append(QLatin1StringView(piece));
    else
        text->append(StringUtils::FromWindows1252(piece));
    return true;
}
