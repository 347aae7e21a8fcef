#pragma once

#include <QList>
#include <QString>

// The two requests of the Direct Connect set-up: the institution's profile
// (which services it offers where, whether the password must be changed
// first, whether it lists the user's accounts) and the list of the user's
// accounts. Both run in the OFX request frame and report their own failures.
namespace OfxImport {

// What a profile answer may carry. Each value is written only when the answer
// holds it, so the caller's values stay otherwise.
struct FiProfileAnswer
{
    bool passwordChangeFirst = false;
    bool accountListAvailable = false;
    QString signUpUrl;
    QString bankUrl;
    QString creditCardUrl;
    QString investmentUrl;
    QString billPayUrl;
};

// Resets the bridge and asks for the profile; with a new password the
// request also changes the user's password at the institution. False after
// the failure has been shown ("Ofx.GetFiProfile").
bool ImportFiProfile(const QString &user, const QString &password, const QString &fiOrg, const QString &fiId,
                     const QString &url, FiProfileAnswer &answer, const QString &newPassword);
bool GetFiProfile(const QString &user, const QString &password, const QString &fiOrg, const QString &fiId,
                  const QString &url, FiProfileAnswer &answer, const QString &newPassword);

// One account the institution lists for the user.
struct OfxAccount
{
    QString accountnumber;
    QString bankAccountType;
    QString name;
    QString routingnumber;
};

// Resets the bridge and appends the user's accounts at the institution to
// accounts, in the institution's order. False after the failure has been
// shown ("OFX.GetAccountInfo"), with accounts unchanged.
bool ImportAccountInfo(const QString &user, const QString &password, const QString &fiOrg, const QString &fiId,
                       const QString &signUpUrl, QList<OfxAccount> &accounts);
bool GetAccountInfo(const QString &user, const QString &password, const QString &fiOrg, const QString &fiId,
                    const QString &signUpUrl, QList<OfxAccount> &accounts);

} // namespace OfxImport
