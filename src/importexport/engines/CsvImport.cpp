#include "importexport/engines/CsvImport.h"

#include "importexport/engines/CsvReader.h"
#include "importexport/engines/ImportFilterLookup.h"
#include "importexport/engines/ImportQuestions.h"
#include "importexport/engines/ImportValues.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "store/CategoryPaths.h"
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

// Stores rows into one account: categories by path, payees by name, import
// rules and the transaction row. Lookups are read once and kept up to date as
// rows are added, so a row costs its inserts and nothing more.
class RowStore
{
public:
    RowStore(AppDatabase &db, int accountId, bool bank, QList<int> &newIds)
        : m_db(db)
        , m_accountId(accountId)
        , m_newIds(newIds)
        , m_insert(db, kInsertTransaction)
    {
        if (!m_insert.isPrepared())
            FailSafe::ReportAndThrow(db, QStringLiteral("Error inserting record:"),
                                     QStringLiteral("InsertRecordFailsafe"), kInsertTransaction, true);
        if (bank)
            m_filters.emplace(db);
        readCategories();
        readPayees();
    }

    void Store(const Row &row)
    {
        int categoryId = CategoryIdForPath(row.category, row.amount.raw() <= 0);
        int payeeId = -1;
        if (m_filters) {
            // A rule that matches replaces the file's payee and category; a row
            // that matches no rule keeps what the file gives it.
            if (const ImportFilterLookup::Rule *rule = m_filters->Match(row.payee, row.memo)) {
                payeeId = rule->payeeId;
                if (rule->categoryId != -1)
                    categoryId = rule->categoryId;
            }
        }
        if (payeeId == -1)
            payeeId = payeeFor(row.payee);
        if (categoryId == -1)
            categoryId = lastCategoryOf(payeeId);
        if (categoryId == m_accountId)
            categoryId = -1;
        const bool transfer = isAccount(categoryId);

        // An empty number or memo is stored as NULL, as the forms store an
        // emptied field; a zero amount is a withdrawal of 0.
        const bool deposit = row.amount.raw() > 0;
        const sqldb::Params values{
            QVariant(row.date),
            row.number.isEmpty() ? QVariant() : QVariant(row.number),
            payeeId,
            categoryId,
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

    // The category of the path, made with its missing parents when needed;
    // -1 for an empty path. expense decides the type of the categories made.
    int CategoryIdForPath(const QString &path, bool expense)
    {
        if (path.isEmpty())
            return -1;
        // Files repeat their few categories on every row; the text as written
        // is looked up before its upper-case form is made.
        const auto seen = m_pathsSeen.constFind(path);
        if (seen != m_pathsSeen.cend())
            return seen.value();
        const int id = categoryIdForNewPath(path, expense);
        m_pathsSeen.insert(path, id);
        return id;
    }

private:
    int categoryIdForNewPath(const QString &path, bool expense)
    {
        const auto known = m_categories.constFind(path.toUpper());
        if (known != m_categories.cend())
            return known.value();
        const QStringList levels = path.split(u':');
        QString parentPath;
        int parentId = -1;
        for (const QString &level : levels) {
            const QString full = parentPath.isEmpty() ? level : parentPath + u':' + level;
            const auto it = m_categories.constFind(full.toUpper());
            if (it != m_categories.cend()) {
                parentId = it.value();
            } else {
                m_db.AddCategoryToDB(level, parentId, expense, false);
                parentId = static_cast<int>(m_db.LastRowId());
                m_categories.insert(full.toUpper(), parentId);
            }
            parentPath = full;
        }
        return parentId;
    }

    void readCategories()
    {
        RecordSetPtr rs = m_db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID, Name, ParentCategoryID FROM Accounts WHERE Type = 10 ORDER BY ID"));
        CategoryPaths paths;
        QList<qint64> ids;
        for (; !rs->eof(); rs->moveNext()) {
            const qint64 id = rs->fieldAt(0).int64Value();
            paths.AddRow(id, rs->fieldAt(1).stringValue(), rs->fieldAt(2));
            ids << id;
        }
        for (qint64 id : ids) {
            const QString key = paths.Path(id).toUpper();
            if (!m_categories.contains(key))
                m_categories.insert(key, static_cast<int>(id));
        }
    }

    void readPayees()
    {
        RecordSetPtr rs = m_db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Name FROM Payees ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext()) {
            const QString key = rs->fieldAt(1).stringValue().toUpper();
            if (!m_payees.contains(key))
                m_payees.insert(key, rs->fieldAt(0).integerValue());
        }
    }

    int payeeFor(const QString &name)
    {
        const auto seen = m_payeesSeen.constFind(name);
        if (seen != m_payeesSeen.cend())
            return seen.value();
        const int id = payeeForNewName(name);
        m_payeesSeen.insert(name, id);
        return id;
    }

    int payeeForNewName(const QString &name)
    {
        const QString key = name.toUpper();
        const auto it = m_payees.constFind(key);
        if (it != m_payees.cend())
            return it.value();
        const int id = m_db.AddPayeeToDb(name, false);
        if (id == -1) // the failure has been shown; end the import as any database error does
            throw DatabaseException(m_db, QString());
        m_payees.insert(key, id);
        m_lastCategory.insert(id, -1);
        return id;
    }

    int lastCategoryOf(int payeeId)
    {
        const auto it = m_lastCategory.constFind(payeeId);
        if (it != m_lastCategory.cend())
            return it.value();
        const int id = m_db.GetLastPayeeCategoryId(payeeId);
        m_lastCategory.insert(payeeId, id);
        return id;
    }

    bool isAccount(int id)
    {
        if (id == -1)
            return false;
        const auto it = m_isAccount.constFind(id);
        if (it != m_isAccount.cend())
            return it.value();
        const bool account = m_db.IsAccountId(id);
        m_isAccount.insert(id, account);
        return account;
    }

    AppDatabase &m_db;
    int m_accountId;
    QList<int> &m_newIds;
    // Prepared once: an import of many rows would otherwise spend most of its
    // time preparing the same insert again for every row.
    sqldb::Statement m_insert;
    std::optional<ImportFilterLookup> m_filters;
    QHash<QString, int> m_categories; // upper-case path to id
    QHash<QString, int> m_payees;     // upper-case name to id
    QHash<QString, int> m_pathsSeen;  // paths and names as the file writes them
    QHash<QString, int> m_payeesSeen;
    QHash<int, int> m_lastCategory;
    QHash<int, bool> m_isAccount;
};

Result refused(const QString &message)
{
    Result result;
    result.outcome = Result::Outcome::Refused;
    result.message = message;
    return result;
}

// A field as a message quotes it: on one line, and short enough to read
// even when the file is not a CSV file at all.
QString quoted(const QString &text)
{
    QString shown;
    for (QChar c : text.trimmed())
        shown.append(c.isPrint() ? c : QChar(u' '));
    constexpr qsizetype kLongest = 40;
    if (shown.size() > kLongest)
        shown = shown.left(kLongest - 1) + QChar(0x2026);
    return QStringLiteral("\"") + shown + QStringLiteral("\"");
}

QString amountMessage(int line, const QString &text)
{
    return QStringLiteral("The amount %1 on line %2 cannot be read. Nothing was imported.").arg(quoted(text)).arg(line);
}

QString dateMessage(int line, const QString &text)
{
    return QStringLiteral("The date %1 on line %2 is not a date in the order you chose. Nothing was imported.")
        .arg(quoted(text))
        .arg(line);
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
                    return refused(amountMessage(record.line, field));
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
            return refused(dateMessage(row.line, row.dateText));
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
        try {
            db.RollbackTransactionFailsafe();
        } catch (const DatabaseException &) {
            // Shown already; the transaction ends with the connection either way.
        }
        result.newTransactionIds.clear();
        result.outcome = Result::Outcome::DatabaseError;
        return result;
    }
    result.outcome = Result::Outcome::Imported;
    return result;
}

} // namespace CsvImport
