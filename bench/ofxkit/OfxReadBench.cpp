// Reading bank statements of 10,000 and 100,000 transactions, OFX 1.x SGML and
// OFX 2.x XML, through the kit's bank statement (the file read and every
// transaction's fields through the getters, as the import walks them), beside
// the bare floor: reading the same file's bytes and splitting its lines.
// Counters: resident memory of the process while the statement is held.
//
// Each iteration reads the file as the import does, once, into fresh memory.
// glibc hands blocks this large back to the system when they are freed, so the
// 100,000 runs pay for faulting their pages in again, which the 10,000 runs
// (whose blocks stay in the heap) do not; the kit asks for huge pages for its
// large blocks to keep that cost small. The floor, splitting into a million
// small arrays, shows the step at full size.

#include "platform/ofxkit/OfxComponents.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString statementFile(int count, bool xml)
{
    static std::map<std::pair<int, bool>, QString> made;
    const auto key = std::make_pair(count, xml);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    const QString path = folder().filePath(QStringLiteral("statement-%1-%2.ofx").arg(count).arg(xml ? "xml" : "sgml"));
    QByteArray text;
    text.reserve(count * 260 + 2048);
    auto leaf = [&](const char *name, const QByteArray &value) {
        text += '<';
        text += name;
        text += '>';
        text += value;
        if (xml) {
            text += "</";
            text += name;
            text += '>';
        }
        text += '\n';
    };
    text += xml ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" "
                  "OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n"
                : "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
                  "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n";
    text += "<OFX>\n<SIGNONMSGSRSV1>\n<SONRS>\n<STATUS>\n";
    leaf("CODE", "0");
    leaf("SEVERITY", "INFO");
    text += "</STATUS>\n";
    leaf("DTSERVER", "20240201120000");
    leaf("LANGUAGE", "ENG");
    text += "</SONRS>\n</SIGNONMSGSRSV1>\n<BANKMSGSRSV1>\n<STMTTRNRS>\n";
    leaf("TRNUID", "1");
    text += "<STATUS>\n";
    leaf("CODE", "0");
    leaf("SEVERITY", "INFO");
    text += "</STATUS>\n<STMTRS>\n";
    leaf("CURDEF", "USD");
    text += "<BANKACCTFROM>\n";
    leaf("BANKID", "021000021");
    leaf("ACCTID", "123456789");
    leaf("ACCTTYPE", "CHECKING");
    text += "</BANKACCTFROM>\n<BANKTRANLIST>\n";
    leaf("DTSTART", "20000101");
    leaf("DTEND", "20240131");
    for (int i = 0; i < count; ++i) {
        text += "<STMTTRN>\n";
        leaf("TRNTYPE", i % 3 == 0 ? "CHECK" : (i % 3 == 1 ? "POS" : "DIRECTDEP"));
        leaf("DTPOSTED", QByteArray::number(20000101 + (i % 28) + 100 * (i % 12) + 10000 * (i % 24))
                             + "120000.000[-5:EST]");
        leaf("TRNAMT", (i % 2 ? "-" : "") + QByteArray::number(i % 5000) + "." + QByteArray::number(10 + i % 90));
        leaf("FITID", "FIT" + QByteArray::number(i));
        if (i % 3 == 0)
            leaf("CHECKNUM", QByteArray::number(1000 + i));
        leaf("NAME", "Payee number " + QByteArray::number(i % 700));
        leaf("MEMO", "Memo text for transaction " + QByteArray::number(i));
        text += "</STMTTRN>\n";
    }
    text += "</BANKTRANLIST>\n<LEDGERBAL>\n";
    leaf("BALAMT", "100.00");
    leaf("DTASOF", "20240131");
    text += "</LEDGERBAL>\n</STMTRS>\n</STMTTRNRS>\n</BANKMSGSRSV1>\n</OFX>\n";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    file.close();
    made[key] = path;
    return path;
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void readStatement(benchmark::State &state, bool xml)
{
    const QString path = statementFile(static_cast<int>(state.range(0)), xml);
    // Hand back what earlier benchmarks left in the heap, so the counter shows
    // this statement's own footprint on top of the program's base.
    malloc_trim(0);
    double resident = 0;
    for (auto _ : state) {
        OfxKit::BankStatement statement;
        if (statement.ReadOFXDataFile(path) != 0) {
            state.SkipWithError(statement.GetLastError().toStdString().c_str());
            return;
        }
        qsizetype characters = 0;
        for (int i = 0; i < statement.TxCount(); ++i)
            characters += statement.TxFITID(i).size() + statement.TxAmount(i).size()
                          + statement.TxDatePosted(i).size() + statement.TxPayeeName(i).size()
                          + statement.TxMemo(i).size() + statement.TxCheckNumber(i).size()
                          + statement.TxTypeDescription(i).size();
        benchmark::DoNotOptimize(characters);
        resident = residentMegabytes();
    }
    state.counters["resident_MB"] = resident;
    state.counters["file_MB"] = static_cast<double>(QFile(path).size()) / (1024.0 * 1024.0);
}

void BM_ReadSgmlStatement(benchmark::State &state)
{
    readStatement(state, false);
}

void BM_ReadXmlStatement(benchmark::State &state)
{
    readStatement(state, true);
}

// The floor: the same file's bytes read and split into lines.
void floorOf(benchmark::State &state, bool xml)
{
    const QString path = statementFile(static_cast<int>(state.range(0)), xml);
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const QList<QByteArray> lines = bytes.split('\n');
        benchmark::DoNotOptimize(lines.size());
    }
}

void BM_FloorSgmlReadAndSplitLines(benchmark::State &state)
{
    floorOf(state, false);
}

void BM_FloorXmlReadAndSplitLines(benchmark::State &state)
{
    floorOf(state, true);
}

} // namespace

BENCHMARK(BM_ReadSgmlStatement)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorSgmlReadAndSplitLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadXmlStatement)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorXmlReadAndSplitLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
