#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The desktop's secret store, where the program keeps the key that protects
// the passwords saved in data files. Only that key lives here; the passwords
// themselves stay in the data file, encrypted.
//
// The store may be missing (no secret service on the session bus), locked or
// slow to answer; every call returns within a bounded time and reports
// Unavailable then, so callers can tell the user and go on without it.
class Keyring
{
public:
    enum class Status
    {
        Ok,
        NotFound,    // the store answered, and holds no entry of that name
        Unavailable, // no store answered in time, or it refused access
    };

    struct ReadResult
    {
        Status status = Status::Unavailable;
        QByteArray secret;
    };

    virtual ~Keyring();

    virtual ReadResult read(const QString &entry) = 0;
    // Ok when the entry was stored; Unavailable otherwise.
    virtual Status write(const QString &entry, const QByteArray &secret) = 0;

    // The keyring in force: the one installed, else the desktop's (created on
    // first use). Never null.
    static Keyring &current();
    // Installs a keyring; the caller keeps ownership. nullptr restores the desktop's.
    static void install(Keyring *keyring);
};

// The desktop keyring through QtKeychain (Secret Service or KWallet). Never
// falls back to storing secrets in a plain settings file.
class QtKeychainKeyring final : public Keyring
{
public:
    // service names the program's entries in the store; each call waits at
    // most timeoutMs for the store's answer.
    explicit QtKeychainKeyring(QString service, int timeoutMs = 5000);

    ReadResult read(const QString &entry) override;
    Status write(const QString &entry, const QByteArray &secret) override;

private:
    QString m_service;
    int m_timeoutMs;
};

// A keyring held in memory, for tests. It can play a missing store.
class MemoryKeyring final : public Keyring
{
public:
    ReadResult read(const QString &entry) override;
    Status write(const QString &entry, const QByteArray &secret) override;

    void setAvailable(bool available) { m_available = available; }
    int readCount() const { return m_reads; }
    QHash<QString, QByteArray> entries;

private:
    bool m_available = true;
    int m_reads = 0;
};

// Installs a keyring for the lifetime of the object (tests).
class ScopedKeyring final
{
public:
    explicit ScopedKeyring(Keyring &keyring) { Keyring::install(&keyring); }
    ~ScopedKeyring() { Keyring::install(nullptr); }
    ScopedKeyring(const ScopedKeyring &) = delete;
    ScopedKeyring &operator=(const ScopedKeyring &) = delete;
};
