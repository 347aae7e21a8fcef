#include "online/OfxPassword.h"

#include "core/Interaction.h"
#include "store/SecretProtection.h"

namespace OfxImport {

namespace {

OfxPasswordPrompt &installedPrompt()
{
    static OfxPasswordPrompt prompt;
    return prompt;
}

} // namespace

void SetOfxPasswordPrompt(OfxPasswordPrompt prompt)
{
    installedPrompt() = std::move(prompt);
}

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
        const std::optional<QString> typed = installedPrompt()(accountName);
        if (!typed || typed->isEmpty())
            return false;
        clear = *typed;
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
