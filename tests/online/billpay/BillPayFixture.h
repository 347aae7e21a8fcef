#pragma once

#include "online/billpay/BillPay.h"

#include "OfxTestBank.h"
#include "StoreFixture.h"

#include <QDateTime>
#include <QJsonObject>

#include <functional>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A fresh data file as the program's data file, the HTTPS test bank and the
// clock on 1 March 2024.
class BillPayTest : public NewDataFile
{
protected:
    static const QDateTime kNow;

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A checking account set up for bill pay at url (empty: none).
    int givenBillPayAccount(const QString &url, const QString &name = QStringLiteral("Checking"));
    // The default data set with one more payee, "P-9", that the bank lists but
    // refuses payments to with "Invalid payee".
    QString dataSetWithRefusingPayee();
    // The default data set with the due date of its one payment, "PMT-1", set to due.
    QString dataSetWithPaymentDue(const QString &due);
    static OfxImport::BillPayment payment(const QString &listId, const QString &amount, const QDate &due);

    OfxTestBank m_bank;

private:
    // The default data set as change leaves it, written to a fresh file; its path.
    QString changedDataSet(const std::function<void(QJsonObject &)> &change);
};
