// Every file of the fuzz corpora goes through the import probe, which imports
// it into a fresh data file as the program would: a file the import refuses
// must leave every table of the data file as it was.

#include "support/TestTree.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Collects full paths target by target, corpus before regressions, sorted by name within each
// folder.
QStringList filesOf(const QStringList &targets)
{
    QStringList files;
    for (const QString &target : targets) {
        for (const char *folder : {"corpus", "regressions"}) {
            const QDir dir(QStringLiteral(FUZZ_DIR "/%1/%2").arg(QLatin1String(folder), target));
            for (const QString &entry : dir.entryList(QDir::Files, QDir::Name))
                files << dir.filePath(entry);
        }
    }
    return files;
}

// Hands the files to one probe process and judges it by its output. An ASSERT here leaves only
// this helper, so a caller's next run still starts.
void expectNothingStoredByRefusals(const QStringList &options, const QStringList &files)
{
    QProcess process;
    process.start(cq::test::BuiltProgram(IMPORT_PROBE_PATH), options + files);
    // The limit is four minutes for the whole batch, well over Qt's default of 30 seconds.
    ASSERT_TRUE(process.waitForFinished(240000));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(QLatin1String("STORED PART OF A REFUSED FILE"))) << qPrintable(line);
    // Checked apart from the exit code, which means nothing after a crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    // Catches a file that the probe passed over without a word, which the search for the refusal
    // text would miss.
    EXPECT_EQ(lines.size(), files.size()) << "one line per file";
}

TEST(ProbeCorpus, RefusedCsvAndQifFilesStoreNothing)
{
    const QStringList files = filesOf({QStringLiteral("csv"), QStringLiteral("qif")});
    // With no files, zero lines would equal zero files and the test would prove nothing.
    ASSERT_FALSE(files.isEmpty());
    expectNothingStoredByRefusals({QStringLiteral("--date-order"), QStringLiteral("mdy")}, files);
    // The second pass takes the same files through another date order, delimiter, first row and
    // column map, so other rows are refused.
    expectNothingStoredByRefusals({QStringLiteral("--date-order"), QStringLiteral("dmy"), QStringLiteral("--delimiter"),
                                   QStringLiteral(";"), QStringLiteral("--start-row"), QStringLiteral("2"),
                                   QStringLiteral("--map"), QStringLiteral("date=1,payee=2,debit=3,credit=4")},
                                  files);
}

TEST(ProbeCorpus, RefusedOfxFilesStoreNothing)
{
    const QStringList files = filesOf({QStringLiteral("ofx_file"), QStringLiteral("ofx_online")});
    ASSERT_FALSE(files.isEmpty());
    expectNothingStoredByRefusals({}, files);
}

} // namespace
