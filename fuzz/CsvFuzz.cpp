// The CSV import's reading half: decoding, splitting into records, the column
// map, every amount and the dates in each order the user may confirm.
// Options line: "#csv delimiter=; date=1 number=2 payee=3 debit=4 credit=4
// memo=5 category=6 start=1 mark=, credit-word=CR" (0 is Ignore).

#include "FuzzSupport.h"

#include "importexport/engines/CsvReader.h"
#include "importexport/engines/CsvRows.h"

using FuzzSupport::Check;

namespace {

QString column(const QString &options, const char *key, int fallback)
{
    const int n = FuzzSupport::Option(options, QLatin1String(key), QString::number(fallback)).toInt();
    return n <= 0 ? QStringLiteral("Ignore") : QStringLiteral("Column %1").arg(n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [options, bytes] = FuzzSupport::SplitOptions(FuzzSupport::Bytes(data, size), "csv");

    CsvImport::ColumnMap map;
    map.date = column(options, "date", 1);
    map.number = column(options, "number", 0);
    map.payee = column(options, "payee", 2);
    map.withdrawal = column(options, "debit", 3);
    map.deposit = column(options, "credit", 3);
    map.memo = column(options, "memo", 0);
    map.category = column(options, "category", 0);
    map.creditWord = FuzzSupport::Option(options, QStringLiteral("credit-word"));
    map.creditByNumber = !map.creditWord.isEmpty();

    CsvImport::Settings settings;
    settings.delimiter = FuzzSupport::Option(options, QStringLiteral("delimiter"), QStringLiteral(","));
    settings.columnRoles = map.Roles();
    // An entry as a stored filter may hold it, outside what the popups offer.
    if (const QString raw = FuzzSupport::Option(options, QStringLiteral("role")); !raw.isEmpty()) {
        settings.columnRoles << raw;
        CsvImport::ColumnOfRole(raw);
    }
    settings.startingRow = FuzzSupport::Option(options, QStringLiteral("start"), QStringLiteral("1")).toInt();
    settings.oneAmountColumn = map.OneAmountColumn();
    settings.creditByNumber = map.creditByNumber;
    settings.creditWord = map.creditWord;
    settings.fallbackDecimalMark =
        FuzzSupport::Option(options, QStringLiteral("mark"), QStringLiteral(".")) == QLatin1String(",") ? u',' : u'.';

    // The reader on its own, as the assistant's preview uses it.
    const QChar delimiter = CsvReader::DelimiterFromText(settings.delimiter);
    if (!delimiter.isNull()) {
        int unclosed = 0;
        const QList<CsvReader::Record> records = CsvReader::ParseText(CsvReader::DecodeText(bytes), delimiter, &unclosed);
        int previous = 0;
        for (const CsvReader::Record &record : records) {
            Check(record.line > previous, "records in line order");
            previous = record.line;
            record.isBlank();
        }
        Check(unclosed >= 0, "unclosed quote line");
    }

    // The assistant never imports with a map it refuses.
    if (!CsvImport::CheckColumnMap(map).isEmpty())
        return 0;
    int rowsBetween = 0;
    CsvImport::ReadResult read = CsvImport::ReadRows(bytes, settings, [&rowsBetween] {
        ++rowsBetween;
        return true;
    });
    Check(read.refusal.isEmpty() != read.rows.isEmpty(), "a refusal comes with no rows, rows with no refusal",
          read.refusal);
    if (!read.refusal.isEmpty())
        return 0;
    Check(!read.cancelled, "a reading nobody cancels is never cancelled");
    Check(rowsBetween >= read.rows.size(), "goOn runs at least once a row");

    const QDate importDay(2026, 12, 17);
    for (const QString &tag : {QStringLiteral("mmddyy"), QStringLiteral("ddmmyy"), QStringLiteral("yymmdd"),
                               QStringLiteral("today")}) {
        QList<CsvImport::Row> rows = read.rows;
        const QString refusal = CsvImport::SettleDates(rows, tag, importDay);
        if (refusal.isEmpty()) {
            for (const CsvImport::Row &row : rows)
                Check(row.date.isValid(), "every row dated after the dates settled");
        }
    }
    return 0;
}
