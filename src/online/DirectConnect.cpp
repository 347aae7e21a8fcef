#include "online/DirectConnect.h"

#include "online/OfxPassword.h"
#include "online/OfxRequest.h"

#include "core/App.h"
#include "core/Clock.h"
#include "bridge/ReRIrar.h"
#include "platform/ofxkit/OfxTransport.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"

namespace OfxImport {

namespace {

constexpr int kCreditCardType = 1;
constexpr int kInvestmentType = 6;

// An account number as institutions write it: without '-' and blanks, letter case ignored.
QString plainNumber(QString number)
{
    number.remove(u'-');
    number.remove(u' ');
    return number.trimmed().toUpper();
}

} // namespace

QDate DefaultDownloadStart()
{
    return QDate(2000, 1, 1);
}

bool ImportDirectConnect(AppDatabase &db, int accountId, const QString &accountName,
                         QList<FileResult::Received> &received, OfxImportQuestions &questions, WalkContext *context)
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
    const QString storedPassword = rs->fieldAt(1).stringValue();
    request.accountNumber = rs->fieldAt(2).stringValue();
    request.routingNumber = rs->fieldAt(3).stringValue();
    const int type = rs->fieldAt(4).integerValue();
    // An empty date (set up elsewhere, or by an older version) is no start
    // the institution can be asked for.
    request.start = rs->fieldAt(5).dateTimeValue();
    if (!request.start.isValid())
        request.start = QDateTime(DefaultDownloadStart(), QTime(0, 0));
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
    if (!ReadStoredOfxPassword(storedPassword, request.password, accountName))
        return false;

    InitializeBridge();
    const QDateTime moment = Clock::now();
    request.end = moment;
    if (!GetStatement(request))
        return false;

    StatementStoring storing;
    storing.bank = !request.creditCard && !request.investment;
    storing.card = request.creditCard;
    storing.investment = request.investment;
    const StatementKind asked = request.investment ? StatementKind::Investment
                                : request.creditCard ? StatementKind::Card
                                                     : StatementKind::Bank;
    // An institution may answer a bank request with card statements too, or
    // a card request with bank statements: the other component reads them
    // out of this same answer (never out of an earlier one).
    if (!request.investment) {
        const int code = request.creditCard ? BankStatement_ReadCardAnswer() : CCStatement_ReadBankAnswer();
        if (code == 0) {
            storing.bank = storing.card = true;
        } else if (code != OfxKit::ErrorNoStatement) {
            ShowStatementError(accountName,
                               BridgeText(request.creditCard ? BankStatement_GetLastError2()
                                                             : CCStatement_GetLastError2()),
                               code);
            return false;
        }
    }
    // The statement asked for goes to this account; a statement of another
    // account the institution added, or of the other kind, goes to that account.
    const QString ownNumber = plainNumber(request.accountNumber);
    storing.accountOf = [&](StatementKind kind, const QString &number, qsizetype statements) {
        if (kind != asked)
            return -1;
        const QString plain = plainNumber(number);
        return statements == 1 || plain.isEmpty() || plain == ownNumber ? accountId : -1;
    };
    storing.alsoStore = [&](AppDatabase &database) {
        database.SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET OfxLastDate = ? WHERE ID = ?"),
                                    {QVariant(moment), accountId}, false);
    };
    WalkContext ownContext;
    const FileResult result = StoreStatements(db, storing, questions, context ? *context : ownContext);
    if (result.outcome != FileResult::Outcome::Imported)
        return false;
    received << result.accounts;
    return true;
}

bool ImportDirectConnect(AppDatabase &db, int accountId, const QString &accountName, QList<int> &newIds,
                         OfxImportQuestions &questions, WalkContext *context)
{
    QList<FileResult::Received> received;
    if (!ImportDirectConnect(db, accountId, accountName, received, questions, context))
        return false;
    for (const FileResult::Received &account : std::as_const(received))
        newIds << account.newIds;
    return true;
}

} // namespace OfxImport
