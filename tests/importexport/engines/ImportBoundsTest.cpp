#include "importexport/engines/ImportBounds.h"

#include "support/TestFolders.h"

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
