#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The TLS settings every connection of the program starts from: the server's
// certificate is always verified, its name included, against the trusted
// authorities.
//
// Those are the system's, except where the usual OpenSSL variables say
// otherwise, with OpenSSL's meaning: SSL_CERT_FILE names a PEM bundle that
// takes the place of the system's bundle, SSL_CERT_DIR a folder of
// certificates under their hashed names ("1a2b3c4d.0", as c_rehash and
// openssl rehash make them; several folders joined with ':') that takes the
// place of the system's folder. One set alone leaves the system's other half
// in place, as with OpenSSL; both set, the system's authorities are not
// trusted at all. An empty variable counts as not set.
namespace Tls {

// The authorities the variables name, for a caller that wants to say what
// is trusted; replacesSystem is true when the system's are left out.
struct Authorities
{
    bool fromEnvironment = false; // either variable is set
    bool replacesSystem = false;  // both are
    QList<QSslCertificate> certificates;
};
Authorities EnvironmentAuthorities();

// Peer verification on, the authorities above, and extra ones on top (the
// throwaway authorities of tests).
QSslConfiguration VerifyingConfiguration(const QList<QSslCertificate> &extra = {});

} // namespace Tls
