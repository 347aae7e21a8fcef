#include "platform/keyring/Keyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

Keyring *g_installed = nullptr;

Keyring &desktopKeyring()
{
    static QtKeychainKeyring keyring(QStringLiteral("Vantrel Coinquill"));
    return keyring;
}

// Runs a keychain job and waits for it at most timeoutMs. The job deletes
// itself when it finishes, so a job that outlives the wait (a store that
// hangs) is left to finish on its own and never touches our stack.
// Returns false when the wait ran out.
bool runJob(QKeychain::Job *job, int timeoutMs)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished;
}

} // namespace

Keyring::~Keyring() = default;

Keyring &Keyring::current()
{
    return g_installed ? *g_installed : desktopKeyring();
}

void Keyring::install(Keyring *keyring)
{
    g_installed = keyring;
}

QtKeychainKeyring::QtKeychainKeyring(QString service, int timeoutMs)
    : m_service(std::move(service))
    , m_timeoutMs(timeoutMs)
{
}

Keyring::ReadResult QtKeychainKeyring::read(const QString &entry)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(entry);
    // Results are copied inside the finished handler: once the wait is over
    // the job may already be gone.
    ReadResult result;
    QObject::connect(job, &QKeychain::Job::finished, job, [job, &result] {
        if (job->error() == QKeychain::NoError) {
            result.status = Status::Ok;
            result.secret = job->binaryData();
        } else if (job->error() == QKeychain::EntryNotFound) {
            result.status = Status::NotFound;
        }
    });
    if (!runJob(job, m_timeoutMs)) {
        QObject::disconnect(job, &QKeychain::Job::finished, job, nullptr);
        return {};
    }
    return result;
}

Keyring::Status QtKeychainKeyring::write(const QString &entry, const QByteArray &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(entry);
    job->setBinaryData(secret);
    Status status = Status::Unavailable;
    QObject::connect(job, &QKeychain::Job::finished, job, [job, &status] {
        if (job->error() == QKeychain::NoError)
            status = Status::Ok;
    });
    if (!runJob(job, m_timeoutMs)) {
        QObject::disconnect(job, &QKeychain::Job::finished, job, nullptr);
        return Status::Unavailable;
    }
    return status;
}

Keyring::ReadResult MemoryKeyring::read(const QString &entry)
{
    ++m_reads;
    if (!m_available)
        return {};
    const auto it = entries.constFind(entry);
    if (it == entries.constEnd())
        return {Status::NotFound, {}};
    return {Status::Ok, *it};
}

Keyring::Status MemoryKeyring::write(const QString &entry, const QByteArray &secret)
{
    if (!m_available)
        return Status::Unavailable;
    entries.insert(entry, secret);
    return Status::Ok;
}
