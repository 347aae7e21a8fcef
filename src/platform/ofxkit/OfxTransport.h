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
    ErrorAnswerLost = 113,   // the request went out; the connection ended before the whole answer
    ErrorAnswerTooLarge = 114,
    ErrorCanceled = 115,
    ErrorInternal = 116,     // out of memory or another failure inside the kit
};

// Whether a request that failed with this code may still have reached the
// server and been carried out there: its answer was lost, cut short, late,
// refused by HTTP, unreadable or too large, or the wait was canceled. False
// for failures before anything was sent (no connection, a rejected
// certificate, a refused address or value) and for the server's own refusal.
bool RequestMayHaveArrived(int code);

// The largest answer read: a statement of 100,000 transactions is about 30 MB.
constexpr qint64 kMaxAnswerBytes = 64LL * 1024 * 1024;

// The OFX log: each request and answer appended with passwords masked and
// account numbers cut to their last four digits. The file is created
// owner-only and trimmed to its newest part once it passes its size bound.
// Each entry's text is cut at kMaxEntryBytes; a file that would pass kMaxBytes
// is moved to the name with ".1" appended (replacing the older one) and a new
// file begins, so neither ever passes kMaxBytes.
namespace OfxLog {
QByteArray Mask(const QByteArray &text);
void Append(const QString &path, const QString &heading, const QByteArray &text);
constexpr qint64 kMaxBytes = 1024 * 1024;
constexpr qint64 kMaxEntryBytes = 64 * 1024;
} // namespace OfxLog

// One HTTPS exchange: POSTs the request and returns the answer's body.
// Certificates are always verified, the server's name included, against the
// system's authorities or those SSL_CERT_FILE and SSL_CERT_DIR name (see
// platform/tls/TrustedAuthorities.h), plus the extra ones tests add; a plain
// http address is refused before any connection.
// The request goes out exactly once, on a connection of its own that closes
// after the answer: nothing sends it again when the connection breaks, since
// it may be a payment. timeoutSeconds is a deadline for the whole exchange,
// not for each wait; an answer past kMaxAnswerBytes is refused unread.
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
// maxBytes; timeoutSeconds is a deadline for the whole exchange.
Exchange GetHttps(const QString &url, int timeoutSeconds, qint64 maxBytes);

// Ends the exchange under way at once (with ErrorCanceled), for a progress
// window's Cancel; does nothing when none runs. May be called from any thread.
void AbortExchange();
// Whether AbortExchange came since the last exchange began or ClearAbort.
// An operation of several exchanges asks it before each one, so that a
// Cancel between two of them keeps the rest from going out; it clears the
// abort when it starts and when it ends.
bool AbortRequested();
void ClearAbort();

namespace TestHooks {
// Authorities trusted in addition to the system's, for test servers with a
// throwaway certificate authority. Verification itself stays on.
void SetExtraCaCertificates(const QList<QSslCertificate> &certificates);
// Answers every exchange in place of the network, after the address checks,
// for tests and fuzz targets that feed the kit answers of their own; an empty
// function puts the network back.
using Transport = std::function<Exchange(const QString &url, const QByteArray &request)>;
void SetTransport(Transport transport);
// Puts a deadline of this many milliseconds on every exchange in place of the
// caller's seconds, so tests of the deadline run quickly; 0 takes it away.
void SetDeadlineMilliseconds(int milliseconds);
} // namespace TestHooks

} // namespace OfxKit
