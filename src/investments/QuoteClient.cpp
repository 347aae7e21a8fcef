/*
 * Turns the host kept in the preferences into HTTPS quote requests and waits for each answer in a
 * nested event loop, so that callers simply get a number back. The UIHelpers functions build an
 * address with InvestmentMath, hand it to Fetch and parse the body; an invalid address gives 0.0
 * before any request. The extra certificates are shared by the whole process and read at each
 * request, so they must be set before the Fetch that needs them.
 */
#include "investments/QuoteClient.h"

#include "investments/InvestmentMath.h"
#include "platform/tls/TrustedAuthorities.h"
#include "prefs/Preferences.h"
#include "store/EventYield.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

namespace QuoteService {

namespace {

const QString kHostKey = QStringLiteral("QuoteServiceHost");

QList<QSslCertificate> &extraCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

} // namespace

QString Host()
{
    return Preferences::LoadPref(kHostKey).value_or(QString()).trimmed();
}

void SetHost(const QString &host)
{
    Preferences::SavePref(kHostKey, host.trimmed());
}

bool IsConfigured()
{
    return !Host().isEmpty();
}

QString NotConfiguredMessage()
{
    // No window offers this setting: the message names the file that holds it.
    return QStringLiteral("The quote service is not configured. To download prices and rates, add a line "
                          "\u201CQuoteServiceHost=\u201D followed by the service's address to the preferences "
                          "file \u201C%1\u201D.")
        .arg(QDir::toNativeSeparators(Preferences::PreferencesFilePath()));
}

void SetExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    extraCertificates() = certificates;
}

void FetchAbort::Abort()
{
    // Nothing resets the flag, so an object that was aborted once cannot serve another download.
    m_aborted = true;
    if (m_waiting)
        m_waiting->quit();
}

QByteArray Fetch(const QUrl &url, int timeoutMs, FetchAbort *abort)
{
    if (abort && abort->Requested())
        return {};
    if (!url.isValid() || url.scheme() != QStringLiteral("https"))
        return {};
    QNetworkAccessManager manager;
    // Redirects are followed, but not from https down to http, which would undo the scheme check
    // above.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(url);
    request.setSslConfiguration(Tls::VerifyingConfiguration(extraCertificates()));
    request.setTransferTimeout(timeoutMs);

    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    // The transfer timeout counts time without progress, so a reply that trickles in could outlast
    // it. This timer limits the whole wait.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    if (abort)
        abort->m_waiting = &loop;
    // If the reply had already finished, its signal would not come again and the loop would run
    // until the deadline.
    if (!reply->isFinished())
        loop.exec(EventYield::Flags());
    if (abort)
        abort->m_waiting = nullptr;
    QByteArray body;
    // A reply cut off by the deadline or by Abort is dropped, partial data included. One that
    // finished with an error also takes the other branch, so the text of an error page does not
    // reach the price parser.
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    else
        reply->abort();
    delete reply;
    return body;
}

} // namespace QuoteService

namespace UIHelpers {

double DownloadInvestmentPrice(const QString &symbol)
{
    QuoteService::FetchAbort never;
    return DownloadInvestmentPriceCancellable(symbol, never);
}

double DownloadInvestmentPriceCancellable(const QString &symbol, QuoteService::FetchAbort &abort)
{
    const QUrl url = InvestmentMath::QuoteUrl(QuoteService::Host(), symbol);
    if (!url.isValid())
        return 0.0;
    return InvestmentMath::ParseQuoteReply(QuoteService::Fetch(url, QuoteService::kTimeoutMs, &abort));
}

double DownloadRate(const QString &fromCode, const QString &toCode)
{
    QuoteService::FetchAbort never;
    return DownloadRateCancellable(fromCode, toCode, never);
}

double DownloadRateCancellable(const QString &fromCode, const QString &toCode, QuoteService::FetchAbort &abort)
{
    const QUrl url = InvestmentMath::RateUrl(QuoteService::Host(), fromCode, toCode);
    if (!url.isValid())
        return 0.0;
    return InvestmentMath::ParseQuoteReply(QuoteService::Fetch(url, QuoteService::kTimeoutMs, &abort));
}

} // namespace UIHelpers
