/*
 * Imports one OFX statement into a throwaway data file and sums up the outcome in a single line of
 * text. ProbeOfxFile creates the file with three accounts, counts its rows, and runs the import
 * with a ProbeOfxQuestions object that answers from those accounts. The summary is then read back
 * from the database, or, for a refusal, built from the message and checked against the first
 * counts. On request the same file is imported once more, to show what a repeat finds and how long
 * it takes.
 */
#include "OfxProbe.h"

#include "DataFileCounts.h"

#include "importexport/engines/OfxImport.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ctime>

namespace {

struct Accounts
{
    int checking = -1;
    int card = -1;
    int investment = -1;
};

// Answers the importer's questions without a user. Choosing an account also records the
// statement's kind, which ProbeOfxFile reads after the import for its summary line.
class ProbeOfxQuestions final : public OfxImport::OfxImportQuestions
{
public:
    explicit ProbeOfxQuestions(const Accounts &accounts)
        : m_accounts(accounts)
    {
    }
    QString kind;

    std::optional<int> ChooseOfxAccount(const OfxImport::StatementSummary &statement) override
    {
        switch (statement.kind) {
        case OfxImport::StatementKind::Bank:
            kind = QStringLiteral("bank");
            return m_accounts.checking;
        case OfxImport::StatementKind::Card:
            kind = QStringLiteral("credit-card");
            return m_accounts.card;
        case OfxImport::StatementKind::Investment:
            break;
        }
        // Reached by the investment case through its break, and by a value outside the cases, so
        // every path returns an account.
        kind = QStringLiteral("investment");
        return m_accounts.investment;
    }
    std::optional<int> ChooseInvestmentTransferAccount() override { return m_accounts.checking; }

private:
    Accounts m_accounts;
};

} // namespace

bool IsOfxFile(const QString &file)
{
    // suffix() takes the text after the last dot, so "may.2.QFX" gives "qfx".
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == QLatin1String("ofx") || suffix == QLatin1String("qfx") || suffix == QLatin1String("sgml") ||
           suffix == QLatin1String("xml");
}

QString ProbeOfxFile(const QString &file, const QString &lastError, bool &storedPart, bool again)
{
    // Declared before the database pointer, so it is destroyed after it; the folder and the data
    // file in it are deleted on return.
    QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("refused: no temporary folder for the data file");
    std::shared_ptr<AppDatabase> db =
        AppDatabase::CreateNewDatabase(QDir(folder.path()).filePath(QStringLiteral("probe.cqd")));
    if (!db)
        return QStringLiteral("refused: ") + lastError;
    Accounts accounts;
    const QString insert =
        QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES (?, ?, 0, 1)");
    db->SqlExecuteFailsafe(insert, {QStringLiteral("Checking"), 0}, true);
    // LastRowId has to be read before the next insert replaces it.
    accounts.checking = static_cast<int>(db->LastRowId());
    db->SqlExecuteFailsafe(insert, {QStringLiteral("Card"), 1}, true);
    accounts.card = static_cast<int>(db->LastRowId());
    db->SqlExecuteFailsafe(insert, {QStringLiteral("Brokerage"), 6}, true);
    accounts.investment = static_cast<int>(db->LastRowId());

    // Counted after the three inserts, so the probe's own accounts do not show up as a change made
    // by a refused import.
    const DataFileCounts before = CountRows(*db);
    ProbeOfxQuestions questions(accounts);
    QList<int> ids;
    OfxImport::WalkContext context;
    context.newTransactionIds = &ids;
    // Wall time, and the processor time, which a busy machine changes less.
    const auto cpuMs = [] { return static_cast<qint64>(std::clock()) * 1000 / CLOCKS_PER_SEC; };
    QElapsedTimer timer;
    timer.start();
    qint64 cpuStart = cpuMs();
    const OfxImport::FileResult result = OfxImport::ImportOfx(file, *db, questions, context);
    // Both times are read before the queries below, which would otherwise count as import time.
    const qint64 firstMs = timer.elapsed();
    const qint64 firstCpuMs = cpuMs() - cpuStart;
    QString line;
    // Tested before the account id, so an import that succeeded without touching an account is not
    // reported as a refusal.
    if (result.outcome == OfxImport::FileResult::Outcome::Imported && result.accounts.isEmpty()) {
        line = QStringLiteral("imported nothing new: the statement lists no transactions");
    } else if (result.accountId == -1) {
        // lastError is a reference to the caller's string, so it also shows an error reported
        // during the import, not just one from before the call.
        line = QStringLiteral("refused: ") + (result.message.isEmpty() ? lastError : result.message);
        // Keeps a message of several lines on the one line the file gets.
        line.replace(u'\n', QStringLiteral(" | "));
        line = CheckRefusal(line, *db, before, storedPart);
    } else {
        const int stored = db->SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"),
                                                 {result.accountId})
                               ->fieldAt(0)
                               .integerValue();
        const int securities =
            db->SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM Investments"))->fieldAt(0).integerValue();
        line = QStringLiteral("imported %1 transactions into 1 %2 account").arg(stored).arg(questions.kind);
        if (securities > 0)
            line += QStringLiteral(", %1 securities").arg(securities);
        line += QStringLiteral(", balance %1").arg(db->GetAccountBalance(result.accountId, false).toDouble(), 0, 'f', 2);
        if (!context.skipped.isEmpty())
            line += QStringLiteral(", %1 skipped (%2)").arg(context.skipped.size()).arg(context.skipped.join(QStringLiteral("; ")));
        if (again) {
            // A separate list and context keep the second run's results apart from the first's: an
            // empty list here means the repeat added no transaction.
            QList<int> againIds;
            OfxImport::WalkContext againContext;
            againContext.newTransactionIds = &againIds;
            timer.restart();
            cpuStart = cpuMs();
            const OfxImport::FileResult second = OfxImport::ImportOfx(file, *db, questions, againContext);
            const qint64 secondMs = timer.elapsed();
            const qint64 secondCpuMs = cpuMs() - cpuStart;
            line += second.outcome != OfxImport::FileResult::Outcome::Imported
                        ? QStringLiteral("; again: not imported")
                    : againIds.isEmpty() ? QStringLiteral("; again: nothing new (%1 known)").arg(againContext.known)
                                         : QStringLiteral("; again: %1 new").arg(againIds.size());
            line += QStringLiteral("; first import %1 ms (processor %2 ms), second %3 ms (processor %4 ms)")
                        .arg(firstMs)
                        .arg(firstCpuMs)
                        .arg(secondMs)
                        .arg(secondCpuMs);
        }
    }
    db->close();
    return line;
}
