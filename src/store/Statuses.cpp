#include "store/AppDatabase.h"

#include "store/DataHelpers.h"
#include "store/EventYield.h"

#include <QRegularExpression>

#include <limits>

namespace {

// How many of an account's newest numbered transactions the next check number
// looks at: older, higher numbers (another check book) play no part.
constexpr int kRecentNumberedRows = 10;

// A check number: optional blanks and sign, digits, an optional fraction.
// Words ("ATM", "Print Check") and exponents are not numbers.
bool checkNumberValue(const QString &text, qint64 &value)
{
    static const QRegularExpression numeric(QStringLiteral("^\\s*([+-]?\\d+)(\\.\\d*)?\\s*$"));
    const QRegularExpressionMatch match = numeric.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    // The fraction is dropped; a number too long for 64 bits counts as the largest.
    value = match.captured(1).toLongLong(&ok);
    if (!ok)
        value = match.captured(1).startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                                : std::numeric_limits<qint64>::max();
    return true;
}

} // namespace

QString AppDatabase::StatusField(int ownerAccountId, int viewingAccountId)
{
    return ownerAccountId == viewingAccountId ? QStringLiteral("Status") : QStringLiteral("Status2");
}

void AppDatabase::SetTransactionStatus(const QString &itemId, int viewingAccountId, int status)
{
    const qsizetype separator = itemId.indexOf(QLatin1Char(';'));
    if (separator < 0) {
        const qint64 transactionId = itemId.trimmed().toLongLong();
        RecordSetPtr rs = SqlSelectFailsafe(
            QStringLiteral("SELECT ID, Status, Status2, AccountID FROM Transactions WHERE ID = ?"), {transactionId});
        if (rs->eof())
            return; // the row is gone; there is no side left to mark
        const int owner = rs->field(QStringLiteral("AccountID")).integerValue();
        DataHelpers::EditFailsafe(*rs, *this);
        rs->setField(StatusField(owner, viewingAccountId), status);
        DataHelpers::UpdateFailsafe(*rs, *this, false);
        return;
    }

    // A split line has one status, whichever account views it.
    const qint64 splitId = itemId.mid(separator + 1).trimmed().toLongLong();
    RecordSetPtr rs = SqlSelectFailsafe(QStringLiteral("SELECT ID, Status FROM Splits WHERE ID = ?"), {splitId});
    if (rs->eof())
        return;
    DataHelpers::EditFailsafe(*rs, *this);
    rs->setField(QStringLiteral("Status"), status);
    DataHelpers::UpdateFailsafe(*rs, *this, false);
}

int AppDatabase::GetNextCheckNum(int accountId)
{
    qint64 largest = -1;
    int numberedRows = 0;
    EventYield yield;
    RecordSetPtr rs = SqlSelectFailsafe(
        QStringLiteral("SELECT Number, TransactionDate FROM Transactions WHERE AccountID = ? "
                       "ORDER BY TransactionDate DESC"),
        {accountId});
    while (!rs->eof() && numberedRows < kRecentNumberedRows) {
        qint64 value = 0;
        if (checkNumberValue(rs->field(QStringLiteral("Number")).stringValue(), value)) {
            largest = std::max(largest, value);
            ++numberedRows;
        }
        rs->moveNext();
        yield();
    }
    if (largest < 1)
        return 1;
    // The number field holds an Int32; a larger stored number cannot go up further.
    if (largest >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(largest + 1);
}

void AppDatabase::SaveLastAccountTransactionDateToDB(int accountId, const QDate &date)
{
    RecordSetPtr rs =
        SqlSelectFailsafe(QStringLiteral("SELECT ID, LastTransactionDate FROM Accounts WHERE ID = ?"), {accountId});
    if (rs->eof())
        return;
    DataHelpers::EditFailsafe(*rs, *this);
    rs->setField(QStringLiteral("LastTransactionDate"), date);
    DataHelpers::UpdateFailsafe(*rs, *this, false);
}

void AppDatabase::SaveLastPayeeCategoryToDb(int payeeId, int categoryId)
{
    RecordSetPtr rs =
        SqlSelectFailsafe(QStringLiteral("SELECT ID, LastCategoryID FROM Payees WHERE ID = ?"), {payeeId});
    if (rs->eof())
        return;
    DataHelpers::EditFailsafe(*rs, *this);
    rs->setField(QStringLiteral("LastCategoryID"), categoryId);
    DataHelpers::UpdateFailsafe(*rs, *this, false);
}

int AppDatabase::GetLastPayeeCategoryId(int payeeId)
{
    const sqldb::Field category = SelectColumnById(QStringLiteral("Payees"), QStringLiteral("LastCategoryID"), payeeId);
    return category.isNull() ? -1 : category.integerValue();
}
