/*
 * Checks price and rate downloads against a local HTTPS server, from the exact request path sent
 * to the values stored in the data file. The fixture starts a server for each test and points
 * QuoteService at it, with the server's authority accepted. Tests change the server's reply or the
 * service settings, then compare the recorded targets and the database. A download that fails
 * gives 0.0 and leaves the stored price alone.
 */
#include "InvestmentFixture.h"
#include "LoopbackQuoteServer.h"

#include "investments/InvestmentStore.h"
#include "investments/QuoteClient.h"

#include <QElapsedTimer>

class QuoteClientTest : public InvestmentTest
{
protected:
    void SetUp() override
    {
        InvestmentTest::SetUp();
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        QuoteService::SetHost(server.host());
        QuoteService::SetExtraCaCertificates(server.authority());
    }
    void TearDown() override
    {
        // QuoteService keeps these settings outside the fixture, so they are cleared before the
        // next test.
        QuoteService::SetExtraCaCertificates({});
        QuoteService::SetHost(QString());
        InvestmentTest::TearDown();
    }

    LoopbackQuoteServer server;
};

TEST_F(QuoteClientTest, NewQuoteSetsPriceDateAndOneHistoryEntry)
{
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("acme"), 12.5, QStringLiteral("2024-04-09"));
    InvestmentStore::DownloadPrices(*db, {acme}, today(), &UIHelpers::DownloadInvestmentPrice);
    ASSERT_EQ(server.targets.size(), 1);
    // The symbol was given as "acme" but is asked for in capitals.
    EXPECT_EQ(server.targets.first(), QByteArray("/d/quotes.csv?s=ACME&f=sl1c1d1&e=.csv"));
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), acme).toDouble(), 13.0);
    // The reply's date, 4/10/2024, is read month first. The replaced price goes into the history
    // under its own date.
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceDate"), acme).toString(),
              QStringLiteral("2024-04-10"));
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), acme).toString(),
              QStringLiteral("2024-04-09=12.5;"));
}

TEST_F(QuoteClientTest, SilentServerLeavesThePriceWithinTheTimeOut)
{
    const int acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 12.5, QStringLiteral("2024-04-09"));
    server.silent = true;
    QElapsedTimer clock;
    clock.start();
    InvestmentStore::DownloadPrices(*db, {acme}, today(), &UIHelpers::DownloadInvestmentPrice);
    // The two seconds on top allow for the work around the request itself.
    EXPECT_LT(clock.elapsed(), QuoteService::kTimeoutMs + 2000);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Investments"), QStringLiteral("Price"), acme).toDouble(), 12.5);
    EXPECT_EQ(column(QStringLiteral("Investments"), QStringLiteral("PriceDate"), acme).toString(),
              QStringLiteral("2024-04-09"));
    EXPECT_TRUE(column(QStringLiteral("Investments"), QStringLiteral("PriceHistory"), acme).isNull());
}

TEST_F(QuoteClientTest, RatesArePercentEncodedPairs)
{
    // The rate is the second field. The equals sign of the pair must be sent as %3D.
    server.reply = "USDEUR=X,0.9213,4/10/2024,5:00pm\r\n";
    EXPECT_DOUBLE_EQ(UIHelpers::DownloadRate(QStringLiteral("USD"), QStringLiteral("EUR")), 0.9213);
    ASSERT_EQ(server.targets.size(), 1);
    EXPECT_EQ(server.targets.first(), QByteArray("/d/quotes.csv?s=USDEUR%3DX&f=sl1d1t1c1ohgv&e=.csv"));
    // The second field, "B", is no number, so the result is 0.0. Unencoded, the ampersand in the
    // symbol would end the parameter.
    server.reply = "A,B";
    EXPECT_EQ(UIHelpers::DownloadInvestmentPrice(QStringLiteral("A&B")), 0.0);
    EXPECT_EQ(server.targets.last(), QByteArray("/d/quotes.csv?s=A%26B&f=sl1c1d1&e=.csv"));
}

TEST_F(QuoteClientTest, UntrustedCertificateAndMissingHostGiveNothing)
{
    QuoteService::SetExtraCaCertificates({});
    EXPECT_EQ(UIHelpers::DownloadInvestmentPrice(QStringLiteral("ACME")), 0.0);

    // With the authority accepted again, only the missing host can be the cause of the next
    // failure.
    QuoteService::SetExtraCaCertificates(server.authority());
    QuoteService::SetHost(QString());
    EXPECT_FALSE(QuoteService::IsConfigured());
    EXPECT_EQ(UIHelpers::DownloadInvestmentPrice(QStringLiteral("ACME")), 0.0);
    // Neither attempt got as far as sending a request.
    EXPECT_TRUE(server.targets.isEmpty());
}
