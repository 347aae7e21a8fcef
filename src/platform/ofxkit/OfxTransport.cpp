#include "platform/ofxkit/OfxTransport.h"

#include "platform/tls/TrustedAuthorities.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace OfxKit {

namespace {

QList<QSslCertificate> &extraCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

// The network classes need an application object; a program that uses the
// library without one (a plain C caller) gets a quiet one of its own.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv, so both must last as long as the object,
    // which is never deleted here.
    static int argc = 1;
    static char name[] = "ofxkit";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

TestHooks::Transport &standInTransport()
{
    static TestHooks::Transport transport;
    return transport;
}

std::atomic<int> &testDeadlineMs()
{
    static std::atomic<int> milliseconds{0};
    return milliseconds;
}

// A test deadline above zero wins. Otherwise the caller's seconds count, with a floor of one
// second: 30 gives 30000 ms, while 0 or -5 gives 1000 ms.
int deadlineMs(int timeoutSeconds)
{
    const int test = testDeadlineMs().load();
    return test > 0 ? test : std::max(1, timeoutSeconds) * 1000;
}

// The exchange under way, for AbortExchange: the loop it waits in and a flag
// that survives a request arriving before the loop runs.
struct Running
{
    // Guards both fields below, since an abort may come from another thread. The mutex is not
    // recursive, so code that holds it must not call RunningExchange::aborted(), which takes it
    // again.
    std::mutex lock;
    QPointer<QEventLoop> loop;
    bool aborted = false;
};

Running &running()
{
    static Running state;
    return state;
}

// Registers the loop of an exchange for the time of its wait.
class RunningExchange final
{
public:
    // Registering clears an earlier abort, so what counts is a request made from here on. The slot
    // holds one loop; a later registration replaces it.
    explicit RunningExchange(QEventLoop &loop)
    {
        std::lock_guard guard(running().lock);
        running().loop = &loop;
        running().aborted = false;
    }
    // Takes the loop out of the slot but leaves the aborted flag as it is, so AbortRequested()
    // still reports the abort after the exchange has returned.
    ~RunningExchange()
    {
        std::lock_guard guard(running().lock);
        running().loop = nullptr;
    }
    RunningExchange(const RunningExchange &) = delete;
    RunningExchange &operator=(const RunningExchange &) = delete;
    static bool aborted()
    {
        std::lock_guard guard(running().lock);
        return running().aborted;
    }
};

} // namespace

// Callers can use this to decide whether repeating a request risks doing it twice. The POST path
// sets ErrorNetwork and ErrorCertificate only while nothing has been written, hence false. A
// timeout or cancellation counts as true even if it struck during connecting, because the code
// alone cannot tell. A new code that can arise after sending must join the second group, or the
// default will answer false for it.
bool RequestMayHaveArrived(int code)
{
    switch (code) {
    case NoError:
    case ErrorFileUnreadable:
    case ErrorBadValue:
    case ErrorNetwork:
    case ErrorCertificate:
    case ErrorInsecureUrl:
    case ErrorMissingValue:
        return false;
    case ErrorMalformed:
    case ErrorUnbalancedTag:
    case ErrorNoStatement:
    case ErrorTimeout:
    case ErrorHttpStatus:
    case ErrorAnswerLost:
    case ErrorAnswerTooLarge:
    case ErrorCanceled:
    case ErrorInternal:
        return true;
    default:
        // The server's own STATUS: it read the request and refused it.
        return false;
    }
}

// Can be called from any thread: the quit is queued and runs in the thread of the waiting loop.
// The lock is held while posting so that the exchange cannot unregister and destroy its loop in
// the meantime. With no exchange registered just the flag is set, and the next registration clears
// it.
void AbortExchange()
{
    std::lock_guard guard(running().lock);
    running().aborted = true;
    if (running().loop)
        QMetaObject::invokeMethod(running().loop.data(), &QEventLoop::quit, Qt::QueuedConnection);
}

// Stays true after an aborted exchange until ClearAbort() is called or another exchange registers.
bool AbortRequested()
{
    return RunningExchange::aborted();
}

void ClearAbort()
{
    std::lock_guard guard(running().lock);
    running().aborted = false;
}

namespace TestHooks {
// Replaces the whole list; an empty one leaves just the usual authorities. Each exchange builds
// its TLS configuration anew, so the change applies from the next one.
void SetExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    extraCertificates() = certificates;
}
// An empty transport brings back the real network path of PostOfx. GetHttps does not consult it.
void SetTransport(Transport transport)
{
    standInTransport() = std::move(transport);
}
// Zero or a negative value is stored as 0, which makes deadlineMs() use the caller's timeout
// again.
void SetDeadlineMilliseconds(int milliseconds)
{
    testDeadlineMs() = std::max(0, milliseconds);
}
} // namespace TestHooks

namespace OfxLog {

// Works in two passes: password values become eight stars whatever their length, then account
// numbers keep their last four characters, so "<ACCTID>12345678" becomes "<ACCTID>****5678". A
// value runs to the next '<' or line end, because OFX in its SGML form may omit closing tags.
QByteArray Mask(const QByteArray &text)
{
    static const QRegularExpression password(QStringLiteral("(<(?:NEW)?USERPASS>)([^<\\r\\n]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression account(QStringLiteral("(<(?:ACCTID|PAYACCT)>)\\s*([^<\\r\\n]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character and back, so bytes outside the masked values come
    // out unchanged whatever encoding the text uses.
    QString masked = QString::fromLatin1(text);
    masked.replace(password, QStringLiteral("\\1********"));
    QString out;
    qsizetype last = 0;
    // The replacement depends on the trimmed value, which a plain replace pattern cannot express,
    // so the output is pieced together: the text since the last match, the tag, then the shortened
    // number.
    for (auto it = account.globalMatch(masked); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(masked).mid(last, match.capturedStart() - last);
        const QString number = match.captured(2).trimmed();
        out += match.captured(1) + QStringLiteral("****") + number.right(4);
        last = match.capturedEnd();
    }
    out += QStringView(masked).mid(last);
    return out.toLatin1();
}

// An empty path turns logging off, and a file that cannot be opened is skipped silently, so
// logging never fails an exchange. Only the text goes through Mask(); the heading is written as
// given, cut to 512 characters.
void Append(const QString &path, const QString &heading, const QByteArray &text)
{
    if (path.isEmpty())
        return;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A statement answer may run to many megabytes; the log keeps its start,
    // which is what an error report needs.
    QByteArray body = Mask(text.left(kMaxEntryBytes));
    if (!body.endsWith('\n'))
        body += '\n';
    // Counts the bytes cut from the original text, not from the masked body, whose length may
    // differ.
    if (text.size() > kMaxEntryBytes)
        body += "[" + QByteArray::number(text.size() - kMaxEntryBytes) + " more bytes not logged]\n";
    QByteArray entry = "==== " + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' '
                       + heading.left(512).toUtf8() + "\n" + body;

    const QFileInfo info(path);
    // Checked with the new entry included, before writing, so that appending does not push an
    // existing file past the limit.
    if (info.exists() && info.size() + entry.size() > kMaxBytes) {
        // The full file becomes the older one; a new one begins.
        const QString older = path + QStringLiteral(".1");
        // QFile::rename does not overwrite an existing file, so the previous older log has to go
        // first.
        QFile::remove(older);
        // If the rename fails, the full file is deleted instead; otherwise it would keep growing
        // past the limit.
        if (!QFile::rename(path, older))
            QFile::remove(path);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly))
        return;
    // The permissions given to open() apply when the file is created; this call also narrows a
    // file that already existed.
    file.setPermissions(ownerOnly);
    file.write(entry);
}

} // namespace OfxLog

namespace {

// Certificates checked against the trusted authorities (the system's, or
// those SSL_CERT_FILE and SSL_CERT_DIR name) and the test ones.
QSslConfiguration verifyingTls()
{
    return Tls::VerifyingConfiguration(extraCertificates());
}

QString answerTooLargeText(qint64 maxBytes)
{
    return QStringLiteral("The answer is too large (more than %1 MB).").arg(maxBytes / (1024 * 1024));
}

// Waits for the reply, within the deadline, and turns it into an exchange;
// an answer past maxBytes is aborted and refused. peer names the other side in
// the error texts.
Exchange finishReply(QNetworkReply *reply, QEventLoop &loop, qint64 maxBytes, int timeoutSeconds,
                     const QString &peer, const QString &peerServer)
{
    // Both flags are set by the handlers below and read after the wait. They are needed because
    // abort() leaves the reply with a generic canceled error that no longer tells why it ended.
    bool tooLarge = false;
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [reply, maxBytes, &tooLarge](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the received count catches those
        // answers. An announced length above the limit stops the transfer early. The abort makes
        // the reply emit finished, which ends the loop.
        if (received > maxBytes || total > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    deadline.start(deadlineMs(timeoutSeconds));
    bool canceled = false;
    // A reply that finished before the connections above were made will not emit finished again,
    // so waiting for it would last until the deadline.
    if (!reply->isFinished()) {
        RunningExchange registered(loop);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        canceled = RunningExchange::aborted();
    }
    // A loop that ended with neither an answer nor a cancellation is reported as a timeout.
    if (!reply->isFinished() && !canceled)
        timedOut = true;
    if (!reply->isFinished())
        reply->abort();

    Exchange result;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The order matters. Our own reasons for stopping come first, since each may have aborted the
    // reply. The HTTP status comes before the general error, because Qt also reports a status such
    // as 404 as an error, and it would otherwise read as "could not be reached". A status of 0
    // means that no HTTP answer came.
    if (canceled) {
        result.code = ErrorCanceled;
        result.error = QStringLiteral("The request was canceled.");
    } else if (timedOut) {
        result.code = ErrorTimeout;
        result.error = QStringLiteral("%1 did not answer within %2 seconds.").arg(peer).arg(timeoutSeconds);
    } else if (tooLarge) {
        result.code = ErrorAnswerTooLarge;
        result.error = answerTooLargeText(maxBytes);
    } else if (error == QNetworkReply::SslHandshakeFailedError) {
        result.code = ErrorCertificate;
        result.error = QStringLiteral("The server's certificate was rejected: %1").arg(reply->errorString());
    } else if (error == QNetworkReply::TimeoutError) {
        result.code = ErrorTimeout;
        result.error = QStringLiteral("%1 did not answer within %2 seconds.").arg(peer).arg(timeoutSeconds);
    } else if (status != 0 && status != 200) {
        result.code = ErrorHttpStatus;
        result.error = QStringLiteral("%1 answered with HTTP status %2.").arg(peerServer).arg(status);
    } else if (error != QNetworkReply::NoError) {
        result.code = ErrorNetwork;
        result.error = QStringLiteral("%1 could not be reached: %2").arg(peer, reply->errorString());
    } else {
        // Asking for one byte more than allowed tells an answer of exactly maxBytes, which passes,
        // from a longer one, which is refused.
        result.body = reply->read(maxBytes + 1);
        if (result.body.size() > maxBytes) {
            result = Exchange();
            result.code = ErrorAnswerTooLarge;
            result.error = answerTooLargeText(maxBytes);
        }
    }
    // The reply belongs to this function from the call on; the caller must not use it afterwards.
    delete reply;
    return result;
}

// One POST on a connection of its own. Qt's HTTP layer sends a request again
// by itself when the connection closes before the answer, which must never
// happen to a payment, so the exchange is written here on a plain TLS socket:
// the request is written once, "Connection: close" ends the connection after
// the answer, and any break after the request went out fails the exchange.
class OnePost final
{
public:
    OnePost(const QUrl &address, const QByteArray &request, int timeoutSeconds,
            const CertificateListener &serverCertificate)
        : m_address(address), m_request(request), m_timeoutSeconds(timeoutSeconds),
          m_listener(serverCertificate)
    {
    }

    Exchange Run();

private:
    QByteArray head() const;
    void readAvailable();
    // Takes what arrived of the answer; false once the answer is complete or
    // the exchange has failed.
    bool take(const QByteArray &bytes);
    bool takeHead();
    bool takeBody();
    void finish(int code, const QString &error = {});
    // Fails the exchange for an answer past kMaxAnswerBytes; always false.
    bool refuseTooLarge();

    QUrl m_address;
    QByteArray m_request;
    int m_timeoutSeconds;
    // Held by reference, so the callback must outlive Run().
    const CertificateListener &m_listener;

    QSslSocket *m_socket = nullptr;
    QEventLoop *m_loop = nullptr;
    // Set once by finish() and never reset, so an object serves a single Run().
    bool m_done = false;
    bool m_sent = false; // the first byte of the request has gone out
    Exchange m_result;

    QByteArray m_pending; // received, not yet taken
    bool m_haveHead = false;
    int m_status = 0;
    // -1 means no usable length: none was sent, or the body is chunked.
    qint64 m_contentLength = -1;
    bool m_chunked = false;
    // 0 means the chunk's data is complete but the line end after it has not been taken yet.
    qint64 m_chunkLeft = -1; // -1: a chunk size line comes next
    bool m_inTrailer = false;
    QByteArray m_body;
};

// Builds the request line and headers. Path "/ofx", query "a=1" and port 8443 give the target
// "/ofx?a=1" and a Host ending in ":8443"; an unset port or 443 is left out. Content-Length counts
// the bytes of m_request, which Run() must write unchanged right after this head.
QByteArray OnePost::head() const
{
    QByteArray target = m_address.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_address.hasQuery())
        target += '?' + m_address.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = m_address.host(QUrl::FullyEncoded).toLatin1();
    // QUrl returns an IPv6 host without its brackets, and the Host header needs them to set the
    // address apart from the port.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (m_address.port() > 0 && m_address.port() != 443)
        host += ':' + QByteArray::number(m_address.port());
    return "POST " + target + " HTTP/1.1\r\nHost: " + host
           + "\r\nContent-Type: application/x-ofx\r\nAccept: application/x-ofx, application/ofx, */*\r\n"
             "Content-Length: "
           + QByteArray::number(m_request.size()) + "\r\nConnection: close\r\n\r\n";
}

// The single place where an outcome is settled. The first call wins, so a timeout, an abort or a
// closing connection that follows cannot overwrite it. The body is handed over on NoError alone; a
// partial one is dropped.
void OnePost::finish(int code, const QString &error)
{
    if (m_done)
        return;
    m_done = true;
    m_result.code = code;
    m_result.error = error;
    if (code != NoError)
        m_result.body.clear();
    else
        m_result.body = std::move(m_body);
    m_body = QByteArray();
    if (m_loop)
        m_loop->quit();
}

bool OnePost::refuseTooLarge()
{
    finish(ErrorAnswerTooLarge, QStringLiteral("The answer of the financial institution is too large (more than %1 MB).")
                                    .arg(kMaxAnswerBytes / (1024 * 1024)));
    return false;
}

// Returns true both when the header is complete and when more bytes are needed; take() tells the
// two apart by m_haveHead. False means that finish() has been called.
bool OnePost::takeHead()
{
    for (;;) {
        const qsizetype end = m_pending.indexOf("\r\n\r\n");
        if (end < 0) {
            // Bounds the memory a server can claim by never ending its header.
            if (m_pending.size() > 64 * 1024) {
                finish(ErrorMalformed, QStringLiteral("The financial institution's server sent an HTTP header that "
                                                      "is too long."));
                return false;
            }
            return true;
        }
        const QList<QByteArray> lines = m_pending.left(end).split('\n');
        // Whatever follows the blank line stays in m_pending: the start of the body or, after an
        // interim answer, the next header.
        m_pending.remove(0, end + 4);
        const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
        bool numeric = false;
        const int status = statusLine.size() >= 2 ? statusLine.at(1).toInt(&numeric) : 0;
        if (!statusLine.first().startsWith("HTTP/1.") || !numeric) {
            finish(ErrorMalformed, QStringLiteral("The financial institution's server did not answer in HTTP."));
            return false;
        }
        if (status >= 100 && status < 200)
            continue; // an interim answer; the real one follows
        m_status = status;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                m_contentLength = value.toLongLong(&ok);
                if (!ok || m_contentLength < 0) {
                    finish(ErrorMalformed, QStringLiteral("The financial institution's server sent an invalid "
                                                          "content length."));
                    return false;
                }
            } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                m_chunked = true;
            }
        }
        // Chunked coding overrides a stated length, as HTTP requires; the end is then found from
        // the chunks.
        if (m_chunked)
            m_contentLength = -1;
        m_haveHead = true;
        // Redirects fail here too, so the request is never sent on to another address. The body of
        // such an answer is not read.
        if (m_status != 200) {
            finish(ErrorHttpStatus, QStringLiteral("The financial institution's server answered with HTTP status %1.")
                                        .arg(m_status));
            return false;
        }
        // Must come before the reserve below, which would otherwise allocate whatever size the
        // server names.
        if (m_contentLength > kMaxAnswerBytes)
            return refuseTooLarge();
        if (m_contentLength > 0)
            m_body.reserve(m_contentLength);
        return true;
    }
}

// Returns true while more bytes are needed and false once finish() has been called. All progress
// is kept in members, so the data may be split at any byte between calls.
bool OnePost::takeBody()
{
    if (!m_chunked) {
        // With a length of 10 and 7 bytes held, 3 more are taken and anything beyond is dropped.
        // Without a length, the room reaches one byte past the limit, so that an overlong answer
        // shows itself in the check below.
        const qint64 room = m_contentLength >= 0 ? m_contentLength - m_body.size() : kMaxAnswerBytes + 1 - m_body.size();
        const qint64 take = std::min<qint64>(room, m_pending.size());
        m_body.append(m_pending.constData(), take);
        m_pending.clear();
        if (m_body.size() > kMaxAnswerBytes)
            return refuseTooLarge();
        if (m_contentLength >= 0 && m_body.size() == m_contentLength) {
            finish(NoError);
            return false;
        }
        return true;
    }
    // Moves through size line, data and closing line end for each chunk. "4", "OFX1", "0" and an
    // empty line, each ended by CRLF, give the body "OFX1": m_chunkLeft goes from -1 to 4, to 0
    // and back to -1, then the zero size starts the trailer.
    for (;;) {
        if (m_chunkLeft < 0) {
            const qsizetype lineEnd = m_pending.indexOf("\r\n");
            if (lineEnd < 0) {
                if (m_pending.size() > 4096) {
                    finish(ErrorMalformed, QStringLiteral("The financial institution's server sent a broken chunk."));
                    return false;
                }
                return true;
            }
            QByteArray line = m_pending.left(lineEnd);
            m_pending.remove(0, lineEnd + 2);
            // Lines after the zero-size chunk are trailer fields and are skipped; the empty one
            // ends the answer.
            if (m_inTrailer) {
                if (line.isEmpty()) {
                    finish(NoError);
                    return false;
                }
                continue;
            }
            // A size line may carry an extension after a semicolon. Sizes are hexadecimal:
            // "1A;x=1" means 26 bytes.
            const qsizetype extension = line.indexOf(';');
            if (extension >= 0)
                line.truncate(extension);
            bool ok = false;
            const qint64 size = line.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                finish(ErrorMalformed, QStringLiteral("The financial institution's server sent a broken chunk."));
                return false;
            }
            if (size == 0) {
                m_inTrailer = true;
                continue;
            }
            // Compares with the remaining room instead of adding, so a huge size cannot overflow
            // the sum.
            if (size > kMaxAnswerBytes - m_body.size())
                return refuseTooLarge();
            m_chunkLeft = size;
        }
        if (m_chunkLeft > 0) {
            const qint64 take = std::min<qint64>(m_chunkLeft, m_pending.size());
            m_body.append(m_pending.constData(), take);
            m_pending.remove(0, take);
            m_chunkLeft -= take;
            if (m_chunkLeft > 0)
                return true;
        }
        // The chunk's data ends with a line end of its own.
        if (m_pending.size() < 2)
            return true;
        if (!m_pending.startsWith("\r\n")) {
            finish(ErrorMalformed, QStringLiteral("The financial institution's server sent a broken chunk."));
            return false;
        }
        m_pending.remove(0, 2);
        m_chunkLeft = -1;
    }
}

// Once the header is there, takeBody() runs even if no bytes are left over, so an answer with
// Content-Length 0 finishes at once instead of waiting for the connection to end.
bool OnePost::take(const QByteArray &bytes)
{
    if (m_done)
        return false;
    m_pending += bytes;
    if (!m_haveHead && !takeHead())
        return false;
    if (m_haveHead)
        return takeBody();
    return true;
}

void OnePost::readAvailable()
{
    // Read in pieces so that no more than the bound (and a piece) is ever held.
    while (!m_done && m_socket->bytesAvailable() > 0) {
        if (!take(m_socket->read(256 * 1024)))
            break;
    }
}

// Drives the exchange through socket signals inside a local loop and returns when finish() has set
// m_done. The handlers capture local variables by reference, so they must be disconnected before
// this function returns.
Exchange OnePost::Run()
{
    QEventLoop loop;
    m_loop = &loop;
    QSslSocket socket;
    m_socket = &socket;
    socket.setSslConfiguration(verifyingTls());

    QList<QSslError> sslErrors;
    // The errors are recorded but not ignored, so Qt ends the handshake and the request is never
    // written. The listener gets the rejected certificate's name with false.
    QObject::connect(&socket, &QSslSocket::sslErrors, &loop, [this, &sslErrors](const QList<QSslError> &errors) {
        sslErrors = errors;
        if (m_listener)
            m_listener(errors.isEmpty() ? QString() : errors.first().certificate().subjectDisplayName(), false);
    });
    QObject::connect(&socket, &QSslSocket::encrypted, &loop, [this, &socket] {
        if (m_listener)
            m_listener(socket.peerCertificate().subjectDisplayName(), true);
        // Set before the write, so that any break from here on counts as a lost answer and not as
        // an unreachable server.
        m_sent = true;
        socket.write(head() + m_request);
    });
    QObject::connect(&socket, &QSslSocket::readyRead, &loop, [this] { readAvailable(); });
    // Serves both disconnected and errorOccurred, which can follow each other for one break;
    // m_done makes the second call do nothing.
    const auto ended = [this, &socket, &sslErrors] {
        if (m_done)
            return;
        // The last bytes may still sit in the socket's buffer when the connection ends, and they
        // may complete the answer.
        readAvailable();
        if (m_done)
            return;
        if (!m_sent) {
            if (!sslErrors.isEmpty() || socket.error() == QAbstractSocket::SslHandshakeFailedError) {
                QString reason = sslErrors.isEmpty() ? socket.errorString() : sslErrors.first().errorString();
                finish(ErrorCertificate, QStringLiteral("The server's certificate was rejected: %1").arg(reason));
            } else {
                finish(ErrorNetwork, QStringLiteral("The financial institution could not be reached: %1")
                                         .arg(socket.errorString()));
            }
            return;
        }
        // Without a length the answer runs to the end of the connection.
        if (m_haveHead && !m_chunked && m_contentLength < 0) {
            finish(NoError);
            return;
        }
        finish(ErrorAnswerLost, QStringLiteral("The connection to the financial institution ended before its whole "
                                               "answer arrived."));
    };
    QObject::connect(&socket, &QSslSocket::disconnected, &loop, ended);
    QObject::connect(&socket, &QSslSocket::errorOccurred, &loop, [ended](QAbstractSocket::SocketError) { ended(); });

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [this] {
        finish(ErrorTimeout, QStringLiteral("The financial institution did not answer within %1 seconds.")
                                 .arg(m_timeoutSeconds));
    });
    // One deadline covers connecting, the handshake and the whole answer; arriving data does not
    // extend it.
    deadline.start(deadlineMs(m_timeoutSeconds));

    const quint16 port = static_cast<quint16>(m_address.port(443));
    socket.connectToHostEncrypted(m_address.host(), port);
    {
        RunningExchange registered(loop);
        // A quit() issued before exec() has no effect, so m_done is tested before each wait. An
        // abort ends the loop without calling finish(), and the check after exec() then settles it
        // as canceled. An answer already complete wins over a late abort.
        while (!m_done) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            if (!m_done && RunningExchange::aborted())
                finish(ErrorCanceled, QStringLiteral("The request was canceled."));
        }
    }
    deadline.stop();
    m_loop = nullptr;
    // Nothing of this exchange may linger, let alone be written again.
    QObject::disconnect(&socket, nullptr, &loop, nullptr);
    socket.abort();
    m_socket = nullptr;
    return std::move(m_result);
}

} // namespace

Exchange PostOfx(const QString &url, const QByteArray &request, int timeoutSeconds,
                 const CertificateListener &serverCertificate)
{
    Exchange result;
    const QUrl address(url, QUrl::StrictMode);
    // Tested ahead of validity, since an empty address is also an invalid URL and would otherwise
    // be reported as ErrorInsecureUrl.
    if (url.trimmed().isEmpty()) {
        result.code = ErrorMissingValue;
        result.error = QStringLiteral("No address of the financial institution was given.");
        return result;
    }
    if (!address.isValid() || address.host().isEmpty()) {
        result.code = ErrorInsecureUrl;
        result.error = QStringLiteral("The address of the financial institution is not a valid URL.");
        return result;
    }
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        result.code = ErrorInsecureUrl;
        result.error = QStringLiteral("The address of the financial institution does not use https; "
                                      "passwords are sent only over an encrypted connection.");
        return result;
    }
    if (standInTransport())
        return standInTransport()(url, request);
    ensureApplication();
    OnePost post(address, request, timeoutSeconds, serverCertificate);
    return post.Run();
}

// An empty address is refused with ErrorInsecureUrl here, unlike in PostOfx. Qt may resend a GET
// by itself, which is acceptable for a plain fetch.
Exchange GetHttps(const QString &url, int timeoutSeconds, qint64 maxBytes)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()
        || address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        Exchange refused;
        refused.code = ErrorInsecureUrl;
        refused.error = QStringLiteral("The address is not a valid https URL.");
        return refused;
    }
    ensureApplication();

    QNetworkAccessManager manager;
    // Redirects are followed, but not from https to http. The status judged in finishReply() is
    // that of the final answer.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest httpRequest(address);
    httpRequest.setSslConfiguration(verifyingTls());
    QEventLoop loop;
    return finishReply(manager.get(httpRequest), loop, maxBytes, timeoutSeconds, QStringLiteral("The server"),
                       QStringLiteral("The server"));
}

} // namespace OfxKit
