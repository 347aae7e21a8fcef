#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>

namespace OfxKit {

// Result codes of the kit. An institution's own STATUS code (2000 and up, or 1)
// is passed through unchanged, so none of these collide with one.
enum ErrorCode : int
{
    NoError = 0,
    ErrorFileUnreadable = 101,
    ErrorMalformed = 102,
    ErrorUnbalancedTag = 103,
    ErrorNoStatement = 104,
    ErrorBadValue = 105,
    ErrorNetwork = 106,
    ErrorCertificate = 107,
    ErrorTimeout = 108,
    ErrorInsecureUrl = 109,
    ErrorMissingValue = 110,
    ErrorHttpStatus = 111,
    ErrorServerStatus = 112, // a STATUS whose CODE is not a number
};

// The OFX log: each request and answer appended with passwords masked and
// account numbers cut to their last four digits. The file is created
// owner-only and trimmed to its newest part once it passes its size bound.
namespace OfxLog {
QByteArray Mask(const QByteArray &text);
void Append(const QString &path, const QString &heading, const QByteArray &text);
constexpr qint64 kMaxBytes = 1024 * 1024;
} // namespace OfxLog

// One HTTPS exchange: POSTs the request and returns the answer's body.
// Certificates are always verified against the system's authorities (plus the
// extra ones tests add); a plain http address is refused before any connection.
struct Exchange
{
    int code = NoError;
    QString error;
    QByteArray body;
};
// serverCertificate, when given, hears the subject of the server's certificate
// and the verdict the verification reached; it cannot change that verdict.
using CertificateListener = std::function<void(const QString &subject, bool accepted)>;
Exchange PostOfx(const QString &url, const QByteArray &request, int timeoutSeconds,
                 const CertificateListener &serverCertificate = {});

// One HTTPS GET of a small text (such as the institution list), with the same
// certificate checks; a plain http address is refused. The body is capped at
// maxBytes.
Exchange GetHttps(const QString &url, int timeoutSeconds, qint64 maxBytes);

namespace TestHooks {
// Authorities trusted in addition to the system's, for test servers with a
// throwaway certificate authority. Verification itself stays on.
void SetExtraCaCertificates(const QList<QSslCertificate> &certificates);
// Answers every exchange in place of the network, after the address checks,
// for tests and fuzz targets that feed the kit answers of their own; an empty
// function puts the network back.
using Transport = std::function<Exchange(const QString &url, const QByteArray &request)>;
void SetTransport(Transport transport);
} // namespace TestHooks

} // namespace OfxKit
