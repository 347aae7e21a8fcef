// The QIF import's reading half: headers, lists, registers and records,
// every amount with the file's decimal mark, the dates in each order, and
// what each investment record's action word and amount mean.
// Options line: "#qif mark=," (the fallback decimal mark).

#include "FuzzSupport.h"

#include "importexport/engines/CsvReader.h"
#include "importexport/engines/ImportValues.h"
#include "importexport/engines/QifRecords.h"

using FuzzSupport::Check;
using namespace QifRecords;

// Reading goes in two steps. ReadText sorts the text into accounts, registers, categories and
// records, and ReadValues then fills in the dates and amounts of those same records. The first
// checks hold for any text, the later ones only once the values were read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [options, bytes] = FuzzSupport::SplitOptions(FuzzSupport::Bytes(data, size), "qif");
    // Only "mark=," selects the comma. Any other value, such as "mark=;", gives the point.
    const QChar mark =
        FuzzSupport::Option(options, QStringLiteral("mark"), QStringLiteral(".")) == QLatin1String(",") ? u',' : u'.';

    Parsed parsed = ReadText(CsvReader::DecodeText(bytes));
    for (const Register &reg : parsed.registers) {
        Check(reg.account < parsed.accounts.size(), "a register's account is one of the list");
        Check(reg.kind == -1 || reg.kind == kBank || reg.kind == kInvestment, "register kind");
        for (const Record &r : reg.records)
            Check(r.line >= 1 && !r.isEmpty(), "stored records are not empty");
    }
    for (const CategoryRecord &category : parsed.categories)
        Check(!category.path.isEmpty(), "categories have a path");

    // A non-empty text is the reason for a refusal. That is a proper outcome for a damaged file,
    // but the values may then be incomplete, so the checks below are skipped.
    const QString refusal = ReadValues(parsed, mark);
    if (!refusal.isEmpty())
        return 0;

    for (const Register &reg : parsed.registers) {
        for (const Record &r : reg.records) {
            // This must come before the loop below, which dereferences the numbers.
            Check(r.hasDate() && r.numbers.has_value(), "a read record has its date's numbers");
            // The same numbers are tried in each order, including orders in which they make no
            // real date.
            for (const QString &tag : {ImportValues::kTagMonthDayYear, ImportValues::kTagDayMonthYear,
                                       ImportValues::kTagYearMonthDay})
                ImportValues::DateFromNumbers(*r.numbers, tag);
            ImportValues::DateReadings(*r.numbers);

            const QString category = categoryOf(r.category);
            const bool transfer = namesAccount(category);
            if (transfer)
                accountNameOf(category);
            qint64 splitTotal = 0; // as the import adds splits up per transfer account
            for (const Split &split : r.splits) {
                if (namesAccount(split.category))
                    accountNameOf(split.category);
                // Absolute values are added, so splits of 5 and -5 count as 10 and cannot cancel
                // out. The limit is tested after each split, in raw units.
                splitTotal += split.amount.abs().raw();
                Check(splitTotal < 100000000000000000, "the splits of a read record add up within an amount");
            }
            // The register's kind is not asked, so a bank record whose number happens to be an
            // action word goes through here too.
            if (const std::optional<ActionWord> action = actionOfWord(r.number)) {
                Money amount = r.amount;
                // For these trades the amount is worked out from quantity, price and commission
                // and replaces the one in the record. ReadValues has to refuse a file whose total
                // does not fit, so a missing total here is a broken promise.
                if (HasTradeTotal(*action, r)) {
                    const std::optional<Money> total = TradeTotal(*action, r.quantity, r.price, r.commission);
                    Check(total.has_value(), "the reading refuses a trade total that does not fit");
                    amount = *total;
                }
                signRecord(*action, amount, transfer);
            }
        }
    }
    return 0;
}
