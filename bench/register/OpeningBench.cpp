// The register of the first account of a file of 100,000 and of 1,000,000
// transactions (about two thirds of its rows are that account's own, its
// transfers and split lines into it) built as the page builds it when it
// opens: its rows read, sorted newest first and shown, with their balances.
// Beside it, its two floors: the three sources read with their payee names
// through the account's indexes, and in one pass over each table. The
// cheaper one is the floor of an account that holds a large share of the
// file.
#include "core/App.h"
#include "store/AppDatabase.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "RegisterScreen.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/RegisterListBox.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

namespace {

constexpr int kAccounts = 2;

QString &home()
{
    static QString path;
    return path;
}

QString makeFile(int count)
{
    return BenchData::MakeRegisterFile(QDir(home()).filePath(QStringLiteral("Opening%1.cqd").arg(count)), count,
                                       kAccounts);
}

RegisterScreen &screen(int count)
{
    return registerScreenOf(count, makeFile);
}

void BM_BuildRegister(benchmark::State &state)
{
    RegisterScreen &s = screen(int(state.range(0)));
    for (auto _ : state) {
        s.window->Register()->RefreshPage();
        s.list().viewport()->repaint();
    }
    state.counters["register_rows"] = s.list().RowCount();
}

void floorRead(benchmark::State &state, bool throughTables)
{
    RegisterScreen &s = screen(int(state.range(0)));
    int rows = 0;
    for (auto _ : state)
        rows = BenchData::BareRegisterRead(*App::MainDatabase, s.account, throughTables);
    state.counters["rows_read"] = rows;
}

void BM_FloorReadThroughIndexes(benchmark::State &state)
{
    floorRead(state, false);
}

void BM_FloorReadThroughTables(benchmark::State &state)
{
    floorRead(state, true);
}

} // namespace

BENCHMARK(BM_BuildRegister)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadThroughIndexes)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorReadThroughTables)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &folder) { home() = folder; });
}
