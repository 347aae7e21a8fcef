// The import probe over OFX and QFX files, run as a developer runs it.

#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// The build has to supply this macro as a string literal; it names the folder of the sample
// statements.
const QString kFixtures = QStringLiteral(OFX_IMPORT_FIXTURES);

TEST(OfxImportProbe, ImportsEachStatementIntoTheAccountOfItsKindOrRefusesIt)
{
    QProcess process;
    // One run takes all five files, and the checks below rely on one output line per file, in the
    // order of these arguments.
    process.start(cq::test::BuiltProgram(IMPORT_PROBE_PATH),
                  {kFixtures + QStringLiteral("/checking.ofx"), kFixtures + QStringLiteral("/card.ofx"),
                   kFixtures + QStringLiteral("/investment_from_nothing.ofx"), kFixtures + QStringLiteral("/empty.ofx"),
                   kFixtures + QStringLiteral("/missing.qfx")});
    // Also false when the program could not be started, not only after 60 seconds.
    ASSERT_TRUE(process.waitForFinished(60000));
    // The exit code stays 0 although missing.qfx is refused, so a refusal shows only in that
    // file's output line.
    EXPECT_EQ(process.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // A wrong count has to end the test here, because the checks below index lines[0] to lines[4].
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("checking.ofx: imported 4 transactions into 1 bank account, "
                                                 "balance 1287.50")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("imported 2 transactions into 1 credit-card account")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("imported 8 transactions into 1 investment account, 2 securities, "
                                                 "balance 7167.50, 1 skipped (JRNLFUND 02/20/2024)")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(
        QStringLiteral("empty.ofx: imported nothing new: the statement lists no transactions")))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[4].contains(QStringLiteral("missing.qfx: refused: Error reading import file:")))
        << lines[4].toStdString();
}

} // namespace
