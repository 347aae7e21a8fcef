#include "importexport/engines/CsvImport.h"

#include "importexport/engines/CsvReader.h"
#include "importexport/engines/ImportLookups.h"
#include "importexport/engines/ImportQuestions.h"
#include "importexport/engines/ImportValues.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"

#include "app/core/Clock.h"

#include <QFile>
#include <QHash>

#include <optional>

namespace CsvImport {

namespace {

enum class Role
{
    Date,
    Number,
    Deposit,
    Withdrawal,
    Payee,
    Memo,
    Category,
};

struct RoleColumn
{
    Role role;
    int column; // from 1
};

std::optional<Role> roleOf(const QString &word)
{
    static const QHash<QString, Role> roles = {
        {QStringLiteral("date"), Role::Date},       {QStringLiteral("number"), Role::Number},
        {QStringLiteral("deposit"), Role::Deposit}, {QStringLiteral("withdrawal"), Role::Withdrawal},
        {QStringLiteral("payee"), Role::Payee},     {QStringLiteral("memo"), Role::Memo},
        {QStringLiteral("category"), Role::Category}};
    const auto it = roles.constFind(word.toLower());
    if (it == roles.cend())
        return std::nullopt;
    return it.value();
}

// One line of the file as the engine reads it, before anything is stored.
struct Row
{
    int line = 0;
    QString dateText;
    std::optional<ImportValues::DateNumbers> numbers;
    QDate date;
    QString number;
    QString payee;
    QString memo;
    QString category;
    Money amount;
};

QString fieldOf(const CsvReader::Record &record, int column)
{
    if (column < 1 || column > record.fields.size())
        return QString();
    return record.fields.at(column - 1);
}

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

Result refused(const QString &message)
{
    Result result;
    result.outcome = Result::Outcome::Refused;
    result.message = message;
    return result;
}

} // namespace

QString CannotOpenMessage()
{
    return QStringLiteral("Error opening CSV file.");
}

QStringList ColumnMap::Roles() const
{
    return {QStringLiteral("date;") + date,       QStringLiteral("number;") + number,
            QStringLiteral("deposit;") + deposit, QStringLiteral("withdrawal;") + withdrawal,
            QStringLiteral("payee;") + payee,     QStringLiteral("memo;") + memo,
            QStringLiteral("category;") + category};
}

bool ColumnMap::OneAmountColumn() const
{
    return withdrawal.compare(deposit, Qt::CaseInsensitive) == 0;
}

QString CheckColumnMap(const ColumnMap &map)
{
    const auto ignored = [](const QString &popup) { return popup.compare(QStringLiteral("Ignore"), Qt::CaseInsensitive) == 0; };
    const auto same = [&ignored](const QString &a, const QString &b) {
        return !ignored(a) && a.compare(b, Qt::CaseInsensitive) == 0;
    };
    const QString sameColumn = QStringLiteral("The %1 cannot be set to the same column as the %2.");
    struct Clash
    {
        const QString *first;
        const QString *second;
        const char *firstName;
        const char *secondName;
    };
    if (ignored(map.date))
        return QStringLiteral("The date field cannot be set to 'Ignore'.");
    if (ignored(map.withdrawal) && ignored(map.deposit))
        return QStringLiteral("The amount fields cannot be set to 'Ignore'.");
    // In the order the checks are made; the later field of each pair is named first.
    const Clash clashes[] = {
        {&map.number, &map.date, "number field", "date field"},
        {&map.withdrawal, &map.date, "amount fields", "date field"},
        {&map.deposit, &map.date, "amount fields", "date field"},
        {&map.payee, &map.date, "payee field", "date field"},
        {&map.memo, &map.date, "memo field", "date field"},
        {&map.category, &map.date, "category field", "date field"},
        {&map.withdrawal, &map.number, "amount fields", "number field"},
        {&map.deposit, &map.number, "amount fields", "number field"},
        {&map.payee, &map.number, "payee field", "number field"},
        {&map.memo, &map.number, "memo field", "number field"},
        {&map.category, &map.number, "category field", "number field"},
        {&map.payee, &map.withdrawal, "payee field", "amount fields"},
        {&map.memo, &map.withdrawal, "memo field", "amount fields"},
        {&map.category, &map.withdrawal, "category field", "amount fields"},
        {&map.payee, &map.deposit, "payee field", "amount fields"},
        {&map.memo, &map.deposit, "memo field", "amount fields"},
        {&map.category, &map.deposit, "category field", "amount fields"},
        {&map.memo, &map.payee, "memo field", "payee field"},
        {&map.category, &map.payee, "category field", "payee field"},
        {&map.category, &map.memo, "category field", "memo field"},
    };
    for (const Clash &clash : clashes) {
        if (same(*clash.first, *clash.second)) {
            return sameColumn.arg(QString::fromLatin1(clash.firstName), QString::fromLatin1(clash.secondName));
        }
    }
    if (map.creditByNumber && ignored(map.number))
        return QStringLiteral("The number field cannot be set to 'Ignore' with the options you have selected.");
    if (map.creditByNumber && map.creditWord.trimmed().isEmpty())
        return QStringLiteral("The Number column field cannot be blank with the options you have selected.");
    return QString();
}

int ColumnOfRole(const QString &entry)
{
    const qsizetype at = entry.indexOf(QStringLiteral(";column "), 0, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    qsizetype i = at + 8;
    int column = 0;
    while (i < entry.size() && entry.at(i).isDigit() && entry.at(i).unicode() < 128 && column < 100000) {
        column = column * 10 + entry.at(i).digitValue();
        ++i;
    }
    return column;
}

Result ImportCsv(const QString &path, AppDatabase &db, ImportQuestions &questions, const Settings &settings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result result = refused(CannotOpenMessage());
        result.errorCode = static_cast<int>(file.error());
        return result;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    const QChar delimiter = CsvReader::DelimiterFromText(settings.delimiter);
    if (delimiter.isNull())
        return refused(QStringLiteral("The column delimiter \"%1\" is not one character.").arg(settings.delimiter));

    QList<RoleColumn> roles;
    for (const QString &entry : settings.columnRoles) {
        const std::optional<Role> role = roleOf(entry.section(u';', 0, 0));
        const int column = ColumnOfRole(entry);
        if (role && column > 0)
            roles << RoleColumn{*role, column};
    }

    EventYield yield;
    int unclosedQuote = 0;
    QList<CsvReader::Record> records = CsvReader::ParseText(CsvReader::DecodeText(bytes), delimiter, &unclosedQuote);
    if (unclosedQuote > 0)
        return refused(QStringLiteral("The quoted text that begins on line %1 is never closed. Nothing was imported.")
                           .arg(unclosedQuote));
    // Lines before the starting row (headings, account details) and blank
    // lines hold no transaction.
    QList<CsvReader::Record> data;
    data.reserve(records.size());
    for (CsvReader::Record &record : records) {
        if (record.line >= settings.startingRow && !record.isBlank())
            data << std::move(record);
    }
    records.clear();

    // The decimal mark is one for the whole file, decided from every amount.
    QStringList amountTexts;
    QList<int> amountLines;
    for (const CsvReader::Record &record : data) {
        for (const RoleColumn &rc : roles) {
            if (rc.role == Role::Deposit || rc.role == Role::Withdrawal) {
                amountTexts << fieldOf(record, rc.column);
                amountLines << record.line;
            }
        }
    }
    int conflict = -1;
    const QChar mark = ImportValues::DecideDecimalMark(amountTexts, settings.fallbackDecimalMark, &conflict);
    if (mark.isNull())
        return refused(QStringLiteral("The amounts of this file use both a decimal point and a decimal comma "
                                      "(line %1). Nothing was imported.")
                           .arg(amountLines.value(conflict)));

    QList<Row> rows;
    rows.reserve(data.size());
    for (const CsvReader::Record &record : data) {
        Row row;
        row.line = record.line;
        bool sawAmount = false;
        for (const RoleColumn &rc : roles) {
            if (rc.column > record.fields.size())
                continue;
            const QString field = record.fields.at(rc.column - 1);
            switch (rc.role) {
            case Role::Date:
                row.dateText = field;
                row.numbers = ImportValues::ReadDateNumbers(field);
                break;
            case Role::Number:
                row.number = field.trimmed();
                break;
            case Role::Payee:
                row.payee = field.trimmed();
                break;
            case Role::Memo:
                row.memo = field.trimmed();
                break;
            case Role::Category:
                row.category = field.trimmed();
                break;
            case Role::Deposit:
            case Role::Withdrawal: {
                bool empty = false;
                const std::optional<Money> value = ImportValues::ParseAmount(field, mark, &empty);
                if (empty)
                    break;
                if (!value)
                    return refused(ImportValues::AmountMessage(record.line, field));
                Money amount = *value;
                if (settings.creditByNumber) {
                    if (row.number.compare(settings.creditWord.trimmed(), Qt::CaseInsensitive) != 0 && amount.raw() > 0)
                        amount = -amount;
                } else if (rc.role == Role::Withdrawal && !settings.oneAmountColumn && amount.raw() > 0) {
                    amount = -amount;
                }
                // Banks often fill the unused one of two amount columns with
                // 0.00; that must not wipe out the amount of the other.
                if (!sawAmount || !amount.isZero())
                    row.amount = amount;
                sawAmount = true;
                break;
            }
            }
        }
        rows << std::move(row);
        yield();
    }

    if (rows.isEmpty())
        return refused(QStringLiteral("The file holds no transactions from line %1 on. Nothing was imported.")
                           .arg(std::max(settings.startingRow, 1)));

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
    const bool today = order.compare(ImportValues::kTagMonthDayYear, Qt::CaseInsensitive) != 0 &&
                       order.compare(ImportValues::kTagDayMonthYear, Qt::CaseInsensitive) != 0 &&
                       order.compare(ImportValues::kTagYearMonthDay, Qt::CaseInsensitive) != 0;
    const QDate importDay = Clock::today();
    for (Row &row : rows) {
        if (today) {
            row.date = importDay;
            continue;
        }
        if (row.numbers)
            row.date = ImportValues::DateFromNumbers(*row.numbers, order);
        if (!row.date.isValid())
            return refused(ImportValues::DateMessage(row.line, row.dateText));
    }

    db.BeginTransactionFailsafe();
    try {
        RowStore store(db, result.accountId, settings.bank, result.newTransactionIds);
        for (const Row &row : rows) {
            store.Store(row);
            yield();
            if (settings.cancelRequested && settings.cancelRequested()) {
                db.RollbackTransactionFailsafe();
                result.newTransactionIds.clear();
                result.outcome = Result::Outcome::Cancelled;
                return result;
            }
        }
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
