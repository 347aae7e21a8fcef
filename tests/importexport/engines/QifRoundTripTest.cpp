// A data file exported as QIF and imported into a new data file keeps every
// account's balance and every holding.

#include "importexport/engines/QifExport.h"
#include "importexport/engines/QifImport.h"

#include "ScriptedQuestions.h"
#include "StoreFixture.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QLocale>
#include <QMap>

// Maps show their entries when a comparison fails.
inline void PrintTo(const QMap<QString, double> &map, std::ostream *out)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        *out << "\n  " << it.key().toStdString() << " = " << it.value();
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
            out.insert(file.GenerateAccountName(id, false), file.GetAccountBalance(id, false).toDouble());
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

    // Exports this file and imports the QIF into a new one.
    std::shared_ptr<AppDatabase> roundTrip()
    {
        const QDir folder(newTestFolder());
        const QString qif = folder.filePath(QStringLiteral("out.qif"));
        EXPECT_TRUE(QifExport::ExportQif(qif, *db));
        auto target = AppDatabase::CreateNewDatabase(folder.filePath(QStringLiteral("copy.cqd")));
        if (!target)
            return target;
        ScriptedQuestions questions;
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

} // namespace
