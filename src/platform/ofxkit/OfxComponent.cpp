/*
 * Holds the sign-on properties, settings and last error that OFX requests share, and the path a
 * request takes: BuildRequest writes sign-on and body, Send posts the bytes, ParseAnswer parses
 * them and checks the sign-on, and CheckStatus judges a transaction. Saved files join that path at
 * ParseAnswer. Two components built on it follow, one reading an institution's profile and one its
 * account list; they fill their result lists only after the request has passed. Errors go through
 * Fail, which empties the results, and an operation ends with Succeed, since a good Send leaves an
 * older error in place.
 */
#include "platform/ofxkit/OfxComponents.h"

#include "platform/ofxkit/OfxSgmlWriter.h"
#include "platform/ofxkit/OfxTransport.h"
#include "platform/ofxkit/OfxValues.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace OfxKit {

namespace {

// Texts rather than QString objects: components are made by static objects of
// the bridge library too, which may be initialised before this file's globals.
constexpr char16_t kDefaultDateFormat[] = u"MM/dd/yyyy hh:mm:ss a";
// Also used directly for DTCLIENT in the sign-on, which therefore does not follow the
// OFXDateFormat setting.
constexpr char16_t kDefaultOfxDateFormat[] = u"YYYYMMddHHmmss.xxx";
// 512 MiB, or 536,870,912 bytes; a file of exactly that size is still read. Only ReadFile applies
// the limit, before it allocates its buffer.
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

// Accepts 1 to 40 characters from the listed set, and only with a year among them: "MM/dd/yyyy"
// passes, "MM/dd" does not.
bool validDatePattern(const QString &pattern)
{
    // Built on the first call, not at program start, so it does not depend on the order in which
    // static objects are initialised.
    static const QRegularExpression allowed(QStringLiteral("^[-/ .:,TyYMdDHhmsxza]{1,40}$"));
    return allowed.match(pattern).hasMatch() && (pattern.contains(u'y') || pattern.contains(u'Y'));
}

} // namespace

// Sets the two patterns itself instead of calling Reset, because Reset calls ClearResults, which
// is pure virtual and has no override to reach while this constructor runs.
OfxComponent::OfxComponent()
    : m_ofxDateFormat(QString::fromUtf16(kDefaultOfxDateFormat)),
      m_dateFormat(QString::fromUtf16(kDefaultDateFormat))
{
}

OfxComponent::~OfxComponent() = default;

// The event defaults do nothing, and the calls in Send and Fail ignore the returned value, so an
// override cannot stop a request by what it returns.
int OfxComponent::FireConnectionStatus(const QString &)
{
    return 0;
}

// Called by Fail once the code and text are stored, so an override can already read them through
// GetLastError.
int OfxComponent::FireError(int, const QString &)
{
    return 0;
}

int OfxComponent::FireSSLServerAuthentication(SSLServerAuthenticationEventParams &)
{
    return 0;
}

int OfxComponent::FireSSLStatus(const QString &)
{
    return 0;
}

QString OfxComponent::Config(const QString &setting)
{
    const qsizetype equals = setting.indexOf(u'=');
    // Covers both a missing "=" (-1) and an empty key (0).
    if (equals <= 0)
        return QStringLiteral("A setting is written as key=value.");
    const QString key = setting.left(equals).trimmed();
    // Splits at the first "=" and keeps the rest untouched, so "NewPassword=a=b" stores "a=b".
    // Branches that want no surrounding blanks trim for themselves; passwords and date patterns
    // keep theirs.
    const QString value = setting.mid(equals + 1);
    auto is = [&key](const char *name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("OFXLog")) {
        m_logPath = value.trimmed();
    } else if (is("OFXDateFormat") || is("DateFormat")) {
        // Checked before the assignment, so a refused pattern leaves the earlier one in force.
        if (!validDatePattern(value))
            return QStringLiteral("The date format \"%1\" is not one the kit can write.").arg(value);
        (is("DateFormat") ? m_dateFormat : m_ofxDateFormat) = value;
    } else if (is("ExtraTags")) {
        // Only element names: the value steers the parser and must not smuggle
        // anything else into it.
        static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._]{1,32}$"));
        const QString tag = value.trimmed();
        // An empty value is accepted and changes nothing; it does not empty the set. Only Reset
        // does that.
        if (tag.isEmpty())
            return {};
        if (!name.match(tag).hasMatch())
            return QStringLiteral("\"ExtraTags\" takes one element name of letters, digits, \".\" and \"_\".");
        // Adds to the set, so repeated calls declare several elements. The name is stored in upper
        // case.
        m_extraTags.insert(tag.toUpper().toLatin1());
    } else if (is("NewPassword")) {
        m_newPassword = value;
    } else if (is("OFXVersion")) {
        const int version = value.trimmed().toInt();
        // toInt gives 0 for text that is not a number, and 0 is not in the list, so "abc" is
        // refused here too.
        if (version != 102 && version != 103 && version != 151 && version != 160)
            return QStringLiteral("The OFX version must be 102, 103, 151 or 160.");
        m_ofxVersion = version;
    } else if (is("Timeout")) {
        const int seconds = value.trimmed().toInt();
        // The lower bound also catches text that is not a number, which toInt turns into 0.
        if (seconds < 1 || seconds > 600)
            return QStringLiteral("The time-out must be between 1 and 600 seconds.");
        m_timeoutSeconds = seconds;
    } else {
        return QStringLiteral("Unknown setting \"%1\".").arg(key);
    }
    return {};
}

// Derived classes clear their own properties and then call this, which empties their results
// through the virtual ClearResults. The error is cleared without raising an event.
int OfxComponent::Reset()
{
    m_user.clear();
    m_password.clear();
    m_url.clear();
    m_fiId.clear();
    m_fiOrg.clear();
    m_appId.clear();
    m_appVersion.clear();
    m_lastError.clear();
    m_lastCode = 0;
    m_logPath.clear();
    m_ofxDateFormat = QString::fromUtf16(kDefaultOfxDateFormat);
    m_dateFormat = QString::fromUtf16(kDefaultDateFormat);
    m_newPassword.clear();
    m_extraTags.clear();
    // This and the time-out below repeat the member initialisers in the class; change both places
    // together, or a reset component will differ from a new one.
    m_ofxVersion = 102;
    m_timeoutSeconds = 60;
    ClearResults();
    return 0;
}

// Results go first, so an error is never seen beside data of the failed operation. The code is
// returned so that callers can write "return Fail(...)", and it must not be 0, which they read as
// success. As text is a reference, it must not point into a result that ClearResults empties.
int OfxComponent::Fail(int code, const QString &text)
{
    ClearResults();
    m_lastCode = code;
    m_lastError = text;
    FireError(code, text);
    return code;
}

int OfxComponent::Succeed()
{
    m_lastCode = 0;
    m_lastError.clear();
    return 0;
}

std::optional<QString> OfxComponent::RequestDate(const QString &propertyDate, const char *what)
{
    // The DateFormat pattern is tried first and the OFX form second, so a date copied from an OFX
    // document is accepted as well. The order decides for a text that both could read.
    std::optional<QDateTime> moment = OfxValues::ParseDate(propertyDate, m_dateFormat);
    if (!moment)
        moment = OfxValues::ParseOfxDate(propertyDate);
    if (!moment) {
        // Fail has stored the error by the time nothing is returned, so callers return
        // GetLastErrorCode and add no message of their own.
        Fail(ErrorBadValue, QStringLiteral("The %1 \"%2\" is not a date in the form %3.")
                                .arg(QLatin1String(what), propertyDate, m_dateFormat));
        return std::nullopt;
    }
    return OfxValues::FormatDate(*moment, m_ofxDateFormat);
}

// Writes with the pattern that RequestDate tries first, so a date returned as a result can be
// given back as a property.
QString OfxComponent::ResultDate(const QDateTime &moment) const
{
    return OfxValues::FormatDate(moment, m_dateFormat);
}

// Leaves OFX open on return, because the request's message set has to follow inside it;
// BuildRequest closes it.
void OfxComponent::WriteSignOn(OfxSgmlWriter &writer, bool withPasswordChange)
{
    writer.Open("OFX");
    writer.Open("SIGNONMSGSRQV1");
    writer.Open("SONRQ");
    writer.Leaf("DTCLIENT", OfxValues::FormatDate(QDateTime::currentDateTime(), QString::fromUtf16(kDefaultOfxDateFormat)));
    writer.Leaf("USERID", m_user);
    writer.Leaf("USERPASS", m_password);
    writer.Leaf("LANGUAGE", QStringLiteral("ENG"));
    // The FI aggregate is left out as a whole when neither value is set, and one of the two is
    // enough to write it.
    if (!m_fiOrg.isEmpty() || !m_fiId.isEmpty()) {
        writer.Open("FI");
        writer.OptionalLeaf("ORG", m_fiOrg);
        writer.OptionalLeaf("FID", m_fiId);
        writer.Close("FI");
    }
    writer.Leaf("APPID", m_appId);
    writer.Leaf("APPVER", m_appVersion);
    writer.Close("SONRQ");
    // The change sits inside the sign-on message set with its own TRNUID. USERPASS above still
    // carries the current password, which authorises the change.
    if (withPasswordChange) {
        writer.Open("PINCHTRNRQ");
        writer.Leaf("TRNUID", OfxSgmlWriter::NewTransactionId());
        writer.Open("PINCHRQ");
        writer.Leaf("USERID", m_user);
        writer.Leaf("NEWUSERPASS", m_newPassword);
        writer.Close("PINCHRQ");
        writer.Close("PINCHTRNRQ");
    }
    writer.Close("SIGNONMSGSRQV1");
}

int OfxComponent::CheckStatus(const OfxDocument &document, int wrapper)
{
    // A missing wrapper is no failure here, and neither is a missing STATUS. Callers that need the
    // aggregate test for it themselves.
    if (wrapper < 0)
        return 0;
    int status = -1;
    // Looks at direct children only, so the STATUS of a response nested deeper is not taken for
    // this wrapper's own.
    for (int child : document.Children(wrapper))
        if (document.At(child).name == document.NameId("STATUS")) {
            status = child;
            break;
        }
    if (status < 0)
        return 0;
    const QString code = document.TextOf(status, "CODE").trimmed();
    // Nothing but the text "0" passes. The severity is not consulted, so a warning with another
    // code fails as well.
    if (code == u"0")
        return 0;
    bool isNumber = false;
    const int number = code.toInt(&isNumber);
    QString message = document.TextOf(status, "MESSAGE").trimmed();
    if (message.isEmpty())
        message = QStringLiteral("The financial institution answered with error %1 (%2).")
                      .arg(code.isEmpty() ? QStringLiteral("?") : code, document.TextOf(status, "SEVERITY"));
    // The server's number becomes the error code: CODE 15500 returns 15500. A missing or
    // non-numeric CODE, or one such as "00" that reads as 0, returns ErrorServerStatus, so a
    // refusal can never look like success.
    return Fail(isNumber && number != 0 ? number : ErrorServerStatus, message);
}

int OfxComponent::ParseAnswer(const QByteArray &bytes, OfxDocument &document, bool fromServer)
{
    // A server that answers with a web page or plain text has not answered in OFX
    // at all; say so rather than speak of a file.
    const QString notOfx = fromServer ? QStringLiteral("The financial institution's server sent something that is "
                                                       "not an OFX answer.")
                                      : QStringLiteral("The text is not an OFX document.");
    QString error;
    bool unbalanced = false;
    // A server's answer may be a profile, whose message sets are kept as
    // the server wrote them; a statement file needs only its values.
    if (!document.Parse(bytes, m_extraTags, &error, &unbalanced, fromServer)) {
        // Only the text changes for an answer without any elements; the code stays ErrorMalformed.
        if (fromServer && !unbalanced && error == QLatin1String(OfxDocument::kNoElements))
            error = notOfx;
        // An unclosed element has its own code, so a caller can tell it from other damage and
        // declare the element through ExtraTags.
        return Fail(unbalanced ? ErrorUnbalancedTag : ErrorMalformed, error);
    }
    if (document.Find(OfxDocument::Root, "OFX") < 0)
        return Fail(ErrorMalformed, notOfx);
    // Sign-on comes before the password change, so when both are refused the sign-on error is the
    // one reported. A document without either aggregate passes.
    if (const int code = CheckStatus(document, document.FindPath(OfxDocument::Root, {"SIGNONMSGSRSV1", "SONRS"})))
        return code;
    // A password change travels with the sign-on; its refusal fails the request.
    return CheckStatus(document, document.FindPath(OfxDocument::Root, {"SIGNONMSGSRSV1", "PINCHTRNRS"}));
}

int OfxComponent::Send(const QByteArray &request, OfxDocument &document, QByteArray *answer)
{
    // Old results go before the connection is made, so event handlers do not see them during the
    // exchange.
    ClearResults();
    OfxLog::Append(m_logPath, QStringLiteral("Request to ") + m_url, request);
    FireConnectionStatus(QStringLiteral("Connecting to ") + m_url);
    // The callback hands the event its own copy of the verdict, so a handler that alters accept
    // changes neither the exchange nor the status text raised next.
    const Exchange exchange = PostOfx(m_url, request, m_timeoutSeconds, [this](const QString &subject, bool accepted) {
        SSLServerAuthenticationEventParams params{subject, accepted};
        FireSSLServerAuthentication(params); // the verdict stays the kit's own
        FireSSLStatus(accepted ? QStringLiteral("Server certificate accepted: ") + subject
                               : QStringLiteral("Server certificate rejected: ") + subject);
    });
    // Raised on success and failure alike, before the answer is judged, so FireError for a failed
    // exchange comes after it.
    FireConnectionStatus(QStringLiteral("Disconnected"));
    if (exchange.code != NoError) {
        OfxLog::Append(m_logPath, QStringLiteral("Failure"), exchange.error.toUtf8());
        return Fail(exchange.code, exchange.error);
    }
    OfxLog::Append(m_logPath, QStringLiteral("Answer from ") + m_url, exchange.body);
    const int code = ParseAnswer(exchange.body, document, true);
    // The raw bytes are handed out only when parsing and sign-on passed; otherwise the caller's
    // buffer keeps what it held.
    if (code == 0 && answer)
        *answer = exchange.body;
    return code;
}

// Nests from the outside in; a payment gives OFX, BILLPAYMSGSRQV1, PMTTRNRQ, PMTRQ and then the
// body. Elements must be closed in the reverse order, and a body must close whatever it opens.
std::optional<QByteArray> OfxComponent::BuildRequest(const RequestNames &names, const RequestBody &body,
                                                     bool withPasswordChange)
{
    OfxSgmlWriter writer(m_ofxVersion);
    WriteSignOn(writer, withPasswordChange);
    writer.Open(names.messageSet);
    if (names.wrapper) {
        writer.Open(names.wrapper);
        writer.Leaf("TRNUID", OfxSgmlWriter::NewTransactionId());
    }
    writer.Open(names.request);
    body(writer);
    writer.Close(names.request);
    if (names.wrapper)
        writer.Close(names.wrapper);
    writer.Close(names.messageSet);
    writer.Close("OFX");
    // The writer remembers a refused value, so bodies write without checking and this one test at
    // the end covers them and the sign-on.
    if (!writer.Refusal().isEmpty()) {
        Fail(ErrorBadValue, writer.Refusal());
        return std::nullopt;
    }
    return writer.Finish();
}

int OfxComponent::SendRequest(const RequestNames &names, const RequestBody &body, OfxDocument &document,
                              QByteArray *answer, bool withPasswordChange)
{
    const std::optional<QByteArray> request = BuildRequest(names, body, withPasswordChange);
    // An empty result means that BuildRequest went through Fail, so m_lastCode holds the reason.
    if (!request)
        return m_lastCode;
    return Send(*request, document, answer);
}

int OfxComponent::ReadFile(const QString &path, OfxDocument &document)
{
    ClearResults();
    QFile file(path);
    const QFileInfo info(path);
    // Tested before opening, so a directory and a missing path each get their own message.
    if (!info.isFile())
        return Fail(ErrorFileUnreadable, info.exists() ? QStringLiteral("\"%1\" is not a file.").arg(path)
                                                       : QStringLiteral("The file \"%1\" does not exist.").arg(path));
    if (info.size() > kMaxFileBytes)
        return Fail(ErrorFileUnreadable, QStringLiteral("The file \"%1\" is too large to be an OFX statement.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        return Fail(ErrorFileUnreadable, QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, file.errorString()));
    // Left uninitialised because the read overwrites it; truncate below cuts off what was not
    // filled, for instance when the file shrank after its size was taken.
    QByteArray bytes(info.size(), Qt::Uninitialized);
    const qint64 read = file.read(bytes.data(), bytes.size());
    if (read < 0)
        return Fail(ErrorFileUnreadable, QStringLiteral("The file \"%1\" cannot be read: %2").arg(path, file.errorString()));
    bytes.truncate(read);
    return ReadBytes(bytes, document);
}

// Also called directly with bytes in memory, hence its own ClearResults. Empty input gets a
// message of its own instead of a parser error.
int OfxComponent::ReadBytes(const QByteArray &bytes, OfxDocument &document)
{
    ClearResults();
    if (bytes.isEmpty())
        return Fail(ErrorMalformed, QStringLiteral("The file is empty."));
    return ParseAnswer(bytes, document, false);
}

// ---------------------------------------------------------------- profile

int FIProfile::Reset()
{
    m_lastUpdate.clear();
    return OfxComponent::Reset();
}

// The two lists are filled separately and have separate counts: an index into the message sets
// says nothing about the sign-on realms.
void FIProfile::ClearResults()
{
    m_sets.clear();
    m_signOnPinChangeFirst.clear();
}

int FIProfile::GetProfile()
{
    const std::optional<QString> lastUpdate = RequestDate(m_lastUpdate, "last update date");
    if (!lastUpdate)
        return GetLastErrorCode();
    OfxDocument document;
    const RequestBody body = [&](OfxSgmlWriter &writer) {
        writer.Leaf("CLIENTROUTING", QStringLiteral("MSGSET"));
        writer.Leaf("DTPROFUP", *lastUpdate);
    };
    // A non-empty NewPassword adds the password change to this request. The setting stays after a
    // success, so the next call sends it again unless Config("NewPassword=") or Reset has emptied
    // it.
    if (const int code = SendRequest({"PROFMSGSRQV1", "PROFTRNRQ", "PROFRQ"}, body, document, nullptr,
                                     !NewPassword().isEmpty()))
        return code;
    const int wrapper = document.Find(OfxDocument::Root, "PROFTRNRS");
    if (const int code = CheckStatus(document, wrapper))
        return code;
    // Without a transaction wrapper the search starts at the root, so a bare PROFRS is accepted
    // too.
    const int profile = document.Find(wrapper < 0 ? OfxDocument::Root : wrapper, "PROFRS");
    if (profile < 0)
        return Fail(ErrorNoStatement, QStringLiteral("The answer holds no profile."));
    const int list = document.Find(profile, "MSGSETLIST");
    for (int set : document.Children(list)) {
        MessageSet entry;
        entry.name = QString::fromLatin1(document.NameOf(set));
        // Source depends on the parser having kept the original text, which ParseAnswer requests
        // for server answers only.
        entry.aggregate = QString::fromUtf8(document.Source(set));
        entry.url = document.TextOf(document.Find(set, "MSGSETCORE"), "URL").trimmed();
        m_sets.push_back(entry);
    }
    for (int realm : document.FindAll(document.Find(profile, "SIGNONINFOLIST"), document.NameId("SIGNONINFO"))) {
        const QString value = document.TextOf(realm, "CHGPINFIRST").trimmed();
        // "Y" or "y" gives 1; anything else, including a missing element, gives 0, so each realm
        // still takes one place in the list.
        m_signOnPinChangeFirst.push_back(value.compare(u"Y", Qt::CaseInsensitive) == 0 ? 1 : 0);
    }
    return Succeed();
}

QString FIProfile::MessageSetName(int index) const
{
    return TextAt(m_sets, index, &MessageSet::name);
}

QString FIProfile::MessageSetAggregate(int index) const
{
    return TextAt(m_sets, index, &MessageSet::aggregate);
}

QString FIProfile::MessageSetURL(int index) const
{
    return TextAt(m_sets, index, &MessageSet::url);
}

// An index out of range gives 0, the same as a realm that asks for no change; compare with
// SignOnRealmCount to tell them apart.
int FIProfile::SignOnPINChangeFirst(int index) const
{
    const int *value = ItemAt(m_signOnPinChangeFirst, index);
    return value ? *value : 0;
}

// ---------------------------------------------------------------- account list

int Account::Reset()
{
    m_lastUpdate.clear();
    return OfxComponent::Reset();
}

// Called by Send before the answer arrives, so GetInfo can append to the list without emptying it
// first.
void Account::ClearResults()
{
    m_accounts.clear();
}

int Account::GetInfo()
{
    const std::optional<QString> lastUpdate = RequestDate(m_lastUpdate, "last update date");
    if (!lastUpdate)
        return GetLastErrorCode();
    OfxDocument document;
    if (const int code = SendRequest({"SIGNUPMSGSRQV1", "ACCTINFOTRNRQ", "ACCTINFORQ"},
                                     [&](OfxSgmlWriter &writer) { writer.Leaf("DTACCTUP", *lastUpdate); }, document))
        return code;
    const int wrapper = document.Find(OfxDocument::Root, "ACCTINFOTRNRS");
    if (const int code = CheckStatus(document, wrapper))
        return code;
    // As with the profile, an answer without the transaction wrapper is searched from the root.
    const int info = document.Find(wrapper < 0 ? OfxDocument::Root : wrapper, "ACCTINFORS");
    if (info < 0)
        return Fail(ErrorNoStatement, QStringLiteral("The answer holds no account list."));
    for (int entry : document.FindAll(info, document.NameId("ACCTINFO"))) {
        const QString description = document.TextOf(entry, "DESC").trimmed();
        // One ACCTINFO can describe several services, and each bank, card or investment service
        // becomes a row with the same description. Rows are not merged, so an account listed twice
        // appears twice.
        for (int service : document.Children(entry)) {
            const QByteArray kind = document.NameOf(service).toUpper();
            Entry account;
            account.description = description;
            if (kind == "BANKACCTINFO") {
                const int from = document.Find(service, "BANKACCTFROM");
                account.id = document.TextOf(from, "ACCTID").trimmed();
                account.bankId = document.TextOf(from, "BANKID").trimmed();
                account.type = document.TextOf(from, "ACCTTYPE").trimmed();
            } else if (kind == "CCACCTINFO") {
                account.id = document.TextOf(document.Find(service, "CCACCTFROM"), "ACCTID").trimmed();
                // CCACCTFROM has no account type in OFX, so a fixed text stands in and callers can
                // tell cards by AccType. The bank id stays empty for cards and investment
                // accounts.
                account.type = QStringLiteral("CREDITCARD");
            } else if (kind == "INVACCTINFO") {
                account.id = document.TextOf(document.Find(service, "INVACCTFROM"), "ACCTID").trimmed();
                account.type = document.TextOf(service, "INVACCTTYPE").trimmed();
                // Keeps the type from being empty when the institution leaves out INVACCTTYPE.
                if (account.type.isEmpty())
                    account.type = QStringLiteral("INVESTMENT");
            } else {
                continue; // bill-pay and other services repeat an account listed above
            }
            m_accounts.push_back(account);
        }
    }
    return Succeed();
}

// The four getters read the same row for the same index, and the next request or failure empties
// the rows; indexes must not be kept across calls.
QString Account::AccId(int index) const
{
    return TextAt(m_accounts, index, &Entry::id);
}

QString Account::AccBankId(int index) const
{
    return TextAt(m_accounts, index, &Entry::bankId);
}

QString Account::AccDescription(int index) const
{
    return TextAt(m_accounts, index, &Entry::description);
}

QString Account::AccType(int index) const
{
    return TextAt(m_accounts, index, &Entry::type);
}

} // namespace OfxKit
