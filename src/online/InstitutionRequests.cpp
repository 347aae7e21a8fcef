/*
 * Sends two kinds of request through the bridge and copies the answers into plain structures. The
 * Import functions call InitializeBridge and then pass on to their Get counterparts. Each Get
 * function fills a RequestFrame with callbacks that send the request, fetch the error text, pass
 * on a setting and show a failure, then gives it to RunReadingRequest. Only after that succeeds
 * are the results read from the bridge, item by item, so the reading loops depend on the request
 * just made.
 */
#include "online/InstitutionRequests.h"

#include "online/OfxRequest.h"

#include "core/App.h"
#include "bridge/ReRIrar.h"
#include "platform/ofxkit/OfxTransport.h"
#include "store/EventYield.h"

#include <QByteArray>

namespace OfxImport {

namespace {

constexpr char kLastUpdate[] = "01/01/1990";

} // namespace

bool ImportFiProfile(const QString &user, const QString &password, const QString &fiOrg, const QString &fiId,
                     const QString &url, FiProfileAnswer &answer, const QString &newPassword)
{
    InitializeBridge();
    return GetFiProfile(user, password, fiOrg, fiId, url, answer, newPassword);
}

bool GetFiProfile(const QString &user, const QString &password, const QString &fiOrg, const QString &fiId,
                  const QString &url, FiProfileAnswer &answer, const QString &newPassword)
{
    // The request callback passes raw pointers into these arrays, so they must outlive every
    // attempt. As locals of the function they last until RunReadingRequest has returned, which a
    // temporary inside the call expression would not offer across attempts.
    const QByteArray userBytes = user.toUtf8(), passwordBytes = password.toUtf8(), urlBytes = url.toUtf8(),
                     fidBytes = fiId.toUtf8(), fiorgBytes = fiOrg.toUtf8();
    RequestFrame frame;
    frame.request = [&] {
        // The settings go again before every attempt, a repetition included.
        SendCommonRequestSettings(FiProfile_Config);
        // This setting is what turns the profile request into a password change; with an empty
        // newPassword it is not sent and the call just reads the profile.
        if (!newPassword.isEmpty())
            FiProfile_Config((QStringLiteral("NewPassword=") + newPassword).toUtf8().constData());
        return FiProfile_GetProfile(userBytes.constData(), passwordBytes.constData(), urlBytes.constData(),
                                    fidBytes.constData(), fiorgBytes.constData(), kLastUpdate, "QWIN", "2100");
    };
    frame.lastError = [] { return BridgeText(FiProfile_GetLastError2()); };
    frame.config = [](const QString &setting) { FiProfile_Config(setting.toUtf8().constData()); };
    frame.report = [&newPassword](const QString &error, int code) {
        QString message = ConnectErrorMessage(error);
        // The extra paragraph appears only when a new password was sent and the failure leaves its
        // fate open: either the code says the request may have arrived, or the error is an
        // unbalanced tag. Other failures show the connection message alone.
        if (!newPassword.isEmpty() && (OfxKit::RequestMayHaveArrived(code) || IsUnbalancedTagError(error)))
            message += QStringLiteral("\n\nThe answer was lost, so your financial institution may have received the "
                                      "new password. If the old one is refused, sign on with the new one.");
        App::ShowError(message, 0, QStringLiteral("Ofx.GetFiProfile"));
    };
    // A password change goes out once.
    if (!newPassword.isEmpty())
        frame.maxRepeats = 0;
    // Up to here answer has not been touched, so a failed request leaves the caller's values as
    // they were.
    if (!RunReadingRequest(frame))
        return false;

    // Only a result of exactly 1 counts as yes; any other value is stored as false.
    answer.passwordChangeFirst = FiProfile_SignonPinChangeFirst(0) == 1;
    EventYield yield;
    for (int i = 0; i < FiProfile_MessageSetCount(); ++i) {
        const QString name = BridgeText(FiProfile_MessageSetName(i));
        // The whole name must match, in any letter case: "bankmsgset" is taken, "BANKMSGSETV1" is
        // not. Sets with other names are passed over, and if a name occurs twice the later entry
        // overwrites the earlier one.
        auto is = [&name](const char *set) { return name.compare(QLatin1String(set), Qt::CaseInsensitive) == 0; };
        if (is("SIGNUPMSGSET")) {
            // This searches the set's raw text rather than parsing it, so the Y has to follow the
            // tag directly. "<AVAILACCTS>N" or a missing tag stores false.
            answer.accountListAvailable = BridgeText(FiProfile_MessageSetAggregate(i))
                                              .contains(QStringLiteral("<AVAILACCTS>Y"), Qt::CaseInsensitive);
            answer.signUpUrl = BridgeText(FiProfile_MessageSetUrl(i));
        } else if (is("BANKMSGSET")) {
            answer.bankUrl = BridgeText(FiProfile_MessageSetUrl(i));
        } else if (is("CREDITCARDMSGSET")) {
            answer.creditCardUrl = BridgeText(FiProfile_MessageSetUrl(i));
        } else if (is("INVSTMTMSGSET")) {
            answer.investmentUrl = BridgeText(FiProfile_MessageSetUrl(i));
        } else if (is("BILLPAYMSGSET")) {
            answer.billPayUrl = BridgeText(FiProfile_MessageSetUrl(i));
        }
        yield();
    }
    return true;
}

bool ImportAccountInfo(const QString &user, const QString &password, const QString &fiOrg, const QString &fiId,
                       const QString &signUpUrl, QList<OfxAccount> &accounts)
{
    InitializeBridge();
    return GetAccountInfo(user, password, fiOrg, fiId, signUpUrl, accounts);
}

bool GetAccountInfo(const QString &user, const QString &password, const QString &fiOrg, const QString &fiId,
                    const QString &signUpUrl, QList<OfxAccount> &accounts)
{
    const QByteArray userBytes = user.toUtf8(), passwordBytes = password.toUtf8(), urlBytes = signUpUrl.toUtf8(),
                     fidBytes = fiId.toUtf8(), fiorgBytes = fiOrg.toUtf8();
    // Unlike in GetFiProfile, maxRepeats keeps the frame's default, because this request carries
    // no new password that must go out just once.
    RequestFrame frame;
    frame.request = [&] {
        // The settings go again before every attempt, a repetition included.
        SendCommonRequestSettings(Account_Config);
        return Account_GetInfo(userBytes.constData(), passwordBytes.constData(), urlBytes.constData(),
                               fidBytes.constData(), fiorgBytes.constData(), kLastUpdate, "QWIN", "2100");
    };
    frame.lastError = [] { return BridgeText(Account_GetLastError2()); };
    frame.config = [](const QString &setting) { Account_Config(setting.toUtf8().constData()); };
    // The code goes unused here: no password change hangs on this request, so the message needs
    // only the error text.
    frame.report = [](const QString &error, int) {
        App::ShowError(ConnectErrorMessage(error), 0, QStringLiteral("OFX.GetAccountInfo"));
    };
    if (!RunReadingRequest(frame))
        return false;

    EventYield yield;
    // Entries are added behind whatever the list already holds: with two present and three in the
    // answer, the caller ends with five. Clearing the list beforehand is the caller's task.
    for (int i = 0; i < Account_GetAccCount(); ++i) {
        OfxAccount entry;
        entry.name = BridgeText(Account_GetAccDescription(i));
        entry.routingnumber = BridgeText(Account_GetAccBankId(i));
        entry.accountnumber = BridgeText(Account_GetAccId(i));
        entry.bankAccountType = BridgeText(Account_GetAccType(i));
        accounts.append(entry);
        yield();
    }
    return true;
}

} // namespace OfxImport
