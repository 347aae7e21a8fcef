// Which authorities the kit's connections trust: the system's unless
// SSL_CERT_FILE or SSL_CERT_DIR name others, with OpenSSL's meaning, against
// the test bank started with certificates of a throwaway authority. The
// server's certificate is checked whatever is trusted, its name included.

#include "OfxTestBank.h"

#include "platform/ofxkit/OfxTransport.h"
#include "platform/tls/TrustedAuthorities.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <optional>

using namespace OfxKit;

namespace {

// Makes real TLS connections to local test servers under changing environment variables and
// compares each outcome with a table. The fixture prepares the files once for its suite by running
// the openssl command: folders that hold the authority in different ways, and a server certificate
// for another host. Each table row sets both variables through scoped objects, so the exchanges
// have to run inside the loop body, before those objects restore the environment. A second test
// does without the fixture and inspects the TLS configuration directly, counting its authorities.
const QByteArray kEmptyOfx = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX>\r\n</OFX>\r\n";

// Sets or unsets one variable for the life of the object.
class ScopedVariable final
{
public:
    // The initializers read the old state before the body changes it. The name is kept as a bare
    // pointer, so it has to outlive the object; the callers pass string literals.
    ScopedVariable(const char *name, const std::optional<QString> &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_before(qgetenv(name))
    {
        // An engaged but empty value sets the variable to empty text, while nullopt removes it;
        // the first table below tests the two states separately.
        if (value)
            qputenv(m_name, QFile::encodeName(*value));
        else
            qunsetenv(m_name);
    }
    ~ScopedVariable()
    {
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so the
        // flag decides between putting back and unsetting.
        if (m_wasSet)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_before;
};

// What the openssl command printed; nothing when it failed.
std::optional<QString> openssl(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    // The wait also fails when the program could not be started, so a machine without openssl ends
    // here, as does a run longer than 60 seconds.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // Trimming drops the line end, which the length check on the hash relies on. A command that
    // succeeds silently gives an empty string, not nullopt, so callers that need only success test
    // has_value.
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

class OfxTrust : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Has to come first: the hash, the copies and the signing below all read ca.pem or ca.key
        // from this folder.
        ASSERT_TRUE(OfxTestBank::MakeCertificates());
        certificates = OfxTestBank::CertificateFolder();
        // No authority of the test hook: only what the variables name counts.
        TestHooks::SetExtraCaCertificates({});
        // The test authority in a hashed folder, as openssl rehash leaves it,
        // and the same certificate in a folder under a name OpenSSL never
        // looks up.
        hashed = newTestFolder(QStringLiteral("hashed"));
        // A failed command becomes an empty string, whose size of 0 fails the next assertion.
        const QString hash =
            openssl(certificates, {QStringLiteral("x509"), QStringLiteral("-hash"), QStringLiteral("-noout"),
                                   QStringLiteral("-in"), QStringLiteral("ca.pem")})
                .value_or(QString());
        ASSERT_EQ(hash.size(), 8) << hash.toStdString();
        // OpenSSL finds an authority in a folder by file name: the subject hash as eight hex
        // digits, then a counter that starts at .0.
        ASSERT_TRUE(QFile::copy(certificates + QStringLiteral("/ca.pem"), hashed + u'/' + hash + QStringLiteral(".0")));
        unhashed = newTestFolder(QStringLiteral("unhashed"));
        ASSERT_TRUE(QFile::copy(certificates + QStringLiteral("/ca.pem"), unhashed + QStringLiteral("/ca.pem")));
        empty = newTestFolder(QStringLiteral("empty"));
        // A certificate of the trusted authority for another host.
        QFile extensions(certificates + QStringLiteral("/other.ext"));
        ASSERT_TRUE(extensions.open(QIODevice::WriteOnly));
        extensions.write("subjectAltName=DNS:bank.example\nbasicConstraints=CA:FALSE\n");
        // Closing writes out the buffered text before the openssl process reads the file.
        extensions.close();
        // With -nodes and -subj the command asks for neither a passphrase nor a name; a prompt
        // would leave it waiting for input.
        ASSERT_TRUE(openssl(certificates, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                            QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                            QStringLiteral("other.key"), QStringLiteral("-out"),
                                            QStringLiteral("other.csr"), QStringLiteral("-subj"),
                                            QStringLiteral("/CN=bank.example")})
                         .has_value());
        // Signed by the same authority as the bank's certificate, so where that authority is
        // trusted only the host name can cause a rejection. The extensions are given here because
        // they are not part of the request.
        ASSERT_TRUE(openssl(certificates,
                             {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                              QStringLiteral("other.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                              QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                              QStringLiteral("-out"), QStringLiteral("other.pem"), QStringLiteral("-days"),
                              QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("other.ext")})
                         .has_value());
    }
    // The setup emptied the hook's list for the whole process, so the test authority is put back
    // for suites that run later.
    static void TearDownTestSuite() { OfxTestBank::TrustTestAuthority(); }

    // Static because the suite's setup runs without a fixture object; the test reads them only
    // after that setup has filled them.
    static inline QString certificates;
    static inline QString hashed;
    static inline QString unhashed;
    static inline QString empty;
};

TEST_F(OfxTrust, TheVariablesNameTheAuthoritiesAndTheServersCertificateIsCheckedWhateverTheyName)
{
    OfxTestBank bank;
    ASSERT_TRUE(bank.Start());
    OfxTestBank otherHost;
    ASSERT_TRUE(otherHost.Start({QStringLiteral("--cert"), certificates + QStringLiteral("/other.pem"),
                                 QStringLiteral("--key"), certificates + QStringLiteral("/other.key")}));
    const QString ca = certificates + QStringLiteral("/ca.pem");
    const QString rogue = certificates + QStringLiteral("/rogue-ca.pem");
    const QString missing = certificates + QStringLiteral("/no-such-file.pem");
    // Differs from the QString() of the second row: this one removes the variable, that one sets
    // it to empty text.
    const std::optional<QString> unset;
    const struct
    {
        const char *what;
        std::optional<QString> file;
        std::optional<QString> folders;
        bool trusted;
    } cases[] = {
        {"neither set: the system's store, which knows no test authority", unset, unset, false},
        {"empty variables count as unset", QString(), QString(), false},
        {"the bundle names the test authority", ca, unset, true},
        {"the bundle names another authority", rogue, unset, false},
        {"a bundle that cannot be read trusts nothing of its own", missing, unset, false},
        {"the hashed folder holds the test authority", unset, hashed, true},
        {"the hashed folder is one of a list", unset, empty + u':' + hashed, true},
        {"both set: the bundle of another authority and the folder", rogue, hashed, true},
        {"a folder's file under a name OpenSSL never looks up is not trusted", rogue, unhashed, false},
        {"both set: an empty folder and the bundle", ca, empty, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both objects live for one iteration, so each row starts from the environment the test
        // was started with.
        ScopedVariable file("SSL_CERT_FILE", c.file);
        ScopedVariable folders("SSL_CERT_DIR", c.folders);
        const Exchange post = PostOfx(bank.Url(), kEmptyOfx, 20);
        const Exchange get = GetHttps(QString(bank.Url()).replace(QStringLiteral("/ofx"),
                                                                   QStringLiteral("/autoupdate/financial-institutions.txt")),
                                      20, 1024 * 1024);
        if (c.trusted) {
            EXPECT_EQ(post.code, NoError) << post.error.toStdString();
            EXPECT_TRUE(post.body.contains("<OFX>")) << post.body.constData();
            EXPECT_EQ(get.code, NoError) << get.error.toStdString();
            EXPECT_FALSE(get.body.isEmpty());
            // The authority vouches only for the names in the certificate.
            const Exchange wrongName = PostOfx(otherHost.Url(), kEmptyOfx, 20);
            EXPECT_EQ(wrongName.code, ErrorCertificate) << wrongName.error.toStdString();
        } else {
            EXPECT_EQ(post.code, ErrorCertificate) << post.error.toStdString();
            EXPECT_TRUE(post.error.startsWith(QStringLiteral("The server's certificate was rejected")))
                << post.error.toStdString();
            // For the download only failure is required, not a particular code.
            EXPECT_NE(get.code, NoError);
        }
    }
    // Nothing reached the bank but over a connection it was trusted for.
    EXPECT_EQ(bank.Received().count("==== end of request ===="), 5);
    // The wrong name ends the connection before any request is sent, even with the authority
    // trusted.
    EXPECT_TRUE(otherHost.Received().isEmpty());
}

TEST(TrustedAuthorities, TheSystemsHalfStaysWhereOnlyOneVariableIsSet)
{
    ASSERT_TRUE(OfxTestBank::MakeCertificates());
    const QString ca = OfxTestBank::CertificateFolder() + QStringLiteral("/ca.pem");
    // fromPath gives a list, empty when the file cannot be read; value(0) then yields a null
    // certificate, which the assertion catches.
    const QSslCertificate authority = QSslCertificate::fromPath(ca, QSsl::Pem).value(0);
    ASSERT_FALSE(authority.isNull());
    const qsizetype system = QSslConfiguration::systemCaCertificates().size();
    // An empty folder sets the variable without adding a certificate, so the counts show the
    // system's share alone.
    const QString none = newTestFolder(QStringLiteral("none"));
    const struct
    {
        std::optional<QString> file;
        std::optional<QString> folders;
        bool fromEnvironment;
        bool withSystem;
    } cases[] = {
        {std::nullopt, std::nullopt, false, true},
        {ca, std::nullopt, true, true},
        {std::nullopt, none, true, true},
        {ca, none, true, false},
    };
    for (const auto &c : cases) {
        ScopedVariable file("SSL_CERT_FILE", c.file);
        ScopedVariable folders("SSL_CERT_DIR", c.folders);
        const Tls::Authorities named = Tls::EnvironmentAuthorities();
        EXPECT_EQ(named.fromEnvironment, c.fromEnvironment);
        // The system's store is given up only when both variables are set, as in the last row.
        EXPECT_EQ(named.replacesSystem, c.fromEnvironment && !c.withSystem);
        const QSslConfiguration tls = Tls::VerifyingConfiguration();
        EXPECT_EQ(tls.peerVerifyMode(), QSslSocket::VerifyPeer);
        // With neither variable set, only the flags and the verify mode are checked, not the list
        // of authorities.
        if (!c.fromEnvironment)
            continue;
        const QList<QSslCertificate> trusted = tls.caCertificates();
        EXPECT_EQ(trusted.contains(authority), c.file.has_value());
        // With S system certificates the rows expect 1 + S for the file alone, 0 + S for the
        // folder alone and 1 + 0 for both.
        EXPECT_EQ(trusted.size(), (c.file ? 1 : 0) + (c.withSystem ? system : 0));
    }
}

} // namespace
