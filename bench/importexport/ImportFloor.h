#pragma once

// The floor of the import benchmarks (CSV, QIF, OFX): the cheapest way to store
// the same rows with the same indexes. The program's indexes of the
// transactions are dropped, every row goes through one prepared insert of
// the engine's own interface (no wrapper, no parameter list, no row
// objects) in one transaction, and the indexes are built again after the
// rows, before the commit. The payee and category ids the import would give
// the rows are taken as known.

#include "ImportBenchRows.h"
#include "store/AppDatabase.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QList>

#include <span>
#include <vector>

namespace ImportFloor {

// The rows of ImportBenchRows as the engine stores them, made once per size
// outside the measured time.
struct StoredRow
{
    QByteArray date;
    QByteArray number;
    int payeeId;
    int categoryId;
    double withdrawal; // < 0: NULL
    double deposit;    // < 0: NULL
    QByteArray memo;
    QByteArray fitId; // empty: NULL
};

inline const std::vector<StoredRow> &storedRows(int count)
{
    static std::vector<StoredRow> made;
    while (static_cast<int>(made.size()) < count) {
        const int i = static_cast<int>(made.size());
        const ImportBenchRows::Row row = ImportBenchRows::row(i);
        const bool deposit = row.amount.raw() > 0;
        made.push_back(StoredRow{row.date.toString(QStringLiteral("yyyy-MM-dd")).toUtf8(), row.number.toUtf8(),
                                 1 + i % ImportBenchRows::kPayees, 100 + (i % 5) * 5 + i % 20,
                                 deposit ? -1.0 : (-row.amount).toDouble(), deposit ? row.amount.toDouble() : -1.0,
                                 row.memo.toUtf8(), QByteArray()});
    }
    return made;
}

inline bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Stores the rows into the account; false when the engine failed.
inline bool Store(AppDatabase &file, int account, std::span<const StoredRow> rows)
{
    sqlite3 *db = file.handle();
    if (!exec(db, "BEGIN"))
        return false;
    // The indexes the program keeps on the table, to build again at the end.
    std::vector<QByteArray> indexes;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Transactions' "
                           "AND sql IS NOT NULL",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    QList<QByteArray> names;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        names << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    for (const QByteArray &name : std::as_const(names)) {
        if (!exec(db, ("DROP INDEX \"" + name + "\"").constData()))
            return false;
    }
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO Transactions (TransactionDate, Number, PayeeID, CategoryID, Withdrawal, "
                           "Deposit, Memo, Status, Status2, AccountID, FiTId) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, ?, ?)",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    bool ok = true;
    for (const StoredRow &row : rows) {
        if (!ok)
            break;
        sqlite3_bind_text(stmt, 1, row.date.constData(), static_cast<int>(row.date.size()), SQLITE_STATIC);
        if (row.number.isEmpty())
            sqlite3_bind_null(stmt, 2);
        else
            sqlite3_bind_text(stmt, 2, row.number.constData(), static_cast<int>(row.number.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 3, row.payeeId);
        sqlite3_bind_int(stmt, 4, row.categoryId);
        if (row.withdrawal < 0)
            sqlite3_bind_null(stmt, 5);
        else
            sqlite3_bind_double(stmt, 5, row.withdrawal);
        if (row.deposit < 0)
            sqlite3_bind_null(stmt, 6);
        else
            sqlite3_bind_double(stmt, 6, row.deposit);
        if (row.memo.isEmpty())
            sqlite3_bind_null(stmt, 7);
        else
            sqlite3_bind_text(stmt, 7, row.memo.constData(), static_cast<int>(row.memo.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 8, account);
        if (row.fitId.isEmpty())
            sqlite3_bind_null(stmt, 9);
        else
            sqlite3_bind_text(stmt, 9, row.fitId.constData(), static_cast<int>(row.fitId.size()), SQLITE_STATIC);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    for (const QByteArray &sql : indexes)
        ok = ok && exec(db, sql.constData());
    return exec(db, ok ? "COMMIT" : "ROLLBACK") && ok;
}

// Registers nothing; measures Store of the rows over a fresh file per
// iteration, made by newTarget outside the measured time.
template <typename MakeTarget>
void Measure(benchmark::State &state, MakeTarget newTarget, std::span<const StoredRow> rows)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto target = newTarget();
        ImportBenchRows::freshMemory();
        state.ResumeTiming();
        if (!Store(*target->db, target->account, rows))
            state.SkipWithError("the floor's insert failed");
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    ImportBenchRows::perRow(state);
}

// The same for the first count rows of ImportBenchRows.
template <typename MakeTarget>
void Measure(benchmark::State &state, MakeTarget newTarget)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<StoredRow> &rows = storedRows(count);
    Measure(state, newTarget, std::span<const StoredRow>(rows.data(), static_cast<size_t>(count)));
}

} // namespace ImportFloor
