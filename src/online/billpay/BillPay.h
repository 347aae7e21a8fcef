#pragma once

#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>

class AppDatabase;

// Online bill pay through the institution's OFX bill-pay service. The program
// keeps no copy of the institution's payees or payments: every operation reads
// the paying account's Direct Connect values, resets the bridge and asks the
// institution. Each reports its own failures (the error window under
// "Ofx." and the operation, or a message) and then answers false ("-1" for
// adding a payee). A DatabaseException while the account is read reaches the
// caller (already shown); nothing has been sent then.
//
// One operation at a time: the bridge's bill-pay component is shared and not
// locked, and the operations let the event loop run (without user input)
// while they copy results.
namespace OfxImport {

// One payee of the institution's bill-pay list, without its list id.
struct BillPayPayee
{
    QString name;
    QString address1;
    QString address2;
    QString address3;
    QString city;
    QString state;
    QString postalCode;
    QString country; // ISO 3166-1 alpha-3 when the program sends it
    QString phone;
};

// A payee synchronisation: ten parallel lists, entry i of each belonging to
// the institution's i-th payee.
struct BillPayPayees
{
    QStringList listIds;
    QStringList names;
    QStringList address1;
    QStringList address2;
    QStringList address3;
    QStringList cities;
    QStringList states;
    QStringList postalCodes;
    QStringList countries;
    QStringList phones;

    int count() const { return int(listIds.size()); }
    BillPayPayee at(int index) const;
    void clear();
};

// A payment synchronisation: seven parallel lists, one entry per record of the
// institution's answer (several records may carry one payment id). Due dates
// read "MM/dd/yyyy hh:mm:ss AP".
struct BillPayPayments
{
    QStringList payeeListIds;
    QStringList memos;
    QStringList accountNumbers;
    QStringList amounts;
    QStringList dueDates;
    QStringList statuses;
    QStringList paymentIds;

    int count() const { return int(paymentIds.size()); }
    void clear();
};

// The values of one payment as the user gives them.
struct BillPayment
{
    QString payeeListId;
    QString payeeAccountNumber;
    QString memo;
    Money amount;
    QDate dueDate;
};

// Whether the last operation failed after its request may have reached the
// institution (its answer was lost): the caller reloads the payments before it
// lets another one be sent. False after a success or a clear refusal.
bool LastRequestMayHaveArrived();
// Whether the last operation ended by the user's Cancel. Nothing has been
// shown then: the caller says so where it shows its state.
bool LastRequestCanceled();

// Pays a bill from the account: synchronises the payees, finds the payee by
// its list id and sends the payment with the payee's name and address. The
// amount must be above zero and the due date not before today. Never repeated
// automatically: a payment whose answer cannot be read may have reached the
// institution, and the message says so. True when the institution accepted it.
bool PayBillOnline(AppDatabase &db, int accountId, const BillPayment &payment);
// Changes the scheduled payment with that id; the same rules as paying.
bool ModifyOnlineBill(AppDatabase &db, int accountId, const QString &paymentId, const BillPayment &payment);
bool CancelOnlinePayment(AppDatabase &db, int accountId, const QString &paymentId);
// Appends the institution's payment records of the account (all it holds).
bool GetOnlinePayments(AppDatabase &db, int accountId, BillPayPayments &payments);
// Appends the institution's complete payee list.
bool GetPayees(AppDatabase &db, int accountId, BillPayPayees &payees);
// Both lists, as GetPayees then GetOnlinePayments, the account read once;
// the payments are not asked for when the payees could not be read.
bool GetPayeesAndPayments(AppDatabase &db, int accountId, BillPayPayees &payees, BillPayPayments &payments);
// The list id the institution gave the new payee (possibly empty); "-1" when
// it was not added.
QString AddOfxPayee(AppDatabase &db, int accountId, const BillPayPayee &payee);
bool ModifyOfxPayee(AppDatabase &db, int accountId, const QString &payeeListId, const BillPayPayee &payee);
bool DeleteOfxPayee(AppDatabase &db, int accountId, const QString &payeeListId);

// The due date as the bridge takes it: "MM/dd/yyyy 12:00:00 PM", noon of the day.
QString BillPayDueDateText(const QDate &date);

} // namespace OfxImport
