#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <memory>

class ProgressWindow;
class QNetworkAccessManager;
#include <QNetworkReply>

// HTTPS for the update check. Only https addresses are followed, and the
// server's certificate is always verified (against the system's authorities
// and those tests add); a redirect may not leave https.
namespace UpdateTransport {

// What one GET brought back. reached is false when no answer came at all: the
// host could not be reached, its certificate was refused, the address was not
// https, or the time ran out.
struct Answer
{
    bool reached = false;
    int status = 0;
    QByteArray body;
    QString error;
    bool cancelled = false; // the user cancelled the wait
};

// Whether the address is one this client follows: https with a host.
bool IsHttps(const QUrl &url);

// One GET, waiting at most timeoutMs; user input is held back meanwhile.
// progress, when given, is the window the wait runs under: its Cancel ends
// the wait at once.
Answer Get(const QUrl &url, int timeoutMs, ProgressWindow *progress = nullptr);

// A download into a file, run by the event loop: Progress as bytes arrive,
// then either Completed (with the HTTP status) or Failed (with an error
// code); nothing after Close.
class Download final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Download)

public:
    Download();
    ~Download() override;

    // Starts fetching url into the file at path (truncated). False, with
    // Failed already emitted, when it cannot start.
    bool Start(const QUrl &url, const QString &path);
    // Stops a running download; neither Completed nor Failed follows.
    void Close();
    bool IsRunning() const { return m_reply != nullptr; }

    // Failure codes besides the network's own.
    static constexpr int kNotHttps = -1;
    static constexpr int kFileError = -2;
    static constexpr int kTooLarge = -3;

Q_SIGNALS:
    void Progress(qint64 received, qint64 total);
    void Completed(int httpStatus);
    void Failed(int code);

private:
    void Finish();
    void Fail(int code);

    std::unique_ptr<QNetworkAccessManager> m_manager;
    QPointer<QNetworkReply> m_reply;
    QFile m_file;
};

namespace TestHooks {
// Authorities trusted besides the system's, for a test server's throwaway
// authority. Verification itself stays on.
void SetExtraCaCertificates(const QList<QSslCertificate> &certificates);
} // namespace TestHooks

} // namespace UpdateTransport
