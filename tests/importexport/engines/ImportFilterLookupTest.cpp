/*
 * Stores four import rules through the fixture's database and checks which one a lookup picks for
 * a payee and memo. A rule matches when its text occurs in either field, letter case ignored, and
 * the rule stored first wins. The two flags choose whether the category or the payee of that rule
 * comes back; -1 means that no rule matched or nothing was asked for.
 */
#include "importexport/engines/ImportFilterLookup.h"

#include "StoreFixture.h"

using ImportFilterLookupTest = NewDataFile;

TEST_F(ImportFilterLookupTest, FirstRuleInStorageOrderWinsThroughPayeeOrMemo)
{
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES ('COFFEE', 11, 21)"));
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES ('STAR', 12, 22)"));
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES ('acme', 13, 23)"));
    // An empty search text is contained in any string, yet the last two cases expect -1, so such a
    // rule must match nothing.
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES ('', 14, 24)"));
    const ImportFilterLookup lookup(*db);

    struct Case
    {
        const char *payee;
        const char *memo;
        int category;
        int payee_;
    };
    const Case cases[] = {
        {"Star Coffee", "", 11, 21},
        {"Acme Hardware #12", "", 13, 23},
        {"Corner Shop", "card payment ACME", 13, 23},
        {"Starbucks", "coffee", 11, 21}, // the memo match of an earlier rule wins
        {"", "", -1, -1},
        {"Nothing", "here", -1, -1},
    };
    for (const Case &c : cases) {
        const QString payee = QString::fromLatin1(c.payee);
        const QString memo = QString::fromLatin1(c.memo);
        EXPECT_EQ(lookup.GetFilterResult(payee, memo, true, false), c.category) << c.payee;
        EXPECT_EQ(lookup.GetFilterResult(payee, memo, false, true), c.payee_) << c.payee;
        // Asked for both, the lookup gives the category.
        EXPECT_EQ(lookup.GetFilterResult(payee, memo, true, true), c.category) << c.payee;
        EXPECT_EQ(lookup.GetFilterResult(payee, memo, false, false), -1) << c.payee;
    }
}
