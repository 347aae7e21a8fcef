#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace OfxImport {

// Asks the user for the password at the institution of the named account;
// nothing when the user cancelled.
using OfxPasswordPrompt = std::function<std::optional<QString>(const QString &accountName)>;

// The windows install the prompt; nullptr removes it.
void SetOfxPasswordPrompt(OfxPasswordPrompt prompt);

// The clear text of an account's stored OfxPassword. When no password is
// stored (it could not be kept without a keyring), the user is asked for it
// for this one request, and it is not stored. When the keyring cannot be
// reached or the stored value cannot be read, tells the user why and returns
// false: no request may go out with a wrong password. False as well when the
// user cancels the question.
bool ReadStoredOfxPassword(const QString &stored, QString &clear, const QString &accountName = QString());

// One operation of several requests (the Online Bill Pay window with the
// payment it sends): while a session lives, a password the user typed for an
// account is asked for once and given to that account's later requests; it
// is forgotten when the outermost session ends. Sessions may nest.
class OfxPasswordSession final
{
public:
    OfxPasswordSession();
    ~OfxPasswordSession();
    OfxPasswordSession(const OfxPasswordSession &) = delete;
    OfxPasswordSession &operator=(const OfxPasswordSession &) = delete;

    // Drops the typed password of the account, so that its next request asks
    // again (after a failed request: the password may have been wrong).
    static void Forget(const QString &accountName);
};

} // namespace OfxImport
