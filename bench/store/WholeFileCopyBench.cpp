// File > Save As and File > Backup of a file of 1,000,000 transactions, as
// the user meets them: the dialog's answer given at once, then the copy
// written beside its target and renamed into place (Save As opening the copy
// and carrying on in it). The target's name is free at every run; a second
// pair of runs replaces a file already there, answering Yes to its question.
// Beside them, their floor: the same bytes copied by QFile::copy. The
// opening of the copy is timed alone too, with the check that reads every
// page and with the one Save As takes of the copy it has just made.

#include "core/App.h"
#include "core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/SaveAs.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kAccounts = 30;
constexpr int kTransactions = 1000000;

// Answers every save dialog with the next target and every question with
// its first button (Yes, Replace); shows nothing.
class AnsweringUser final : public Interaction
{
public:
    QString target;
    int questions = 0;
    int errors = 0;

    void showError(const ErrorInfo &) override { ++errors; }
    void beep() override {}
    void setWaitCursor(bool) override {}
    void openUrl(const QUrl &) override {}
    void message(QWidget *, const QString &, const QString &, const QString &) override { ++errors; }
    int ask(QWidget *, const QString &, const QString &, const QStringList &, int, int, const QString &) override
    {
        ++questions;
        return 0;
    }
    QString chooseOpenFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString chooseSaveFile(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return target;
    }
    QString chooseFolder(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    void runModal(QWidget *, QWidget *) override {}
};

struct Fixture
{
    QString folder;
    QString path;
    std::shared_ptr<AppDatabase> open;
    AnsweringUser user;
};

Fixture *&fixtureMade()
{
    static Fixture *made = nullptr;
    return made;
}

Fixture &fixture()
{
    return *fixtureMade();
}

// The file of 1,000,000 transactions takes minutes to make: with
// CQ_BENCH_WHOLE_FILE naming a file, one made before is copied from there,
// and one made here is kept there for the next run.
void makeWholeFile(const QString &path)
{
    const QString kept = qEnvironmentVariable("CQ_BENCH_WHOLE_FILE");
    if (!kept.isEmpty() && QFile::exists(kept) && QFile::copy(kept, path))
        return;
    std::shared_ptr<AppDatabase> db = BenchData::CreateFile(path);
    BenchData::AddEveryKindOfContent(*db, kTransactions, kAccounts);
    db->close();
    if (!kept.isEmpty() && !QFile::exists(kept)) {
        QDir().mkpath(QFileInfo(kept).absolutePath());
        QFile::copy(path, kept);
    }
}

void prepare(const QString &home)
{
    auto *made = BenchData::DeleteAtEnd(new Fixture);
    made->folder = home;
    made->path = QDir(home).filePath(QStringLiteral("Whole.cqd"));
    makeWholeFile(made->path);
    made->open = AppDatabase::LoadDatabase(made->path, nullptr, false);
    Interaction::install(&made->user);
    fixtureMade() = made;
}

// Arg 0: the name is free; 1: a file of the same size lies there, replaced.
void SaveAs_1M(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.open) {
        state.SkipWithError("the file did not open");
        return;
    }
    f.user.target = QDir(f.folder).filePath(QStringLiteral("Saved.cqd"));
    for (auto _ : state) {
        state.PauseTiming();
        App::MainDatabase = f.open;
        QFile::remove(f.user.target);
        if (state.range(0) == 1)
            QFile::copy(f.path, f.user.target);
        state.ResumeTiming();
        if (!DataHelpers::SaveDataFileAs(nullptr)) {
            state.SkipWithError("Save As failed");
            break;
        }
        state.PauseTiming();
        App::MainDatabase = f.open; // the copy closes as its last owner goes
        state.ResumeTiming();
    }
    QFile::remove(f.user.target);
}

void Backup_1M(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.open) {
        state.SkipWithError("the file did not open");
        return;
    }
    const QString target = QDir(f.folder).filePath(QStringLiteral("Whole.cqb"));
    f.user.target = target;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        if (state.range(0) == 1)
            QFile::copy(f.path, target);
        state.ResumeTiming();
        if (!DataHelpers::MakeBackup(f.open.get(), target)) {
            state.SkipWithError("the backup failed");
            break;
        }
    }
    QFile::remove(target);
}

// The opening of a copy Save As has just made, alone: Arg 0 with the
// quick check that reads every page (as an opening for work does, and as
// Save As did), 1 with the check that the copy opens whole (as Save As
// does now).
void OpenCopy_1M(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString copy = QDir(f.folder).filePath(QStringLiteral("Opened.cqd"));
    QFile::remove(copy);
    QFile::copy(f.path, copy);
    const AppDatabase::Check check =
        state.range(0) == 0 ? AppDatabase::Check::EveryPage : AppDatabase::Check::CopyJustMade;
    for (auto _ : state) {
        std::shared_ptr<AppDatabase> opened = AppDatabase::LoadDatabase(copy, nullptr, false, QByteArray(), check);
        if (!opened) {
            state.SkipWithError("the copy did not open");
            break;
        }
        state.PauseTiming();
        opened->close();
        opened.reset();
        state.ResumeTiming();
    }
    QFile::remove(copy);
}

void PlainCopy_1M(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString target = QDir(f.folder).filePath(QStringLiteral("Plain.cqd"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        QFile::copy(f.path, target);
    }
    QFile::remove(target);
}

} // namespace

BENCHMARK(SaveAs_1M)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(Backup_1M)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCopy_1M)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainCopy_1M)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &home) {
        prepare(home);
        App::MainDatabase = fixture().open;
    });
}
