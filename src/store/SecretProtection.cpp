/*
 * Encrypts passwords for storage as text and decrypts them again, using AES-256-GCM and a key kept
 * in the desktop's keyring. Protect and Unprotect fetch the key through obtainKey and leave the
 * cryptography to ProtectWithKey and UnprotectWithKey, which work with any key of the right size.
 * A prefix on the stored text tells protected values from plain ones, so plain values pass through
 * reading unchanged.
 */
#include "store/SecretProtection.h"

#include "platform/keyring/Keyring.h"

#include <QCoreApplication>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace SecretProtection {

namespace {

// The nonce and tag sizes are not recorded in the stored text. Changing either would shift the cut
// points in UnprotectWithKey and make existing values unreadable.
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The owner frees the context on every return path. It may be null when allocation fails, so both
// users test it before the first OpenSSL call.
CipherContext newContext()
{
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

// The non-const data() detaches a shared QByteArray first, so OpenSSL writes into this array's own
// buffer and not into one shared with a copy.
unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// Reads the key, or makes one when the keyring answers that it holds none.
// An entry of the wrong size is never overwritten: it may belong to a newer
// version, and replacing it would make every stored password unreadable.
std::optional<QByteArray> obtainKey(bool createWhenMissing)
{
    Keyring &keyring = Keyring::current();
    const QString entry = QString::fromLatin1(kKeyEntry);
    const Keyring::ReadResult found = keyring.read(entry);
    if (found.status == Keyring::Status::Ok)
        return found.secret.size() == kKeySize ? std::optional<QByteArray>(found.secret) : std::nullopt;
    // Only a clear "not found" permits a new key; any other failure might hide an existing one.
    // Readers pass false, since a fresh key could not open text sealed with an older one.
    if (found.status != Keyring::Status::NotFound || !createWhenMissing)
        return std::nullopt;
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(bytes(key), kKeySize) != 1)
        return std::nullopt;
    // The key is handed out only after the keyring has stored it. Otherwise a password could be
    // sealed with a key that is lost when the program ends.
    if (keyring.write(entry, key) != Keyring::Status::Ok)
        return std::nullopt;
    return key;
}

} // namespace

bool IsProtected(const QString &stored)
{
    return stored.startsWith(QLatin1String(kPrefix));
}

// The result is the prefix followed by the Base64 form of nonce, cipher text and tag. A password
// of 8 bytes gives 12 + 8 + 16 = 36 bytes, or 48 characters after the prefix. An empty string
// means failure; success always has at least the nonce and tag.
QString ProtectWithKey(const QString &clear, const QByteArray &key)
{
    if (key.size() != kKeySize)
        return {};
    const QByteArray plain = clear.toUtf8();
    // Each call draws a new nonce, because GCM loses its protection when one is repeated under the
    // same key. The same password therefore gives a different text each time.
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(bytes(nonce), kNonceSize) != 1)
        return {};
    CipherContext ctx = newContext();
    QByteArray cipher(plain.size() + kTagSize, '\0');
    int length = 0;
    int finalLength = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), bytes(cipher), &length, bytes(plain), static_cast<int>(plain.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), bytes(cipher) + length, &finalLength) != 1)
        return {};
    cipher.resize(length + finalLength);
    QByteArray tag(kTagSize, '\0');
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, bytes(tag)) != 1)
        return {};
    return QString::fromLatin1(kPrefix) + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

std::optional<QString> UnprotectWithKey(const QString &stored, const QByteArray &key)
{
    if (!IsProtected(stored))
        return stored;
    if (key.size() != kKeySize)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(static_cast<int>(qstrlen(kPrefix))).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // 28 bytes is the smallest valid size and stands for an empty text; anything shorter would
    // make the slices below overlap.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const QByteArray &data = decoded.decoded;
    const QByteArray nonce = data.left(kNonceSize);
    QByteArray tag = data.right(kTagSize);
    const QByteArray cipher = data.mid(kNonceSize, data.size() - kNonceSize - kTagSize);
    QByteArray plain(cipher.size() + 1, '\0'); // never zero-sized, so data() is a real buffer
    int length = 0;
    int finalLength = 0;
    CipherContext ctx = newContext();
    // The tag must be set before the final call, which compares it. Until that succeeds, plain
    // holds unverified bytes, so a wrong key or altered data yields nullopt and no text.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), bytes(plain), &length, bytes(cipher), static_cast<int>(cipher.size())) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytes(tag)) != 1
        || EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + length, &finalLength) != 1)
        return std::nullopt;
    plain.resize(length + finalLength);
    return QString::fromUtf8(plain);
}

// An empty password returns a default Result without touching the keyring. A failure to encrypt is
// reported as NoKeyring too, so callers see one kind of failure.
Result Protect(const QString &clear)
{
    if (clear.isEmpty())
        return {};
    const std::optional<QByteArray> key = obtainKey(true);
    if (!key)
        return {Outcome::NoKeyring, {}};
    const QString text = ProtectWithKey(clear, *key);
    if (text.isEmpty())
        return {Outcome::NoKeyring, {}};
    return {Outcome::Ok, text};
}

// NoKeyring here also covers a missing key entry and one of the wrong size. Unreadable means that
// a key was found but did not open the text.
Result Unprotect(const QString &stored)
{
    if (!IsProtected(stored))
        return {Outcome::Ok, stored};
    const std::optional<QByteArray> key = obtainKey(false);
    if (!key)
        return {Outcome::NoKeyring, {}};
    const std::optional<QString> clear = UnprotectWithKey(stored, *key);
    if (!clear)
        return {Outcome::Unreadable, {}};
    return {Outcome::Ok, *clear};
}

QString NoKeyringMessage()
{
    return QCoreApplication::translate(
        "SecretProtection",
        "No keyring of the desktop answered, so the password cannot be kept safely. "
        "The password has not been saved.");
}

} // namespace SecretProtection
