/*
 * Sends OFX bill-pay requests: payments, their changes and cancellations, payee records, and the
 * synchronisations that list both. The setters fill the request properties; an operation then
 * picks its aggregate names and a body writer and goes through Transact, which has the base class
 * build, send and parse and then checks the status of the matching answer aggregate. Sending
 * empties the sync lists and the payment id, so they never mix two requests. The payee list id is
 * both result and property: the one AddPayee receives goes into the next PayBill. A
 * synchronisation collects its records locally and publishes them once the whole answer has
 * passed.
 */
#include "platform/ofxkit/OfxComponents.h"

#include "platform/ofxkit/OfxSgmlWriter.h"
#include "platform/ofxkit/OfxTransport.h"
#include "platform/ofxkit/OfxValues.h"

namespace OfxKit {

namespace {

// Indexed by m_fromAccountType, so the order matters: type 2 is sent as MONEYMRKT. A new entry
// also needs the upper bound in SetPaymentFromAccountType raised.
const char *const kAccountTypes[] = {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"};

} // namespace

// The sync lists are not named here because the base Reset calls ClearResults, which empties them.
int BillPayment::Reset()
{
    m_fromAccountId.clear();
    m_fromBankId.clear();
    m_payeeAccount.clear();
    m_amount.clear();
    m_dateDue.clear();
    m_memo.clear();
    m_payeeListId.clear();
    m_paymentId.clear();
    m_fromAccountType = 0;
    m_payee = Payee();
    return OfxComponent::Reset();
}

// Runs at the start of a Send and again on a Fail. m_payeeListId stays because it is also a
// property that SendPayment writes; emptying it here would drop it from a retry after a failure.
void BillPayment::ClearResults()
{
    m_syncPayments.clear();
    m_syncPayees.clear();
    m_paymentId.clear();
}

// Refuses -1 or 4 and keeps the earlier value. WriteFromAccount indexes kAccountTypes without a
// check of its own and relies on this range.
bool BillPayment::SetPaymentFromAccountType(int value)
{
    if (value < 0 || value > 3)
        return false;
    m_fromAccountType = value;
    return true;
}

void BillPayment::WriteFromAccount(OfxSgmlWriter &writer) const
{
    writer.Open("BANKACCTFROM");
    writer.Leaf("BANKID", m_fromBankId);
    writer.Leaf("ACCTID", m_fromAccountId);
    writer.Leaf("ACCTTYPE", QString::fromLatin1(kAccountTypes[m_fromAccountType]));
    writer.Close("BANKACCTFROM");
}

// The elements stand in the order OFX lays down for PAYEE, so a new one must go in its proper
// place. The list id is left out here; callers write it as PAYEELSTID beside this aggregate.
void BillPayment::WritePayee(OfxSgmlWriter &writer) const
{
    writer.Open("PAYEE");
    writer.Leaf("NAME", m_payee.name);
    writer.Leaf("ADDR1", m_payee.addr1);
    writer.OptionalLeaf("ADDR2", m_payee.addr2);
    writer.OptionalLeaf("ADDR3", m_payee.addr3);
    writer.Leaf("CITY", m_payee.city);
    writer.Leaf("STATE", m_payee.state);
    writer.Leaf("POSTALCODE", m_payee.postalCode);
    writer.OptionalLeaf("COUNTRY", m_payee.country);
    writer.Leaf("PHONE", m_payee.phone);
    writer.Close("PAYEE");
}

int BillPayment::Transact(const char *wrapper, const char *request, const RequestBody &body, OfxDocument &document,
                          int *answerNode)
{
    // Each answer aggregate is named as its request is, with RS for RQ.
    const char *named = wrapper ? wrapper : request;
    // The last two letters are cut and RS is added: PMTTRNRQ becomes PMTTRNRS, and with a null
    // wrapper PMTSYNCRQ becomes PMTSYNCRS. Names passed in must therefore end in RQ.
    const QByteArray answer = QByteArray(named).chopped(2) + "RS";
    if (const int code = SendRequest({"BILLPAYMSGSRQV1", wrapper, request}, body, document))
        return code;
    *answerNode = document.Find(OfxDocument::Root, answer.constData());
    if (*answerNode < 0)
        return Fail(ErrorNoStatement, QStringLiteral("The answer holds no %1.").arg(QLatin1String(answer)));
    // The sign-on status has already passed inside Send; this is the transaction's own, which can
    // still refuse. An aggregate without a STATUS counts as accepted.
    return CheckStatus(document, *answerNode);
}

int BillPayment::SendPayment(const char *kind, const QString &paymentId)
{
    // Amount and due date are both checked before the request is built, so a bad value is reported
    // without contacting the server.
    const std::optional<QString> amount = OfxValues::NormalizeAmount(m_amount);
    if (!amount)
        return Fail(ErrorBadValue, QStringLiteral("The payment amount \"%1\" is not a number.").arg(m_amount));
    // RequestDate has already recorded the error when it returns nothing, so only the code is left
    // to pass on.
    const std::optional<QString> due = RequestDate(m_dateDue, "due date");
    if (!due)
        return GetLastErrorCode();
    // The lambda holds references to locals. That works because BuildRequest calls it while this
    // method is still running; it must not be stored for later.
    const RequestBody body = [&](OfxSgmlWriter &writer) {
        if (!paymentId.isEmpty())
            writer.Leaf("SRVRTID", paymentId);
        writer.Open("PMTINFO");
        WriteFromAccount(writer);
        writer.Leaf("TRNAMT", *amount);
        WritePayee(writer);
        writer.OptionalLeaf("PAYEELSTID", m_payeeListId);
        writer.Leaf("PAYACCT", m_payeeAccount);
        writer.Leaf("DTDUE", *due);
        writer.OptionalLeaf("MEMO", m_memo);
        writer.Close("PMTINFO");
    };
    OfxDocument document;
    int wrapper = -1;
    if (const int code = Transact("PMTTRNRQ", kind, body, document, &wrapper))
        return code;
    // A new payment takes the id the server assigned in PMTRS, while a change keeps the id it was
    // called with. This has to follow Transact, because Send empties m_paymentId.
    m_paymentId = paymentId.isEmpty() ? document.TextOf(document.Find(wrapper, "PMTRS"), "SRVRTID").trimmed()
                                      : paymentId;
    return Succeed();
}

int BillPayment::PayBill()
{
    return SendPayment("PMTRQ", QString());
}

int BillPayment::ModifyPayment(const QString &paymentId)
{
    // SendPayment takes an empty id to mean a new payment, so without this check a PMTMODRQ would
    // go out with no SRVRTID to say what it changes.
    if (paymentId.trimmed().isEmpty())
        return Fail(ErrorMissingValue, QStringLiteral("No payment id was given for the change."));
    return SendPayment("PMTMODRQ", paymentId);
}

// On success PaymentId() is empty afterwards: Send clears it and nothing here sets it again.
int BillPayment::CancelPayment(const QString &paymentId)
{
    return RunIdRequest("PMTTRNRQ", "PMTCANCRQ", "SRVRTID", paymentId,
                        QStringLiteral("No payment id was given for the cancellation."));
}

int BillPayment::RunIdRequest(const char *wrapper, const char *request, const char *idElement, const QString &id,
                              const QString &missingId)
{
    // Trimming serves the test alone; the id itself is sent exactly as given.
    if (id.trimmed().isEmpty())
        return Fail(ErrorMissingValue, missingId);
    OfxDocument document;
    int answer = -1;
    if (const int code = Transact(wrapper, request, [&](OfxSgmlWriter &writer) { writer.Leaf(idElement, id); },
                                  document, &answer))
        return code;
    return Succeed();
}

bool BillPayment::RunSync(const char *request, const char *response, const QString &token,
                          const std::function<void(const OfxDocument &, int, const QByteArray &)> &take,
                          QString *newToken)
{
    // The token picks the request: "refresh" in any case asks for everything again with REFRESH,
    // an empty token is sent as TOKEN 0, and any other text goes out unchanged as the TOKEN of an
    // earlier synchronisation.
    const RequestBody write = [&](OfxSgmlWriter &writer) {
        if (token.compare(u"REFRESH", Qt::CaseInsensitive) == 0)
            writer.Leaf("REFRESH", QStringLiteral("Y"));
        else
            writer.Leaf("TOKEN", token.isEmpty() ? QStringLiteral("0") : token);
        writer.Leaf("REJECTIFMISSING", QStringLiteral("N"));
        // Payments are synchronised for one account, so that request names it; the payee request
        // carries no account.
        if (QByteArray(request) == "PMTSYNCRQ")
            WriteFromAccount(writer);
    };
    OfxDocument document;
    int sync = -1;
    if (Transact(nullptr, request, write, document, &sync))
        return false;
    // Every response carries its own status; one refusal fails the whole list.
    for (int entry : document.Children(sync)) {
        if (document.NameOf(entry).toUpper() != response)
            continue;
        if (CheckStatus(document, entry))
            return false;
        // The children include the response's TRNUID and STATUS as well as its body, so take has
        // to select by the upper-case name it is given.
        for (int body : document.Children(entry))
            take(document, body, document.NameOf(body).toUpper());
    }
    *newToken = document.TextOf(sync, "TOKEN").trimmed();
    return true;
}

QString BillPayment::SynchronizePayments(const QString &token)
{
    // Filled outside the member list, so a refusal in a later response discards the records
    // already read instead of showing half a list.
    std::vector<Payment> payments;
    QString newToken;
    const bool done = RunSync("PMTSYNCRQ", "PMTTRNRS", token,
                              [&](const OfxDocument &document, int body, const QByteArray &kind) {
        if (kind != "PMTRS" && kind != "PMTMODRS" && kind != "PMTCANCRS")
            return;
        Payment payment;
        payment.id = document.TextOf(body, "SRVRTID").trimmed();
        const int info = document.Find(body, "PMTINFO");
        payment.payeeListId = document.TextOf(body, "PAYEELSTID").trimmed();
        payment.payeeAccount = document.TextOf(info, "PAYACCT").trimmed();
        const QString amount = document.TextOf(info, "TRNAMT");
        // An amount that cannot be read leaves this one text empty and does not fail the
        // synchronisation; an unreadable due date is treated the same way.
        payment.amount = amount.isEmpty() ? QString() : OfxValues::NormalizeAmount(amount).value_or(QString());
        if (const std::optional<QDateTime> moment = OfxValues::ParseOfxDate(document.TextOf(info, "DTDUE")))
            payment.dateDue = ResultDate(*moment);
        payment.memo = document.TextOf(info, "MEMO").trimmed();
        // A cancellation response carries no processing status in OFX, so the status code is
        // supplied here.
        payment.status = kind == "PMTCANCRS" ? QStringLiteral("CANCELEDON")
                                             : document.TextOf(document.Find(body, "PMTPRCSTS"), "PMTPRCCODE").trimmed();
        payments.push_back(payment);
    }, &newToken);
    if (!done)
        return {};
    m_syncPayments = std::move(payments);
    Succeed();
    // Raised after the list and the cleared error are in place, so an override can already call
    // SyncPaymentCount and the getters.
    FireSyncPayments();
    return newToken;
}

// Starts from the response body, not from PAYEE, because the list id stands outside that
// aggregate.
BillPayment::Payee BillPayment::ReadPayee(const OfxDocument &document, int node)
{
    Payee payee;
    payee.listId = document.TextOf(node, "PAYEELSTID").trimmed();
    const int details = document.Find(node, "PAYEE");
    payee.name = document.TextOf(details, "NAME").trimmed();
    payee.addr1 = document.TextOf(details, "ADDR1").trimmed();
    payee.addr2 = document.TextOf(details, "ADDR2").trimmed();
    payee.addr3 = document.TextOf(details, "ADDR3").trimmed();
    payee.city = document.TextOf(details, "CITY").trimmed();
    payee.state = document.TextOf(details, "STATE").trimmed();
    payee.postalCode = document.TextOf(details, "POSTALCODE").trimmed();
    payee.country = document.TextOf(details, "COUNTRY").trimmed();
    payee.phone = document.TextOf(details, "PHONE").trimmed();
    return payee;
}

QString BillPayment::SynchronizePayees(const QString &token)
{
    std::vector<Payee> payees;
    QString newToken;
    const bool done = RunSync("PAYEESYNCRQ", "PAYEETRNRS", token,
                              [&](const OfxDocument &document, int body, const QByteArray &kind) {
        // A deletion names only the list id; the list it leaves behind is what
        // the caller wants, so it adds no record.
        if (kind == "PAYEERS" || kind == "PAYEEMODRS")
            payees.push_back(ReadPayee(document, body));
    }, &newToken);
    if (!done)
        return {};
    // Same order as for payments: store the list, clear the error, then raise the event.
    m_syncPayees = std::move(payees);
    Succeed();
    FireSyncPayees();
    return newToken;
}

int BillPayment::AddPayee()
{
    return SendPayee("PAYEERQ", QString());
}

int BillPayment::ModifyPayee(const QString &payeeListId)
{
    if (payeeListId.trimmed().isEmpty())
        return Fail(ErrorMissingValue, QStringLiteral("No payee list id was given for the change."));
    return SendPayee("PAYEEMODRQ", payeeListId);
}

int BillPayment::SendPayee(const char *kind, const QString &payeeListId)
{
    const RequestBody body = [&](OfxSgmlWriter &writer) {
        if (!payeeListId.isEmpty())
            writer.Leaf("PAYEELSTID", payeeListId);
        WritePayee(writer);
    };
    OfxDocument document;
    int wrapper = -1;
    if (const int code = Transact("PAYEETRNRQ", kind, body, document, &wrapper))
        return code;
    // Keeping the id here links the calls: after AddPayee, PayBill sends the new PAYEELSTID
    // without the caller setting it. A change stores the id it was called with.
    m_payeeListId = payeeListId.isEmpty()
                        ? document.TextOf(document.Find(wrapper, "PAYEERS"), "PAYEELSTID").trimmed()
                        : payeeListId;
    return Succeed();
}

// Deleting does not touch m_payeeListId, so a later payment still sends an id held there until
// SetPayeeListId or Reset replaces it.
int BillPayment::DeletePayee(const QString &payeeListId)
{
    return RunIdRequest("PAYEETRNRQ", "PAYEEDELRQ", "PAYEELSTID", payeeListId,
                        QStringLiteral("No payee list id was given for the deletion."));
}

// The entries of the last synchronisation, by index; empty past the end.
#define CQ_SYNC_TEXT(Name, list, Type, field)           \
    QString BillPayment::Name(int index) const          \
    {                                                   \
        return TextAt(list, index, &Type::field);       \
    }

// Each use names the list, its struct and one field, and TextAt does the lookup. A negative index
// also gives an empty text.
CQ_SYNC_TEXT(SyncPaymentId, m_syncPayments, Payment, id)
CQ_SYNC_TEXT(SyncPaymentPayeeListId, m_syncPayments, Payment, payeeListId)
CQ_SYNC_TEXT(SyncPaymentPayeeAccount, m_syncPayments, Payment, payeeAccount)
CQ_SYNC_TEXT(SyncPaymentAmount, m_syncPayments, Payment, amount)
CQ_SYNC_TEXT(SyncPaymentDateDue, m_syncPayments, Payment, dateDue)
CQ_SYNC_TEXT(SyncPaymentMemo, m_syncPayments, Payment, memo)
CQ_SYNC_TEXT(SyncPaymentStatus, m_syncPayments, Payment, status)
CQ_SYNC_TEXT(SyncPayeeListId, m_syncPayees, Payee, listId)
CQ_SYNC_TEXT(SyncPayeeName, m_syncPayees, Payee, name)
CQ_SYNC_TEXT(SyncPayeeAddr1, m_syncPayees, Payee, addr1)
CQ_SYNC_TEXT(SyncPayeeAddr2, m_syncPayees, Payee, addr2)
CQ_SYNC_TEXT(SyncPayeeAddr3, m_syncPayees, Payee, addr3)
CQ_SYNC_TEXT(SyncPayeeCity, m_syncPayees, Payee, city)
CQ_SYNC_TEXT(SyncPayeeState, m_syncPayees, Payee, state)
CQ_SYNC_TEXT(SyncPayeePostalCode, m_syncPayees, Payee, postalCode)
CQ_SYNC_TEXT(SyncPayeeCountry, m_syncPayees, Payee, country)
CQ_SYNC_TEXT(SyncPayeePhone, m_syncPayees, Payee, phone)

#undef CQ_SYNC_TEXT

} // namespace OfxKit
