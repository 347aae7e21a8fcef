/*
 * Fills a data file with its starting categories, currencies and number items, and holds the
 * single-row inserts this uses. The two seeding loops walk constant tables, turn the UTF-8
 * literals into QString and pass each row to an Add method, which builds a record for
 * InsertRecordFailsafe. Categories are linked through m_LastAddedParentCategoryID, which
 * AddCategoryToDB sets and AddDefaultCategories reads for the rows that follow. The seeding
 * methods pass false for commit, so the caller has to commit what they write. Number items differ
 * in that they are one text field of an existing row.
 */
#include "store/AppDatabase.h"

#include "store/DataHelpers.h"
#include "store/NumberPresets.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include <QRegularExpression>

namespace {

// The category type code of Accounts.Type.
constexpr int kCategoryType = 10;

// One row of the category table below. Names are not unique: "Automobile" is both a top-level
// category and a child of "Insurance", which is why a parent is linked by its id and not looked up
// by name.
struct SeedCategory
{
    const char *name;
    bool child; // hangs under the nearest top-level row above it
    // False marks income, as in the last three rows of the table.
    bool expense;
    // Set for each row by itself and not inherited: "Insurance" is false while its child "Health"
    // is true, and "Business Expense" is true while its child "Reimbursed" is false.
    bool taxRelated;
};

// Insertion order matters: a sub-category takes the last top-level row above it.
constexpr SeedCategory kSeedCategories[] = {
    {"Miscellaneous", false, true, false},
    {"Automobile", false, true, false},
    {"Fuel", true, true, false},
    {"Service", true, true, false},
    {"Bank Charge", false, true, false},
    {"Bills", false, true, false},
    {"Cable/Satellite", true, true, false},
    {"Electric", true, true, false},
    {"Garbage", true, true, false},
    {"Gas", true, true, false},
    {"Homeowners Dues", true, true, false},
    {"Internet", true, true, false},
    {"Mortgage", true, true, false},
    {"Phone", true, true, false},
    {"Rent", true, true, false},
    {"Water/Sewer", true, true, false},
    {"Newspaper", true, true, false},
    {"Business Expense", false, true, true},
    {"Non-Reimbursed", true, true, true},
    {"Reimbursed", true, true, false},
    {"Cash Withdrawal", false, true, false},
    {"Charitable Donation", false, true, true},
    {"Childcare", false, true, true},
    {"Clothing", false, true, false},
    {"Computer", false, true, false},
    {"Education", false, true, true},
    {"Entertainment", false, true, false},
    {"Food", false, true, false},
    {"Groceries", true, true, false},
    {"Dining Out", true, true, false},
    {"Gifts", false, true, false},
    {"Healthcare", false, true, true},
    {"Dental", true, true, true},
    {"Hospital", true, true, true},
    {"Physician", true, true, true},
    {"Prescriptions", true, true, true},
    {"Vision", true, true, true},
    {"Home", false, true, false},
    {"Insurance", false, true, false},
    {"Automobile", true, true, false},
    {"Health", true, true, true},
    {"Homeowners", true, true, false},
    {"Life", true, true, false},
    {"Loan", false, true, false},
    {"Payment", true, true, false},
    {"Personal Care", false, true, false},
    {"Pet Care", false, true, false},
    {"Taxes", false, true, true},
    {"Vacation", false, true, false},
    {"Other Income", false, false, true},
    {"Retirement Income", false, false, true},
    {"Salary", false, false, true},
};

// One row of the currency table below. The code point escapes become UTF-8 bytes, so these fields
// have to be read with QString::fromUtf8.
struct SeedCurrency
{
    const char *code;
    const char *name; // UTF-8
    // The symbol goes in prefix or suffix according to the side of the amount it stands on: EUR
    // has only a prefix, SEK only a suffix. JOD fills both, with "JD" before and a right-to-left
    // mark after.
    const char *prefix;
    const char *suffix;
    // Digits after the decimal point: 0 for JPY, 2 for USD, 3 for JOD.
    int decimals;
};

// Ids 1 to 73 in a new file follow this order; USD (first) is the base.
// U+200F (right-to-left mark) is "\u200F".
constexpr SeedCurrency kSeedCurrencies[] = {
    {"USD", "United States Dollar", "$", "", 2},
    {"JPY", "Japanese Yen", "\u00A5", "", 0},
    {"AUD", "Australian Dollar", "$", "", 2},
    {"BSD", "Bahamian Dollar", "B$", "", 2},
    {"BMD", "Bermudian Dollar", "BD$", "", 2},
    {"BRL", "Brazilian Real", "R$", "", 2},
    {"GBP", "British Pound", "\u00A3", "", 2},
    {"BGN", "Bulgarian Lev", "", "lv", 2},
    {"CAD", "Canadian Dollar", "$", "", 2},
    {"CLP", "Chilean Pesos", "Ch$", "", 2},
    {"CNY", "Chinese Renminbi Yuan", "Y", "", 2},
    {"CRC", "Costa Rican Colon", "", "CRC", 2},
    {"DKK", "Danish Krone", "", "kr.", 2},
    {"EGP", "Egyptian Pound", "L.E.", "", 2},
    {"EUR", "Euro", "\u20AC", "", 2},
    {"FJD", "Fijian Dollar", "FJ$", "", 2},
    {"HKD", "Hong Kong Dollar", "HK$", "", 2},
    {"ISK", "Icelandic Kr\u00F3na", "", "\u00CDkr", 2},
    {"INR", "Indian Rupee", "Rs", "", 2},
    {"IDR", "Indonesian Rupiah", "Rp", "", 2},
    {"ILS", "Israeli New Shekel", "", "NIS", 2},
    {"JMD", "Jamaican Dollar", "$", "", 2},
    {"JOD", "Jordanian Dinar", "JD", "\u200F", 3},
    {"LBP", "Lebanese Pound", "", "L.L.\u200F", 2},
    {"MYR", "Malaysian Ringgit", "RM", "", 2},
    {"MXN", "Mexican Peso", "$", "", 2},
    {"NZD", "New Zealand Dollar", "$", "", 2},
    {"KPW", "North Korean Won", "", "Wn", 2},
    {"NOK", "Norwegian Krone", "kr", "", 2},
    {"PKR", "Pakistani Rupee", "Rs.", "", 2},
    {"PHP", "Philippine Peso", "P", "", 2},
    {"RON", "Romanian Leu", "", "lei", 2},
    {"SAR", "Saudi Riyal", "SR", "\u200F", 2},
    {"SGD", "Singapore Dollar", "$", "", 2},
    {"ZAR", "South African Rand", "R", "", 2},
    {"KRW", "South Korean Won", "", "W", 0},
    {"SDD", "Sudanese Pound", "\u00A3", "", 2},
    {"TWD", "Taiwan Dollar", "$", "", 2},
    {"THB", "Thai Baht", "Bt", "", 2},
    {"TTD", "Trinidad and Tobago Dollar", "TT$", "", 2},
    {"TRY", "Turkish Lira", "", "TL", 2},
    {"VEF", "Venezuelan Bolivar", "Bs", "", 2},
    {"ZMK", "Zambian Kwacha", "ZK", "", 2},
    {"SEK", "Swedish Krona", "", "kr", 2},
    {"CHF", "Swiss Franc", "SFr.", "", 2},
    {"PEN", "Peruvian Nuevo Sol", "S/.", "", 2},
    {"PLN", "Polish Z\u0142oty", "", "z\u0142", 2},
    {"ARS", "Argentine Peso", "", "ARS", 2},
    {"NGN", "Nigerian Naira", "", "\u20A6", 2},
    {"COP", "Colombian Peso", "COL$", "", 2},
    {"GEL", "Georgian Lari", "", "Lari", 2},
    {"RUB", "Russian Ruble", "", "\u0440.", 2},
    {"AED", "U.A.E. Dirham", "", "DH", 2},
    {"VND", "Vietnam Dong", "", "VND", 2},
    {"LKR", "Sri Lankan Rupee", "Rs.", "", 2},
    {"CZK", "Czech Koruna", "", "K\u010D", 2},
    {"PYG", "Paraguayan Guarani", "", "PYG", 2},
    {"GTQ", "Guatemalan Quetzal", "Q", "", 2},
    {"LVL", "Latvian lats", "Ls", "", 2},
    {"BHD", "Bahraini dinar", "BD", "", 3},
    {"BBD", "Barbadian dollar", "Bds$", "", 2},
    {"XOF", "CFA franc (West Africa)", "XOF", "", 2},
    {"XAF", "CFA franc (Central Africa)", "XAF", "", 2},
    {"KYD", "Cayman Islands dollar", "$", "", 2},
    {"SRD", "Surinamese dollar", "$", "", 2},
    {"ANG", "Netherlands Antillean guilder", "ANG", "", 2},
    {"AWG", "Aruban florin", "AWG", "", 2},
    {"KES", "Kenyan shilling", "KSh", "", 2},
    {"HUF", "Hungarian forint", "Ft", "", 2},
    {"BDT", "Bangladeshi taka", "\u09F3", "", 2},
    {"NPR", "Nepalese rupee", "Rs.", "", 2},
    {"ALL", "Albanian lek", "", "Lek\u00EB", 2},
    {"OMR", "Omani rial", "OMR", "", 2},
};

// AddDefaultNumberItems joins these with line feeds, so an item must not contain one itself.
const char *const kSeedNumberItems[] = {"ATM", "Debit", "Deposit", "Transfer", "EFT"};

} // namespace

// Inserts one category without committing. A parentId of -1 means top level, and such a row
// becomes the parent that AddDefaultCategories gives to the child rows after it.
void AppDatabase::AddCategoryToDB(const QString &name, int parentId, bool expense, bool taxRelated)
{
    sqldb::DatabaseRecord record;
    record.setText(QStringLiteral("Name"), name);
    record.setInteger(QStringLiteral("Type"), kCategoryType);
    // For a top-level category the field is left out of the record altogether, so -1 is never
    // stored as a parent id.
    if (parentId != -1)
        record.setInteger(QStringLiteral("ParentCategoryID"), parentId);
    record.setBoolean(QStringLiteral("Expense"), expense);
    record.setBoolean(QStringLiteral("TaxRelated"), taxRelated);
    InsertRecordFailsafe(QStringLiteral("Accounts"), record, false);
    // The id has to be read straight after the insert, before another insert moves it on. Children
    // leave the member alone, so siblings share a parent: "Fuel" and "Service" both get the id of
    // "Automobile", until "Bank Charge" replaces it.
    if (parentId == -1)
        m_LastAddedParentCategoryID = static_cast<int>(LastRowId());
}

// Inserts one currency without committing. Nothing here checks that only one row is marked as
// base; the caller has to see to that.
void AppDatabase::AddCurrencyToDB(const QString &code, const QString &name, const QString &prefix,
                                  const QString &suffix, int decimals, double rate, bool base)
{
    sqldb::DatabaseRecord record;
    record.setText(QStringLiteral("Code"), code);
    record.setText(QStringLiteral("Name"), name);
    record.setText(QStringLiteral("Prefix"), prefix);
    record.setText(QStringLiteral("Suffix"), suffix);
    record.setInteger(QStringLiteral("Decimals"), decimals);
    record.setDouble(QStringLiteral("Rate"), rate);
    record.setBoolean(QStringLiteral("BaseCurrency"), base);
    InsertRecordFailsafe(QStringLiteral("Currencies"), record, false);
}

// Inserts a payee and returns its new row id, or -1 when the insert fails. Unlike the other Add
// methods it lets the caller choose whether to commit, and it turns a DatabaseException into a
// return value, so callers must test for -1 before using the id.
int AppDatabase::AddPayeeToDb(const QString &name, bool commit)
{
    sqldb::DatabaseRecord record;
    record.setText(QStringLiteral("Name"), name);
    try {
        InsertRecordFailsafe(QStringLiteral("Payees"), record, commit);
        return static_cast<int>(LastRowId());
    } catch (const DatabaseException &) {
        // The fail-safe wrapper has already shown the error by the time it throws, so nothing more
        // is reported. Other kinds of exception still reach the caller.
        return -1;
    }
}

// Inserts the seed categories in table order. The first row has to be top level, because a child
// there would take whatever id m_LastAddedParentCategoryID held from earlier work.
void AppDatabase::AddDefaultCategories()
{
    EventYield yield;
    for (const SeedCategory &seed : kSeedCategories) {
        AddCategoryToDB(QString::fromUtf8(seed.name), seed.child ? m_LastAddedParentCategoryID : -1, seed.expense,
                        seed.taxRelated);
        // Timers and repaints may run here, between two uncommitted inserts, so a handler can find
        // the table partly filled.
        yield();
    }
}

// Inserts the seed currencies in table order, each with a rate of 1.0, so real rates have to come
// from elsewhere.
void AppDatabase::AddDefaultCurrencies()
{
    EventYield yield;
    // True for one pass only, which makes the first table row the single base currency. Moving
    // another row to the top would change the base.
    bool first = true;
    for (const SeedCurrency &seed : kSeedCurrencies) {
        // Empty prefixes and suffixes are stored as empty text, not NULL.
        AddCurrencyToDB(QString::fromUtf8(seed.code), QString::fromUtf8(seed.name), QString::fromUtf8(seed.prefix),
                        QString::fromUtf8(seed.suffix), seed.decimals, 1.0, first);
        first = false;
        yield();
    }
}

// Replaces the whole stored list with the defaults, in the transaction the caller commits.
void AppDatabase::AddDefaultNumberItems()
{
    // Each item ends with a line feed, the last one too: "ATM\nDebit\nDeposit\nTransfer\nEFT\n".
    QString items;
    for (const char *item : kSeedNumberItems)
        items += QString::fromUtf8(item) + QLatin1Char('\n');

    // The list lives in the metadata row with ID 1, which is edited in place, so that row has to
    // exist before this runs.
    RecordSetPtr rs = SqlSelectFailsafe(QStringLiteral("SELECT ID, NumberItems FROM VantrelCoinquill WHERE ID = '1'"));
    DataHelpers::EditFailsafe(*rs, *this);
    rs->setField(QStringLiteral("NumberItems"), items);
    DataHelpers::UpdateFailsafe(*rs, *this, false);
}

// Reads the stored items afresh on each call and returns them as NumberPresets::StoredOrder
// arranges them.
QStringList AppDatabase::GetNumberItems()
{
    return NumberPresets::StoredOrder(NumberPresets::ReadStored(*this));
}
