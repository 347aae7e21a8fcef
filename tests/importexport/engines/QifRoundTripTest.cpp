// A data file exported as QIF and imported into a new data file keeps every
// account's balance and every holding.

#include "importexport/engines/QifExport.h"
#include "importexport/engines/QifImport.h"

#include "DemoData.h"
#include "ScriptedQuestions.h"
#include "StoreFixture.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QLocale>
#include <QMap>

// Maps and lists show their entries when a comparison fails.
inline void PrintTo(const QMap<QString, double> &map, std::ostream *out)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        *out << "\n  " << it.key().toStdString() << " = " << it.value();
}
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    for (const QString &entry : list)
        *out << "\n  " << entry.toStdString();
}

namespace {

class QifRoundTripTest : public NewDataFile
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        NewDataFile::SetUp();
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    int givenSecurity(const QString &name, const QString &symbol)
    {
        exec(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES (?, ?)"), {name, symbol});
        return static_cast<int>(db->LastRowId());
    }

    void givenInvestment(int account, const QString &date, int action, int security, QVariant withdrawal,
                         QVariant deposit, double quantity, double price, QVariant category = {})
    {
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, CategoryID, Withdrawal, Deposit, "
                            "Status, InvestmentTransaction, InvestmentID, InvestmentAction, InvestmentQuantity, "
                            "InvestmentPrice, InvestmentFee) VALUES (?, ?, ?, ?, ?, 1, 1, ?, ?, ?, ?, 0)"),
             {account, date, category, withdrawal, deposit, security, action, quantity, price});
    }

    // Balance of every account by display name.
    static QMap<QString, double> balances(AppDatabase &file)
    {
        QMap<QString, double> out;
        RecordSetPtr rs = file.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type <> 10"));
        for (; !rs->eof(); rs->moveNext()) {
            const int id = rs->fieldAt(0).integerValue();
            // By name alone: an account keeps its name, and its last four
            // digits do not travel in a QIF file.
            out.insert(file.GenerateAccountName(id, true), file.GetAccountBalance(id, false).toDouble());
        }
        return out;
    }

    // Shares held per account and security symbol.
    static QMap<QString, double> holdings(AppDatabase &file)
    {
        QMap<QString, double> out;
        RecordSetPtr rs = file.SqlSelectFailsafe(QStringLiteral(
            "SELECT a.Name, i.Symbol, SUM(CASE WHEN t.InvestmentAction IN (1, 4) THEN -t.InvestmentQuantity "
            "ELSE t.InvestmentQuantity END) FROM Transactions t JOIN Accounts a ON a.ID = t.AccountID "
            "JOIN Investments i ON i.ID = t.InvestmentID WHERE t.InvestmentTransaction = 1 AND "
            "t.InvestmentAction IN (0, 1, 3, 4, 5) GROUP BY a.Name, i.Symbol"));
        for (; !rs->eof(); rs->moveNext())
            out.insert(rs->fieldAt(0).stringValue() + u'/' + rs->fieldAt(1).stringValue(),
                       rs->fieldAt(2).doubleValue());
        return out;
    }

    // Line breaks go out as blanks.
    static QString flat(QString text)
    {
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        text.replace(u'\r', u' ');
        text.replace(u'\n', u' ');
        return text;
    }

    static QString accountOrCategory(AppDatabase &file, const sqldb::Field &id)
    {
        if (id.isNull())
            return QString();
        const int value = id.integerValue();
        return file.IsAccountId(value) ? u'[' + file.GenerateAccountName(value, true) + u']'
                                       : file.GenerateAccountOrCategoryName(value);
    }

    // What a round trip must keep, one line each: every account's balance
    // and number of transactions (its own and the transfers into it, since
    // either side of a transfer may own the row), every split line, every
    // category with its type, every payee a transaction names, every holding.
    static QStringList contents(AppDatabase &file)
    {
        QStringList out;
        RecordSetPtr rs = file.SqlSelectFailsafe(QStringLiteral(
            "SELECT ID, (SELECT COUNT(*) FROM Transactions t WHERE t.AccountID = a.ID OR t.CategoryID = a.ID) "
            "FROM Accounts a WHERE Type <> 10"));
        for (; !rs->eof(); rs->moveNext()) {
            const int id = rs->fieldAt(0).integerValue();
            out << QStringLiteral("account %1: balance %2, %3 transactions")
                       .arg(file.GenerateAccountName(id, true),
                            QString::number(file.GetAccountBalance(id, false).toDouble(), 'f', 2),
                            QString::number(rs->fieldAt(1).integerValue()));
        }
        rs = file.SqlSelectFailsafe(QStringLiteral(
            "SELECT t.AccountID, s.CategoryID, s.Withdrawal, s.Deposit, s.Memo FROM Splits s "
            "JOIN Transactions t ON t.ID = s.TransactionID"));
        for (; !rs->eof(); rs->moveNext()) {
            out << QStringLiteral("split of %1: %2 %3 %4 %5")
                       .arg(file.GenerateAccountName(rs->fieldAt(0).integerValue(), true),
                            accountOrCategory(file, rs->fieldAt(1)),
                            QString::number(rs->fieldAt(2).doubleValue(), 'f', 2),
                            QString::number(rs->fieldAt(3).doubleValue(), 'f', 2), flat(rs->fieldAt(4).stringValue()));
        }
        rs = file.SqlSelectFailsafe(QStringLiteral("SELECT ID, Expense FROM Accounts WHERE Type = 10"));
        for (; !rs->eof(); rs->moveNext()) {
            out << QStringLiteral("category %1 %2")
                       .arg(file.GenerateAccountOrCategoryName(rs->fieldAt(0).integerValue()),
                            rs->fieldAt(1).booleanValue() ? QStringLiteral("E") : QStringLiteral("I"));
        }
        rs = file.SqlSelectFailsafe(QStringLiteral(
            "SELECT DISTINCT p.Name FROM Payees p JOIN Transactions t ON t.PayeeID = p.ID WHERE p.Name <> ''"));
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("payee ") + flat(rs->fieldAt(0).stringValue());
        const QMap<QString, double> held = holdings(file);
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            out << QStringLiteral("holding %1 %2").arg(it.key(), QString::number(it.value(), 'f', 4));
        out.sort();
        return out;
    }

    // Exports this file and imports the QIF into a new one, answering the date
    // question with dateOrder; qifText (when given) receives the file.
    std::shared_ptr<AppDatabase> roundTrip(const QString &dateOrder = ImportValues::kTagMonthDayYear,
                                           QString *qifText = nullptr)
    {
        const QDir folder(newTestFolder());
        const QString qif = folder.filePath(QStringLiteral("out.qif"));
        EXPECT_TRUE(QifExport::ExportQif(qif, *db));
        if (qifText) {
            QFile file(qif);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            *qifText = QString::fromUtf8(file.readAll());
        }
        auto target = AppDatabase::CreateNewDatabase(folder.filePath(QStringLiteral("copy.cqd")));
        if (!target)
            return target;
        ScriptedQuestions questions;
        questions.dateAnswer = dateOrder;
        const QifImport::Result result = QifImport::ImportQif(qif, *target, questions, QifImport::Settings());
        EXPECT_EQ(result.outcome, QifImport::Result::Outcome::Imported) << result.message.toStdString();
        EXPECT_TRUE(result.notes.isEmpty()) << result.notes.join(u'\n').toStdString();
        return target;
    }
};

TEST_F(QifRoundTripTest, SplitsTransfersAndInvestmentsKeepBalancesAndHoldings)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 1000);
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '4417' WHERE ID = ?"), {checking});
    const int savings = givenAccount(QStringLiteral("Savings"), 0, 250.75);
    const int card = givenAccount(QStringLiteral("Visa"), 1, -120);
    const int house = givenAccount(QStringLiteral("House"), 4, 300000);
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6, 5000);
    const int food = givenCategory(QStringLiteral("Food"));
    const int salary = givenCategory(QStringLiteral("Salary"), -1, false);
    const int acme = givenSecurity(QStringLiteral("Acme Corp"), QStringLiteral("ACM"));
    const int fund = givenSecurity(QStringLiteral("Index Fund"), QStringLiteral("IDX"));

    auto tx = [&](int account, QVariant category, QVariant withdrawal, QVariant deposit, const QString &date) {
        Tx t;
        t.account = account;
        t.category = category;
        t.withdrawal = withdrawal;
        t.deposit = deposit;
        t.date = date;
        t.status = 1;
        return givenTransaction(t);
    };
    tx(checking, salary, {}, 2500.0, QStringLiteral("2024-01-05"));
    tx(checking, savings, 25.0, {}, QStringLiteral("2024-01-06"));
    tx(savings, checking, 40.0, {}, QStringLiteral("2024-01-07"));
    tx(card, food, 63.2, {}, QStringLiteral("2024-01-08"));
    tx(checking, card, 63.2, {}, QStringLiteral("2024-01-20"));
    tx(house, {}, {}, 1500.0, QStringLiteral("2024-02-01"));
    // A purchase split between food and a transfer to savings.
    const int split = tx(checking, {}, 100.0, {}, QStringLiteral("2024-01-10"));
    givenSplit(split, food, 70.0, QVariant());
    givenSplit(split, savings, 30.0, QVariant());

    givenInvestment(brokerage, QStringLiteral("2024-03-01"), 0, acme, 1000.0, {}, 10, 100);
    // Paid from checking: the cash comes in from there and buys the shares.
    givenInvestment(brokerage, QStringLiteral("2024-03-02"), 0, fund, {}, 2000.0, 40, 50, checking);
    givenInvestment(brokerage, QStringLiteral("2024-03-05"), 1, acme, {}, 480.0, 4, 120);
    givenInvestment(brokerage, QStringLiteral("2024-03-06"), 2, acme, {}, 12.5, 0, 0);
    givenInvestment(brokerage, QStringLiteral("2024-03-07"), 3, fund, 25.0, {}, 0.5, 50);
    givenInvestment(brokerage, QStringLiteral("2024-03-08"), 6, 0, 40.0, {}, 0, 0);
    givenInvestment(brokerage, QStringLiteral("2024-03-09"), 7, 0, {}, 75.0, 0, 0);

    const auto copy = roundTrip();
    ASSERT_TRUE(copy);
    EXPECT_EQ(balances(*copy), balances(*db));
    EXPECT_EQ(holdings(*copy), holdings(*db));
    EXPECT_FALSE(holdings(*db).isEmpty());
}

// Each side of a transfer between currencies is written in its own account's
// currency; the import pairs the two records and keeps the rate between them.
TEST_F(QifRoundTripTest, TransfersBetweenCurrenciesKeepBothBalances)
{
    const int euro = givenCurrency(QStringLiteral("EUR"), 0.9);
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 500);
    const int euros = givenAccount(QStringLiteral("Euro Account"), 0, 100, euro);
    Tx out;
    out.account = checking;
    out.category = euros;
    out.withdrawal = 100.0;
    out.rate = 0.9; // 100 dollars arrive as 90 euros
    givenTransaction(out);
    Tx back;
    back.account = euros;
    back.category = checking;
    back.withdrawal = 45.0;
    back.rate = 1.0 / 0.9;
    back.date = QStringLiteral("2024-04-01");
    givenTransaction(back);

    const auto copy = roundTrip();
    ASSERT_TRUE(copy);
    EXPECT_EQ(balances(*copy), balances(*db));
}

// Nothing limits a memo, a name or a number the data file holds, so its own
// export must come back whole however long they are: a memo of 5,000
// characters and values far longer in every field a register line writes.
TEST_F(QifRoundTripTest, TheLongestValuesComeBackWhole)
{
    const QString longName = QString(20000, u'n');
    const int checking = givenAccount(QStringLiteral("Checking ") + longName, 0, 100);
    const int savings = givenAccount(QStringLiteral("Savings"), 0, 0);
    const int category = givenCategory(QStringLiteral("Category ") + longName);
    const int payee = givenPayee(QStringLiteral("Payee ") + longName);
    const QString memo5000 = QString(5000, u'x');
    const QString longMemo = QString(300000, u'y');

    Tx plain;
    plain.account = checking;
    plain.category = category;
    plain.withdrawal = 12.5;
    plain.number = QStringLiteral("7") + QString(30000, u'1');
    const int first = givenTransaction(plain);
    exec(QStringLiteral("UPDATE Transactions SET Memo = ?, PayeeID = ? WHERE ID = ?"), {memo5000, payee, first});
    Tx split;
    split.account = checking;
    split.withdrawal = 30.0;
    split.date = QStringLiteral("2024-03-16");
    const int parent = givenTransaction(split);
    exec(QStringLiteral("UPDATE Transactions SET Memo = ? WHERE ID = ?"), {longMemo, parent});
    givenSplit(parent, category, 20.0, QVariant());
    givenSplit(parent, savings, 10.0, QVariant());
    exec(QStringLiteral("UPDATE Splits SET Memo = ? WHERE CategoryID = ?"), {longMemo, category});

    const auto copy = roundTrip();
    ASSERT_TRUE(copy);
    EXPECT_EQ(contents(*copy), contents(*db));
    const auto texts = [](AppDatabase &file) {
        QStringList out;
        RecordSetPtr rs = file.SqlSelectFailsafe(
            QStringLiteral("SELECT Memo, Number FROM Transactions WHERE Memo IS NOT NULL ORDER BY TransactionDate"));
        for (; !rs->eof(); rs->moveNext())
            out << rs->fieldAt(0).stringValue() << rs->fieldAt(1).stringValue();
        return out;
    };
    EXPECT_EQ(texts(*copy), texts(*db));
    EXPECT_TRUE(texts(*copy).contains(memo5000));
}

// Dates go out in digits with four-digit years, in the order and with the
// separator of the user's short date (M/D/YYYY where the locale has no order
// of its own); amounts with the user's decimal mark.
// Whatever the locale, the import reads them back.
TEST_F(QifRoundTripTest, DatesAndAmountsComeBackUnderEveryLocale)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 2500);
    const int rent = givenCategory(QStringLiteral("Rent"));
    auto tx = [&](QVariant category, QVariant withdrawal, QVariant deposit, const QString &date) {
        Tx t;
        t.account = checking;
        t.category = category;
        t.withdrawal = withdrawal;
        t.deposit = deposit;
        t.date = date;
        givenTransaction(t);
    };
    tx({}, {}, 2500.0, QStringLiteral("2024-01-03"));
    tx(rent, 1234.56, {}, QStringLiteral("2024-12-31"));
    tx(rent, 10.0, {}, QStringLiteral("1999-07-04"));

    const struct
    {
        QLocale locale;
        QString order;
        QString amount; // the deposit as the file shows it
        QString date;   // 4 July 1999 as the file shows it
    } cases[] = {
        // No order of its own: the QIF convention, which other programs read.
        {QLocale::c(), ImportValues::kTagMonthDayYear, QStringLiteral("T2,500.00"), QStringLiteral("D7/4/1999")},
        {QLocale(QLocale::English, QLocale::UnitedStates), ImportValues::kTagMonthDayYear, QStringLiteral("T2,500.00"),
         QStringLiteral("D7/4/1999")},
        {QLocale(QLocale::German, QLocale::Germany), ImportValues::kTagDayMonthYear, QStringLiteral("T2.500,00"),
         QStringLiteral("D04.07.1999")},
    };
    const QRegularExpression digitsOnly(QStringLiteral("^D(\\d{1,4})[^\\w]+(\\d{1,2})[^\\w]+(\\d{1,4})$"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        QString text;
        const auto copy = roundTrip(c.order, &text);
        ASSERT_TRUE(copy);
        for (const QString &line : text.split(u'\n')) {
            if (!line.startsWith(u'D'))
                continue;
            const QRegularExpressionMatch match = digitsOnly.match(line);
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            EXPECT_TRUE(match.captured(1).size() == 4 || match.captured(3).size() == 4) << line.toStdString();
        }
        EXPECT_TRUE(text.split(u'\n').contains(c.amount));
        EXPECT_TRUE(text.split(u'\n').contains(c.date)) << text.toStdString();
        EXPECT_EQ(contents(*copy), contents(*db));
        const auto dates = [](AppDatabase &file) {
            QStringList out;
            RecordSetPtr rs = file.SqlSelectFailsafe(QStringLiteral(
                "SELECT DATE(TransactionDate), Withdrawal, Deposit FROM Transactions ORDER BY TransactionDate"));
            for (; !rs->eof(); rs->moveNext())
                out << rs->fieldAt(0).stringValue() + u' ' + rs->fieldAt(1).stringValue() + u' ' +
                           rs->fieldAt(2).stringValue();
            return out;
        };
        EXPECT_EQ(dates(*copy), dates(*db));
    }
}

// With another account on the other side, every action keeps its direction:
// the money goes the same way in both accounts after the round trip. Without
// one, the cash balance and the holdings stay.
TEST_F(QifRoundTripTest, InvestmentActionsWithATransferKeepTheirDirection)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 1000);
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6, 500);
    const int acme = givenSecurity(QStringLiteral("Acme Corp"), QStringLiteral("ACM"));
    // Action, and whether its total is a withdrawal with and without a
    // transfer account, as the investment form stores it.
    const struct
    {
        int action;
        bool withdrawalWithTransfer;
        bool withdrawalAlone;
    } actions[] = {{0, false, true}, {1, true, false}, {2, true, false}, {3, false, true}, {4, true, false},
                   {5, false, true}, {6, true, true},  {7, false, false}, {8, true, false}, {9, false, true}};
    int day = 1;
    for (const auto &a : actions) {
        const bool trade = a.action <= 5;
        const double total = 100.0 + a.action;
        for (const bool transfer : {true, false}) {
            const bool withdrawal = transfer ? a.withdrawalWithTransfer : a.withdrawalAlone;
            givenInvestment(brokerage, QStringLiteral("2024-05-%1").arg(day++, 2, 10, QLatin1Char('0')), a.action,
                            trade ? acme : 0, withdrawal ? QVariant(total) : QVariant(),
                            withdrawal ? QVariant() : QVariant(total), trade ? 2 : 0, trade ? 50 : 0,
                            transfer ? QVariant(checking) : QVariant());
        }
    }

    const auto transfers = [](AppDatabase &file) {
        QStringList out;
        RecordSetPtr rs = file.SqlSelectFailsafe(QStringLiteral(
            "SELECT InvestmentAction, Withdrawal, Deposit FROM Transactions WHERE InvestmentTransaction = 1 "
            "AND CategoryID IS NOT NULL ORDER BY TransactionDate"));
        for (; !rs->eof(); rs->moveNext())
            out << QStringLiteral("action %1: withdrawal %2, deposit %3")
                       .arg(rs->fieldAt(0).stringValue(), rs->fieldAt(1).stringValue(), rs->fieldAt(2).stringValue());
        return out;
    };
    const auto copy = roundTrip();
    ASSERT_TRUE(copy);
    EXPECT_EQ(transfers(*copy), transfers(*db));
    EXPECT_EQ(balances(*copy), balances(*db));
    EXPECT_EQ(holdings(*copy), holdings(*db));
}

// Two split lines to one account are two records in that account's register;
// the import stores the split once, not the lines again as transfers.
TEST_F(QifRoundTripTest, SplitLinesToOneAccountAreStoredOnce)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 1000);
    const int savings = givenAccount(QStringLiteral("Savings"), 0, 100);
    const int food = givenCategory(QStringLiteral("Food"));
    Tx t;
    t.account = checking;
    t.withdrawal = 100.0;
    const int split = givenTransaction(t);
    givenSplit(split, food, 50.0, QVariant());
    givenSplit(split, savings, 30.0, QVariant());
    givenSplit(split, savings, 20.0, QVariant());
    // And one more whose two lines to savings go opposite ways.
    t.withdrawal = 5.0;
    t.date = QStringLiteral("2024-03-16");
    const int other = givenTransaction(t);
    givenSplit(other, savings, 15.0, QVariant());
    givenSplit(other, savings, QVariant(), 10.0);

    const auto copy = roundTrip();
    ASSERT_TRUE(copy);
    EXPECT_EQ(contents(*copy), contents(*db));
}

// Names come back whole: a category with "/" in its name, an account with
// brackets in its name, one with long "last four digits" from a bank, and
// texts that look like message placeholders.
TEST_F(QifRoundTripTest, NamesComeBackWhole)
{
    const int checking = givenAccount(QStringLiteral("OFX Checking"), 0, 1000);
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '1452687~7' WHERE ID = ?"), {checking});
    const int old = givenAccount(QStringLiteral("Savings [old]"), 0, 10);
    const int bills = givenCategory(QStringLiteral("Bills"));
    const int cable = givenCategory(QStringLiteral("Cable/Satellite"), bills);
    const int percent = givenCategory(QStringLiteral("%1 off %2"), -1, false);
    const int payee = givenPayee(QStringLiteral("%2 for %1"));
    Tx t;
    t.account = checking;
    t.category = cable;
    t.withdrawal = 45.0;
    exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID = ?"), {payee, givenTransaction(t)});
    t.category = percent;
    t.withdrawal = {};
    t.deposit = 5.0;
    givenTransaction(t);
    t.category = old;
    t.deposit = {};
    t.withdrawal = 300.0;
    givenTransaction(t);
    t.account = old;
    t.category = checking;
    t.withdrawal = 20.0;
    t.date = QStringLiteral("2024-03-20");
    givenTransaction(t);

    const auto copy = roundTrip();
    ASSERT_TRUE(copy);
    EXPECT_EQ(contents(*copy), contents(*db));
    EXPECT_TRUE(contents(*copy).contains(QStringLiteral("category Bills:Cable/Satellite E")));
    EXPECT_EQ(balances(*copy).keys(), (QStringList{"OFX Checking", "Savings [old]"}));
}

// A memo or payee that holds a line break goes out on one line.
TEST_F(QifRoundTripTest, LineBreaksInTextsGoOutAsBlanks)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 1000);
    Tx t;
    t.account = checking;
    t.withdrawal = 12.0;
    const int id = givenTransaction(t);
    exec(QStringLiteral("UPDATE Transactions SET Memo = ?, PayeeID = ? WHERE ID = ?"),
         {QStringLiteral("first line\nsecond line"), givenPayee(QStringLiteral("Acme\r\nStores")), id});

    QString text;
    const auto copy = roundTrip(ImportValues::kTagMonthDayYear, &text);
    ASSERT_TRUE(copy);
    const QStringList lines = text.split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Mfirst line second line")));
    EXPECT_TRUE(lines.contains(QStringLiteral("PAcme Stores")));
    EXPECT_FALSE(lines.contains(QStringLiteral("second line")));
    EXPECT_EQ(contents(*copy), contents(*db));
}

// The whole data file of a user: the default categories, splits (several
// lines to one account among them), transfers both ways, investment actions
// with and without a transfer, and names that are hard to write.
TEST_F(QifRoundTripTest, AWholeDataFileComesBackAsItWas)
{
    db->AddDefaultCategories();
    const int checking = givenAccount(QStringLiteral("Girokonto Müller"), 0, 1500);
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '4417' WHERE ID = ?"), {checking});
    const int savings = givenAccount(QStringLiteral("Savings [old]"), 0, 250.75);
    const int card = givenAccount(QStringLiteral("Visa/Master %1"), 1, -120);
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6, 5000);
    const int cable = scalar(QStringLiteral("SELECT ID FROM Accounts WHERE Type = 10 AND Name = 'Cable/Satellite'")).toInt();
    const int salary = givenCategory(QStringLiteral("Gehalt/Bonus %2"), -1, false);
    const int cafe = givenCategory(QStringLiteral("Café"));
    const int acme = givenSecurity(QStringLiteral("Acme Corp"), QStringLiteral("ACM"));
    const int breakPayee = givenPayee(QStringLiteral("Stadtwerke\nBerlin"));
    const int plainPayee = givenPayee(QStringLiteral("Bäckerei %1"));

    auto tx = [&](int account, QVariant category, QVariant withdrawal, QVariant deposit, const QString &date,
                  QVariant payee = {}, QVariant memo = {}) {
        Tx t;
        t.account = account;
        t.category = category;
        t.withdrawal = withdrawal;
        t.deposit = deposit;
        t.date = date;
        t.status = 1;
        const int id = givenTransaction(t);
        exec(QStringLiteral("UPDATE Transactions SET PayeeID = ?, Memo = ? WHERE ID = ?"), {payee, memo, id});
        return id;
    };
    tx(checking, salary, {}, 3000.0, QStringLiteral("2024-01-05"), plainPayee);
    tx(checking, cable, 49.99, {}, QStringLiteral("2024-01-06"), breakPayee, QStringLiteral("Januar\nFebruar"));
    tx(checking, savings, 200.0, {}, QStringLiteral("2024-01-07"));
    tx(savings, checking, 75.0, {}, QStringLiteral("2024-01-08"));
    tx(card, cafe, 18.4, {}, QStringLiteral("2024-01-09"), plainPayee);
    tx(checking, card, 18.4, {}, QStringLiteral("2024-01-20"));
    const int split = tx(checking, {}, 160.0, {}, QStringLiteral("2024-01-10"), plainPayee, QStringLiteral("split"));
    givenSplit(split, cafe, 60.0, QVariant());
    givenSplit(split, savings, 70.0, QVariant());
    givenSplit(split, savings, 30.0, QVariant());
    const int income = tx(savings, {}, {}, 90.0, QStringLiteral("2024-01-11"));
    givenSplit(income, salary, QVariant(), 50.0);
    givenSplit(income, checking, QVariant(), 40.0);

    givenInvestment(brokerage, QStringLiteral("2024-03-01"), 0, acme, 1000.0, {}, 10, 100);
    givenInvestment(brokerage, QStringLiteral("2024-03-02"), 0, acme, {}, 2000.0, 20, 100, checking);
    givenInvestment(brokerage, QStringLiteral("2024-03-05"), 1, acme, 480.0, {}, 4, 120, checking);
    givenInvestment(brokerage, QStringLiteral("2024-03-06"), 2, acme, {}, 12.5, 0, 0);
    givenInvestment(brokerage, QStringLiteral("2024-03-07"), 8, 0, 33.0, {}, 0, 0, checking);
    givenInvestment(brokerage, QStringLiteral("2024-03-08"), 9, 0, {}, 7.0, 0, 0, savings);
    givenInvestment(brokerage, QStringLiteral("2024-03-09"), 6, 0, 40.0, {}, 0, 0);
    givenInvestment(brokerage, QStringLiteral("2024-03-10"), 7, 0, {}, 75.0, 0, 0, savings);
    // Transfers that bank accounts make into and out of the investment
    // account, whole and as split lines: the investment register writes them
    // from its side too.
    tx(checking, brokerage, 500.0, {}, QStringLiteral("2024-03-11"));
    tx(savings, brokerage, {}, 60.0, QStringLiteral("2024-03-12"));
    const int contribution = tx(checking, {}, 350.0, {}, QStringLiteral("2024-03-15"), plainPayee);
    givenSplit(contribution, cafe, 100.0, QVariant());
    givenSplit(contribution, brokerage, 250.0, QVariant());

    const auto copy = roundTrip();
    ASSERT_TRUE(copy);
    EXPECT_EQ(contents(*copy), contents(*db));
    EXPECT_EQ(balances(*copy), balances(*db));
}

// The demo file the program carries: its accounts in two currencies, closed
// and loan accounts, pay cheques split into a transfer to the 401(k), a
// transfer between currencies. Every account keeps its balance and every
// category its name.
TEST_F(QifRoundTripTest, TheDemoFileKeepsEveryBalanceAndCategoryName)
{
    const QString copy = QDir(newTestFolder()).filePath(QStringLiteral("demo.cqd"));
    ASSERT_TRUE(QFile::copy(DemoData::ResourcePath(), copy));
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    db = AppDatabase::LoadDatabase(copy, nullptr, false);
    ASSERT_TRUE(db);
    const auto categories = [](AppDatabase &file) {
        QStringList out;
        RecordSetPtr rs = file.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type = 10"));
        for (; !rs->eof(); rs->moveNext())
            out << file.GenerateAccountOrCategoryName(rs->fieldAt(0).integerValue());
        out.sort();
        return out;
    };
    ASSERT_FALSE(categories(*db).isEmpty());

    const auto imported = roundTrip();
    ASSERT_TRUE(imported);
    EXPECT_EQ(balances(*imported), balances(*db));
    EXPECT_EQ(categories(*imported), categories(*db));
}

} // namespace
