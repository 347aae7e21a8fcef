#pragma once

#include "core/Money.h"
#include "platform/sql/SqlDatabase.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

using RecordSetPtr = std::unique_ptr<sqldb::RecordSet>;

class QWidget;

// The open data file. Every database step of the program goes through the
// fail-safe wrappers below: on failure they show the error window once and
// throw DatabaseException, so callers never test error codes; they catch the
// exception only to roll back their transaction.
class AppDatabase : public sqldb::Database
{
public:
    AppDatabase();
    ~AppDatabase() override;

    void BeginTransactionFailsafe();
    void CommitTransactionFailsafe();
    void RollbackTransactionFailsafe();
    // For a catch block after a failed step: takes the transaction back, and a
    // failure of the rollback itself (already shown to the user) goes no further.
    void RollbackAfterFailure();

    // Gathers many small transactions into one that commits once, so a run of
    // them costs one write to disk instead of one each. While a batch is open,
    // the three calls above work on a savepoint inside it: a step that fails
    // takes back only its own changes, and a commit or rollback with no step
    // open leaves the batch alone. Committing or rolling back the batch ends it.
    void BeginBatchFailsafe();
    void CommitBatchFailsafe();
    void RollbackBatchFailsafe();

    // Runs one statement that returns no rows, with its values bound in
    // placeholder order; commits afterwards when commit is true (harmless with
    // no transaction open).
    void SqlExecuteFailsafe(const QString &statement, bool commit);
    void SqlExecuteFailsafe(const QString &statement, const sqldb::Params &values, bool commit);
    // Runs a select; an empty result is an empty record set, never a failure.
    RecordSetPtr SqlSelectFailsafe(const QString &statement, const sqldb::Params &values = {});
    // Stores one record as a new row; LastRowId() is then its id.
    void InsertRecordFailsafe(const QString &table, const sqldb::DatabaseRecord &record, bool commit);

    qint64 LastRowId() const { return lastRowId(); }

    // ---- Schema and creation -------------------------------------------------
    // The schema version this program writes and reads.
    static constexpr int kSchemaVersion = 33;
    // The CREATE TABLE statement of each table at the current version, in
    // creation order (the metadata table first). Creation and migration share them.
    static QStringList TableCreateStatements();
    // The statement of one table; empty for a name that is not a table of the file.
    static QString TableCreateStatement(const QString &table);
    // Indexes on the id and date columns that joins and filters use. They are
    // created with IF NOT EXISTS and change no table, so this may run on every
    // open, once the file is at the current version (older files lack columns).
    static QStringList IndexCreateStatements();
    void CreateIndexesFailsafe(bool commit);
    // Creates the indexes a file lacks in one transaction, or none of them
    // when one fails (or the user cancels); a read-only file is left as it
    // is. Reports nothing. On a large file this takes a while: the opening's
    // busy window (OpeningHooks) watches it, over parent, while the engine
    // works on a thread of its own. False when the user cancelled: the file
    // is then as it was, and the opening stops.
    bool CreateMissingIndexes(QWidget *parent = nullptr);

    // Makes a new data file at path with its tables, metadata row, currencies
    // and number presets. Returns null after showing the error when that fails;
    // a file that was made half-way is removed again, and an existing file at
    // path is refused and left alone.
    static std::shared_ptr<AppDatabase> CreateNewDatabase(const QString &path);

    // ---- Default records -----------------------------------------------------
    // A parent id of -1 makes a top-level category. Never commits.
    void AddCategoryToDB(const QString &name, int parentId, bool expense, bool taxRelated);
    void AddDefaultCategories();
    void AddDefaultCurrencies();
    // Replaces the number presets of the metadata row (which must exist).
    void AddDefaultNumberItems();
    // The number presets of the metadata row in their stored order: each ends
    // with an end-of-line (CR LF, CR or LF); what follows the last one is a
    // preset only when it holds text (a value whose final end-of-line is missing).
    QStringList GetNumberItems();
    // Returns the new payee's id, or -1 after a database error (already shown).
    int AddPayeeToDb(const QString &name, bool commit);

    // ---- Names and lookups ---------------------------------------------------
    // A missing row reads as a row of NULLs: 0, empty text or false.
    int GetAccountType(int id);
    bool GetAccountClosed(int id);
    bool IsTaxRelatedCategory(int id);
    // The immediate parent; a top-level category gives its own id back.
    int GetParentCategory(int id);
    int GetTransactionAccountId(int transactionId);
    bool IsInvestmentTransaction(int transactionId);
    QString GetInvestmentName(int investmentId);
    QString GetInvestmentSymbol(int investmentId);
    QString GetBudgetName(int budgetId);
    // The payee's name as readable text, whatever encoding it was stored in.
    QString GetPayeeName(int payeeId);
    // Ids by name without regard to case; -1 when nothing matches.
    int GetPayeeID(const QString &name);
    int GetInvestmentId(const QString &name);
    int GetInvestmentIdFromSymbol(const QString &symbol);
    QString GenerateAccountName(int id, bool leaveOutDigits);
    // The category's path, "Top:Child:Grandchild". A parent chain that loops
    // back on itself ends where it first repeats a category.
    QString GenerateCategoryName(int id);
    QString GenerateAccountOrCategoryName(int id);
    bool IsAccountId(int id);
    bool IsChildOfCategory(int ancestorId, int categoryId);
    // amount is signed, a withdrawal negative.
    bool IsCategoryExpense(int categoryId, Money amount, int viewingAccountId);

    // ---- Currencies and rates ------------------------------------------------
    int GetAccountCurrencyId(int accountId);
    int GetAccountDecimalPlaces(int accountId);
    QString GetAccountPrefix(int accountId);
    QString GetAccountSuffix(int accountId);
    QString GetCurrencyCode(int currencyId);
    int GetCurrencyDecimalPlaces(int currencyId);
    QString GetCurrencyPrefix(int currencyId);
    QString GetCurrencySuffix(int currencyId);
    int GetInvestmentCurrencyId(int investmentId);
    QString GetBaseCurrencyPrefix();
    QString GetBaseCurrencySuffix();
    // What an amount of the account is divided by to reach the base currency.
    // Never 0: a missing or zero rate gives 1.0.
    double GetCorrectRate(int accountId);
    // Units of currency A per unit of currency B. A missing or zero rate of B
    // counts as 1.0 rather than being divided by.
    double DetermineRate(const QString &codeA, const QString &codeB);
    bool IsForeignAccount(int accountId, int otherId);

    // ---- Transaction status and remembered values -----------------------------
    // "Status" for the owner's side of a transaction, "Status2" for the other.
    static QString StatusField(int ownerAccountId, int viewingAccountId);
    // itemId is a transaction id, or "transactionId;splitId" for a split line.
    // Never commits.
    void SetTransactionStatus(const QString &itemId, int viewingAccountId, int status);
    int GetNextCheckNum(int accountId);
    void SaveLastAccountTransactionDateToDB(int accountId, const QDate &date);
    void SaveLastPayeeCategoryToDb(int payeeId, int categoryId);
    // -1 when the payee has no remembered category.
    int GetLastPayeeCategoryId(int payeeId);

    // ---- Balances --------------------------------------------------------------
    // In the account's own currency. An invalid asOf date means no date bound.
    virtual Money GetAccountBalance(int accountId, bool clearedOnly, const QDate &asOf = QDate());
    // The current balance of every account of types 0 to 6, open or closed, by
    // id: for each the same figure as GetAccountBalance(id, false), all from
    // one grouped statement.
    QHash<int, Money> GetAccountBalances();
    // The current balances of the listed accounts (any type), by id, each the
    // same figure as GetAccountBalance(id, false); an id of no account is
    // left out.
    QHash<int, Money> GetAccountBalances(const QList<int> &accountIds);
    // What the given transactions and their split lines add to the balance of
    // each account they touch, by account id, under the rules of
    // GetAccountBalance: read through the transactions' ids, whatever the
    // number of the accounts' other rows.
    QHash<int, Money> GetTransactionShares(const QList<int> &transactionIds);
    // The same shares day by day: what the transactions add to an account on
    // one day (its "yyyy-MM-dd", null for entries of no readable day), all of
    // it and its cleared part (as the cleared balance counts it), raw Money.
    struct DayShare
    {
        int account = 0;
        QString day;
        qint64 amount = 0;
        qint64 cleared = 0;
    };
    QList<DayShare> GetTransactionDayShares(const QList<int> &transactionIds);
    // Keeps the shares of transactions about to be written (or none, for
    // transactions just added), replacing any kept before, so that the refresh
    // after the write can move the accounts' balances by what it changed.
    void NoteSharesBefore(const QList<int> &transactionIds);
    void NoteNewTransactions(const QList<int> &transactionIds);
    void ForgetNotedShares() { m_notedShares.reset(); }
    // By account, what the writes of the noted transactions changed: their
    // shares now less those kept. Nothing when one of transactionIds was not
    // noted. Forgets the notes either way.
    std::optional<QHash<int, Money>> TakeShareChanges(const QList<int> &transactionIds);
    // What the last TakeShareChanges found the writes changed on the
    // account day by day (the shares now less those kept, a day's entry
    // for each day either had), when it was taken for exactly
    // transactionIds: a register moves its balances by days from it, however
    // few of the account's entries it lists. Kept until taken, the next
    // notes or ForgetDayShareChanges.
    std::optional<QList<DayShare>> TakeDayShareChanges(int accountId, const QList<int> &transactionIds);
    void ForgetDayShareChanges()
    {
        m_dayShareChanges.reset();
        m_statusesOnly.reset();
    }
    // A write that changed nothing but cleared marks (no amount, date or
    // row): the status given to each of the rows (a transaction and -1 for
    // its side as viewingAccountId sees it, or a transaction and its split
    // line), so that the refresh after it writes the marks into the rows it
    // shows instead of reading the rows again.
    struct StatusNote
    {
        int viewingAccountId = -1;
        int status = 0;
        QList<int> transactions;
        std::vector<std::pair<qint64, qint64>> rows;
    };
    void NoteStatusesOnly(StatusNote note);
    // The note, once, when it names exactly transactionIds; the next notes
    // or ForgetDayShareChanges end it.
    std::optional<StatusNote> TakeStatusesOnly(const QList<int> &transactionIds);
    // The movement before beforeDate (required), without the initial balance.
    virtual Money GetPreviousBalance(int accountId, const QDate &beforeDate, bool clearedOnly);

    // ---- Opening ---------------------------------------------------------------
    // Opens an existing data file: asks for its password when it is protected,
    // refuses a newer schema and migrates an older one (unless noUpgrade).
    // Gives the connected database, or nullptr when the file was not opened
    // (the user has been told why, or cancelled). A failing select throws
    // DatabaseException after its error window.
    // A knownKey (the key that just opened a copy of this file) is tried first;
    // the password is asked only when it does not open the file.
    // Every file read for work passes the engine's quick check, which reads
    // every page, before anything else reads it. A byte copy this program
    // has just made of a data file it has open (Save As), whose every page
    // it read and wrote without an error, is checked to open whole instead:
    // the key opens it, its header and schema read, and it holds as many
    // pages as its header says.
    enum class Check { EveryPage, CopyJustMade };
    static std::shared_ptr<AppDatabase> LoadDatabase(const QString &file, QWidget *parent, bool noUpgrade,
                                                     const QByteArray &knownKey = QByteArray(),
                                                     Check check = Check::EveryPage);
    // True, after telling the user, when the file cannot be a data file of
    // any password (checked before the open file is closed for it).
    static bool RefuseNonDataFile(const QString &file, QWidget *parent);
    // True, after telling the user, when file names something that no opening
    // may even open: not a regular file (a folder, a pipe, a device, a
    // symbolic link that loops), looked at without opening it, since opening
    // a pipe waits for a writer. With forWork also a file whose name leaves
    // no room for its journal's. A name that names nothing is left to the
    // caller (false).
    static bool RefuseUnopenable(const QString &file, QWidget *parent, bool forWork);
    // Why no change could ever be written to a data file named file: its
    // journal's name (the file's with "-journal" added) is longer than its
    // folder allows. Ends with wayOut, whose %1 is how much shorter a name
    // must be; empty when the name fits.
    static QString NameTooLongForJournal(const QString &file, const QString &wayOut);
    // True, after telling the user, when a new data file chosen under file
    // could never be opened for work here (its name too long for its
    // journal): asked before anything is held, asked or written.
    static bool RefuseNewDataFileName(const QString &file, QWidget *parent);
    // Why a file named file cannot be written whole: the temporary file it
    // is written to first beside it (and with withJournal that one's
    // journal) would have a name longer than its folder allows. Ends with
    // wayOut, whose %1 is how much shorter a name must be; empty when the
    // name fits.
    static QString NameTooLongToWriteWhole(const QString &file, bool withJournal, const QString &wayOut);
    // Tells the user that file is held by another Coinquill process (or
    // another window of this one), so nothing was opened or changed.
    static void TellOpenElsewhere(const QString &file, QWidget *parent);
    // Whether the last LoadDatabase gave nothing because the user cancelled
    // the file's preparation (its index build): the caller then goes back to
    // where the opening began. Answers once: the mark is cleared.
    static bool TakeOpenCancelled();
    // Marks an opening that was refused before it changed anything, so the
    // caller goes back to the file that was open before it.
    static void MarkOpenCancelled();
    // Settles what stopped programs left, as the program's own records say
    // (opening: the file being opened, if any), and tells the user once of
    // each kept copy that was left where it lies. Before any question.
    static void RecoverLeftovers(const QString &opening, QWidget *parent);

protected:
    // Shows the failure of the step named by head and throws DatabaseException.
    [[noreturn]] void ReportAndThrow(const QString &head, const QString &location, const QString &statement,
                                     bool showStatement);

private:
    void AddCurrencyToDB(const QString &code, const QString &name, const QString &prefix, const QString &suffix,
                         int decimals, double rate, bool base);
    // Reads one column of the row with the given id; a missing row gives NULL.
    sqldb::Field SelectColumnById(const QString &table, const QString &column, qint64 id);
    int FindIdByUpperText(const QString &table, const QString &column, const QString &text);
    QString AccountCurrencyColumn(int accountId, const QString &column);
    double CurrencyRateByCode(const QString &code);

    int m_LastAddedParentCategoryID = 0;
    struct NotedShares
    {
        QList<int> transactions;
        QList<DayShare> shares;
    };
    std::optional<NotedShares> m_notedShares;
    std::optional<NotedShares> m_dayShareChanges;
    std::optional<StatusNote> m_statusesOnly;
    // Takes a note out of its place; kept only when it names exactly the
    // transactions written.
    static std::optional<NotedShares> takeNoteOf(std::optional<NotedShares> &place, const QList<int> &transactionIds);
    bool m_batchOpen = false;
    int m_batchSteps = 0;

    // Brings a file of an older schema version to the current one in a single
    // transaction; false when a step failed and everything was rolled back.
    bool UpdateDatabaseSchema(int version);
};

namespace FailSafe {
// Shared by the wrappers of AppDatabase and DataHelpers: shows the failure of
// the step described by head (and the statement when given) and throws.
[[noreturn]] void ReportAndThrow(const sqldb::Database &db, const QString &head, const QString &location,
                                 const QString &statement, bool showStatement);
} // namespace FailSafe
