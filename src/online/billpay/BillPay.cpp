#include "online/billpay/BillPay.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "bridge/ReRIrar.h"
#include "online/OfxPassword.h"
#include "online/OfxRequest.h"
#include "platform/ofxkit/OfxTransport.h"
#include "store/AppDatabase.h"
#include "store/EventYield.h"

#include <QByteArray>

namespace OfxImport {

namespace {

// The paying account's Direct Connect values as the requests need them.
struct BillPayAccount
{
    QString user;
    QString password;
    QString fiOrg;
    QString fiId;
    QString url;
    QString accountNumber;
    QString routingNumber;
    int typeCode = 0;
};

bool &lastMayHaveArrived()
{
    static bool mayHaveArrived = false;
    return mayHaveArrived;
}

bool &lastCanceled()
{
    static bool canceled = false;
    return canceled;
}

// The account whose requests run now: a typed password that the institution
// may have refused is forgotten when it answers one of them with a failure.
QString &currentAccountName()
{
    static QString name;
    return name;
}

void startOperation()
{
    lastMayHaveArrived() = false;
    lastCanceled() = false;
}

// Reads the account, resets the bridge and checks the bill-pay address.
// False, with the reason told, when no request may go out.
bool readAccount(AppDatabase &db, int accountId, BillPayAccount &account)
{
    startOperation();
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT OfxUser, OfxPassword, OfxFiOrg, OfxFiId, OfxBillPayUrl, OfxAccountNumber, "
                       "OfxRoutingNumber, OfxBankAccountType FROM Accounts WHERE ID = ?"),
        {accountId});
    if (rs->eof())
        return false;
    account.user = rs->fieldAt(0).stringValue();
    const QString storedPassword = rs->fieldAt(1).stringValue();
    account.fiOrg = rs->fieldAt(2).stringValue();
    account.fiId = rs->fieldAt(3).stringValue();
    account.url = rs->fieldAt(4).stringValue();
    account.accountNumber = rs->fieldAt(5).stringValue();
    account.routingNumber = rs->fieldAt(6).stringValue();
    account.typeCode = BankAccountTypeCode(rs->fieldAt(7).stringValue());
    rs.reset();

    InitializeBridge();
    if (account.url.trimmed().isEmpty()) {
        Interaction::current().message(
            nullptr, QStringLiteral("This account has no online bill pay address."),
            QStringLiteral("Please enter your financial institution's bill pay address in the account's Direct "
                           "Connect settings."));
        return false;
    }
    currentAccountName() = db.GenerateAccountName(accountId, false);
    return ReadStoredOfxPassword(storedPassword, account.password, currentAccountName());
}

// Whether the institution itself answered the request (its own status, or
// an HTTP refusal): only then may it have refused the password.
bool institutionAnswered(int code)
{
    if (code == OfxKit::ErrorServerStatus || code == OfxKit::ErrorHttpStatus)
        return true;
    return code < OfxKit::ErrorFileUnreadable || code > OfxKit::ErrorInternal;
}

void report(const QString &error, const QString &location, bool mayHaveArrived, int code)
{
    // A password the institution may have refused is asked for again; one it
    // never saw (no connection, no answer) serves the next request still.
    if (institutionAnswered(code))
        OfxPasswordSession::Forget(currentAccountName());
    QString message = ConnectErrorMessage(error);
    if (mayHaveArrived)
        message += QStringLiteral("\n\nThe answer was lost, so your financial institution may have received the "
                                  "request. Please look at the Online Bill Pay window before you send it again.");
    App::ShowError(message, 0, location);
}

// Every bill-pay request goes out here: the settings first, then the bridge
// call. Its result code is what tells the user's Cancel from a failure.
int sendBillPayRequest(const std::function<int()> &send)
{
    SendCommonRequestSettings(BillPayment_Config);
    return send();
}

// The result code of a synchronisation, whose export hands back a text: the
// component's own code, judged by its error text as the export's callers are.
int synchronisationResult()
{
    if (BridgeText(BillPayment_GetLastError2()).isEmpty())
        return 0;
    const int code = BillPayment_GetLastErrorCode();
    return code != 0 ? code : OfxKit::ErrorInternal;
}

// A request that changes nothing at the institution (a synchronisation) or
// changes it the same way however often it arrives (a payee's change or
// deletion): repeated, within a bound, after an answer with an unbalanced tag.
bool runRepeatable(const std::function<int()> &send, const QString &location, bool changesSomething)
{
    int code = 0;
    RequestFrame frame;
    frame.request = [&] {
        code = sendBillPayRequest(send);
        return code;
    };
    frame.lastError = [] { return BridgeText(BillPayment_GetLastError2()); };
    frame.config = [](const QString &setting) { BillPayment_Config(setting.toUtf8().constData()); };
    frame.report = [&](const QString &error, int failure) { report(error, location, false, failure); };
    if (RunReadingRequest(frame))
        return true;
    // The user's Cancel (during the request, or before it went out: no code)
    // is not reported by the frame: the window says so, and keeps the
    // password typed for it.
    if (code == 0 || code == OfxKit::ErrorCanceled) {
        lastCanceled() = true;
        lastMayHaveArrived() = changesSomething && code == OfxKit::ErrorCanceled;
    }
    return false;
}

// A payment, its change or cancellation, or a payee's addition: sent once.
// Sending it again after an unreadable answer could pay a bill twice. When the
// answer is lost after the request went out (a broken connection, a cut or
// unreadable answer, the deadline, an HTTP error), the bank may have carried
// it out, and the user is told so.
bool runOnce(const std::function<int()> &send, const QString &location)
{
    // The user has cancelled the operation before this request: it never goes out.
    if (OfxKit::AbortRequested()) {
        lastCanceled() = true;
        return false;
    }
    const int code = sendBillPayRequest(send);
    if (code == 0)
        return true;
    if (code == OfxKit::ErrorCanceled) {
        // The user's Cancel, no error: the window says so, and that the
        // request may have reached the institution all the same.
        lastCanceled() = true;
        lastMayHaveArrived() = OfxKit::RequestMayHaveArrived(code);
        return false;
    }
    const QString error = BridgeText(BillPayment_GetLastError2());
    const bool mayHaveArrived = OfxKit::RequestMayHaveArrived(code) || IsUnbalancedTagError(error);
    lastMayHaveArrived() = mayHaveArrived;
    report(error, location, mayHaveArrived, code);
    return false;
}

struct Texts
{
    QByteArray user, password, fiOrg, fiId, url, accountNumber, routingNumber;
    explicit Texts(const BillPayAccount &a)
        : user(a.user.toUtf8()), password(a.password.toUtf8()), fiOrg(a.fiOrg.toUtf8()), fiId(a.fiId.toUtf8()),
          url(a.url.toUtf8()), accountNumber(a.accountNumber.toUtf8()), routingNumber(a.routingNumber.toUtf8())
    {
    }
};

struct PayeeTexts
{
    QByteArray name, a1, a2, a3, city, state, postal, country, phone;
    explicit PayeeTexts(const BillPayPayee &p)
        : name(p.name.toUtf8()), a1(p.address1.toUtf8()), a2(p.address2.toUtf8()), a3(p.address3.toUtf8()),
          city(p.city.toUtf8()), state(p.state.toUtf8()), postal(p.postalCode.toUtf8()),
          country(p.country.toUtf8()), phone(p.phone.toUtf8())
    {
    }
};

bool syncPayees(const BillPayAccount &account, BillPayPayees &payees)
{
    const Texts t(account);
    const bool done = runRepeatable(
        [&] {
            BillPayment_SyncPayees(t.user.constData(), t.password.constData(), t.url.constData(), t.fiId.constData(),
                                   t.fiOrg.constData(), "QWIN", "2100", "REFRESH");
            return synchronisationResult();
        },
        QStringLiteral("Ofx.SynchronizePayees"), false);
    if (!done)
        return false;
    EventYield yield;
    for (int i = 0; i < BillPayment_GetSyncPayeeCount(); ++i) {
        payees.listIds << BridgeText(BillPayment_GetSyncPayeeListId(i));
        payees.names << BridgeText(BillPayment_GetSyncPayeeName(i));
        payees.address1 << BridgeText(BillPayment_GetSyncPayeeAddress1(i));
        payees.address2 << BridgeText(BillPayment_GetSyncPayeeAddress2(i));
        payees.address3 << BridgeText(BillPayment_GetSyncPayeeAddress3(i));
        payees.cities << BridgeText(BillPayment_GetSyncPayeeCity(i));
        payees.states << BridgeText(BillPayment_GetSyncPayeeState(i));
        payees.postalCodes << BridgeText(BillPayment_GetSyncPayeePostalCode(i));
        payees.countries << BridgeText(BillPayment_GetSyncPayeeCountry(i));
        payees.phones << BridgeText(BillPayment_GetSyncPayeePhone(i));
        yield();
    }
    return true;
}

bool syncPayments(const BillPayAccount &account, BillPayPayments &payments)
{
    const Texts t(account);
    const bool done = runRepeatable(
        [&] {
            BillPayment_SyncPayments(t.user.constData(), t.password.constData(), t.accountNumber.constData(),
                                     t.routingNumber.constData(), t.url.constData(), t.fiId.constData(),
                                     t.fiOrg.constData(), account.typeCode, "QWIN", "2100", "0");
            return synchronisationResult();
        },
        QStringLiteral("Ofx.SynchronizePayments"), false);
    if (!done)
        return false;
    EventYield yield;
    for (int i = 0; i < BillPayment_GetSyncPaymentCount(); ++i) {
        payments.payeeListIds << BridgeText(BillPayment_GetSyncPaymentPayeeListId(i));
        payments.memos << BridgeText(BillPayment_GetSyncPaymentMemo(i));
        payments.amounts << BridgeText(BillPayment_GetSyncPaymentAmount(i));
        payments.dueDates << BridgeText(BillPayment_GetSyncPaymentDateDue(i));
        payments.statuses << BridgeText(BillPayment_GetSyncPaymentStatus(i));
        payments.paymentIds << BridgeText(BillPayment_GetSyncPaymentId(i));
        payments.accountNumbers << BridgeText(BillPayment_GetSyncPaymentPayeeAccount(i));
        yield();
    }
    return true;
}

// Paying and changing share every step; paymentId is empty for a new payment.
bool sendPayment(AppDatabase &db, int accountId, const QString &paymentId, const BillPayment &payment)
{
    startOperation();
    if (payment.amount <= Money()) {
        Interaction::current().message(nullptr, QStringLiteral("The amount of an online payment must be greater than zero."));
        return false;
    }
    if (!payment.dueDate.isValid() || payment.dueDate < Clock::today()) {
        Interaction::current().message(nullptr, QStringLiteral("The date of an online payment cannot be in the past."));
        return false;
    }
    const QByteArray due = BillPayDueDateText(payment.dueDate).toUtf8();
    int decimals = db.GetAccountDecimalPlaces(accountId);
    if (decimals < 0 || decimals > 4)
        decimals = 2;
    // Canonical with "." whatever the locale: it is what the OFX amount element reads.
    const QByteArray amount = payment.amount.toString(decimals).toUtf8();

    BillPayAccount account;
    if (!readAccount(db, accountId, account))
        return false;
    BillPayPayees payees;
    if (!syncPayees(account, payees))
        return false;
    const int index = int(payees.listIds.indexOf(payment.payeeListId));
    if (index < 0) {
        Interaction::current().message(
            nullptr, QStringLiteral("The payee of this payment is not in your financial institution's list of online "
                                    "payees."),
            QStringLiteral("Nothing was sent. Please choose the payee again."));
        return false;
    }
    // The payment starts from a fresh bridge, as every request does, not from
    // the one the payee synchronisation left.
    InitializeBridge();
    const Texts t(account);
    const PayeeTexts p(payees.at(index));
    const QByteArray payeeAccount = payment.payeeAccountNumber.toUtf8(), memo = payment.memo.toUtf8(),
                     listId = payment.payeeListId.toUtf8(), id = paymentId.toUtf8();
    return runOnce(
        [&] {
            if (paymentId.isEmpty())
                return BillPayment_PayBill(t.user.constData(), t.password.constData(), t.accountNumber.constData(),
                                           t.routingNumber.constData(), t.url.constData(), t.fiId.constData(),
                                           t.fiOrg.constData(), account.typeCode, "QWIN", "2100", p.name.constData(),
                                           p.a1.constData(), p.a2.constData(), p.a3.constData(), p.city.constData(),
                                           p.state.constData(), p.postal.constData(), p.country.constData(),
                                           p.phone.constData(), payeeAccount.constData(), amount.constData(),
                                           due.constData(), memo.constData(), listId.constData());
            return BillPayment_ModifyBill(t.user.constData(), t.password.constData(), t.accountNumber.constData(),
                                          t.routingNumber.constData(), t.url.constData(), t.fiId.constData(),
                                          t.fiOrg.constData(), account.typeCode, "QWIN", "2100", p.name.constData(),
                                          p.a1.constData(), p.a2.constData(), p.a3.constData(), p.city.constData(),
                                          p.state.constData(), p.postal.constData(), p.country.constData(),
                                          p.phone.constData(), payeeAccount.constData(), amount.constData(),
                                          due.constData(), memo.constData(), id.constData(), listId.constData());
        },
        QStringLiteral("Ofx.PayBill"));
}

} // namespace

BillPayPayee BillPayPayees::at(int i) const
{
    return {names.value(i), address1.value(i), address2.value(i), address3.value(i), cities.value(i),
            states.value(i), postalCodes.value(i), countries.value(i), phones.value(i)};
}

void BillPayPayees::clear()
{
    *this = BillPayPayees();
}

void BillPayPayments::clear()
{
    *this = BillPayPayments();
}

QString BillPayDueDateText(const QDate &date)
{
    return QStringLiteral("%1/%2/%3 12:00:00 PM")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

bool LastRequestMayHaveArrived()
{
    return lastMayHaveArrived();
}

bool LastRequestCanceled()
{
    return lastCanceled();
}

bool PayBillOnline(AppDatabase &db, int accountId, const BillPayment &payment)
{
    return sendPayment(db, accountId, QString(), payment);
}

bool ModifyOnlineBill(AppDatabase &db, int accountId, const QString &paymentId, const BillPayment &payment)
{
    if (paymentId.isEmpty())
        return false;
    return sendPayment(db, accountId, paymentId, payment);
}

bool CancelOnlinePayment(AppDatabase &db, int accountId, const QString &paymentId)
{
    BillPayAccount account;
    if (!readAccount(db, accountId, account))
        return false;
    const Texts t(account);
    const QByteArray id = paymentId.toUtf8();
    return runOnce(
        [&] {
            return BillPayment_CancelPayment(t.user.constData(), t.password.constData(), t.url.constData(),
                                             t.fiId.constData(), t.fiOrg.constData(), "QWIN", "2100", id.constData());
        },
        QStringLiteral("Ofx.CancelPayment"));
}

bool GetOnlinePayments(AppDatabase &db, int accountId, BillPayPayments &payments)
{
    BillPayAccount account;
    if (!readAccount(db, accountId, account))
        return false;
    return syncPayments(account, payments);
}

bool GetPayees(AppDatabase &db, int accountId, BillPayPayees &payees)
{
    BillPayAccount account;
    if (!readAccount(db, accountId, account))
        return false;
    return syncPayees(account, payees);
}

bool GetPayeesAndPayments(AppDatabase &db, int accountId, BillPayPayees &payees, BillPayPayments &payments)
{
    BillPayAccount account;
    if (!readAccount(db, accountId, account) || !syncPayees(account, payees))
        return false;
    InitializeBridge();
    return syncPayments(account, payments);
}

QString AddOfxPayee(AppDatabase &db, int accountId, const BillPayPayee &payee)
{
    BillPayAccount account;
    if (!readAccount(db, accountId, account))
        return QStringLiteral("-1");
    const Texts t(account);
    const PayeeTexts p(payee);
    const bool added = runOnce(
        [&] {
            return BillPayment_AddPayee(t.user.constData(), t.password.constData(), t.url.constData(),
                                        t.fiId.constData(), t.fiOrg.constData(), "QWIN", "2100", p.name.constData(),
                                        p.a1.constData(), p.a2.constData(), p.a3.constData(), p.city.constData(),
                                        p.state.constData(), p.postal.constData(), p.country.constData(),
                                        p.phone.constData());
        },
        QStringLiteral("Ofx.AddPayee"));
    return added ? BridgeText(BillPayment_GetPayeeListId()) : QStringLiteral("-1");
}

bool ModifyOfxPayee(AppDatabase &db, int accountId, const QString &payeeListId, const BillPayPayee &payee)
{
    BillPayAccount account;
    if (!readAccount(db, accountId, account))
        return false;
    const Texts t(account);
    const PayeeTexts p(payee);
    const QByteArray listId = payeeListId.toUtf8();
    return runRepeatable(
        [&] {
            return BillPayment_ModifyPayee(t.user.constData(), t.password.constData(), t.url.constData(),
                                           t.fiId.constData(), t.fiOrg.constData(), "QWIN", "2100",
                                           listId.constData(), p.name.constData(), p.a1.constData(),
                                           p.a2.constData(), p.a3.constData(), p.city.constData(),
                                           p.state.constData(), p.postal.constData(), p.country.constData(),
                                           p.phone.constData());
        },
        QStringLiteral("Ofx.ModifyPayee"), true);
}

bool DeleteOfxPayee(AppDatabase &db, int accountId, const QString &payeeListId)
{
    BillPayAccount account;
    if (!readAccount(db, accountId, account))
        return false;
    const Texts t(account);
    const QByteArray listId = payeeListId.toUtf8();
    return runRepeatable(
        [&] {
            return BillPayment_DeletePayee(t.user.constData(), t.password.constData(), t.url.constData(),
                                           t.fiId.constData(), t.fiOrg.constData(), "QWIN", "2100",
                                           listId.constData());
        },
        QStringLiteral("Ofx.DeletePayee"), true);
}

} // namespace OfxImport
