// Cancel on the index build of the first opening of a file of 1,000,000
// transactions without indexes: how long the opening takes to give up after
// the press (the rollback included), for presses at several moments of the
// build, beside the whole build left to finish. The press is made by a watch
// that answers "cancelled" from the given moment on, polled as the progress
// window is. The floor of the whole build: the same indexes made by the bare
// engine in one transaction on the same file, opened and closed around it.

#include "platform/sql/LargeWriteCache.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

constexpr int kAccounts = 30;
constexpr int kTransactions = 1000000;

// The generated file is kept as it was made and never opened by the
// program; every run works on a copy of it.
struct Fixture
{
    QTemporaryDir folder;
    QString path;
};

Fixture &fixture();

QString freshCopy(const QString &name)
{
    const QString copy = QFileInfo(fixture().path).dir().filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(fixture().path, copy))
        return {};
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copy;
}

Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new Fixture);
        made->path = made->folder.filePath(QStringLiteral("Made.cqd"));
        std::shared_ptr<AppDatabase> db = BenchData::CreateFile(made->path);
        BenchData::AddEveryKindOfContent(*db, kTransactions, kAccounts);
        for (const QString &statement : AppDatabase::IndexCreateStatements())
            db->SqlExecuteFailsafe(QStringLiteral("DROP INDEX %1").arg(statement.section(u' ', 5, 5)), false);
        db->close();
        return made;
    }();
    return *f;
}

// Answers "cancelled" from pressAtMs after the window was made; notes when.
class PressingWatch final : public OpeningHooks::BusyWatch
{
public:
    PressingWatch(qint64 pressAtMs, QElapsedTimer *pressed) : m_pressAt(pressAtMs), m_pressed(pressed)
    {
        m_clock.start();
    }
    bool Poll() override
    {
        if (m_pressAt < 0 || m_clock.elapsed() < m_pressAt)
            return false;
        if (!m_pressed->isValid())
            m_pressed->start();
        return true;
    }

private:
    qint64 m_pressAt;
    QElapsedTimer *m_pressed;
    QElapsedTimer m_clock;
};

void IndexBuild_CancelAt(benchmark::State &state)
{
    // A cancelled opening leaves the file as it was: one copy serves all.
    const QString path = freshCopy(QStringLiteral("Large.cqd"));
    double worstMs = 0;
    double sumMs = 0;
    int cancelled = 0;
    for (auto _ : state) {
        QElapsedTimer pressed;
        OpeningHooks::SetBusyWindow([&](const QString &, QWidget *) -> std::unique_ptr<OpeningHooks::BusyWatch> {
            return std::make_unique<PressingWatch>(state.range(0), &pressed);
        });
        std::shared_ptr<AppDatabase> db = AppDatabase::LoadDatabase(path, nullptr, false);
        if (db) {
            state.SkipWithError("the opening was not cancelled");
            break;
        }
        const double ms = double(pressed.nsecsElapsed()) / 1e6;
        worstMs = std::max(worstMs, ms);
        sumMs += ms;
        ++cancelled;
    }
    OpeningHooks::SetBusyWindow({});
    if (cancelled > 0) {
        state.counters["press_to_closed_ms"] = sumMs / cancelled;
        state.counters["worst_press_to_closed_ms"] = worstMs;
    }
}

// The whole build, not cancelled, on a fresh copy of the file each time:
// watched (on the engine's own thread, never pressed) and unwatched.
void IndexBuild_Whole(benchmark::State &state)
{
    QString copy;
    QElapsedTimer never;
    if (state.range(0) != 0) {
        OpeningHooks::SetBusyWindow([&](const QString &, QWidget *) -> std::unique_ptr<OpeningHooks::BusyWatch> {
            return std::make_unique<PressingWatch>(-1, &never);
        });
    }
    for (auto _ : state) {
        state.PauseTiming();
        copy = freshCopy(QStringLiteral("Whole.cqd"));
        state.ResumeTiming();
        std::shared_ptr<AppDatabase> db = AppDatabase::LoadDatabase(copy, nullptr, false);
        if (!db) {
            state.SkipWithError("the copy did not open");
            break;
        }
        db->close();
    }
    OpeningHooks::SetBusyWindow({});
    QFile::remove(copy);
}

// The floor: the program's index statements run by the bare engine on a
// fresh copy, in one transaction, the file opened and closed around them.
void IndexBuild_BareCreateIndexes(benchmark::State &state)
{
    QString copy;
    const QStringList statements = AppDatabase::IndexCreateStatements();
    const QByteArray runCache = "PRAGMA cache_size = -" + QByteArray::number(sqldb::IndexSortRuns::kRunKiB);
    for (auto _ : state) {
        state.PauseTiming();
        copy = freshCopy(QStringLiteral("Bare.cqd"));
        const QByteArray name = QFile::encodeName(copy);
        state.ResumeTiming();
        sqlite3 *db = nullptr;
        bool ok = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        // The sort settings the opening builds its indexes with: keys sorted
        // in runs written to a file, the cache one run large.
        ok = ok && sqlite3_exec(db, "PRAGMA temp_store = 1", nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_exec(db, runCache.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const QString &statement : statements)
            ok = ok && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!ok) {
            state.SkipWithError("the bare index build failed");
            break;
        }
    }
    QFile::remove(copy);
}

} // namespace

BENCHMARK(IndexBuild_CancelAt)->DenseRange(100, 1500, 100)->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(IndexBuild_Whole)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexBuild_BareCreateIndexes)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchData::DeleteFixtures();
    return 0;
}
