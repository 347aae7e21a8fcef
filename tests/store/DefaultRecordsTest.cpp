/*
 * Checks the records that fill a new file and the calls that add more. Currencies and number
 * presets are there from creation, categories arrive with AddDefaultCategories, and payees are
 * added one by one. Each test starts from a fresh file, so totals can be compared exactly.
 * Temporary triggers that abort an insert stand in for failures and show the two ways they
 * surface: the category seed throws and leaves the rollback to its caller, while the payee insert
 * reports the error and returns -1.
 */
#include "StoreFixture.h"

#include "store/DatabaseException.h"

using DefaultRecords = NewDataFile;

TEST_F(DefaultRecords, CurrencySeedHasUsdAsTheOnlyBaseAndTheListedDetails)
{
    // Joining the codes of all base rows checks two things at once: a second base would show up as
    // "USD,...".
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Code) FROM Currencies WHERE BaseCurrency = '1'")).toString(),
              QStringLiteral("USD"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Currencies WHERE Rate = 1.0")).toInt(), 73);
    // OMR having id 73 in a table of 73 rows means the ids run from 1 without gaps.
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID FROM Currencies WHERE Code = 'OMR'")).toInt(), 73);

    struct Expected
    {
        const char *code;
        int decimals;
        QString prefix;
        QString suffix;
    };
    const Expected rows[] = {
        {"USD", 2, QStringLiteral("$"), QString()},
        {"JPY", 0, QStringLiteral("\u00A5"), QString()},
        {"KRW", 0, QString(), QStringLiteral("W")},
        {"JOD", 3, QStringLiteral("JD"), QStringLiteral("\u200F")},
        {"BHD", 3, QStringLiteral("BD"), QString()},
        {"LBP", 2, QString(), QStringLiteral("L.L.\u200F")},
        {"RUB", 2, QString(), QStringLiteral("\u0440.")},
        {"NOK", 2, QStringLiteral("kr"), QString()},
        {"SEK", 2, QString(), QStringLiteral("kr")},
        {"BDT", 2, QStringLiteral("\u09F3"), QString()},
    };
    for (const Expected &e : rows) {
        const int id = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE Code = ?"), {QString::fromLatin1(e.code)})
                           .toInt();
        EXPECT_EQ(db->GetCurrencyDecimalPlaces(id), e.decimals) << e.code;
        EXPECT_EQ(db->GetCurrencyPrefix(id), e.prefix) << e.code;
        EXPECT_EQ(db->GetCurrencySuffix(id), e.suffix) << e.code;
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Currencies WHERE Code = 'CLP'")).toString(),
              QStringLiteral("Chilean Pesos"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Currencies WHERE Code = 'PLN'")).toString(),
              QStringLiteral("Polish Z\u0142oty"));
}

TEST_F(DefaultRecords, CategorySeedBuildsTheTwoLevelTree)
{
    db->AddDefaultCategories();
    // Of the 52 categories 25 have no parent, which leaves 27 on the second level. Accounts holds
    // nothing else here, so the second count needs no Type filter.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Accounts WHERE Type = 10")).toInt(), 52);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Accounts WHERE ParentCategoryID IS NULL")).toInt(), 25);
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(Name) FROM Accounts WHERE Expense = '0'")).toString(),
              QStringLiteral("Other Income,Retirement Income,Salary"));

    // A name can occur at more than one place in the tree, so this collects the full path of each
    // match, lowest id first.
    auto pathsOf = [&](const QString &name) {
        QStringList paths;
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Name = ? ORDER BY ID"),
                                                {name});
        for (; !rs->eof(); rs->moveNext())
            paths << db->GenerateCategoryName(rs->field(QStringLiteral("ID")).integerValue());
        return paths;
    };
    EXPECT_EQ(pathsOf(QStringLiteral("Automobile")),
              (QStringList{QStringLiteral("Automobile"), QStringLiteral("Insurance:Automobile")}));
    EXPECT_EQ(pathsOf(QStringLiteral("Fuel")), QStringList{QStringLiteral("Automobile:Fuel")});
    EXPECT_EQ(pathsOf(QStringLiteral("Newspaper")), QStringList{QStringLiteral("Bills:Newspaper")});
    EXPECT_EQ(pathsOf(QStringLiteral("Payment")), QStringList{QStringLiteral("Loan:Payment")});

    // The tax flag is read from the category's own row: the parent has it and the child does not
    // inherit it.
    const int reimbursed = scalar(QStringLiteral("SELECT ID FROM Accounts WHERE Name = 'Reimbursed'")).toInt();
    EXPECT_FALSE(db->IsTaxRelatedCategory(reimbursed));
    EXPECT_TRUE(db->IsTaxRelatedCategory(db->GetParentCategory(reimbursed)));
}

TEST_F(DefaultRecords, SubCategoriesHangUnderTheLastTopLevelCategoryAdded)
{
    // Other is the last top-level category added before the seed runs, so a seeded subcategory
    // that came too early would land under it.
    const int food = givenCategory(QStringLiteral("Food"));
    const int other = givenCategory(QStringLiteral("Other"));
    // An explicit parent does not move the remembered top-level category...
    givenCategory(QStringLiteral("Snacks"), food);
    db->AddDefaultCategories();
    // ...and the seed's own top-level rows do.
    const int misc = scalar(QStringLiteral("SELECT ID FROM Accounts WHERE Name = 'Miscellaneous'")).toInt();
    EXPECT_GT(misc, other);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Accounts WHERE ParentCategoryID = ?"), {other}).toInt(), 0);
    // The three categories added above plus the 52 seeded ones.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Accounts WHERE Type = 10")).toInt(), 55);
}

TEST_F(DefaultRecords, CategorySeedFailingHalfWayLeavesNothingAfterTheCallersRollback)
{
    // A trigger stands in for a disk error on the tenth category.
    exec(QStringLiteral("CREATE TEMP TRIGGER failTenth BEFORE INSERT ON Accounts "
                        "WHEN (SELECT count(*) FROM Accounts) = 9 BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    try {
        // The seed runs inside the caller's transaction, so whoever calls it must also undo it
        // when it throws.
        db->BeginTransactionFailsafe();
        db->AddDefaultCategories();
        db->CommitTransactionFailsafe();
        FAIL() << "no exception";
    } catch (const DatabaseException &) {
        // ABORT undoes just the failing insert and keeps the transaction open, so the nine earlier
        // rows are still visible until the rollback.
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Accounts")).toInt(), 9);
        db->RollbackTransactionFailsafe();
    }
    // The error is reported once, although it is also thrown.
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Accounts")).toInt(), 0);
}

TEST_F(DefaultRecords, PayeeInsertReturnsTheNewIdOrMinusOneOnFailure)
{
    // With true the call commits by itself. With false it leaves that to the transaction already
    // open, as further down.
    const int first = db->AddPayeeToDb(QStringLiteral("ACME"), true);
    const int second = db->AddPayeeToDb(QStringLiteral("ACME"), true);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1); // no lookup: the caller checks names first
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Payees WHERE Name = 'ACME'")).toInt(), 2);

    // Inside a caller's transaction without commit, the row goes with its rollback.
    db->BeginTransactionFailsafe();
    EXPECT_GT(db->AddPayeeToDb(QStringLiteral("Temporary"), false), 0);
    db->RollbackTransactionFailsafe();
    EXPECT_EQ(db->GetPayeeID(QStringLiteral("Temporary")), -1);

    exec(QStringLiteral("CREATE TEMP TRIGGER noPayees BEFORE INSERT ON Payees BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // The refused insert does not throw, so callers have to check for -1 before they use the id.
    EXPECT_EQ(db->AddPayeeToDb(QStringLiteral("Refused"), true), -1);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors.first().location, QStringLiteral("InsertRecordFailsafe"));
}

TEST_F(DefaultRecords, NumberPresetsReplaceAnyEarlierList)
{
    // The list is one string with a line break after each item. Neither of these two items may
    // survive the call, which shows that the presets are not appended.
    exec(QStringLiteral("UPDATE VantrelCoinquill SET NumberItems = ? WHERE ID = 1"), {QStringLiteral("Mine\nOther\n")});
    db->AddDefaultNumberItems();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NumberItems FROM VantrelCoinquill WHERE ID = 1")).toString(),
              QStringLiteral("ATM\nDebit\nDeposit\nTransfer\nEFT\n"));
}
