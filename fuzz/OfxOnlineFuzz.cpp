// The answers the OFX kit parses online: the profile, the account list, the
// bank, card and investment statements and bill pay (payment, payee and
// their synchronisations). A stand-in transport hands the kit the input as
// the server's answer. Options line: "#online op=profile" with op one of
// profile, accounts, bank, card, investment, pay, modify, cancel,
// sync-payments, sync-payees, add-payee, modify-payee, delete-payee.

#include "FuzzSupport.h"
#include "OfxWalk.h"

#include "platform/ofxkit/OfxComponents.h"
#include "platform/ofxkit/OfxTransport.h"

using FuzzSupport::Check;
using namespace OfxKit;

namespace {

QByteArray g_answer;
// Counted up by the transport and set back to 0 for each input, so the check at the end sees one
// operation only.
int g_exchanges = 0;

// Fills in the sign-on values before a request is made. They are made up, and the host lies under
// the reserved .invalid domain, which never resolves.
void signOn(OfxComponent &component)
{
    component.SetOFXUser(QStringLiteral("demo"));
    component.SetOFXPassword(QStringLiteral("secret-pass"));
    component.SetFIUrl(QStringLiteral("https://bank.invalid/ofx"));
    component.SetFIId(QStringLiteral("1234"));
    component.SetFIOrganization(QStringLiteral("TESTBANK"));
    component.SetOFXAppId(QStringLiteral("QWIN"));
    component.SetOFXAppVersion(QStringLiteral("2100"));
}

// A failure leaves its reason and no results behind.
void checkOutcome(int code, const OfxComponent &component)
{
    // Only the reason is checked here. Callers that also expect empty lists after a failure check
    // those themselves, since each component has different ones.
    if (code != 0)
        Check(!component.GetLastError().isEmpty(), "a failed request says why");
}

void profile()
{
    FIProfile profile;
    signOn(profile);
    profile.SetLastUpdate(QStringLiteral("01/01/1990"));
    const int code = profile.GetProfile();
    checkOutcome(code, profile);
    if (code != 0)
        Check(profile.MessageSetCount() == 0, "a failed profile holds no message sets");
    // Runs one index past both ends: with two message sets it asks for -1, 0, 1 and 2, where -1
    // and 2 name nothing. After a failure the count is 0 and it still asks for -1 and 0.
    for (int i = -1; i <= profile.MessageSetCount(); ++i) {
        profile.MessageSetName(i);
        profile.MessageSetAggregate(i);
        profile.MessageSetURL(i);
    }
    // The sign-on realms have a count of their own, so they need a separate loop.
    for (int i = -1; i <= profile.SignOnRealmCount(); ++i)
        profile.SignOnPINChangeFirst(i);
}

void accounts()
{
    Account account;
    signOn(account);
    account.SetLastUpdate(QStringLiteral("01/01/1990"));
    const int code = account.GetInfo();
    checkOutcome(code, account);
    if (code != 0)
        Check(account.AccCount() == 0, "a failed account list holds no accounts");
    for (int i = -1; i <= account.AccCount(); ++i) {
        account.AccId(i);
        account.AccBankId(i);
        account.AccDescription(i);
        account.AccType(i);
    }
}

// Shared by the bank and card statements. The request is made in the caller's argument list, so
// the answer is already in the statement when this body starts.
template <typename Statement>
void walkStatement(Statement &statement, int code)
{
    checkOutcome(code, statement);
    if (code != 0)
        Check(statement.TxCount() == 0, "a failed statement holds no transactions");
    // Walked after a failure too, so the accessors are also tried on an empty statement.
    OfxWalk::Transactions(statement);
}

void bank()
{
    BankStatement statement;
    signOn(statement);
    statement.SetAccountId(QStringLiteral("100011112222"));
    statement.SetBankId(QStringLiteral("021000021"));
    statement.SetStartDate(QStringLiteral("01/01/2024"));
    statement.SetEndDate(QStringLiteral("01/31/2024"));
    walkStatement(statement, statement.GetStatement());
    // The check number is read only for bank statements, so it stays out of the shared walk.
    // Unlike that walk, this loop keeps to valid indexes.
    for (int i = 0; i < statement.TxCount(); ++i)
        statement.TxCheckNumber(i);
}

void card()
{
    CCStatement statement;
    signOn(statement);
    statement.SetCardNumber(QStringLiteral("4111222233334444"));
    statement.SetStartDate(QStringLiteral("01/01/2024"));
    walkStatement(statement, statement.GetStatement());
}

void investment()
{
    InvStatement statement;
    signOn(statement);
    statement.SetAccountId(QStringLiteral("INV-5555"));
    statement.SetBrokerId(QStringLiteral("broker.example.com"));
    // Asks for the transactions along with the rest of the statement, which gives the walk below a
    // list to go through.
    statement.SetIncludeTransactions(true);
    statement.SetStartDate(QStringLiteral("01/01/2024"));
    const int code = statement.GetStatement();
    checkOutcome(code, statement);
    // Both lists must be empty after a failure, which is why this does not go through
    // walkStatement.
    if (code != 0)
        Check(statement.TxCount() == 0 && statement.SecCount() == 0, "a failed statement holds nothing");
    OfxWalk::Investments(statement);
}

// Runs one bill pay operation on a component filled with the same payment and payee each time,
// whether or not the operation uses every field. The results of all operations are then read, so
// those left empty by the chosen one are covered as well.
void billPay(const QString &op)
{
    BillPayment pay;
    signOn(pay);
    pay.SetPaymentFromAccountId(QStringLiteral("100011112222"));
    pay.SetPaymentFromBankId(QStringLiteral("021000021"));
    pay.SetPayeeName(QStringLiteral("City Power"));
    pay.SetPayeeAddr1(QStringLiteral("1 Main St"));
    pay.SetPayeeCity(QStringLiteral("Springfield"));
    pay.SetPayeeState(QStringLiteral("IL"));
    pay.SetPayeePostalCode(QStringLiteral("62701"));
    pay.SetPayeePhone(QStringLiteral("555-0100"));
    pay.SetPayeeAccount(QStringLiteral("778899"));
    pay.SetPaymentAmount(QStringLiteral("125.40"));
    pay.SetPaymentDateDue(QStringLiteral("02/15/2024"));
    pay.SetPaymentMemo(QStringLiteral("February"));
    int code = 0;
    if (op == QLatin1String("pay")) {
        code = pay.PayBill();
    } else if (op == QLatin1String("modify")) {
        code = pay.ModifyPayment(QStringLiteral("P-1"));
    } else if (op == QLatin1String("cancel")) {
        code = pay.CancelPayment(QStringLiteral("P-1"));
    } else if (op == QLatin1String("sync-payments")) {
        const QString token = pay.SynchronizePayments(QStringLiteral("0"));
        // The synchronisations answer with a token in place of a code. An empty token stands for
        // failure, and the code is then fetched from the component so that checkOutcome can treat
        // all operations alike. An empty token with error code 0 passes as a success.
        code = token.isEmpty() ? pay.GetLastErrorCode() : 0;
    } else if (op == QLatin1String("sync-payees")) {
        const QString token = pay.SynchronizePayees(QStringLiteral("0"));
        code = token.isEmpty() ? pay.GetLastErrorCode() : 0;
    } else if (op == QLatin1String("add-payee")) {
        code = pay.AddPayee();
    } else if (op == QLatin1String("modify-payee")) {
        code = pay.ModifyPayee(QStringLiteral("L-1"));
    } else {
        // Takes "delete-payee" and every word not matched before it. An input with "op=xyz" ends
        // up here as well, so a mutated options line still exercises a request.
        code = pay.DeletePayee(QStringLiteral("L-1"));
    }
    checkOutcome(code, pay);
    pay.PaymentId();
    pay.PayeeListId();
    // No check asks for empty lists after a failed bill pay request. The loops just read whatever
    // the counts report, and one index beyond each end.
    for (int i = -1; i <= pay.SyncPaymentCount(); ++i) {
        pay.SyncPaymentId(i);
        pay.SyncPaymentPayeeListId(i);
        pay.SyncPaymentPayeeAccount(i);
        pay.SyncPaymentAmount(i);
        pay.SyncPaymentDateDue(i);
        pay.SyncPaymentMemo(i);
        pay.SyncPaymentStatus(i);
    }
    for (int i = -1; i <= pay.SyncPayeeCount(); ++i) {
        pay.SyncPayeeListId(i);
        pay.SyncPayeeName(i);
        pay.SyncPayeeAddr1(i);
        pay.SyncPayeeAddr2(i);
        pay.SyncPayeeAddr3(i);
        pay.SyncPayeeCity(i);
        pay.SyncPayeeState(i);
        pay.SyncPayeePostalCode(i);
        pay.SyncPayeeCountry(i);
        pay.SyncPayeePhone(i);
    }
}

} // namespace

// libFuzzer calls this once before the first input, so the transport is in place for the whole run
// and no request leaves the process.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The address and the request are ignored: whatever the kit sends, it gets the current input
    // as the body. The other members of the exchange keep their defaults.
    TestHooks::SetTransport([](const QString &, const QByteArray &) {
        ++g_exchanges;
        Exchange exchange;
        exchange.body = g_answer;
        return exchange;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [options, bytes] = FuzzSupport::SplitOptions(FuzzSupport::Bytes(data, size), "online");
    // Both globals are set before the dispatch below, as the operation sends its request from
    // within these calls.
    g_answer = bytes;
    g_exchanges = 0;
    // Without an op the input is taken as a bank statement's answer. A word that is none of the
    // five below goes on to billPay, which sorts out the rest.
    const QString op = FuzzSupport::Option(options, QStringLiteral("op"), QStringLiteral("bank"));
    if (op == QLatin1String("profile"))
        profile();
    else if (op == QLatin1String("accounts"))
        accounts();
    else if (op == QLatin1String("card"))
        card();
    else if (op == QLatin1String("investment"))
        investment();
    else if (op == QLatin1String("bank"))
        bank();
    else
        billPay(op);
    // An upper limit, not an exact count: an operation that fails before sending makes no
    // exchange. A second one would mean the kit repeated a request, which for a payment could
    // matter.
    Check(g_exchanges <= 1, "one request, one exchange");
    return 0;
}
