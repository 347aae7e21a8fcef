/*
 * Turns bytes of unknown encoding into text and normalises line breaks. EncodingGuess gathers its
 * evidence in one pass, and Result weighs it in a fixed order: byte-order mark, ASCII, columns of
 * zero bytes, UTF-8, then the fallback. TextFromUnknownBytes passes the guessed encoding and its
 * swap flag on to TextFromBytes, which combines the flag with the machine's own byte order to
 * choose a decoder.
 */
#include "core/StringUtils.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace StringUtils {

namespace {

// Whether this machine's native UTF-16 puts the high byte first, found once by
// laying out U+FEFF in memory.
bool nativeIsBigEndian()
{
    static const bool bigEndian = [] {
        const char16_t mark = u'\uFEFF';
        unsigned char bytes[sizeof mark];
        std::memcpy(bytes, &mark, sizeof mark);
        return bytes[0] == 0xFE;
    }();
    return bigEndian;
}

bool startsWith(const QByteArray &text, std::initializer_list<unsigned char> prefix)
{
    if (static_cast<std::size_t>(text.size()) < prefix.size())
        return false;
    qsizetype i = 0;
    for (unsigned char b : prefix) {
        // The cast matters where char is signed: 0xFE would otherwise compare as a negative
        // number.
        if (static_cast<unsigned char>(text.at(i++)) != b)
            return false;
    }
    return true;
}

bool inRange(unsigned char b, unsigned char low, unsigned char high)
{
    return b >= low && b <= high;
}

// The characters Windows-1252 puts at 0x80..0x9F. Its five unassigned bytes
// keep the C1 control of the same value, so every byte still decodes.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

void EncodingGuess::Add(const char *bytes, qsizetype n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    // Four bytes cover the longest mark. Short pieces keep filling the buffer until it has them.
    if (m_start.size() < 4)
        m_start.append(bytes, std::min<qsizetype>(n, 4 - m_start.size()));
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        // The offset counts from the start of the whole text. After a first piece of 3 bytes, the
        // next piece begins at offset 3, an odd one.
        if (b == 0)
            ++((m_total + i) % 2 == 0 ? m_zeroEven : m_zeroOdd);
        if (b > 0x7F)
            m_ascii = false;
        if (!m_utf8)
            continue;
        // Three-byte forms of the surrogate range are let through.
        if (m_follow > 0) {
            // The narrowed range holds for the first following byte only, so it is widened again
            // right after. For E2 82 AC, m_follow goes 2, 1, 0.
            m_utf8 = inRange(b, m_low, m_high);
            m_low = 0x80;
            m_high = 0xBF;
            --m_follow;
        } else if (b <= 0x7F) {
        } else if (inRange(b, 0xC2, 0xDF)) {
            m_follow = 1;
        } else if (b == 0xE0) {
            m_follow = 2;
            // A lower second byte would be an overlong form of a character below U+0800.
            m_low = 0xA0;
        } else if (inRange(b, 0xE1, 0xEF)) {
            m_follow = 2;
        } else if (b == 0xF0) {
            m_follow = 3;
            // Below 0x90 the sequence would encode a character under U+10000, again overlong.
            m_low = 0x90;
        } else if (inRange(b, 0xF1, 0xF3)) {
            m_follow = 3;
        } else if (b == 0xF4) {
            m_follow = 3;
            // A higher second byte would pass U+10FFFF.
            m_high = 0x8F;
        } else {
            // Stray following bytes, C0, C1 and F5 upwards can start no sequence.
            m_utf8 = false;
        }
    }
    m_total += n;
}

TextEncoding EncodingGuess::Result(bool &byteOrderSwapped) const
{
    const bool bigEndian = nativeIsBigEndian();

    if (startsWith(m_start, {0x00, 0x00, 0xFE, 0xFF})) {
        byteOrderSwapped = !bigEndian;
        return TextEncoding::UCS4;
    }
    // Must be tested before the two-byte FF FE, which is the start of this mark.
    if (startsWith(m_start, {0xFF, 0xFE, 0x00, 0x00})) {
        byteOrderSwapped = bigEndian;
        return TextEncoding::UCS4;
    }
    if (startsWith(m_start, {0xFE, 0xFF})) {
        byteOrderSwapped = !bigEndian;
        return TextEncoding::UTF16;
    }
    if (startsWith(m_start, {0xFF, 0xFE})) {
        byteOrderSwapped = bigEndian;
        return TextEncoding::UTF16;
    }
    if (startsWith(m_start, {0xEF, 0xBB, 0xBF}))
        return TextEncoding::UTF8;
    // Empty input ends here too, as no byte has cleared the flag; m_total is therefore at least 1
    // below.
    if (m_ascii)
        return TextEncoding::ASCII;

    // UTF-16 without a mark shows as one column of zero bytes.
    const qint64 half = (m_total - 1) / 2;
    // The bytes 00 41 00 E9 give a half of 1, two zeros at even offsets and none at odd ones: the
    // high byte comes first, so the text is big-endian.
    if (2 * m_zeroOdd < m_zeroEven && m_zeroEven > half) {
        byteOrderSwapped = !bigEndian;
        return TextEncoding::UTF16;
    }
    if (2 * m_zeroEven < m_zeroOdd && m_zeroOdd > half) {
        byteOrderSwapped = bigEndian;
        return TextEncoding::UTF16;
    }
    // A sequence still waiting for bytes at the end rules UTF-8 out.
    if (m_utf8 && m_follow == 0)
        return TextEncoding::UTF8;
    return TextEncoding::SystemDefault;
}

TextEncoding GuessEncoding(const QByteArray &text, bool &byteOrderSwapped)
{
    EncodingGuess guess;
    guess.Add(text.constData(), text.size());
    return guess.Result(byteOrderSwapped);
}

TextEncoding GuessEncoding(const QByteArray &text)
{
    bool byteOrderSwapped = false;
    return GuessEncoding(text, byteOrderSwapped);
}

QString OneLine(const QString &text)
{
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    };
    if (std::none_of(text.begin(), text.end(), isBreak))
        return text;
    QString line = text;
    // Pairs go first, or the loop below would turn each into two blanks.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : line) {
        if (isBreak(c))
            c = u' ';
    }
    return line;
}

QString WithPlatformLineEnds(const QString &text)
{
    // The pair has to be the first alternative; otherwise CR LF would match as two line ends.
    static const QRegularExpression anyEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    QString converted = text;
    return converted.replace(anyEnd, QStringLiteral("\n"));
}

bool IsEmpty(const QString &text)
{
    return text.isEmpty();
}

QString FromWindows1252(const QByteArray &bytes)
{
    QString result;
    result.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The table starts at 0x80, so byte 0x80 takes entry 0, U+20AC.
        if (b >= 0x80 && b <= 0x9F)
            result.append(QChar(kWindows1252High[b - 0x80]));
        else
            result.append(QChar(b)); // the rest of the table is Latin-1
    }
    return result;
}

QString TextFromBytes(const QByteArray &bytes, TextEncoding encoding, bool byteOrderSwapped)
{
    // On a little-endian machine a swapped text gives false != true, hence big-endian.
    const bool textBigEndian = nativeIsBigEndian() != byteOrderSwapped;
    switch (encoding) {
    case TextEncoding::UCS4: {
        QStringDecoder decoder(textBigEndian ? QStringConverter::Utf32BE : QStringConverter::Utf32LE);
        return decoder.decode(bytes);
    }
    case TextEncoding::UTF16: {
        QStringDecoder decoder(textBigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        return decoder.decode(bytes);
    }
    case TextEncoding::UTF8: {
        QStringDecoder decoder(QStringConverter::Utf8);
        return decoder.decode(bytes);
    }
    case TextEncoding::ASCII:
        return QString::fromLatin1(bytes);
    case TextEncoding::SystemDefault:
        break;
    }
    return FromWindows1252(bytes);
}

QString TextFromUnknownBytes(const QByteArray &bytes)
{
    bool byteOrderSwapped = false;
    const TextEncoding encoding = GuessEncoding(bytes, byteOrderSwapped);
    return TextFromBytes(bytes, encoding, byteOrderSwapped);
}

} // namespace StringUtils
