/*
 * Supplies the clear password for a request, either by unprotecting the stored text or, when none
 * is stored, through the installed prompt. While at least one OfxPasswordSession is alive, typed
 * passwords are remembered by account name, so several requests for an account ask once. The
 * prompt, the session count and the remembered passwords are statics shared by the whole process.
 */
#include "online/OfxPassword.h"

#include "core/Interaction.h"
#include "store/SecretProtection.h"

#include <QHash>

namespace OfxImport {

namespace {

OfxPasswordPrompt &installedPrompt()
{
    static OfxPasswordPrompt prompt;
    return prompt;
}

int &openSessions()
{
    static int count = 0;
    return count;
}

// The passwords typed during the open sessions, by account name.
QHash<QString, QString> &typedPasswords()
{
    static QHash<QString, QString> passwords;
    return passwords;
}

// The fill has to come first: after clear() the string has no characters left to overwrite.
void wipe(QString &text)
{
    text.fill(QChar(u'\0'));
    text.clear();
}

} // namespace

OfxPasswordSession::OfxPasswordSession()
{
    ++openSessions();
}

OfxPasswordSession::~OfxPasswordSession()
{
    // Sessions may overlap. With two open, the first to end brings the count to 1 and keeps the
    // passwords; the second brings it to 0 and empties the table.
    if (--openSessions() > 0)
        return;
    for (QString &password : typedPasswords())
        wipe(password);
    typedPasswords().clear();
}

void OfxPasswordSession::Forget(const QString &accountName)
{
    const auto it = typedPasswords().find(accountName);
    if (it == typedPasswords().end())
        return;
    // The iterator is no longer valid after erase, so the value is wiped before it.
    wipe(*it);
    typedPasswords().erase(it);
}

void SetOfxPasswordPrompt(OfxPasswordPrompt prompt)
{
    installedPrompt() = std::move(prompt);
}

// The clear text is written only on the paths that return true. A false return has shown a
// message, except when the prompt was cancelled or left empty.
bool ReadStoredOfxPassword(const QString &stored, QString &clear, const QString &accountName)
{
    if (stored.isEmpty()) {
        // Nothing was kept (no keyring when the account was set up): a request
        // without a password can only be refused by the institution.
        if (!installedPrompt()) {
            Interaction::current().message(
                nullptr, QStringLiteral("No password is stored for this account. Please enter it in the account's "
                                        "Direct Connect settings."));
            return false;
        }
        // Outside a session nothing is looked up or remembered, so each call prompts again.
        if (openSessions() > 0) {
            const auto known = typedPasswords().constFind(accountName);
            if (known != typedPasswords().constEnd()) {
                clear = *known;
                return true;
            }
        }
        const std::optional<QString> typed = installedPrompt()(accountName);
        if (!typed || typed->isEmpty())
            return false;
        clear = *typed;
        if (openSessions() > 0)
            typedPasswords().insert(accountName, clear);
        return true;
    }
    const SecretProtection::Result password = SecretProtection::Unprotect(stored);
    if (password.outcome != SecretProtection::Outcome::Ok) {
        Interaction::current().message(nullptr, password.outcome == SecretProtection::Outcome::NoKeyring
                                                    ? SecretProtection::NoKeyringMessage()
                                                    : QStringLiteral("The stored password of this account cannot be read. "
                                                                     "Please enter it again in the account's Direct "
                                                                     "Connect settings."));
        return false;
    }
    clear = password.text;
    return true;
}

} // namespace OfxImport
