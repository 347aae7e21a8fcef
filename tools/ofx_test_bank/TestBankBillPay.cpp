// Bill-pay answers beyond the ordinary ones: refusals a real bank gives.

#include "TestBank.h"

#include "platform/ofxkit/OfxDocument.h"
#include "platform/ofxkit/OfxSgmlWriter.h"

using OfxKit::OfxDocument;
using OfxKit::OfxSgmlWriter;

// A payee of the data set with "refusespayments" (the bank's message, such as
// "Invalid payee") is listed in payee synchronisations, but a payment or a
// payment change to it is refused with status 10508 and that message.
bool TestBank::RefusePayment(OfxSgmlWriter &writer, const OfxDocument &request, int wrapper)
{
    const int pay = request.Find(wrapper, "PMTRQ");
    const int modify = request.Find(wrapper, "PMTMODRQ");
    if (pay < 0 && modify < 0)
        return false;
    const QString listId = request.TextOf(request.Find(pay >= 0 ? pay : modify, "PMTINFO"), "PAYEELSTID");
    QString refusal;
    for (const QJsonValue &entry : m_payees) {
        const QJsonObject payee = entry.toObject();
        if (payee.value(QStringLiteral("listid")).toString() == listId)
            refusal = payee.value(QStringLiteral("refusespayments")).toString();
    }
    if (refusal.isEmpty())
        return false;
    writer.Open("BILLPAYMSGSRSV1");
    writer.Open("PMTTRNRS");
    writer.Leaf("TRNUID", request.TextOf(wrapper, "TRNUID"));
    WriteStatus(writer, 10508, refusal);
    writer.Close("PMTTRNRS");
    writer.Close("BILLPAYMSGSRSV1");
    return true;
}
