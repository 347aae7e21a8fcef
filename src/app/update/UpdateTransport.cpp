/*
 * Fetches over https in two ways: Get holds its caller in a nested event loop and returns the body
 * in an Answer, while Download returns at once and streams its reply into a file, reporting by
 * signals. Both build their requests in requestFor, so one redirect policy and one certificate set
 * apply to both. In a Download, m_reply marks a running transfer; Finish and Close clear it before
 * they do anything that could call back.
 */
#include "app/update/UpdateTransport.h"

#include "platform/tls/TrustedAuthorities.h"

#include "ui/toolkit/ProgressWindow.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include <optional>

namespace UpdateTransport {

namespace {

// A manifest is a few lines and an institution database a few megabytes.
constexpr qint64 kMaxManifestBytes = 1024 * 1024;
// 536,870,912 bytes, compared with the file's size after each chunk, so it does not depend on a
// length named by the server.
constexpr qint64 kMaxDownloadBytes = 512LL * 1024 * 1024;

QList<QSslCertificate> &extraCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

QNetworkRequest requestFor(const QUrl &url)
{
    QNetworkRequest request(url);
    // IsHttps sees only the first address, so the rule for later hops has to be set on the
    // request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setSslConfiguration(Tls::VerifyingConfiguration(extraCertificates()));
    return request;
}

} // namespace

namespace TestHooks {
void SetExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    // Replaces the whole list; requestFor reads it per request, so only requests built later see
    // the change.
    extraCertificates() = certificates;
}
} // namespace TestHooks

bool IsHttps(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty()
           && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

Answer Get(const QUrl &url, int timeoutMs, ProgressWindow *progress)
{
    Answer answer;
    if (!IsHttps(url)) {
        answer.error = QStringLiteral("The address is not an https address.");
        return answer;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request = requestFor(url);
    // This timer restarts whenever bytes move; the deadline below bounds the whole wait, so a
    // server sending one byte a second cannot stretch it.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&timedOut, reply] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [reply](qint64 received, qint64) {
        if (received > kMaxManifestBytes)
            reply->abort();
    });
    deadline.start(timeoutMs);
    bool cancelled = false;
    // Held only while the loop may run: its callback captures reply, so it is reset before reply
    // is deleted.
    std::optional<ProgressWindow::WaitingExchange> waiting;
    if (progress) {
        waiting.emplace(*progress, [&cancelled, reply] {
            cancelled = true;
            reply->abort();
        });
    }
    // Had the reply finished already, its finished signal would be past and nothing would quit the
    // loop.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    waiting.reset();
    // Tested before the error code, because an abort also leaves OperationCanceledError, which
    // would read as a timeout.
    if (cancelled) {
        if (!reply->isFinished())
            reply->abort();
        delete reply;
        answer.cancelled = true;
        answer.error = QStringLiteral("The check was cancelled.");
        return answer;
    }

    const QNetworkReply::NetworkError error = reply->error();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        answer.error = QStringLiteral("No answer came within %1 seconds.").arg(timeoutMs / 1000.0);
    } else if (answer.status == 0) {
        // No HTTP answer at all: refused, unknown host, or a refused certificate.
        answer.error = reply->errorString();
    } else {
        // A 404 counts as reached too: status is 404, body stays empty and error holds the text.
        answer.reached = true;
        if (error == QNetworkReply::NoError)
            answer.body = reply->readAll();
        else
            answer.error = reply->errorString();
    }
    delete reply;
    return answer;
}

Download::Download() = default;

Download::~Download()
{
    Close();
}

// The address is checked before the file is opened, so a refused address does not truncate an
// existing file.
bool Download::Start(const QUrl &url, const QString &path)
{
    if (!IsHttps(url)) {
        Fail(kNotHttps);
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail(kFileError);
        return false;
    }
    m_manager = std::make_unique<QNetworkAccessManager>();
    m_reply = m_manager->get(requestFor(url));
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        const QByteArray chunk = reply->readAll();
        if (m_file.write(chunk) != chunk.size())
            Fail(kFileError);
        else if (m_file.size() > kMaxDownloadBytes)
            Fail(kTooLarge);
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (m_reply)
            Q_EMIT Progress(received, total);
    });
    connect(reply, &QNetworkReply::finished, this, &Download::Finish);
    return true;
}

void Download::Finish()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_file.write(reply->readAll());
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool written = m_file.flush();
    m_file.close();
    m_reply = nullptr;
    reply->deleteLater();
    // Only a reply without an HTTP status fails here. A 404 goes out as Completed(404), so the
    // receiver must judge the status.
    if (error != QNetworkReply::NoError && status == 0) {
        Q_EMIT Failed(int(error));
        return;
    }
    if (!written) {
        Q_EMIT Failed(kFileError);
        return;
    }
    Q_EMIT Completed(status);
}

void Download::Fail(int code)
{
    Close();
    Q_EMIT Failed(code);
}

// m_reply is cleared and the signals cut before abort, which emits finished at once and would
// otherwise run Finish. A second call does nothing.
void Download::Close()
{
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file.isOpen())
        m_file.close();
}

} // namespace UpdateTransport
