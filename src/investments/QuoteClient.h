#pragma once

#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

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

// The caller's hold on the requests of one download, for its Cancel: Abort
// ends the request under way at once, and every later one of the download
// answers nothing without going out. The window side calls Abort from its
// progress window's Cancel.
class FetchAbort final
{
public:
    FetchAbort() = default;
    FetchAbort(const FetchAbort &) = delete;
    FetchAbort &operator=(const FetchAbort &) = delete;

    void Abort();
    bool Requested() const { return m_aborted; }

private:
    friend QByteArray Fetch(const QUrl &url, int timeoutMs, FetchAbort *abort);

    bool m_aborted = false;
    // The wait of the request under way; null between requests.
    QPointer<QEventLoop> m_waiting;
};

// One GET of the URL; the body, or empty when the request failed, was
// refused by the certificate check, timed out or was aborted.
QByteArray Fetch(const QUrl &url, int timeoutMs = kTimeoutMs, FetchAbort *abort = nullptr);

} // namespace QuoteService

namespace UIHelpers {

// The last price of the security with the symbol; 0 when none came.
double DownloadInvestmentPrice(const QString &symbol);
// The same, ended at once (answering 0) by abort.
double DownloadInvestmentPriceCancellable(const QString &symbol, QuoteService::FetchAbort &abort);
// Units of toCode's currency per unit of fromCode's currency; 0 when none came.
double DownloadRate(const QString &fromCode, const QString &toCode);
double DownloadRateCancellable(const QString &fromCode, const QString &toCode, QuoteService::FetchAbort &abort);

} // namespace UIHelpers
