#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace OfxKit {
class OfxDocument;
class OfxSgmlWriter;
} // namespace OfxKit

// The bank behind the test server: answers one OFX request from its data set,
// keeping payees and payments it is asked to add, change or cancel.
class TestBank final
{
public:
    struct Failures
    {
        int statusCode = 0;      // a transaction STATUS other than 0 ...
        QString statusMessage;   // ... with this MESSAGE
        QByteArray unclosedTag;  // an aggregate whose closing tag is left out
    };

    TestBank(const QJsonObject &data, const Failures &failures, const QString &ownUrl);
    QByteArray Answer(const QByteArray &request);

private:
    void WriteStatus(OfxKit::OfxSgmlWriter &writer, int code, const QString &message) const;
    void WriteTransactionStatus(OfxKit::OfxSgmlWriter &writer) const;
    void Profile(OfxKit::OfxSgmlWriter &writer, const OfxKit::OfxDocument &request, int wrapper);
    void AccountInfo(OfxKit::OfxSgmlWriter &writer, const OfxKit::OfxDocument &request, int wrapper);
    void Statement(OfxKit::OfxSgmlWriter &writer, const OfxKit::OfxDocument &request, int wrapper, const char *kind);
    void Investment(OfxKit::OfxSgmlWriter &writer, const OfxKit::OfxDocument &request, int wrapper);
    void Payment(OfxKit::OfxSgmlWriter &writer, const OfxKit::OfxDocument &request, int wrapper);
    // Answers a payment the bank refuses; false when it takes the payment.
    bool RefusePayment(OfxKit::OfxSgmlWriter &writer, const OfxKit::OfxDocument &request, int wrapper);
    void PaymentSync(OfxKit::OfxSgmlWriter &writer, const OfxKit::OfxDocument &request, int sync);
    void PayeeRequest(OfxKit::OfxSgmlWriter &writer, const OfxKit::OfxDocument &request, int wrapper);
    void PayeeSync(OfxKit::OfxSgmlWriter &writer, const OfxKit::OfxDocument &request, int sync);
    QJsonObject FindAccount(const QString &kind, const QString &acctId) const;

    QJsonObject m_data;
    QJsonArray m_payees;
    QJsonArray m_payments;
    Failures m_failures;
    QString m_url;
    int m_nextId = 100;
};
