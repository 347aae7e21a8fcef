/*
 * Checks how the data file answers lookups: category paths and ancestry, account names, ids found
 * by name, values read from missing rows or NULL columns, and which entries count as an expense.
 * Each test stores its own rows through the fixture's given helpers or raw SQL, then asks db and
 * compares the answer. Raw SQL is used where a row needs something special, such as a looping
 * parent chain, empty digits or bytes that are not UTF-8. Where 999 appears, it is an id without a
 * row.
 */
#include "StoreFixture.h"

using Lookups = NewDataFile;

TEST_F(Lookups, CategoryPathsParentsAndAncestry)
{
    const int food = givenCategory(QStringLiteral("Food"));
    const int groceries = givenCategory(QStringLiteral("Groceries"), food);
    const int organic = givenCategory(QStringLiteral("Organic"), groceries);

    EXPECT_EQ(db->GenerateCategoryName(food), QStringLiteral("Food"));
    EXPECT_EQ(db->GenerateCategoryName(groceries), QStringLiteral("Food:Groceries"));
    EXPECT_EQ(db->GenerateCategoryName(organic), QStringLiteral("Food:Groceries:Organic"));
    EXPECT_EQ(db->GenerateAccountOrCategoryName(organic), QStringLiteral("Food:Groceries:Organic"));
    EXPECT_EQ(db->GenerateCategoryName(999), QString());

    EXPECT_EQ(db->GetParentCategory(organic), groceries);
    // A top-level category and an unknown id both come back as themselves, so a result equal to
    // the argument means there is nothing further to climb to.
    EXPECT_EQ(db->GetParentCategory(food), food);
    EXPECT_EQ(db->GetParentCategory(999), 999);

    EXPECT_TRUE(db->IsChildOfCategory(food, organic));
    EXPECT_TRUE(db->IsChildOfCategory(food, groceries));
    // The supposed ancestor is the first argument. The relation runs one way and is strict: Food
    // is not its own child, and an unknown id is nobody's child.
    EXPECT_FALSE(db->IsChildOfCategory(groceries, food));
    EXPECT_FALSE(db->IsChildOfCategory(food, food));
    EXPECT_FALSE(db->IsChildOfCategory(food, 999));
}

TEST_F(Lookups, ALoopingParentChainEndsInsteadOfRecursingForever)
{
    const int a = givenCategory(QStringLiteral("A"));
    const int b = givenCategory(QStringLiteral("B"), a);
    const int c = givenCategory(QStringLiteral("C"));
    // The values fill the marks in order, so this makes B the parent of A while B already has A as
    // its parent.
    exec(QStringLiteral("UPDATE Accounts SET ParentCategoryID = ? WHERE ID = ?"), {b, a}); // A <-> B
    exec(QStringLiteral("UPDATE Accounts SET ParentCategoryID = ? WHERE ID = ?"), {c, c}); // C is its own parent

    // Climbing from A reaches B, whose parent is A again, and ends there, so each name stands once
    // in the path. Starting from B gives the mirror image.
    EXPECT_EQ(db->GenerateCategoryName(a), QStringLiteral("B:A"));
    EXPECT_EQ(db->GenerateCategoryName(b), QStringLiteral("A:B"));
    EXPECT_EQ(db->GenerateCategoryName(c), QStringLiteral("C"));
    EXPECT_TRUE(db->IsChildOfCategory(b, a));
    // C is outside the loop of A and B, so the walk from A can only answer no if it notices that
    // it is going round.
    EXPECT_FALSE(db->IsChildOfCategory(c, a));
    // Unlike Food above, C does count as its own child, because its parent column names it.
    EXPECT_TRUE(db->IsChildOfCategory(c, c));
}

TEST_F(Lookups, AccountNamesWithAndWithoutDigits)
{
    const int checking = givenAccount(QStringLiteral("Checking"));
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '1234' WHERE ID = ?"), {checking});
    const int savings = givenAccount(QStringLiteral("Savings")); // digits NULL
    const int cash = givenAccount(QStringLiteral("Cash"));
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '' WHERE ID = ?"), {cash});

    EXPECT_EQ(db->GenerateAccountName(checking, false), QStringLiteral("Checking 1234"));
    EXPECT_EQ(db->GenerateAccountName(checking, true), QStringLiteral("Checking"));
    EXPECT_EQ(db->GenerateAccountOrCategoryName(checking), QStringLiteral("Checking 1234"));
    // NULL digits and empty digits must both give the bare name, without a trailing space,
    // whichever way the flag is set.
    for (bool leaveOut : {false, true}) {
        EXPECT_EQ(db->GenerateAccountName(savings, leaveOut), QStringLiteral("Savings"));
        EXPECT_EQ(db->GenerateAccountName(cash, leaveOut), QStringLiteral("Cash"));
    }
    EXPECT_EQ(db->GenerateAccountName(999, false), QString());

    const int category = givenCategory(QStringLiteral("Food"));
    EXPECT_TRUE(db->IsAccountId(checking));
    // Categories are rows of the Accounts table too, so finding a row under the id is not enough.
    EXPECT_FALSE(db->IsAccountId(category));
    EXPECT_FALSE(db->IsAccountId(0));
    EXPECT_FALSE(db->IsAccountId(999));
}

TEST_F(Lookups, IdsByNameIgnoreCase)
{
    const int acme = givenPayee(QStringLiteral("ACME Corp"));
    const int blank = givenPayee(QString());
    EXPECT_EQ(db->GetPayeeID(QStringLiteral("acme corp")), acme);
    // Only the whole name matches; the start of one gives -1, the same answer as for an unknown
    // symbol.
    EXPECT_EQ(db->GetPayeeID(QStringLiteral("acme")), -1);
    EXPECT_EQ(db->GetPayeeID(QString()), blank);

    exec(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES ('Global Fund', 'GlFd')"));
    const int fund = static_cast<int>(db->LastRowId());
    EXPECT_EQ(db->GetInvestmentId(QStringLiteral("GLOBAL FUND")), fund);
    EXPECT_EQ(db->GetInvestmentIdFromSymbol(QStringLiteral("glfd")), fund);
    EXPECT_EQ(db->GetInvestmentIdFromSymbol(QStringLiteral("XYZ")), -1);
    EXPECT_EQ(db->GetInvestmentName(fund), QStringLiteral("Global Fund"));
    EXPECT_EQ(db->GetInvestmentSymbol(fund), QStringLiteral("GlFd"));

    // Letters beyond ASCII fold too, on both sides.
    const int cafe = givenPayee(QStringLiteral("Café Élan"));
    // The NOCASE collation built into SQLite folds ASCII letters only and would miss the second
    // spelling.
    for (const char *typed : {"Café Élan", "CAFÉ ÉLAN", "café élan"})
        EXPECT_EQ(db->GetPayeeID(QString::fromUtf8(typed)), cafe) << typed;
    // Folding changes case, not accents.
    EXPECT_EQ(db->GetPayeeID(QStringLiteral("Cafe Elan")), -1);
    exec(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES (?, ?)"),
         {QStringLiteral("Ångström Øre"), QStringLiteral("ÅØ")});
    const int nordic = static_cast<int>(db->LastRowId());
    EXPECT_EQ(db->GetInvestmentId(QStringLiteral("ÅNGSTRÖM ØRE")), nordic);
    EXPECT_EQ(db->GetInvestmentIdFromSymbol(QStringLiteral("åø")), nordic);
}

TEST_F(Lookups, MissingRowsAndNullColumnsReadAsEmptyValues)
{
    const int account = givenAccount(QStringLiteral("Old"));
    exec(QStringLiteral("INSERT INTO Transactions (AccountID) VALUES (?)"), {account});
    const int tx = static_cast<int>(db->LastRowId());

    EXPECT_FALSE(db->GetAccountClosed(account)); // column NULL in an older row
    EXPECT_EQ(db->GetTransactionAccountId(tx), account);
    EXPECT_FALSE(db->IsInvestmentTransaction(tx));
    // The sample ledger in MigrationFixtures gives its bank accounts type 0 as well, so the type
    // alone does not tell whether the account exists.
    EXPECT_EQ(db->GetAccountType(999), 0);
    EXPECT_EQ(db->GetTransactionAccountId(999), 0);
    EXPECT_EQ(db->GetPayeeName(0), QString());
    EXPECT_EQ(db->GetBudgetName(999), QString());

    exec(QStringLiteral("INSERT INTO Budgets (Name) VALUES ('Household')"));
    EXPECT_EQ(db->GetBudgetName(static_cast<int>(db->LastRowId())), QStringLiteral("Household"));
    exec(QStringLiteral("UPDATE Accounts SET Closed = 1 WHERE ID = ?"), {account});
    EXPECT_TRUE(db->GetAccountClosed(account));
}

// In Windows-1252 the bytes E9, FC and 80 are é, ü and the euro sign, but here they are not valid
// UTF-8. The CAST keeps the bytes unchanged and only gives them the type TEXT.
TEST_F(Lookups, PayeeNameStoredInWindows1252ReadsBackAsItsText)
{
    // An older importer stored the file's bytes unchanged.
    exec(QStringLiteral("INSERT INTO Payees (Name) VALUES (CAST(? AS TEXT))"), {QByteArray("Caf\xE9 M\xFCller \x80")});
    const int legacy = static_cast<int>(db->LastRowId());
    EXPECT_EQ(db->GetPayeeName(legacy), QStringLiteral("Caf\u00E9 M\u00FCller \u20AC"));

    // Ł and ź do not exist in Windows-1252, so this name survives only if valid UTF-8 is left out
    // of that conversion.
    const int modern = givenPayee(QStringLiteral("Caf\u00E9 \u0141\u00F3d\u017A"));
    EXPECT_EQ(db->GetPayeeName(modern), QStringLiteral("Caf\u00E9 \u0141\u00F3d\u017A"));
}

TEST_F(Lookups, ExpenseSideOfCategoriesAndTransfers)
{
    const int three = givenAccount(QStringLiteral("Three"));
    const int seven = givenAccount(QStringLiteral("Seven"));
    const int salary = givenCategory(QStringLiteral("Salary"), -1, false);
    const int food = givenCategory(QStringLiteral("Food"));
    const Money minus5 = Money::fromWhole(-5);
    const Money plus5 = Money::fromWhole(5);

    struct Case
    {
        int category;
        Money amount;
        int viewer;
        bool expense;
    };
    // Without a category the sign decides: -5 is an expense, 0 and 5 are not. For a transfer the
    // sign is read from the viewer's side, so -10 to Seven is an expense seen from Three but not
    // from Seven, where +10 is. A category goes by its own kind whatever the sign, so Food stays
    // an expense at +5.
    const Case cases[] = {
        {0, minus5, three, true},          {0, Money(), three, false},       {0, plus5, three, false},
        {seven, -Money::fromWhole(10), three, true}, {seven, -Money::fromWhole(10), seven, false},
        {seven, Money::fromWhole(10), seven, true},  {seven, Money(), seven, false},
        {salary, minus5, three, false},    {salary, plus5, three, false},    {food, plus5, three, true},
        {999, plus5, three, true}, // no row: not a category
    };
    for (const Case &c : cases)
        EXPECT_EQ(db->IsCategoryExpense(c.category, c.amount, c.viewer), c.expense)
            << c.category << " " << c.amount.toString().toStdString() << " from " << c.viewer;
}
