#include "online/OfxPassword.h"

#include "app/core/Interaction.h"
#include "store/SecretProtection.h"

namespace OfxImport {

bool ReadStoredOfxPassword(const QString &stored, QString &clear)
{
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
