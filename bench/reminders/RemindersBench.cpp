// Catching up 100 overdue occurrences of an automatic reminder at open, beside
// the bare inserts of 100 transactions; projecting 50 reminders over five
// years, beside a loop over the same dates.

#include "core/App.h"
#include "core/Clock.h"
#include "entry/EntryEditors.h"
#include "reminders/ReminderProjection.h"
#include "reminders/ReminderRegistration.h"
#include "reminders/RepeatRule.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

namespace {

// Every date in the catch-up and its floor is counted from this day, and the clock is fixed to it,
// so the number of due occurrences stays the same whatever day the bench runs.
const QDate kToday(2024, 6, 30);

// Members are destroyed in reverse order, so the fixture lets go of its database pointer before
// the temporary folder is removed.
struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
    int forecastAccount = 0;
    int category = 0;
};

// Built once, on the first call, by the static's initializer; later calls return the same object.
// The benchmarks call it ahead of their loops, so the building is never measured.
Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new Fixture);
        made->db = BenchData::CreateFile(made->folder.filePath(QStringLiteral("bench.cqd")));
        AppDatabase &db = *made->db;
        db.BeginTransactionFailsafe();
        db.AddDefaultCategories();
        // The reminders below add offsets of up to 38 to this ID, which counts on the default
        // categories having consecutive IDs.
        made->category = BenchData::FirstCategoryId(db);
        db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) "
                                             "VALUES ('Checking', 0, 1000, 1)"),
                              false);
        made->account = static_cast<int>(db.LastRowId());
        db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) "
                                             "VALUES ('Forecast', 0, 1000, 1)"),
                              false);
        made->forecastAccount = static_cast<int>(db.LastRowId());
        // 50 reminders of the forecast account: weekly, fortnightly, monthly,
        // quarterly and yearly bills and deposits, some with split lines.
        const char *rules[] = {"1,1", "2,1", "1,2", "3,2", "1,3"};
        // Each rule goes to ten reminders. The start day stays within 1 to 28, a day every month
        // has: i = 27 starts on January 28, i = 28 on January 1 again.
        for (int i = 0; i < 50; ++i) {
            // True for 9, 19, 29, 39 and 49, which all take the last rule, as i % 5 is 4 for each.
            // These get a null category, and their categories stand in three Splits rows instead.
            const bool split = i % 10 == 9;
            db.SqlExecuteFailsafe(
                QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, TransactionReminder, AccountID, "
                               "CategoryID, Withdrawal, Repeat, AutoRecord) VALUES (?, ?, 1, ?, ?, ?, ?, 0)"),
                {QStringLiteral("Bill %1").arg(i), QDate(2024, 1, 1 + i % 28), made->forecastAccount,
                 split ? QVariant() : QVariant(made->category + i % 40), 10.0 + i,
                 QString::fromLatin1(rules[i % 5])},
                false);
            if (split) {
                // Read before the split lines go in, since each of those inserts produces a row ID
                // of its own.
                const qint64 id = db.LastRowId();
                for (int line = 0; line < 3; ++line)
                    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Splits (ReminderID, CategoryID, Withdrawal) "
                                                         "VALUES (?, ?, ?)"),
                                          {id, made->category + line, 5.0 + line}, false);
            }
        }
        db.CommitTransactionFailsafe();
        // The catch-up is called without a database argument, so the shared application state has
        // to be set up before it runs.
        App::MainDatabase = made->db;
        App::BaseDecimalPlaces = 2;
        Clock::setFixed(QDateTime(kToday, QTime(9, 0)));
        TransactionEntry::RegisterEditors();
        Reminders::RegisterReminders();
        return made;
    }();
    return *f;
}

// Brings the file back to the same start before each catch-up: no transactions and a single
// 'Daily' reminder. Its date is 99 days before kToday, March 23, and counting both ends up to June
// 30 gives 100 days.
void resetCatchUp(Fixture &f)
{
    AppDatabase &db = *f.db;
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Transactions"), true);
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Reminders WHERE Description = 'Daily'"), true);
    // A daily automatic reminder last recorded 100 days ago: 100 occurrences due.
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, TransactionReminder, "
                                         "AccountID, CategoryID, Withdrawal, Repeat, AutoRecord) "
                                         "VALUES ('Daily', ?, 1, ?, ?, 4.5, '1,0', 1)"),
                          {kToday.addDays(-99), f.account, f.category}, true);
}

void CatchUp100OverdueOccurrences(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        resetCatchUp(f);
        state.ResumeTiming();
        Reminders::CatchUpAutomaticReminders();
    }
    // Each pass begins by emptying the table, so this counts the last pass alone. It also relies
    // on the 50 forecast reminders, inserted with AutoRecord 0, adding no transactions.
    if (f.db->SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM Transactions"))->fieldAt(0).integerValue() != 100)
        state.SkipWithError("the catch-up did not record 100 occurrences");
}

// The floor: the same 100 transactions as plain inserts, committed the way
// the catch-up commits them (one transaction for the run).
void Floor_BareInserts100(benchmark::State &state)
{
    Fixture &f = fixture();
    AppDatabase &db = *f.db;
    for (auto _ : state) {
        state.PauseTiming();
        db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Transactions"), true);
        state.ResumeTiming();
        db.BeginTransactionFailsafe();
        for (int i = 0; i < 100; ++i) {
            // i = 0 gives March 23 and i = 99 gives June 30, the same span the daily reminder
            // covers.
            db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, CategoryID, "
                                                 "Withdrawal, Status, Status2) VALUES (?, ?, ?, 4.5, 0, 0)"),
                                  {f.account, kToday.addDays(i - 99), f.category}, false);
        }
        db.CommitTransactionFailsafe();
    }
}

void Project50RemindersOverFiveYears(benchmark::State &state)
{
    Fixture &f = fixture();
    qsizetype rows = 0;
    for (auto _ : state) {
        // Limited to the forecast account, so a 'Daily' reminder left on the other account by the
        // catch-up stays out. The result is also destroyed within the measured time.
        const auto projected =
            ReminderProjection::Project(*f.db, QDate(2024, 1, 1), QDate(2028, 12, 31), f.forecastAccount);
        rows = projected.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

// The floor: the same occurrence dates stepped in a plain loop, no data file.
void Floor_LoopOverTheDates(benchmark::State &state)
{
    // Must match the rules in fixture(), in the same order, as must the start dates below, or the
    // floor steps through different dates.
    const char *rules[] = {"1,1", "2,1", "1,2", "3,2", "1,3"};
    qsizetype rows = 0;
    for (auto _ : state) {
        // Starts again at zero so the counter reports one pass, not the sum of all.
        rows = 0;
        for (int i = 0; i < 50; ++i) {
            const RepeatRule rule = RepeatRule::Parse(QString::fromLatin1(rules[i % 5]));
            // Both ends of the range count: the yearly rule at i = 4 runs from January 5, 2024 to
            // January 5, 2028 and adds 5. The loop ends only because each next date is later than
            // the one before.
            for (QDate d(2024, 1, 1 + i % 28); d <= QDate(2028, 12, 31); d = rule.Next(d))
                ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK(CatchUp100OverdueOccurrences)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_BareInserts100)->Unit(benchmark::kMillisecond);
BENCHMARK(Project50RemindersOverFiveYears)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor_LoopOverTheDates)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &) { fixture(); });
}
