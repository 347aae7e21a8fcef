#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppDatabase;

// The program's side of OFX statements: walking the transactions a statement
// component of the online-banking bridge holds (downloaded or read from a
// file) and storing the ones an account does not hold yet, identified by the
// institution's transaction id (FITID). Headless: questions go through
// OfxImportQuestions, errors through the interaction seam.
namespace OfxImport {

enum class StatementKind
{
    Bank,
    Card,
    Investment,
};

// What tells one statement of a file or answer from another when the user
// chooses its account.
struct StatementSummary
{
    StatementKind kind = StatementKind::Bank;
    QString number;   // the account or card number the statement gives
    QString currency; // upper case; empty when not given
    QDate start, end; // the period it covers; invalid when unknown

    // The statement's first transaction in the file: what the user can find
    // on the card's or account's own statement.
    struct FirstTransaction
    {
        bool known = false; // the statement has one
        QDate date;         // invalid when it does not read
        QString payee;      // an investment record's memo; may be empty
        Money amount;
    };
    FirstTransaction first;

    // Set only where another statement of the same file would read alike,
    // to tell the two apart: how many of the number's last digits to show
    // (more than four only where a few more differ), the statement's
    // transactions and their total, for statements alike in all of that
    // their first transaction, and, for statements alike even in that,
    // which of them this is.
    int shownDigits = 4;
    bool showTransactions = false;
    int transactions = 0;
    Money total;
    bool showFirst = false;
    int alike = 0;      // how many read alike even so; 0 when none
    int alikeIndex = 0; // 1-based place among them
};

// How a description writes dates and amounts; unset: "MM/dd/yyyy" and the
// amount with two decimals and a ".". The windows hand in the user's formats.
struct StatementFormats
{
    std::function<QString(const QDate &)> date;
    std::function<QString(Money)> amount;
};

// One line naming the statement: its kind, the last four digits of its
// account number, its currency and its period, such as "Bank statement of
// the account ending in 1234, in USD, from 01/01/2024 to 01/31/2024"; and,
// where the summary asks for them, what tells it from a statement alike
// (", 2 transactions totalling -30.00", ", the first on 03/05/2024, Coffee
// House, -20.00").
QString DescribeStatement(const StatementSummary &statement, const StatementFormats &formats = StatementFormats());

// Fills in what tells apart the statements that would otherwise be described
// alike (kind, last four digits, currency and period): more digits, the
// transactions and their total, the first transaction, and as a last resort
// the place in the file.
void TellStatementsApart(QList<StatementSummary> &statements);

// What an OFX import asks the user.
class OfxImportQuestions
{
public:
    virtual ~OfxImportQuestions() = default;
    // The account of the statement, whose account number matches none;
    // nullopt when the user cancelled. Asked once for each such statement.
    virtual std::optional<int> ChooseOfxAccount(const StatementSummary &statement) = 0;
    // The account at the other end of an investment statement's trades paid
    // from (or into) another account, asked once per statement; -1 when the
    // user links none (the trades then move the investment account's own
    // cash), nullopt when the user cancelled.
    virtual std::optional<int> ChooseInvestmentTransferAccount() = 0;
};

// One walk over a statement.
struct WalkContext
{
    // Receives the id of every stored transaction, in storing order; never
    // emptied here (the caller hands it to the duplicate check).
    QList<int> *newTransactionIds = nullptr;
    // Asked before each transaction with its index and the count; false stops
    // the walk (the user's Cancel on the progress dialog).
    std::function<bool(int index, int count)> proceed;
    // Investment records that are not stored (share splits, journal entries,
    // transfers of securities, closed options, unknown records), one text each.
    QStringList skipped;
    int known = 0; // transactions skipped because the account holds their FITID
};

// A statement date text of the bridge, "MM/dd/yyyy" and anything after it;
// an invalid date for a text that does not begin so.
QDate GetDateFromString(const QString &text);
// "&#39;" becomes "'", then "&#38;" becomes "&"; nothing else is touched.
QString StripHtml(const QString &text);
// The ticker of the investment component's security with that id (letter case
// ignored); empty when the statement's list does not hold it.
QString GetSecurityTicker(const QString &securityId);

// The investment component's security list as a lookup built once: upper-case
// security id to ticker, the first entry of an id winning.
class SecurityTickers final
{
public:
    SecurityTickers();
    QString TickerOf(const QString &securityId) const;

private:
    QHash<QString, QString> m_tickers;
};

// The security of an investment record: the Investments row whose symbol is
// the ticker, else whose symbol is the security id (a CUSIP), else whose name
// is the ticker (letter case ignored each time); when none is found, a new
// security named and symbolled after the ticker (the security id when the
// statement gives no ticker), price 0 today, in the base currency. Never
// commits; a database error has been shown and throws DatabaseException.
int FindOrAddSecurity(AppDatabase &db, const QString &ticker, const QString &securityId);

// Walks the transactions of the first statement component that holds any
// (bank, then card, then investment) into the account, all of its statements. True when every
// transaction was stored, skipped as known or reported as skipped, also for
// a statement without transactions; false when the user cancelled (the
// transfer-account question or the progress). Opens, commits and rolls back
// nothing: the caller wraps the walk in its database transaction. A database
// error has been shown and throws DatabaseException.
bool ParseOfxTransactions(AppDatabase &db, int accountId, OfxImportQuestions &questions, WalkContext &context);

// The account number of the statement just read (bank, card, investment, the
// first component holding transactions), trimmed; empty when none holds any.
QString GetAccountNumber();

// The account whose LastFourDigits (without '-' and blanks) equals the number,
// letter case ignored, lowest id first; closed accounts count, categories do
// not. -1 when none.
int MatchAccountByNumber(AppDatabase &db, const QString &number);

struct FileResult
{
    enum class Outcome
    {
        Imported,  // every statement was walked (also when none held a transaction)
        Cancelled, // the user cancelled a question or the walk; nothing stored
        Refused,   // no statement kind could read the file; nothing stored
        Failed,    // a database error (already shown); nothing stored
    };
    Outcome outcome = Outcome::Refused;
    // The first account that received a statement; -1 when nothing was
    // stored or no statement held a transaction.
    int accountId = -1;
    bool cancelled = false;
    QString message;     // when the file was refused: what the user was shown
    // Every account that received a statement, in file order, with the ids
    // of the transactions stored into it (for its duplicate check).
    struct Received
    {
        int accountId = -1;
        QList<int> newIds;
    };
    QList<Received> accounts;
    int stored = 0; // transactions stored in all accounts
};

// Reads an OFX or QFX file as bank, card and investment statements (a file
// may hold several statements of each kind, one per account, some of them
// empty), matches each statement's account (or asks), asks before storing a
// statement whose currency differs from its account's, and stores every
// transaction in one database transaction. A file no kind can read is shown
// in the error window ("Error reading import file:" and a line per kind) and
// stores nothing; a failed walk rolls everything back.
FileResult ImportOfx(const QString &path, AppDatabase &db, OfxImportQuestions &questions, WalkContext &context);

// Which statements the bridge's components hold (read from a file or
// downloaded) are to be stored, and how their accounts are found.
struct StatementStoring
{
    bool bank = false;
    bool card = false;
    bool investment = false;
    // The account of a statement of that kind with that account number,
    // given the number of statements of its kind that hold transactions; -1
    // leaves it to the match by number and, failing that, to the user.
    // Unset: always -1.
    std::function<int(StatementKind kind, const QString &number, qsizetype statements)> accountOf;
    // Runs inside the database transaction once every statement is stored,
    // before the commit (a database error throws DatabaseException).
    std::function<void(AppDatabase &db)> alsoStore;
};

// Stores the statements the chosen components hold, each into its own
// account: a statement without transactions is skipped, every question (the
// account, another currency than the account's) is asked before anything is
// stored, and everything goes in one database transaction. An amount beyond
// what the program holds refuses the whole (the user is told, the outcome is
// Refused). On any outcome but Imported nothing is stored and the context's
// id list is as it was.
FileResult StoreStatements(AppDatabase &db, const StatementStoring &storing, OfxImportQuestions &questions,
                           WalkContext &context);

} // namespace OfxImport
