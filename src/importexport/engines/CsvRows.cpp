/*
 * Turns delimited text into checked rows in two readings. ScanRows goes through the text with one
 * record at hand, settles the decimal mark and gathers refusals, category totals and a checksum;
 * ReadEachRow then rewinds, parses the same records with that mark and hands the dated rows to a
 * callback. Both share layoutOf, holdsRow and rowOf, so they agree on what counts as a row, and a
 * difference between them means the file changed. ReadRows runs both over bytes in memory and
 * leaves dates to SettleDates. CheckColumnMap vets the column choices, and Roles writes them in
 * the form layoutOf parses.
 */
#include "importexport/engines/CsvRows.h"

#include "importexport/engines/CsvReader.h"
#include "importexport/engines/ImportBounds.h"
#include "core/Clock.h"
#include "core/StringUtils.h"

#include "importexport/engines/ImportText.h"

#include <QBuffer>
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

// Unknown words give no value rather than an error, so layoutOf can pass over entries it has no
// use for.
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

// A quoted field may run over several lines; a payee, number or category is
// kept on one line (blanks for the breaks), as the forms let the user type it.
QString oneLine(const QString &field)
{
    return StringUtils::OneLine(field.trimmed());
}

// A row that gives no amount is no transaction: text that is not a
// statement (a letter, a list, a file of zero bytes) has none on any line.
QString missingAmountMessage(int line)
{
    return QStringLiteral("Line %1 holds no amount in the amount column. Nothing was imported.").arg(line);
}

} // namespace

// An entry is the role's word, a semicolon and the chosen column text: "date;Column 3" is later
// split at the first semicolon and read as column 3, while "memo;Ignore" names no column and is
// dropped by layoutOf. The number stands ahead of deposit and withdrawal on purpose: when the
// number signs the amount, rowOf needs it read before it reaches an amount role, and it takes the
// roles in list order.
QStringList ColumnMap::Roles() const
{
    return {QStringLiteral("date;") + date,       QStringLiteral("number;") + number,
            QStringLiteral("deposit;") + deposit, QStringLiteral("withdrawal;") + withdrawal,
            QStringLiteral("payee;") + payee,     QStringLiteral("memo;") + memo,
            QStringLiteral("category;") + category};
}

// Compares the chosen texts, so two ignored amount fields count as one column too; CheckColumnMap
// refuses that choice beforehand.
bool ColumnMap::OneAmountColumn() const
{
    return withdrawal.compare(deposit, Qt::CaseInsensitive) == 0;
}

// Returns the message of the first check that fails, or an empty text when the map can be used.
// Deposit and withdrawal on one column is missing from the pairs because it is allowed: it means
// one column of signed amounts, as OneAmountColumn reports.
QString CheckColumnMap(const ColumnMap &map)
{
    const auto ignored = [](const QString &popup) { return popup.compare(QStringLiteral("Ignore"), Qt::CaseInsensitive) == 0; };
    // Two fields that are both ignored do not clash, so the first text is tested for that before
    // the two are compared.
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
    // The word is compared with the number column in rowOf, so this option needs both a column to
    // read and a word that is not blank.
    if (map.creditByNumber && ignored(map.number))
        return QStringLiteral("The number field cannot be set to 'Ignore' with the options you have selected.");
    if (map.creditByNumber && map.creditWord.trimmed().isEmpty())
        return QStringLiteral("The Number column field cannot be blank with the options you have selected.");
    return QString();
}

// Gives 0 when the entry names no column, which layoutOf takes as unused. In "payee;Column 12" the
// semicolon is at 5, the digits start at 5 + 8 = 13, and the loop builds 1 and then 12.
int ColumnOfRole(const QString &entry)
{
    const qsizetype at = entry.indexOf(QStringLiteral(";column "), 0, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    qsizetype i = at + 8;
    int column = 0;
    // Digits outside ASCII are excluded because isDigit accepts those of other scripts as well.
    // The bound is tested before a digit is added, so the largest result is 999999 and the int
    // cannot overflow.
    while (i < entry.size() && entry.at(i).isDigit() && entry.at(i).unicode() < 128 && column < 100000) {
        column = column * 10 + entry.at(i).digitValue();
        ++i;
    }
    return column;
}

namespace {

// How the reading of the rows is set up: the delimiter and the used columns.
struct Layout
{
    QChar delimiter;
    QList<RoleColumn> roles;
    QString refusal; // of the settings themselves
};

Layout layoutOf(const Settings &settings)
{
    Layout layout;
    layout.delimiter = CsvReader::DelimiterFromText(settings.delimiter);
    if (layout.delimiter.isNull())
        layout.refusal = QStringLiteral("The column delimiter \"%1\" is not one character.").arg(settings.delimiter);
    for (const QString &entry : settings.columnRoles) {
        // Entries with an unknown role or no column are skipped silently; the rest keep the order
        // of the settings, which is the order rowOf works in.
        const std::optional<Role> role = roleOf(entry.section(u';', 0, 0));
        const int column = ColumnOfRole(entry);
        if (role && column > 0)
            layout.roles << RoleColumn{*role, column};
    }
    return layout;
}

// Whether a record of the file holds a row: lines before the starting row
// (headings, account details) and blank lines hold none.
bool holdsRow(const CsvReader::Record &record, const Settings &settings)
{
    return record.line >= settings.startingRow && !record.isBlank();
}

// The row of a record, its amount read with mark. Returns the refusal of a
// row without an amount or with one that is no amount; empty when it reads.
// Without texts, only what the checks need: the date, the amount (and the
// number when it signs the amount) and the category.
QString rowOf(const CsvReader::Record &record, const Layout &layout, const Settings &settings, QChar mark, Row *row,
              bool texts = true)
{
    *row = Row();
    row->line = record.line;
    bool sawAmount = false;
    for (const RoleColumn &rc : layout.roles) {
        // A record may hold fewer fields than the layout names. The missing ones stay empty, and
        // the row is refused only if no amount is found at all.
        if (rc.column > record.fields.size())
            continue;
        const QString &field = record.fields.at(rc.column - 1);
        switch (rc.role) {
        case Role::Date:
            if (texts) {
                row->dateText = field;
                row->numbers = ImportValues::ReadDateNumbers(field);
            }
            break;
        case Role::Number:
            if (texts || settings.creditByNumber)
                row->number = oneLine(field);
            break;
        case Role::Payee:
            if (texts)
                row->payee = oneLine(field);
            break;
        case Role::Memo:
            if (texts)
                row->memo = field.trimmed();
            break;
        case Role::Category:
            row->category = oneLine(field);
            break;
        case Role::Deposit:
        case Role::Withdrawal: {
            bool empty = false;
            const std::optional<Money> value = ImportValues::ParseAmount(field, mark, &empty);
            // An empty cell is neither an amount nor an error, since the other amount column may
            // hold the value. If none does, sawAmount stays false and the row is refused below.
            if (empty)
                break;
            if (!value)
                return ImportValues::AmountMessage(record.line, field);
            Money amount = *value;
            // Here the number decides the sign, whichever amount column the value came from. With
            // the credit word DEP, 25.00 beside number 101 becomes -25.00 and beside "dep" stays
            // 25.00. A value that is already negative is left as it is in both cases.
            if (settings.creditByNumber) {
                if (row->number.compare(settings.creditWord.trimmed(), Qt::CaseInsensitive) != 0 && amount.raw() > 0)
                    amount = -amount;
            } else if (rc.role == Role::Withdrawal && !settings.oneAmountColumn && amount.raw() > 0) {
                // Withdrawals are stored negative whether or not the file writes the minus: 12.50
                // and -12.50 both end as -12.50.
                amount = -amount;
            }
            // Banks often fill the unused one of two amount columns with
            // 0.00; that must not wipe out the amount of the other.
            if (!sawAmount || !amount.isZero())
                row->amount = amount;
            // Set for a zero as well, so a row whose only amount is 0.00 reads as a row of amount
            // zero instead of being refused.
            sawAmount = true;
            break;
        }
        }
    }
    if (!sawAmount)
        return missingAmountMessage(record.line);
    return QString();
}

// What the first reading learns under one of the two decimal marks.
struct UnderMark
{
    // Null once the other mark has been decided on: this reading is then given up for the rest of
    // the file.
    QChar mark;
    QString refusal; // of the first row that does not read
    int refusalLine = 0;
    QHash<QString, double> categoryTotals; // by the category's text as the rows spell it
    Row first;
};

// The places in this array are the indexes of Scan::badDates, which ScanRows fills and DateRefusal
// reads, so the order here and the one documented there must change together.
const QString kDateOrders[] = {ImportValues::kTagMonthDayYear, ImportValues::kTagDayMonthYear,
                               ImportValues::kTagYearMonthDay};

// Leaves *index untouched when the tag is none of the three orders.
bool isDateOrder(const QString &tag, int *index)
{
    for (int i = 0; i < 3; ++i) {
        if (tag.compare(kDateOrders[i], Qt::CaseInsensitive) == 0) {
            *index = i;
            return true;
        }
    }
    return false;
}

} // namespace

QString CutLastRowNote(int line)
{
    return QStringLiteral("The last row (line %1) ends without a line break and holds fewer values than the row "
                          "before it: the file may have been cut short there. Check that transaction.")
        .arg(line);
}

Scan ScanRows(ImportText &text, const Settings &settings, const std::function<bool()> &goOn)
{
    Scan scan;
    // Without a goOn the reading cannot be cancelled.
    const auto stopped = [&goOn] { return goOn && !goOn(); };
    const Layout layout = layoutOf(settings);
    if (!layout.refusal.isEmpty()) {
        scan.refusal = layout.refusal;
        return scan;
    }
    if (text.LongLine() > 0) {
        scan.refusal = ImportBounds::LineTooLongMessage(text.LongLine(), kMostLineLength);
        return scan;
    }
    // RecordStream must begin at the start of the text, wherever an earlier reading left it.
    if (!text.Rewind()) {
        scan.refusal = ImportBounds::FileChangedMessage();
        return scan;
    }

    // Until a value decides the decimal mark, every row is read under both.
    UnderMark marks[2];
    marks[0].mark = u'.';
    marks[1].mark = u',';
    ImportValues::DecimalMarkDecision decision;
    // Two-digit years take their century from this year, read once.
    const int thisYear = Clock::today().year();
    QString tooLong;
    QString badDates[3];
    int previousFields = 0;
    int lastRowLine = 0;
    bool lastRowCut = false;

    CsvReader::RecordStream stream(text, layout.delimiter);
    CsvReader::Record record;
    while (stream.Next(&record)) {
        if (stopped()) {
            scan.cancelled = true;
            return scan;
        }
        // The field count of the last record that was not blank, taken before this record replaces
        // it. Headings above the starting row count too, so even a single row of data has
        // something to be compared with.
        const int fieldsBefore = previousFields;
        if (!record.isBlank())
            previousFields = static_cast<int>(record.fields.size());
        if (!holdsRow(record, settings))
            continue;
        lastRowLine = record.line;
        // Overwritten by each row, so after the loop it speaks of the last one. Five fields in the
        // record before and three in a last row without a line break mark it as cut; the same
        // three fields followed by a line break do not.
        lastRowCut = stream.EndedWithoutLineBreak() && fieldsBefore > 0 && record.fields.size() < fieldsBefore;
        if (tooLong.isEmpty()) {
            for (const RoleColumn &rc : layout.roles) {
                if (rc.column <= record.fields.size() &&
                    record.fields.at(rc.column - 1).size() > ImportBounds::kMostFieldLength) {
                    tooLong = ImportBounds::FieldTooLongMessage(record.line);
                    break;
                }
            }
        }
        // The amounts go to the decision before the row is parsed, so the row that settles the
        // mark is already read under that mark alone.
        for (const RoleColumn &rc : layout.roles) {
            if ((rc.role == Role::Deposit || rc.role == Role::Withdrawal) && rc.column <= record.fields.size())
                decision.Add(record.fields.at(rc.column - 1), record.line);
        }
        for (UnderMark &under : marks) {
            // The null mark keeps a dropped reading dropped, and its totals are cleared because
            // they were summed with the wrong mark.
            if (under.mark.isNull() || (!decision.Decided().isNull() && decision.Decided() != under.mark)) {
                under.mark = QChar();
                under.categoryTotals.clear();
                continue;
            }
            Row row;
            // Only the first row is kept in the scan, so the later ones are read without the texts
            // that no check needs.
            const QString refusal = rowOf(record, layout, settings, under.mark, &row, scan.rows == 0);
            if (!refusal.isEmpty()) {
                // The refusal is held back rather than returned, because this may be the reading
                // that a later value rules out. Only the first one is kept.
                if (under.refusal.isEmpty()) {
                    under.refusal = refusal;
                    under.refusalLine = record.line;
                }
                continue;
            }
            // Added up by the spelling in the file and merged by upper case after the loop: 10
            // under "Food" and 5 under "FOOD" end as 15 under "FOOD".
            if (!row.category.isEmpty())
                under.categoryTotals[row.category] += row.amount.toDouble();
            if (scan.rows == 0)
                under.first = row;
        }
        // The dates in each of the three orders the user may choose.
        QString dateText;
        std::optional<ImportValues::DateNumbers> dateNumbers;
        for (const RoleColumn &rc : layout.roles) {
            if (rc.role == Role::Date && rc.column <= record.fields.size()) {
                dateText = record.fields.at(rc.column - 1);
                dateNumbers = ImportValues::ReadDateNumbers(dateText);
            }
        }
        // A bad date does not refuse the scan, as the order is not chosen yet; the first one is
        // noted per order and DateRefusal hands it out later. A date such as 25/12/2023 spoils
        // month-day-year, there being no month 25, yet not day-month-year. A row with no readable
        // date spoils all three.
        for (int order = 0; order < 3; ++order) {
            if (badDates[order].isEmpty() &&
                !(dateNumbers && ImportValues::DateFromNumbers(*dateNumbers, kDateOrders[order], thisYear).isValid()))
                badDates[order] = ImportValues::DateMessage(record.line, dateText);
        }
        // Counts refused rows too, and must come after the two readings above, which take a count
        // of 0 as the sign of the first row.
        ++scan.rows;
    }
    if (stopped()) {
        scan.cancelled = true;
        return scan;
    }
    // The refusals are ranked from the cause to the consequence: an open quote swallows the rest
    // of the text into one field, and mixed marks make amounts unreadable, so both are reported
    // ahead of a row that failed to parse.
    if (stream.UnclosedQuoteLine() > 0) {
        scan.refusal = QStringLiteral("The quoted text that begins on line %1 is never closed. Nothing was imported.")
                           .arg(stream.UnclosedQuoteLine());
        return scan;
    }
    if (!tooLong.isEmpty()) {
        scan.refusal = tooLong;
        return scan;
    }
    if (decision.ConflictLine() > 0) {
        scan.refusal = ImportValues::MixedDecimalMarksMessage(decision.ConflictLine());
        return scan;
    }
    // While nothing is decided neither reading was dropped, so both are complete and the fallback
    // can pick either one.
    const QChar mark = decision.Decided().isNull() ? settings.fallbackDecimalMark : decision.Decided();
    UnderMark &under = mark == u',' ? marks[1] : marks[0];
    if (!under.refusal.isEmpty()) {
        scan.refusal = under.refusal;
        return scan;
    }
    if (scan.rows == 0) {
        scan.refusal = QStringLiteral("The file holds no transactions from line %1 on. Nothing was imported.")
                           .arg(std::max(settings.startingRow, 1));
        return scan;
    }
    scan.mark = mark;
    scan.first = under.first;
    // The rows spell a category alike, mostly: its letter case is set aside
    // once per spelling rather than once per row.
    for (auto it = under.categoryTotals.cbegin(); it != under.categoryTotals.cend(); ++it)
        scan.categoryTotals[it.key().toUpper()] += it.value();
    under.categoryTotals.clear();
    for (int order = 0; order < 3; ++order)
        scan.badDates[order] = badDates[order];
    if (lastRowCut)
        scan.cutLastRowLine = lastRowLine;
    // Taken once the stream has run to its end, to be compared with the checksum of the second
    // reading at the same point.
    scan.checksum = text.Checksum();
    return scan;
}

QString DateRefusal(const Scan &scan, const QString &order)
{
    int index = 0;
    return isDateOrder(order, &index) ? scan.badDates[index] : QString();
}

// The callback receives rows before the closing comparison is made, so a caller that stores them
// must be ready to discard them when a refusal comes back. Ask DateRefusal for the order first: a
// date that does not exist in it is reported here as a changed file.
QString ReadEachRow(ImportText &text, const Settings &settings, const Scan &scan, const QString &order,
                    const QDate &importDay, const std::function<bool(const Row &)> &each)
{
    const Layout layout = layoutOf(settings);
    int orderIndex = 0;
    const bool dated = isDateOrder(order, &orderIndex);
    if (!text.Rewind())
        return ImportBounds::FileChangedMessage();
    CsvReader::RecordStream stream(text, layout.delimiter);
    CsvReader::Record record;
    // One Row serves the whole reading: rowOf resets it before filling it, so no text or date
    // carries over from the row before.
    Row row;
    int rows = 0;
    const int thisYear = Clock::today().year();
    while (stream.Next(&record)) {
        if (!holdsRow(record, settings))
            continue;
        // The first reading found every row readable: one that is not has
        // changed since.
        if (!rowOf(record, layout, settings, scan.mark, &row).isEmpty())
            return ImportBounds::FileChangedMessage();
        if (dated) {
            if (row.numbers)
                row.date = ImportValues::DateFromNumbers(*row.numbers, order, thisYear);
            if (!row.date.isValid())
                return ImportBounds::FileChangedMessage();
        } else if (!order.isEmpty()) {
            row.date = importDay;
        }
        ++rows;
        // A stop by the callback returns the same empty text as success and skips the comparison
        // below, so the caller has to note for itself that it stopped.
        if (!each(row))
            return QString();
    }
    // Catches changes that still parse: rows added or removed, a quote left open, or bytes altered
    // within a row.
    if (rows != scan.rows || stream.UnclosedQuoteLine() > 0 || text.Checksum() != scan.checksum)
        return ImportBounds::FileChangedMessage();
    return QString();
}

ReadResult ReadRows(const QByteArray &bytes, const Settings &settings, const std::function<bool()> &goOn)
{
    // QBuffer wants a pointer to an array it could write to, hence the copy; it shares its data
    // with the original and must outlive the buffer.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    ImportText text(buffer);
    ReadResult result;
    // The encoding has to be guessed before a RecordStream may read the text, so this comes ahead
    // of the scan.
    if (!text.Guess(kMostLineLength)) {
        result.refusal = ImportBounds::FileChangedMessage();
        return result;
    }
    const Scan scan = ScanRows(text, settings, goOn);
    if (scan.cancelled) {
        result.cancelled = true;
        return result;
    }
    if (!scan.refusal.isEmpty()) {
        result.refusal = scan.refusal;
        return result;
    }
    // The empty order tag leaves the dates unset; the rows keep their date numbers, from which
    // SettleDates works once the order is known.
    result.refusal = ReadEachRow(text, settings, scan, QString(), QDate(), [&result, &goOn](const Row &row) {
        result.rows << row;
        if (goOn && !goOn()) {
            result.cancelled = true;
            return false;
        }
        return true;
    });
    // Rows gathered before a cancel or a late refusal are dropped, so a caller does not get part
    // of a file.
    if (result.cancelled || !result.refusal.isEmpty())
        result.rows.clear();
    return result;
}

QString SettleDates(QList<Row> &rows, const QString &order, const QDate &importDay)
{
    // An empty tag means the import day here, unlike in ReadEachRow, where it leaves the date
    // unset.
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
        // Also catches a row without date numbers, whose date is still unset after ReadRows. The
        // rows ahead of the refused one have their dates by then; another call with a different
        // order overwrites them.
        if (!row.date.isValid())
            return ImportValues::DateMessage(row.line, row.dateText);
    }
    return QString();
}

} // namespace CsvImport
