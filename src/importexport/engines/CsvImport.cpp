#include "importexport/engines/CsvImport.h"

#include "importexport/engines/CsvRows.h"
#include "importexport/engines/ImportBounds.h"
#include "importexport/engines/ImportLookups.h"
#include "importexport/engines/ImportQuestions.h"
#include "importexport/engines/ImportValues.h"
#include "platform/sql/LargeWriteCache.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/DeferredIndexes.h"
#include "store/EventYield.h"

#include "core/Clock.h"

#include <QFile>
#include <QHash>

#include <optional>

namespace CsvImport {

namespace {

const QString kInsertTransaction =
    QStringLiteral("INSERT INTO Transactions (TransactionDate, Number, PayeeID, CategoryID, Withdrawal, Deposit, "
                   "Memo, Status, Status2, AccountID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Stores rows into one account through the shared import lookups.
class RowStore
{
public:
    RowStore(AppDatabase &db, int accountId, bool bank, QList<int> &newIds)
        : m_db(db)
        , m_accountId(accountId)
        , m_newIds(newIds)
        , m_insert(db, kInsertTransaction)
        , m_lookups(db, bank)
    {
        if (!m_insert.isPrepared())
            FailSafe::ReportAndThrow(db, QStringLiteral("Error inserting record:"),
                                     QStringLiteral("InsertRecordFailsafe"), kInsertTransaction, true);
    }

    // What the file's rows add up to per category: a category the import
    // makes is an expense when its rows take more money than they bring.
    void SetCategoryTotals(const QList<Row> &rows)
    {
        QHash<QString, double> totals;
        for (const Row &row : rows) {
            if (!row.category.isEmpty())
                totals[row.category.toUpper()] += row.amount.toDouble();
        }
        m_lookups.SetPathTotals(std::move(totals));
    }

    void Store(const Row &row)
    {
        const ImportLookups::Settled settled = m_lookups.Settle(
            row.payee, row.memo, m_lookups.CategoryIdForPath(row.category, row.amount.raw() <= 0), m_accountId);
        const bool transfer = m_lookups.IsAccount(settled.categoryId);

        // An empty number or memo is stored as NULL, as the forms store an
        // emptied field; a zero amount is a withdrawal of 0.
        const bool deposit = row.amount.raw() > 0;
        const sqldb::Params values{
            QVariant(row.date),
            row.number.isEmpty() ? QVariant() : QVariant(row.number),
            settled.payeeId,
            settled.categoryId,
            deposit ? QVariant() : QVariant((-row.amount).toDouble()),
            deposit ? QVariant(row.amount.toDouble()) : QVariant(),
            row.memo.isEmpty() ? QVariant() : QVariant(row.memo),
            1,
            transfer ? 1 : 0,
            m_accountId};
        if (!m_insert.execute(values))
            FailSafe::ReportAndThrow(m_db, QStringLiteral("Error inserting record:"),
                                     QStringLiteral("InsertRecordFailsafe"), m_insert.sql(), true);
        m_newIds << static_cast<int>(m_db.LastRowId());
    }

private:
    AppDatabase &m_db;
    int m_accountId;
    QList<int> &m_newIds;
    // Prepared once: an import of many rows would otherwise spend most of its
    // time preparing the same insert again for every row.
    sqldb::Statement m_insert;
    ImportLookups m_lookups;
};

Result refused(const QString &message, int errorCode = 0)
{
    Result result;
    result.outcome = Result::Outcome::Refused;
    result.message = message;
    result.errorCode = errorCode;
    return result;
}

} // namespace

QString CannotOpenMessage()
{
    return QStringLiteral("Error opening CSV file.");
}

Result ImportCsv(const QString &path, AppDatabase &db, ImportQuestions &questions, const Settings &settings)
{
    ImportBounds::FileContents file = ImportBounds::ReadFile(path, CannotOpenMessage());
    if (!file.read)
        return refused(file.refusal, file.errorCode);
    const QByteArray &bytes = file.bytes;

    EventYield yield;
    // A Cancel pressed while the file is read ends the reading and spares the
    // user the questions.
    ReadResult read = ReadRows(bytes, settings, [&yield, &settings] {
        yield();
        return !(settings.cancelRequested && settings.cancelRequested());
    });
    if (!read.refusal.isEmpty())
        return refused(read.refusal);
    QList<Row> &rows = read.rows;
    if (read.cancelled || (settings.cancelRequested && settings.cancelRequested())) {
        Result result;
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }

    const std::optional<int> chosen = questions.ChooseAccount(settings.bank);
    Result result;
    if (!chosen) {
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    result.accountId = *chosen;

    ImportQuestions::DateSample sample;
    const Row &first = rows.front();
    sample.payee = first.payee;
    sample.amount = first.amount;
    sample.memo = first.memo;
    sample.accountName = db.GenerateAccountName(result.accountId, false);
    sample.numbers = first.numbers.value_or(ImportValues::DateNumbers{});
    sample.dateText = first.dateText;
    const QString order = questions.AskDateFormat(sample);
    if (order.compare(ImportValues::kTagCancel, Qt::CaseInsensitive) == 0) {
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    if (const QString refusal = SettleDates(rows, order, Clock::today()); !refusal.isEmpty())
        return refused(refusal);

    sqldb::LargeWriteCache cache(db);
    db.BeginTransactionFailsafe();
    try {
        RowStore store(db, result.accountId, settings.bank, result.newTransactionIds);
        store.SetCategoryTotals(rows);
        // The store has read what it needs; a file of many rows builds the
        // indexes of its rows once at the end.
        DeferredIndexes indexes(db, QStringLiteral("Transactions"), rows.size());
        // A Cancel takes everything back.
        const auto cancelled = [&] {
            if (!settings.cancelRequested || !settings.cancelRequested())
                return false;
            db.RollbackTransactionFailsafe();
            result.newTransactionIds.clear();
            result.outcome = Result::Outcome::Cancelled;
            return true;
        };
        const int total = static_cast<int>(rows.size());
        int stored = 0;
        for (const Row &row : rows) {
            store.Store(row);
            if (settings.progress)
                settings.progress(++stored, total);
            yield();
            if (cancelled())
                return result;
        }
        const bool building = indexes.Deferred();
        indexes.BuildFailsafe([&yield] { yield(); });
        // Including one pressed while the indexes were built.
        if (building && cancelled())
            return result;
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        ImportLookups::RollBackAfterError(db);
        result.newTransactionIds.clear();
        result.outcome = Result::Outcome::DatabaseError;
        return result;
    }
    result.outcome = Result::Outcome::Imported;
    return result;
}

} // namespace CsvImport
