// The Direct Connect set-up's requests against the test bank: the institution
// list, the profile (with the password change it may demand) and the list of
// the user's accounts.

#include "online/FinancialInstitutions.h"
#include "online/InstitutionRequests.h"

#include "OfxTestBank.h"
#include "bridge/ReRIrar.h"
#include "platform/ofxkit/OfxTransport.h"
#include "support/ScriptedInteraction.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace OfxImport;

QString hostOf(const QString &url)
{
    const QUrl u(url);
    return QStringLiteral("%1:%2").arg(u.host()).arg(u.port());
}

// Each test gets its own bank object, which stands idle until the test calls Start, with options
// that shape the bank's answers. The institution list and its host are not members but state
// shared by the whole process, hence the resets around every test.
class InstitutionRequestsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A failed ASSERT leaves this function at once, so the authority is trusted only after the
        // certificates have been made.
        ASSERT_TRUE(OfxTestBank::MakeCertificates());
        OfxTestBank::TrustTestAuthority();
    }
    // A list still held from an earlier test would answer GetFiCount without any request, so each
    // test starts with none.
    void SetUp() override { ResetFinancialInstitutions(); }
    void TearDown() override
    {
        SetInstitutionListHost(QString());
        ResetFinancialInstitutions();
    }

    // Sends the profile request with fixed sign-on data to the bank's address, so the bank has to
    // be started first. An empty newPassword asks for the profile alone; a filled one sends the
    // password change along with it.
    bool profile(FiProfileAnswer &answer, const QString &password = QStringLiteral("secret-pass"),
                 const QString &newPassword = QString())
    {
        return ImportFiProfile(QStringLiteral("demo"), password, QStringLiteral("TESTBANK"), QStringLiteral("1234"),
                               m_bank.Url(), answer, newPassword);
    }

    ScopedScriptedInteraction user;
    OfxTestBank m_bank;
};

TEST(FinancialInstitutionList, LinesAfterTheFirstAreEntriesWhateverTheLineEnds)
{
    // The first line is dropped as the heading whatever it says. "\r\n" has to count as one line
    // end: taken as two, "A\r\nB" would yield an empty entry between A and B. A body with a
    // heading only, or with nothing, gives an empty list.
    const struct
    {
        const char *body;
        QStringList entries;
    } cases[] = {
        {"Heading\nBank A\tORGA\t12\t\thttps://a.example/ofx\n", {QStringLiteral("Bank A\tORGA\t12\t\thttps://a.example/ofx")}},
        // The last line counts also without a final line end.
        {"Heading\nBank A\tORGA\t12\t\thttps://a.example/ofx", {QStringLiteral("Bank A\tORGA\t12\t\thttps://a.example/ofx")}},
        {"Heading\r\nA\r\nB\r\n", {QStringLiteral("A"), QStringLiteral("B")}},
        {"Heading\rA\rB", {QStringLiteral("A"), QStringLiteral("B")}},
        {"Heading\n", {}},
        {"Heading", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(ParseFinancialInstitutionList(QByteArray(c.body)), c.entries);
    }
}

TEST(FinancialInstitutionList, ListAddressIsHttpsOnTheConfiguredHost)
{
    EXPECT_EQ(InstitutionListUrl(QString()), QString());
    EXPECT_EQ(InstitutionListUrl(QStringLiteral("updates.example.org")),
              QStringLiteral("https://updates.example.org/autoupdate/financial-institutions.txt"));
    EXPECT_EQ(InstitutionListUrl(QStringLiteral("https://127.0.0.1:4443")),
              QStringLiteral("https://127.0.0.1:4443/autoupdate/financial-institutions.txt"));
    // An explicit http address is refused with an empty result, not turned into https.
    EXPECT_EQ(InstitutionListUrl(QStringLiteral("http://updates.example.org")), QString());
}

TEST_F(InstitutionRequestsTest, ListComesFromTheHostOnceAndFieldsAreReadByPosition)
{
    ASSERT_TRUE(m_bank.Start());
    SetInstitutionListHost(hostOf(m_bank.Url()));
    ASSERT_EQ(GetFiCount(), 1);
    EXPECT_EQ(LastFiListProblem(), FiListProblem::None);
    EXPECT_EQ(GetFiName(0), QStringLiteral("Coinquill Test Bank"));
    EXPECT_EQ(GetFiOrg(0), QStringLiteral("TESTBANK"));
    EXPECT_EQ(GetFiId(0), QStringLiteral("1234"));
    EXPECT_EQ(GetFiBrokerId(0), QStringLiteral("broker.example.com"));
    EXPECT_EQ(GetFiUrl(0), m_bank.Url());
    // With one entry of five fields the valid pairs run from (0, 0) to (0, 4). The first two pairs
    // miss the entry on either side, the last two miss the field, and each must read as an empty
    // string.
    for (const auto &[index, field] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 5}})
        EXPECT_EQ(GetFiField(index, field), QString()) << index << "," << field;

    // Once held, the list is not asked for again, even with the host gone.
    m_bank.Stop();
    EXPECT_EQ(GetFiCount(), 1);
}

TEST_F(InstitutionRequestsTest, NoHostGivesAnEmptyListThatSaysWhy)
{
    SetInstitutionListHost(QString());
    EXPECT_EQ(GetFiCount(), 0);
    EXPECT_EQ(LastFiListProblem(), FiListProblem::NotConfigured);
    EXPECT_EQ(GetFiName(0), QString());
    // A missing host is told through LastFiListProblem alone; the user is shown no error for it.
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(InstitutionRequestsTest, UnreachableHostFailsWithinTheTimeOutAndALaterCallTriesAgain)
{
    // A port that nobody listens on.
    QTcpServer probe;
    // With no port given, listen() takes a free one from the system. Closing the probe then leaves
    // a port number at which a connection finds no listener.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    SetInstitutionListHost(QStringLiteral("127.0.0.1:%1").arg(port));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(GetFiCount(), 0);
    // The limit is in milliseconds and spans the whole attempt made by GetFiCount.
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_EQ(LastFiListProblem(), FiListProblem::Unreachable);

    ASSERT_TRUE(m_bank.Start());
    SetInstitutionListHost(hostOf(m_bank.Url()));
    // The failed attempt must not be held as an empty list: once a reachable host is set, the
    // count goes out again and finds the bank's one entry.
    EXPECT_EQ(GetFiCount(), 1);
}

TEST_F(InstitutionRequestsTest, ServedListWithoutFinalLineEndKeepsItsLastEntry)
{
    QTemporaryFile list;
    ASSERT_TRUE(list.open());
    // The two tabs after "1" keep the broker column present but empty, so the address of the first
    // entry stays in fifth place. No line end follows the second entry.
    list.write("Name\tFIORG\tFID\tBroker\tURL\r\nFirst\tO1\t1\t\thttps://one.example/ofx\r\nSecond\tO2\t2\tb\thttp://two.example/ofx");
    // Closing writes the buffered text to disk before the bank is started on it. The file itself
    // remains until the QTemporaryFile goes out of scope.
    list.close();
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--fi-list"), list.fileName()}));
    SetInstitutionListHost(QStringLiteral("https://") + hostOf(m_bank.Url()));
    ASSERT_EQ(GetFiCount(), 2);
    EXPECT_EQ(GetFiName(1), QStringLiteral("Second"));
    EXPECT_EQ(GetFiUrl(1), QStringLiteral("http://two.example/ofx"));
}

TEST_F(InstitutionRequestsTest, ProfileGivesTheServiceAddressesAndTheAccountList)
{
    ASSERT_TRUE(m_bank.Start());
    FiProfileAnswer answer;
    ASSERT_TRUE(profile(answer));
    EXPECT_FALSE(answer.passwordChangeFirst);
    EXPECT_TRUE(answer.accountListAvailable);
    for (const QString &url : {answer.signUpUrl, answer.bankUrl, answer.creditCardUrl, answer.investmentUrl,
                               answer.billPayUrl})
        EXPECT_EQ(url, m_bank.Url());
    // Taken before the account request goes out, so the checks below look at the profile exchange.
    const QByteArray sent = m_bank.Received();
    EXPECT_TRUE(sent.contains("<PROFRQ>")) << sent.constData();
    // In OFX this date tells the server how old the client's profile is. One as early as 1990
    // makes the server's profile count as newer, so that it is sent in full.
    EXPECT_TRUE(sent.contains("<DTPROFUP>19900101")) << sent.constData();
    EXPECT_FALSE(sent.contains("PINCHRQ"));

    // The list starts with an entry of its own to show that accounts are appended: 1 kept and 4
    // from the bank make 5, and the bank's first account stands at index 1.
    QList<OfxAccount> accounts{OfxAccount{QStringLiteral("kept"), {}, {}, {}}};
    ASSERT_TRUE(ImportAccountInfo(QStringLiteral("demo"), QStringLiteral("secret-pass"), QStringLiteral("TESTBANK"),
                                  QStringLiteral("1234"), answer.signUpUrl, accounts));
    ASSERT_EQ(accounts.size(), 5);
    EXPECT_EQ(accounts[0].accountnumber, QStringLiteral("kept"));
    EXPECT_EQ(accounts[1].accountnumber, QStringLiteral("100011112222"));
    EXPECT_EQ(accounts[1].routingnumber, QStringLiteral("021000021"));
    EXPECT_EQ(accounts[1].bankAccountType, QStringLiteral("CHECKING"));
    EXPECT_EQ(accounts[1].name, QStringLiteral("Everyday Checking"));
    EXPECT_EQ(accounts[3].accountnumber, QStringLiteral("4111222233334444"));
    // A credit card account has no routing number, and its type is set to CREDITCARD where a bank
    // account has a kind such as CHECKING.
    EXPECT_EQ(accounts[3].routingnumber, QString());
    EXPECT_EQ(accounts[3].bankAccountType, QStringLiteral("CREDITCARD"));
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(InstitutionRequestsTest, DemandedPasswordChangeIsSentWithTheProfileAndTheNewPasswordWorks)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--chgpinfirst")}));
    FiProfileAnswer answer;
    // The demand for a new password is not a failure: the call returns true and reports it in
    // passwordChangeFirst. The second call signs on with the old password and carries the new one.
    ASSERT_TRUE(profile(answer));
    EXPECT_TRUE(answer.passwordChangeFirst);

    FiProfileAnswer changed;
    ASSERT_TRUE(profile(changed, QStringLiteral("secret-pass"), QStringLiteral("new-pass-1")));
    EXPECT_TRUE(m_bank.Received().contains("<PINCHRQ>"));
    EXPECT_FALSE(changed.passwordChangeFirst);

    // The bank now knows only the new password.
    FiProfileAnswer after;
    EXPECT_TRUE(profile(after, QStringLiteral("new-pass-1")));
    EXPECT_FALSE(profile(after, QStringLiteral("secret-pass")));
}

// An answer with an aggregate left open is asked for again with the element
// declared. Whatever the component's settings became in between, the
// repetition goes out as the first attempt did.
TEST_F(InstitutionRequestsTest, RepetitionAfterAnUnbalancedTagSendsTheSettingsAgain)
{
    // Both answers start with this header block, the blank line that ends it, and a successful
    // sign-on. OFX is left open here and closed by each case. Value elements such as CODE need no
    // end tag in SGML; the fault lies in an aggregate left open, MSGSETLIST in the first case and
    // ACCTINFO in the second.
    const QByteArray header = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
                              "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>"
                              "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240210120000"
                              "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>";
    const struct
    {
        const char *name;
        const char *(*config)(const char *);
        QByteArray answer;
        const char *dateElement;
        std::function<bool()> run;
    } cases[] = {
        {"profile", FiProfile_Config,
         header + "<PROFMSGSRSV1><PROFTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><PROFRS><MSGSETLIST>"
                  "<SIGNONMSGSET><SIGNONMSGSETV1><MSGSETCORE><VER>1</MSGSETCORE></SIGNONMSGSETV1></SIGNONMSGSET>"
                  "</PROFRS></PROFTRNRS></PROFMSGSRSV1></OFX>",
         "<DTPROFUP>",
         [] {
             FiProfileAnswer answer;
             return ImportFiProfile(QStringLiteral("demo"), QStringLiteral("secret-pass"), QStringLiteral("TESTBANK"),
                                    QStringLiteral("1234"), QStringLiteral("https://bank.example/ofx"), answer,
                                    QString());
         }},
        {"account information", Account_Config,
         header + "<SIGNUPMSGSRSV1><ACCTINFOTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><ACCTINFORS>"
                  "<DTACCTUP>20240210<ACCTINFO><DESC>Checking</ACCTINFORS></ACCTINFOTRNRS></SIGNUPMSGSRSV1></OFX>",
         "<DTACCTUP>",
         [] {
             QList<OfxAccount> accounts;
             return ImportAccountInfo(QStringLiteral("demo"), QStringLiteral("secret-pass"),
                                      QStringLiteral("TESTBANK"), QStringLiteral("1234"),
                                      QStringLiteral("https://bank.example/ofx"), accounts);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QByteArray> requests;
        // The hook takes the place of the network, so bank.example is not contacted and the bank
        // is not started. Every attempt gets the same unbalanced answer.
        OfxKit::TestHooks::SetTransport([&](const QString &, const QByteArray &request) {
            requests << request;
            // Something changed the component's date setting after the first attempt.
            c.config("OFXDateFormat=YYYYMMdd");
            return OfxKit::Exchange{OfxKit::NoError, QString(), c.answer};
        });
        // The result is ignored, because the test is about the requests sent.
        c.run();
        // Removed before the ASSERT below, which may leave the test: the hook refers to the local
        // requests list and must not outlive it.
        OfxKit::TestHooks::SetTransport({});
        // With fewer than two requests there was no repetition, and the loop would prove nothing.
        ASSERT_GE(requests.size(), 2);
        for (const QByteArray &request : std::as_const(requests)) {
            const qsizetype at = request.indexOf(c.dateElement);
            ASSERT_GE(at, 0) << request.constData();
            // "19900101000000.000": the full time stamp of every request but a statement's.
            EXPECT_EQ(request.mid(at + qsizetype(qstrlen(c.dateElement)), 18), QByteArray("19900101000000.000"))
                << request.constData();
        }
    }
}

TEST_F(InstitutionRequestsTest, FailuresAreReportedUnderTheirLocationsAndChangeNothing)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--fail-status"), QStringLiteral("2000"), QStringLiteral("--fail-message"),
                              QStringLiteral("General error")}));
    FiProfileAnswer answer;
    // Filled in beforehand to show that a failed request leaves the caller's answer as it was.
    answer.bankUrl = QStringLiteral("https://earlier.example/ofx");
    EXPECT_FALSE(profile(answer));
    EXPECT_EQ(answer.bankUrl, QStringLiteral("https://earlier.example/ofx"));
    QList<OfxAccount> accounts;
    EXPECT_FALSE(ImportAccountInfo(QStringLiteral("demo"), QStringLiteral("secret-pass"), QStringLiteral("TESTBANK"),
                                   QStringLiteral("1234"), m_bank.Url(), accounts));
    EXPECT_TRUE(accounts.isEmpty());
    ASSERT_EQ(user->errors.size(), 2);
    // The two locations differ in case, "Ofx" and "OFX", and the comparison is case-sensitive.
    EXPECT_EQ(user->errors[0].location, QStringLiteral("Ofx.GetFiProfile"));
    EXPECT_EQ(user->errors[1].location, QStringLiteral("OFX.GetAccountInfo"));
    for (const auto &error : user->errors) {
        EXPECT_TRUE(error.message.startsWith(
            QStringLiteral("The following error occurred while connecting to your financial institution:\n\n")));
        EXPECT_FALSE(error.message.contains(QStringLiteral("secret-pass")));
    }

    // A plain http address never receives the password.
    user->errors.clear();
    FiProfileAnswer insecure;
    EXPECT_FALSE(ImportFiProfile(QStringLiteral("demo"), QStringLiteral("secret-pass"), QStringLiteral("TESTBANK"),
                                 QStringLiteral("1234"), QStringLiteral("http://127.0.0.1:1/ofx"), insecure, QString()));
    ASSERT_EQ(user->errors.size(), 1);
    // The mention of https tells this refusal apart from a mere failure to connect to port 1.
    EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("https")));
}

} // namespace
