/*
 * Prepares a data file, a fixed clock and bank data for bill payment tests. For each test the base
 * class creates the database, which then becomes the application's main one while the clock stands
 * still; TearDown undoes this in reverse. The data set helpers all go through changedDataSet,
 * which edits a copy of the bank's JSON and returns the path of the new file. The remaining
 * helpers supply an account set up for the bank and a payment to send.
 */
#include "BillPayFixture.h"

#include "support/TestFolders.h"

#include "core/App.h"
#include "core/Clock.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const QDateTime BillPayTest::kNow(QDate(2024, 3, 1), QTime(9, 0));

void BillPayTest::SetUpTestSuite()
{
    ASSERT_TRUE(OfxTestBank::MakeCertificates());
    OfxTestBank::TrustTestAuthority();
}

void BillPayTest::SetUp()
{
    NewDataFile::SetUp();
    // Needs the base SetUp to have run, as that is what provides db.
    App::MainDatabase = db;
    Clock::setFixed(kNow);
}

void BillPayTest::TearDown()
{
    Clock::reset();
    // Lets go of the application's hold on the database before the base class tears it down.
    App::MainDatabase.reset();
    NewDataFile::TearDown();
}

int BillPayTest::givenBillPayAccount(const QString &url, const QString &name)
{
    const int id = givenAccount(name);
    exec(QStringLiteral("UPDATE Accounts SET OfxUser = 'demo', OfxPassword = 'secret-pass', "
                        "OfxAccountNumber = '100011112222', OfxRoutingNumber = '021000021', "
                        "OfxBankAccountType = 'SAVINGS', OfxFiId = '1234', OfxFiOrg = 'TESTBANK', "
                        "OfxBillPayUrl = ? WHERE ID = ?"),
         {url, id});
    return id;
}

QString BillPayTest::changedDataSet(const std::function<void(QJsonObject &)> &change)
{
    QFile file(QStringLiteral(OFX_BANK_JSON));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject data = QJsonDocument::fromJson(file.readAll()).object();
    change(data);
    // The copy goes into a new folder, so the shared data set stays unchanged for other tests. It
    // is closed, and so fully written, when out is destroyed on return.
    const QString path = newTestFolder(QStringLiteral("bank-data")) + QStringLiteral("/bank.json");
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(data).toJson());
    return path;
}

QString BillPayTest::dataSetWithRefusingPayee()
{
    return changedDataSet([](QJsonObject &data) {
        QJsonArray payees = data.value(QStringLiteral("payees")).toArray();
        payees.append(QJsonObject{{QStringLiteral("listid"), QStringLiteral("P-9")},
                                  {QStringLiteral("name"), QStringLiteral("Closed Utility")},
                                  {QStringLiteral("addr1"), QStringLiteral("9 Gone St")},
                                  {QStringLiteral("city"), QStringLiteral("Springfield")},
                                  {QStringLiteral("state"), QStringLiteral("IL")},
                                  {QStringLiteral("postalcode"), QStringLiteral("62709")},
                                  {QStringLiteral("phone"), QStringLiteral("555-0109")},
                                  {QStringLiteral("refusespayments"), QStringLiteral("Invalid payee")}});
        // toArray() returned a copy, so the extended array has to be put back.
        data.insert(QStringLiteral("payees"), payees);
    });
}

QString BillPayTest::dataSetWithPaymentDue(const QString &due)
{
    return changedDataSet([&due](QJsonObject &data) {
        QJsonArray payments = data.value(QStringLiteral("payments")).toArray();
        // The replacement below goes by position, so these checks make sure that entry 0 is PMT-1
        // and the only payment.
        EXPECT_EQ(payments.size(), 1);
        QJsonObject payment = payments.at(0).toObject();
        EXPECT_EQ(payment.value(QStringLiteral("srvrtid")).toString(), QStringLiteral("PMT-1"));
        payment.insert(QStringLiteral("due"), due);
        payments.replace(0, payment);
        data.insert(QStringLiteral("payments"), payments);
    });
}

OfxImport::BillPayment BillPayTest::payment(const QString &listId, const QString &amount, const QDate &due)
{
    OfxImport::BillPayment p;
    p.payeeListId = listId;
    p.payeeAccountNumber = QStringLiteral("CP-778");
    p.memo = QStringLiteral("March");
    p.amount = Money::fromString(amount);
    p.dueDate = due;
    return p;
}
