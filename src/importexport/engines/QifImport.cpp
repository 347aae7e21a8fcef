#include "importexport/engines/QifImport.h"

#include "importexport/engines/CsvReader.h"
#include "importexport/engines/ImportBounds.h"
#include "importexport/engines/ImportLookups.h"
#include "importexport/engines/ImportQuestions.h"
#include "importexport/engines/ImportText.h"
#include "importexport/engines/ImportValues.h"
#include "importexport/engines/QifRecords.h"
#include "importexport/engines/SecurityLookup.h"
#include "platform/sql/LargeWriteCache.h"
#include "platform/sql/SqlStatement.h"
#include "core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/DeferredIndexes.h"
#include "store/EventYield.h"

#include "core/Clock.h"
#include "core/Money.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>

#include <deque>
#include <vector>
#include <optional>

namespace QifImport {

namespace {

using namespace QifRecords;

// ---------------------------------------------------------------------------
// Messages

// A last record without its "^" may be whole (some programs leave the mark
// out) or cut off in the middle of a value ("T-1234.56" cut to "T-12"): it
// is imported, and the user is told which one to check.
void noteUnendedLastRecord(const Parsed &parsed, QStringList &notes)
{
    if (parsed.unendedLastRecordLine > 0)
        notes << QStringLiteral("The last record (from line %1) does not end with \"^\": the file may have been cut "
                                "short there. Check that transaction.")
                     .arg(parsed.unendedLastRecordLine);
}

Result refused(const QString &message, int errorCode = 0)
{
    Result result;
    result.outcome = Result::Outcome::Refused;
    result.message = message;
    result.errorCode = errorCode;
    return result;
}

// ---------------------------------------------------------------------------
// Storing

// The memo of the opening-balance record that starts every register of this
// program's export.
const QString kOpeningMemo = QStringLiteral("Coinquill Initial Account Balance");

const QString kInsertBank = QStringLiteral(
    "INSERT INTO Transactions (AccountID, TransactionDate, Number, PayeeID, CategoryID, Withdrawal, Deposit, Memo, "
    "Status, Status2, Rate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kInsertSplit =
    QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Memo) VALUES (?, ?, ?, ?, ?)");
const QString kInsertInvestment = QStringLiteral(
    "INSERT INTO Transactions (AccountID, TransactionDate, CategoryID, InvestmentTransaction, InvestmentAction, "
    "InvestmentID, InvestmentPrice, InvestmentQuantity, InvestmentFee, InvestmentDividend, Withdrawal, Deposit, "
    "Memo, Status, Status2) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A record ready to store: its account, its kind and what its lines mean.
struct Entry
{
    const Record *record = nullptr;
    int accountId = -1;
    bool investment = false;
    // Investment records.
    int code = 0;
    // Both: the signed amount (Deposit when positive) and the transfer
    // account's name, empty for none.
    Money amount;
    QString transferName;
    QString category; // bank records: the category path
    QList<Split> splits;
    bool duplicate = false;
    bool paired = false; // a later record was this transfer's other side
    // The opening balance this program's export writes first in a register.
    bool opening = false;
    // Units of the other account per unit of this one, for a transfer whose
    // two records differ by a rate; 0 for none.
    double rate = 0.0;
};

struct TransferKey
{
    int account;  // the register the matching record stands in
    int other;    // the account it names
    qint64 amount;
    QDate date;
    bool operator==(const TransferKey &o) const
    {
        return account == o.account && other == o.other && amount == o.amount && date == o.date;
    }
};

size_t qHash(const TransferKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.account, key.other, key.amount, key.date.toJulianDay());
}

struct KnownAccount
{
    int id = -1;
    int type = kBank;
};

// The data file's accounts by upper-case name, as an import finds them: the
// display name (with the last four digits) first, then the bare name, which an
// export writes for a name no other account shares. The first account of a
// name wins.
QHash<QString, KnownAccount> accountsByName(AppDatabase &db)
{
    QHash<QString, KnownAccount> accounts;
    QList<std::pair<QString, KnownAccount>> bareNames;
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, Name, LastFourDigits, Type FROM Accounts WHERE Type <> 10 ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext()) {
        const QString name = rs->fieldAt(1).stringValue();
        const QString digits = rs->fieldAt(2).stringValue();
        const KnownAccount account{rs->fieldAt(0).integerValue(), rs->fieldAt(3).integerValue()};
        const QString key = (digits.isEmpty() ? name : name + u' ' + digits).toUpper();
        if (!accounts.contains(key))
            accounts.insert(key, account);
        if (!digits.isEmpty())
            bareNames << std::pair{name.toUpper(), account};
    }
    for (const auto &[name, account] : std::as_const(bareNames)) {
        if (!accounts.contains(name))
            accounts.insert(name, account);
    }
    return accounts;
}

// Upper-case paths of the data file's categories.
QSet<QString> categoryPaths(AppDatabase &db)
{
    QSet<QString> out;
    for (const auto &category : ImportLookups::ReadCategoryPaths(db))
        out.insert(category.second);
    return out;
}

class Store
{
public:
    // accounts: the data file's accounts as accountsByName read them.
    Store(AppDatabase &db, const Settings &settings, QList<int> &newIds, QHash<QString, KnownAccount> accounts)
        : m_db(db)
        , m_newIds(newIds)
        , m_lookups(db, settings.bank)
        , m_insertBank(db, kInsertBank)
        , m_insertSplit(db, kInsertSplit)
        , m_insertInvestment(db, kInsertInvestment)
        , m_accounts(std::move(accounts))
    {
        for (const sqldb::Statement *statement : {&m_insertBank, &m_insertSplit, &m_insertInvestment}) {
            if (!statement->isPrepared())
                FailSafe::ReportAndThrow(db, QStringLiteral("Error inserting record:"),
                                         QStringLiteral("InsertRecordFailsafe"), statement->sql(), true);
        }
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency = '1'"));
        m_baseCurrency = rs->eof() ? QVariant() : QVariant(rs->fieldAt(0).integerValue());
        m_securities.emplace(db);
    }

    void AddCategory(const CategoryRecord &category) { m_lookups.CategoryIdForPath(category.path, category.expense); }

    // What the rows naming each category add up to (upper-case path), which
    // gives a category the import makes its type.
    void SetCategoryTotals(QHash<QString, double> totals) { m_lookups.SetPathTotals(std::move(totals)); }

    // The security the list names, added unless its symbol (or, without a
    // symbol, its name) is known.
    void AddSecurity(const SecurityRecord &security)
    {
        const int known = !security.symbol.isEmpty() ? m_securities->BySymbol(security.symbol)
                                                     : m_securities->ByName(security.name);
        if (known != -1)
            return;
        // The list names no transaction; the database's error window is all
        // the user needs to see.
        insertSecurity(security.name, security.symbol, false);
    }

    // The account of that name (letter case ignored), made with the type and
    // notes given when the data file has none.
    int AccountFor(const QString &name, int type, const QString &notes)
    {
        const QString key = name.toUpper();
        const auto it = m_accounts.constFind(key);
        if (it != m_accounts.cend())
            return it->id;
        sqldb::DatabaseRecord row;
        row.setColumn(QStringLiteral("Type"), type);
        row.setColumn(QStringLiteral("Name"), name);
        row.setColumn(QStringLiteral("Notes"), notes);
        row.setColumn(QStringLiteral("InitialBalance"), 0.0);
        row.setColumn(QStringLiteral("CurrencyID"), m_baseCurrency);
        m_db.InsertRecordFailsafe(QStringLiteral("Accounts"), row, false);
        const int id = static_cast<int>(m_db.LastRowId());
        m_accounts.insert(key, KnownAccount{id, type});
        m_made.insert(id);
        return id;
    }

    // The opening balance of an account this import made becomes its initial
    // balance, as it was in the data file the export was made from; into an
    // account that was there before, it is stored as a transaction.
    bool StoreOpeningBalance(const Entry &entry)
    {
        if (!m_made.contains(entry.accountId))
            return false;
        m_db.SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET InitialBalance = InitialBalance + ? WHERE ID = ?"),
                                {entry.amount.toDouble(), entry.accountId}, false);
        return true;
    }

    int TransferAccount(const QString &name) { return name.isEmpty() ? -1 : AccountFor(name, kBank, QString()); }

    void StoreBank(const Entry &entry)
    {
        const Record &r = *entry.record;
        int categoryId = -1;
        if (!entry.transferName.isEmpty())
            categoryId = TransferAccount(entry.transferName);
        else if (entry.splits.isEmpty())
            categoryId = m_lookups.CategoryIdForPath(entry.category, entry.amount.raw() <= 0);
        ImportLookups::Settled settled = m_lookups.Settle(r.payee, r.memo, categoryId, entry.accountId);
        if (!entry.splits.isEmpty())
            settled.categoryId = -1;
        const bool deposit = entry.amount.raw() > 0;
        const bool transfer = m_lookups.IsAccount(settled.categoryId);
        const sqldb::Params values{entry.accountId,
                                   QVariant(r.date),
                                   orNull(r.number),
                                   settled.payeeId,
                                   entry.splits.isEmpty() ? QVariant(settled.categoryId) : QVariant(),
                                   deposit ? QVariant() : QVariant((-entry.amount).toDouble()),
                                   deposit ? QVariant(entry.amount.toDouble()) : QVariant(),
                                   orNull(r.memo),
                                   r.cleared ? 1 : 0,
                                   r.cleared && transfer ? 1 : 0,
                                   transfer && entry.rate > 0.0 ? QVariant(entry.rate) : QVariant()};
        execute(m_insertBank, values);
        const int id = static_cast<int>(m_db.LastRowId());
        for (const Split &split : entry.splits) {
            int splitCategory = -1;
            if (namesAccount(split.category))
                splitCategory = TransferAccount(accountNameOf(split.category));
            else
                splitCategory = m_lookups.CategoryIdForPath(split.category, split.amount.raw() <= 0);
            const bool splitDeposit = split.amount.raw() > 0;
            execute(m_insertSplit, {id, splitCategory,
                                    splitDeposit ? QVariant() : QVariant((-split.amount).toDouble()),
                                    splitDeposit ? QVariant(split.amount.toDouble()) : QVariant(),
                                    split.memo});
        }
        m_newIds << id;
    }

    void StoreInvestment(const Entry &entry)
    {
        const Record &r = *entry.record;
        int transferId = entry.transferName.isEmpty() ? -1 : TransferAccount(entry.transferName);
        if (transferId == entry.accountId)
            transferId = -1;
        const bool cashOnly = entry.code == CashWithdrawal || entry.code == CashDeposit || entry.code == MiscIncome ||
                              entry.code == MiscExpense;
        QVariant security;
        if (!cashOnly && !r.security.isEmpty())
            security = securityFor(r.security);
        const bool trade = entry.code == Buy || entry.code == Sell || entry.code == ReinvestDividend ||
                           entry.code == ShortSell || entry.code == CoverShort;
        const bool deposit = entry.amount.raw() > 0;
        const sqldb::Params values{entry.accountId,
                                   QVariant(r.date),
                                   transferId == -1 ? QVariant() : QVariant(transferId),
                                   entry.code,
                                   security,
                                   trade ? QVariant(r.price.toDouble()) : QVariant(),
                                   trade ? QVariant(r.quantity.toDouble()) : QVariant(),
                                   trade ? QVariant(r.commission.toDouble()) : QVariant(),
                                   entry.code == Dividend ? QVariant(entry.amount.toDouble()) : QVariant(),
                                   deposit ? QVariant() : QVariant((-entry.amount).toDouble()),
                                   deposit ? QVariant(entry.amount.toDouble()) : QVariant(),
                                   orNull(r.memo),
                                   r.cleared ? 1 : 0,
                                   r.cleared && transferId != -1 ? 1 : 0};
        execute(m_insertInvestment, values);
        m_newIds << static_cast<int>(m_db.LastRowId());
    }

private:
    void execute(sqldb::Statement &statement, const sqldb::Params &values)
    {
        if (!statement.execute(values))
            FailSafe::ReportAndThrow(m_db, QStringLiteral("Error inserting record:"),
                                     QStringLiteral("InsertRecordFailsafe"), statement.sql(), true);
    }

    // A record's security: by name, else by symbol, else a new one named and
    // ticketed by the record's text.
    int securityFor(const QString &text)
    {
        int id = m_securities->ByName(text);
        if (id == -1)
            id = m_securities->BySymbol(text);
        return id != -1 ? id : insertSecurity(text, text);
    }

    // explain: after a failed insert, tell the user that transactions of the
    // security cannot be imported before it is added by hand.
    int insertSecurity(const QString &name, const QString &symbol, bool explain = true)
    {
        sqldb::DatabaseRecord row;
        row.setColumn(QStringLiteral("Name"), name);
        row.setColumn(QStringLiteral("Symbol"), symbol);
        row.setColumn(QStringLiteral("Price"), 0.0);
        row.setColumn(QStringLiteral("PriceDate"), QDateTime(Clock::today(), QTime(0, 0)));
        row.setColumn(QStringLiteral("CurrencyID"), m_baseCurrency);
        try {
            m_db.InsertRecordFailsafe(QStringLiteral("Investments"), row, false);
        } catch (const DatabaseException &) {
            if (!explain)
                throw;
            // The database's own error has been shown; say what it means for the import.
            ReportSecurityNotAdded(m_db, name);
            throw;
        }
        const int id = static_cast<int>(m_db.LastRowId());
        m_securities->Added(id, name, symbol);
        return id;
    }

    AppDatabase &m_db;
    QList<int> &m_newIds;
    ImportLookups m_lookups;
    sqldb::Statement m_insertBank;
    sqldb::Statement m_insertSplit;
    sqldb::Statement m_insertInvestment;
    QHash<QString, KnownAccount> m_accounts; // by upper-case name, as accountsByName keys them
    QVariant m_baseCurrency;
    std::optional<SecurityLookup> m_securities; // read last, once the statements are ready
    QSet<int> m_made; // accounts this import made
};

} // namespace

QString CannotOpenMessage()
{
    return QStringLiteral("Error opening QIF file.");
}

namespace {

// A transfer read by the planning pass: what pairing its two records needs.
struct PlannedTransfer
{
    qint64 seq = 0; // the record's place in the file
    int accountId = -1;
    bool investment = false;
    Money amount;
    QDate date;
    QString transferName; // a plain transfer; empty for a record of split lines
    QList<std::pair<QString, qint64>> splitTransfers; // split lines to accounts: name, amount
    bool duplicate = false;
    bool paired = false;
    double rate = 0.0;
};

// What the planning gives a stored record, by its place in the file.
struct Pairing
{
    bool duplicate = false;
    double rate = 0.0;
};

// What the checking reading tots up for each register, so that the storing
// needs no reading of its own to plan: its entries, their split lines, what
// they add up to per category text (under each decimal mark, until one is
// decided) and whether any record may be a transfer.
struct RegisterTally
{
    qint64 records = 0;
    qint64 knownActions = 0;   // records with an investment action this import knows
    qint64 splitLines = 0;     // lines of records of more than one split line
    bool mayTransfer = false;  // a category text or split line that may name an account
    QHash<QString, double> totals[2]; // the file's category text: the sum of its amounts, per mark
};

// Thrown while the file is read again: it is no longer the file that was
// checked, or the user cancelled.
struct FileChanged
{
};
struct CancelledImport
{
};

const QString kOrders[] = {ImportValues::kTagMonthDayYear, ImportValues::kTagDayMonthYear,
                           ImportValues::kTagYearMonthDay};

} // namespace

Result ImportQif(const QString &path, AppDatabase &db, ImportQuestions &questions, const Settings &settings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(CannotOpenMessage(), static_cast<int>(file.error()));
    if (const QString tooLarge = ImportBounds::CheckFileSize(file); !tooLarge.isEmpty())
        return refused(tooLarge);
    // The file is read piece by piece, never held whole: once to guess its
    // encoding, once to check every record, then again to plan the transfers
    // and to store. A value may be as long as the data file holds it (a memo
    // is not limited): the file's size is the bound.
    ImportText text(file);
    if (!text.Guess()) {
        const QString tooLarge = ImportBounds::CheckFileSize(file);
        return refused(tooLarge.isEmpty() ? ImportBounds::FileChangedMessage() : tooLarge);
    }
    if (text.IsBlank())
        return refused(QStringLiteral("The file is empty: it holds nothing to import."));

    // Every amount and date of the records is read before the user is asked
    // anything; until a value decides the decimal mark, under both marks.
    EventYield yield;
    const QChar marks[2] = {u'.', u','};
    bool alive[2] = {true, true};
    QString refusals[2];
    ImportValues::DecimalMarkDecision decision;
    QString badDates[3];
    // The first record of each register, and its first with an investment
    // action this import knows: the sample of the date question.
    QList<std::optional<Record>> firstRecords;
    QList<std::optional<Record>> firstActions;
    qint64 recordsRead = 0;
    std::vector<RegisterTally> tallies;
    // Two-digit years take their century from this year, read once.
    const int thisYear = Clock::today().year();
    Parsed parsed;
    if (!text.Rewind())
        return refused(ImportBounds::FileChangedMessage());
    parsed = ReadText(text, [&](int reg, Record &r) {
        while (firstRecords.size() <= reg) {
            firstRecords << std::nullopt;
            firstActions << std::nullopt;
        }
        if (!firstRecords[reg])
            firstRecords[reg] = r;
        while (tallies.size() <= static_cast<size_t>(reg))
            tallies.emplace_back();
        RegisterTally &tally = tallies[static_cast<size_t>(reg)];
        ++tally.records;
        if (actionOfWord(r.number)) {
            ++tally.knownActions;
            if (!firstActions[reg])
                firstActions[reg] = r;
        }
        if (r.splits.size() > 1)
            tally.splitLines += r.splits.size();
        if (!tally.mayTransfer) {
            // An account is named in brackets: a text without one names none.
            tally.mayTransfer = r.category.contains(u'[');
            for (const Split &split : std::as_const(r.splits))
                tally.mayTransfer = tally.mayTransfer || split.category.contains(u'[');
        }
        AddAmountsToDecision(r, decision);
        for (int m = 0; m < 2; ++m) {
            if (!alive[m])
                continue;
            if (!decision.Decided().isNull() && decision.Decided() != marks[m]) {
                alive[m] = false;
                continue;
            }
            if (const QString refusal = ReadRecordValues(r, marks[m]); !refusal.isEmpty()) {
                if (refusals[m].isEmpty())
                    refusals[m] = refusal;
                continue;
            }
            // As the storing reads the record: one split line is its category.
            if (r.splits.size() == 1) {
                tally.totals[m][r.splits.front().category] += r.amount.toDouble();
            } else if (r.splits.isEmpty()) {
                tally.totals[m][r.category] += r.amount.toDouble();
            } else {
                for (const Split &split : std::as_const(r.splits))
                    tally.totals[m][split.category] += split.amount.toDouble();
            }
        }
        for (int order = 0; order < 3; ++order) {
            if (badDates[order].isEmpty() && r.numbers &&
                !ImportValues::DateFromNumbers(*r.numbers, kOrders[order], thisYear).isValid())
                badDates[order] = ImportValues::DateMessage(r.dateLine, r.dateText);
        }
        if (++recordsRead % 256 == 0)
            yield();
    });
    const quint64 checksum = text.Checksum();
    if (checksum != text.GuessedChecksum())
        return refused(ImportBounds::FileChangedMessage());
    Result result;
    QStringList &notes = result.notes;
    noteUnendedLastRecord(parsed, notes);
    const bool accountList = !parsed.accounts.isEmpty();

    if (decision.ConflictLine() > 0)
        return refused(ImportValues::MixedDecimalMarksMessage(decision.ConflictLine()));
    const QChar mark = decision.Decided().isNull() ? settings.fallbackDecimalMark : decision.Decided();
    if (const QString &refusal = refusals[mark == u',' ? 1 : 0]; !refusal.isEmpty())
        return refused(refusal);

    // Which registers are stored, and into which account.
    QList<int> registers;
    int looseRecords = 0;
    int firstLooseLine = 0;
    for (int i = 0; i < parsed.registers.size(); ++i) {
        const Register &reg = parsed.registers.at(i);
        if (reg.recordCount == 0)
            continue;
        if (accountList && reg.account < 0) {
            looseRecords += reg.recordCount;
            if (firstLooseLine == 0)
                firstLooseLine = reg.firstRecordLine;
            continue;
        }
        registers << i;
    }
    if (looseRecords > 0)
        notes << QStringLiteral("%1 record(s) from line %2 on follow no account record and were not imported.")
                     .arg(QString::number(looseRecords), QString::number(firstLooseLine));
    if (registers.isEmpty() && parsed.categories.isEmpty() && parsed.securities.isEmpty() && !accountList)
        return refused(QStringLiteral("The file holds no QIF records: nothing was imported."));

    // A file without an account list goes into the account the user picks.
    int chosenType = kBank;
    if (!accountList && !registers.isEmpty()) {
        const std::optional<int> chosen = questions.ChooseAccount(settings.bank);
        if (!chosen) {
            result.outcome = Result::Outcome::Cancelled;
            return result;
        }
        result.accountId = *chosen;
        try {
            RecordSetPtr rs =
                db.SqlSelectFailsafe(QStringLiteral("SELECT Type FROM Accounts WHERE ID = ? LIMIT 1"), {*chosen});
            chosenType = rs->eof() ? kBank : rs->fieldAt(0).integerValue();
        } catch (const DatabaseException &) {
            result.outcome = Result::Outcome::DatabaseError;
            return result;
        }
    }

    // The kind of each register: its header's, or for records without a
    // header the chosen account's. Investment records cannot go into a
    // bank-type account, nor bank records into an investment account.
    QList<std::pair<int, int>> kinds; // register, kind
    for (int index : std::as_const(registers)) {
        const Register &reg = parsed.registers.at(index);
        int kind = reg.kind;
        if (accountList) {
            const AccountRecord &account = parsed.accounts.at(reg.account);
            if (kind < 0)
                kind = account.type == kInvestment ? kInvestment : kBank;
        } else {
            const int chosenKind = chosenType == kInvestment ? kInvestment : kBank;
            if (kind < 0)
                kind = chosenKind;
            if (kind != chosenKind) {
                notes << QStringLiteral("%1 %2 record(s) from line %3 on were not imported: the account you chose "
                                        "is %4.")
                             .arg(QString::number(reg.recordCount),
                                  kind == kInvestment ? QStringLiteral("investment") : QStringLiteral("bank"),
                                  QString::number(reg.firstRecordLine),
                                  chosenKind == kInvestment ? QStringLiteral("an investment account")
                                                            : QStringLiteral("not an investment account"));
                continue;
            }
        }
        kinds << std::pair{index, kind};
    }
    // Investment registers first: of the two records of a transfer between an
    // investment account and another, the investment one is kept.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto &a, const auto &b) { return a.second == kInvestment && b.second != kInvestment; });
    // The kind each register is stored as; -1 for one that is not stored.
    QList<int> kindOf(parsed.registers.size(), -1);
    bool anyInvestment = false;
    bool anyBank = false;
    for (const auto &[index, kind] : std::as_const(kinds)) {
        kindOf[index] = kind;
        (kind == kInvestment ? anyInvestment : anyBank) = true;
    }

    // A register goes only into an account of its kind: bank records stored
    // in an investment account of the same name (or investment records in a
    // bank account) would spoil both. The categories the data file holds
    // tell where a "/" in a category text belongs to the name.
    // The accounts are read once: the storing below finds and adds to them.
    QHash<QString, KnownAccount> existing;
    QSet<QString> knownCategories;
    try {
        existing = accountsByName(db);
        if (accountList) {
            for (const auto &[index, kind] : std::as_const(kinds)) {
                const Register &reg = parsed.registers.at(index);
                const AccountRecord &account = parsed.accounts.at(reg.account);
                const auto found = existing.constFind(account.name.toUpper());
                if (found == existing.cend() || (found->type == kInvestment) == (kind == kInvestment))
                    continue;
                return refused(
                    QStringLiteral("The file's register of the account %1 (line %2) holds %3 transactions, but the "
                                   "account of that name in this data file is %4. Rename the account in the file "
                                   "or in the data file and import again. Nothing was imported.")
                        .arg(ImportValues::Quoted(account.name), QString::number(reg.line),
                             kind == kInvestment ? QStringLiteral("investment") : QStringLiteral("bank"),
                             found->type == kInvestment ? QStringLiteral("an investment account")
                                                        : QStringLiteral("not an investment account")));
            }
        }
        knownCategories = categoryPaths(db);
    } catch (const DatabaseException &) {
        result.outcome = Result::Outcome::DatabaseError;
        result.accountId = -1;
        return result;
    }
    for (const CategoryRecord &category : std::as_const(parsed.categories))
        knownCategories.insert(category.path.toUpper());
    const auto isCategory = [&knownCategories](const QString &path) { return knownCategories.contains(path.toUpper()); };

    // What a record means: nothing for an investment record of an action
    // this import does not know. accountId: where it is stored.
    const QString chosenName = accountList ? QString() : db.GenerateAccountName(result.accountId, false);
    const auto entryOf = [&](const Record &r, int reg, int kind, bool firstOfRegister,
                             int accountId) -> std::optional<Entry> {
        const QString ownName = accountList ? parsed.accounts.at(parsed.registers.at(reg).account).name : chosenName;
        Entry entry;
        entry.record = &r;
        entry.investment = kind == kInvestment;
        entry.accountId = accountId;
        const QString category = categoryOf(r.category, isCategory);
        if (entry.investment) {
            const std::optional<ActionWord> action = actionOfWord(r.number);
            if (!action)
                return std::nullopt;
            Money amount = r.amount;
            // No total: the shares' price and the commission make it (the
            // reading refused a file whose total would not fit).
            if (HasTradeTotal(*action, r))
                amount = TradeTotal(*action, r.quantity, r.price, r.commission).value_or(Money());
            // A record that names its own account moves no money elsewhere.
            const bool transfer =
                namesAccount(category) && accountNameOf(category).compare(ownName, Qt::CaseInsensitive) != 0;
            const Signed signedRecord = signRecord(*action, amount, transfer);
            entry.code = signedRecord.code;
            entry.amount = signedRecord.amount;
            if (signedRecord.keepsTransfer)
                entry.transferName = accountNameOf(category);
        } else {
            entry.amount = r.amount;
            entry.splits = r.splits;
            for (Split &split : entry.splits)
                split.category = categoryOf(split.category, isCategory);
            QString cat = category;
            if (entry.splits.size() == 1) {
                // One split line is the record's category.
                cat = entry.splits.front().category;
                entry.splits.clear();
            }
            if (entry.splits.isEmpty() && namesAccount(cat))
                entry.transferName = accountNameOf(cat);
            else
                entry.category = cat;
        }
        entry.opening = firstOfRegister && r.memo == kOpeningMemo && r.payee.isEmpty() &&
                        entry.transferName.isEmpty() && entry.splits.isEmpty() && entry.category.isEmpty();
        return entry;
    };

    // The order of the dates, asked once with the first record as sample.
    std::optional<Entry> sampleEntry;
    std::optional<Record> sampleRecord;
    int sampleRegister = -1;
    for (const auto &[index, kind] : std::as_const(kinds)) {
        const std::optional<Record> &candidate =
            kind == kInvestment ? firstActions.value(index) : firstRecords.value(index);
        if (!candidate)
            continue;
        sampleRecord = candidate;
        ReadRecordValues(*sampleRecord, mark);
        sampleEntry = entryOf(*sampleRecord, index, kind, false, -1);
        sampleRegister = index;
        break;
    }
    QString order;
    bool today = false;
    if (sampleEntry) {
        ImportQuestions::DateSample sample;
        sample.payee = sampleRecord->payee;
        sample.amount = sampleEntry->amount;
        sample.memo = sampleRecord->memo;
        if (accountList)
            sample.accountName = parsed.accounts.at(parsed.registers.at(sampleRegister).account).name;
        else
            sample.accountName = db.GenerateAccountName(result.accountId, false);
        sample.numbers = sampleRecord->numbers.value_or(ImportValues::DateNumbers{});
        sample.dateText = sampleRecord->dateText;
        order = questions.AskDateFormat(sample);
        if (order.compare(ImportValues::kTagCancel, Qt::CaseInsensitive) == 0) {
            result.outcome = Result::Outcome::Cancelled;
            result.accountId = -1;
            return result;
        }
        today = true;
        for (int i = 0; i < 3; ++i) {
            if (order.compare(kOrders[i], Qt::CaseInsensitive) != 0)
                continue;
            today = false;
            if (!badDates[i].isEmpty())
                return refused(badDates[i]);
        }
    }
    firstRecords.clear();
    firstActions.clear();
    sampleRecord.reset();
    sampleEntry.reset();
    const QDate importDay = Clock::today();

    sqldb::LargeWriteCache cache(db);
    db.BeginTransactionFailsafe();
    try {
        Store store(db, settings, result.newTransactionIds, std::move(existing));
        for (const CategoryRecord &category : parsed.categories)
            store.AddCategory(category);
        for (const SecurityRecord &security : parsed.securities)
            store.AddSecurity(security);
        QList<int> accountIds;
        for (const AccountRecord &account : parsed.accounts) {
            // Without a T line the register's header tells the type.
            int type = account.type;
            if (!account.typeGiven) {
                for (const Register &reg : parsed.registers) {
                    if (reg.account == accountIds.size() && reg.kind >= 0) {
                        type = reg.kind;
                        break;
                    }
                }
            }
            accountIds << store.AccountFor(account.name, type, account.notes);
        }

        // Reads the file again and hands each record that is stored, as an
        // entry, to each: investment registers first, then the others.
        const auto forEachEntry = [&](const std::function<void(Entry &, qint64 seq)> &each,
                                      const std::function<void(const Record &)> &unknownAction) {
            for (const bool investments : {true, false}) {
                if (!(investments ? anyInvestment : anyBank))
                    continue;
                if (!text.Rewind())
                    throw FileChanged{};
                qint64 seq = -1;
                int lastRegister = -1;
                ReadText(text, [&](int reg, Record &r) {
                    ++seq;
                    const int kind = reg < kindOf.size() ? kindOf.at(reg) : -1;
                    if (kind < 0 || (kind == kInvestment) != investments)
                        return;
                    const bool firstOfRegister = reg != lastRegister;
                    lastRegister = reg;
                    // The first reading found every record readable: one that
                    // is not has changed since.
                    if (!ReadRecordValues(r, mark).isEmpty())
                        throw FileChanged{};
                    r.date = today ? importDay : ImportValues::DateFromNumbers(*r.numbers, order, thisYear);
                    if (!r.date.isValid())
                        throw FileChanged{};
                    const int accountId =
                        accountList ? accountIds.at(parsed.registers.at(reg).account) : result.accountId;
                    std::optional<Entry> entry = entryOf(r, reg, kind, firstOfRegister, accountId);
                    if (!entry) {
                        if (unknownAction)
                            unknownAction(r);
                        return;
                    }
                    each(*entry, seq);
                });
                if (text.Checksum() != checksum)
                    throw FileChanged{};
            }
        };

        // The planning: what the rows add up to per category (as the
        // checking totted them up), and which records are the second copy of
        // a transfer. Only a file that may hold a transfer, or investment
        // records of an unknown action, is read for it.
        QHash<QString, double> categoryTotals; // double: many large rows must not overflow
        qint64 entryCount = 0;
        qint64 splitLines = 0;
        bool planning = false;
        const int markIndex = mark == u',' ? 1 : 0;
        for (size_t reg = 0; reg < tallies.size(); ++reg) {
            const int kind = static_cast<int>(reg) < kindOf.size() ? kindOf.at(static_cast<int>(reg)) : -1;
            if (kind < 0)
                continue;
            RegisterTally &tally = tallies[reg];
            planning = planning || tally.mayTransfer;
            if (kind == kInvestment) {
                entryCount += tally.knownActions;
                planning = planning || tally.knownActions < tally.records;
                continue;
            }
            entryCount += tally.records;
            splitLines += tally.splitLines;
            for (auto it = tally.totals[markIndex].cbegin(); it != tally.totals[markIndex].cend(); ++it) {
                const QString category = categoryOf(it.key(), isCategory);
                if (!namesAccount(category) && !category.isEmpty())
                    categoryTotals[category.toUpper()] += it.value();
            }
        }
        tallies = {};
        QStringList unknownActions;
        std::vector<PlannedTransfer> transfers;
        qint64 planned = 0;
        if (planning) {
            forEachEntry(
                [&](Entry &entry, qint64 seq) {
                    PlannedTransfer transfer;
                    for (const Split &split : std::as_const(entry.splits)) {
                        if (namesAccount(split.category))
                            transfer.splitTransfers << std::pair{accountNameOf(split.category), -split.amount.raw()};
                    }
                    if (++planned % 256 == 0)
                        yield();
                    const bool plain = !entry.transferName.isEmpty() && entry.splits.isEmpty();
                    if (!plain && transfer.splitTransfers.isEmpty())
                        return;
                    transfer.seq = seq;
                    transfer.accountId = entry.accountId;
                    transfer.investment = entry.investment;
                    transfer.amount = entry.amount;
                    transfer.date = entry.record->date;
                    if (plain)
                        transfer.transferName = entry.transferName;
                    transfers.push_back(std::move(transfer));
                },
                [&](const Record &r) {
                    unknownActions
                        << QStringLiteral("line %1 (%2)").arg(QString::number(r.line), ImportValues::Quoted(r.number));
                });
        }
        if (!unknownActions.isEmpty())
            notes << QStringLiteral("Investment records with an unknown action were not imported: %1.")
                         .arg(unknownActions.join(QStringLiteral(", ")));
        store.SetCategoryTotals(std::move(categoryTotals));

        // A transfer written in both registers is stored once. Split lines to
        // another account count as that account's copy of the transfer: the
        // other register may show them one record per line (as this program
        // writes them) or one record for their sum (as others do).
        struct SplitGroup
        {
            QList<qint64> lines; // from the other account's side
            qint64 sum = 0;
            bool sumTaken = false;
            bool lineTaken = false;
        };
        QHash<TransferKey, QList<SplitGroup>> splitGroups; // the key's amount is 0
        QHash<TransferKey, int> plainKeys;
        QHash<TransferKey, QList<PlannedTransfer *>> plainOwners;
        for (const PlannedTransfer &entry : transfers) {
            QHash<int, QList<qint64>> perAccount;
            for (const auto &[name, amount] : entry.splitTransfers)
                perAccount[store.TransferAccount(name)] << amount;
            for (auto it = perAccount.cbegin(); it != perAccount.cend(); ++it) {
                if (it.key() == entry.accountId)
                    continue;
                SplitGroup group;
                group.lines = it.value();
                for (qint64 amount : it.value())
                    group.sum += amount;
                splitGroups[TransferKey{it.key(), entry.accountId, 0, entry.date}] << group;
            }
        }
        const auto takeSplitLine = [&splitGroups](const TransferKey &own) {
            auto it = splitGroups.find(TransferKey{own.account, own.other, 0, own.date});
            if (it == splitGroups.end())
                return false;
            for (SplitGroup &group : *it) {
                if (!group.sumTaken && group.lines.removeOne(own.amount)) {
                    group.lineTaken = true;
                    return true;
                }
            }
            for (SplitGroup &group : *it) {
                if (!group.sumTaken && !group.lineTaken && group.sum == own.amount) {
                    group.sumTaken = true;
                    return true;
                }
            }
            return false;
        };
        for (PlannedTransfer &entry : transfers) {
            if (entry.transferName.isEmpty())
                continue;
            const int other = store.TransferAccount(entry.transferName);
            if (other == entry.accountId)
                continue;
            const TransferKey own{entry.accountId, other, entry.amount.raw(), entry.date};
            if (takeSplitLine(own)) {
                entry.duplicate = true;
            } else if (auto it = plainKeys.find(own); it != plainKeys.end() && it.value() > 0) {
                --it.value();
                entry.duplicate = true;
                plainOwners[own].takeFirst()->paired = true;
            }
            if (!entry.duplicate) {
                const TransferKey mirror{other, entry.accountId, -entry.amount.raw(), entry.date};
                ++plainKeys[mirror];
                plainOwners[mirror] << &entry;
            }
        }
        // Between accounts of different currencies each register writes the
        // transfer in its own currency, so the two records differ in amount.
        // Those left unpaired above pair by accounts, date and direction; the
        // first is stored with the rate between the two amounts.
        QHash<TransferKey, QList<PlannedTransfer *>> unpaired; // the key's amount is the direction
        for (PlannedTransfer &entry : transfers) {
            if (entry.duplicate || entry.paired || entry.investment || entry.transferName.isEmpty() ||
                entry.amount.raw() == 0)
                continue;
            const int other = store.TransferAccount(entry.transferName);
            if (other == entry.accountId)
                continue;
            const qint64 direction = entry.amount.raw() > 0 ? 1 : -1;
            auto it = unpaired.find(TransferKey{entry.accountId, other, direction, entry.date});
            if (it != unpaired.end() && !it->isEmpty()) {
                PlannedTransfer *first = it->takeFirst();
                first->rate = -entry.amount.toDouble() / first->amount.toDouble();
                entry.duplicate = true;
            } else {
                unpaired[TransferKey{other, entry.accountId, -direction, entry.date}] << &entry;
            }
        }
        QHash<qint64, Pairing> pairings;
        for (const PlannedTransfer &entry : transfers) {
            if (entry.duplicate || entry.rate != 0.0)
                pairings.insert(entry.seq, Pairing{entry.duplicate, entry.rate});
        }
        splitGroups.clear();
        plainKeys.clear();
        plainOwners.clear();
        unpaired.clear();
        transfers = {};

        // Everything the store reads has been read; a file of many rows
        // builds the indexes of its rows once at the end.
        DeferredIndexes transactionIndexes(db, QStringLiteral("Transactions"), entryCount);
        DeferredIndexes splitIndexes(db, QStringLiteral("Splits"), splitLines);
        const int total = static_cast<int>(entryCount);
        result.newTransactionIds.reserve(total);
        int stored = 0;
        forEachEntry(
            [&](Entry &entry, qint64 seq) {
                ++stored;
                if (const auto it = pairings.constFind(seq); it != pairings.cend()) {
                    if (it->duplicate)
                        return;
                    entry.rate = it->rate;
                }
                if (entry.opening && store.StoreOpeningBalance(entry))
                    return;
                if (entry.investment)
                    store.StoreInvestment(entry);
                else
                    store.StoreBank(entry);
                if (settings.progress)
                    settings.progress(stored, total);
                yield();
                if (settings.cancelRequested && settings.cancelRequested())
                    throw CancelledImport{};
            },
            {});
        const bool building = transactionIndexes.Deferred() || splitIndexes.Deferred();
        transactionIndexes.BuildFailsafe([&yield] { yield(); });
        yield();
        splitIndexes.BuildFailsafe([&yield] { yield(); });
        // Including one pressed while the indexes were built.
        if (building && settings.cancelRequested && settings.cancelRequested())
            throw CancelledImport{};
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        ImportLookups::RollBackAfterError(db);
        result.newTransactionIds.clear();
        result.accountId = -1;
        result.outcome = Result::Outcome::DatabaseError;
        return result;
    } catch (const CancelledImport &) {
        // A Cancel takes everything back.
        db.RollbackTransactionFailsafe();
        result.newTransactionIds.clear();
        result.accountId = -1;
        result.outcome = Result::Outcome::Cancelled;
        return result;
    } catch (const FileChanged &) {
        db.RollbackTransactionFailsafe();
        return refused(ImportBounds::FileChangedMessage());
    }
    if (accountList)
        result.accountId = -1;
    result.outcome = Result::Outcome::Imported;
    return result;
}

} // namespace QifImport
