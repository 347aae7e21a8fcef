#pragma once

#include "core/Money.h"
#include "importexport/engines/ImportValues.h"
#include "investments/InvestmentMath.h"

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

// A QIF file as the import reads it, before anything is stored: its lists,
// its registers and their records with every amount and date read. Headless,
// so the whole reading can be checked (and fuzzed) without a data file.
class ImportText;

namespace QifRecords {

constexpr int kBank = 0;
constexpr int kOtherAsset = 4;
constexpr int kOtherLiability = 5;
constexpr int kInvestment = 6;

// The action codes an investment record is stored with.
using enum InvestmentMath::Action;

struct Split
{
    int line = 0;
    QString category;
    QString memo;
    QString amountText;
    int amountLine = 0;
    Money amount;
};

struct Record
{
    int line = 0; // where the record begins
    QString dateText;
    int dateLine = 0;
    std::optional<ImportValues::DateNumbers> numbers;
    QDate date;
    QString number; // check number, or the action word of an investment record
    QString payee;
    QString memo;
    QString category;
    QString amountText;
    int amountLine = 0;
    QString otherAmountText; // U: the same amount as T in newer files
    int otherAmountLine = 0;
    Money amount;
    bool cleared = false;
    QList<Split> splits;
    bool splitOpen = false;
    QString security;
    QString priceText, quantityText, commissionText;
    int priceLine = 0, quantityLine = 0, commissionLine = 0;
    Money price, quantity, commission;

    bool isEmpty() const
    {
        return dateText.isEmpty() && number.isEmpty() && payee.isEmpty() && memo.isEmpty() && category.isEmpty() &&
               amountText.isEmpty() && otherAmountText.isEmpty() && !cleared && splits.isEmpty() &&
               security.isEmpty() && priceText.isEmpty() && quantityText.isEmpty() && commissionText.isEmpty();
    }
    bool hasDate() const { return !dateText.trimmed().isEmpty(); }
};

struct Register
{
    int line = 0;         // the header's line, or the first record's
    int kind = -1;        // kBank or kInvestment; -1 when no header says (records before any header)
    int account = -1;     // index into Parsed::accounts, -1 when no account record stands before it
    // A deque: records never move once read, and a large register grows
    // without copying what it holds. Empty when a sink took the records.
    std::deque<Record> records;
    int recordCount = 0;     // the records read, kept or handed on
    int firstRecordLine = 0; // the line of the first of them
};

struct AccountRecord
{
    int line = 0;
    QString name;
    int type = kBank;
    bool typeGiven = false;
    QString notes;
};

struct CategoryRecord
{
    QString path;
    bool expense = true;
};

struct SecurityRecord
{
    QString name;
    QString symbol;
};

struct Parsed
{
    QList<CategoryRecord> categories;
    QList<SecurityRecord> securities;
    QList<AccountRecord> accounts;
    QList<Register> registers;
    // The line of the file's last record when it lacks its closing "^" (it
    // is kept in its register); 0 when the file ends with a whole record.
    int unendedLastRecordLine = 0;
};

// The account types the words of "T" lines and "!Type:" headers name;
// -1 for a word that names none. Other programs write "Oth A" and "Oth L".
int accountTypeOfWord(const QString &word);
// A category text as the file writes it, without its class ("Groceries/Business"
// is Groceries) and with "Category|[Account]" read as the account. With
// isCategory, a text whose "/" belongs to a category's name (the whole text,
// or the text before a later "/", names one) keeps it.
QString categoryOf(const QString &text);
QString categoryOf(const QString &text, const std::function<bool(const QString &)> &isCategory);
// "[Name]": the category names an account.
bool namesAccount(const QString &category);
QString accountNameOf(const QString &category);

// The lists and registers of the file's text. Reading never fails: lines it
// does not know are passed over; the values are read by ReadValues.
Parsed ReadText(const QString &text);

// Takes each record of a register as it is read (the register's index in
// Parsed::registers), instead of the register keeping it.
using RecordSink = std::function<void(int reg, Record &record)>;
// The lists and registers of a file read piece by piece, each record handed
// to sink as soon as it is whole; the registers keep none of them.
Parsed ReadText(ImportText &text, const RecordSink &sink);

// Reads the amounts of one record with the file's decimal mark, the numbers
// of its date and the checks ReadValues makes. Returns the refusal, or an
// empty text.
QString ReadRecordValues(Record &record, QChar mark);
// Adds the record's values that can decide the decimal mark (T, U, $).
void AddAmountsToDecision(const Record &record, ImportValues::DecimalMarkDecision &decision);

// Reads every amount of the records with one decimal mark for the file, and
// the numbers of every date. Returns the refusal the user is shown (the line
// named), or an empty text when every value reads.
QString ReadValues(Parsed &parsed, QChar fallbackDecimalMark);

// ---------------------------------------------------------------------------
// Investment action words

enum class Cash
{
    Trade,      // the sign rule of buys, sells and dividends
    BySign,     // "Cash": the amount's sign says which way
    In,         // money comes into the account
    Out,        // money leaves it
    Income,     // income; with a transfer account it goes there
    Expense,    // an expense; with a transfer account it is paid from there
    SharesOnly, // shares move, cash does not
};

struct ActionWord
{
    int code;
    Cash cash;
};

// The action word of an investment record (letter case and blanks ignored);
// nothing for a word the import does not know.
std::optional<ActionWord> actionOfWord(const QString &word);

// The action and the signed amount an investment record is stored with. The
// amount goes to Deposit when positive; a row with a transfer account moves
// the negated amount in that account.
struct Signed
{
    int code;
    Money amount;
    bool keepsTransfer;
};
Signed signRecord(const ActionWord &action, Money amount, bool transfer);

// A buy's or sell's total when the record gives none: shares times price,
// with the commission added to a buy and taken off a sale. Nothing when the
// total is past the largest amount an import reads (thirteen whole digits).
std::optional<Money> TradeTotal(const ActionWord &action, Money quantity, Money price, Money commission);
// Whether a record's amount is the trade total of its shares and price.
bool HasTradeTotal(const ActionWord &action, const Record &record);

} // namespace QifRecords
