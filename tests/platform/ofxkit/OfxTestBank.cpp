/*
 * Makes short-lived TLS certificates with the openssl command and runs a server program as a child
 * process for tests to talk to. MakeCertificates has to succeed before TrustTestAuthority or
 * Start, because both build file paths from the folder it stores. Start launches the child, reads
 * a line from its standard output to learn the port and builds the URL from it; the child also
 * gets the path of a record file, which Received reads back. The certificate folder is shared by
 * the whole process, while the child, URL and record path belong to one object.
 */
#include "OfxTestBank.h"

#include "platform/ofxkit/OfxTransport.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>

namespace {

// An empty string means that no certificates have been made yet. The reference lets
// MakeCertificates store the folder through the same function that others read it with.
QString &certificateFolder()
{
    static QString folder;
    return folder;
}

// False covers a command that cannot be started, one that runs past 60 seconds, a crash and a
// non-zero exit code. The working directory lets callers pass bare file names.
bool run(const QString &folder, const QStringList &arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

bool makeAuthority(const QString &folder, const QString &name)
{
    // The -nodes option leaves the key unencrypted, so openssl does not stop to ask for a
    // passphrase.
    return run(folder, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                        name + QStringLiteral(".key"), QStringLiteral("-out"), name + QStringLiteral(".pem"),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=Coinquill %1").arg(name)});
}

bool makeServer(const QString &folder, const QString &authority, const QString &name)
{
    QFile extensions(folder + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    extensions.close();
    return run(folder, {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                        QStringLiteral("-nodes"), QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                        QStringLiteral("-out"), name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=127.0.0.1")})
           && run(folder, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                           name + QStringLiteral(".csr"), QStringLiteral("-CA"), authority + QStringLiteral(".pem"),
                           QStringLiteral("-CAkey"), authority + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                           QStringLiteral("-out"), name + QStringLiteral(".pem"), QStringLiteral("-days"),
                           QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("server.ext")});
}

} // namespace

OfxTestBank::OfxTestBank() = default;

OfxTestBank::~OfxTestBank()
{
    Stop();
}

bool OfxTestBank::MakeCertificates()
{
    if (!certificateFolder().isEmpty())
        return true;
    const QString folder = newTestFolder(QStringLiteral("ofx-certificates"));
    if (!makeAuthority(folder, QStringLiteral("ca")) || !makeServer(folder, QStringLiteral("ca"), QStringLiteral("server"))
        || !makeAuthority(folder, QStringLiteral("rogue-ca"))
        || !makeServer(folder, QStringLiteral("rogue-ca"), QStringLiteral("rogue")))
        return false;
    // Stored only once all four steps have succeeded, so a failed attempt leaves the folder empty
    // and the next call tries again.
    certificateFolder() = folder;
    return true;
}

QString OfxTestBank::CertificateFolder()
{
    return certificateFolder();
}

void OfxTestBank::TrustTestAuthority()
{
    OfxKit::TestHooks::SetExtraCaCertificates(
        QSslCertificate::fromPath(certificateFolder() + QStringLiteral("/ca.pem"), QSsl::Pem));
}

bool OfxTestBank::Start(const QStringList &options, bool rogueCertificate)
{
    Stop();
    const QString folder = certificateFolder();
    const QString name = rogueCertificate ? QStringLiteral("rogue") : QStringLiteral("server");
    m_recordPath = newTestFolder(QStringLiteral("ofx-bank")) + QStringLiteral("/received.txt");
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Error output goes straight to the test program's own, which leaves standard output for the
    // port line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--cert"), folder + u'/' + name + QStringLiteral(".pem"),
                          QStringLiteral("--key"),  folder + u'/' + name + QStringLiteral(".key"),
                          QStringLiteral("--record"), m_recordPath};
    arguments += options;
    m_process->start(cq::test::BuiltProgram(OFX_TEST_BANK_PATH), arguments);
    if (!m_process->waitForStarted(10000))
        return false;
    // Output may arrive in pieces, so this waits for a whole line; the 10 seconds apply to each
    // wait. After a failure here the child stays until Stop or the destructor ends it.
    while (!m_process->canReadLine())
        if (!m_process->waitForReadyRead(10000))
            return false;
    const QByteArray line = m_process->readLine().trimmed();
    if (!line.startsWith("PORT "))
        return false;
    m_url = QStringLiteral("https://127.0.0.1:%1/ofx").arg(QString::fromLatin1(line.mid(5)));
    return true;
}

void OfxTestBank::Stop()
{
    if (!m_process)
        return;
    // The URL and record path are left alone, so Received still works after the child has gone.
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

QByteArray OfxTestBank::Received() const
{
    QFile file(m_recordPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
