#include "platform/ofxkit/OfxComponents.h"

#include "platform/ofxkit/OfxSgmlWriter.h"
#include "platform/ofxkit/OfxTransport.h"
#include "platform/ofxkit/OfxValues.h"

namespace OfxKit {

namespace {

const char *const kAccountTypes[] = {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"};

void openBillPay(OfxSgmlWriter &writer, const char *wrapper)
{
    writer.Open("BILLPAYMSGSRQV1");
    writer.Open(wrapper);
    writer.Leaf("TRNUID", OfxSgmlWriter::NewTransactionId());
}

void closeBillPay(OfxSgmlWriter &writer, const char *wrapper)
{
    writer.Close(wrapper);
    writer.Close("BILLPAYMSGSRQV1");
    writer.Close("OFX");
}

} // namespace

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

void BillPayment::ClearResults()
{
    m_syncPayments.clear();
    m_syncPayees.clear();
    m_paymentId.clear();
}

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

int BillPayment::Run(const QByteArray &request, const char *wrapper, OfxDocument &document, int *wrapperNode)
{
    if (const int code = Send(request, document))
        return code;
    *wrapperNode = document.Find(OfxDocument::Root, wrapper);
    if (*wrapperNode < 0)
        return Fail(ErrorNoStatement, QStringLiteral("The answer holds no %1.").arg(QLatin1String(wrapper)));
    return CheckStatus(document, *wrapperNode);
}

std::optional<QByteArray> BillPayment::PaymentRequest(const char *kind, const QString &paymentId)
{
    const std::optional<QString> amount = OfxValues::NormalizeAmount(m_amount);
    if (!amount) {
        Fail(ErrorBadValue, QStringLiteral("The payment amount \"%1\" is not a number.").arg(m_amount));
        return std::nullopt;
    }
    const std::optional<QString> due = RequestDate(m_dateDue, "due date");
    if (!due)
        return std::nullopt;
    OfxSgmlWriter writer(OfxVersion());
    WriteSignOn(writer, false);
    openBillPay(writer, "PMTTRNRQ");
    writer.Open(kind);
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
    writer.Close(kind);
    closeBillPay(writer, "PMTTRNRQ");
    return Finished(writer);
}

int BillPayment::PayBill()
{
    const std::optional<QByteArray> request = PaymentRequest("PMTRQ", QString());
    if (!request)
        return GetLastErrorCode();
    OfxDocument document;
    int wrapper = -1;
    if (const int code = Run(*request, "PMTTRNRS", document, &wrapper))
        return code;
    m_paymentId = document.TextOf(document.Find(wrapper, "PMTRS"), "SRVRTID").trimmed();
    return Succeed();
}

int BillPayment::ModifyPayment(const QString &paymentId)
{
    if (paymentId.trimmed().isEmpty())
        return Fail(ErrorMissingValue, QStringLiteral("No payment id was given for the change."));
    const std::optional<QByteArray> request = PaymentRequest("PMTMODRQ", paymentId);
    if (!request)
        return GetLastErrorCode();
    OfxDocument document;
    int wrapper = -1;
    if (const int code = Run(*request, "PMTTRNRS", document, &wrapper))
        return code;
    m_paymentId = paymentId;
    return Succeed();
}

int BillPayment::CancelPayment(const QString &paymentId)
{
    return RunIdRequest("PMTTRNRQ", "PMTCANCRQ", "SRVRTID", paymentId, "PMTTRNRS",
                        QStringLiteral("No payment id was given for the cancellation."));
}

int BillPayment::RunIdRequest(const char *wrapper, const char *request, const char *idElement, const QString &id,
                              const char *answerWrapper, const QString &missingId)
{
    if (id.trimmed().isEmpty())
        return Fail(ErrorMissingValue, missingId);
    OfxSgmlWriter writer(OfxVersion());
    WriteSignOn(writer, false);
    openBillPay(writer, wrapper);
    writer.Open(request);
    writer.Leaf(idElement, id);
    writer.Close(request);
    closeBillPay(writer, wrapper);
    const std::optional<QByteArray> finished = Finished(writer);
    if (!finished)
        return GetLastErrorCode();
    OfxDocument document;
    int answer = -1;
    if (const int code = Run(*finished, answerWrapper, document, &answer))
        return code;
    return Succeed();
}

bool BillPayment::RunSync(const char *request, const char *answer, const char *response, const QString &token,
                          const std::function<void(const OfxDocument &, int, const QByteArray &)> &take,
                          QString *newToken)
{
    OfxSgmlWriter writer(OfxVersion());
    WriteSignOn(writer, false);
    writer.Open("BILLPAYMSGSRQV1");
    writer.Open(request);
    if (token.compare(u"REFRESH", Qt::CaseInsensitive) == 0)
        writer.Leaf("REFRESH", QStringLiteral("Y"));
    else
        writer.Leaf("TOKEN", token.isEmpty() ? QStringLiteral("0") : token);
    writer.Leaf("REJECTIFMISSING", QStringLiteral("N"));
    if (QByteArray(request) == "PMTSYNCRQ")
        WriteFromAccount(writer);
    writer.Close(request);
    writer.Close("BILLPAYMSGSRQV1");
    writer.Close("OFX");

    const std::optional<QByteArray> finished = Finished(writer);
    if (!finished)
        return false;
    OfxDocument document;
    int sync = -1;
    if (Run(*finished, answer, document, &sync))
        return false;
    // Every response carries its own status; one refusal fails the whole list.
    for (int entry : document.Children(sync)) {
        if (document.NameOf(entry).toUpper() != response)
            continue;
        if (CheckStatus(document, entry))
            return false;
        for (int body : document.Children(entry))
            take(document, body, document.NameOf(body).toUpper());
    }
    *newToken = document.TextOf(sync, "TOKEN").trimmed();
    return true;
}

QString BillPayment::SynchronizePayments(const QString &token)
{
    std::vector<Payment> payments;
    QString newToken;
    const bool done = RunSync("PMTSYNCRQ", "PMTSYNCRS", "PMTTRNRS", token,
                              [&](const OfxDocument &document, int body, const QByteArray &kind) {
        if (kind != "PMTRS" && kind != "PMTMODRS" && kind != "PMTCANCRS")
            return;
        Payment payment;
        payment.id = document.TextOf(body, "SRVRTID").trimmed();
        const int info = document.Find(body, "PMTINFO");
        payment.payeeListId = document.TextOf(body, "PAYEELSTID").trimmed();
        payment.payeeAccount = document.TextOf(info, "PAYACCT").trimmed();
        const QString amount = document.TextOf(info, "TRNAMT");
        payment.amount = amount.isEmpty() ? QString() : OfxValues::NormalizeAmount(amount).value_or(QString());
        if (const std::optional<QDateTime> moment = OfxValues::ParseOfxDate(document.TextOf(info, "DTDUE")))
            payment.dateDue = ResultDate(*moment);
        payment.memo = document.TextOf(info, "MEMO").trimmed();
        payment.status = kind == "PMTCANCRS" ? QStringLiteral("CANCELEDON")
                                             : document.TextOf(document.Find(body, "PMTPRCSTS"), "PMTPRCCODE").trimmed();
        payments.push_back(payment);
    }, &newToken);
    if (!done)
        return {};
    m_syncPayments = std::move(payments);
    Succeed();
    FireSyncPayments();
    return newToken;
}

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
    const bool done = RunSync("PAYEESYNCRQ", "PAYEESYNCRS", "PAYEETRNRS", token,
                              [&](const OfxDocument &document, int body, const QByteArray &kind) {
        // A deletion names only the list id; the list it leaves behind is what
        // the caller wants, so it adds no record.
        if (kind == "PAYEERS" || kind == "PAYEEMODRS")
            payees.push_back(ReadPayee(document, body));
    }, &newToken);
    if (!done)
        return {};
    m_syncPayees = std::move(payees);
    Succeed();
    FireSyncPayees();
    return newToken;
}

int BillPayment::AddPayee()
{
    OfxSgmlWriter writer(OfxVersion());
    WriteSignOn(writer, false);
    openBillPay(writer, "PAYEETRNRQ");
    writer.Open("PAYEERQ");
    WritePayee(writer);
    writer.Close("PAYEERQ");
    closeBillPay(writer, "PAYEETRNRQ");
    const std::optional<QByteArray> finished = Finished(writer);
    if (!finished)
        return GetLastErrorCode();
    OfxDocument document;
    int wrapper = -1;
    if (const int code = Run(*finished, "PAYEETRNRS", document, &wrapper))
        return code;
    m_payeeListId = document.TextOf(document.Find(wrapper, "PAYEERS"), "PAYEELSTID").trimmed();
    return Succeed();
}

int BillPayment::ModifyPayee(const QString &payeeListId)
{
    if (payeeListId.trimmed().isEmpty())
        return Fail(ErrorMissingValue, QStringLiteral("No payee list id was given for the change."));
    OfxSgmlWriter writer(OfxVersion());
    WriteSignOn(writer, false);
    openBillPay(writer, "PAYEETRNRQ");
    writer.Open("PAYEEMODRQ");
    writer.Leaf("PAYEELSTID", payeeListId);
    WritePayee(writer);
    writer.Close("PAYEEMODRQ");
    closeBillPay(writer, "PAYEETRNRQ");
    const std::optional<QByteArray> finished = Finished(writer);
    if (!finished)
        return GetLastErrorCode();
    OfxDocument document;
    int wrapper = -1;
    if (const int code = Run(*finished, "PAYEETRNRS", document, &wrapper))
        return code;
    m_payeeListId = payeeListId;
    return Succeed();
}

int BillPayment::DeletePayee(const QString &payeeListId)
{
    return RunIdRequest("PAYEETRNRQ", "PAYEEDELRQ", "PAYEELSTID", payeeListId, "PAYEETRNRS",
                        QStringLiteral("No payee list id was given for the deletion."));
}

#define CQ_PAYMENT_GETTER(Name, field)                                                                   \
    QString BillPayment::Name(int index) const                                                           \
    {                                                                                                    \
        return index >= 0 && index < SyncPaymentCount() ? m_syncPayments[static_cast<size_t>(index)].field \
                                                        : QString();                                     \
    }
#define CQ_PAYEE_GETTER(Name, field)                                                                 \
    QString BillPayment::Name(int index) const                                                       \
    {                                                                                                \
        return index >= 0 && index < SyncPayeeCount() ? m_syncPayees[static_cast<size_t>(index)].field \
                                                      : QString();                                   \
    }

CQ_PAYMENT_GETTER(SyncPaymentId, id)
CQ_PAYMENT_GETTER(SyncPaymentPayeeListId, payeeListId)
CQ_PAYMENT_GETTER(SyncPaymentPayeeAccount, payeeAccount)
CQ_PAYMENT_GETTER(SyncPaymentAmount, amount)
CQ_PAYMENT_GETTER(SyncPaymentDateDue, dateDue)
CQ_PAYMENT_GETTER(SyncPaymentMemo, memo)
CQ_PAYMENT_GETTER(SyncPaymentStatus, status)
CQ_PAYEE_GETTER(SyncPayeeListId, listId)
CQ_PAYEE_GETTER(SyncPayeeName, name)
CQ_PAYEE_GETTER(SyncPayeeAddr1, addr1)
CQ_PAYEE_GETTER(SyncPayeeAddr2, addr2)
CQ_PAYEE_GETTER(SyncPayeeAddr3, addr3)
CQ_PAYEE_GETTER(SyncPayeeCity, city)
CQ_PAYEE_GETTER(SyncPayeeState, state)
CQ_PAYEE_GETTER(SyncPayeePostalCode, postalCode)
CQ_PAYEE_GETTER(SyncPayeeCountry, country)
CQ_PAYEE_GETTER(SyncPayeePhone, phone)

#undef CQ_PAYMENT_GETTER
#undef CQ_PAYEE_GETTER

} // namespace OfxKit
