#include "importexport/engines/SecurityLookup.h"

#include "StoreFixture.h"

namespace {

class SecurityLookupTest : public NewDataFile
{
protected:
    int givenSecurity(const QVariant &name, const QVariant &symbol)
    {
        exec(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES (?, ?)"), {name, symbol});
        return static_cast<int>(db->LastRowId());
    }
};

// Both importers find securities through this one lookup: letter case is
// ignored beyond ASCII too, the lowest id wins a shared symbol or name, and an
// empty symbol names no security while an empty name is a name like another.
TEST_F(SecurityLookupTest, FindsByEitherKeyInAnyCaseLowestIdFirst)
{
    const int societe = givenSecurity(QStringLiteral("Société Générale"), QStringLiteral("gle"));
    givenSecurity(QStringLiteral("SOCIÉTÉ GÉNÉRALE"), QStringLiteral("GLE"));
    const int unnamed = givenSecurity(QString(), QVariant());
    SecurityLookup lookup(*db);

    EXPECT_EQ(lookup.ByName(QStringLiteral("société générale")), societe);
    EXPECT_EQ(lookup.BySymbol(QStringLiteral("Gle")), societe);
    EXPECT_EQ(lookup.ByName(QString()), unnamed);
    EXPECT_EQ(lookup.BySymbol(QString()), -1);
    EXPECT_EQ(lookup.ByName(QStringLiteral("GLE")), -1) << "a symbol is not a name";
    EXPECT_EQ(lookup.BySymbol(QStringLiteral("Société Générale")), -1) << "a name is not a symbol";

    // A security the import adds is found from then on, but never in place of
    // one that already holds the key.
    lookup.Added(90, QStringLiteral("Acme"), QStringLiteral("acm"));
    lookup.Added(91, QStringLiteral("acme"), QStringLiteral("GLE"));
    lookup.Added(92, QStringLiteral("No Symbol"), QString());
    EXPECT_EQ(lookup.ByName(QStringLiteral("ACME")), 90);
    EXPECT_EQ(lookup.BySymbol(QStringLiteral("ACM")), 90);
    EXPECT_EQ(lookup.BySymbol(QStringLiteral("gle")), societe);
    EXPECT_EQ(lookup.ByName(QStringLiteral("no symbol")), 92);
}

} // namespace
