/*
 * Requests or reads bank, credit-card and investment statements and answers questions about their
 * transactions. A download, a file, or the answer or file another component already holds ends in
 * a ReadStatement, which finds the statements, checks dates and amounts and notes where each field
 * lies. Transactions hold node indexes rather than text, so the accessors decode values from the
 * shared m_document when asked. ReadStatement gathers its results in locals and stores them with
 * the document only once everything has passed, so indexes and document stay matched.
 */
#include "platform/ofxkit/OfxComponents.h"

#include "platform/ofxkit/OfxSgmlWriter.h"
#include "platform/ofxkit/OfxTransport.h"
#include "platform/ofxkit/OfxValues.h"

namespace OfxKit {

namespace {

// Indexed by m_accountType, which SetAccountType keeps within 0 to 3, so 2 is sent as MONEYMRKT. A
// change in the number of entries needs the same change in that check.
const char *const kAccountTypes[] = {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"};

// Names a transaction in an error message: by its quoted FITID, or by position when that is blank.
// The index counts from 0 and the text from 1, so index 0 reads "number 1". fitIdNode is -1 when
// the transaction has no FITID.
QString describe(const OfxDocument &document, int fitIdNode, int index)
{
    const QString fitId = document.Text(fitIdNode).trimmed();
    return fitId.isEmpty() ? QStringLiteral("number %1").arg(index + 1) : QStringLiteral("\"%1\"").arg(fitId);
}

} // namespace

// ---------------------------------------------------------------- bank and card

void StatementBase::ClearResults()
{
    // Transactions hold node indexes into m_document, so both go together. m_file is not touched
    // here; the methods that read or download drop it themselves.
    m_transactions.clear();
    m_statements.clear();
    m_document.reset();
    m_answer.clear();
    m_answerDocument.reset();
}

// Serves both bank and card, with m_card choosing the element names and WriteAccount the account
// part. The answer is stored for ReadAnswerOf only after ReadStatement has accepted it.
int StatementBase::Download()
{
    // Dropped before anything can fail, so that ReadFileOf cannot serve a file from before this
    // download.
    m_file.reset();
    const std::optional<Range> range = RequestRange();
    if (!range)
        return GetLastErrorCode();
    const RequestNames names = m_card ? RequestNames{"CREDITCARDMSGSRQV1", "CCSTMTTRNRQ", "CCSTMTRQ"}
                                      : RequestNames{"BANKMSGSRQV1", "STMTTRNRQ", "STMTRQ"};
    auto document = std::make_shared<OfxDocument>();
    QByteArray answer;
    // Holds range by reference, so it must run before this method returns.
    const RequestBody body = [&](OfxSgmlWriter &writer) {
        WriteAccount(writer);
        WriteRange(writer, *range, true);
    };
    if (const int code = SendRequest(names, body, *document, &answer))
        return code;
    if (const int code = ReadStatement(document, false))
        return code;
    m_answer = answer;
    // ReadStatement has taken its own reference in m_document, so after this move both members
    // share one parsed document.
    m_answerDocument = std::move(document);
    return 0;
}

int StatementBase::ReadAnswerOf(const StatementBase &other)
{
    if (other.m_answer.isEmpty() || !other.m_answerDocument) {
        TakeAccountId(QString());
        return Fail(ErrorNoStatement, QStringLiteral("No statement answer has been received."));
    }
    // Copied first: other may be this component itself. The answer was parsed
    // once, with the elements other declared; its document serves both kinds.
    const QByteArray answer = other.m_answer;
    const std::shared_ptr<const OfxDocument> document = other.m_answerDocument;
    const QSet<QByteArray> extraTags = other.ExtraTags();
    // The pointer copied above keeps the parsed document alive when other is this component and
    // its members are emptied here.
    ClearResults();
    m_file.reset();
    TakeAccountId(QString());
    TakeExtraTags(extraTags);
    if (const int code = ReadStatement(document, false))
        return code;
    m_answer = answer;
    m_answerDocument = document;
    return 0;
}

// The statement kinds clear their own account fields first and end here, so each level resets only
// what it holds.
int StatementReader::Reset()
{
    m_startDate.clear();
    m_endDate.clear();
    m_file.reset();
    return OfxComponent::Reset();
}

int StatementReader::ReadOFXDataFile(const QString &path)
{
    return ReadParsedFile(nullptr, &path);
}

int StatementReader::ReadOFXData(const QByteArray &bytes)
{
    return ReadParsedFile(&bytes, nullptr);
}

// Exactly one of bytes and path is given; path is dereferenced only when bytes is null.
int StatementReader::ReadParsedFile(const QByteArray *bytes, const QString *path)
{
    // Cleared before reading, so after a failed read m_file stays empty, which is how ReadFileOf
    // knows that there is nothing to take over.
    m_file.reset();
    TakeAccountId(QString());
    auto document = std::make_shared<OfxDocument>();
    if (const int code = bytes ? ReadBytes(*bytes, *document) : ReadFile(*path, *document))
        return code;
    // Kept also when the file holds no statement of this kind: another kind
    // reads it from here.
    m_file = document;
    return ReadStatement(document, true);
}

// Reads the file another component has parsed as this component's kind of statement, without
// parsing it again. When other has no document, its error is passed on if it has one.
int StatementReader::ReadFileOf(const StatementReader &other)
{
    // Copied first: other may be this component itself.
    const std::shared_ptr<const OfxDocument> document = other.m_file;
    const int otherCode = other.GetLastErrorCode();
    const QString otherError = other.GetLastError();
    ClearResults();
    m_file.reset();
    TakeAccountId(QString());
    // A file other could not read (or parse) is no statement of this kind
    // either, for the same reason.
    if (!document)
        return otherCode != 0 ? Fail(otherCode, otherError)
                              : Fail(ErrorNoStatement, QStringLiteral("No statement file has been read."));
    m_file = document;
    return ReadStatement(document, true);
}

// Fills in the period the transaction list states for itself. Without a list (-1), or when a date
// is missing or cannot be reformatted, the text stays empty and the read goes on.
void StatementReader::TakePeriod(const OfxDocument &document, int transactionList, Statement &statement) const
{
    if (transactionList < 0)
        return;
    const auto dateOf = [&](std::string_view name) {
        const int node = document.Find(transactionList, name);
        // Only the list's own dates, not those of a transaction inside it.
        if (node < 0 || document.At(transactionList).end <= node)
            return QString();
        // The list's children are in document order: those after node are
        // not looked at (a list holds every transaction of the statement).
        int child = transactionList + 1;
        // Hops from child to child by end index. In a list at 10 whose DTSTART is at 11 with end
        // 12, a DTEND at 12 is reached exactly. A date at 15 inside a transaction spanning 13 to
        // 19 is jumped over, as child goes from 13 to 20, and is not taken.
        while (child < node)
            child = document.At(child).end;
        if (child != node)
            return QString();
        return OfxValues::ReformatOfxDate(QLatin1StringView(document.RawText(node)), DateFormat())
            .value_or(QString());
    };
    statement.start = dateOf("DTSTART");
    statement.end = dateOf("DTEND");
}

// The statement aggregates of a file or answer: every one inside every
// transaction wrapper, in document order (an institution may answer for
// several accounts at once); without wrappers, the bare statements. Fails
// when a wrapper's status is not 0.
std::optional<std::vector<int>> StatementReader::FindStatements(const OfxDocument &document, const char *wrapperName,
                                                                 const char *statementName, const char *kind,
                                                                 bool fromFile)
{
    const int wrapperId = document.NameId(wrapperName);
    const int statementId = document.NameId(statementName);
    std::vector<int> statements;
    const std::vector<int> wrappers = document.FindAll(OfxDocument::Root, wrapperId);
    // Bare statements count only when there is no wrapper at all; wrappers that hold no statement
    // do not bring this search back.
    if (wrappers.empty())
        statements = document.FindAll(OfxDocument::Root, statementId);
    for (int wrapper : wrappers) {
        // One wrapper with a bad status ends the whole read, even when others hold statements. The
        // callers turn the empty result into GetLastErrorCode().
        if (CheckStatus(document, wrapper))
            return std::nullopt;
        for (int statement : document.FindAll(wrapper, statementId))
            statements.push_back(statement);
    }
    if (statements.empty()) {
        Fail(ErrorNoStatement, QStringLiteral("The %1 holds no %2 statement.")
                                   .arg(fromFile ? QStringLiteral("file") : QStringLiteral("answer"),
                                        QLatin1String(kind)));
        return std::nullopt;
    }
    return statements;
}

// Checks both dates before any request is built. The start goes first, so with two bad dates the
// start is the one reported.
std::optional<StatementReader::Range> StatementReader::RequestRange()
{
    std::optional<QString> start = RequestDate(m_startDate, "start date");
    if (!start)
        return std::nullopt;
    std::optional<QString> end = RequestDate(m_endDate, "end date");
    if (!end)
        return std::nullopt;
    return Range{std::move(*start), std::move(*end)};
}

// An empty date leaves its element out, because Leaf skips empty values. With includeTransactions
// false the INCTRAN aggregate is still written, with INCLUDE set to N.
void StatementReader::WriteRange(OfxSgmlWriter &writer, const Range &range, bool includeTransactions)
{
    writer.Open("INCTRAN");
    writer.Leaf("DTSTART", range.start);
    writer.Leaf("DTEND", range.end);
    writer.Leaf("INCLUDE", includeTransactions ? QStringLiteral("Y") : QStringLiteral("N"));
    writer.Close("INCTRAN");
}

// Reads all statements of the kind m_card selects. One transaction with a bad date or amount fails
// the whole read before the members are assigned. fromFile changes only the wording of the message
// when no statement is found.
int StatementBase::ReadStatement(const std::shared_ptr<const OfxDocument> &parsed, bool fromFile)
{
    const OfxDocument &document = *parsed;
    const std::optional<std::vector<int>> found =
        m_card ? FindStatements(document, "CCSTMTTRNRS", "CCSTMTRS", "credit-card", fromFile)
               : FindStatements(document, "STMTTRNRS", "STMTRS", "bank", fromFile);
    if (!found)
        return GetLastErrorCode();

    // Looked up once, so the loops below compare integers instead of strings for each element.
    const int idTrn = document.NameId("STMTTRN");
    const int idType = document.NameId("TRNTYPE");
    const int idPosted = document.NameId("DTPOSTED");
    const int idAmount = document.NameId("TRNAMT");
    const int idFitId = document.NameId("FITID");
    const int idCheck = document.NameId("CHECKNUM");
    const int idName = document.NameId("NAME");
    const int idMemo = document.NameId("MEMO");
    std::vector<Tx> transactions;
    // Sized first: a statement may hold hundreds of thousands.
    int transactionNodes = 0;
    // Starts at 1 to pass over the root. The count covers the whole document and may exceed what
    // the chosen statements hold, which is harmless as it only sets the capacity.
    for (int node = 1; node < document.Count(); ++node)
        transactionNodes += document.At(node).name == idTrn;
    transactions.reserve(static_cast<size_t>(transactionNodes));
    std::vector<Statement> statements;
    for (int statementNode : *found) {
        Statement statement;
        // Sought inside the statement's own account aggregate, since a transaction can name
        // another account with an ACCTID of its own.
        statement.accountId =
            document.TextOf(document.Find(statementNode, m_card ? "CCACCTFROM" : "BANKACCTFROM"), "ACCTID").trimmed();
        statement.currency = document.TextOf(statementNode, "CURDEF").trimmed().toUpper();
        TakePeriod(document, document.Find(statementNode, "BANKTRANLIST"), statement);
        // All statements share one transaction vector. Two statements of 3 and 2 transactions get
        // firstTx 0 and 3, with txCount 3 and 2.
        statement.firstTx = static_cast<int>(transactions.size());
        const int statementEnd = document.At(statementNode).end;
        for (int node = statementNode + 1; node < statementEnd; ++node) {
            if (document.At(node).name != idTrn)
                continue;
            Tx tx;
            const int end = document.At(node).end;
            // Visits descendants at every depth, so a NAME nested in an inner aggregate such as
            // PAYEE is found too.
            for (int field = node + 1; field < end; ++field) {
                const int name = document.At(field).name;
                int *slot = name == idType      ? &tx.type
                            : name == idPosted  ? &tx.posted
                            : name == idAmount  ? &tx.amount
                            : name == idFitId   ? &tx.fitId
                            : name == idCheck   ? &tx.checkNumber
                            : name == idName    ? &tx.name
                            : name == idMemo    ? &tx.memo
                                                : nullptr;
                // A filled slot is kept, so the first element with a name wins and later ones are
                // passed over.
                if (slot && *slot < 0)
                    *slot = field;
            }
            const int index = static_cast<int>(transactions.size());
            // The test for -1 comes first, so RawText is asked only for an element that exists.
            // From here on a stored transaction has a date and an amount.
            if (tx.posted < 0 || !OfxValues::IsOfxDate(QLatin1StringView(document.RawText(tx.posted))))
                return Fail(ErrorBadValue, QStringLiteral("Transaction %1 has no valid posting date (\"%2\").")
                                               .arg(describe(document, tx.fitId, index), document.Text(tx.posted)));
            if (tx.amount < 0 || !OfxValues::IsAmount(QLatin1StringView(document.RawText(tx.amount))))
                return Fail(ErrorBadValue, QStringLiteral("The amount \"%1\" of transaction %2 is not a number.")
                                               .arg(document.Text(tx.amount), describe(document, tx.fitId, index)));
            transactions.push_back(tx);
            // Passes over the fields just read: for a transaction at 20 with end 28, node becomes
            // 27 and the loop's increment continues at 28.
            node = end - 1;
        }
        statement.txCount = static_cast<int>(transactions.size()) - statement.firstTx;
        statements.push_back(statement);
    }
    // Taken before the vector is moved away. front() exists because FindStatements fails rather
    // than return an empty list.
    const QString firstAccountId = statements.front().accountId;
    m_document = parsed;
    m_transactions = std::move(transactions);
    m_statements = std::move(statements);
    TakeAccountId(firstAccountId);
    return Succeed();
}

// As in the accessors below, the text is decoded at each call. Only date and amount are certain to
// be present; type, name, memo, FITID and check number may be -1.
QString StatementBase::TxTypeDescription(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? OfxValues::TypeDescription(m_document->Text(tx->type)) : QString();
}

QString StatementBase::TxDatePosted(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    if (!tx)
        return {};
    // Formatted at each call with the DateFormat() of that moment, whereas a statement's period
    // keeps the format in force when it was read.
    return OfxValues::ReformatOfxDate(QLatin1StringView(m_document->RawText(tx->posted)), DateFormat())
        .value_or(QString());
}

QString StatementBase::TxPayeeName(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? m_document->Text(tx->name).trimmed() : QString();
}

QString StatementBase::TxAmount(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? OfxValues::NormalizeAmount(QLatin1StringView(m_document->RawText(tx->amount))).value_or(QString())
              : QString();
}

QString StatementBase::TxMemo(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? m_document->Text(tx->memo).trimmed() : QString();
}

QString StatementBase::TxFITID(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? m_document->Text(tx->fitId).trimmed() : QString();
}

// Lets a caller take a value's bytes without decoding. A missing transaction gives an empty view,
// which is a result; nullopt means that the value needs decoding, and the matching text accessor
// has to be used. The view borrows the document's bytes, so it must not outlive the document.
std::optional<QByteArrayView> StatementBase::TxPlainText(int index, TextField field) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    if (!tx)
        return QByteArrayView();
    switch (field) {
    case TextField::PayeeName: return m_document->PlainText(tx->name);
    case TextField::Memo: return m_document->PlainText(tx->memo);
    case TextField::FitId: return m_document->PlainText(tx->fitId);
    case TextField::CheckNumber: return m_document->PlainText(tx->checkNumber);
    }
    return std::nullopt;
}

int BankStatement::Reset()
{
    m_accountId.clear();
    m_bankId.clear();
    // Back to the first entry of kAccountTypes, CHECKING.
    m_accountType = 0;
    return StatementReader::Reset();
}

// A value outside 0 to 3 leaves the old type in place. WriteAccount indexes kAccountTypes without
// a check of its own and relies on this one.
bool BankStatement::SetAccountType(int value)
{
    if (value < 0 || value > 3)
        return false;
    m_accountType = value;
    return true;
}

int BankStatement::GetStatement()
{
    return Download();
}

// An empty bank or account id is not refused here: Leaf leaves the element out of the request. The
// elements stand in the order OFX sets for this aggregate.
void BankStatement::WriteAccount(OfxSgmlWriter &writer)
{
    writer.Open("BANKACCTFROM");
    writer.Leaf("BANKID", m_bankId);
    writer.Leaf("ACCTID", m_accountId);
    writer.Leaf("ACCTTYPE", QString::fromLatin1(kAccountTypes[m_accountType]));
    writer.Close("BANKACCTFROM");
}

QString BankStatement::TxCheckNumber(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? m_document->Text(tx->checkNumber).trimmed() : QString();
}

int CCStatement::Reset()
{
    m_cardNumber.clear();
    return StatementReader::Reset();
}

int CCStatement::GetStatement()
{
    return Download();
}

// A card is identified by its number alone, sent as ACCTID without a bank id or an account type.
void CCStatement::WriteAccount(OfxSgmlWriter &writer)
{
    writer.Open("CCACCTFROM");
    writer.Leaf("ACCTID", m_cardNumber);
    writer.Close("CCACCTFROM");
}

// ---------------------------------------------------------------- investments

int InvStatement::Reset()
{
    m_accountId.clear();
    m_brokerId.clear();
    // After a reset the request carries INCLUDE N for transactions until this is set again.
    m_includeTransactions = false;
    return StatementReader::Reset();
}

void InvStatement::ClearResults()
{
    m_transactions.clear();
    m_statements.clear();
    m_securities.clear();
    m_document.reset();
}

// Asks for positions and balances in every case, and for transactions only when
// m_includeTransactions is set. Unlike Download it stores no answer for another component to read.
int InvStatement::GetStatement()
{
    m_file.reset();
    const std::optional<Range> range = RequestRange();
    if (!range)
        return GetLastErrorCode();
    auto document = std::make_shared<OfxDocument>();
    const RequestBody body = [&](OfxSgmlWriter &writer) {
        writer.Open("INVACCTFROM");
        writer.Leaf("BROKERID", m_brokerId);
        writer.Leaf("ACCTID", m_accountId);
        writer.Close("INVACCTFROM");
        WriteRange(writer, *range, m_includeTransactions);
        writer.Leaf("INCOO", QStringLiteral("N"));
        writer.Open("INCPOS");
        writer.Leaf("INCLUDE", QStringLiteral("Y"));
        writer.Close("INCPOS");
        writer.Leaf("INCBAL", QStringLiteral("Y"));
    };
    if (const int code = SendRequest({"INVSTMTMSGSRQV1", "INVSTMTTRNRQ", "INVSTMTRQ"}, body, *document))
        return code;
    return ReadStatement(document, false);
}

// Works as the bank version does, with two differences: the kind of a transaction comes from the
// name of its aggregate, and the security list is read as well. Members are assigned only after
// every check has passed.
int InvStatement::ReadStatement(const std::shared_ptr<const OfxDocument> &parsed, bool fromFile)
{
    const OfxDocument &document = *parsed;
    const std::optional<std::vector<int>> found =
        FindStatements(document, "INVSTMTTRNRS", "INVSTMTRS", "investment", fromFile);
    if (!found)
        return GetLastErrorCode();

    // Pairs an element name with the Tx member that takes its node index. DTTRADE and DTPOSTED
    // share a slot, as do TOTAL and TRNAMT, because cash movements in an investment account use
    // the bank names. Where both occur, document order decides, not the order of this table.
    const struct
    {
        const char *name;
        int Tx::*slot;
    } fields[] = {
        {"DTTRADE", &Tx::date},         {"DTPOSTED", &Tx::date},      {"TOTAL", &Tx::total},
        {"TRNAMT", &Tx::total},         {"UNITS", &Tx::units},        {"UNITPRICE", &Tx::unitPrice},
        {"MEMO", &Tx::memo},            {"UNIQUEID", &Tx::securityId}, {"FITID", &Tx::fitId},
        {"SUBACCTSEC", &Tx::subAccountSec}, {"SUBACCTFUND", &Tx::subAccountFund},
    };
    // Runs parallel to fields: the id at position f belongs to the name and slot at f.
    std::vector<int> fieldIds;
    for (const auto &f : fields)
        fieldIds.push_back(document.NameId(f.name));
    std::vector<Tx> transactions;
    std::vector<Statement> statements;
    for (int statementNode : *found) {
        Statement statement;
        statement.accountId = document.TextOf(document.Find(statementNode, "INVACCTFROM"), "ACCTID").trimmed();
        statement.currency = document.TextOf(statementNode, "CURDEF").trimmed().toUpper();
        TakePeriod(document, document.Find(statementNode, "INVTRANLIST"), statement);
        statement.firstTx = static_cast<int>(transactions.size());
        for (int item : document.Children(document.Find(statementNode, "INVTRANLIST"))) {
            // NameOf may give the name as the file spells it, so it is put in upper case before
            // the lookup.
            const int code = OfxValues::InvestmentTypeCode(document.NameOf(item).toUpper());
            if (code < 0)
                continue; // DTSTART, DTEND and elements of other programs
            Tx tx;
            tx.type = code;
            const int end = document.At(item).end;
            // Goes through all depths, because OFX nests an investment transaction's fields in
            // inner aggregates such as INVTRAN and SECID.
            for (int field = item + 1; field < end; ++field)
                for (size_t f = 0; f < fieldIds.size(); ++f)
                    if (document.At(field).name == fieldIds[f] && tx.*(fields[f].slot) < 0)
                        tx.*(fields[f].slot) = field;
            const int index = static_cast<int>(transactions.size());
            if (tx.date < 0 || !OfxValues::IsOfxDate(QLatin1StringView(document.RawText(tx.date))))
                return Fail(ErrorBadValue, QStringLiteral("Investment transaction %1 has no valid trade date (\"%2\").")
                                               .arg(describe(document, tx.fitId, index), document.Text(tx.date)));
            // Total, units and unit price are optional, so only those present are checked; a
            // missing one is later reported as "0" by Number.
            for (int number : {tx.total, tx.units, tx.unitPrice})
                if (number >= 0 && !OfxValues::IsAmount(QLatin1StringView(document.RawText(number))))
                    return Fail(ErrorBadValue,
                                QStringLiteral("The amount \"%1\" of investment transaction %2 is not a number.")
                                    .arg(document.Text(number), describe(document, tx.fitId, index)));
            transactions.push_back(tx);
        }
        statement.txCount = static_cast<int>(transactions.size()) - statement.firstTx;
        statements.push_back(statement);
    }
    std::vector<Security> securities;
    // The list stands beside the statements, not inside one, so it is sought from the root and its
    // securities serve all statements read.
    for (int info : document.Children(document.Find(OfxDocument::Root, "SECLIST"))) {
        const int secInfo = document.Find(info, "SECINFO");
        Security security;
        // Taken without trimming, just as TxSecurityId does it, so the two texts agree for the
        // same security.
        security.id = document.TextOf(document.Find(secInfo, "SECID"), "UNIQUEID");
        security.ticker = document.TextOf(secInfo, "TICKER").trimmed();
        securities.push_back(security);
    }
    const QString firstAccountId = statements.front().accountId;
    m_document = parsed;
    m_transactions = std::move(transactions);
    m_statements = std::move(statements);
    m_securities = std::move(securities);
    TakeAccountId(firstAccountId);
    return Succeed();
}

// Tells a missing element from a missing transaction: a transaction without UNITS gives "0", while
// the callers return an empty text when there is no transaction at the index.
QString InvStatement::Number(int node) const
{
    if (node < 0)
        return QStringLiteral("0");
    return OfxValues::NormalizeAmount(QLatin1StringView(m_document->RawText(node))).value_or(QString());
}

int InvStatement::TxType(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? tx->type : 0;
}

QString InvStatement::TxDate(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    if (!tx)
        return {};
    return OfxValues::ReformatOfxDate(QLatin1StringView(m_document->RawText(tx->date)), DateFormat())
        .value_or(QString());
}

QString InvStatement::TxTotal(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? Number(tx->total) : QString();
}

QString InvStatement::TxUnits(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? Number(tx->units) : QString();
}

QString InvStatement::TxUnitPrice(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? Number(tx->unitPrice) : QString();
}

QString InvStatement::TxMemo(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? m_document->Text(tx->memo).trimmed() : QString();
}

QString InvStatement::TxSecurityId(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? m_document->Text(tx->securityId) : QString();
}

QString InvStatement::TxFITID(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? m_document->Text(tx->fitId).trimmed() : QString();
}

QString InvStatement::TxSubAccountSec(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? m_document->Text(tx->subAccountSec) : QString();
}

QString InvStatement::TxSubAccountFund(int index) const
{
    const Tx *tx = ItemAt(m_transactions, index);
    return tx ? m_document->Text(tx->subAccountFund) : QString();
}

// Securities were decoded while reading, so this and SecTicker do not go back to the document.
QString InvStatement::SecSecurityId(int index) const
{
    return TextAt(m_securities, index, &Security::id);
}

QString InvStatement::SecTicker(int index) const
{
    return TextAt(m_securities, index, &Security::ticker);
}

// ---------------------------------------------------------------- statements

int StatementReader::StatementCount() const
{
    return static_cast<int>(m_statements.size());
}

QString StatementReader::StatementAccountId(int index) const
{
    return TextAt(m_statements, index, &Statement::accountId);
}

QString StatementReader::StatementCurrency(int index) const
{
    return TextAt(m_statements, index, &Statement::currency);
}

// Together with StatementTxCount this gives the indexes for the Tx accessors: a first of 3 and a
// count of 2 mean transactions 3 and 4. Without such a statement both give 0, an empty range.
int StatementReader::StatementFirstTx(int index) const
{
    const Statement *statement = ItemAt(m_statements, index);
    return statement ? statement->firstTx : 0;
}

int StatementReader::StatementTxCount(int index) const
{
    const Statement *statement = ItemAt(m_statements, index);
    return statement ? statement->txCount : 0;
}

// The text TakePeriod stored while reading; a later change of date format does not alter it.
QString StatementReader::StatementStartDate(int index) const
{
    return TextAt(m_statements, index, &Statement::start);
}

QString StatementReader::StatementEndDate(int index) const
{
    return TextAt(m_statements, index, &Statement::end);
}

} // namespace OfxKit
