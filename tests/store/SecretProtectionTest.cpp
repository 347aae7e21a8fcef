/*
 * Checks how passwords are turned into protected text and back, first with keys passed in directly
 * and then with the key held in a keyring. The keyring tests use a MemoryKeyring, put in place by
 * a ScopedKeyring for as long as that object lives, so they can switch it off, count reads and
 * plant key entries. Failures must come back as an outcome or an empty result, which lets a caller
 * tell a missing keyring from a value its key cannot open.
 */
#include "store/SecretProtection.h"

#include "platform/keyring/Keyring.h"

#include <gtest/gtest.h>

namespace {

// 32 bytes is the key size the protection works with; different fill characters give different
// keys.
QByteArray keyOf(char fill)
{
    return QByteArray(32, fill);
}

} // namespace

TEST(SecretProtectionTest, RoundTripsUnderItsKeyAndNeverStoresTheClearText)
{
    // Blanks at the ends would reveal trimming, and the non-ASCII characters a lossy text
    // conversion.
    const QStringList passwords = {QStringLiteral("hunter2"), QStringLiteral(" with blanks "),
                                   QString::fromUtf8("pässwörd€")};
    for (const QString &clear : passwords) {
        const QString stored = SecretProtection::ProtectWithKey(clear, keyOf('a'));
        EXPECT_TRUE(SecretProtection::IsProtected(stored)) << stored.toStdString();
        EXPECT_FALSE(stored.contains(clear)) << stored.toStdString();
        // The result is an optional, and an empty one never equals a value, so a failed read fails
        // here as well.
        EXPECT_EQ(SecretProtection::UnprotectWithKey(stored, keyOf('a')), clear);
    }
    // A fresh nonce each time: equal passwords do not give equal stored texts.
    EXPECT_NE(SecretProtection::ProtectWithKey(QStringLiteral("same"), keyOf('a')),
              SecretProtection::ProtectWithKey(QStringLiteral("same"), keyOf('a')));
}

TEST(SecretProtectionTest, RefusesAWrongKeyAndDamagedValues)
{
    const QString stored = SecretProtection::ProtectWithKey(QStringLiteral("hunter2"), keyOf('a'));
    EXPECT_FALSE(SecretProtection::UnprotectWithKey(stored, keyOf('b')).has_value());

    QString flipped = stored;
    // Base64 ends in at most two '=' signs, so the third character from the end is not padding.
    // The swap below is sure to change it: 'A' becomes 'B', and everything else becomes 'A'.
    const int last = static_cast<int>(flipped.size()) - 3;
    flipped[last] = flipped[last] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_FALSE(SecretProtection::UnprotectWithKey(flipped, keyOf('a')).has_value());
    EXPECT_FALSE(SecretProtection::UnprotectWithKey(stored.left(stored.size() - 8), keyOf('a')).has_value());
    EXPECT_FALSE(SecretProtection::UnprotectWithKey(QStringLiteral("cqsec1:!!not base64!!"), keyOf('a')).has_value());
    // A key of 16 bytes is refused. Protecting returns a plain string, so an empty text is its
    // sign of failure.
    EXPECT_TRUE(SecretProtection::ProtectWithKey(QStringLiteral("x"), QByteArray(16, 'a')).isEmpty());
}

// Text without the mark of a protected value is handed back unchanged, so older data files stay
// readable.
TEST(SecretProtectionTest, ClearTextOfOlderFilesReadsBackWithoutTheKeyring)
{
    MemoryKeyring keyring;
    keyring.setAvailable(false);
    ScopedKeyring scoped(keyring);
    const SecretProtection::Result result = SecretProtection::Unprotect(QStringLiteral("old clear password"));
    EXPECT_EQ(result.outcome, SecretProtection::Outcome::Ok);
    EXPECT_EQ(result.text, QStringLiteral("old clear password"));
    // The right text alone would not show that the keyring was left alone; the zero count does.
    EXPECT_EQ(keyring.readCount(), 0);
}

TEST(SecretProtectionTest, KeyIsMadeOnceAndKeptInTheKeyring)
{
    MemoryKeyring keyring;
    ScopedKeyring scoped(keyring);
    const SecretProtection::Result first = SecretProtection::Protect(QStringLiteral("hunter2"));
    ASSERT_EQ(first.outcome, SecretProtection::Outcome::Ok);
    const QByteArray key = keyring.entries.value(QString::fromLatin1(SecretProtection::kKeyEntry));
    EXPECT_EQ(key.size(), 32);

    const SecretProtection::Result second = SecretProtection::Protect(QStringLiteral("other"));
    // A second key written over the first would make the text protected earlier unreadable.
    EXPECT_EQ(keyring.entries.value(QString::fromLatin1(SecretProtection::kKeyEntry)), key);
    EXPECT_EQ(SecretProtection::Unprotect(first.text).text, QStringLiteral("hunter2"));
    EXPECT_EQ(SecretProtection::Unprotect(second.text).text, QStringLiteral("other"));
}

TEST(SecretProtectionTest, WithoutAKeyringNothingIsKeptAndTheReasonIsReported)
{
    MemoryKeyring keyring;
    ScopedKeyring scoped(keyring);
    // Protected while the keyring still works, so the failed read further down can only come from
    // switching it off.
    const QString stored = SecretProtection::Protect(QStringLiteral("hunter2")).text;

    keyring.setAvailable(false);
    const SecretProtection::Result protect = SecretProtection::Protect(QStringLiteral("hunter2"));
    EXPECT_EQ(protect.outcome, SecretProtection::Outcome::NoKeyring);
    EXPECT_TRUE(protect.text.isEmpty());
    const SecretProtection::Result read = SecretProtection::Unprotect(stored);
    EXPECT_EQ(read.outcome, SecretProtection::Outcome::NoKeyring);
    EXPECT_TRUE(read.text.isEmpty());

    // An empty password needs no key at all.
    EXPECT_EQ(SecretProtection::Protect(QString()).outcome, SecretProtection::Outcome::Ok);
}

TEST(SecretProtectionTest, AKeyFromAnotherKeyringMakesTheValueUnreadable)
{
    MemoryKeyring first;
    QString stored;
    {
        // The inner scope takes the first keyring out of use before the second one is put in
        // place.
        ScopedKeyring scoped(first);
        stored = SecretProtection::Protect(QStringLiteral("hunter2")).text;
    }
    MemoryKeyring second;
    // This key has the right size but other bytes, so the keyring answers and the value still does
    // not open: Unreadable, not NoKeyring.
    second.entries.insert(QString::fromLatin1(SecretProtection::kKeyEntry), keyOf('z'));
    ScopedKeyring scoped(second);
    EXPECT_EQ(SecretProtection::Unprotect(stored).outcome, SecretProtection::Outcome::Unreadable);
    // A key entry of the wrong size is never replaced.
    second.entries.insert(QString::fromLatin1(SecretProtection::kKeyEntry), QByteArray(5, 'q'));
    EXPECT_EQ(SecretProtection::Protect(QStringLiteral("x")).outcome, SecretProtection::Outcome::NoKeyring);
    // The entry must survive the failed call, because overwriting it would destroy whatever was
    // stored there.
    EXPECT_EQ(second.entries.value(QString::fromLatin1(SecretProtection::kKeyEntry)), QByteArray(5, 'q'));
}
