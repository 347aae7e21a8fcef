/*
 * Fills data files with accounts, transactions, split lines and payees by formula, then reads them
 * back with plain SQL as a floor for timings. Building keeps one order: default categories,
 * accounts, transactions, because transactions compute their account and category ids from the
 * first of each instead of looking them up. Accounts and categories share the Accounts table, so a
 * CategoryID that names an account makes the row a transfer. The readers therefore gather an
 * account from three sources: its own rows, transactions whose CategoryID names it, and split
 * lines whose CategoryID does.
 */
#include "support/BenchData.h"

#include "store/AppDatabase.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace BenchData {

// Callers use the result without a null check, since a failure exits with status 1. std::exit does
// not destroy the callers' local objects.
std::shared_ptr<AppDatabase> CreateFile(const QString &path)
{
    std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
    if (!db) {
        std::fprintf(stderr, "could not create the benchmark file\n");
        std::exit(1);
    }
    return db;
}

std::vector<int> AddAccountsOfEveryKind(AppDatabase &db, int count)
{
    db.SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = 0.8 WHERE Code = 'EUR'"), false);
    RecordSetPtr euro = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE Code = 'EUR'"));
    const int euroId = euro->field(QStringLiteral("ID")).integerValue();
    euro.reset();
    std::vector<int> accounts;
    for (int i = 0; i < count; ++i) {
        // The three cycles have different lengths, so kinds, currencies and closed accounts mix:
        // account 5 is of type 5 and in euros, account 17 is of type 3 (17 % 7), in euros (17 % 6
        // is 5) and closed (17 % 9 is 8).
        db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID, Closed) "
                                             "VALUES (?, ?, ?, ?, ?)"),
                              {QStringLiteral("Account %1").arg(i), i % 7, 100.0 * i, i % 6 == 5 ? euroId : 1,
                               i % 9 == 8},
                              false);
        accounts.push_back(static_cast<int>(db.LastRowId()));
    }
    return accounts;
}

// Categories are the Accounts rows of Type 10, so they must be in the file first: MIN over no rows
// still gives one row, holding NULL.
int FirstCategoryId(AppDatabase &db)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT MIN(ID) AS ID FROM Accounts WHERE Type = 10"));
    return rs->field(QStringLiteral("ID")).integerValue();
}

std::vector<int> AddRegisterContent(AppDatabase &db, int count, int accountCount)
{
    db.AddDefaultCategories();
    // accountCount must be at least 1 for front() below. AddTransactions counts upwards from that
    // first id, so the accounts' ids must follow each other without a gap.
    const std::vector<int> accounts = AddAccountsOfEveryKind(db, accountCount);
    AddTransactions(db, count, accounts.front(), accountCount, FirstCategoryId(db));
    db.SqlExecuteFailsafe(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                                         "INSERT INTO Payees (Name) SELECT 'Payee ' || i FROM n"),
                          false);
    // Needs both the transactions and the payees in place. With payee ids from 1 to 500,
    // transaction 499 gets payee 500, transaction 500 gets payee 1 and transaction 501 payee 2.
    db.SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET PayeeID = (SELECT MIN(ID) FROM Payees) + ID % 500"),
                          false);
    return accounts;
}

QString MakeRegisterFile(const QString &path, int count, int accountCount,
                         const std::function<void(AppDatabase &, const std::vector<int> &)> &more)
{
    auto db = CreateFile(path);
    db->BeginTransactionFailsafe();
    const std::vector<int> accounts = AddRegisterContent(*db, count, accountCount);
    if (more)
        more(*db, accounts);
    db->CommitTransactionFailsafe();
    // The planner's statistics describe the rows present when ANALYZE runs, so it follows the last
    // insert, including those of more.
    db->SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
    db->close();
    return path;
}

// Unlike MakeRegisterFile, this leaves the payees unset, gathers no statistics and keeps the file
// open for the caller.
void AddEveryKindOfContent(AppDatabase &db, int count, int accountCount)
{
    db.BeginTransactionFailsafe();
    db.AddDefaultCategories();
    const std::vector<int> accounts = AddAccountsOfEveryKind(db, accountCount);
    AddTransactions(db, count, accounts.front(), accountCount, FirstCategoryId(db));
    db.CommitTransactionFailsafe();
}

void AddTransactions(AppDatabase &db, int count, int firstAccount, int accountCount, int firstCategory)
{
    // The recursive list yields 1 before it tests the limit, so count must be at least 1. Even
    // rows withdraw and odd rows deposit, the other column staying NULL. A rate needs i % 15 = 1,
    // which implies i % 5 = 1, so only transfers carry one. Row 16 is a transfer withdrawing 0.16
    // at 1.1; row 10 has a NULL category, which marks it for the splits below.
    db.SqlExecuteFailsafe(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                       "INSERT INTO Transactions (AccountID, TransactionDate, Number, CategoryID, Withdrawal, Deposit, "
                       "Status, Status2, Rate, InvestmentAction) "
                       "SELECT ?2 + (i % ?3), DATE('2020-01-01', '+' || (i % 1800) || ' days'), "
                       "CASE WHEN i % 3 = 0 THEN CAST(1000 + i AS TEXT) ELSE 'ATM' END, "
                       "CASE WHEN i % 10 = 0 THEN NULL "
                       "     WHEN i % 5 = 1 THEN ?2 + ((i * 7) % ?3) "
                       "     ELSE ?4 + (i % 52) END, "
                       "CASE WHEN i % 2 = 0 THEN (i % 10000) / 100.0 END, "
                       "CASE WHEN i % 2 = 1 THEN (i % 7000) / 100.0 END, "
                       "i % 3, (i + 1) % 3, CASE WHEN i % 15 = 1 THEN 1.1 END, i % 10 "
                       "FROM n"),
        {count, firstAccount, accountCount, firstCategory}, false);
    // Each split transaction gets two lines of half its amount, this one to a category and the
    // next to an account. Half of NULL stays NULL, so the unused side remains empty. Every
    // transaction without a category is taken, including any that were there before this call.
    db.SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Rate, Status) "
                       "SELECT ID, ?1 + (ID % 52), Withdrawal / 2, Deposit / 2, NULL, ID % 3 "
                       "FROM Transactions WHERE CategoryID IS NULL"),
        {firstCategory}, false);
    db.SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Rate, Status) "
                       "SELECT ID, ?1 + ((ID * 11) % ?2), Withdrawal / 2, Deposit / 2, "
                       "CASE WHEN ID % 4 = 0 THEN 0.9 END, (ID + 2) % 3 "
                       "FROM Transactions WHERE CategoryID IS NULL"),
        {firstAccount, accountCount}, false);
}

Money BareBalance(AppDatabase &db, int account)
{
    // Transfers and split lines count with the sign turned round, as a withdrawal from one account
    // is money into the other: 0.16 withdrawn at 1.1 adds 0.176 here. TOTAL gives 0.0 where no row
    // matches, while SUM would give NULL.
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT (SELECT InitialBalance FROM Accounts WHERE ID = ?1) AS i, "
                       "(SELECT TOTAL(Deposit) - TOTAL(Withdrawal) FROM Transactions WHERE AccountID = ?1) AS o, "
                       "(SELECT TOTAL(Withdrawal * IFNULL(Rate, 1)) - TOTAL(Deposit * IFNULL(Rate, 1)) "
                       " FROM Transactions WHERE CategoryID = ?1) AS t, "
                       "(SELECT TOTAL(Withdrawal * IFNULL(Rate, 1)) - TOTAL(Deposit * IFNULL(Rate, 1)) "
                       " FROM Splits WHERE CategoryID = ?1 AND TransactionID IS NOT NULL) AS s"),
        {account});
    return Money::fromDouble(rs->field(QStringLiteral("i")).doubleValue() + rs->field(QStringLiteral("o")).doubleValue() +
                             rs->field(QStringLiteral("t")).doubleValue() + rs->field(QStringLiteral("s")).doubleValue());
}

int BareGroupedBalances(sqldb::Database &db)
{
    const QString listed = QStringLiteral("SELECT ID FROM Accounts WHERE Type >= 0 AND Type <= 6");
    // The unary plus keeps SQLite from using an index on that column. IFNULL is needed around each
    // amount because the subtraction is done per row, where one NULL side would make the result
    // NULL. LIMIT -1 cuts no rows, and the LEFT JOIN keeps accounts without any movement.
    auto rs = db.select(
        QStringLiteral(
            "SELECT a.ID, IFNULL(a.InitialBalance, 0) + IFNULL(m.s, 0) FROM Accounts a LEFT JOIN ("
            "SELECT ID, TOTAL(x) AS s FROM ("
            "SELECT AccountID AS ID, IFNULL(Deposit, 0) - IFNULL(Withdrawal, 0) AS x FROM Transactions "
            "WHERE +AccountID IN (%1) "
            "UNION ALL SELECT CategoryID, (IFNULL(Withdrawal, 0) - IFNULL(Deposit, 0)) * IFNULL(Rate, 1) "
            "FROM Transactions WHERE +CategoryID IN (%1) "
            "UNION ALL SELECT CategoryID, (IFNULL(Withdrawal, 0) - IFNULL(Deposit, 0)) * IFNULL(Rate, 1) "
            "FROM Splits WHERE +CategoryID IN (%1) AND TransactionID IS NOT NULL LIMIT -1) GROUP BY ID) m "
            "ON m.ID = a.ID WHERE a.Type >= 0 AND a.Type <= 6")
            .arg(listed));
    int accounts = 0;
    for (; rs && !rs->eof(); rs->moveNext()) {
        benchmark::DoNotOptimize(rs->fieldAt(1).doubleValue());
        ++accounts;
    }
    return accounts;
}

int BareRegisterRead(AppDatabase &db, int account, bool throughTables)
{
    int rows = 0;
    const QString statements[] = {
        QStringLiteral("SELECT t.*, p.Name FROM Transactions t LEFT JOIN Payees p ON p.ID = t.PayeeID "
                       "WHERE %1t.AccountID = ?1"),
        QStringLiteral("SELECT t.*, p.Name FROM Transactions t LEFT JOIN Payees p ON p.ID = t.PayeeID "
                       "WHERE %1t.CategoryID = ?1"),
        QStringLiteral("SELECT s.*, t.TransactionDate, t.Number, p.Name FROM Splits s "
                       "JOIN Transactions t ON t.ID = s.TransactionID LEFT JOIN Payees p ON p.ID = t.PayeeID "
                       "WHERE %1s.CategoryID = ?1"),
    };
    for (const QString &statement : statements) {
        // With the plus the condition reads +t.AccountID = ?1, which no index on the column can
        // serve; without it the planner is free to choose.
        const QString sql = statement.arg(throughTables ? QStringLiteral("+") : QString());
        RecordSetPtr rs = db.SqlSelectFailsafe(sql, {account});
        // Asked per statement, since the split source returns other columns than the first two.
        const int fields = rs->fieldCount();
        for (; !rs->eof(); rs->moveNext()) {
            for (int i = 0; i < fields; ++i)
                benchmark::DoNotOptimize(rs->fieldAt(i).value());
            ++rows;
        }
    }
    return rows;
}

} // namespace BenchData
