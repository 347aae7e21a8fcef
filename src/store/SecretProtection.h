#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Passwords the data file keeps (a Direct Connect password, a payee's web site
// password) are stored encrypted with AES-256-GCM under a random key that
// lives in the desktop keyring, never beside the data. A stored value in that
// form starts with kPrefix; a value without it was written by an older
// version in clear text, reads back unchanged, and is protected when it is
// next written.
namespace SecretProtection {

inline constexpr char kPrefix[] = "cqsec1:";
// The keyring entry that holds the 32-byte key.
inline constexpr char kKeyEntry[] = "data-file-password-key";

bool IsProtected(const QString &stored);

// With an explicit 32-byte key. Protecting fails (empty result) only for a
// key of another size; unprotecting returns nothing for a damaged value or a
// wrong key, and returns text without the prefix unchanged.
QString ProtectWithKey(const QString &clear, const QByteArray &key);
std::optional<QString> UnprotectWithKey(const QString &stored, const QByteArray &key);

enum class Outcome
{
    Ok,
    NoKeyring,  // no keyring answered, or it holds no usable key
    Unreadable, // the value is damaged or was protected under another key
};

struct Result
{
    Outcome outcome = Outcome::Ok;
    QString text;
};

// Protects a password for storage under the keyring's key, making and storing
// the key on first use. An empty password stays empty and needs no keyring.
// Without a keyring the outcome is NoKeyring and the text empty: the caller
// tells the user and keeps no password.
Result Protect(const QString &clear);

// Reads a stored value back to clear text. Clear text of older files comes
// back unchanged without asking the keyring. On failure the text is empty.
Result Unprotect(const QString &stored);

// The user-facing reason for a NoKeyring outcome.
QString NoKeyringMessage();

} // namespace SecretProtection
