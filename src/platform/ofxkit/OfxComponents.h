#pragma once

#include "platform/ofxkit/OfxDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace OfxKit {

class OfxSgmlWriter;

// What a component's server-certificate event hears. The verdict is the kit's
// own and stays in force whatever a handler does.
struct SSLServerAuthenticationEventParams
{
    QString certificateSubject;
    bool accept = false;
};
using FIProfileSSLServerAuthenticationEventParams = SSLServerAuthenticationEventParams;
using AccountSSLServerAuthenticationEventParams = SSLServerAuthenticationEventParams;
using BankStatementSSLServerAuthenticationEventParams = SSLServerAuthenticationEventParams;
using CCStatementSSLServerAuthenticationEventParams = SSLServerAuthenticationEventParams;
using InvStatementSSLServerAuthenticationEventParams = SSLServerAuthenticationEventParams;
using BillPaymentSSLServerAuthenticationEventParams = SSLServerAuthenticationEventParams;

// What every component shares: the sign-on properties, the settings given
// through Config, the last error, and sending one request and reading its answer.
//
// Settings (Config("key=value")): OFXLog (path of the log), OFXDateFormat (how
// dates are written into requests), DateFormat (how dates are given in
// properties and returned in results), ExtraTags (an element that may stay
// unclosed in the next answers), NewPassword (profile: change the password),
// OFXVersion (102, 103, 151 or 160), Timeout (seconds, 60 by default).
class OfxComponent
{
public:
    OfxComponent();
    virtual ~OfxComponent();
    OfxComponent(const OfxComponent &) = delete;
    OfxComponent &operator=(const OfxComponent &) = delete;

    // Returns an empty text when the setting was taken, else why not.
    QString Config(const QString &setting);
    // Back to the initial state: properties, settings, results and last error.
    virtual int Reset();
    QString GetLastError() const { return m_lastError; }
    int GetLastErrorCode() const { return m_lastCode; }

    void SetOFXUser(const QString &value) { m_user = value; }
    void SetOFXPassword(const QString &value) { m_password = value; }
    void SetFIUrl(const QString &value) { m_url = value; }
    void SetFIId(const QString &value) { m_fiId = value; }
    void SetFIOrganization(const QString &value) { m_fiOrg = value; }
    void SetOFXAppId(const QString &value) { m_appId = value; }
    void SetOFXAppVersion(const QString &value) { m_appVersion = value; }

    QString DateFormat() const { return m_dateFormat; }
    QString OFXDateFormat() const { return m_ofxDateFormat; }
    QSet<QByteArray> ExtraTags() const { return m_extraTags; }

protected:
    // Events, in the order a component raises them during a request. They
    // report; none of them can change what the kit does.
    virtual int FireConnectionStatus(const QString &status);
    virtual int FireError(int code, const QString &description);
    virtual int FireSSLServerAuthentication(SSLServerAuthenticationEventParams &params);
    virtual int FireSSLStatus(const QString &message);
    virtual void ClearResults() = 0;

    int Fail(int code, const QString &text);
    int Succeed();
    // A property date (in DateFormat) as an OFX request date (in OFXDateFormat).
    std::optional<QString> RequestDate(const QString &propertyDate, const char *what);
    // A result date (in DateFormat).
    QString ResultDate(const QDateTime &moment) const;

    // Where a request's content stands: inside its message set, its transaction
    // wrapper (which carries a new TRNUID; a synchronisation has none: null)
    // and its request aggregate.
    struct RequestNames
    {
        const char *messageSet;
        const char *wrapper;
        const char *request;
    };
    using RequestBody = std::function<void(OfxSgmlWriter &)>;
    // The finished request: the header and sign-on, then the aggregates of
    // names around what body writes. Nothing (the failure set) when the writer
    // had to refuse a value: nothing is sent then.
    std::optional<QByteArray> BuildRequest(const RequestNames &names, const RequestBody &body,
                                           bool withPasswordChange = false);
    // Builds the request and sends it, as Send does.
    int SendRequest(const RequestNames &names, const RequestBody &body, OfxDocument &document,
                    QByteArray *answer = nullptr, bool withPasswordChange = false);
    // The entry at index of a result list, or null when there is none.
    template <typename Item>
    static const Item *ItemAt(const std::vector<Item> &items, int index)
    {
        return index >= 0 && static_cast<size_t>(index) < items.size() ? &items[static_cast<size_t>(index)] : nullptr;
    }
    // A text of the entry at index of a result list; empty when there is none.
    template <typename Item>
    static QString TextAt(const std::vector<Item> &items, int index, QString Item::*field)
    {
        const Item *item = ItemAt(items, index);
        return item ? item->*field : QString();
    }
    // Sends the request and parses the answer into document; checks the
    // sign-on status. Returns 0 or a failure code with the error set. answer,
    // when given, receives the answer's bytes once they parsed.
    int Send(const QByteArray &request, OfxDocument &document, QByteArray *answer = nullptr);
    // Takes over the elements another component declared may stay unclosed,
    // with an answer of its that this one reads.
    void TakeExtraTags(const QSet<QByteArray> &extraTags) { m_extraTags.unite(extraTags); }
    // Reads a saved file into document; checks the sign-on status when present.
    int ReadFile(const QString &path, OfxDocument &document);
    // The same for a file's bytes already in memory.
    int ReadBytes(const QByteArray &bytes, OfxDocument &document);
    // Fails when the transaction wrapper's STATUS is not 0, with the server's MESSAGE.
    int CheckStatus(const OfxDocument &document, int wrapper);
    int OfxVersion() const { return m_ofxVersion; }
    QString NewPassword() const { return m_newPassword; }

    QString m_user, m_password, m_url, m_fiId, m_fiOrg, m_appId, m_appVersion;

private:
    // The header and sign-on of a request.
    void WriteSignOn(OfxSgmlWriter &writer, bool withPasswordChange);
    int ParseAnswer(const QByteArray &bytes, OfxDocument &document, bool fromServer);

    QString m_lastError;
    int m_lastCode = 0;
    QString m_logPath;
    QString m_ofxDateFormat;
    QString m_dateFormat;
    QString m_newPassword;
    QSet<QByteArray> m_extraTags;
    int m_ofxVersion = 102;
    int m_timeoutSeconds = 60;
};

class FIProfile : public OfxComponent
{
public:
    int Reset() override;
    void SetLastUpdate(const QString &value) { m_lastUpdate = value; }
    int GetProfile();

    int MessageSetCount() const { return static_cast<int>(m_sets.size()); }
    QString MessageSetName(int index) const;
    QString MessageSetAggregate(int index) const;
    QString MessageSetURL(int index) const;
    int SignOnRealmCount() const { return static_cast<int>(m_signOnPinChangeFirst.size()); }
    int SignOnPINChangeFirst(int index) const;

protected:
    void ClearResults() override;

private:
    struct MessageSet
    {
        QString name, aggregate, url;
    };
    QString m_lastUpdate;
    std::vector<MessageSet> m_sets;
    std::vector<int> m_signOnPinChangeFirst;
};

class Account : public OfxComponent
{
public:
    int Reset() override;
    void SetLastUpdate(const QString &value) { m_lastUpdate = value; }
    int GetInfo();

    int AccCount() const { return static_cast<int>(m_accounts.size()); }
    QString AccId(int index) const;
    QString AccBankId(int index) const;
    QString AccDescription(int index) const;
    QString AccType(int index) const;

protected:
    void ClearResults() override;

private:
    struct Entry
    {
        QString id, bankId, description, type;
    };
    QString m_lastUpdate;
    std::vector<Entry> m_accounts;
};

// A statement that can also be read from a saved file or its bytes.
class StatementReader : public OfxComponent
{
public:
    int Reset() override;
    int ReadOFXDataFile(const QString &path);
    // A statement file's bytes, read as ReadOFXDataFile reads the file.
    int ReadOFXData(const QByteArray &bytes);
    // Reads the statements of this component's kind out of the file (or
    // bytes) that other's last ReadOFXDataFile or ReadOFXData parsed, without
    // reading or parsing it again: a file may hold statements of every kind.
    // Fails as other's read failed when that read found no document (the
    // file could not be read or parsed), with ErrorNoStatement when other
    // read no file (or was reset since), or when the file holds no statement
    // of this kind.
    int ReadFileOf(const StatementReader &other);

    // The statements read, in document order: a file or answer may hold one
    // per account. The transactions of all of them form one list, each
    // statement owning StatementTxCount of them from StatementFirstTx on.
    int StatementCount() const;
    QString StatementAccountId(int index) const;
    QString StatementCurrency(int index) const; // CURDEF, upper case; empty when not given
    int StatementFirstTx(int index) const;
    int StatementTxCount(int index) const;
    // The period the statement's transaction list covers (DTSTART, DTEND) in
    // the DateFormat form; empty when not given.
    QString StatementStartDate(int index) const;
    QString StatementEndDate(int index) const;

    void SetStartDate(const QString &value) { m_startDate = value; }
    void SetEndDate(const QString &value) { m_endDate = value; }

protected:
    // Takes the statement out of a parsed answer or file; the component
    // keeps the document while it holds the statement.
    virtual int ReadStatement(const std::shared_ptr<const OfxDocument> &document, bool fromFile) = 0;
    // The account number a read statement names (the property a download
    // sends). Every read starts by emptying it, so a read that fails leaves
    // no account of an earlier file behind.
    virtual void TakeAccountId(const QString &id) = 0;
    // Parses a file's bytes and keeps the document for ReadFileOf, then
    // takes this component's statements out of it.
    int ReadParsedFile(const QByteArray *bytes, const QString *path);
    // The statement aggregates of a file or answer; nothing (the failure set)
    // when a wrapper's status is not 0 or there is no statement of kind.
    std::optional<std::vector<int>> FindStatements(const OfxDocument &document, const char *wrapperName,
                                                   const char *statementName, const char *kind, bool fromFile);

    struct Range
    {
        QString start, end;
    };
    // The start and end dates as the request writes them; nothing (the
    // failure set) when one is not a date.
    std::optional<Range> RequestRange();
    static void WriteRange(OfxSgmlWriter &writer, const Range &range, bool includeTransactions);

    struct Statement
    {
        QString accountId, currency, start, end;
        int firstTx = 0, txCount = 0;
    };
    // The period of a statement's transaction list (its DTSTART and DTEND).
    void TakePeriod(const OfxDocument &document, int transactionList, Statement &statement) const;
    QString m_startDate, m_endDate;
    std::vector<Statement> m_statements;
    // The statement's document, shared with the components that read the
    // same file or answer; null while the component holds no statement.
    std::shared_ptr<const OfxDocument> m_document;
    // The file that the last ReadOFXDataFile or ReadOFXData parsed, whether or
    // not it held a statement of this kind.
    std::shared_ptr<const OfxDocument> m_file;
};

// Bank and card statements share their transaction list.
class StatementBase : public StatementReader
{
public:
    // Reads the statements of this component's kind out of the answer that
    // other's last download received (an institution may answer a bank
    // request with card statements too, or the reverse). Fails with
    // ErrorNoStatement when the answer holds none of them, or when other has
    // no answer: its last operation was no successful download, or it was
    // reset since.
    int ReadAnswerOf(const StatementBase &other);

    int TxCount() const { return static_cast<int>(m_transactions.size()); }
    QString TxTypeDescription(int index) const;
    QString TxDatePosted(int index) const;
    QString TxPayeeName(int index) const;
    QString TxAmount(int index) const;
    QString TxMemo(int index) const;
    QString TxFITID(int index) const;
    // The bytes of a text field of a transaction when they are the text its
    // getter gives as they stand (see OfxDocument::PlainText); nothing when
    // they must be decoded. Out of range: empty bytes, as the getters give.
    enum class TextField { PayeeName, Memo, FitId, CheckNumber };
    std::optional<QByteArrayView> TxPlainText(int index, TextField field) const;

protected:
    explicit StatementBase(bool card) : m_card(card) {}
    void ClearResults() override;
    int Download();
    virtual void WriteAccount(OfxSgmlWriter &writer) = 0;
    int ReadStatement(const std::shared_ptr<const OfxDocument> &document, bool fromFile) override;

    struct Tx
    {
        int type = -1, posted = -1, amount = -1, fitId = -1, checkNumber = -1, name = -1, memo = -1;
    };
    std::vector<Tx> m_transactions;
    bool m_card;
    // The answer of the last download, kept while its statements are held,
    // with its parsed document, which the other kind reads without parsing
    // the answer again.
    QByteArray m_answer;
    std::shared_ptr<const OfxDocument> m_answerDocument;
};

class BankStatement : public StatementBase
{
public:
    BankStatement() : StatementBase(false) {}
    int Reset() override;
    void SetAccountId(const QString &value) { m_accountId = value; }
    void SetBankId(const QString &value) { m_bankId = value; }
    // 0 CHECKING, 1 SAVINGS, 2 MONEYMRKT, 3 CREDITLINE; any other value is
    // refused and the property keeps what it had.
    bool SetAccountType(int value);
    int AccountType() const { return m_accountType; }
    int GetStatement();

    QString AccountId() const { return m_accountId; }
    QString TxCheckNumber(int index) const;

protected:
    void WriteAccount(OfxSgmlWriter &writer) override;
    void TakeAccountId(const QString &id) override { m_accountId = id; }

private:
    QString m_accountId, m_bankId;
    int m_accountType = 0;
};

class CCStatement : public StatementBase
{
public:
    CCStatement() : StatementBase(true) {}
    int Reset() override;
    void SetCardNumber(const QString &value) { m_cardNumber = value; }
    int GetStatement();
    QString CardNumber() const { return m_cardNumber; }

protected:
    void WriteAccount(OfxSgmlWriter &writer) override;
    void TakeAccountId(const QString &id) override { m_cardNumber = id; }

private:
    QString m_cardNumber;
};

class InvStatement : public StatementReader
{
public:
    int Reset() override;
    void SetAccountId(const QString &value) { m_accountId = value; }
    void SetBrokerId(const QString &value) { m_brokerId = value; }
    void SetIncludeTransactions(bool value) { m_includeTransactions = value; }
    bool IncludeTransactions() const { return m_includeTransactions; }
    int GetStatement();

    QString AccountId() const { return m_accountId; }
    int TxCount() const { return static_cast<int>(m_transactions.size()); }
    int TxType(int index) const;
    QString TxDate(int index) const;
    QString TxTotal(int index) const;
    QString TxUnits(int index) const;
    QString TxUnitPrice(int index) const;
    QString TxMemo(int index) const;
    QString TxSecurityId(int index) const;
    QString TxFITID(int index) const;
    QString TxSubAccountSec(int index) const;
    QString TxSubAccountFund(int index) const;
    int SecCount() const { return static_cast<int>(m_securities.size()); }
    QString SecSecurityId(int index) const;
    QString SecTicker(int index) const;

protected:
    void ClearResults() override;
    int ReadStatement(const std::shared_ptr<const OfxDocument> &document, bool fromFile) override;
    void TakeAccountId(const QString &id) override { m_accountId = id; }

private:
    struct Tx
    {
        int type = -1, date = -1, total = -1, units = -1, unitPrice = -1, memo = -1, securityId = -1, fitId = -1,
            subAccountSec = -1, subAccountFund = -1;
    };
    struct Security
    {
        QString id, ticker;
    };
    QString Number(int node) const;

    QString m_accountId, m_brokerId;
    bool m_includeTransactions = false;
    std::vector<Tx> m_transactions;
    std::vector<Security> m_securities;
};

class BillPayment : public OfxComponent
{
public:
    int Reset() override;
    void SetPaymentFromAccountId(const QString &value) { m_fromAccountId = value; }
    void SetPaymentFromBankId(const QString &value) { m_fromBankId = value; }
    bool SetPaymentFromAccountType(int value);
    void SetPayeeName(const QString &value) { m_payee.name = value; }
    void SetPayeeAddr1(const QString &value) { m_payee.addr1 = value; }
    void SetPayeeAddr2(const QString &value) { m_payee.addr2 = value; }
    void SetPayeeAddr3(const QString &value) { m_payee.addr3 = value; }
    void SetPayeeCity(const QString &value) { m_payee.city = value; }
    void SetPayeeState(const QString &value) { m_payee.state = value; }
    void SetPayeePostalCode(const QString &value) { m_payee.postalCode = value; }
    void SetPayeeCountry(const QString &value) { m_payee.country = value; }
    void SetPayeePhone(const QString &value) { m_payee.phone = value; }
    void SetPayeeAccount(const QString &value) { m_payeeAccount = value; }
    void SetPaymentAmount(const QString &value) { m_amount = value; }
    void SetPaymentDateDue(const QString &value) { m_dateDue = value; }
    void SetPaymentMemo(const QString &value) { m_memo = value; }
    void SetPayeeListId(const QString &value) { m_payeeListId = value; }

    int PayBill();
    int ModifyPayment(const QString &paymentId);
    int CancelPayment(const QString &paymentId);
    // Return the institution's new token; empty with the last error set on failure.
    QString SynchronizePayments(const QString &token);
    QString SynchronizePayees(const QString &token);
    int AddPayee();
    int ModifyPayee(const QString &payeeListId);
    int DeletePayee(const QString &payeeListId);

    QString PayeeListId() const { return m_payeeListId; }
    QString PaymentId() const { return m_paymentId; }
    int SyncPaymentCount() const { return static_cast<int>(m_syncPayments.size()); }
    QString SyncPaymentId(int index) const;
    QString SyncPaymentPayeeListId(int index) const;
    QString SyncPaymentPayeeAccount(int index) const;
    QString SyncPaymentAmount(int index) const;
    QString SyncPaymentDateDue(int index) const;
    QString SyncPaymentMemo(int index) const;
    QString SyncPaymentStatus(int index) const;
    int SyncPayeeCount() const { return static_cast<int>(m_syncPayees.size()); }
    QString SyncPayeeListId(int index) const;
    QString SyncPayeeName(int index) const;
    QString SyncPayeeAddr1(int index) const;
    QString SyncPayeeAddr2(int index) const;
    QString SyncPayeeAddr3(int index) const;
    QString SyncPayeeCity(int index) const;
    QString SyncPayeeState(int index) const;
    QString SyncPayeePostalCode(int index) const;
    QString SyncPayeeCountry(int index) const;
    QString SyncPayeePhone(int index) const;

protected:
    virtual int FireSyncPayees() { return 0; }
    virtual int FireSyncPayments() { return 0; }
    void ClearResults() override;

private:
    struct Payee
    {
        QString listId, name, addr1, addr2, addr3, city, state, postalCode, country, phone;
    };
    struct Payment
    {
        QString id, payeeListId, payeeAccount, amount, dateDue, memo, status;
    };
    void WriteFromAccount(OfxSgmlWriter &writer) const;
    void WritePayee(OfxSgmlWriter &writer) const;
    // Sends one bill-pay request (request inside wrapper; a synchronisation
    // has no wrapper) and checks the status of the answer's aggregate of the
    // same name, whose node *answerNode receives. 0 or the failure code.
    int Transact(const char *wrapper, const char *request, const RequestBody &body, OfxDocument &document,
                 int *answerNode);
    // A new payment (no paymentId) or the change of the one paymentId names.
    int SendPayment(const char *kind, const QString &paymentId);
    // A new payee (no payeeListId) or the change of the one payeeListId names.
    int SendPayee(const char *kind, const QString &payeeListId);
    // Sends a payment or payee synchronisation and hands every aggregate of its
    // responses to take; false with the last error set on failure.
    bool RunSync(const char *request, const char *response, const QString &token,
                 const std::function<void(const OfxDocument &, int, const QByteArray &)> &take, QString *newToken);
    // A request that names one payment or payee by its id and nothing else.
    int RunIdRequest(const char *wrapper, const char *request, const char *idElement, const QString &id,
                     const QString &missingId);
    static Payee ReadPayee(const OfxDocument &document, int node);

    QString m_fromAccountId, m_fromBankId, m_payeeAccount, m_amount, m_dateDue, m_memo, m_payeeListId, m_paymentId;
    int m_fromAccountType = 0;
    Payee m_payee;
    std::vector<Payment> m_syncPayments;
    std::vector<Payee> m_syncPayees;
};

} // namespace OfxKit
