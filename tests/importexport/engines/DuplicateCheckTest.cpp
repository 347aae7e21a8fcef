#include "importexport/engines/DuplicateCheck.h"

#include "StoreFixture.h"

namespace {

class DuplicateCheckTest : public NewDataFile
{
protected:
    void SetUp() override
    {
        NewDataFile::SetUp();
        account = givenAccount(QStringLiteral("Checking"));
        other = givenAccount(QStringLiteral("Savings"));
    }

    int tx(int owner, QVariant category, QVariant withdrawal, QVariant deposit, const QString &date,
           QVariant number = {})
    {
        Tx t;
        t.account = owner;
        t.category = category;
        t.withdrawal = withdrawal;
        t.deposit = deposit;
        t.date = date;
        t.number = number;
        return givenTransaction(t);
    }

    // Runs the check for one new transaction; the original found, or -1.
    int originalOf(int newId)
    {
        QList<int> ids{newId};
        QList<int> originals;
        OfxImport::CheckForDuplicates(ids, originals, account, *db);
        EXPECT_EQ(ids.size(), originals.size());
        return originals.isEmpty() ? -1 : originals.front();
    }

    int account = 0;
    int other = 0;
};

TEST_F(DuplicateCheckTest, CheckNumberPairsWhateverTheDate)
{
    const int old = tx(account, -1, 50.0, {}, QStringLiteral("2020-01-01"), QStringLiteral("0123"));
    const int newId = tx(account, -1, 50.0, {}, QStringLiteral("2024-03-10"), QStringLiteral("123"));
    EXPECT_EQ(originalOf(newId), old);
}

TEST_F(DuplicateCheckTest, TransfersIntoTheAccountCountFromItsSide)
{
    const int wrongSide = tx(other, account, 50.0, {}, QStringLiteral("2020-01-01"), QStringLiteral("123"));
    const int newId = tx(account, -1, 50.0, {}, QStringLiteral("2024-03-10"), QStringLiteral("123"));
    EXPECT_EQ(originalOf(newId), -1) << wrongSide;
    const int rightSide = tx(other, account, {}, 50.0, QStringLiteral("2020-01-01"), QStringLiteral("123"));
    EXPECT_EQ(originalOf(newId), rightSide);
}

TEST_F(DuplicateCheckTest, DateWindowCoversTheSevenDaysBefore)
{
    struct Case
    {
        const char *oldDate;
        const char *newDate;
        bool pairs;
    };
    const Case cases[] = {
        {"2024-03-03", "2024-03-10", true},   {"2024-03-10 14:30:00", "2024-03-10", true},
        {"2024-03-02", "2024-03-10", false},  {"2024-03-11", "2024-03-10", false},
        {"2024-02-27", "2024-03-05", true},   {"2023-12-28", "2024-01-02", true},
    };
    for (const Case &c : cases) {
        exec(QStringLiteral("DELETE FROM Transactions"));
        const int old = tx(account, -1, {}, 20.0, QString::fromLatin1(c.oldDate), QStringLiteral("77"));
        const int newId = tx(account, -1, {}, 20.0, QString::fromLatin1(c.newDate));
        EXPECT_EQ(originalOf(newId), c.pairs ? old : -1) << c.oldDate;
    }
}

TEST_F(DuplicateCheckTest, TheNearestDayOfTheWindowWins)
{
    tx(account, -1, 40.0, {}, QStringLiteral("2024-12-24"));
    const int sameDay = tx(account, -1, 40.0, {}, QStringLiteral("2024-12-31"));
    const int newId = tx(account, -1, 40.0, {}, QStringLiteral("2024-12-31"));
    EXPECT_EQ(originalOf(newId), sameDay);
}

TEST_F(DuplicateCheckTest, NumberOfAnotherAmountFallsBackToTheWindow)
{
    tx(account, -1, 99.0, {}, QStringLiteral("2024-03-01"), QStringLiteral("500"));
    const int byDate = tx(account, -1, 10.0, {}, QStringLiteral("2024-03-05"), QStringLiteral("501"));
    const int newId = tx(account, -1, 10.0, {}, QStringLiteral("2024-03-10"), QStringLiteral("500"));
    EXPECT_EQ(originalOf(newId), byDate);
    // 0.0001 apart is another amount.
    const int close = tx(account, -1, 10.0001, {}, QStringLiteral("2024-03-20"));
    EXPECT_EQ(originalOf(close), -1);
}

TEST_F(DuplicateCheckTest, ImportedRowsNeverPairWithEachOtherAndArraysStayParallel)
{
    const int three = tx(account, -1, 5.0, {}, QStringLiteral("2024-03-01"));
    const int five = tx(account, -1, 9.0, {}, QStringLiteral("2024-03-01"));
    const int seven = tx(account, -1, 5.0, {}, QStringLiteral("2024-03-02"));
    const int eight = tx(account, -1, 1.0, {}, QStringLiteral("2024-03-02"));
    const int nine = tx(account, -1, 9.0, {}, QStringLiteral("2024-03-02"));
    const int ten = tx(account, -1, 5.0, {}, QStringLiteral("2024-03-02"));
    QList<int> ids{seven, eight, nine, ten};
    QList<int> originals;
    OfxImport::CheckForDuplicates(ids, originals, account, *db);
    EXPECT_EQ(ids, (QList<int>{seven, nine, ten}));
    EXPECT_EQ(originals, (QList<int>{three, five, three}));

    QList<int> none;
    QList<int> empty;
    OfxImport::CheckForDuplicates(none, empty, account, *db);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(empty.isEmpty());
}

// A search the user cancels, at any point of its walk, stops there and
// leaves both lists as they were; one not cancelled answers true.
TEST_F(DuplicateCheckTest, ACancelledSearchLeavesTheListsAsTheyWere)
{
    const int old = tx(account, -1, 5.0, {}, QStringLiteral("2024-03-01"));
    const int copy = tx(account, -1, 5.0, {}, QStringLiteral("2024-03-02"));
    const int fresh = tx(account, -1, 7.0, {}, QStringLiteral("2024-03-02"));
    for (const int cancelAt : {1, 2, 3, 4}) {
        int asked = 0;
        QList<int> ids{copy, fresh};
        QList<int> originals;
        EXPECT_FALSE(OfxImport::CheckForDuplicates(ids, originals, account, *db, [&] { return ++asked >= cancelAt; }))
            << cancelAt;
        EXPECT_EQ(asked, cancelAt);
        EXPECT_EQ(ids, (QList<int>{copy, fresh}));
        EXPECT_TRUE(originals.isEmpty());
    }
    QList<int> ids{copy, fresh};
    QList<int> originals;
    EXPECT_TRUE(OfxImport::CheckForDuplicates(ids, originals, account, *db, [] { return false; }));
    EXPECT_EQ(originals, QList<int>{old});
}

} // namespace
