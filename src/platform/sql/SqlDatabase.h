#pragma once

#include "platform/sql/FileLock.h"
#include "platform/sql/SqlBinding.h"
#include "platform/sql/SqlDatabaseRecord.h"
#include "platform/sql/SqlRecordSet.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;

namespace sqldb {

class StatementCache;

// One SQLite (SQLCipher) database file. Every call leaves the error state of
// that call behind: error(), errorCode() and errorMessage() describe the last
// call and are cleared by the next one that succeeds.
class Database
{
public:
    Database();
    virtual ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void setDatabaseFile(const QString &path) { m_path = path; }
    QString databaseFile() const { return m_path; }

    // The key used by the next connect or create; empty for a plain file.
    void setEncryptionKey(const QByteArray &key) { m_key = key; }
    QByteArray encryptionKey() const { return m_key; }

    // Creates a new, empty database file at databaseFile() and connects to it.
    // An existing file there is refused.
    bool createDatabaseFile();
    // Opens the existing file with the key set before. A file that cannot be
    // read with that key fails with SQLITE_NOTADB (26).
    bool connect();
    // Opens the existing file for reading only: no statement can change it.
    bool connectReadOnly();
    // Closes the connection and gives up the file's lock.
    void close();
    bool isConnected() const { return m_db != nullptr; }

    // Runs one or more statements that return no rows. Values are bound in
    // placeholder order; a statement with values must be a single statement.
    bool execute(const QString &sql, const Params &params = {});
    // Runs a select. Returns nullptr (with the error state set) on failure; a
    // select matching no rows returns an empty record set.
    std::unique_ptr<RecordSet> select(const QString &sql, const Params &params = {});
    // Stores a record as a new row of a table; lastRowId() is then its id.
    bool insertRecord(const QString &table, const DatabaseRecord &record);

    // Commits an open transaction; with none open it does nothing and succeeds.
    bool commit();
    // Rolls back an open transaction; with none open it does nothing and succeeds.
    bool rollback();
    bool inTransaction() const;
    qint64 lastRowId() const;

    bool error() const { return m_errorCode != 0; }
    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }

    // Rewrites the whole file encrypted with newKey (or plain, with an empty key):
    // the data is exported into a new file beside it, the copy is checked, and it
    // is renamed over the original. The connection then uses the new key. On
    // failure the original file and connection stay as they were.
    bool encrypt(const QByteArray &newKey);
    bool decrypt() { return encrypt(QByteArray()); }

    sqlite3 *handle() const { return m_db; }

    // Keeps other Coinquill processes off databaseFile() until close() (or
    // the end of this object, or of the process). A re-keying that puts a new
    // file in the old one's place takes the lock along to it.
    FileLock::Result lockFile() { return m_lock.take(m_path); }
    bool holdsFileLock() const { return m_lock.held(); }
    // Whether the lock is on the file the path names now (a file put back
    // under the name since is another one).
    bool lockIsOnFile() const;

    // Used by record sets to report into the database that made them.
    void setError(int code, const QString &message);
    void clearError();

private:
    bool openHandle(int flags);
    void closeHandle();
    bool setError(int code);
    bool runStatement(const QString &sql, const Params &params);
    // Commits or rolls back an open transaction; succeeds at once with none open.
    bool endTransaction(const QString &statement);

    QString m_path;
    QByteArray m_key;
    sqlite3 *m_db = nullptr;
    // The statements run last, kept prepared while the connection is open;
    // record sets give theirs back through it as they close.
    std::shared_ptr<StatementCache> m_statements;
    FileLock m_lock;
    int m_errorCode = 0;
    QString m_errorMessage;
};

// Plain words, naming the data file, for an engine result code that is about
// the disk rather than the statement (full, read-only, input/output); empty
// for any other code, whose engine text then stands.
QString describeEngineError(int code, const QString &file);

// True when the file starts with the plain SQLite header "SQLite format 3".
bool hasPlainSqliteHeader(const QString &path);

} // namespace sqldb
