#include "importexport/engines/CsvImport.h"

#include "importexport/engines/CsvRows.h"
#include "importexport/engines/ImportBounds.h"
#include "importexport/engines/ImportLookups.h"
#include "importexport/engines/ImportQuestions.h"
#include "importexport/engines/ImportText.h"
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
    void SetCategoryTotals(QHash<QString, double> totals) { m_lookups.SetPathTotals(std::move(totals)); }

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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(CannotOpenMessage(), static_cast<int>(file.error()));
    if (const QString tooLarge = ImportBounds::CheckFileSize(file); !tooLarge.isEmpty())
        return refused(tooLarge);
    // The file is read piece by piece, never held whole: once to guess its
    // encoding, once to check every row, and once more to store the rows.
    ImportText text(file);
    if (!text.Guess(kMostLineLength))
        return refused(ImportBounds::CheckFileSize(file).isEmpty() ? ImportBounds::FileChangedMessage()
                                                                   : ImportBounds::CheckFileSize(file));

    EventYield yield;
    // A Cancel pressed while the file is read ends the reading and spares the
    // user the questions.
    const Scan scan = ScanRows(text, settings, [&yield, &settings] {
        yield();
        return !(settings.cancelRequested && settings.cancelRequested());
    });
    if (scan.cancelled || (scan.refusal.isEmpty() && settings.cancelRequested && settings.cancelRequested())) {
        Result result;
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    if (!scan.refusal.isEmpty())
        return refused(scan.refusal);

    const std::optional<int> chosen = questions.ChooseAccount(settings.bank);
    Result result;
    if (!chosen) {
        result.outcome = Result::Outcome::Cancelled;
        return result;
    }
    result.accountId = *chosen;
    if (scan.cutLastRowLine > 0)
        result.notes << CutLastRowNote(scan.cutLastRowLine);

    ImportQuestions::DateSample sample;
    const Row &first = scan.first;
    sample.payee = first.payee;
    sample.amount = first.amount;
    sample.memo = first.memo;
    sample.accountName = db.GenerateAccountName(result.accountId, false);
    sample.numbers = first.numbers.value_or(ImportValues::DateNumbers{});
    sample.dateText = first.dateText;
    const QString order = questions.AskDateFormat(sample);
    if (order.compare(ImportValues::kTagCancel, Qt::CaseInsensitive) == 0) {
        result.outcome = Result::Outcome::Cancelled;
        result.notes.clear();
        return result;
    }
    if (const QString refusal = DateRefusal(scan, order); !refusal.isEmpty())
        return refused(refusal);

    // The rows go from the file to the data file as they are read, all in
    // one transaction: a row that cannot be stored, or a Cancel, takes back
    // every row before it.
    sqldb::LargeWriteCache cache(db);
    db.BeginTransactionFailsafe();
    try {
        RowStore store(db, result.accountId, settings.bank, result.newTransactionIds);
        store.SetCategoryTotals(scan.categoryTotals);
        result.newTransactionIds.reserve(scan.rows);
        // The store has read what it needs; a file of many rows builds the
        // indexes of its rows once at the end.
        DeferredIndexes indexes(db, QStringLiteral("Transactions"), scan.rows);
        bool cancelled = false;
        int stored = 0;
        const QString refusal =
            ReadEachRow(text, settings, scan, order, Clock::today(), [&](const Row &row) {
                store.Store(row);
                if (settings.progress)
                    settings.progress(++stored, scan.rows);
                yield();
                cancelled = settings.cancelRequested && settings.cancelRequested();
                return !cancelled;
            });
        // A Cancel takes everything back, including one pressed while the
        // indexes were built.
        const auto rollBack = [&](Result::Outcome outcome) {
            db.RollbackTransactionFailsafe();
            result.newTransactionIds.clear();
            result.notes.clear();
            result.outcome = outcome;
        };
        if (cancelled) {
            rollBack(Result::Outcome::Cancelled);
            return result;
        }
        if (!refusal.isEmpty()) {
            rollBack(Result::Outcome::Refused);
            result.message = refusal;
            return result;
        }
        const bool building = indexes.Deferred();
        indexes.BuildFailsafe([&yield] { yield(); });
        if (building && settings.cancelRequested && settings.cancelRequested()) {
            rollBack(Result::Outcome::Cancelled);
            return result;
        }
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        ImportLookups::RollBackAfterError(db);
        result.newTransactionIds.clear();
        result.notes.clear();
        result.outcome = Result::Outcome::DatabaseError;
        return result;
    }
    result.outcome = Result::Outcome::Imported;
    return result;
}

} // namespace CsvImport
