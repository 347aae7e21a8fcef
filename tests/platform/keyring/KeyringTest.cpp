#include "platform/keyring/Keyring.h"

#include <QElapsedTimer>
#include <QUuid>

#include <gtest/gtest.h>

TEST(KeyringTest, MemoryKeyringStoresReadsAndPlaysAMissingStore)
{
    MemoryKeyring keyring;
    EXPECT_EQ(keyring.read(QStringLiteral("k")).status, Keyring::Status::NotFound);
    EXPECT_EQ(keyring.write(QStringLiteral("k"), QByteArray("\x00\x01secret", 8)), Keyring::Status::Ok);
    const Keyring::ReadResult found = keyring.read(QStringLiteral("k"));
    EXPECT_EQ(found.status, Keyring::Status::Ok);
    EXPECT_EQ(found.secret, QByteArray("\x00\x01secret", 8));

    keyring.setAvailable(false);
    EXPECT_EQ(keyring.read(QStringLiteral("k")).status, Keyring::Status::Unavailable);
    EXPECT_EQ(keyring.write(QStringLiteral("k"), "other"), Keyring::Status::Unavailable);
    keyring.setAvailable(true);
    EXPECT_EQ(keyring.read(QStringLiteral("k")).secret, QByteArray("\x00\x01secret", 8));
}

TEST(KeyringTest, InstalledKeyringIsCurrentUntilRemoved)
{
    MemoryKeyring keyring;
    Keyring *desktop = &Keyring::current();
    {
        ScopedKeyring scoped(keyring);
        EXPECT_EQ(&Keyring::current(), &keyring);
    }
    EXPECT_EQ(&Keyring::current(), desktop);
}

// The test process has no session bus of its own, so the desktop store either
// answers that it has no backend or does not answer at all; either way the
// call must come back within its bound and report no secret. Only an entry
// that cannot exist is read; nothing is written to a real keyring.
TEST(KeyringTest, DesktopKeyringAnswersWithinItsBound)
{
    QtKeychainKeyring keyring(QStringLiteral("Vantrel Coinquill test"), 300);
    QElapsedTimer timer;
    timer.start();
    const Keyring::ReadResult result = keyring.read(QUuid::createUuid().toString());
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_NE(result.status, Keyring::Status::Ok);
    EXPECT_TRUE(result.secret.isEmpty());
}
