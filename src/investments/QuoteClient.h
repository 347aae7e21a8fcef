#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <functional>

// The client of the outside quote service. Its address is the preference
// "QuoteServiceHost" (empty by default: the service is not configured and no
// request is made). Requests go over HTTPS with the certificate checked; each
// call blocks for at most five seconds and answers 0 when the service gave no
// usable value.
namespace QuoteService {

inline constexpr int kTimeoutMs = 5000;

// The configured address, trimmed; empty when none.
QString Host();
void SetHost(const QString &host);
bool IsConfigured();
// What the user is told when a download is asked for without an address.
QString NotConfiguredMessage();

// Test code hands in the authority that signed its loopback server's
// certificate; it is trusted besides the system's authorities. Empty: the
// system's authorities alone.
void SetExtraCaCertificates(const QList<QSslCertificate> &certificates);

// Asked every 50 ms while a request waits; true ends the wait at once.
using CancelCheck = std::function<bool()>;

// One GET of the URL; the body, or empty when the request failed, was
// refused by the certificate check, timed out or was cancelled.
QByteArray Fetch(const QUrl &url, int timeoutMs = kTimeoutMs, const CancelCheck &cancelRequested = {});

} // namespace QuoteService

namespace UIHelpers {

// The last price of the security with the symbol; 0 when none came.
double DownloadInvestmentPrice(const QString &symbol);
// The same, ended at once (answering 0) when cancelRequested answers true.
double DownloadInvestmentPriceCancellable(const QString &symbol, const QuoteService::CancelCheck &cancelRequested);
// Units of toCode's currency per unit of fromCode's currency; 0 when none came.
double DownloadRate(const QString &fromCode, const QString &toCode);
double DownloadRateCancellable(const QString &fromCode, const QString &toCode,
                               const QuoteService::CancelCheck &cancelRequested);

} // namespace UIHelpers
