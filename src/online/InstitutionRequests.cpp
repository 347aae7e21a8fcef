#include "online/InstitutionRequests.h"

#include "online/OfxRequest.h"

#include "app/core/App.h"
#include "bridge/ReRIrar.h"
#include "store/EventYield.h"

#include <QByteArray>

namespace OfxImport {

namespace {

constexpr char kLastUpdate[] = "01/01/1990";

QString copy(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString connectError(const QString &error)
{
    return QStringLiteral("The following error occurred while connecting to your financial institution:\n\n") + error;
}

// The settings every set-up request sends before it asks.
void sendCommonSettings(const char *(*config)(const char *))
{
    config("OFXDateFormat=YYYYMMddHHmmss.xxx");
    config("DateFormat=MM/dd/yyyy hh:mm:ss a");
    config((QStringLiteral("OFXLog=") + OfxLogPath()).toUtf8().constData());
}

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
    const QByteArray userBytes = user.toUtf8(), passwordBytes = password.toUtf8(), urlBytes = url.toUtf8(),
                     fidBytes = fiId.toUtf8(), fiorgBytes = fiOrg.toUtf8();
    sendCommonSettings(FiProfile_Config);
    if (!newPassword.isEmpty())
        FiProfile_Config((QStringLiteral("NewPassword=") + newPassword).toUtf8().constData());

    RequestFrame frame;
    frame.request = [&] {
        return FiProfile_GetProfile(userBytes.constData(), passwordBytes.constData(), urlBytes.constData(),
                                    fidBytes.constData(), fiorgBytes.constData(), kLastUpdate, "QWIN", "2100");
    };
    frame.lastError = [] { return copy(FiProfile_GetLastError2()); };
    frame.config = [](const QString &setting) { FiProfile_Config(setting.toUtf8().constData()); };
    frame.report = [](const QString &error, int) { App::ShowError(connectError(error), 0, QStringLiteral("Ofx.GetFiProfile")); };
    if (!RunReadingRequest(frame))
        return false;

    answer.passwordChangeFirst = FiProfile_SignonPinChangeFirst(0) == 1;
    EventYield yield;
    for (int i = 0; i < FiProfile_MessageSetCount(); ++i) {
        const QString name = copy(FiProfile_MessageSetName(i));
        auto is = [&name](const char *set) { return name.compare(QLatin1String(set), Qt::CaseInsensitive) == 0; };
        if (is("SIGNUPMSGSET")) {
            answer.accountListAvailable = copy(FiProfile_MessageSetAggregate(i))
                                              .contains(QStringLiteral("<AVAILACCTS>Y"), Qt::CaseInsensitive);
            answer.signUpUrl = copy(FiProfile_MessageSetUrl(i));
        } else if (is("BANKMSGSET")) {
            answer.bankUrl = copy(FiProfile_MessageSetUrl(i));
        } else if (is("CREDITCARDMSGSET")) {
            answer.creditCardUrl = copy(FiProfile_MessageSetUrl(i));
        } else if (is("INVSTMTMSGSET")) {
            answer.investmentUrl = copy(FiProfile_MessageSetUrl(i));
        } else if (is("BILLPAYMSGSET")) {
            answer.billPayUrl = copy(FiProfile_MessageSetUrl(i));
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
    sendCommonSettings(Account_Config);

    RequestFrame frame;
    frame.request = [&] {
        return Account_GetInfo(userBytes.constData(), passwordBytes.constData(), urlBytes.constData(),
                               fidBytes.constData(), fiorgBytes.constData(), kLastUpdate, "QWIN", "2100");
    };
    frame.lastError = [] { return copy(Account_GetLastError2()); };
    frame.config = [](const QString &setting) { Account_Config(setting.toUtf8().constData()); };
    frame.report = [](const QString &error, int) { App::ShowError(connectError(error), 0, QStringLiteral("OFX.GetAccountInfo")); };
    if (!RunReadingRequest(frame))
        return false;

    EventYield yield;
    for (int i = 0; i < Account_GetAccCount(); ++i) {
        OfxAccount entry;
        entry.name = copy(Account_GetAccDescription(i));
        entry.routingnumber = copy(Account_GetAccBankId(i));
        entry.accountnumber = copy(Account_GetAccId(i));
        entry.bankAccountType = copy(Account_GetAccType(i));
        accounts.append(entry);
        yield();
    }
    return true;
}

} // namespace OfxImport
