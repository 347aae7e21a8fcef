/*
 * Turns the bytes of one OFX request into the bytes of one OFX answer. Answer() parses the
 * request, writes the sign-on block and then hands the same writer to one handler, picked by the
 * first request wrapper it finds; each handler appends its complete message set. Handlers look up
 * nodes with Find(), where a negative result means the element is absent, and read text with
 * TextOf(). The password, the payees, the payments and the id counter live in the object, so an
 * answer depends on the requests before it, and changes last as long as the object does.
 */
#include "TestBank.h"

#include "platform/ofxkit/OfxDocument.h"
#include "platform/ofxkit/OfxSgmlWriter.h"
#include "platform/ofxkit/OfxValues.h"

#include <QDateTime>

using OfxKit::OfxDocument;
using OfxKit::OfxSgmlWriter;

namespace {

// Local time down to milliseconds, with no time zone suffix: 5 March 2024, 14:07:09.123 becomes
// "20240305140709.123".
QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss.zzz"));
}

// Reads a key as text. A missing key and a JSON value that is not a string both give an empty
// string, so the data set has to hold amounts, ids and dates as strings: "12.50" is read, a bare
// 12.50 is not.
QString value(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// Writes the contact fields under the keys that readPayee() stores, so a field added to one must
// be added to the other. The list id is not part of PAYEE; callers write it themselves just
// before.
void writePayee(OfxSgmlWriter &writer, const QJsonObject &payee)
{
    writer.Open("PAYEE");
    writer.Leaf("NAME", value(payee, "name"));
    writer.Leaf("ADDR1", value(payee, "addr1"));
    writer.OptionalLeaf("ADDR2", value(payee, "addr2"));
    writer.OptionalLeaf("ADDR3", value(payee, "addr3"));
    writer.Leaf("CITY", value(payee, "city"));
    writer.Leaf("STATE", value(payee, "state"));
    writer.Leaf("POSTALCODE", value(payee, "postalcode"));
    writer.OptionalLeaf("COUNTRY", value(payee, "country"));
    writer.Leaf("PHONE", value(payee, "phone"));
    writer.Close("PAYEE");
}

// Takes payee by value, fills in the contact keys from the PAYEE aggregate below node and returns
// the result. Keys outside the table keep what the caller passed in, and "listid" is left for the
// caller to set.
QJsonObject readPayee(const OfxDocument &request, int node, QJsonObject payee)
{
    const int details = request.Find(node, "PAYEE");
    // Pairs each OFX element with its key in the stored object; these are the keys writePayee()
    // reads back.
    const struct
    {
        const char *element, *key;
    } fields[] = {{"NAME", "name"},   {"ADDR1", "addr1"},           {"ADDR2", "addr2"},     {"ADDR3", "addr3"},
                  {"CITY", "city"},   {"STATE", "state"},           {"POSTALCODE", "postalcode"},
                  {"COUNTRY", "country"}, {"PHONE", "phone"}};
    for (const auto &field : fields)
        payee.insert(QLatin1String(field.key), request.TextOf(details, field.element));
    return payee;
}

// Cuts an OFX date to its yyyyMMdd part: "20240331235959" becomes "20240331". In that fixed-width
// form plain string comparison gives date order, which the date filter in Statement() relies on.
// An empty date stays empty.
QString day(const QString &ofxDate)
{
    return ofxDate.left(8);
}

} // namespace

// Payees and payments are taken out into arrays of their own because requests change them. From
// then on those arrays are what counts; the "payees" and "payments" entries still inside m_data
// keep their initial state and are not read again.
TestBank::TestBank(const QJsonObject &data, const Failures &failures, const QString &ownUrl)
    : m_data(data),
      m_payees(data.value(QStringLiteral("payees")).toArray()),
      m_payments(data.value(QStringLiteral("payments")).toArray()),
      m_failures(failures),
      m_url(ownUrl)
{
}

// Writes a STATUS aggregate at the writer's current position. Severity follows from the code
// alone: 0 is INFO, every other code is ERROR, so there is no way to send a warning through here.
void TestBank::WriteStatus(OfxSgmlWriter &writer, int code, const QString &message) const
{
    writer.Open("STATUS");
    writer.Leaf("CODE", QString::number(code));
    writer.Leaf("SEVERITY", code == 0 ? QStringLiteral("INFO") : QStringLiteral("ERROR"));
    writer.OptionalLeaf("MESSAGE", message);
    writer.Close("STATUS");
}

// Writes the status the bank was set up with, which is success while statusCode is 0. Handlers
// test statusCode themselves and leave out the response body when it is not 0.
void TestBank::WriteTransactionStatus(OfxSgmlWriter &writer) const
{
    WriteStatus(writer, m_failures.statusCode, m_failures.statusMessage);
}

// Both kind and id must match, so a bank account and a card may share a number. The first match in
// data set order wins. No match gives an empty object, which callers detect with isEmpty().
QJsonObject TestBank::FindAccount(const QString &kind, const QString &acctId) const
{
    for (const QJsonValue &entry : m_data.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject account = entry.toObject();
        if (value(account, "kind") == kind && value(account, "acctid") == acctId)
            return account;
    }
    return {};
}

// Answers one request and applies any change it asks for. The sign-on response comes first in
// every case, including for unreadable input, so the caller gets a complete OFX document back.
// Without a valid sign-on nothing else is answered and no state changes.
QByteArray TestBank::Answer(const QByteArray &requestBytes)
{
    OfxDocument request;
    QString error;
    bool unbalanced = false;
    OfxSgmlWriter writer;
    writer.Open("OFX");
    writer.Open("SIGNONMSGSRSV1");
    writer.Open("SONRS");
    // A request that does not parse has no nodes to look up, so the document is finished here with
    // status 2000 and the parser's error text, without the FI block and without any handler
    // running.
    if (!request.Parse(requestBytes, {}, &error, &unbalanced)) {
        WriteStatus(writer, 2000, QStringLiteral("The request could not be read: ") + error);
        writer.Leaf("DTSERVER", now());
        writer.Leaf("LANGUAGE", QStringLiteral("ENG"));
        writer.Close("SONRS");
        writer.Close("SIGNONMSGSRSV1");
        writer.Close("OFX");
        return writer.Finish();
    }
    const int signOn = request.Find(OfxDocument::Root, "SONRQ");
    // Both comparisons are exact and case-sensitive. The password comes from m_data, so it is the
    // one set by the latest password change.
    const bool signedOn = request.TextOf(signOn, "USERID") == value(m_data, "user")
                          && request.TextOf(signOn, "USERPASS") == value(m_data, "password");
    // A failed sign-on is reported with 15500 inside SONRS; the signedOn tests further down then
    // hold back the password change and all handlers.
    WriteStatus(writer, signedOn ? 0 : 15500, signedOn ? QString() : QStringLiteral("Invalid user ID or password."));
    writer.Leaf("DTSERVER", now());
    writer.Leaf("LANGUAGE", QStringLiteral("ENG"));
    writer.Open("FI");
    writer.Leaf("ORG", value(m_data, "org"));
    writer.Leaf("FID", value(m_data, "fid"));
    writer.Close("FI");
    writer.Close("SONRS");
    // The password change response belongs to the sign-on message set, so it has to be written
    // before SIGNONMSGSRSV1 is closed below.
    const int pinChange = request.Find(OfxDocument::Root, "PINCHTRNRQ");
    if (signedOn && pinChange >= 0) {
        const QString newPassword = request.TextOf(pinChange, "NEWUSERPASS");
        writer.Open("PINCHTRNRS");
        writer.Leaf("TRNUID", request.TextOf(pinChange, "TRNUID"));
        WriteStatus(writer, 0, QString());
        writer.Open("PINCHRS");
        writer.Leaf("USERID", value(m_data, "user"));
        writer.Close("PINCHRS");
        writer.Close("PINCHTRNRS");
        // Takes effect from the next request on, as this one has already been checked against the
        // old password. The client must sign on with the new password from then on.
        m_data.insert(QStringLiteral("password"), newPassword);
        // Clears the demand for a password change, so that Profile() reports CHGPINFIRST as N
        // afterwards, even for a profile request in this same document.
        m_data.insert(QStringLiteral("chgpinfirst"), false);
    }
    writer.Close("SIGNONMSGSRSV1");

    if (signedOn) {
        // One request gets one handler: the chain stops at the first wrapper found. A document
        // holding both STMTTRNRQ and CCSTMTTRNRQ gets the bank statement and no card statement, so
        // the order of these tests matters.
        if (const int wrapper = request.Find(OfxDocument::Root, "PROFTRNRQ"); wrapper >= 0)
            Profile(writer, request, wrapper);
        else if (const int info = request.Find(OfxDocument::Root, "ACCTINFOTRNRQ"); info >= 0)
            AccountInfo(writer, request, info);
        else if (const int bank = request.Find(OfxDocument::Root, "STMTTRNRQ"); bank >= 0)
            Statement(writer, request, bank, "bank");
        else if (const int card = request.Find(OfxDocument::Root, "CCSTMTTRNRQ"); card >= 0)
            Statement(writer, request, card, "card");
        else if (const int inv = request.Find(OfxDocument::Root, "INVSTMTTRNRQ"); inv >= 0)
            Investment(writer, request, inv);
        else if (const int payment = request.Find(OfxDocument::Root, "PMTTRNRQ"); payment >= 0) {
            // RefusePayment() writes the whole bill-pay message set itself when it returns true.
            // Calling Payment() as well would add a second answer and store the refused payment; a
            // refusal also uses up no payment id.
            if (!RefusePayment(writer, request, payment))
                Payment(writer, request, payment);
        } else if (const int paymentSync = request.Find(OfxDocument::Root, "PMTSYNCRQ"); paymentSync >= 0)
            PaymentSync(writer, request, paymentSync);
        else if (const int payee = request.Find(OfxDocument::Root, "PAYEETRNRQ"); payee >= 0)
            PayeeRequest(writer, request, payee);
        else if (const int payeeSync = request.Find(OfxDocument::Root, "PAYEESYNCRQ"); payeeSync >= 0)
            PayeeSync(writer, request, payeeSync);
    }
    writer.Close("OFX");
    QByteArray answer = writer.Finish();
    // Works on the finished bytes, so the Open and Close calls stay paired while the answer is
    // written. Every occurrence goes, and the closing bracket makes the match exact: "STMTTRN"
    // removes each </STMTTRN> but leaves </STMTTRNRS> alone. The match is case-sensitive, so the
    // tag must be in capitals like the names written here.
    if (!m_failures.unclosedTag.isEmpty())
        answer.replace("</" + m_failures.unclosedTag + ">", "");
    return answer;
}

// Describes the server to the client: which message sets it offers and at what URL, the password
// rules and the bank's address. With a failure status set, the answer ends after TRNUID and
// STATUS.
void TestBank::Profile(OfxSgmlWriter &writer, const OfxDocument &request, int wrapper)
{
    writer.Open("PROFMSGSRSV1");
    writer.Open("PROFTRNRS");
    writer.Leaf("TRNUID", request.TextOf(wrapper, "TRNUID"));
    WriteTransactionStatus(writer);
    if (m_failures.statusCode == 0) {
        writer.Open("PROFRS");
        writer.Open("MSGSETLIST");
        // Each pair is the outer message set aggregate and the versioned one nested in it. A new
        // pair is enough to announce another set with the common core; answering its requests
        // needs a branch in Answer() too.
        const char *sets[][2] = {{"SIGNONMSGSET", "SIGNONMSGSETV1"},   {"SIGNUPMSGSET", "SIGNUPMSGSETV1"},
                                 {"BANKMSGSET", "BANKMSGSETV1"},       {"CREDITCARDMSGSET", "CREDITCARDMSGSETV1"},
                                 {"INVSTMTMSGSET", "INVSTMTMSGSETV1"}, {"BILLPAYMSGSET", "BILLPAYMSGSETV1"}};
        for (const auto &set : sets) {
            writer.Open(set[0]);
            writer.Open(set[1]);
            writer.Open("MSGSETCORE");
            writer.Leaf("VER", QStringLiteral("1"));
            // Every message set names the same URL, since one address answers all kinds of
            // request.
            writer.Leaf("URL", m_url);
            writer.Leaf("OFXSEC", QStringLiteral("NONE"));
            writer.Leaf("TRANSPSEC", QStringLiteral("Y"));
            writer.Leaf("SIGNONREALM", QStringLiteral("DEFAULT"));
            writer.Leaf("LANGUAGE", QStringLiteral("ENG"));
            writer.Leaf("SYNCMODE", QStringLiteral("FULL"));
            writer.Close("MSGSETCORE");
            // Wrapping the name in a QByteArray compares the text; comparing the bare char
            // pointers would compare addresses. Sign-up has extra elements, which must come after
            // MSGSETCORE is closed and before the versioned aggregate is.
            if (QByteArray(set[0]) == "SIGNUPMSGSET") {
                writer.Open("WEBENROLL");
                writer.Leaf("URL", m_url);
                writer.Close("WEBENROLL");
                writer.Leaf("CHGUSERINFO", QStringLiteral("N"));
                writer.Leaf("AVAILACCTS", QStringLiteral("Y"));
                writer.Leaf("CLIENTACTREQ", QStringLiteral("N"));
            }
            writer.Close(set[1]);
            writer.Close(set[0]);
        }
        writer.Close("MSGSETLIST");
        writer.Open("SIGNONINFOLIST");
        writer.Open("SIGNONINFO");
        // This realm name has to equal the SIGNONREALM written in each MSGSETCORE above, as that
        // is how a client links a message set to these password rules.
        writer.Leaf("SIGNONREALM", QStringLiteral("DEFAULT"));
        writer.Leaf("MIN", QStringLiteral("4"));
        writer.Leaf("MAX", QStringLiteral("32"));
        writer.Leaf("CHARTYPE", QStringLiteral("ALPHAORNUMERIC"));
        writer.Leaf("CASESEN", QStringLiteral("Y"));
        writer.Leaf("SPECIAL", QStringLiteral("Y"));
        writer.Leaf("SPACES", QStringLiteral("N"));
        writer.Leaf("PINCH", QStringLiteral("Y"));
        // A missing key, or one that is not a JSON boolean, counts as false and gives N. The flag
        // starts out in the data set and is cleared by a password change in Answer().
        writer.Leaf("CHGPINFIRST", m_data.value(QStringLiteral("chgpinfirst")).toBool() ? QStringLiteral("Y")
                                                                                          : QStringLiteral("N"));
        writer.Close("SIGNONINFO");
        writer.Close("SIGNONINFOLIST");
        // The current time makes the profile look freshly updated on each request, so a client
        // that compares this date with its stored copy sees a newer one.
        writer.Leaf("DTPROFUP", now());
        writer.Leaf("FINAME", QStringLiteral("Coinquill Test Bank"));
        writer.Leaf("ADDR1", QStringLiteral("1 Loopback Way"));
        writer.Leaf("CITY", QStringLiteral("Localhost"));
        writer.Leaf("STATE", QStringLiteral("NA"));
        writer.Leaf("POSTALCODE", QStringLiteral("00000"));
        writer.Leaf("COUNTRY", QStringLiteral("USA"));
        writer.Close("PROFRS");
    }
    writer.Close("PROFTRNRS");
    writer.Close("PROFMSGSRSV1");
}

// Lists every account of the data set in its order, each in its own ACCTINFO with the inner
// aggregate its kind calls for. The ids given here are the ones Statement() and Investment() look
// up later.
void TestBank::AccountInfo(OfxSgmlWriter &writer, const OfxDocument &request, int wrapper)
{
    writer.Open("SIGNUPMSGSRSV1");
    writer.Open("ACCTINFOTRNRS");
    writer.Leaf("TRNUID", request.TextOf(wrapper, "TRNUID"));
    WriteTransactionStatus(writer);
    if (m_failures.statusCode == 0) {
        writer.Open("ACCTINFORS");
        writer.Leaf("DTACCTUP", now());
        for (const QJsonValue &entry : m_data.value(QStringLiteral("accounts")).toArray()) {
            const QJsonObject account = entry.toObject();
            const QString kind = value(account, "kind");
            writer.Open("ACCTINFO");
            writer.Leaf("DESC", value(account, "desc"));
            if (kind == u"bank") {
                writer.Open("BANKACCTINFO");
                writer.Open("BANKACCTFROM");
                writer.Leaf("BANKID", value(account, "bankid"));
                writer.Leaf("ACCTID", value(account, "acctid"));
                writer.Leaf("ACCTTYPE", value(account, "type"));
                writer.Close("BANKACCTFROM");
                writer.Leaf("SUPTXDL", QStringLiteral("Y"));
                writer.Leaf("XFERSRC", QStringLiteral("Y"));
                writer.Leaf("XFERDEST", QStringLiteral("Y"));
                writer.Leaf("SVCSTATUS", QStringLiteral("ACTIVE"));
                writer.Close("BANKACCTINFO");
            } else if (kind == u"card") {
                writer.Open("CCACCTINFO");
                writer.Open("CCACCTFROM");
                writer.Leaf("ACCTID", value(account, "acctid"));
                writer.Close("CCACCTFROM");
                writer.Leaf("SUPTXDL", QStringLiteral("Y"));
                // A card can receive a transfer, as when it is paid off, but cannot be the source
                // of one.
                writer.Leaf("XFERSRC", QStringLiteral("N"));
                writer.Leaf("XFERDEST", QStringLiteral("Y"));
                writer.Leaf("SVCSTATUS", QStringLiteral("ACTIVE"));
                writer.Close("CCACCTINFO");
            } else {
                // Any kind other than "bank" and "card" is listed as an investment account, while
                // Investment() looks accounts up as "inv". A new kind therefore needs a branch of
                // its own before this one.
                writer.Open("INVACCTINFO");
                writer.Open("INVACCTFROM");
                writer.Leaf("BROKERID", value(account, "brokerid"));
                writer.Leaf("ACCTID", value(account, "acctid"));
                writer.Close("INVACCTFROM");
                writer.Leaf("USPRODUCTTYPE", QStringLiteral("NORMAL"));
                writer.Leaf("CHECKING", QStringLiteral("N"));
                writer.Leaf("SVCSTATUS", QStringLiteral("ACTIVE"));
                writer.Leaf("INVACCTTYPE", QStringLiteral("INDIVIDUAL"));
                writer.Close("INVACCTINFO");
            }
            writer.Close("ACCTINFO");
        }
        writer.Close("ACCTINFORS");
    }
    writer.Close("ACCTINFOTRNRS");
    writer.Close("SIGNUPMSGSRSV1");
}

// Serves bank and card statements alike, which differ in element names and in how the account is
// identified. The kind argument picks the names and is also the "kind" FindAccount() searches for,
// so it must be "bank" or "card" exactly as in the data set.
void TestBank::Statement(OfxSgmlWriter &writer, const OfxDocument &request, int wrapper, const char *kind)
{
    const bool card = QByteArray(kind) == "card";
    const int from = request.Find(wrapper, card ? "CCACCTFROM" : "BANKACCTFROM");
    const QString acctId = request.TextOf(from, "ACCTID");
    // The account is found by kind and number alone; the bank id and account type in the answer
    // come from the data set, not from the request.
    const QJsonObject account = FindAccount(QLatin1String(kind), acctId);
    const int range = request.Find(wrapper, "INCTRAN");
    const QString start = day(request.TextOf(range, "DTSTART"));
    const QString end = day(request.TextOf(range, "DTEND"));

    writer.Open(card ? "CREDITCARDMSGSRSV1" : "BANKMSGSRSV1");
    writer.Open(card ? "CCSTMTTRNRS" : "STMTTRNRS");
    writer.Leaf("TRNUID", request.TextOf(wrapper, "TRNUID"));
    // A configured failure status outranks an unknown account: 2003 is sent only when statusCode
    // is 0. In both cases the statement body below is left out and just the wrappers are closed.
    if (m_failures.statusCode == 0 && account.isEmpty()) {
        WriteStatus(writer, 2003, QStringLiteral("Account not found."));
    } else {
        WriteTransactionStatus(writer);
    }
    if (m_failures.statusCode == 0 && !account.isEmpty()) {
        writer.Open(card ? "CCSTMTRS" : "STMTRS");
        writer.Leaf("CURDEF", QStringLiteral("USD"));
        writer.Open(card ? "CCACCTFROM" : "BANKACCTFROM");
        // A card is identified by its number alone, so the bank id here and the account type below
        // are written for bank accounts only.
        if (!card)
            writer.Leaf("BANKID", value(account, "bankid"));
        writer.Leaf("ACCTID", acctId);
        if (!card)
            writer.Leaf("ACCTTYPE", value(account, "type"));
        writer.Close(card ? "CCACCTFROM" : "BANKACCTFROM");
        writer.Open("BANKTRANLIST");
        writer.Leaf("DTSTART", start);
        writer.Leaf("DTEND", end);
        for (const QJsonValue &entry : account.value(QStringLiteral("transactions")).toArray()) {
            const QJsonObject tx = entry.toObject();
            const QString posted = day(value(tx, "posted"));
            // Both ends of the range are included and an empty end leaves that side open. With
            // 20240301 to 20240331, a posting at "20240331235959" is cut to "20240331" and kept,
            // while "20240401" is skipped. Compared uncut, the longer string would sort after
            // "20240331" and the last day would be lost.
            if ((!start.isEmpty() && posted < start) || (!end.isEmpty() && posted > end))
                continue;
            writer.Open("STMTTRN");
            writer.Leaf("TRNTYPE", value(tx, "type"));
            writer.Leaf("DTPOSTED", value(tx, "posted"));
            writer.Leaf("TRNAMT", value(tx, "amount"));
            writer.Leaf("FITID", value(tx, "fitid"));
            writer.OptionalLeaf("CHECKNUM", value(tx, "checknum"));
            writer.OptionalLeaf("NAME", value(tx, "name"));
            writer.OptionalLeaf("MEMO", value(tx, "memo"));
            writer.Close("STMTTRN");
        }
        writer.Close("BANKTRANLIST");
        writer.Open("LEDGERBAL");
        // A fixed figure, not a sum of the transactions, so tests cannot check amounts against it.
        writer.Leaf("BALAMT", QStringLiteral("0.00"));
        writer.Leaf("DTASOF", now());
        writer.Close("LEDGERBAL");
        writer.Close(card ? "CCSTMTRS" : "STMTRS");
    }
    writer.Close(card ? "CCSTMTTRNRS" : "STMTTRNRS");
    writer.Close(card ? "CREDITCARDMSGSRSV1" : "BANKMSGSRSV1");
}

// Answers with up to two message sets: the statement, then the list of securities its transactions
// refer to by UNIQUEID. The second is a sibling of the first, so it can be opened only after
// INVSTMTMSGSRSV1 is closed.
void TestBank::Investment(OfxSgmlWriter &writer, const OfxDocument &request, int wrapper)
{
    const int from = request.Find(wrapper, "INVACCTFROM");
    const QString acctId = request.TextOf(from, "ACCTID");
    const QJsonObject account = FindAccount(QStringLiteral("inv"), acctId);
    const int range = request.Find(wrapper, "INCTRAN");
    // Transactions are listed only when the request says exactly "Y". Otherwise the loop below
    // runs over an empty array, and INVTRANLIST is still written with its two dates.
    const bool include = request.TextOf(range, "INCLUDE") == u"Y";

    writer.Open("INVSTMTMSGSRSV1");
    writer.Open("INVSTMTTRNRS");
    writer.Leaf("TRNUID", request.TextOf(wrapper, "TRNUID"));
    if (m_failures.statusCode == 0 && account.isEmpty())
        WriteStatus(writer, 2003, QStringLiteral("Account not found."));
    else
        WriteTransactionStatus(writer);
    // Kept in a variable because it decides twice: on the statement body here and on the security
    // list after the statement is closed.
    const bool answer = m_failures.statusCode == 0 && !account.isEmpty();
    if (answer) {
        writer.Open("INVSTMTRS");
        writer.Leaf("DTASOF", now());
        writer.Leaf("CURDEF", QStringLiteral("USD"));
        writer.Open("INVACCTFROM");
        writer.Leaf("BROKERID", value(account, "brokerid"));
        writer.Leaf("ACCTID", acctId);
        writer.Close("INVACCTFROM");
        writer.Open("INVTRANLIST");
        writer.Leaf("DTSTART", day(request.TextOf(range, "DTSTART")));
        writer.Leaf("DTEND", day(request.TextOf(range, "DTEND")));
        for (const QJsonValue &entry : include ? account.value(QStringLiteral("investments")).toArray() : QJsonArray()) {
            const QJsonObject tx = entry.toObject();
            // The "kind" of a transaction is itself the name of the aggregate written for it, so
            // the data set must use OFX names such as BUYSTOCK or REINVEST. The byte array stays
            // alive until the matching Close() at the end of the loop body.
            const QByteArray kind = value(tx, "kind").toLatin1();
            writer.Open(kind.constData());
            // A cash movement without a security: it wraps an ordinary STMTTRN, takes its amount
            // from "total" and is reported as a credit whatever the sign.
            if (kind == "INVBANKTRAN") {
                writer.Open("STMTTRN");
                writer.Leaf("TRNTYPE", QStringLiteral("CREDIT"));
                writer.Leaf("DTPOSTED", value(tx, "trade"));
                writer.Leaf("TRNAMT", value(tx, "total"));
                writer.Leaf("FITID", value(tx, "fitid"));
                writer.OptionalLeaf("MEMO", value(tx, "memo"));
                writer.Close("STMTTRN");
                writer.Leaf("SUBACCTFUND", value(tx, "subacctfund"));
            } else {
                // Purchases carry their common fields one level deeper. BUYSTOCK gives BUYSTOCK,
                // INVBUY, then INVTRAN, SECID and the figures, then the end of INVBUY, then
                // BUYTYPE. A kind without the BUY prefix, such as REINVEST, has the same fields
                // directly below it.
                const bool buy = kind.startsWith("BUY");
                if (buy)
                    writer.Open("INVBUY");
                writer.Open("INVTRAN");
                writer.Leaf("FITID", value(tx, "fitid"));
                writer.Leaf("DTTRADE", value(tx, "trade"));
                writer.OptionalLeaf("MEMO", value(tx, "memo"));
                writer.Close("INVTRAN");
                writer.Open("SECID");
                writer.Leaf("UNIQUEID", value(tx, "uniqueid"));
                // Has to be the same type as in the security list below, because a client matches
                // a transaction to its security by UNIQUEID and UNIQUEIDTYPE together.
                writer.Leaf("UNIQUEIDTYPE", QStringLiteral("CUSIP"));
                writer.Close("SECID");
                if (kind == "REINVEST")
                    writer.Leaf("INCOMETYPE", QStringLiteral("DIV"));
                writer.Leaf("UNITS", value(tx, "units"));
                writer.Leaf("UNITPRICE", value(tx, "unitprice"));
                writer.Leaf("TOTAL", value(tx, "total"));
                writer.OptionalLeaf("SUBACCTSEC", value(tx, "subacctsec"));
                writer.OptionalLeaf("SUBACCTFUND", value(tx, "subacctfund"));
                if (buy) {
                    writer.Close("INVBUY");
                    writer.Leaf("BUYTYPE", QStringLiteral("BUY"));
                }
            }
            writer.Close(kind.constData());
        }
        writer.Close("INVTRANLIST");
        writer.Close("INVSTMTRS");
    }
    writer.Close("INVSTMTTRNRS");
    writer.Close("INVSTMTMSGSRSV1");
    if (answer) {
        writer.Open("SECLISTMSGSRSV1");
        writer.Open("SECLIST");
        // All securities of the account are sent, whether or not a listed transaction refers to
        // them and also when the request asked for no transactions. Each one is described as a
        // stock.
        for (const QJsonValue &entry : account.value(QStringLiteral("securities")).toArray()) {
            const QJsonObject security = entry.toObject();
            writer.Open("STOCKINFO");
            writer.Open("SECINFO");
            writer.Open("SECID");
            writer.Leaf("UNIQUEID", value(security, "uniqueid"));
            writer.Leaf("UNIQUEIDTYPE", QStringLiteral("CUSIP"));
            writer.Close("SECID");
            writer.Leaf("SECNAME", value(security, "name"));
            writer.Leaf("TICKER", value(security, "ticker"));
            writer.Close("SECINFO");
            writer.Close("STOCKINFO");
        }
        writer.Close("SECLIST");
        writer.Close("SECLISTMSGSRSV1");
    }
}

// Adds, changes or cancels one payment, depending on which of PMTRQ, PMTMODRQ and PMTCANCRQ the
// wrapper holds. Answer() calls it after RefusePayment() has let the request through.
void TestBank::Payment(OfxSgmlWriter &writer, const OfxDocument &request, int wrapper)
{
    writer.Open("BILLPAYMSGSRSV1");
    writer.Open("PMTTRNRS");
    writer.Leaf("TRNUID", request.TextOf(wrapper, "TRNUID"));
    const int pay = request.Find(wrapper, "PMTRQ");
    const int modify = request.Find(wrapper, "PMTMODRQ");
    const int cancel = request.Find(wrapper, "PMTCANCRQ");
    // A new payment gets the next number from the counter shared with payees and sync tokens,
    // which starts at 100: a first payment is PMT-100, and after one sync the next is PMT-102. A
    // change or cancellation names an existing payment instead. The number is used up even when a
    // failure status is then sent.
    const QString id = pay >= 0 ? QStringLiteral("PMT-%1").arg(m_nextId++)
                                : request.TextOf(modify >= 0 ? modify : cancel, "SRVRTID");
    // Stays -1 when no stored payment has this id, as expected for a new one. A data set should
    // therefore not use ids that the counter will hand out, since a match makes the new payment
    // replace the stored one. With duplicate ids the last entry is taken.
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_payments.size(); ++i)
        if (value(m_payments[i].toObject(), "srvrtid") == id)
            index = i;
    // The order of these tests matters: a configured failure comes first and leaves the stored
    // payments untouched. Once the second test has passed, a request without PMTRQ is known to
    // have a valid index, which the code below uses unchecked.
    if (m_failures.statusCode != 0) {
        WriteTransactionStatus(writer);
    } else if (pay < 0 && index < 0) {
        WriteStatus(writer, 10509, QStringLiteral("No payment with the id %1.").arg(id));
    } else {
        WriteStatus(writer, 0, QString());
        if (cancel >= 0) {
            // toObject() returns a copy, so the changed object must be put back into the array.
            // The payment is marked and not removed, which lets PaymentSync() go on reporting it
            // as cancelled.
            QJsonObject payment = m_payments[index].toObject();
            payment.insert(QStringLiteral("status"), QStringLiteral("CANCELEDON"));
            m_payments[index] = payment;
            writer.Open("PMTCANCRS");
            writer.Leaf("SRVRTID", id);
            writer.Close("PMTCANCRS");
        } else {
            const int info = request.Find(pay >= 0 ? pay : modify, "PMTINFO");
            // A change starts from the stored object, so keys not set below survive, while those
            // set below are all taken from the request. The client has to send the full PMTINFO,
            // not just the fields that differ.
            QJsonObject payment = index >= 0 ? m_payments[index].toObject() : QJsonObject();
            payment.insert(QStringLiteral("srvrtid"), id);
            payment.insert(QStringLiteral("acctid"), request.TextOf(request.Find(info, "BANKACCTFROM"), "ACCTID"));
            payment.insert(QStringLiteral("payeelistid"), request.TextOf(info, "PAYEELSTID"));
            payment.insert(QStringLiteral("payacct"), request.TextOf(info, "PAYACCT"));
            payment.insert(QStringLiteral("amount"), request.TextOf(info, "TRNAMT"));
            payment.insert(QStringLiteral("due"), request.TextOf(info, "DTDUE"));
            payment.insert(QStringLiteral("memo"), request.TextOf(info, "MEMO"));
            payment.insert(QStringLiteral("status"), QStringLiteral("WILLPROCESSON"));
            if (index >= 0)
                m_payments[index] = payment;
            else
                m_payments.append(payment);
            writer.Open(pay >= 0 ? "PMTRS" : "PMTMODRS");
            writer.Leaf("SRVRTID", id);
            // The payee list id and currency go into the answer to a new payment only; PMTMODRS
            // goes straight on to PMTINFO.
            if (pay >= 0) {
                writer.Leaf("PAYEELSTID", value(payment, "payeelistid"));
                writer.Leaf("CURDEF", QStringLiteral("USD"));
            }
            writer.Open("PMTINFO");
            writer.Leaf("TRNAMT", value(payment, "amount"));
            writer.Leaf("DTDUE", value(payment, "due"));
            writer.Close("PMTINFO");
            writer.Open("PMTPRCSTS");
            writer.Leaf("PMTPRCCODE", QStringLiteral("WILLPROCESSON"));
            writer.Leaf("DTPMTPRC", value(payment, "due"));
            writer.Close("PMTPRCSTS");
            writer.Close(pay >= 0 ? "PMTRS" : "PMTMODRS");
        }
    }
    writer.Close("PMTTRNRS");
    writer.Close("BILLPAYMSGSRSV1");
}

// Sends every stored payment of one account, cancelled ones included. The client's own token is
// not looked at, so each sync is a full list and not the changes since the last one.
void TestBank::PaymentSync(OfxSgmlWriter &writer, const OfxDocument &request, int sync)
{
    const QString acctId = request.TextOf(request.Find(sync, "BANKACCTFROM"), "ACCTID");
    writer.Open("BILLPAYMSGSRSV1");
    writer.Open("PMTSYNCRS");
    // Comes from the shared counter, so each sync returns a token not given before and the next
    // payment or payee id skips a number.
    writer.Leaf("TOKEN", QString::number(m_nextId++));
    writer.Leaf("LOSTSYNC", QStringLiteral("N"));
    // PMTSYNCRS is written without a STATUS of its own, so the failure travels in a single
    // transaction response with no payment in it.
    if (m_failures.statusCode != 0) {
        writer.Open("PMTTRNRS");
        writer.Leaf("TRNUID", QStringLiteral("0"));
        WriteTransactionStatus(writer);
        writer.Close("PMTTRNRS");
    }
    // With a failure status the loop gets an empty array and writes nothing more. Otherwise the
    // conditional yields a copy of m_payments, which Qt shares until one side is modified.
    for (const QJsonValue &entry : m_failures.statusCode != 0 ? QJsonArray() : m_payments) {
        const QJsonObject payment = entry.toObject();
        if (value(payment, "acctid") != acctId)
            continue;
        writer.Open("PMTTRNRS");
        // These responses answer no transaction of the client's, so there is no TRNUID to echo and
        // 0 is sent.
        writer.Leaf("TRNUID", QStringLiteral("0"));
        WriteStatus(writer, 0, QString());
        writer.Open("PMTRS");
        writer.Leaf("SRVRTID", value(payment, "srvrtid"));
        writer.Leaf("PAYEELSTID", value(payment, "payeelistid"));
        writer.Leaf("CURDEF", QStringLiteral("USD"));
        writer.Open("PMTINFO");
        writer.Open("BANKACCTFROM");
        writer.Leaf("ACCTID", acctId);
        writer.Close("BANKACCTFROM");
        writer.Leaf("TRNAMT", value(payment, "amount"));
        writer.Leaf("PAYEELSTID", value(payment, "payeelistid"));
        writer.Leaf("PAYACCT", value(payment, "payacct"));
        writer.Leaf("DTDUE", value(payment, "due"));
        writer.OptionalLeaf("MEMO", value(payment, "memo"));
        writer.Close("PMTINFO");
        writer.Open("PMTPRCSTS");
        // The stored status, in contrast to the fixed one in Payment(): WILLPROCESSON after adding
        // or changing, CANCELEDON after cancelling, or whatever the data set gave.
        writer.Leaf("PMTPRCCODE", value(payment, "status"));
        writer.Leaf("DTPMTPRC", value(payment, "due"));
        writer.Close("PMTPRCSTS");
        writer.Close("PMTRS");
        writer.Close("PMTTRNRS");
    }
    writer.Close("PMTSYNCRS");
    writer.Close("BILLPAYMSGSRSV1");
}

// Adds, changes or deletes one payee, along the same lines as Payment(): find the id, find the
// stored entry, then choose the outcome. New ids have the form P-100 and draw on the same counter.
void TestBank::PayeeRequest(OfxSgmlWriter &writer, const OfxDocument &request, int wrapper)
{
    writer.Open("BILLPAYMSGSRSV1");
    writer.Open("PAYEETRNRS");
    writer.Leaf("TRNUID", request.TextOf(wrapper, "TRNUID"));
    const int add = request.Find(wrapper, "PAYEERQ");
    const int modify = request.Find(wrapper, "PAYEEMODRQ");
    const int remove = request.Find(wrapper, "PAYEEDELRQ");
    const QString id = add >= 0 ? QStringLiteral("P-%1").arg(m_nextId++)
                                : request.TextOf(modify >= 0 ? modify : remove, "PAYEELSTID");
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_payees.size(); ++i)
        if (value(m_payees[i].toObject(), "listid") == id)
            index = i;
    if (m_failures.statusCode != 0) {
        WriteTransactionStatus(writer);
    } else if (add < 0 && index < 0) {
        // Past this test a change or deletion has a valid index, which removeAt() and the
        // assignment below depend on.
        WriteStatus(writer, 10515, QStringLiteral("No payee with the list id %1.").arg(id));
    } else if (remove >= 0) {
        WriteStatus(writer, 0, QString());
        // Payments already made to this payee stay stored and go on naming its list id.
        m_payees.removeAt(index);
        writer.Open("PAYEEDELRS");
        writer.Leaf("PAYEELSTID", id);
        writer.Close("PAYEEDELRS");
    } else {
        // Built from an empty object, unlike a changed payment: the stored entry is replaced as a
        // whole, and keys other than the contact fields and "listid", such as "refusespayments",
        // do not carry over.
        QJsonObject payee = readPayee(request, add >= 0 ? add : modify, QJsonObject());
        payee.insert(QStringLiteral("listid"), id);
        if (index >= 0)
            m_payees[index] = payee;
        else
            m_payees.append(payee);
        WriteStatus(writer, 0, QString());
        writer.Open(add >= 0 ? "PAYEERS" : "PAYEEMODRS");
        writer.Leaf("PAYEELSTID", id);
        writePayee(writer, payee);
        writer.Close(add >= 0 ? "PAYEERS" : "PAYEEMODRS");
    }
    writer.Close("PAYEETRNRS");
    writer.Close("BILLPAYMSGSRSV1");
}

// Sends the whole payee list. Payees belong to the customer and not to one account, so unlike
// PaymentSync() nothing in the request narrows the answer and both parameters go unused.
void TestBank::PayeeSync(OfxSgmlWriter &writer, const OfxDocument &request, int sync)
{
    Q_UNUSED(request);
    Q_UNUSED(sync);
    writer.Open("BILLPAYMSGSRSV1");
    writer.Open("PAYEESYNCRS");
    writer.Leaf("TOKEN", QString::number(m_nextId++));
    writer.Leaf("LOSTSYNC", QStringLiteral("N"));
    // As in PaymentSync(), the failure needs a transaction response to carry it, and the loop
    // below then has nothing to write.
    if (m_failures.statusCode != 0) {
        writer.Open("PAYEETRNRS");
        writer.Leaf("TRNUID", QStringLiteral("0"));
        WriteTransactionStatus(writer);
        writer.Close("PAYEETRNRS");
    }
    for (const QJsonValue &entry : m_failures.statusCode != 0 ? QJsonArray() : m_payees) {
        const QJsonObject payee = entry.toObject();
        writer.Open("PAYEETRNRS");
        writer.Leaf("TRNUID", QStringLiteral("0"));
        WriteStatus(writer, 0, QString());
        writer.Open("PAYEERS");
        writer.Leaf("PAYEELSTID", value(payee, "listid"));
        writePayee(writer, payee);
        writer.Close("PAYEERS");
        writer.Close("PAYEETRNRS");
    }
    writer.Close("PAYEESYNCRS");
    writer.Close("BILLPAYMSGSRSV1");
}
