/*
 * Checks the QIF text that QifExport writes from a data file, down to single lines, and what is
 * left on disk when an export fails. The tests fill a data file through the given... helpers,
 * export it to out.qif in a test folder and compare whole lines or the records of one register.
 * Accounts and categories are rows of one table, so a transaction's category may hold an account's
 * ID, which makes it a transfer that shows in two registers. A target that cannot be written gives
 * false and a message in user->errors, while a failed query comes out as DatabaseException.
 */
#include "importexport/engines/QifExport.h"

#include "StoreFixture.h"
#include "platform/sql/FileReplace.h"
#include "store/DatabaseException.h"
#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <cstdio>

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the global namespace,
// where QString lives, and outside the unnamed one below. Failed comparisons then print readable
// text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Splits into lines without the empty piece that follows the final newline. Only that one piece
// goes, so blank lines inside the text still count, and an empty text gives an empty list.
QStringList lines(const QString &text)
{
    QStringList out = text.split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Combines the empty data file with the export call and a small parser for registers, so that a
// test can state its expected records as plain lists of lines.
class QifExportTest : public NewDataFile
{
protected:
    void SetUp() override
    {
        // The expected amounts use US grouping, such as 2,500.50, so the result must not depend on
        // the locale of the machine that runs the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        NewDataFile::SetUp();
        // Start from a file without the default categories, so each test
        // lists exactly what it sets up.
        exec(QStringLiteral("DELETE FROM Accounts"));
    }
    // The default locale belongs to the whole process, so it is put back to C for tests that run
    // afterwards.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Gives only a path; the file does not exist until a test or the export creates it.
    QString target() { return QDir(newTestFolder()).filePath(QStringLiteral("out.qif")); }

    // Exports to a new target and reads the file back, so the tests see what reached the disk. It
    // uses EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns a string.
    QString exported()
    {
        const QString file = target();
        EXPECT_TRUE(QifExport::ExportQif(file, *db));
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return QString::fromUtf8(in.readAll());
    }

    // The register of one account: the lines after its "!Type:" header up to
    // the next "!Account", split into records (without their "^").
    static QList<QStringList> registerOf(const QString &text, const QString &displayName)
    {
        const QStringList all = lines(text);
        // The register section begins at the second "!Clear:AutoSwitch".
        const qsizetype section = all.indexOf(QStringLiteral("!Clear:AutoSwitch"), all.indexOf(QStringLiteral("!Clear:AutoSwitch")) + 1);
        QList<QStringList> records;
        // Starts at the register section because the account list before it also has "!Account"
        // and name lines. The bound i + 1 keeps the look at the following line inside the list.
        for (qsizetype i = section; i + 1 < all.size(); ++i) {
            // The whole line has to match, so "Checking" does not find the register of "Checking
            // 1234". With two equal names the first register wins.
            if (all[i] != QStringLiteral("!Account") || all[i + 1] != QStringLiteral("N") + displayName)
                continue;
            i = all.indexOf(QStringLiteral("^"), i) + 2; // past the account record and its "!Type:" line
            QStringList record;
            // A record is kept only when its "^" arrives. The "!Account" of the following
            // register, or the end of the file, ends this one.
            for (; i < all.size() && all[i] != QStringLiteral("!Account"); ++i) {
                if (all[i] == QStringLiteral("^")) {
                    records << record;
                    record.clear();
                } else {
                    record << all[i];
                }
            }
            return records;
        }
        // Marks the test as failed but still returns an empty list, so callers that index into the
        // result check its size first where they can.
        ADD_FAILURE() << "no register for " << displayName.toStdString();
        return records;
    }

    // A null symbol is stored as NULL, which the export shows as a bare "S" line in the security
    // list and as the security's name in investment records.
    int givenSecurity(const QString &name, const QVariant &symbol)
    {
        exec(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES (?, ?)"), {name, symbol});
        return static_cast<int>(db->LastRowId());
    }

    // An investment transaction; category is the other account of a transfer.
    int givenInvestment(int account, int action, int security, QVariant withdrawal, QVariant deposit,
                        double quantity = 0, double price = 0, double fee = 0, QVariant category = {})
    {
        // Date, memo and status are fixed, so the expected records begin with "D5/2/2024" and
        // "Minv" and have no "C" line. A default category binds as NULL and means that no other
        // account takes part.
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, CategoryID, Withdrawal, Deposit, "
                            "Memo, Status, InvestmentTransaction, InvestmentID, InvestmentAction, "
                            "InvestmentQuantity, InvestmentPrice, InvestmentFee) "
                            "VALUES (?, '2024-05-02', ?, ?, ?, 'inv', 0, 1, ?, ?, ?, ?, ?)"),
             {account, category, withdrawal, deposit, security, action, quantity, price, fee});
        return static_cast<int>(db->LastRowId());
    }
};

TEST_F(QifExportTest, AFileWithoutRecordsStillHasEveryHeaderInOrder)
{
    // The second "!Clear:AutoSwitch" opens the register section even when there are no accounts;
    // registerOf depends on finding it.
    EXPECT_EQ(lines(exported()),
              (QStringList{"!Type:Cat", "!Clear:AutoSwitch", "!Option:AutoSwitch", "!Account", "!Clear:AutoSwitch",
                           "!Option:AutoSwitch"}));
}

TEST_F(QifExportTest, ListsCategoriesSecuritiesAndAccountsKeyedById)
{
    const int auto_ = givenCategory(QStringLiteral("Auto"));
    givenCategory(QStringLiteral("Fuel"), auto_);
    givenCategory(QStringLiteral("Salary"), -1, false);
    // Added in reverse alphabetical order on purpose of the check below, which expects Acme first.
    givenSecurity(QStringLiteral("Zeta Fund"), QStringLiteral("ZF"));
    givenSecurity(QStringLiteral("Acme"), QVariant());
    const int checking = givenAccount(QStringLiteral("Checking"));
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '1234' WHERE ID = ?"), {checking});
    givenAccount(QStringLiteral("Checking")); // same name, its own record
    givenAccount(QStringLiteral("Mortgage"), 3);
    givenAccount(QStringLiteral("Brokerage"), 6);
    givenAccount(QStringLiteral("House"), 4);
    // Type 9 has no QIF type in the export, so this account's record below has a name but no "T"
    // line.
    givenAccount(QStringLiteral("Odd"), 9);

    const QStringList all = lines(exported());
    // Cuts off the register section. The first "!Clear:AutoSwitch" is at index 10, after three
    // category records of three lines each and their header, so a search from 20 finds the second.
    const QStringList head = all.mid(0, all.indexOf(QStringLiteral("!Clear:AutoSwitch"), 20));
    EXPECT_EQ(head, (QStringList{
                        "!Type:Cat", "NAuto", "E", "^", "NAuto:Fuel", "E", "^", "NSalary", "I", "^",
                        "!Clear:AutoSwitch",
                        "!Type:Security", "NAcme", "S", "TStock", "^",
                        "!Type:Security", "NZeta Fund", "SZF", "TStock", "^",
                        "!Option:AutoSwitch", "!Account",
                        "NBrokerage", "TInvst", "^",
                        "NChecking", "TBank", "^",
                        "NChecking 1234", "TBank", "^",
                        "NHouse", "TOth A", "^",
                        "NMortgage", "TBank", "^",
                        "NOdd", "^",
                    }));
    // Both accounts named alike get a register.
    EXPECT_EQ(all.count(QStringLiteral("NChecking")), 2);
    // An account gives its display name in brackets, with the last four digits when it has them; a
    // category gives its full path. auto_ + 1 is Fuel, the row added right after Auto, and ID 0
    // gives an empty text.
    EXPECT_EQ(QifExport::GenerateCategoryLine(*db, checking), QStringLiteral("[Checking 1234]"));
    EXPECT_EQ(QifExport::GenerateCategoryLine(*db, auto_ + 1), QStringLiteral("Auto:Fuel"));
    EXPECT_EQ(QifExport::GenerateCategoryLine(*db, 0), QString());
}

TEST_F(QifExportTest, TransferShowsOnBothSidesWithTheSignTurned)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 2500.5);
    const int savings = givenAccount(QStringLiteral("Savings"), 0, -10);
    const int payee = givenPayee(QStringLiteral("Bank"));
    Tx tx;
    tx.account = checking;
    // An account's ID in the category field is what makes this a transfer.
    tx.category = savings;
    tx.withdrawal = 25.0;
    // The two sides keep separate states: status 2 gives "CX" in Checking, while status2 of 0
    // leaves the Savings record without a "C" line.
    tx.status = 2;
    tx.status2 = 0;
    tx.number = QStringLiteral("101");
    const int id = givenTransaction(tx);
    exec(QStringLiteral("UPDATE Transactions SET PayeeID = ?, Memo = 'move' WHERE ID = ?"), {payee, id});

    const QString text = exported();
    EXPECT_EQ(registerOf(text, QStringLiteral("Checking")),
              (QList<QStringList>{
                  {"D1/1/1969", "MCoinquill Initial Account Balance", "CX", "T2,500.50"},
                  {"D3/15/2024", "Mmove", "T-25.00", "N101", "PBank", "L[Savings]", "CX"},
              }));
    // The withdrawal of 25 turns into plus 25.00 here, and "L" names the account on the opposite
    // side. The field order also differs from the owner's record, with "T" before "M", and the
    // comparison is strict about it.
    EXPECT_EQ(registerOf(text, QStringLiteral("Savings")),
              (QList<QStringList>{
                  {"D1/1/1969", "MCoinquill Initial Account Balance", "CX", "T-10.00"},
                  {"D3/15/2024", "T25.00", "Mmove", "N101", "PBank", "L[Checking]"},
              }));
}

TEST_F(QifExportTest, SplitsAndTransfersAcrossCurrencies)
{
    const int yen = givenCurrency(QStringLiteral("JPY"), 150);
    // Without decimals the yen amounts are written as "T0" and "T6,000", not with ".00".
    exec(QStringLiteral("UPDATE Currencies SET Decimals = 0 WHERE ID = ?"), {yen});
    const int checking = givenAccount(QStringLiteral("Checking"));
    const int tokyo = givenAccount(QStringLiteral("Tokyo"), 0, 0, yen);
    const int food = givenCategory(QStringLiteral("Food"));
    Tx tx;
    tx.account = checking;
    tx.category = food; // ignored: the transaction has split lines
    tx.withdrawal = 100.0;
    tx.status = 1;
    const int split = givenTransaction(tx);
    givenSplit(split, food, 60.0, QVariant());
    // The two split lines add up to the withdrawal, 60 + 40 = 100. This one points to an account,
    // so it also appears in Tokyo's register, as 40 × 150 = 6,000 yen.
    givenSplit(split, tokyo, 40.0, QVariant(), 150.0, 1);
    Tx transfer;
    transfer.account = checking;
    transfer.category = tokyo;
    transfer.deposit = 10.0; // money from Tokyo into Checking
    transfer.rate = 150.0;
    transfer.date = QStringLiteral("2024-03-16");
    givenTransaction(transfer);

    const QString text = exported();
    const QList<QStringList> own = registerOf(text, QStringLiteral("Checking"));
    // The opening balance, the split transaction and the transfer; the split lines stay inside
    // their transaction's record as "S", "E" and "$" lines.
    ASSERT_EQ(own.size(), 3);
    EXPECT_EQ(own[1], (QStringList{"D3/15/2024", "M", "T-100.00", "N", "P", "SFood", "E", "$-60.00", "S[Tokyo]",
                                   "E", "$-40.00", "C*"}));
    const QList<QStringList> other = registerOf(text, QStringLiteral("Tokyo"));
    ASSERT_EQ(other.size(), 3);
    EXPECT_EQ(other[0].last(), QStringLiteral("T0"));
    // Each side in its own currency: the rate converts the owner's amounts.
    EXPECT_EQ(other[1], (QStringList{"D3/16/2024", "T-1,500", "M", "N", "P", "L[Checking]"}));
    // Comes after the transfer of March 16 although it is dated March 15: records that come from
    // split lines follow the plain transfers.
    EXPECT_EQ(other[2], (QStringList{"D3/15/2024", "P", "N", "C*", "T6,000", "M", "L[Checking]"}));
}

TEST_F(QifExportTest, InvestmentRecordsCarryTheirActionsAndAmounts)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6, 100);
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACM"));
    const int plain = givenSecurity(QStringLiteral("Plain Fund"), QVariant());
    // The amount includes the fee: 10 × 100 + 10 = 1010. The bank as category turns the action
    // from "Buy" into "BuyX" and adds the "L" line.
    givenInvestment(brokerage, 0, acme, 1010.0, QVariant(), 10, 100, 10, bank);
    // 20 × 125.5 would be 2510, but the record must show the stored deposit of 2500, so the export
    // does not work the total out again.
    givenInvestment(brokerage, 1, acme, QVariant(), 2500.0, 20, 125.5, 0);
    givenInvestment(brokerage, 2, plain, QVariant(), 25.0);
    givenInvestment(brokerage, 6, acme, 40.0, QVariant());
    givenInvestment(brokerage, 8, acme, QVariant(), 12.5);
    givenInvestment(brokerage, 9, acme, 3.0, QVariant());

    const QString text = exported();
    const QList<QStringList> records = registerOf(text, QStringLiteral("Brokerage"));
    ASSERT_EQ(records.size(), 7);
    EXPECT_EQ(records[0], (QStringList{"D1/1/1969", "NCash", "MCoinquill Initial Account Balance", "CX", "T100.00"}));
    EXPECT_EQ(records[1], (QStringList{"D5/2/2024", "Minv", "NBuyX", "YACM", "Q10.0000", "I100.0000", "O10.0000",
                                       "T1010.0000", "L[Bank]"}));
    EXPECT_EQ(records[2], (QStringList{"D5/2/2024", "Minv", "NSell", "YACM", "Q20.0000", "I125.5000", "O0.0000",
                                       "T2500.0000"}));
    // Zero quantity and price leave out the "Q" and "I" lines, while a zero fee is still written.
    // Without a symbol, "Y" carries the security's name.
    EXPECT_EQ(records[3], (QStringList{"D5/2/2024", "Minv", "NDiv", "YPlain Fund", "O0.0000", "T25.0000"}));
    // Actions 6, 8 and 9 are written as cash movements: no security, quantity, price or fee line,
    // even though a security is stored, and a withdrawal has a minus sign.
    EXPECT_EQ(records[4], (QStringList{"D5/2/2024", "Minv", "NCash", "T-40.0000"}));
    EXPECT_EQ(records[5], (QStringList{"D5/2/2024", "Minv", "NMiscInc", "T12.5000"}));
    EXPECT_EQ(records[6], (QStringList{"D5/2/2024", "Minv", "NMiscExp", "T-3.0000"}));
    // The purchase from the bank's side is a plain transfer.
    EXPECT_EQ(registerOf(text, QStringLiteral("Bank"))[1],
              (QStringList{"D5/2/2024", "T1,010.00", "Minv", "N", "P", "L[Brokerage]"}));
}

TEST_F(QifExportTest, AFailedExportLeavesTheOldFileAndNoPartialOne)
{
    givenAccount(QStringLiteral("Checking"));
    const QString file = target();
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Known contents make it possible to tell an untouched file from one that was rewritten.
        old.write("old contents");
    }
    exec(QStringLiteral("DROP TABLE Investments")); // the security list cannot be read
    EXPECT_THROW(QifExport::ExportQif(file, *db), DatabaseException);
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old contents"));
    // A leftover temporary file beside the target would show up in this list.
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{"out.qif"});

    // A folder that does not exist: the error window names the file and the
    // cause, and nothing is written.
    user->errors.clear();
    const QString nowhere = QDir(newTestFolder()).filePath(QStringLiteral("missing/out.qif"));
    EXPECT_FALSE(QifExport::ExportQif(nowhere, *db));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("Error saving QIF file.\nThe folder of \u201Cout.qif\u201D does "
                                                      "not exist."));
    EXPECT_EQ(user->errors[0].location, QStringLiteral("ExportQif"));
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(QifExportTest, ReplacesAnExistingFile)
{
    const QString file = target();
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file needs contents that differ from the export from the first byte on, so that
        // the header check below can tell them apart.
        old.write(QByteArray(5000, 'x'));
    }
    ASSERT_TRUE(QifExport::ExportQif(file, *db));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_TRUE(in.readAll().startsWith("!Type:Cat\n!Clear:AutoSwitch\n"));
}

// The name as the user agreed to it decides: a file made under a name that
// was free, or put in place of the one the user agreed to replace, is
// another program's and stays; the user is told, and no copy is left.
TEST_F(QifExportTest, AFileThatAnotherProgramPutUnderTheNameAfterTheAnswerStays)
{
    givenAccount(QStringLiteral("Checking"));
    // The ASSERT in here leaves only the lambda, not the test that calls it.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    for (const bool fileAtTheAnswer : {false, true}) {
        SCOPED_TRACE(fileAtTheAnswer ? "agreed to replace" : "a free name");
        const QString file = target();
        if (fileAtTheAnswer)
            write(file, "the user's old export");
        // Records the state of the name at the moment of the answer, so it has to be taken before
        // the rename below changes what is there.
        const sqldb::TargetAgreement agreement = sqldb::agreementFor(file);
        const QString other = file + QStringLiteral(".other");
        write(other, "another program's file");
        // The rename puts a different file under the name in one step, replacing the old one in
        // the second round, rather than writing into the existing file.
        ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);

        user->errors.clear();
        EXPECT_FALSE(QifExport::ExportQif(file, agreement, *db));
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_TRUE(user->errors[0].message.startsWith(QStringLiteral("Error saving QIF file.")));
        EXPECT_TRUE(user->errors[0].message.contains(fileAtTheAnswer ? QStringLiteral("was changed by another program")
                                                                     : QStringLiteral("was just created by another "
                                                                                      "program")))
            << user->errors[0].message.toStdString();
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), QByteArray("another program's file"));
        // Hidden files are listed too, so a partial copy with a leading dot would also be noticed.
        EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.qif"});
    }
}

// An independent QIF reader (Finance::QIF from Debian's libfinance-qif-perl)
// reads the file without a warning and finds every register record.
TEST_F(QifExportTest, AnIndependentReaderReadsEveryRecord)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 10);
    const int savings = givenAccount(QStringLiteral("Savings"));
    const int card = givenAccount(QStringLiteral("Visa"), 1);
    givenAccount(QStringLiteral("Wallet"), 2);
    givenAccount(QStringLiteral("House"), 4);
    givenAccount(QStringLiteral("Family Loan"), 5);
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
    const int food = givenCategory(QStringLiteral("Food"));
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACM"));
    // One for each of the seven accounts, since an account with a zero balance gets an opening
    // record too.
    int expected = 7; // opening balances
    for (int i = 0; i < 20; ++i) {
        Tx tx;
        tx.account = i % 2 ? checking : card;
        tx.category = i % 3 ? food : savings;
        tx.withdrawal = 10.0 + i;
        tx.status = i % 3;
        const int id = givenTransaction(tx);
        // A category gives one record, a transfer to Savings gives two. Of the 20 transactions 7
        // are transfers, which makes 27.
        expected += i % 3 ? 1 : 2;
        if (i % 5 == 0) {
            givenSplit(id, food, 5.0, QVariant());
            // The split lines add up to the withdrawal, 5 + 5 + i = 10 + i. The one to Savings
            // adds a record there, for i = 0, 5, 10 and 15, so four more.
            givenSplit(id, savings, 5.0 + i, QVariant());
            ++expected;
        }
    }
    givenInvestment(brokerage, 0, acme, 500.0, QVariant(), 5, 100, 0, checking);
    givenInvestment(brokerage, 7, acme, QVariant(), 50.0);
    // The purchase counts twice, in Brokerage and in Checking, and the other entry once. In all 7
    // + 27 + 4 + 3 = 41 records are expected.
    expected += 3;

    const QString file = target();
    ASSERT_TRUE(QifExport::ExportQif(file, *db));
    // A warning from the reader ends the script with code 3. Only records under a register's type
    // header are counted, so categories, securities and account entries stay out of the number.
    const QString script = QStringLiteral(
        "use strict; use warnings; use Finance::QIF;"
        "$SIG{__WARN__} = sub { print STDERR @_; exit 3 };"
        "my $qif = Finance::QIF->new(file => $ARGV[0]); my $n = 0;"
        "while (my $r = $qif->next) { $n++ if $r->{header} =~ /^Type:(Bank|Cash|CCard|Invst|Oth A|Oth L)$/ }"
        "print $n;");
    QProcess perl;
    perl.start(QStringLiteral("perl"), {QStringLiteral("-e"), script, file});
    ASSERT_TRUE(perl.waitForFinished(30000));
    EXPECT_EQ(perl.exitCode(), 0) << perl.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(perl.readAllStandardOutput()).toInt(), expected);
}

} // namespace
