#include "online/DirectConnect.h"

#include "online/OfxRequest.h"

#include "app/core/App.h"
#include "app/core/Clock.h"
#include "app/core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/SecretProtection.h"

namespace OfxImport {

namespace {

constexpr int kCreditCardType = 1;
constexpr int kInvestmentType = 6;

} // namespace

bool ImportDirectConnect(AppDatabase &db, int accountId, const QString &accountName, QList<int> &newIds,
                         OfxImportQuestions &questions, WalkContext *context)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT OfxUser, OfxPassword, OfxAccountNumber, OfxRoutingNumber, Type, OfxLastDate, "
                       "OfxBankAccountType, OfxFiId, OfxFiOrg, OfxBankUrl, OfxCreditCardUrl, OfxInvestmentUrl, "
                       "OfxFiBrokerId FROM Accounts WHERE ID = ?"),
        {accountId});
    if (rs->eof())
        return false;
    StatementRequest request;
    request.user = rs->fieldAt(0).stringValue();
    const SecretProtection::Result password = SecretProtection::Unprotect(rs->fieldAt(1).stringValue());
    if (password.outcome != SecretProtection::Outcome::Ok) {
        Interaction::current().message(nullptr, password.outcome == SecretProtection::Outcome::NoKeyring
                                                    ? SecretProtection::NoKeyringMessage()
                                                    : QStringLiteral("The stored password of this account cannot be read. "
                                                                     "Please enter it again in the account's Direct "
                                                                     "Connect settings."));
        return false;
    }
    request.password = password.text;
    request.accountNumber = rs->fieldAt(2).stringValue();
    request.routingNumber = rs->fieldAt(3).stringValue();
    const int type = rs->fieldAt(4).integerValue();
    request.start = rs->fieldAt(5).dateTimeValue();
    request.bankAccountType = rs->fieldAt(6).stringValue();
    request.fiId = rs->fieldAt(7).stringValue();
    request.fiOrg = rs->fieldAt(8).stringValue();
    request.bankUrl = rs->fieldAt(9).stringValue();
    request.creditCardUrl = rs->fieldAt(10).stringValue();
    request.investmentUrl = rs->fieldAt(11).stringValue();
    request.brokerId = rs->fieldAt(12).stringValue();
    request.creditCard = type == kCreditCardType;
    request.investment = type == kInvestmentType;
    request.accountName = accountName;
    rs.reset();

    InitializeBridge();
    const QDateTime moment = Clock::now();
    request.end = moment;
    if (!GetStatement(request))
        return false;

    WalkContext ownContext;
    WalkContext &walk = context ? *context : ownContext;
    walk.newTransactionIds = &newIds;
    const int before = newIds.size();
    bool begun = false;
    try {
        db.BeginTransactionFailsafe();
        begun = true;
        if (!ParseOfxTransactions(db, accountId, questions, walk)) {
            begun = false;
            db.RollbackTransactionFailsafe();
            newIds.erase(newIds.begin() + before, newIds.end());
            return false;
        }
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET OfxLastDate = ? WHERE ID = ?"),
                              {QVariant(moment), accountId}, false);
        begun = false;
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        if (begun) {
            try {
                db.RollbackTransactionFailsafe();
            } catch (const DatabaseException &) {
            }
        }
        newIds.erase(newIds.begin() + before, newIds.end());
        return false;
    }
    return true;
}

} // namespace OfxImport
