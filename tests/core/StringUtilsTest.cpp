/*
 * Checks how bytes of unknown encoding are classified and turned into text, and which text counts
 * as empty. One table runs through three forms of the guess, with the byte order flag, without it
 * and fed piece by piece through EncodingGuess, and all must agree. Expected flags depend on the
 * byte order of the machine running the test. The decoding test brings one sentence back from
 * several encodings, so that a wrong guess shows up as wrong text.
 */
#include "core/StringUtils.h"

#include <gtest/gtest.h>

#include <QSysInfo>

#include <initializer_list>

using StringUtils::TextEncoding;

namespace {

// Takes ints because a value such as 0xFF in a braced list of a signed char type would be a
// narrowing error. Appending one by one also keeps zero bytes, at which a C string would end.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int v : values)
        result.append(static_cast<char>(v));
    return result;
}

// A flag of true means the text's byte order differs from the machine's, so on a little-endian
// machine it is true for big-endian text.
constexpr bool kLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

struct GuessCase
{
    const char *what;
    QByteArray text;
    TextEncoding expected;
};

} // namespace

TEST(GuessEncoding, NamesTheEncodingOfEachKindOfInput)
{
    // Order of recognition matters: FF FE 00 00 also begins with the UTF-16 mark FF FE, so the
    // longer mark has to win. For the range limits, F4 90 80 80 would be U+110000, just past the
    // last code point, while ED A0 80 is U+D800, a surrogate that is let through.
    const GuessCase cases[] = {
        {"empty", QByteArray(), TextEncoding::ASCII},
        {"plain ASCII with a zero byte", bytes({'a', 0x00, 'b', 0x7F}), TextEncoding::ASCII},
        {"UCS-4 big-endian mark", bytes({0x00, 0x00, 0xFE, 0xFF, 0, 0, 0, 'A'}), TextEncoding::UCS4},
        {"UCS-4 little-endian mark", bytes({0xFF, 0xFE, 0x00, 0x00}), TextEncoding::UCS4},
        {"three bytes of a UCS-4 mark are UTF-16", bytes({0xFF, 0xFE, 0x00}), TextEncoding::UTF16},
        {"UTF-8 mark before invalid bytes", bytes({0xEF, 0xBB, 0xBF, 0xFF, 0xC0}), TextEncoding::UTF8},
        {"zero column at even offsets", bytes({0x00, 0xE9}), TextEncoding::UTF16},
        {"zero column at odd offsets", bytes({0xE9, 0x00}), TextEncoding::UTF16},
        {"odd length never little-endian UTF-16", bytes({0xE9, 0x00, 0x41}), TextEncoding::SystemDefault},
        {"two-byte UTF-8", bytes({0xC3, 0xA9}), TextEncoding::UTF8},
        {"lone Latin-1 byte", bytes({0xE9}), TextEncoding::SystemDefault},
        {"overlong two-byte", bytes({0xC0, 0x80}), TextEncoding::SystemDefault},
        {"overlong three-byte", bytes({0xE0, 0x80, 0x80}), TextEncoding::SystemDefault},
        {"overlong four-byte", bytes({0xF0, 0x80, 0x80, 0x80}), TextEncoding::SystemDefault},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), TextEncoding::SystemDefault},
        {"surrogate range passes", bytes({0xED, 0xA0, 0x80}), TextEncoding::UTF8},
        {"four-byte UTF-8", bytes({0xF0, 0x9F, 0x92, 0xB0}), TextEncoding::UTF8},
        {"sequence cut off at the end", bytes({'a', 'b', 'c', 0xE2, 0x82}), TextEncoding::SystemDefault},
        {"Windows-1252 text", QByteArray("Caf\xE9 \x80 10"), TextEncoding::SystemDefault},
    };
    for (const GuessCase &c : cases) {
        // Both this flag and pieceFlag start false, so they also compare equal for encodings that
        // leave the flag untouched.
        bool flag = false;
        EXPECT_EQ(StringUtils::GuessEncoding(c.text, flag), c.expected) << c.what;
        // The one-argument form agrees for every input.
        EXPECT_EQ(StringUtils::GuessEncoding(c.text), c.expected) << c.what;
        // So does the guess over the bytes given one at a time, every
        // sequence and mark cut across pieces.
        StringUtils::EncodingGuess pieces;
        for (const char b : c.text)
            pieces.Add(&b, 1);
        bool pieceFlag = false;
        EXPECT_EQ(pieces.Result(pieceFlag), c.expected) << c.what;
        EXPECT_EQ(pieceFlag, flag) << c.what;
    }
}

TEST(GuessEncoding, ByteOrderFlagFollowsTheMachine)
{
    bool flag = true;
    EXPECT_EQ(StringUtils::GuessEncoding(bytes({0xFE, 0xFF, 0x00, 0x41}), flag), TextEncoding::UTF16);
    EXPECT_EQ(flag, kLittleEndian); // big-endian text must be swapped here
    // Set back to true so that a little-endian machine must actively write false for this input.
    flag = true;
    EXPECT_EQ(StringUtils::GuessEncoding(bytes({0xFF, 0xFE, 0x41, 0x00}), flag), TextEncoding::UTF16);
    EXPECT_EQ(flag, !kLittleEndian);
    flag = true;
    // With no mark, the zero at the even offset is the high byte of U+00E9, so the text is taken
    // as big-endian.
    StringUtils::GuessEncoding(bytes({0x00, 0xE9}), flag);
    EXPECT_EQ(flag, kLittleEndian);

    // Results other than UCS-4 and UTF-16 leave the caller's flag alone.
    for (bool start : {false, true}) {
        // Both starting values are tried, since a guess that always stored the same value would
        // pass with one of them.
        flag = start;
        StringUtils::GuessEncoding(bytes({0xEF, 0xBB, 0xBF, 'x'}), flag);
        EXPECT_EQ(flag, start);
        StringUtils::GuessEncoding(bytes({0xE9}), flag);
        EXPECT_EQ(flag, start);
    }
}

TEST(GuessEncoding, GuessedBytesReadBackAsTheirText)
{
    // Every character lies below U+10000, so each is one QChar and exactly two bytes in UTF-16.
    const QString text = QStringLiteral("Caf\u00E9 \u20AC5 \u201Cquoted\u201D \u0160");
    EXPECT_EQ(StringUtils::TextFromUnknownBytes(text.toUtf8()), text);

    QByteArray utf16le = bytes({0xFF, 0xFE});
    QByteArray utf16be = bytes({0xFE, 0xFF});
    for (QChar c : text) {
        // Low byte first, then high: the euro sign U+20AC becomes AC 20 here and 20 AC in the
        // big-endian copy.
        utf16le.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
        utf16be.append(static_cast<char>(c.unicode() >> 8)).append(static_cast<char>(c.unicode() & 0xFF));
    }
    EXPECT_EQ(StringUtils::TextFromUnknownBytes(utf16le), text);
    EXPECT_EQ(StringUtils::TextFromUnknownBytes(utf16be), text);
    // Without a mark, UTF-16 of Latin text shows as a column of zero bytes.
    EXPECT_EQ(StringUtils::TextFromUnknownBytes(bytes({0x00, 'C', 0x00, 0xE9})), QStringLiteral("C\u00E9"));

    // Windows-1252: the euro sign, typographic quotes and S-caron sit at
    // 0x80..0x9F, where Latin-1 has control characters.
    const QByteArray cp1252("Caf\xE9 \x80" "5 \x93quoted\x94 \x8A");
    // The literal is split after \x80 because a hex escape takes in all hex digits that follow and
    // would swallow the 5.
    EXPECT_EQ(StringUtils::TextFromUnknownBytes(cp1252), text);
    // Unassigned bytes still decode, so nothing is ever lost.
    EXPECT_EQ(StringUtils::FromWindows1252(bytes({0x81, 0x8D, 0xFF})), QStringLiteral("\u0081\u008D\u00FF"));
}

TEST(IsEmpty, OnlyTheEmptyTextIsEmpty)
{
    // Null and empty texts count alike, while a single space is content and is not trimmed away.
    EXPECT_TRUE(StringUtils::IsEmpty(QString()));
    EXPECT_TRUE(StringUtils::IsEmpty(QStringLiteral("")));
    EXPECT_FALSE(StringUtils::IsEmpty(QStringLiteral(" ")));
}
