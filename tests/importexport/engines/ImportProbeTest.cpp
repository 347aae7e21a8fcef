/*
 * Runs the built import probe programs as child processes and compares their exit codes and
 * printed lines with what is expected. A test writes its input with givenFile, passes the path and
 * the options to probe, and reads the returned ProbeRun. The expected lines begin with the full
 * path of the file, so the tests build them from the path givenFile returned.
 */
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

struct ProbeRun
{
    int exitCode = -1;
    QStringList lines;
};

ProbeRun probe(const QStringList &arguments, const QString &program = cq::test::BuiltProgram(IMPORT_PROBE_PATH))
{
    QProcess process;
    process.start(program, arguments);
    // googletest's ASSERT macros return without a value, so a helper that has a result uses
    // EXPECT: after a minute without an end the test is marked failed and still goes on.
    EXPECT_TRUE(process.waitForFinished(60000));
    ProbeRun run;
    run.exitCode = process.exitCode();
    // The newline after the last line would give an empty text at the end; dropping empty parts
    // makes the list's size the number of printed lines.
    run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

QString givenFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(newTestFolder(name)).filePath(name);
    // Closed by its destructor on return, so the bytes are written out before a probe opens the
    // path.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(ImportProbe, PrintsOneLinePerFileImportedOrRefused)
{
    // Semicolons separate the fields, which leaves the comma free as the decimal mark in -2,83.
    const QString good = givenFile(QStringLiteral("good.csv"), "Datum;Betrag;Name\r\n24.03.2022;-2,83;A\r\n25.03.2022;10,00;B\r\n");
    const QString bad = givenFile(QStringLiteral("bad.csv"), "Datum;Betrag;Name\r\n24.03.2022;zwei;A\r\n");
    // The length is given because the literal starts with a zero byte, where a plain C string
    // would end; nine bytes, 50 times over, make 450.
    const QString binary = givenFile(QStringLiteral("binary.csv"), QByteArray("\x00\x01\xff\xfe;\"\x02\n\r", 9).repeated(50));
    const ProbeRun run = probe({QStringLiteral("--date-order"), QStringLiteral("dmy"), QStringLiteral("--delimiter"),
                                QStringLiteral(";"), QStringLiteral("--start-row"), QStringLiteral("2"),
                                QStringLiteral("--map"), QStringLiteral("date=1,amount=2,payee=3"), good, bad, binary,
                                QStringLiteral("/no/such.csv")});
    // Refused files do not change the exit code: three of the four are refused here and it is
    // still 0. An unknown date order gives 2, as a later test shows.
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 4);
    EXPECT_EQ(run.lines[0], good + QStringLiteral(": imported 2 transactions into 1 accounts"));
    EXPECT_EQ(run.lines[1],
              bad + QStringLiteral(": refused: The amount \"zwei\" on line 2 cannot be read. Nothing was imported."));
    EXPECT_TRUE(run.lines[2].startsWith(binary + QStringLiteral(": refused: "))) << run.lines[2].toStdString();
    EXPECT_EQ(run.lines[3], QStringLiteral("/no/such.csv: refused: Error opening CSV file."));
}

// Both probes answer --help with their usage on standard output and success,
// wherever it stands among the other arguments.
TEST(ImportProbe, BothProbesPrintTheirUsageForHelp)
{
    const struct
    {
        QString program;
        QStringList arguments;
        QString usage;
    } cases[] = {
        {cq::test::BuiltProgram(IMPORT_PROBE_PATH), {QStringLiteral("--help")}, QStringLiteral("usage: import_probe ")},
        {cq::test::BuiltProgram(IMPORT_PROBE_PATH), {QStringLiteral("--date-order"), QStringLiteral("dmy"), QStringLiteral("-h")},
         QStringLiteral("usage: import_probe ")},
        {cq::test::BuiltProgram(OFX_PROBE_PATH), {QStringLiteral("--help")}, QStringLiteral("usage: ofx_probe ")},
        {cq::test::BuiltProgram(OFX_PROBE_PATH), {QStringLiteral("some.ofx"), QStringLiteral("-h")},
         QStringLiteral("usage: ofx_probe ")},
    };
    for (const auto &c : cases) {
        const ProbeRun run = probe(c.arguments, c.program);
        EXPECT_EQ(run.exitCode, 0) << c.arguments.join(u' ').toStdString();
        ASSERT_FALSE(run.lines.isEmpty()) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.lines[0].startsWith(c.usage)) << run.lines[0].toStdString();
    }
}

TEST(ImportProbe, AnswersTheAssistantsQuestionsFromItsOptions)
{
    // Rows end in a lone CR, and the quotes keep the comma of 1,000.00 from splitting the field.
    const QString file = givenFile(QStringLiteral("mint.csv"), "Date,Payee,Amount,Type\r6/12/15,A,\"1,000.00\",debit\r6/13/15,B,5,credit\r");
    const ProbeRun words = probe({QStringLiteral("--start-row"), QStringLiteral("2"), QStringLiteral("--map"),
                                  QStringLiteral("date=1,payee=2,amount=3,number=4,credit-word=credit"), file});
    EXPECT_EQ(words.lines, QStringList{file + QStringLiteral(": imported 2 transactions into 1 accounts")});

    const ProbeRun clash = probe({QStringLiteral("--map"), QStringLiteral("date=1,payee=1,amount=3"), file});
    EXPECT_EQ(clash.lines,
              QStringList{file + QStringLiteral(": refused: The payee field cannot be set to the same column as the date field.")});
    // The same file imports without the account type; for an investment account it is refused with
    // the request to select one.
    const ProbeRun investment = probe({QStringLiteral("--start-row"), QStringLiteral("2"), QStringLiteral("--map"),
                                       QStringLiteral("date=1,payee=2,amount=3"), QStringLiteral("--account-type"),
                                       QStringLiteral("investment"), file});
    EXPECT_EQ(investment.lines, QStringList{file + QStringLiteral(": refused: Please select an account. If there are no "
                                                                  "accounts, please add one.")});
    EXPECT_EQ(probe({QStringLiteral("--date-order"), QStringLiteral("xyz"), file}).exitCode, 2);
}

TEST(ImportProbe, ReadsQifFilesAndListsTheirBalances)
{
    // The transfer of 30 stands in both accounts' sections but is counted once: two transactions,
    // Checking 100 - 30 = 70 and Savings 30.
    const QString accounts = givenFile(QStringLiteral("two.qif"),
                                       "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/5/24\nT100\n^\n"
                                       "D1/6/24\nT-30\nL[Savings]\n^\n"
                                       "!Account\nNSavings\nTBank\n^\n!Type:Bank\nD1/6/24\nT30.00\nL[Checking]\n^\n");
    const QString empty = givenFile(QStringLiteral("empty.qif"), QByteArray());
    const ProbeRun run = probe({accounts, empty});
    ASSERT_EQ(run.lines.size(), 2);
    EXPECT_EQ(run.lines[0], accounts + QStringLiteral(": imported 2 transactions into 2 accounts; balances: "
                                                      "Checking = 70.00, Savings = 30.00"));
    EXPECT_EQ(run.lines[1], empty + QStringLiteral(": refused: The file is empty: it holds nothing to import."));
}

} // namespace
