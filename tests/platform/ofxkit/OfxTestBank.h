#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The HTTPS test bank as a child process on a free loopback port, with a
// throwaway certificate authority made by the openssl command. The kit trusts
// that authority through its test hook only (TrustTestAuthority); a second,
// untrusted authority signs the "rogue" certificate.
class OfxTestBank final
{
public:
    OfxTestBank();
    ~OfxTestBank();

    // Makes the authorities and certificates once per test program.
    static bool MakeCertificates();
    static void TrustTestAuthority();
    // Where MakeCertificates put them: ca.pem, and server.pem/.key for
    // 127.0.0.1 and localhost (rogue.pem/.key from the untrusted authority).
    static QString CertificateFolder();

    bool Start(const QStringList &options = {}, bool rogueCertificate = false);
    void Stop();
    QString Url() const { return m_url; }
    // Every request body the bank has received, in order.
    QByteArray Received() const;

private:
    std::unique_ptr<QProcess> m_process;
    QString m_url;
    QString m_recordPath;
};
