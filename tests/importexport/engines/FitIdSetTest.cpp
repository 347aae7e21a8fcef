/*
 * Fills a set of ids and checks membership, size and growth. Ids go in and are looked up either as
 * UTF-8 bytes or as QString, and both forms must agree. Letter case does not count, repeats are
 * held once, and empty ids are not stored, so Size counts distinct ids only.
 */
#include "importexport/engines/FitIdSet.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

TEST(FitIdSet, LetterCaseIsIgnoredAsTextIgnoresItAndAnEmptyIdIsNeverHeld)
{
    FitIdSet set;
    set.Insert(QByteArrayView("abc-1"));
    set.Insert(QStringLiteral("Ärger-7"));
    set.Insert(QStringLiteral("straße"));
    set.Insert(QByteArrayView(""));
    set.Insert(QString());
    // Five inserts, two of them empty, leave three.
    EXPECT_EQ(set.Size(), 3u);

    const struct
    {
        const char *id;
        bool held;
    } cases[] = {
        {"abc-1", true},    {"ABC-1", true}, {"aBc-1", true}, {"abc-1 ", false}, {"abc-", false},
        {"ärger-7", true},  {"ÄRGER-7", true}, {"arger-7", false},
        {"STRASSE", true},  // upper case of ß is SS, as for text
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(set.Contains(QByteArrayView(c.id)), c.held);
        EXPECT_EQ(set.Contains(QString::fromUtf8(c.id)), c.held);
    }

    // The same id in another case is not held twice.
    set.Insert(QByteArrayView("ABC-1"));
    EXPECT_EQ(set.Size(), 3u);
}

TEST(FitIdSet, HoldsEveryIdThroughGrowthWithAndWithoutRoomMadeFirst)
{
    for (const bool reserved : {false, true}) {
        SCOPED_TRACE(reserved);
        FitIdSet set;
        // 1000 is far below the 50000 ids, so the set has to grow in both runs.
        if (reserved)
            set.Reserve(1000);
        constexpr int kIds = 50000;
        for (int i = 0; i < kIds; ++i)
            set.Insert(QByteArrayView(QByteArray("id-" + QByteArray::number(i))));
        EXPECT_EQ(set.Size(), static_cast<std::size_t>(kIds));
        int found = 0;
        int strays = 0;
        for (int i = 0; i < kIds; ++i) {
            // Stored as id- and sought as ID-, so each hit also passes through the case rule; the
            // strays start at 50000, the first number not stored.
            found += set.Contains(QByteArrayView(QByteArray("ID-" + QByteArray::number(i)))) ? 1 : 0;
            strays += set.Contains(QByteArrayView(QByteArray("id-" + QByteArray::number(kIds + i)))) ? 1 : 0;
        }
        EXPECT_EQ(found, kIds);
        EXPECT_EQ(strays, 0);
    }
}

TEST(FitIdSet, IdsFoundInTheirOrderOrOutOfItAndIdsAddedBetweenLookUps)
{
    FitIdSet set;
    for (const char *id : {"a-1", "b-2", "A-1", "c-3"})
        set.Insert(QByteArrayView(id));
    // In the order they were added (a repeat among them), then out of it.
    for (const char *id : {"a-1", "b-2", "a-1", "c-3", "B-2", "c-3", "a-1", "c-3"})
        EXPECT_TRUE(set.Contains(QByteArrayView(id))) << id;
    EXPECT_EQ(set.Size(), 3u);
    // Added between look-ups, as the rows of a statement are stored.
    for (int i = 0; i < 100; ++i) {
        const QByteArray id = "new-" + QByteArray::number(i);
        // Asked before the insert, so a miss must not keep the id from being found afterwards.
        EXPECT_FALSE(set.Contains(QByteArrayView(id))) << i;
        set.Insert(QByteArrayView(id));
        EXPECT_TRUE(set.Contains(QByteArrayView(id.toUpper()))) << i;
        // An old id looked up after each insert breaks the order and must still be found.
        EXPECT_TRUE(set.Contains(QByteArrayView("b-2"))) << i;
    }
    EXPECT_EQ(set.Size(), 103u);
}
