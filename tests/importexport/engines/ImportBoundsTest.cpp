#include "importexport/engines/ImportBounds.h"

#include "support/TestFolders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Reading an import file whole: the engines pass on what ReadFile says to the
// assistants, which name the file's kind and show the system's code.
TEST(ImportBoundsTest, ReadFileReadsTheFileOrSaysWhyNot)
{
    const QDir folder(newTestFolder());
    const QString present = folder.filePath(QStringLiteral("statement.csv"));
    {
        QFile out(present);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("01/02/2024,,1.00,Payee\n");
    }
    const ImportBounds::FileContents read = ImportBounds::ReadFile(present, QStringLiteral("Cannot open it."));
    EXPECT_TRUE(read.read);
    EXPECT_EQ(read.bytes, QByteArray("01/02/2024,,1.00,Payee\n"));
    EXPECT_TRUE(read.refusal.isEmpty());
    EXPECT_EQ(read.errorCode, 0);

    for (const QString &path : {folder.filePath(QStringLiteral("missing.csv")), folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        const ImportBounds::FileContents missing = ImportBounds::ReadFile(path, QStringLiteral("Cannot open it."));
        EXPECT_FALSE(missing.read);
        EXPECT_TRUE(missing.bytes.isEmpty());
        EXPECT_EQ(missing.refusal, QStringLiteral("Cannot open it."));
        EXPECT_NE(missing.errorCode, 0);
    }
}

// The first text between marks longer than the bound, by the line it starts
// on: characters count, not bytes, and CR LF ends one line.
TEST(ImportBoundsTest, FirstLongMarkupTextFindsTheLineOfTheFirstTextTooLong)
{
    const QByteArray e = "\xC3\xA9"; // one character of two bytes
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int line;
    };
    const Case cases[] = {
        {"all short, a line break a character too", "<A>abc\n<B>abcd</B>", 0},
        {"at the bound", "<A>abcd", 0},
        {"one past the bound, first line", "<A>abcde", 1},
        {"text before any mark", "abcde<A>", 1},
        {"text after the last mark", "<A>ab\r\n<B>ab\n</B>abcde", 3},
        {"CR LF, CR and LF each end one line", "<A>\r\n<B>\r<C>\n<D>abcde", 4},
        {"a text spanning lines starts where it starts", "<A>\nab\ncd\ne<B>", 1},
        {"of two long texts, the first", "<A>ab\n<B>abcdef<C>abcdefg", 2},
        {"many bytes, few characters", "<A>" + e + e + e + e + "<B>", 0},
        {"many bytes, one character too many", "<A>\n" + e + e + e + e + e + "<B>", 1},
        {"texts end at a closing mark too", "<A>ab>cd\n>efghi<B>", 2},
        {"bytes that continue no character count none", QByteArray(20, '\x80') + "<A>ab\n<B>abcde", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportBounds::FirstLongMarkupText(c.bytes, 4), c.line);
        // Read in pieces, a text, a character or a CR LF may be cut anywhere;
        // the reading starts where the device stands.
        for (const qint64 piece : {1, 2, 3, 5, 1 << 20}) {
            SCOPED_TRACE(piece);
            QBuffer device;
            device.setData("skipped<" + c.bytes);
            ASSERT_TRUE(device.open(QIODevice::ReadOnly));
            device.seek(8);
            EXPECT_EQ(ImportBounds::FirstLongMarkupText(device, 4, piece), c.line);
        }
    }
}
