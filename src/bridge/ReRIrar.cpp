// The flat C interface over the OFX kit's six components. Each component is a
// process-wide object; the texts handed back live in a buffer of the component
// they came from, so they stay valid until the next call on that component.

#include "bridge/ReRIrar.h"

#include "platform/ofxkit/OfxComponents.h"
#include "platform/ofxkit/OfxTransport.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <new>
#include <optional>

namespace {

// Null becomes a null QString, so a C caller may leave out a value by passing null; an empty C
// string becomes an empty one. Conversion allocates and can throw, so call it inside one of the
// guarded functions below.
QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// One of the kit's components with the buffer its texts are handed back in.
// The kit's trust verdict on a server certificate stays as the kit reached it:
// the handler only listens.
template <typename Kit>
class Exported final : public Kit
{
public:
    // Each text export of this component writes here and returns a pointer into it. The next text
    // written may overwrite or move it, so a caller that needs two texts at once must copy the
    // first.
    QByteArray result;
    // Points at one of the constant texts below and is never freed. guardedOperation clears it at
    // the start of a call, but guardedText does not, so a failed text call stays visible until the
    // next operation.
    const char *failure = nullptr; // set when the last call failed inside the kit

protected:
    int FireSSLServerAuthentication(OfxKit::SSLServerAuthenticationEventParams &) override { return 0; }
};

// Constructed in this order when the library loads and destroyed in the
// reverse order when it unloads.
Exported<OfxKit::FIProfile> fiProfile1;
Exported<OfxKit::Account> account1;
// Also the source from which ccStatement1 and invStatement1 read a bank file. Being constructed
// before them, it is destroyed after them.
Exported<OfxKit::BankStatement> bankStatement1;
Exported<OfxKit::CCStatement> ccStatement1;
Exported<OfxKit::InvStatement> invStatement1;
Exported<OfxKit::BillPayment> billPayment1;

// Copies value into the component's buffer as UTF-8 and returns a pointer to it. The pointer is
// never null: an empty value gives an empty, terminated text. "USD" takes the direct path, three
// units below 0x80 becoming three bytes, while a text with "é" (0xE9) goes through toUtf8, where
// that letter takes two bytes.
template <typename Component>
const char *hand(Component &component, const QString &value)
{
    // A statement's texts are handed out by the hundred thousand, nearly all
    // of them ASCII: those are written into the buffer the last one left.
    const ushort *const begin = value.utf16();
    const qsizetype size = value.size();
    if (std::all_of(begin, begin + size, [](ushort c) { return c < 0x80; })) {
        // resize keeps a terminating zero after the last byte, so the copy need not write one.
        component.result.resize(size);
        std::copy(begin, begin + size, component.result.data());
    } else {
        component.result = value.toUtf8();
    }
    return component.result.constData();
}

// No C++ exception may cross the C interface: a caller in C cannot catch it
// and the process would end. An out-of-memory (or any other throw) inside the
// kit fails the call instead, with a text for GetLastError2.
constexpr char kOutOfMemory[] = "There is not enough memory for the online banking request.";
// Both texts are constant arrays, so reporting a failure needs no memory, even when memory is what
// ran out.
constexpr char kInternalFailure[] = "The online banking request failed inside the program.";

// Runs one request or reading step and returns the code it returns. The body should hold the
// setters as well as the final call, because converting the arguments can throw too. After a throw
// the setters already run keep their values; the next request writes its own over them.
template <typename Component, typename Body>
int guardedOperation(Component &component, Body body) noexcept
{
    // Cleared first, so that after a call that did not throw GetLastError2 speaks with the kit's
    // own error again.
    component.failure = nullptr;
    try {
        return body();
    } catch (const std::bad_alloc &) {
        component.failure = kOutOfMemory;
    } catch (...) {
        component.failure = kInternalFailure;
    }
    // Reached only from the two handlers, so whenever a throw causes this code, failure is set and
    // names the reason.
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
    // A literal outside the component's buffer, so the caller gets a valid pointer and the buffer
    // is not needed to report the failure.
    return "";
}

// Has no component to record a failure on, so a throw gives a plain 0, which a caller cannot tell
// from a count that is really 0.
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
    // The values stay in the component between calls, so each request writes all seven, nulls
    // included; otherwise one request could carry a password or address left by the one before.
    component.SetOFXUser(text(user));
    component.SetOFXPassword(text(password));
    component.SetFIUrl(text(url));
    component.SetFIId(text(fid));
    component.SetFIOrganization(text(fiorg));
    component.SetOFXAppId(text(appId));
    component.SetOFXAppVersion(text(appVersion));
}

// The profile and the account list: the sign-on and the date of the copy the
// caller already holds.
template <typename Component, typename Operation>
int sinceLastUpdate(Component &component, Operation operation, const char *user, const char *password,
                    const char *url, const char *fid, const char *fiorg, const char *lastUpdate, const char *appId,
                    const char *appVersion) noexcept
{
    // operation is a pointer to a member of the kit's class, called on the derived Exported
    // object. It comes last because it works from the values set just before it.
    return guardedOperation(component, [&] {
        setSignOn(component, user, password, url, fid, fiorg, appId, appVersion);
        component.SetLastUpdate(text(lastUpdate));
        return (component.*operation)();
    });
}

// Gives the text of the failure recorded here when there is one, and otherwise the kit's last
// error. A recorded failure takes precedence because the throw cut the kit off, and its own error
// text may then belong to an earlier call.
template <typename Component>
const char *lastError(Component &component) noexcept
{
    return guardedText(component, [&component] {
        // The recorded text is returned directly and leaves the buffer alone; the kit's text goes
        // through the buffer like any other.
        return component.failure ? component.failure : hand(component, component.GetLastError());
    });
}

// The shapes the exports share, each by the member of the component it calls.

template <typename Component, typename Getter>
const char *textOf(Component &component, Getter getter) noexcept
{
    // Both the getter and the copy into the buffer run under the guard, since either may allocate.
    return guardedText(component, [&] { return hand(component, (component.*getter)()); });
}

// The index is passed on as it came; for the transactions of the first statement alone,
// firstStatementTextAt checks it.
template <typename Component, typename Getter>
const char *textAt(Component &component, Getter getter, int index) noexcept
{
    return guardedText(component, [&] { return hand(component, (component.*getter)(index)); });
}

// A text field of a transaction over every statement: bytes that are its
// text as they stand are handed out without being decoded and encoded again.
template <typename Component, typename Getter>
const char *plainTextAt(Component &component, OfxKit::StatementBase::TextField field, Getter getter,
                        int index) noexcept
{
    // field and getter must name the same text, because which of them supplies it depends on the
    // transaction. For FITID they are TextField::FitId and TxFITID.
    return guardedText(component, [&] {
        if (const std::optional<QByteArrayView> plain = component.TxPlainText(index, field)) {
            // A byte view carries no terminator of its own, so the bytes are copied into the
            // buffer, which has one, and not handed out in place.
            component.result.resize(plain->size());
            std::copy(plain->begin(), plain->end(), component.result.data());
            return component.result.constData();
        }
        // No plain bytes for this field: the getter decodes the text and hand encodes it as UTF-8.
        return hand(component, (component.*getter)(index));
    });
}

template <typename Component, typename Getter>
int numberOf(Component &component, Getter getter) noexcept
{
    return guardedNumber([&] { return (component.*getter)(); });
}

// The statement exports of the interface answer for the first statement a
// file or answer holds, the one its account number names; the AllTx exports
// walk the transactions of every statement.
template <typename Component>
int firstStatementTxCount(const Component &component)
{
    // With no statement read the count is 0, and the component is not asked about a statement 0 it
    // does not have.
    return component.StatementCount() > 0 ? component.StatementTxCount(0) : 0;
}

// Relies on the first statement's transactions standing at the front of the common list. With
// statements of 3 and 2 transactions, indexes 0 to 2 pass; 3 and 4 belong to the second statement
// and are refused, as is -1.
template <typename Component>
bool inFirstStatement(const Component &component, int index)
{
    return index >= 0 && index < firstStatementTxCount(component);
}

template <typename Component, typename Getter>
const char *firstStatementTextAt(Component &component, Getter getter, int index) noexcept
{
    return guardedText(component, [&] {
        // An index outside the first statement gives an empty text without calling the getter,
        // which would otherwise answer for another account's transaction.
        return hand(component, inFirstStatement(component, index) ? (component.*getter)(index) : QString());
    });
}

// A failure, whether a code from the kit or a throw, is recorded on the component that reads, so
// ask for the error text under the same prefix.
template <typename Component>
int readDataFile(Component &component, const char *path) noexcept
{
    return guardedOperation(component, [&] { return component.ReadOFXDataFile(text(path)); });
}

// The dates are passed on as text, unparsed. Call it inside a guarded body, before the statement
// is requested.
template <typename Component>
void setPeriod(Component &component, const char *startDate, const char *endDate)
{
    component.SetStartDate(text(startDate));
    component.SetEndDate(text(endDate));
}

} // namespace

// The exported names are made here; what each does is one of the shapes above.
#define CQ_TEXT(Export, object, getter)                                                        \
    const char *Export(void)                                                                   \
    {                                                                                          \
        return textOf(object, &decltype(object)::getter);             \
    }
// object must be one of the named globals above: decltype takes the component's class from it, and
// so the getter's address. Export and getter are given apart because their names may differ.
#define CQ_TEXT_GETTER(Export, object, getter)                                                 \
    const char *Export(int index)                                                              \
    {                                                                                          \
        return textAt(object, &decltype(object)::getter, index);      \
    }
// A transaction getter of the first statement and its AllTx twin over every statement.
#define CQ_TX_GETTER(Prefix, object, getter)                                                   \
    const char *Prefix##_Tx##getter(int index)                                                 \
    {                                                                                          \
        return firstStatementTextAt(object, &decltype(object)::Tx##getter, index);             \
    }                                                                                          \
    CQ_TEXT_GETTER(Prefix##_AllTx##getter, object, Tx##getter)
// The same for a text field, whose AllTx twin hands out plain bytes as they stand.
#define CQ_TX_TEXT_GETTER(Prefix, object, getter, field)                                       \
    const char *Prefix##_Tx##getter(int index)                                                 \
    {                                                                                          \
        return firstStatementTextAt(object, &decltype(object)::Tx##getter, index);             \
    }                                                                                          \
    const char *Prefix##_AllTx##getter(int index)                                              \
    {                                                                                          \
        return plainTextAt(object, OfxKit::StatementBase::TextField::field,                    \
                           &decltype(object)::Tx##getter, index);                              \
    }
// For getters without an index that return a number. A throw comes back as 0, so a loop over the
// count then simply does not run.
#define CQ_COUNT(Export, object, getter)                                                       \
    int Export(void)                                                                           \
    {                                                                                          \
        return numberOf(object, &decltype(object)::getter);           \
    }
// object is a global, so the lambda captures only setting. Config goes through guardedText and
// does not clear failure, so a failure recorded earlier is still what GetLastError2 gives after
// it.
#define CQ_COMMON_EXPORTS(Prefix, object)                                                      \
    const char *Prefix##_Config(const char *setting)                                           \
    {                                                                                          \
        return guardedText(object, [setting] { return hand(object, object.Config(text(setting))); }); \
    }                                                                                          \
    const char *Prefix##_GetLastError2(void)                                                   \
    {                                                                                          \
        return lastError(object);                                                              \
    }
// A statement's file, its transaction count, and the statements a file or
// answer held, one per account, with the share of the transaction list each owns.
#define CQ_STATEMENT_EXPORTS(Prefix, object)                   \
    int Prefix##_ReadOFXDataFile(const char *path)             \
    {                                                          \
        return readDataFile(object, path);                     \
    }                                                          \
    int Prefix##_TxCount(void)                                 \
    {                                                          \
        return guardedNumber([] { return firstStatementTxCount(object); }); \
    }                                                          \
    CQ_COUNT(Prefix##_AllTxCount, object, TxCount)             \
    int Prefix##_StatementCount(void)                          \
    {                                                          \
        return object.StatementCount();                        \
    }                                                          \
    CQ_TEXT_GETTER(Prefix##_StatementAccountId, object, StatementAccountId) \
    CQ_TEXT_GETTER(Prefix##_StatementCurrency, object, StatementCurrency)   \
    CQ_TEXT_GETTER(Prefix##_StatementStartDate, object, StatementStartDate) \
    CQ_TEXT_GETTER(Prefix##_StatementEndDate, object, StatementEndDate)     \
    int Prefix##_StatementFirstTx(int index)                   \
    {                                                          \
        return object.StatementFirstTx(index);                 \
    }                                                          \
    int Prefix##_StatementTxCount(int index)                   \
    {                                                          \
        return object.StatementTxCount(index);                 \
    }
// The transaction texts bank and card statements share.
#define CQ_BANK_CARD_EXPORTS(Prefix, object)  \
    CQ_TX_GETTER(Prefix, object, TypeDescription) \
    CQ_TX_GETTER(Prefix, object, DatePosted)      \
    CQ_TX_TEXT_GETTER(Prefix, object, PayeeName, PayeeName) \
    CQ_TX_GETTER(Prefix, object, Amount)          \
    CQ_TX_TEXT_GETTER(Prefix, object, Memo, Memo) \
    CQ_TX_TEXT_GETTER(Prefix, object, FITID, FitId)

extern "C" {

// Puts all six components back to their starting state. The whole run is guarded as one operation
// of billPayment1, so a throw from any Reset is recorded there and BillPayment_GetLastError2 gives
// its text.
int Initialize(void)
{
    // Five are cleared by hand; the sixth, billPayment1's, is cleared by guardedOperation.
    fiProfile1.failure = account1.failure = bankStatement1.failure = nullptr;
    ccStatement1.failure = invStatement1.failure = nullptr;
    return guardedOperation(billPayment1, [] {
        fiProfile1.Reset();
        account1.Reset();
        bankStatement1.Reset();
        ccStatement1.Reset();
        invStatement1.Reset();
        // Comes after Reset, so the setting stands whatever Reset does to it.
        invStatement1.SetIncludeTransactions(true);
        return billPayment1.Reset();
    });
}

// Names no component: it asks the kit as a whole to abort, and touches no buffer and no recorded
// failure.
void Request_Abort(void)
{
    OfxKit::AbortExchange();
}

// ---------------------------------------------------------------- profile

CQ_COMMON_EXPORTS(FiProfile, fiProfile1)

int FiProfile_GetProfile(const char *user, const char *password, const char *url, const char *fid, const char *fiorg,
                         const char *lastUpdate, const char *appId, const char *appVersion)
{
    // The helper takes its arguments in the order of this export. Almost all are const char
    // pointers, so a swapped pair would compile without a warning.
    return sinceLastUpdate(fiProfile1, &OfxKit::FIProfile::GetProfile, user, password, url, fid, fiorg, lastUpdate,
                           appId, appVersion);
}

// The count and the three getters read fiProfile1 as the last call left it, so fetch the profile
// before using them.
CQ_COUNT(FiProfile_MessageSetCount, fiProfile1, MessageSetCount)
CQ_TEXT_GETTER(FiProfile_MessageSetName, fiProfile1, MessageSetName)
CQ_TEXT_GETTER(FiProfile_MessageSetAggregate, fiProfile1, MessageSetAggregate)
CQ_TEXT_GETTER(FiProfile_MessageSetUrl, fiProfile1, MessageSetURL)

int FiProfile_SignonPinChangeFirst(int realm)
{
    return guardedNumber([&] {
        // Turns any nonzero answer into 1, so a C caller sees only 0 or 1; a 2 or a -1 from the
        // kit gives 1. A throw gives 0, the same as a no.
        return fiProfile1.SignOnPINChangeFirst(realm) != 0 ? 1 : 0;
    });
}

// ---------------------------------------------------------------- account list

CQ_COMMON_EXPORTS(Account, account1)

int Account_GetInfo(const char *user, const char *password, const char *url, const char *fid, const char *fiorg,
                    const char *lastUpdate, const char *appId, const char *appVersion)
{
    // Same path as the profile, on account1 and with GetInfo as the operation; errors are
    // therefore found under the Account prefix.
    return sinceLastUpdate(account1, &OfxKit::Account::GetInfo, user, password, url, fid, fiorg, lastUpdate, appId,
                           appVersion);
}

// These read the list account1 holds. The four text getters share one buffer, so copy an account's
// id before asking for its bank id.
CQ_COUNT(Account_GetAccCount, account1, AccCount)
CQ_TEXT_GETTER(Account_GetAccId, account1, AccId)
CQ_TEXT_GETTER(Account_GetAccBankId, account1, AccBankId)
CQ_TEXT_GETTER(Account_GetAccDescription, account1, AccDescription)
CQ_TEXT_GETTER(Account_GetAccType, account1, AccType)

// ---------------------------------------------------------------- bank statement

CQ_COMMON_EXPORTS(BankStatement, bankStatement1)
CQ_STATEMENT_EXPORTS(BankStatement, bankStatement1)
CQ_BANK_CARD_EXPORTS(BankStatement, bankStatement1)

int BankStatement_GetStatement(const char *user, const char *password, const char *accountId, const char *bankId,
                               const char *url, const char *fid, const char *fiorg, const char *startDate,
                               const char *endDate, int accountType, const char *appId, const char *appVersion)
{
    // Everything is written to the component before GetStatement runs, as it takes no arguments
    // and works from what is set. The type of the account goes through as the caller's number,
    // with no check here.
    return guardedOperation(bankStatement1, [&] {
        setSignOn(bankStatement1, user, password, url, fid, fiorg, appId, appVersion);
        bankStatement1.SetAccountId(text(accountId));
        bankStatement1.SetBankId(text(bankId));
        setPeriod(bankStatement1, startDate, endDate);
        bankStatement1.SetAccountType(accountType);
        return bankStatement1.GetStatement();
    });
}

// Lets the bank component read the answer the card component holds, with no request values set and
// none taken from the caller. The card request has to come first. A failure is recorded on
// bankStatement1, not on ccStatement1.
int BankStatement_ReadCardAnswer(void)
{
    return guardedOperation(bankStatement1, [] {
        return bankStatement1.ReadAnswerOf(ccStatement1);
    });
}

int BankStatement_ReadOFXData(const char *data, int length)
{
    return guardedOperation(bankStatement1, [&] {
        // Null data or a length of 0 or less becomes an empty array. The test also keeps a
        // negative length from QByteArray, which would take it as a wish to measure up to the
        // first zero byte. Otherwise length bytes are copied, so the caller may free its own
        // buffer after the call.
        return bankStatement1.ReadOFXData(data && length > 0 ? QByteArray(data, length) : QByteArray());
    });
}

// The check number is exported here and not in CQ_BANK_CARD_EXPORTS, so card statements have no
// such function.
CQ_TEXT(BankStatement_AccountId, bankStatement1, AccountId)
CQ_TX_TEXT_GETTER(BankStatement, bankStatement1, CheckNumber, CheckNumber)

// ---------------------------------------------------------------- card statement

CQ_COMMON_EXPORTS(CCStatement, ccStatement1)
CQ_STATEMENT_EXPORTS(CCStatement, ccStatement1)
CQ_BANK_CARD_EXPORTS(CCStatement, ccStatement1)

int CCStatement_GetStatement(const char *user, const char *password, const char *cardNumber, const char *url,
                             const char *fid, const char *fiorg, const char *startDate, const char *endDate,
                             const char *appId, const char *appVersion)
{
    // As for a bank statement, but the card number alone names the account: there is no bank id
    // and no account type.
    return guardedOperation(ccStatement1, [&] {
        setSignOn(ccStatement1, user, password, url, fid, fiorg, appId, appVersion);
        ccStatement1.SetCardNumber(text(cardNumber));
        setPeriod(ccStatement1, startDate, endDate);
        return ccStatement1.GetStatement();
    });
}

// The mirror of BankStatement_ReadCardAnswer: the card component reads what the bank request
// brought back, and the result and any error are then asked for under the CCStatement prefix.
int CCStatement_ReadBankAnswer(void)
{
    return guardedOperation(ccStatement1, [] {
        return ccStatement1.ReadAnswerOf(bankStatement1);
    });
}

// Takes no path, because it works from bankStatement1 and not from disk by a name of its own. Have
// the bank component read the file first.
int CCStatement_ReadBankFile(void)
{
    return guardedOperation(ccStatement1, [] {
        return ccStatement1.ReadFileOf(bankStatement1);
    });
}

// The card counterpart of BankStatement_AccountId, with the same buffer rule as the other texts of
// ccStatement1.
CQ_TEXT(CCStatement_CardNumber, ccStatement1, CardNumber)

// ---------------------------------------------------------------- investment statement

CQ_COMMON_EXPORTS(InvStatement, invStatement1)
CQ_STATEMENT_EXPORTS(InvStatement, invStatement1)

int InvStatement_GetStatement(const char *user, const char *password, const char *accountId, const char *url,
                              const char *fid, const char *fiorg, const char *brokerId, const char *startDate,
                              const char *endDate, const char *appId, const char *appVersion)
{
    // brokerId takes the place the bank id has in a bank request. In this export it stands after
    // fiorg, unlike bankId, which follows the account id, so take care when copying a call from
    // one to the other.
    return guardedOperation(invStatement1, [&] {
        setSignOn(invStatement1, user, password, url, fid, fiorg, appId, appVersion);
        invStatement1.SetAccountId(text(accountId));
        invStatement1.SetBrokerId(text(brokerId));
        setPeriod(invStatement1, startDate, endDate);
        return invStatement1.GetStatement();
    });
}

// The investment counterpart of CCStatement_ReadBankFile, with the same need for bankStatement1 to
// have its file beforehand.
int InvStatement_ReadBankFile(void)
{
    return guardedOperation(invStatement1, [] {
        return invStatement1.ReadFileOf(bankStatement1);
    });
}

CQ_TEXT(InvStatement_AccountId, invStatement1, AccountId)

int InvStatement_TxType(int index)
{
    return guardedNumber([&] {
        // Outside the first statement the type is 0, the same value a throw gives, so bound the
        // index by InvStatement_TxCount and do not use 0 as an end mark.
        return inFirstStatement(invStatement1, index) ? invStatement1.TxType(index) : 0;
    });
}

int InvStatement_AllTxType(int index)
{
    return guardedNumber([&] {
        // No test against the first statement here: the index runs over the transactions of every
        // statement, with InvStatement_AllTxCount as its bound.
        return invStatement1.TxType(index);
    });
}

// Each of these lines makes two exports, here InvStatement_TxDate and InvStatement_AllTxDate.
// Unlike the bank and card ones, the AllTx texts of this group, Memo and FITID among them, go
// through textAt and are encoded on each call.
CQ_TX_GETTER(InvStatement, invStatement1, Date)
CQ_TX_GETTER(InvStatement, invStatement1, Total)
CQ_TX_GETTER(InvStatement, invStatement1, Units)
CQ_TX_GETTER(InvStatement, invStatement1, UnitPrice)
CQ_TX_GETTER(InvStatement, invStatement1, Memo)
CQ_TX_GETTER(InvStatement, invStatement1, SecurityId)
CQ_TX_GETTER(InvStatement, invStatement1, FITID)
CQ_TX_GETTER(InvStatement, invStatement1, SubAccountSec)
CQ_TX_GETTER(InvStatement, invStatement1, SubAccountFund)
CQ_COUNT(InvStatement_SecCount, invStatement1, SecCount)
CQ_TEXT_GETTER(InvStatement_SecSecurityId, invStatement1, SecSecurityId)
CQ_TEXT_GETTER(InvStatement_SecTicker, invStatement1, SecTicker)

// ---------------------------------------------------------------- bill pay

CQ_COMMON_EXPORTS(BillPayment, billPayment1)

int BillPayment_GetLastErrorCode(void)
{
    // Follows the same precedence as lastError, so code and text agree: after a throw both
    // describe the failure recorded here, and otherwise both come from the kit.
    return billPayment1.failure ? OfxKit::ErrorInternal : billPayment1.GetLastErrorCode();
}

namespace {

// These three setter helpers have no guard of their own and convert texts, so call them only from
// a guarded body. This one serves paying, modifying and synchronising payments.
void setFromAccount(const char *fromAccountId, const char *fromBankId, int fromAccountType)
{
    billPayment1.SetPaymentFromAccountId(text(fromAccountId));
    billPayment1.SetPaymentFromBankId(text(fromBankId));
    billPayment1.SetPaymentFromAccountType(fromAccountType);
}

// Writes all nine fields even when the caller passes null. If one payee had a third address line
// and the next passes null for addr3, the null overwrites the old line, which would otherwise go
// out with the new payee.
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

// The amount and the due date stay text from the caller to the kit, so no rounding or reformatting
// happens here.
void setPayment(const char *payeeAccount, const char *amount, const char *dateDue, const char *memo,
                const char *payeeListId)
{
    billPayment1.SetPayeeAccount(text(payeeAccount));
    billPayment1.SetPaymentAmount(text(amount));
    billPayment1.SetPaymentDateDue(text(dateDue));
    billPayment1.SetPaymentMemo(text(memo));
    billPayment1.SetPayeeListId(text(payeeListId));
}

} // namespace

int BillPayment_PayBill(const char *user, const char *password, const char *fromAccountId, const char *fromBankId,
                        const char *url, const char *fid, const char *fiorg, int fromAccountType, const char *appId,
                        const char *appVersion, const char *payeeName, const char *addr1, const char *addr2,
                        const char *addr3, const char *city, const char *state, const char *postalCode,
                        const char *country, const char *phone, const char *payeeAccount, const char *amount,
                        const char *dateDue, const char *memo, const char *payeeListId)
{
    // Filled in groups, then sent: sign-on, paying account, payee, payment. The groups write
    // different fields, so their order among themselves does not matter, but PayBill must come
    // last.
    return guardedOperation(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        setFromAccount(fromAccountId, fromBankId, fromAccountType);
        setPayee(payeeName, addr1, addr2, addr3, city, state, postalCode, country, phone);
        setPayment(payeeAccount, amount, dateDue, memo, payeeListId);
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
        setPayment(payeeAccount, amount, dateDue, memo, payeeListId);
        // paymentId says which payment to change and goes in as an argument, not as a stored
        // field. In this export it stands just before payeeListId, and both are texts, so mixing
        // them up would compile.
        return billPayment1.ModifyPayment(text(paymentId));
    });
}

int BillPayment_CancelPayment(const char *user, const char *password, const char *url, const char *fid,
                              const char *fiorg, const char *appId, const char *appVersion, const char *paymentId)
{
    // Only the sign-on and the payment's id are set; payee and account fields from an earlier call
    // stay in the component as they were.
    return guardedOperation(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        return billPayment1.CancelPayment(text(paymentId));
    });
}

// Returns a text where the other requests return a code, so success has to be judged by
// BillPayment_GetLastErrorCode or BillPayment_GetLastError2. Copy the text before reading the
// synchronised payments: their getters write into the same buffer.
const char *BillPayment_SyncPayments(const char *user, const char *password, const char *fromAccountId,
                                     const char *fromBankId, const char *url, const char *fid, const char *fiorg,
                                     int fromAccountType, const char *appId, const char *appVersion,
                                     const char *token)
{
    // guardedText does not clear this itself. Left standing, a failure of an earlier call would be
    // reported as the outcome of this one.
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
    // Cleared for the same reason as in BillPayment_SyncPayments, before the guarded part, so that
    // a throw inside it can set it anew.
    billPayment1.failure = nullptr;
    return guardedText(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        return hand(billPayment1, billPayment1.SynchronizePayees(text(token)));
    });
}

// Needs no paying account, so only the sign-on and the payee are written before the request.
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
        // The list id picks the payee to change, while the nine fields carry its new details. All
        // nine are sent to the component, so a caller changing one of them must pass the others
        // too.
        return billPayment1.ModifyPayee(text(payeeListId));
    });
}

int BillPayment_DeletePayee(const char *user, const char *password, const char *url, const char *fid,
                            const char *fiorg, const char *appId, const char *appVersion, const char *payeeListId)
{
    // The payee is named by its list id alone, so no payee fields are written.
    return guardedOperation(billPayment1, [&] {
        setSignOn(billPayment1, user, password, url, fid, fiorg, appId, appVersion);
        return billPayment1.DeletePayee(text(payeeListId));
    });
}

// These read what billPayment1 holds after a request. As they share one buffer, asking for an
// amount and then a memo leaves the first pointer no longer good for the amount. The address
// exports are spelled Address1 to Address3, but the getters behind them Addr1 to Addr3.
CQ_TEXT(BillPayment_GetPayeeListId, billPayment1, PayeeListId)
CQ_COUNT(BillPayment_GetSyncPaymentCount, billPayment1, SyncPaymentCount)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentId, billPayment1, SyncPaymentId)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentPayeeListId, billPayment1, SyncPaymentPayeeListId)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentPayeeAccount, billPayment1, SyncPaymentPayeeAccount)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentAmount, billPayment1, SyncPaymentAmount)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentDateDue, billPayment1, SyncPaymentDateDue)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentMemo, billPayment1, SyncPaymentMemo)
CQ_TEXT_GETTER(BillPayment_GetSyncPaymentStatus, billPayment1, SyncPaymentStatus)
CQ_COUNT(BillPayment_GetSyncPayeeCount, billPayment1, SyncPayeeCount)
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
