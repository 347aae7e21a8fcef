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

bool inRange(unsigned char b, unsigned char low, unsigned char high)
{
    return b >= low && b <= high;
}

// Strict UTF-8 checked piece by piece, by the rules StringUtils checks bytes
// in memory by: no overlong forms, nothing above U+10FFFF, no sequence cut
// off by the end.
class Utf8Check
{
public:
    void Add(const unsigned char *p, qsizetype n)
    {
        for (qsizetype i = 0; i < n && m_valid; ++i) {
            const unsigned char b = p[i];
            if (m_follow > 0) {
                m_valid = inRange(b, m_low, m_high);
                m_low = 0x80;
                m_high = 0xBF;
                --m_follow;
                continue;
            }
            if (b <= 0x7F)
                continue;
            if (inRange(b, 0xC2, 0xDF)) {
                m_follow = 1;
            } else if (b == 0xE0) {
                m_follow = 2;
                m_low = 0xA0;
            } else if (inRange(b, 0xE1, 0xEF)) {
                m_follow = 2;
            } else if (b == 0xF0) {
                m_follow = 3;
                m_low = 0x90;
            } else if (inRange(b, 0xF1, 0xF3)) {
                m_follow = 3;
            } else if (b == 0xF4) {
                m_follow = 3;
                m_high = 0x8F;
            } else {
                m_valid = false;
            }
        }
    }
    bool Valid() const { return m_valid && m_follow == 0; }

private:
    bool m_valid = true;
    int m_follow = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
};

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
    QByteArray start; // the first bytes, for a byte-order mark
    bool ascii = true;
    qint64 zeroEven = 0;
    qint64 zeroOdd = 0;
    Utf8Check utf8;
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
        if (start.size() < 4)
            start += piece.left(4 - start.size());
        addToChecksum(sum, piece.constData(), n);
        const qint64 offset = total - n;
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = p[i];
            if (b > 0x7F)
                ascii = false;
            if (b == 0)
                ++(((offset + i) % 2 == 0) ? zeroEven : zeroOdd);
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
        if (!ascii)
            utf8.Add(p, n);
    }
    m_guessedChecksum = sum;

    // As StringUtils guesses it from the bytes in memory.
    const bool bigEndian = QSysInfo::ByteOrder == QSysInfo::BigEndian;
    const auto startsWith = [&start](std::initializer_list<unsigned char> prefix) {
        if (static_cast<std::size_t>(start.size()) < prefix.size())
            return false;
        qsizetype i = 0;
        for (unsigned char b : prefix) {
            if (static_cast<unsigned char>(start.at(i++)) != b)
                return false;
        }
        return true;
    };
    bool swapped = false;
    if (startsWith({0x00, 0x00, 0xFE, 0xFF})) {
        m_encoding = TextEncoding::UCS4;
        swapped = !bigEndian;
    } else if (startsWith({0xFF, 0xFE, 0x00, 0x00})) {
        m_encoding = TextEncoding::UCS4;
        swapped = bigEndian;
    } else if (startsWith({0xFE, 0xFF})) {
        m_encoding = TextEncoding::UTF16;
        swapped = !bigEndian;
    } else if (startsWith({0xFF, 0xFE})) {
        m_encoding = TextEncoding::UTF16;
        swapped = bigEndian;
    } else if (startsWith({0xEF, 0xBB, 0xBF})) {
        m_encoding = TextEncoding::UTF8;
    } else if (ascii) {
        m_encoding = TextEncoding::ASCII;
    } else if (const qint64 half = (total - 1) / 2; 2 * zeroOdd < zeroEven && zeroEven > half) {
        // UTF-16 without a mark shows as one column of zero bytes.
        m_encoding = TextEncoding::UTF16;
        swapped = !bigEndian;
    } else if (2 * zeroEven < zeroOdd && zeroOdd > half) {
        m_encoding = TextEncoding::UTF16;
        swapped = bigEndian;
    } else if (utf8.Valid()) {
        m_encoding = TextEncoding::UTF8;
    } else {
        m_encoding = TextEncoding::SystemDefault;
    }
    m_textBigEndian = bigEndian != swapped;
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
