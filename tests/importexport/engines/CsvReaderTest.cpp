/*
 * Feeds small texts to the CSV parser and its helpers and compares the results field by field.
 * ParseText turns text and a delimiter into records, each with its fields and the line it starts
 * on, and can report an unclosed quote through a pointer. Decoding bytes and reading a delimiter
 * word are separate calls, tested on their own.
 */
#include "importexport/engines/CsvReader.h"

#include <gtest/gtest.h>

using CsvReader::ParseText;

TEST(CsvReader, QuotedFieldsHoldDelimitersQuotesAndLineBreaks)
{
    int unclosed = -1;
    const auto records = ParseText(QStringLiteral("a,\"b, c\",\"say \"\"hi\"\"\"\r\n"
                                                  "\"two\nlines\",x\n"
                                                  "last,\"open"),
                                   u',', &unclosed);
    EXPECT_EQ(unclosed, 4);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].fields, (QStringList{"a", "b, c", "say \"hi\""}));
    EXPECT_EQ(records[0].line, 1);
    EXPECT_EQ(records[1].fields, (QStringList{"two\nlines", "x"}));
    EXPECT_EQ(records[1].line, 2);
    EXPECT_EQ(records[2].line, 4);
    EXPECT_EQ(records[2].fields, (QStringList{"last", "open"}));
}

TEST(CsvReader, LineEndsOfEverySystemAndBlankLines)
{
    for (const QString &end : {QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        int unclosed = -1;
        const auto records =
            ParseText(QStringLiteral("h1;h2") + end + end + QStringLiteral("1;\"2\"") + end, u';', &unclosed);
        // Starting from -1 shows that the parser itself writes 0 when no quote is left open.
        EXPECT_EQ(unclosed, 0);
        // The header, the blank line and the data row make three; the final line end starts no
        // fourth record.
        ASSERT_EQ(records.size(), 3);
        EXPECT_TRUE(records[1].isBlank());
        EXPECT_EQ(records[2].line, 3);
        EXPECT_EQ(records[2].fields, (QStringList{"1", "2"}));
    }
    EXPECT_TRUE(ParseText(QString(), u',').isEmpty());
}

TEST(CsvReader, EncodingIsGuessedOnceAndTheByteOrderMarkDropped)
{
    const QByteArray utf8 = QByteArrayLiteral("\xEF\xBB\xBF") + QStringLiteral("Datum,Bücher").toUtf8();
    EXPECT_EQ(CsvReader::DecodeText(utf8), QStringLiteral("Datum,Bücher"));
    // One Latin-1 byte decides the whole file, not only its own line.
    const QByteArray latin = QByteArrayLiteral("caf\xE9\nna\xC3\xAFve");
    // C3 AF alone would be UTF-8 for ï, but the lone E9 before the line break is not valid UTF-8,
    // so both bytes are read singly.
    EXPECT_EQ(CsvReader::DecodeText(latin), QStringLiteral("café\nnaÃ¯ve"));
}

TEST(CsvReader, DelimiterWords)
{
    EXPECT_EQ(CsvReader::DelimiterFromText(QStringLiteral("TAB")), QChar(u'\t'));
    EXPECT_EQ(CsvReader::DelimiterFromText(QStringLiteral("space")), QChar(u' '));
    EXPECT_EQ(CsvReader::DelimiterFromText(QStringLiteral("|")), QChar(u'|'));
    EXPECT_TRUE(CsvReader::DelimiterFromText(QStringLiteral("ab")).isNull());
}

// With blanks between the fields, blanks before the first field and after the
// last one are no delimiters: an indented line has its fields in place.
TEST(CsvReader, BlankDelimitedLinesAreTrimmedBeforeTheyAreSplit)
{
    const auto records = ParseText(QStringLiteral("  2024-01-02 12.50 Shop  \n"
                                                  "\t2024-01-03 \"Corner shop\" 3\r\n"
                                                  "2024-01-04 1 Kiosk\n"),
                                   u' ');
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].fields, (QStringList{"2024-01-02", "12.50", "Shop"}));
    // The leading tab goes too, although the delimiter is a space.
    EXPECT_EQ(records[1].fields, (QStringList{"2024-01-03", "Corner shop", "3"}));
    EXPECT_EQ(records[1].line, 2);
    EXPECT_EQ(records[2].fields, (QStringList{"2024-01-04", "1", "Kiosk"}));
    // Other delimiters keep their fields as they are.
    EXPECT_EQ(ParseText(QStringLiteral(" a; b ;"), u';')[0].fields, (QStringList{" a", " b ", ""}));
}
