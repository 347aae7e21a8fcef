/*
 * Stores transactions in a fresh data file, runs the duplicate search over some of their ids and
 * checks which older rows they are paired with. CheckForDuplicates works in place: the id list
 * shrinks to the rows that have a partner, and the second list receives those partners at the same
 * positions. ReadDuplicateListings then takes two such parallel lists and reads what is shown of
 * each pair. Rows whose ids are not passed in count as existing ones, so each test decides by its
 * id list alone which rows are new.
 */
#include "importexport/engines/DuplicateCheck.h"

#include "StoreFixture.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace {

// Gives each test two accounts, one to search and one to transfer to or from, with short helpers
// to store a row and to look up its partner.
class DuplicateCheckTest : public NewDataFile
{
protected:
    void SetUp() override
    {
        // The base must set up first, since the accounts are stored through it.
        NewDataFile::SetUp();
        account = givenAccount(QStringLiteral("Checking"));
        other = givenAccount(QStringLiteral("Savings"));
    }

    // Stores one row and returns its id. The owner may be either account; a transfer names the
    // second account as its category. An amount or number passed as {} is an invalid QVariant,
    // which is how the tests say that the row has none.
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
        // Both lists are changed by the call. A row without a partner is dropped from ids, so an
        // empty originals list afterwards means that nothing was found.
        OfxImport::CheckForDuplicates(ids, originals, account, *db);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(ids.size(), originals.size());
        return originals.isEmpty() ? -1 : originals.front();
    }

    int account = 0;
    int other = 0;
};

TEST_F(DuplicateCheckTest, CheckNumberPairsWhateverTheDate)
{
    // More than four years lie between the rows, so only the number can pair them, and 0123 has to
    // equal 123 despite its leading zero.
    const int old = tx(account, -1, 50.0, {}, QStringLiteral("2020-01-01"), QStringLiteral("0123"));
    const int newId = tx(account, -1, 50.0, {}, QStringLiteral("2024-03-10"), QStringLiteral("123"));
    EXPECT_EQ(originalOf(newId), old);
}

TEST_F(DuplicateCheckTest, TransfersIntoTheAccountCountFromItsSide)
{
    // A withdrawal of 50 from the other account is a deposit of 50 into this one, so it must not
    // match a new withdrawal of 50 here.
    const int wrongSide = tx(other, account, 50.0, {}, QStringLiteral("2020-01-01"), QStringLiteral("123"));
    const int newId = tx(account, -1, 50.0, {}, QStringLiteral("2024-03-10"), QStringLiteral("123"));
    EXPECT_EQ(originalOf(newId), -1) << wrongSide;
    // A deposit of 50 into the other account is a withdrawal of 50 seen from this one, the same
    // sign as the new row.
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
    // Seven days before still pairs and eight do not; a row dated one day later does not either. A
    // time of day is ignored. From 27 February to 5 March 2024 is seven days only because of the
    // leap day, and the last case crosses a year's end.
    const Case cases[] = {
        {"2024-03-03", "2024-03-10", true},   {"2024-03-10 14:30:00", "2024-03-10", true},
        {"2024-03-02", "2024-03-10", false},  {"2024-03-11", "2024-03-10", false},
        {"2024-02-27", "2024-03-05", true},   {"2023-12-28", "2024-01-02", true},
    };
    for (const Case &c : cases) {
        // All cases use the same amount, so rows left from an earlier case could pair with this
        // one's.
        exec(QStringLiteral("DELETE FROM Transactions"));
        // Only the old row has a number, so the pairing rests on the dates.
        const int old = tx(account, -1, {}, 20.0, QString::fromLatin1(c.oldDate), QStringLiteral("77"));
        const int newId = tx(account, -1, {}, 20.0, QString::fromLatin1(c.newDate));
        EXPECT_EQ(originalOf(newId), c.pairs ? old : -1) << c.oldDate;
    }
}

TEST_F(DuplicateCheckTest, TheNearestDayOfTheWindowWins)
{
    // 24 December is exactly seven days before the new row and so inside the window as well; it
    // loses to the same day only by distance.
    tx(account, -1, 40.0, {}, QStringLiteral("2024-12-24"));
    const int sameDay = tx(account, -1, 40.0, {}, QStringLiteral("2024-12-31"));
    const int newId = tx(account, -1, 40.0, {}, QStringLiteral("2024-12-31"));
    EXPECT_EQ(originalOf(newId), sameDay);
}

TEST_F(DuplicateCheckTest, NumberOfAnotherAmountFallsBackToTheWindow)
{
    // Shares number 500 with the new row but not the amount, so the number must not pair them.
    tx(account, -1, 99.0, {}, QStringLiteral("2024-03-01"), QStringLiteral("500"));
    const int byDate = tx(account, -1, 10.0, {}, QStringLiteral("2024-03-05"), QStringLiteral("501"));
    const int newId = tx(account, -1, 10.0, {}, QStringLiteral("2024-03-10"), QStringLiteral("500"));
    // The row five days earlier is taken although its number, 501, differs from 500: a different
    // number does not rule out a pair by date.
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
    // All four ids are passed together, so seven and ten, equal in amount and date, are both new
    // rows and cannot be each other's original.
    QList<int> ids{seven, eight, nine, ten};
    QList<int> originals;
    OfxImport::CheckForDuplicates(ids, originals, account, *db);
    // ten repeats three as closely as seven does, but three is seven's.
    EXPECT_EQ(ids, (QList<int>{seven, nine}));
    EXPECT_EQ(originals, (QList<int>{three, five}));

    QList<int> none;
    QList<int> empty;
    OfxImport::CheckForDuplicates(none, empty, account, *db);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(empty.isEmpty());
}

// Equal payments on one day, one or more of them already in the account:
// each existing payment is the copy of at most one new row, the closest one
// by number, date and payee, whatever order the file lists them in, so no
// real payment is offered for deletion as a copy.
TEST_F(DuplicateCheckTest, EachExistingPaymentIsTheCopyOfAtMostOneNewRow)
{
    // A row to store, with a label that stands for its id, since ids are known only once the row
    // is in the table.
    struct Row
    {
        const char *name;
        const char *number; // nullptr for none
        const char *payee;  // nullptr for none
        int day;            // of May 2024
    };
    // One account state and one import. All rows get the same amount, so number, day and payee
    // alone decide the pairs.
    struct Case
    {
        const char *title;
        std::vector<Row> existing;
        std::vector<Row> imported; // in the file's order
        // "new=existing" for each pair found, in the order of the import.
        std::vector<const char *> pairs;
    };
    // Pairs are chosen over the whole import, not row by row. In "each to its own payee", x is
    // nearer in date to E2, but y shares both day and payee with E2, so x gets E1 from the day
    // before. In the last case a takes the same-day E2, and b is left with E1, six days older and
    // still in the window. New rows that find every candidate taken stay unpaired, as c does with
    // two existing rows for three new ones.
    const Case cases[] = {
        {"the copy before the real one", {{"E", nullptr, "Acme", 10}},
         {{"copy", nullptr, "Acme", 10}, {"real", nullptr, "Bolt", 10}}, {"copy=E"}},
        {"the copy after the real one", {{"E", nullptr, "Acme", 10}},
         {{"real", nullptr, "Bolt", 10}, {"copy", nullptr, "Acme", 10}}, {"copy=E"}},
        {"nothing tells them apart: the first one only", {{"E", nullptr, nullptr, 10}},
         {{"first", nullptr, nullptr, 10}, {"second", nullptr, nullptr, 10}}, {"first=E"}},
        {"invoice numbers, the copy first", {{"E", "INV-1", "Acme", 10}},
         {{"copy", "INV-1", "Acme", 10}, {"real", "INV-2", "Acme", 10}}, {"copy=E"}},
        {"invoice numbers, the copy last", {{"E", "INV-1", "Acme", 10}},
         {{"real", "INV-2", "Acme", 10}, {"copy", "INV-1", "Acme", 10}}, {"copy=E"}},
        {"check numbers, the copy last", {{"E", "0101", nullptr, 10}},
         {{"real", "102", nullptr, 10}, {"copy", "101", nullptr, 10}}, {"copy=E"}},
        {"the existing one the day before", {{"E", nullptr, nullptr, 9}},
         {{"first", nullptr, nullptr, 10}, {"second", nullptr, nullptr, 10}}, {"first=E"}},
        {"the existing one the day after", {{"E", nullptr, nullptr, 11}},
         {{"first", nullptr, nullptr, 10}, {"second", nullptr, nullptr, 10}}, {}},
        {"three new, two existing", {{"E1", nullptr, nullptr, 10}, {"E2", nullptr, nullptr, 10}},
         {{"a", nullptr, nullptr, 10}, {"b", nullptr, nullptr, 10}, {"c", nullptr, nullptr, 10}},
         {"a=E1", "b=E2"}},
        {"each to its own payee", {{"E1", nullptr, "Acme", 9}, {"E2", nullptr, "Bolt", 10}},
         {{"x", nullptr, "Acme", 10}, {"y", nullptr, "Bolt", 10}}, {"x=E1", "y=E2"}},
        {"the same day first, the next new one to the older payment",
         {{"E1", nullptr, nullptr, 4}, {"E2", nullptr, nullptr, 10}},
         {{"a", nullptr, nullptr, 10}, {"b", nullptr, nullptr, 10}}, {"a=E2", "b=E1"}},
    };
    // Kept across the cases because only Transactions is emptied between them; a payee stored once
    // can be used again.
    QHash<QString, int> payees;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        exec(QStringLiteral("DELETE FROM Transactions"));
        // Maps row ids back to the labels, so that a failure shows "copy=E" and not two numbers.
        QHash<int, QString> names;
        // Stores a row and returns its id. The payee is set by a separate UPDATE because tx has no
        // parameter for it.
        const auto store = [&](const Row &row) {
            const int id = tx(account, -1, 25.0, {}, QStringLiteral("2024-05-%1").arg(row.day, 2, 10, QChar(u'0')),
                              row.number ? QVariant(QString::fromLatin1(row.number)) : QVariant());
            // A row without a payee keeps whatever givenTransaction stores for one.
            if (row.payee) {
                const QString payee = QString::fromLatin1(row.payee);
                if (!payees.contains(payee))
                    payees.insert(payee, givenPayee(payee));
                exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID = ?"), {payees.value(payee), id});
            }
            names.insert(id, QString::fromLatin1(row.name));
            return id;
        };
        // The existing rows are stored but their ids are not collected, which is what makes them
        // existing to the search.
        for (const Row &row : c.existing)
            store(row);
        QList<int> ids;
        for (const Row &row : c.imported)
            ids << store(row);
        QList<int> originals;
        ASSERT_TRUE(OfxImport::CheckForDuplicates(ids, originals, account, *db));
        // The loop below reads both lists by one index, so unequal lengths have to end the test
        // here.
        ASSERT_EQ(ids.size(), originals.size());
        QStringList found;
        for (qsizetype k = 0; k < ids.size(); ++k)
            found << names.value(ids.at(k)) + u'=' + names.value(originals.at(k));
        QStringList expected;
        for (const char *pair : c.pairs)
            expected << QString::fromLatin1(pair);
        // Comparing one joined string checks the pairs, their order and that there are no extra
        // ones.
        EXPECT_EQ(found.join(u' ').toStdString(), expected.join(u' ').toStdString());
    }
}

// Numbers that are not numeric compare as text; a word without a digit, as
// many unrelated rows carry it, pairs through the dates alone.
TEST_F(DuplicateCheckTest, NumbersThatAreNotNumericCompareAsText)
{
    const int inv1 = tx(account, -1, 30.0, {}, QStringLiteral("2024-01-05"), QStringLiteral("INV-1"));
    const int inv2 = tx(account, -1, 30.0, {}, QStringLiteral("2024-01-06"), QStringLiteral("INV-2"));
    // Has to be there so that the later ATM probe meets an equal word and still finds no pair.
    tx(account, -1, 30.0, {}, QStringLiteral("2024-01-07"), QStringLiteral("ATM"));
    const int inv9 = tx(account, -1, 30.0, {}, QStringLiteral("2024-01-08"), QStringLiteral("INV-9"));
    // Each probe a month after the last, so only its number can pair it.
    const auto probe = [this](int month, const char *number) {
        const int id = tx(account, -1, 30.0, {}, QStringLiteral("2024-%1-01").arg(month, 2, 10, QChar(u'0')),
                          QString::fromLatin1(number));
        return originalOf(id);
    };
    EXPECT_EQ(probe(3, "INV-2"), inv2);
    EXPECT_EQ(probe(4, "INV-1"), inv1);
    EXPECT_EQ(probe(5, "INV-3"), -1);
    EXPECT_EQ(probe(6, "ATM"), -1);
    // Leading zeros are ignored in text numbers too, so 0INV-9 equals INV-9.
    EXPECT_EQ(probe(7, "0INV-9"), inv9);
}

// A search the user cancels, at any point of its walk, stops there and
// leaves both lists as they were; one not cancelled answers true.
TEST_F(DuplicateCheckTest, ACancelledSearchLeavesTheListsAsTheyWere)
{
    const int old = tx(account, -1, 5.0, {}, QStringLiteral("2024-03-01"));
    const int copy = tx(account, -1, 5.0, {}, QStringLiteral("2024-03-02"));
    // No other row has this amount, so a finished search would drop it from the list; a cancelled
    // one must keep it.
    const int fresh = tx(account, -1, 7.0, {}, QStringLiteral("2024-03-02"));
    // The callback answers true from the given call on. That asked ends equal to cancelAt shows
    // two things: the search asks at least four times on these three rows, and it does not ask
    // again once told to stop.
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

// The review's rows come in the pairs' order with what it shows of each: the
// imported row's number, date and signed amount, the existing row's date and
// payee (a name stored in an older single-byte encoding read as the payee
// lookup reads it). A pair whose imported row is gone is left out; one whose
// existing row is gone shows no original date or payee.
TEST_F(DuplicateCheckTest, TheReviewsRowsAreReadInThePairsOrder)
{
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    // The cast keeps the single byte E9 as it is, which is not valid UTF-8, where a bound string
    // would be stored as encoded text.
    exec(QStringLiteral("INSERT INTO Payees (Name) VALUES (CAST(? AS BLOB))"), {QByteArray("Caf\xe9")});
    // Must directly follow the insert, since another insert would change the last row id.
    const int cafe = static_cast<int>(db->LastRowId());
    const int old1 = tx(account, -1, 5.0, {}, QStringLiteral("2024-03-01"));
    // A transfer owned by the other account, with a time in its date; the row shown must carry the
    // date alone.
    const int old2 = tx(other, account, {}, 7.0, QStringLiteral("2024-02-28 13:45:00"));
    const int old3 = tx(account, -1, {}, 9.0, QStringLiteral("2024-02-29"));
    exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID = ?"), {grocer, old1});
    exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID IN (?, ?)"), {cafe, old2, old3});
    const int copy1 = tx(account, -1, {}, 9.0, QStringLiteral("2024-03-02"), QStringLiteral("0042"));
    const int copy2 = tx(account, -1, 5.0, {}, QStringLiteral("2024-03-03 08:00:00"));
    const int copy3 = tx(account, -1, {}, {}, QStringLiteral("2024-03-04"));
    const int gone = tx(account, -1, 1.0, {}, QStringLiteral("2024-03-04"));
    // Deleted after it was stored, so its id was real once but has no row when the pairs are read.
    exec(QStringLiteral("DELETE FROM Transactions WHERE ID = ?"), {gone});
    const int missingOriginal = 99999;
    // The payee lookup has to read the stored byte as é first, because the expected rows below
    // rely on that reading.
    ASSERT_EQ(db->GetPayeeName(cafe), QStringLiteral("Caf\u00e9"));

    OfxImport::DuplicateListings listings;
    // Five pairs go in and four rows come out, as the pair with the deleted import is skipped.
    // copy2 is named twice with different originals and is listed twice.
    ASSERT_TRUE(OfxImport::ReadDuplicateListings({copy1, gone, copy2, copy3, copy2},
                                                 {old3, old1, old1, missingOriginal, old2}, *db, listings));
    ASSERT_EQ(listings.rows.size(), 4u);
    // Amounts are signed from the imported row: a deposit of 9 gives 9, a withdrawal of 5 gives
    // -5, and neither gives 0. A missing number reads as empty text.
    const struct
    {
        int imported, original;
        const char *number;
        QDate date;
        const char *amount;
        QDate originalDate;
        QString payee;
    } expected[] = {
        {copy1, old3, "0042", QDate(2024, 3, 2), "9", QDate(2024, 2, 29), QStringLiteral("Caf\u00e9")},
        {copy2, old1, "", QDate(2024, 3, 3), "-5", QDate(2024, 3, 1), QStringLiteral("Grocer")},
        {copy3, missingOriginal, "", QDate(2024, 3, 4), "0", QDate(), QString()},
        {copy2, old2, "", QDate(2024, 3, 3), "-5", QDate(2024, 2, 28), QStringLiteral("Caf\u00e9")},
    };
    for (size_t i = 0; i < listings.rows.size(); ++i) {
        const OfxImport::DuplicateListing &row = listings.rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.importedId, expected[i].imported);
        EXPECT_EQ(row.originalId, expected[i].original);
        EXPECT_EQ(listings.Number(row), QString::fromLatin1(expected[i].number));
        EXPECT_EQ(row.date, expected[i].date);
        EXPECT_EQ(row.amount, Money::fromString(QString::fromLatin1(expected[i].amount)));
        EXPECT_EQ(row.originalDate, expected[i].originalDate);
        EXPECT_EQ(listings.Payee(row), expected[i].payee);
    }
    EXPECT_EQ(listings.payeeNames.size(), 2); // each payee read once
    // A completed reading must close its transaction as well.
    EXPECT_FALSE(db->inTransaction());
}

// Many pairs (past the engine's limit of bound values) are read whole; a
// reading cancelled part way answers false with nothing listed and leaves no
// transaction open.
TEST_F(DuplicateCheckTest, ManyPairsAreReadWholeAndACancelledReadingListsNothing)
{
    constexpr int kPairs = 3000;
    // One recursive statement stores 6000 rows, row i with a withdrawal of i, so an amount tells
    // which row was read.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate) "
                        "SELECT ?, -1, i, '2024-03-01' FROM n"),
         {2 * kPairs, account});
    QList<int> copies;
    QList<int> originals;
    // Relies on an empty table, where the ids run from 1: the originals are rows 1 to 3000 and
    // their copies 3001 to 6000.
    for (int i = 1; i <= kPairs; ++i) {
        copies << kPairs + i;
        originals << i;
    }
    OfxImport::DuplicateListings listings;
    int reported = 0;
    ASSERT_TRUE(OfxImport::ReadDuplicateListings(copies, originals, *db, listings, {},
                                                 [&](int done, int total) {
                                                     // The total must stay the same in each report, and
                                                     // the last report must reach it.
                                                     EXPECT_EQ(total, kPairs);
                                                     reported = done;
                                                 }));
    ASSERT_EQ(listings.rows.size(), size_t(kPairs));
    EXPECT_EQ(reported, kPairs);
    // The last pair is 6000 with 3000, and as row 6000 is a withdrawal its amount is -6000.
    EXPECT_EQ(listings.rows.back().importedId, 2 * kPairs);
    EXPECT_EQ(listings.rows.back().amount, -Money::fromString(QStringLiteral("6000")));

    int asked = 0;
    // listings still holds the 3000 rows of the first reading, so finding it empty shows that a
    // cancelled call clears older results too.
    EXPECT_FALSE(OfxImport::ReadDuplicateListings(copies, originals, *db, listings, [&] { return ++asked >= 10; }));
    EXPECT_TRUE(listings.rows.empty());
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(asked, 10);
    // The table of ids the reading made is gone.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table'")).toInt(), 0);
}

// Pairs named in no order, their originals spread over the account with
// rows between them that no pair names, near and far apart, are each listed
// with their own two rows.
TEST_F(DuplicateCheckTest, PairsOutOfOrderAndFarApartAreListedWithTheirOwnRows)
{
    // Row i has withdrawal i and a date i days after 1 January 2020, so both its values can be
    // worked out from its id.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate) "
                        "SELECT ?, -1, i, DATE('2020-01-01', '+' || i || ' days') FROM n"),
         {account});
    // The ids are counted from the lowest one found instead of assuming that they begin at 1.
    const int first = scalar(QStringLiteral("SELECT MIN(ID) FROM Transactions")).toInt();
    QList<int> copies;
    QList<int> originals;
    for (int k = 0; k < 40; ++k) {
        copies << first + 1999 - 3 * k;        // from the last rows down
        // The offsets begin 0, 7, 28, 63 and grow until they wrap at 1900: k = 16 gives 1792, k =
        // 17 gives 2023 and so 123.
        originals << first + (k * k * 7) % 1900; // every seventh row and further apart, out of order
    }
    OfxImport::DuplicateListings listings;
    ASSERT_TRUE(OfxImport::ReadDuplicateListings(copies, originals, *db, listings));
    ASSERT_EQ(listings.rows.size(), size_t(copies.size()));
    for (qsizetype k = 0; k < copies.size(); ++k) {
        SCOPED_TRACE(k);
        const OfxImport::DuplicateListing &row = listings.rows[size_t(k)];
        EXPECT_EQ(row.importedId, copies.at(k));
        EXPECT_EQ(row.originalId, originals.at(k));
        // Turns an id back into its i. For k = 1 the copy is row 1997, with amount -1997, and the
        // original is row 8, dated 9 January 2020.
        const int copyNumber = copies.at(k) - first + 1;
        const int originalNumber = originals.at(k) - first + 1;
        EXPECT_EQ(row.amount, -Money::fromString(QString::number(copyNumber)));
        EXPECT_EQ(row.date, QDate(2020, 1, 1).addDays(copyNumber));
        EXPECT_EQ(row.originalDate, QDate(2020, 1, 1).addDays(originalNumber));
    }
}

} // namespace
