// The flat C interface over the OFX kit's six components. Each component is a
// process-wide object; the texts handed back live in a buffer of the component
// they came from, so they stay valid until the next call on that component.

#include "bridge/ReRIrar.h"

#include "platform/ofxkit/OfxComponents.h"
#include "platform/ofxkit/OfxTransport.h"

#include <QByteArray>
#include <QString>

#include <new>

namespace {

QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// The kit's trust verdict on a server certificate stays as the kit reached it:
// the handlers only listen.
class MyFiProfile final : public OfxKit::FIProfile
{
public:
    QByteArray result;
    const char *failure = nullptr; // set when the last call failed inside the kit

protected:
    int FireSSLServerAuthentication(OfxKit::FIProfileSSLServerAuthenticationEventParams &) override { return 0; }
};

class MyAccount final : public OfxKit::Account
{
public:
    QByteArray result;
    const char *failure = nullptr; // set when the last call failed inside the kit

protected:
    int FireSSLServerAuthentication(OfxKit::AccountSSLServerAuthenticationEventParams &) override { return 0; }
};

class MyBankStatement final : public OfxKit::BankStatement
{
public:
    QByteArray result;
    const char *failure = nullptr; // set when the last call failed inside the kit

protected:
    int FireSSLServerAuthentication(OfxKit::BankStatementSSLServerAuthenticationEventParams &) override { return 0; }
};

class MyCCStatement final : public OfxKit::CCStatement
{
public:
    QByteArray result;
    const char *failure = nullptr; // set when the last call failed inside the kit

protected:
    int FireSSLServerAuthentication(OfxKit::CCStatementSSLServerAuthenticationEventParams &) override { return 0; }
};

class MyInvStatement final : public OfxKit::InvStatement
{
public:
    QByteArray result;
    const char *failure = nullptr; // set when the last call failed inside the kit

protected:
    int FireSSLServerAuthentication(OfxKit::InvStatementSSLServerAuthenticationEventParams &) override { return 0; }
};

class MyBillPayment final : public OfxKit::BillPayment
{
public:
    QByteArray result;
    const char *failure = nullptr; // set when the last call failed inside the kit

protected:
    int FireSSLServerAuthentication(OfxKit::BillPaymentSSLServerAuthenticationEventParams &) override { return 0; }
};

// Constructed in this order when the library loads and destroyed in the
// reverse order when it unloads.
MyFiProfile fiProfile1;
MyAccount account1;
MyBankStatement bankStatement1;
MyCCStatement ccStatement1;
MyInvStatement invStatement1;
MyBillPayment billPayment1;

template <typename Component>
const char *hand(Component &component, const QString &value)
{
    component.result = value.toUtf8();
    return component.result.constData();
}

// No C++ exception may cross the C interface: a caller in C cannot catch it
// and the process would end. An out-of-memory (or any other throw) inside the
// kit fails the call instead, with a text for GetLastError2.
constexpr char kOutOfMemory[] = "There is not enough memory for the online banking request.";
constexpr char kInternalFailure[] = "The online banking request failed inside the program.";

template <typename Component, typename Body>
int guardedOperation(Component &component, Body body) noexcept
{
    component.failure = nullptr;
    try {
        return body();
    } catch (const std::bad_alloc &) {
        component.failure = kOutOfMemory;
    } catch (...) {
        component.failure = kInternalFailure;
    }
    return OfxKit::ErrorInternal;
}

// A text call; a failure gives an empty text (and, for a synchronisation,
// the error text the caller judges it by).
template <typename Component, typename Body>
const char *guardedText(Component &component, Body body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        component.failure = kOutOfMemory;
    } catch (...) {
        component.failure = kInternalFailure;
    }
    return "";
}

template <typename Body>
int guardedNumber(Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

// The sign-on values every request of a component carries.
template <typename Component>
void setSignOn(Component &component, const char *user, const char *password, const char *url, const char *fid,
               const char *fiorg, const char *appId, const char *appVersion)
{
    component.SetOFXUser(text(user));
    component.SetOFXPassword(text(password));
    component.SetFIUrl(text(url));
    component.SetFIId(text(fid));
    component.SetFIOrganization(text(fiorg));
    component.SetOFXAppId(text(appId));
    component.SetOFXAppVersion(text(appVersion));
}

template <typename Component>
const char *lastError(Component &component) noexcept
{
    return guardedText(component, [&component] {
        return component.failure ? component.failure : hand(component, component.GetLastError());
    });
}

} // namespace

#define CQ_TEXT_GETTER(Export, object, getter)                                                 \
    const char *Export(int index)                                                              \
    {                                                                                          \
        return guardedText(object, [index] { return hand(object, object.getter(index)); });   \
    }
#define CQ_COMMON_EXPORTS(Prefix, object)                                                      \
    const char *Prefix##_Config(const char *setting)                                           \
    {                                                                                          \
        return guardedText(object, [setting] { return hand(object, object.Config(text(setting))); }); \
    }                                                                                          \
    const char *Prefix##_GetLastError2(void)                                                   \
    {                                                                                          \
        return lastError(object);                                                              \
    }
// The statements a file or answer held, one per account, and the share of
// the transaction list each owns.
#define CQ_STATEMENT_EXPORTS(Prefix, object)                   \
    int Prefix##_StatementCount(void)                          \
    {                                                          \
        return object.StatementCount();                        \
    }                                                          \
    CQ_TEXT_GETTER(Prefix##_StatementAccountId, object, StatementAccountId) \
    CQ_TEXT_GETTER(Prefix##_StatementCurrency, object, StatementCurrency)   \
    int Prefix##_StatementFirstTx(int index)                   \
    {                                                          \
        return object.StatementFirstTx(index);                 \
    }                                                          \
    int Prefix##_StatementTxCount(int index)                   \
    {                                                          \
        return object.StatementTxCount(index);                 \
    }

extern "C" {

int Initialize(void)
{
    fiProfile1.failure = account1.failure = bankStatement1.failure = nullptr;
    ccStatement1.failure = invStatement1.failure = nullptr;
    return guardedOperation(billPayment1, [] {
        fiProfile1.Reset();
        account1.Reset();
        bankStatement1.Reset();
        ccStatement1.Reset();
        invStatement1.Reset();
        invStatement1.SetIncludeTransactions(true);
        return billPayment1.Reset();
    });
}

void Request_Abort(void)
{
    OfxKit::AbortExchange();
}

// ---------------------------------------------------------------- profile

CQ_COMMON_EXPORTS(FiProfile, fiProfile1)

int FiProfile_GetProfile(const char *user, const char *password, const char *url, const char *fid, const char *fiorg,
                         const char *lastUpdate, const char *appId, const char *appVersion)
{
    return guardedOperation(fiProfile1, [&] {
        setSignOn(fiProfile1, user, password, url, fid, fiorg, appId, appVersion);
        fiProfile1.SetLastUpdate(text(lastUpdate));
        return fiProfile1.GetProfile();
    });
}

int FiProfile_MessageSetCount(void)
{
    return guardedNumber([&] {
        return fiProfile1.MessageSetCount();
    });
}

CQ_TEXT_GETTER(FiProfile_MessageSetName, fiProfile1, MessageSetName)
CQ_TEXT_GETTER(FiProfile_MessageSetAggregate, fiProfile1, MessageSetAggregate)
CQ_TEXT_GETTER(FiProfile_MessageSetUrl, fiProfile1, MessageSetURL)

int FiProfile_SignonPinChangeFirst(int realm)
{
    return guardedNumber([&] {
        return fiProfile1.SignOnPINChangeFirst(realm) != 0 ? 1 : 0;
    });
}

// ---------------------------------------------------------------- account list

CQ_COMMON_EXPORTS(Account, account1)

int Account_GetInfo(const char *user, const char *password, const char *url, const char *fid, const char *fiorg,
                    const char *lastUpdate, const char *appId, const char *appVersion)
{
    return guardedOperation(account1, [&] {
        setSignOn(account1, user, password, url, fid, fiorg, appId, appVersion);
        account1.SetLastUpdate(text(lastUpdate));
        return account1.GetInfo();
    });
}

int Account_GetAccCount(void)
{
    return guardedNumber([&] {
        return account1.AccCount();
    });
}

CQ_TEXT_GETTER(Account_GetAccId, account1, AccId)
CQ_TEXT_GETTER(Account_GetAccBankId, account1, AccBankId)
CQ_TEXT_GETTER(Account_GetAccDescription, account1, AccDescription)
CQ_TEXT_GETTER(Account_GetAccType, account1, AccType)

// ---------------------------------------------------------------- bank statement

CQ_COMMON_EXPORTS(BankStatement, bankStatement1)
CQ_STATEMENT_EXPORTS(BankStatement, bankStatement1)

int BankStatement_GetStatement(const char *user, const char *password, const char *accountId, const char *bankId,
                               const char *url, const char *fid, const char *fiorg, const char *startDate,
                               const char *endDate, int accountType, const char *appId, const char *appVersion)
{
    return guardedOperation(bankStatement1, [&] {
        setSignOn(bankStatement1, user, password, url, fid, fiorg, appId, appVersion);
        bankStatement1.SetAccountId(text(accountId));
        bankStatement1.SetBankId(text(bankId));
        bankStatement1.SetStartDate(text(startDate));
        bankStatement1.SetEndDate(text(endDate));
        bankStatement1.SetAccountType(accountType);
        return bankStatement1.GetStatement();
    });
}

int BankStatement_ReadOFXDataFile(const char *path)
{
    return guardedOperation(bankStatement1, [&] {
        return bankStatement1.ReadOFXDataFile(text(path));
    });
}

int BankStatement_ReadCardAnswer(void)
{
    return guardedOperation(bankStatement1, [] {
        return bankStatement1.ReadAnswerOf(ccStatement1);
    });
}

const char *BankStatement_AccountId(void)
{
    return guardedText(bankStatement1, [&] {
        return hand(bankStatement1, bankStatement1.AccountId());
    });
}

int BankStatement_TxCount(void)
{
    return guardedNumber([&] {
        return bankStatement1.TxCount();
    });
}

CQ_TEXT_GETTER(BankStatement_TxCheckNumber, bankStatement1, TxCheckNumber)
CQ_TEXT_GETTER(BankStatement_TxTypeDescription, bankStatement1, TxTypeDescription)
CQ_TEXT_GETTER(BankStatement_TxDatePosted, bankStatement1, TxDatePosted)
CQ_TEXT_GETTER(BankStatement_TxPayeeName, bankStatement1, TxPayeeName)
CQ_TEXT_GETTER(BankStatement_TxAmount, bankStatement1, TxAmount)
CQ_TEXT_GETTER(BankStatement_TxMemo, bankStatement1, TxMemo)
CQ_TEXT_GETTER(BankStatement_TxFITID, bankStatement1, TxFITID)

// ---------------------------------------------------------------- card statement

CQ_COMMON_EXPORTS(CCStatement, ccStatement1)
CQ_STATEMENT_EXPORTS(CCStatement, ccStatement1)

int CCStatement_GetStatement(const char *user, const char *password, const char *cardNumber, const char *url,
                             const char *fid, const char *fiorg, const char *startDate, const char *endDate,
                             const char *appId, const char *appVersion)
{
    return guardedOperation(ccStatement1, [&] {
        setSignOn(ccStatement1, user, password, url, fid, fiorg, appId, appVersion);
        ccStatement1.SetCardNumber(text(cardNumber));
        ccStatement1.SetStartDate(text(startDate));
        ccStatement1.SetEndDate(text(endDate));
        return ccStatement1.GetStatement();
    });
}

int CCStatement_ReadOFXDataFile(const char *path)
{
    return guardedOperation(ccStatement1, [&] {
        return ccStatement1.ReadOFXDataFile(text(path));
    });
}

int CCStatement_ReadBankAnswer(void)
{
    return guardedOperation(ccStatement1, [] {
        return ccStatement1.ReadAnswerOf(bankStatement1);
    });
}

const char *CCStatement_CardNumber(void)
{
    return guardedText(ccStatement1, [&] {
        return hand(ccStatement1, ccStatement1.CardNumber());
    });
}

int CCStatement_TxCount(void)
{
    return guardedNumber([&] {
        return ccStatement1.TxCount();
    });
}

CQ_TEXT_GETTER(CCStatement_TxTypeDescription, ccStatement1, TxTypeDescription)
CQ_TEXT_GETTER(CCStatement_TxDatePosted, ccStatement1, TxDatePosted)
CQ_TEXT_GETTER(CCStatement_TxPayeeName, ccStatement1, TxPayeeName)
CQ_TEXT_GETTER(CCStatement_TxAmount, ccStatement1, TxAmount)
CQ_TEXT_GETTER(CCStatement_TxMemo, ccStatement1, TxMemo)
CQ_TEXT_GETTER(CCStatement_TxFITID, ccStatement1, TxFITID)

// ---------------------------------------------------------------- investment statement

CQ_COMMON_EXPORTS(InvStatement, invStatement1)
CQ_STATEMENT_EXPORTS(InvStatement, invStatement1)

int InvStatement_GetStatement(const char *user, const char *password, const char *accountId, const char *url,
                              const char *fid, const char *fiorg, const char *brokerId, const char *startDate,
                              const char *endDate, const char *appId, const char *appVersion)
{
    return guardedOperation(invStatement1, [&] {
        setSignOn(invStatement1, user, password, url, fid, fiorg, appId, appVersion);
        invStatement1.SetAccountId(text(accountId));
        invStatement1.SetBrokerId(text(brokerId));
        invStatement1.SetStartDate(text(startDate));
        invStatement1.SetEndDate(text(endDate));
        return invStatement1.GetStatement();
    });
}

int InvStatement_ReadOFXDataFile(const char *path)
{
    return guardedOperation(invStatement1, [&] {
        return invStatement1.ReadOFXDataFile(text(path));
    });
}

const char *InvStatement_AccountId(void)
{
    return guardedText(invStatement1, [&] {
        return hand(invStatement1, invStatement1.AccountId());
    });
}

int InvStatement_TxCount(void)
{
    return guardedNumber([&] {
        return invStatement1.TxCount();
    });
}

int InvStatement_TxType(int index)
{
    return guardedNumber([&] {
        return invStatement1.TxType(index);
    });
}

CQ_TEXT_GETTER(InvStatement_TxDate, invStatement1, TxDate)
CQ_TEXT_GETTER(InvStatement_TxTotal, invStatement1, TxTotal)
CQ_TEXT_GETTER(InvStatement_TxUnits, invStatement1, TxUnits)
CQ_TEXT_GETTER(InvStatement_TxUnitPrice, invStatement1, TxUnitPrice)
CQ_TEXT_GETTER(InvStatement_TxMemo, invStatement1, TxMemo)
CQ_TEXT_GETTER(InvStatement_TxSecurityId, invStatement1, TxSecurityId)
CQ_TEXT_GETTER(InvStatement_TxFITID, invStatement1, TxFITID)
CQ_TEXT_GETTER(InvStatement_TxSubAccountSec, invStatement1, TxSubAccountSec)
CQ_TEXT_GETTER(InvStatement_TxSubAccountFund, invStatement1, TxSubAccountFund)

int InvStatement_SecCount(void)
{
    return guardedNumber([&] {
        return invStatement1.SecCount();
    });
}

CQ_TEXT_GETTER(InvStatement_SecSecurityId, invStatement1, SecSecurityId)
CQ_TEXT_GETTER(InvStatement_SecTicker, invStatement1, SecTicker)

// ---------------------------------------------------------------- bill pay

CQ_COMMON_EXPORTS(BillPayment, billPayment1)

namespace {

void setFromAccount(const char *fromAccountId, const char *fromBankId, int fromAccountType)
{
    billPayment1.SetPaymentFromAccountId(text(fromAccountId));
    billPayment1.SetPaymentFromBankId(text(fromBankId));
    billPayment1.SetPaymentFromAccountType(fromAccountType);
}

void setPayee(const char *payeeName, const char *addr1, const char *addr2, const char *addr3, const char *city,
              const char *state, const char *postalCode, const char *country, const char *phone)
{
    billPayment1.SetPayeeName(text(payeeName));
    billPayment1.SetPayeeAddr1(text(addr1));
    billPayment1.SetPayeeAddr2(text(addr2));
    billPayment1.SetPayeeAddr3(text(addr3));
    billPayment1.SetPayeeCity(text(city));
    billPayment1.SetPayeeState(text(state));
    billPayment1.SetPayeePostalCode(text(postalCode));
    billPayment1.SetPayeeCountry(text(country));
    billPayment1.SetPayeePhone(text(phone));
}

void setPayment(const char *payeeAccount, const char *amount, const char *dateDue, const char *memo)
{
    billPayment1.SetPayeeAccount(text(payeeAccount));
    billPayment1.SetPaymentAmount(text(amount));
    billPayment1.SetPaymentDateDue(text(dateDue));
    billPayment1.SetPaymentMemo(text(memo));
}

} // namespace

int BillPayment_PayBill(const char *user, const char *password, const char *fromAccountId, const char *fromBankId,
                        const char *url, const char *fid, const char *fiorg, int fromAccountType, const char *appId,
                        const char *appVersion, const char *payeeName, const char *addr1, const char *addr2,
                        const char *addr3, const char *city, const char *state, const char *postalCode,
                        const char *country, const char *phone, const char *payeeAccount, const char *amount,
                        const char *dateDue, const char *memo, const char *payeeListId)
{
    return guardedOperation(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        setFromAccount(fromAccountId, fromBankId, fromAccountType);
        setPayee(payeeName, addr1, addr2, addr3, city, state, postalCode, country, phone);
        setPayment(payeeAccount, amount, dateDue, memo);
        billPayment1.SetPayeeListId(text(payeeListId));
        return billPayment1.PayBill();
    });
}

int BillPayment_ModifyBill(const char *user, const char *password, const char *fromAccountId, const char *fromBankId,
                           const char *url, const char *fid, const char *fiorg, int fromAccountType,
                           const char *appId, const char *appVersion, const char *payeeName, const char *addr1,
                           const char *addr2, const char *addr3, const char *city, const char *state,
                           const char *postalCode, const char *country, const char *phone, const char *payeeAccount,
                           const char *amount, const char *dateDue, const char *memo, const char *paymentId,
                           const char *payeeListId)
{
    return guardedOperation(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        setFromAccount(fromAccountId, fromBankId, fromAccountType);
        setPayee(payeeName, addr1, addr2, addr3, city, state, postalCode, country, phone);
        setPayment(payeeAccount, amount, dateDue, memo);
        billPayment1.SetPayeeListId(text(payeeListId));
        return billPayment1.ModifyPayment(text(paymentId));
    });
}

int BillPayment_CancelPayment(const char *user, const char *password, const char *url, const char *fid,
                              const char *fiorg, const char *appId, const char *appVersion, const char *paymentId)
{
    return guardedOperation(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        return billPayment1.CancelPayment(text(paymentId));
    });
}

const char *BillPayment_SyncPayments(const char *user, const char *password, const char *fromAccountId,
                                     const char *fromBankId, const char *url, const char *fid, const char *fiorg,
                                     int fromAccountType, const char *appId, const char *appVersion,
                                     const char *token)
{
    billPayment1.failure = nullptr;
    return guardedText(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        setFromAccount(fromAccountId, fromBankId, fromAccountType);
        return hand(billPayment1, billPayment1.SynchronizePayments(text(token)));
    });
}

const char *BillPayment_SyncPayees(const char *user, const char *password, const char *url, const char *fid,
                                   const char *fiorg, const char *appId, const char *appVersion, const char *token)
{
    billPayment1.failure = nullptr;
    return guardedText(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        return hand(billPayment1, billPayment1.SynchronizePayees(text(token)));
    });
}

int BillPayment_AddPayee(const char *user, const char *password, const char *url, const char *fid, const char *fiorg,
                         const char *appId, const char *appVersion, const char *payeeName, const char *addr1,
                         const char *addr2, const char *addr3, const char *city, const char *state,
                         const char *postalCode, const char *country, const char *phone)
{
    return guardedOperation(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        setPayee(payeeName, addr1, addr2, addr3, city, state, postalCode, country, phone);
        return billPayment1.AddPayee();
    });
}

int BillPayment_ModifyPayee(const char *user, const char *password, const char *url, const char *fid,
                            const char *fiorg, const char *appId, const char *appVersion, const char *payeeListId,
                            const char *payeeName, const char *addr1, const char *addr2, const char *addr3,
                            const char *city, const char *state, const char *postalCode, const char *country,
                            const char *phone)
{
    return guardedOperation(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        setPayee(payeeName, addr1, addr2, addr3, city, state, postalCode, country, phone);
        return billPayment1.ModifyPayee(text(payeeListId));
    });
}

int BillPayment_DeletePayee(const char *user, const char *password, const char *url, const char *fid,
                            const char *fiorg, const char *appId, const char *appVersion, const char *payeeListId)
{
    return guardedOperation(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        return billPayment1.DeletePayee(text(payeeListId));
    });
}

const char *BillPayment_GetPayeeListId(void)
{
    return guardedText(billPayment1, [&] {
        return hand(billPayment1, billPayment1.PayeeListId());
    });
}

int BillPayment_GetSyncPaymentCount(void)
{
    return guardedNumber([&] {
        return billPayment1.SyncPaymentCount();
    });
}

CQ_TEXT_GETTER(BillPayment_GetSyncPaymentId, billPayment1, SyncPaymentId)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentPayeeListId, billPayment1, SyncPaymentPayeeListId)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentPayeeAccount, billPayment1, SyncPaymentPayeeAccount)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentAmount, billPayment1, SyncPaymentAmount)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentDateDue, billPayment1, SyncPaymentDateDue)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentMemo, billPayment1, SyncPaymentMemo)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentStatus, billPayment1, SyncPaymentStatus)

int BillPayment_GetSyncPayeeCount(void)
{
    return guardedNumber([&] {
        return billPayment1.SyncPayeeCount();
    });
}

CQ_TEXT_GETTER(BillPayment_GetSyncPayeeListId, billPayment1, SyncPayeeListId)
CQ_TEXT_GETTER(BillPayment_GetSyncPayeeName, billPayment1, SyncPayeeName)
CQ_TEXT_GETTER(BillPayment_GetSyncPayeeAddress1, billPayment1, SyncPayeeAddr1)
CQ_TEXT_GETTER(BillPayment_GetSyncPayeeAddress2, billPayment1, SyncPayeeAddr2)
CQ_TEXT_GETTER(BillPayment_GetSyncPayeeAddress3, billPayment1, SyncPayeeAddr3)
CQ_TEXT_GETTER(BillPayment_GetSyncPayeeCity, billPayment1, SyncPayeeCity)
CQ_TEXT_GETTER(BillPayment_GetSyncPayeeState, billPayment1, SyncPayeeState)
CQ_TEXT_GETTER(BillPayment_GetSyncPayeePostalCode, billPayment1, SyncPayeePostalCode)
CQ_TEXT_GETTER(BillPayment_GetSyncPayeeCountry, billPayment1, SyncPayeeCountry)
CQ_TEXT_GETTER(BillPayment_GetSyncPayeePhone, billPayment1, SyncPayeePhone)

} // extern "C"
