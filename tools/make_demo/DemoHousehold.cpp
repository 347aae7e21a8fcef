/*
 * Fills a data file with the rows of an invented household, one insert at a time. Write drives it:
 * it looks up currencies and categories, creates the accounts, then walks through April and May
 * 2012 day by day and ends with one-off entries, reminders, a budget and a saved report. Writer
 * turns each call into table rows and keeps the name-to-ID maps, while Dice supplies the varying
 * amounts and choices. The order matters, because each ID must exist before a later row refers to
 * it. Categories live in the Accounts table too, so one CategoryID column serves both spending and
 * transfers.
 */
#include "DemoHousehold.h"

#include "store/AppDatabase.h"

#include <QDate>
#include <QHash>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

// These numbers go straight into Accounts.Type, so they must not be renumbered. Categories share
// that table under Type 10, outside this list.
enum AccountType { Bank = 0, CreditCard = 1, Cash = 2, Loan = 3, OtherAsset = 4, OtherLiability = 5, Investment = 6 };
// Stored as numbers in the Status and Status2 columns of transactions and in the Status of split
// lines.
enum Status { Uncleared = 0, Cleared = 1, Reconciled = 2 };

// A fixed generator, so every build writes the same file.
class Dice
{
public:
    // Each call advances the shared state, so adding, removing or moving a draw changes the
    // amounts and choices that follow it.
    double next()
    {
        // The multiplication is meant to overflow: unsigned 64-bit arithmetic wraps modulo 2^64,
        // which is well defined in C++.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the upper 53 bits, as many as a double holds exactly, and drops the low
        // ones, which are the least random in this kind of generator. Dividing by 2^53 gives a
        // value from 0 up to, but not including, 1.
        return double(m_state >> 11) / double(1ULL << 53);
    }
    // Uses up one draw whatever the outcome. With p = 0.4, about two calls in five return true.
    bool chance(double p) { return next() < p; }
    // An amount between low and high, in cents.
    double amount(double low, double high) { return qRound((low + (high - low) * next()) * 100.0) / 100.0; }
    // Returns an index from 0 to count - 1; count must be positive. With count 5, a draw of 0.5
    // gives 2.5 and so index 2. The remainder keeps the index in range even if the product were
    // rounded up to count.
    int pick(int count) { return int(next() * count) % count; }

private:
    // The fixed starting point of the sequence. Another value gives different amounts and a
    // different choice of shops and days throughout.
    std::uint64_t m_state = 20120401;
};

// Hides the table layout from Write. It holds only a reference to the database, which must outlive
// it, and its maps know just the categories loaded and the payees created through this object.
class Writer
{
public:
    explicit Writer(AppDatabase &db)
        : m_db(db)
    {
    }

    // Must run before the first call of category(), which only reads the map filled here.
    void categories()
    {
        m_db.AddDefaultCategories();
        // Type 10 marks the rows of Accounts that are categories.
        RecordSetPtr rs = m_db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type = 10"));
        std::vector<int> ids;
        // The IDs are gathered first and the record set is released before the names are
        // generated, so no select is still open while GenerateCategoryName works on the same
        // database.
        for (; !rs->eof(); rs->moveNext())
            ids.push_back(rs->field(QStringLiteral("ID")).integerValue());
        rs.reset();
        for (int id : ids)
            m_categories.insert(m_db.GenerateCategoryName(id), id);
    }

    // Finds a category by its full path, with a colon between parent and child, as in
    // "Food:Groceries". The spelling must match the generated name exactly.
    int category(const char *path) const
    {
        // An unknown path gives -1, which the assertion catches in builds that have assertions
        // enabled.
        const int id = m_categories.value(QString::fromUtf8(path), -1);
        Q_ASSERT(id > 0);
        return id;
    }

    // The code must already have a row in Currencies; the ID comes from the first match.
    int currency(const char *code)
    {
        RecordSetPtr rs = m_db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE Code = ?"),
                                                 {QString::fromUtf8(code)});
        return rs->field(QStringLiteral("ID")).integerValue();
    }

    // Returns the new row's ID for use as an owner or a transfer target. A negative initial
    // balance is money owed, as with -1120.40 on the credit card.
    int account(const char *name, int type, double initial, int currencyId, const char *lastFour = "",
                bool closed = false)
    {
        sqldb::DatabaseRecord row;
        row.setText(QStringLiteral("Name"), QString::fromUtf8(name));
        row.setInteger(QStringLiteral("Type"), type);
        row.setText(QStringLiteral("LastFourDigits"), QString::fromUtf8(lastFour));
        row.setDouble(QStringLiteral("InitialBalance"), initial);
        row.setInteger(QStringLiteral("CurrencyID"), currencyId);
        row.setBoolean(QStringLiteral("Closed"), closed);
        // Loans and other assets stay out of the cash flow; the remaining types, other liabilities
        // included, are part of it.
        row.setBoolean(QStringLiteral("IncludeInCashFlow"), type != Loan && type != OtherAsset);
        m_db.InsertRecordFailsafe(QStringLiteral("Accounts"), row, false);
        // Has to be read straight after the insert, since another insert would replace the value.
        return int(m_db.LastRowId());
    }

    // Creates a payee at first use and returns the same ID for the same name afterwards, so a shop
    // visited ten times still has one row. Names are compared exactly, including case.
    int payee(const char *name)
    {
        const QString text = QString::fromUtf8(name);
        const auto found = m_payees.constFind(text);
        if (found != m_payees.constEnd())
            return *found;
        sqldb::DatabaseRecord row;
        row.setText(QStringLiteral("Name"), text);
        m_db.InsertRecordFailsafe(QStringLiteral("Payees"), row, false);
        const int id = int(m_db.LastRowId());
        m_payees.insert(text, id);
        return id;
    }

    // One part of a split. The amounts of all lines must add up to the owner's amount; nothing
    // here checks it.
    struct Line
    {
        int category;      // a category, or an account for a transfer line
        double amount;     // negative for money going out of the owner account
        const char *memo = "";
    };

    // One transaction of the owner account. amount is signed: negative is a
    // withdrawal. target is a category or, for a transfer, the other account;
    // a transaction with lines has no target of its own.
    int transaction(int owner, const QDate &date, const char *payeeName, std::optional<int> target, double amount,
                    int status, const char *memo = "", const char *number = "", std::optional<double> rate = {},
                    const std::vector<Line> &lines = {})
    {
        // The row is built completely before the insert. The split lines follow it because they
        // need the new transaction's ID.
        sqldb::DatabaseRecord row;
        row.setInteger(QStringLiteral("AccountID"), owner);
        row.setDate(QStringLiteral("TransactionDate"), date);
        row.setText(QStringLiteral("Number"), QString::fromUtf8(number));
        // A null or empty name means no payee: no Payees row is made and PayeeID is left out. The
        // monthly transfer to savings uses this.
        const int payeeId = payeeName && *payeeName ? payee(payeeName) : -1;
        if (payeeId != -1)
            row.setInteger(QStringLiteral("PayeeID"), payeeId);
        // An account ID here makes the row a transfer, a category ID makes it spending or income.
        // NULL is for split transactions, whose lines carry the targets.
        if (target)
            row.setInteger(QStringLiteral("CategoryID"), *target);
        else
            row.setNull(QStringLiteral("CategoryID"));
        setAmount(row, amount);
        row.setText(QStringLiteral("Memo"), QString::fromUtf8(memo));
        row.setInteger(QStringLiteral("Status"), status);
        // Status2 is never written as Reconciled: such a transaction gets Cleared here, and the
        // other states are copied unchanged.
        row.setInteger(QStringLiteral("Status2"), status == Reconciled ? Cleared : status);
        // Only a transfer between currencies passes a rate. The others store NULL, not 1.
        if (rate)
            row.setDouble(QStringLiteral("Rate"), *rate);
        else
            row.setNull(QStringLiteral("Rate"));
        row.setBoolean(QStringLiteral("InvestmentTransaction"), false);
        m_db.InsertRecordFailsafe(QStringLiteral("Transactions"), row, false);
        const int id = int(m_db.LastRowId());
        for (const Line &line : lines)
            splitLine(QStringLiteral("TransactionID"), id, line, status);
        // As the form does on Record: the payee's category is offered next time.
        if (payeeId != -1 && target)
            m_db.SaveLastPayeeCategoryToDb(payeeId, *target);
        // Counts transactions only; split lines and reminders do not add to it.
        ++m_transactions;
        return id;
    }

    // Serves transactions and reminders alike: ownerColumn is "TransactionID" or "ReminderID" and
    // decides which parent the line belongs to. The line takes the status it is given, so callers
    // pass the parent's.
    void splitLine(const QString &ownerColumn, int ownerId, const Line &line, int status)
    {
        sqldb::DatabaseRecord row;
        row.setInteger(ownerColumn, ownerId);
        row.setInteger(QStringLiteral("CategoryID"), line.category);
        setAmount(row, line.amount);
        row.setText(QStringLiteral("Memo"), QString::fromUtf8(line.memo));
        row.setNull(QStringLiteral("Rate"));
        row.setInteger(QStringLiteral("Status"), status);
        m_db.InsertRecordFailsafe(QStringLiteral("Splits"), row, false);
    }

    // The defaults describe a bill, so most callers set only the date, account, payee, target and
    // amount. The amount is signed as in a transaction. When transaction is false, account, payee,
    // target and amount are ignored.
    struct Reminder
    {
        const char *description;
        QDate date;
        bool transaction = true;
        int account = 0;
        const char *payee = "";
        std::optional<int> target;
        double amount = 0.0;
        const char *repeat = "1,2";
        const char *memo = "";
        std::vector<Line> lines;
    };

    void reminder(const Reminder &r)
    {
        sqldb::DatabaseRecord row;
        row.setText(QStringLiteral("Description"), QString::fromUtf8(r.description));
        row.setDate(QStringLiteral("ReminderDate"), r.date);
        row.setBoolean(QStringLiteral("TransactionReminder"), r.transaction);
        // A plain note gets none of the account, payee, category or amount columns. A transaction
        // reminder must name a payee, because the empty name is not skipped here as it is in
        // transaction().
        if (r.transaction) {
            row.setInteger(QStringLiteral("AccountID"), r.account);
            row.setInteger(QStringLiteral("PayeeID"), payee(r.payee));
            if (r.target)
                row.setInteger(QStringLiteral("CategoryID"), *r.target);
            else
                row.setNull(QStringLiteral("CategoryID"));
            // With lines present this is the total, and the lines split it up.
            setAmount(row, r.amount);
        }
        row.setText(QStringLiteral("Memo"), QString::fromUtf8(r.memo));
        row.setText(QStringLiteral("Repeat"), QString::fromUtf8(r.repeat));
        row.setNull(QStringLiteral("EndDate"));
        // Recording stays with the user; the reminder only offers the transaction.
        row.setBoolean(QStringLiteral("AutoRecord"), false);
        row.setText(QStringLiteral("Number"), QString());
        row.setBoolean(QStringLiteral("NoRecord"), false);
        m_db.InsertRecordFailsafe(QStringLiteral("Reminders"), row, false);
        const int id = int(m_db.LastRowId());
        for (const Line &line : r.lines)
            splitLine(QStringLiteral("ReminderID"), id, line, Uncleared);
    }

    int transactionCount() const { return m_transactions; }

private:
    // Turns the sign into a column: -35.00 is stored as Withdrawal 35.00, and 812.00 as Deposit
    // 812.00. Zero counts as a deposit.
    static void setAmount(sqldb::DatabaseRecord &row, double amount)
    {
        // Only one of the two columns holds a value; the other stays NULL.
        if (amount < 0) {
            row.setDouble(QStringLiteral("Withdrawal"), -amount);
            row.setNull(QStringLiteral("Deposit"));
        } else {
            row.setNull(QStringLiteral("Withdrawal"));
            row.setDouble(QStringLiteral("Deposit"), amount);
        }
    }

    AppDatabase &m_db;
    QHash<QString, int> m_categories;
    // Payee name to Payees ID, so that a repeated name needs no query.
    QHash<QString, int> m_payees;
    int m_transactions = 0;
};

// April is reconciled against the bank statement, the start of May cleared,
// the last days still outstanding.
int statusOn(const QDate &date)
{
    // Only the month is tested, so dates are expected to lie in April or May.
    if (date.month() == 4)
        return Reconciled;
    // 20 May is still Cleared, 21 May is Uncleared.
    return date.day() <= 20 ? Cleared : Uncleared;
}

} // namespace

namespace DemoHousehold {

void Write(AppDatabase &db)
{
    Writer w(db);
    Dice dice;
    // Comes first because each category() call below reads the map it fills.
    w.categories();

    const int usd = w.currency("USD");
    const int eur = w.currency("EUR");
    // Dollars are the base currency; the euro stands at 0.76 to the dollar.
    db.SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = ? WHERE ID = ?"), {0.76, eur}, false);

    const int checking = w.account("Joint Checking", Bank, 3250.00, usd, "4417");
    const int savings = w.account("Online Savings", Bank, 12400.00, usd, "9902");
    const int euro = w.account("Euro Account", Bank, 1850.00, eur, "0318");
    // The opening debt of 1120.40 is exactly what the card payment of 25 April pays off.
    const int visa = w.account("Visa Rewards", CreditCard, -1120.40, usd, "8841");
    // Created closed, with 86.15 owing; the transfer of 10 April further down brings it to zero.
    const int storeCard = w.account("Department Store Card", CreditCard, -86.15, usd, "", true);
    const int wallet = w.account("Wallet", Cash, 120.00, usd);
    const int mortgage = w.account("Mortgage", Loan, -182500.00, usd);
    const int carLoan = w.account("Car Loan", Loan, -9800.00, usd);
    const int house = w.account("House", OtherAsset, 265000.00, usd);
    w.account("Family Loan to Sam", OtherLiability, -1500.00, usd);
    const int retirement = w.account("Retirement 401(k)", Investment, 48250.00, usd);
    // The house has only its opening value; no transaction refers to it.
    Q_UNUSED(house);

    const int groceries = w.category("Food:Groceries");
    const int dining = w.category("Food:Dining Out");
    const int fuel = w.category("Automobile:Fuel");
    const int service = w.category("Automobile:Service");
    const int electric = w.category("Bills:Electric");
    const int water = w.category("Bills:Water/Sewer");
    const int internet = w.category("Bills:Internet");
    const int phone = w.category("Bills:Phone");
    const int cable = w.category("Bills:Cable/Satellite");
    const int mortgageInterest = w.category("Bills:Mortgage");
    const int homeInsurance = w.category("Insurance:Homeowners");
    const int healthInsurance = w.category("Insurance:Health");
    const int salary = w.category("Salary");
    const int taxes = w.category("Taxes");
    const int clothing = w.category("Clothing");
    const int entertainment = w.category("Entertainment");
    const int gifts = w.category("Gifts");
    const int petCare = w.category("Pet Care");
    const int personalCare = w.category("Personal Care");
    const int physician = w.category("Healthcare:Physician");
    const int prescriptions = w.category("Healthcare:Prescriptions");
    const int vacation = w.category("Vacation");
    const int charity = w.category("Charitable Donation");
    const int bankCharge = w.category("Bank Charge");
    const int otherIncome = w.category("Other Income");
    const int childcare = w.category("Childcare");
    const int home = w.category("Home");

    const char *grocers[] = {"Green Valley Market", "FreshWay Foods", "Corner Grocer", "Costwise Warehouse"};
    const char *restaurants[] = {"Luigi's Trattoria", "Taco Loco", "The Noodle House", "Harbor Grill", "Sunny Side Diner"};
    const char *stations[] = {"QuickFuel", "Shell Station", "Route 9 Gas"};
    const char *shops[] = {"Maple Street Outfitters", "BookNook", "Hardware Haven", "PetPals", "City Pharmacy"};

    int checkNumber = 1041;
    // Hands out consecutive cheque numbers as C strings. The static array keeps the text alive
    // after the return, but only until the next call, so use each result at once; transaction()
    // copies it into a QString.
    auto nextCheck = [&checkNumber]() {
        static QByteArray text;
        text = QByteArray::number(checkNumber++);
        return text.constData();
    };

    // Covers 61 days, both ends included. The order of the blocks decides the order of the rows
    // and of the random draws.
    for (QDate day(2012, 4, 1); day <= QDate(2012, 5, 31); day = day.addDays(1)) {
        const int status = statusOn(day);
        // Qt counts Monday as 1 and Sunday as 7.
        const bool weekday = day.dayOfWeek() <= 5;

        // Two pay cheques a month, split into gross pay, taxes, insurance and
        // the 401(k) contribution, which is a transfer line.
        if (day.day() == 1 || day.day() == 15) {
            // The lines add up to the net pay: 4100.00 - 902.00 - 154.80 - 200.00 = 2843.20.
            // Change one figure and the total has to follow.
            w.transaction(checking, day, "Brightline Engineering", std::nullopt, 2843.20, status, "Pay cheque", "",
                          {},
                          {{salary, 4100.00, "Gross pay"},
                           {taxes, -902.00, "Withholding"},
                           {healthInsurance, -154.80, "Health plan"},
                           {retirement, -200.00, "401(k) contribution"}});
        }
        if (day.day() == 5) {
            w.transaction(checking, day, "Riverside Elementary", childcare, -120.00, status, "After-school care",
                          nextCheck());
        }
        if (day.day() == 20) {
            // The second earner's month: 2250.00 - 490.00 - 150.00 = 1610.00.
            w.transaction(checking, day, "Westfield Clinic", std::nullopt, 1610.00, status, "Pay cheque", "", {},
                          {{salary, 2250.00, "Gross pay"}, {taxes, -490.00, "Withholding"},
                           {retirement, -150.00, "401(k) contribution"}});
        }

        // Mortgage: principal to the loan, interest and the insurance escrow.
        if (day.day() == 2) {
            // Principal and interest together stay at 1340.00, so a larger principal means less
            // interest: 410.62 leaves 929.38 in April, 412.37 leaves 927.63 in May. With 300.00 of
            // escrow both months come to 1640.00.
            const double principal = day.month() == 4 ? 410.62 : 412.37;
            w.transaction(checking, day, "First Federal Mortgage", std::nullopt, -1640.00, status, "", nextCheck(),
                          {},
                          {{mortgage, -principal, "Principal"},
                           {mortgageInterest, -(1340.00 - principal), "Interest"},
                           {homeInsurance, -300.00, "Escrow"}});
        }
        // The target is the loan account, so this is a transfer that reduces the debt, not an
        // expense.
        if (day.day() == 28)
            w.transaction(checking, day, "Metro Auto Finance", carLoan, -385.00, status, "Car payment");
        if (day.day() == 16)
            w.transaction(checking, day, "", savings, -500.00, status, "Monthly savings");
        if (day.day() == 25) {
            w.transaction(checking, day, "Visa Rewards", visa, day.month() == 4 ? -1120.40 : -1486.25, status,
                          "Card payment");
        }
        // April's interest is a split with a single line, while May's below is a plain category
        // entry.
        if (day.day() == 30 && day.month() == 4)
            w.transaction(savings, day, "Online Savings", std::nullopt, 9.84, status, "Interest", "", {},
                          {{otherIncome, 9.84, "Interest"}});
        // Only May has a 31st within the range, so this runs once.
        if (day.day() == 31)
            w.transaction(savings, day, "Online Savings", otherIncome, 10.21, status, "Interest");

        // Bills.
        if (day.day() == 8)
            w.transaction(checking, day, "City Power & Light", electric, -dice.amount(82, 124), status, "",
                          nextCheck());
        if (day.day() == 12)
            w.transaction(checking, day, "County Water District", water, -dice.amount(38, 52), status);
        if (day.day() == 18)
            w.transaction(visa, day, "Skyline Internet", internet, -59.99, status);
        if (day.day() == 21)
            w.transaction(visa, day, "Nova Mobile", phone, -dice.amount(88, 104), status);
        if (day.day() == 22)
            w.transaction(visa, day, "StarView TV", cable, -64.50, status);
        if (day.day() == 3)
            w.transaction(checking, day, "Community Bank", bankCharge, -4.95, status, "Monthly service fee");

        // Cash from the machine, spent on coffee and small things.
        if (day.dayOfWeek() == 1 || day.dayOfWeek() == 4)
            w.transaction(checking, day, "ATM", wallet, -(dice.chance(0.5) ? 60.00 : 40.00), status, "", "ATM");
        // The draw is made on each day of the loop; only the threshold differs between weekdays
        // and weekends.
        if (dice.chance(weekday ? 0.9 : 0.4))
            w.transaction(wallet, day, "Bean There Coffee", dining, -dice.amount(3.25, 8.90), status);
        // On weekends the test stops at the first condition and no number is drawn. Swapping the
        // two conditions would shift the rest of the sequence.
        if (weekday && dice.chance(0.45))
            w.transaction(checking, day, "Deli Express", dining, -dice.amount(7.50, 14.80), status, "Lunch", "Debit");
        if (weekday && dice.chance(0.35))
            w.transaction(wallet, day, "Main Street News", entertainment, -dice.amount(1.50, 6.50), status);
        if (dice.chance(0.4))
            w.transaction(wallet, day, "Farmers Market", groceries, -dice.amount(6, 24), status);

        // Everyday spending, mostly on the card.
        if (dice.chance(0.6)) {
            // About two of three shopping trips go on the card, the others come out of checking.
            const bool card = dice.chance(0.65);
            w.transaction(card ? visa : checking, day, grocers[dice.pick(4)], groceries, -dice.amount(24, 168),
                          status);
        }
        // Friday to Sunday count as evenings out. The argument of pick() must equal the number of
        // restaurants, and likewise for grocers and stations.
        if (dice.chance(day.dayOfWeek() >= 5 ? 0.7 : 0.25))
            w.transaction(visa, day, restaurants[dice.pick(5)], dining, -dice.amount(16, 92), status);
        if (dice.chance(0.3))
            w.transaction(visa, day, stations[dice.pick(3)], fuel, -dice.amount(36, 64), status);
        if (dice.chance(0.3)) {
            // One index picks both the shop and its category, so the two arrays must keep the same
            // order: index 3 is PetPals with pet care, index 4 City Pharmacy with prescriptions.
            const int shop = dice.pick(5);
            const int categories[] = {clothing, entertainment, home, petCare, prescriptions};
            w.transaction(visa, day, shops[shop], categories[shop], -dice.amount(12, 120), status);
        }
        if (day.dayOfWeek() == 6 && dice.chance(0.5))
            w.transaction(visa, day, "Cineplex 8", entertainment, -dice.amount(24, 46), status);
        if (day.dayOfWeek() == 7 && dice.chance(0.4))
            w.transaction(wallet, day, "St. Mark's Church", charity, -20.00, status);

        // One supermarket trip that is split between food and the house.
        if (day.dayOfWeek() == 6 && day.day() > 7 && day.day() < 15) {
            // The days 8 to 14 hold exactly one Saturday in each month, here 14 April and 12 May.
            // Both parts are drawn before the call, so the total is the sum of its lines.
            const double food = dice.amount(70, 130);
            const double household = dice.amount(18, 45);
            w.transaction(visa, day, "Costwise Warehouse", std::nullopt, -(food + household), status, "", "", {},
                          {{groceries, -food, "Food"}, {home, -household, "Cleaning and paper goods"}});
        }
    }

    // Odd ones out.
    w.transaction(visa, QDate(2012, 4, 14), "Quick Lube", service, -49.95, Reconciled, "Oil change");
    // The loop writes three cheques a month and uses 1041 to 1046, so 1052 does not repeat a
    // number. The statuses in this block are typed by hand and follow the same dates as
    // statusOn().
    w.transaction(checking, QDate(2012, 4, 19), "Dr. Alvarez", physician, -35.00, Reconciled, "Co-pay", "1052");
    w.transaction(visa, QDate(2012, 5, 6), "Hair Studio", personalCare, -58.00, Cleared);
    w.transaction(visa, QDate(2012, 5, 12), "BookNook", gifts, -42.17, Cleared, "Mother's Day");
    // A positive amount on a tax category: a deposit that offsets the tax withheld.
    w.transaction(checking, QDate(2012, 4, 27), "Federal Tax Refund", taxes, 812.00, Reconciled, "2011 refund");
    // Entered from the store card's side, so the positive amount pays into the card and the money
    // comes from checking.
    w.transaction(storeCard, QDate(2012, 4, 10), "Joint Checking", checking, 86.15, Reconciled, "Paid off and closed");

    // A spring trip paid from the euro account, funded from checking at the
    // day's rate: 1,300 dollars arrive as 988 euros.
    w.transaction(checking, QDate(2012, 5, 2), "", euro, -1300.00, Cleared, "Funds for the trip", "", 0.76);
    // Amounts of the euro account are in euros and need no rate, since the target is a category
    // and not an account in another currency.
    w.transaction(euro, QDate(2012, 5, 9), "Hotel Miradouro", vacation, -412.00, Cleared, "Lisbon, 3 nights");
    w.transaction(euro, QDate(2012, 5, 10), "Tasca do Chico", dining, -64.50, Cleared);
    w.transaction(euro, QDate(2012, 5, 11), "CP Comboios", vacation, -38.60, Cleared, "Train to Sintra");
    w.transaction(euro, QDate(2012, 5, 12), "Pastelaria Belem", dining, -18.40, Cleared);
    w.transaction(euro, QDate(2012, 5, 13), "El Corte Ingles", std::nullopt, -136.80, Cleared, "", "", {},
                  {{clothing, -96.80, "Jacket"}, {gifts, -40.00, "Souvenirs"}});
    w.transaction(euro, QDate(2012, 4, 30), "Apartment rental", otherIncome, 650.00, Reconciled, "April rent");
    w.transaction(euro, QDate(2012, 5, 31), "Apartment rental", otherIncome, 650.00, Uncleared, "May rent");

    // Reminders of the coming bills. None records itself, and all fall in May
    // 2012, so they move into the current month with the transactions.
    auto bill = [&w](const char *description, const QDate &date, int account, const char *payeeName,
                     std::optional<int> target, double amount, std::vector<Writer::Line> lines = {}) {
        // Repeat and memo keep their defaults, and the reminder stays a transaction reminder.
        Writer::Reminder r;
        r.description = description;
        r.date = date;
        r.account = account;
        r.payee = payeeName;
        r.target = target;
        r.amount = amount;
        r.lines = std::move(lines);
        w.reminder(r);
    };
    bill("Water bill", QDate(2012, 5, 12), checking, "County Water District", water, -45.00);
    bill("Internet", QDate(2012, 5, 18), visa, "Skyline Internet", internet, -59.99);
    bill("Electric bill", QDate(2012, 5, 24), checking, "City Power & Light", electric, -96.40);
    // The target is the card account, so recording this reminder gives a transfer.
    bill("Visa payment", QDate(2012, 5, 25), checking, "Visa Rewards", visa, -1200.00);
    bill("Car payment", QDate(2012, 5, 28), checking, "Metro Auto Finance", carLoan, -385.00);
    // Continues the loan: principal rises by 1.75 a month, from 410.62 and 412.37 to 414.12, and
    // 414.12 + 925.88 + 300.00 = 1640.00.
    bill("Mortgage payment", QDate(2012, 5, 31), checking, "First Federal Mortgage", std::nullopt, -1640.00,
         {{mortgage, -414.12, "Principal"}, {mortgageInterest, -925.88, "Interest"}, {homeInsurance, -300.00, "Escrow"}});
    {
        Writer::Reminder note;
        note.description = "Renew car registration";
        note.date = QDate(2012, 5, 30);
        // Makes it a plain note, so account, payee and amount need no values.
        note.transaction = false;
        note.repeat = "1,3";
        note.memo = "Bring the insurance card and the emissions certificate.";
        w.reminder(note);
    }

    // The household budget, monthly amounts per category; the overview shows it.
    {
        sqldb::DatabaseRecord budget;
        budget.setText(QStringLiteral("Name"), QStringLiteral("Household Budget"));
        budget.setDouble(QStringLiteral("UnbudgetedExpenses"), 150.00);
        budget.setText(QStringLiteral("Notes"), QStringLiteral("Monthly plan for 2012"));
        db.InsertRecordFailsafe(QStringLiteral("Budgets"), budget, false);
        // Kept before the items are inserted, as each of those inserts changes the last row ID.
        const int budgetId = int(db.LastRowId());
        // Amounts are positive for income and expenses alike; no sign is used as in transactions.
        // Categories left out, such as gifts and vacation, get no budget row.
        const std::pair<int, double> items[] = {
            {salary, 12700.00},   {groceries, 750.00},  {dining, 420.00},     {fuel, 220.00},
            {electric, 110.00},   {water, 50.00},       {internet, 60.00},    {phone, 100.00},
            {cable, 65.00},       {mortgageInterest, 930.00}, {homeInsurance, 300.00}, {clothing, 120.00},
            {entertainment, 120.00}, {childcare, 120.00}, {taxes, 2800.00},   {healthInsurance, 310.00},
        };
        for (const auto &[categoryId, amount] : items) {
            sqldb::DatabaseRecord item;
            item.setInteger(QStringLiteral("BudgetID"), budgetId);
            item.setInteger(QStringLiteral("CategoryID"), categoryId);
            item.setText(QStringLiteral("Period"), QStringLiteral("Monthly"));
            item.setDouble(QStringLiteral("Amount"), amount);
            db.InsertRecordFailsafe(QStringLiteral("BudgetItems"), item, false);
        }
        // Selects the new budget for the file, so it has to follow the insert that supplies
        // budgetId.
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET BudgetId = ?, Notes = ? WHERE ID = 1"),
                              {budgetId, QStringLiteral("Sample household of the demo file.")}, false);
    }

    // A saved report, so the sidebar shows its reports folder.
    {
        sqldb::DatabaseRecord report;
        report.setText(QStringLiteral("Name"), QStringLiteral("Spending by Category"));
        report.setInteger(QStringLiteral("Type"), 4);
        report.setText(QStringLiteral("Period"), QStringLiteral("1"));
        report.setText(QStringLiteral("CustomDateRange"), QString());
        report.setInteger(QStringLiteral("Subtotal"), 0);
        // The word "all" is stored in place of a list of IDs in these three filters.
        report.setText(QStringLiteral("Accounts"), QStringLiteral("all"));
        report.setText(QStringLiteral("Categories"), QStringLiteral("all"));
        report.setText(QStringLiteral("Payees"), QStringLiteral("all"));
        db.InsertRecordFailsafe(QStringLiteral("SavedReports"), report, false);
    }
}

} // namespace DemoHousehold
