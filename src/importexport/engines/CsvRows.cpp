#include "importexport/engines/CsvRows.h"

#include "importexport/engines/CsvReader.h"
#include "importexport/engines/ImportBounds.h"
#include "core/StringUtils.h"

#include <QHash>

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

QString fieldOf(const CsvReader::Record &record, int column)
{
    if (column < 1 || column > record.fields.size())
        return QString();
    return record.fields.at(column - 1);
}

// A quoted field may run over several lines; a payee, number or category is
// kept on one line (blanks for the breaks), as the forms let the user type it.
QString oneLine(const QString &field)
{
    return StringUtils::OneLine(field.trimmed());
}

ReadResult refused(const QString &message)
{
    ReadResult result;
    result.refusal = message;
    return result;
}

// A line can hold a value of each column the assistant offers; a longer one
// is no row of a statement, and is refused before it is decoded and split.
constexpr qint64 kMostLineLength = qint64(ImportBounds::kMostFieldLength) * 24;

// The refusal of the first value of a used column longer than any field
// of the data file; empty when all fit.
QString checkFieldLengths(const QList<CsvReader::Record> &records, const QList<RoleColumn> &roles)
{
    for (const CsvReader::Record &record : records) {
        for (const RoleColumn &rc : roles) {
            if (rc.column <= record.fields.size() && record.fields.at(rc.column - 1).size() > ImportBounds::kMostFieldLength)
                return ImportBounds::FieldTooLongMessage(record.line);
        }
    }
    return QString();
}

// A row that gives no amount is no transaction: text that is not a
// statement (a letter, a list, a file of zero bytes) has none on any line.
QString missingAmountMessage(int line)
{
    return QStringLiteral("Line %1 holds no amount in the amount column. Nothing was imported.").arg(line);
}

} // namespace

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

ReadResult ReadRows(const QByteArray &bytes, const Settings &settings, const std::function<bool()> &goOn)
{
    const auto stopped = [&goOn] { return goOn && !goOn(); };
    const auto cancelled = [] {
        ReadResult result;
        result.cancelled = true;
        return result;
    };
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

    if (const int longLine = ImportBounds::FirstLongLine(bytes, kMostLineLength); longLine > 0)
        return refused(ImportBounds::FieldTooLongMessage(longLine));
    int unclosedQuote = 0;
    QList<CsvReader::Record> records;
    {
        // The decoded text goes as soon as it has been split.
        const QString text = CsvReader::DecodeText(bytes);
        if (stopped())
            return cancelled();
        records = CsvReader::ParseText(text, delimiter, &unclosedQuote);
    }
    if (stopped())
        return cancelled();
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
    if (const QString tooLong = checkFieldLengths(data, roles); !tooLong.isEmpty())
        return refused(tooLong);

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
    if (stopped())
        return cancelled();
    int conflict = -1;
    const QChar mark = ImportValues::DecideDecimalMark(amountTexts, settings.fallbackDecimalMark, &conflict);
    if (mark.isNull())
        return refused(ImportValues::MixedDecimalMarksMessage(amountLines.value(conflict)));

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
                row.number = oneLine(field);
                break;
            case Role::Payee:
                row.payee = oneLine(field);
                break;
            case Role::Memo:
                row.memo = field.trimmed();
                break;
            case Role::Category:
                row.category = oneLine(field);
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
        if (!sawAmount)
            return refused(missingAmountMessage(record.line));
        rows << std::move(row);
        if (stopped())
            return cancelled();
    }

    if (rows.isEmpty())
        return refused(QStringLiteral("The file holds no transactions from line %1 on. Nothing was imported.")
                           .arg(std::max(settings.startingRow, 1)));

    ReadResult result;
    result.rows = std::move(rows);
    return result;
}

QString SettleDates(QList<Row> &rows, const QString &order, const QDate &importDay)
{
    const bool today = order.compare(ImportValues::kTagMonthDayYear, Qt::CaseInsensitive) != 0 &&
                       order.compare(ImportValues::kTagDayMonthYear, Qt::CaseInsensitive) != 0 &&
                       order.compare(ImportValues::kTagYearMonthDay, Qt::CaseInsensitive) != 0;
    for (Row &row : rows) {
        if (today) {
            row.date = importDay;
            continue;
        }
        if (row.numbers)
            row.date = ImportValues::DateFromNumbers(*row.numbers, order);
        if (!row.date.isValid())
            return ImportValues::DateMessage(row.line, row.dateText);
    }
    return QString();
}

} // namespace CsvImport
