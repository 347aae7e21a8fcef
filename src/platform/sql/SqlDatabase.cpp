#include "platform/sql/SqlDatabase.h"

#include "platform/sql/FileLock.h"
#include "platform/sql/FilePaths.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"
#include "platform/sql/StatementCache.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

constexpr int kBusyTimeoutMs = 2000;

// Finalizes a statement when it goes out of scope.
struct StatementGuard
{
    sqlite3_stmt *stmt = nullptr;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

// A statement taken from a connection's cache, put back when it goes out of
// scope if it was the whole text, finalized otherwise.
struct TakenStatement
{
    StatementCache &cache;
    const QByteArray &text;
    sqlite3_stmt *stmt = nullptr;
    bool whole = false;
    ~TakenStatement()
    {
        if (whole)
            cache.give(text, stmt);
        else
            sqlite3_finalize(stmt);
    }
};

QString engineMessage(sqlite3 *db, int code)
{
    if (db)
        return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(code));
}

bool isBlank(const char *text)
{
    for (; text && *text; ++text) {
        if (!QChar::isSpace(static_cast<unsigned char>(*text)) && *text != ';')
            return false;
    }
    return true;
}

// Applies the key (if any) and checks that the file can be read with it.
int keyAndProbe(sqlite3 *db, const QByteArray &key)
{
    if (!key.isEmpty()) {
        const int rc = sqlite3_key_v2(db, "main", key.constData(), static_cast<int>(key.size()));
        if (rc != SQLITE_OK)
            return rc;
    }
    return sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

// The engine's code for a system error met while a file was written, so the
// disk's faults read the same whichever step met them; 0 for any other.
int codeOfSystemError(int systemError)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return SQLITE_FULL;
    case EROFS:
    case EACCES:
    case EPERM:
        return SQLITE_READONLY;
    case EIO:
        return SQLITE_IOERR;
    default:
        return 0;
    }
}

// A failure inside an engine function (the export of a re-keying) reaches
// the statement as a generic error that carries only the inner failure's
// text: the disk's faults are read back from it.
int codeOfEngineText(const QString &message)
{
    for (const int code : {SQLITE_FULL, SQLITE_READONLY, SQLITE_IOERR, SQLITE_CANTOPEN}) {
        if (message == QString::fromUtf8(sqlite3_errstr(code)))
            return code;
    }
    return 0;
}

} // namespace

Database::Database() = default;

Database::~Database()
{
    close();
}

void Database::setError(int code, const QString &message)
{
    m_errorCode = code;
    m_errorMessage = message;
}

void Database::clearError()
{
    m_errorCode = 0;
    m_errorMessage.clear();
}

bool Database::setError(int code)
{
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW) {
        clearError();
        return true;
    }
    setError(code, engineMessage(m_db, code));
    return false;
}

namespace {

// FOLD(text): the text case-folded by the program. The engine's UPPER and
// NOCASE fold only ASCII letters, so "Café" would not meet "CAFÉ" in SQL.
// NULL stays NULL; a number is folded as its text.
void foldFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    if (sqlite3_value_type(values[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(values[0]));
    const int length = sqlite3_value_bytes(values[0]);
    const QByteArray folded = QString::fromUtf8(text, length).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// GROUPSUM(key, amount, ...): whole-number amounts summed by whole-number key
// in one pass over the rows, each amount column a sum of its own, given as the
// text "key:sum;key:sum" (with more amounts "key:sum,sum") in ascending order
// of the keys, or NULL when no row added anything. A row whose key is NULL,
// or whose amounts are all NULL, adds nothing; a NULL amount adds nothing to
// its sum. GROUP BY sorts every row before it sums; this keeps running sums
// per key, which suits many rows over few keys. A sum beyond 64 bits fails
// the statement, as SUM does.
using GroupSums = std::map<sqlite3_int64, std::vector<sqlite3_int64>>;

void groupSumStep(sqlite3_context *context, int count, sqlite3_value **values)
{
    if (count < 2) {
        sqlite3_result_error(context, "GROUPSUM takes a key and at least one amount", -1);
        return;
    }
    if (sqlite3_value_type(values[0]) == SQLITE_NULL)
        return;
    bool anyAmount = false;
    for (int i = 1; i < count && !anyAmount; ++i)
        anyAmount = sqlite3_value_type(values[i]) != SQLITE_NULL;
    if (!anyAmount)
        return;
    auto **slot = static_cast<GroupSums **>(sqlite3_aggregate_context(context, sizeof(GroupSums *)));
    if (!slot) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!*slot)
        *slot = new GroupSums;
    std::vector<sqlite3_int64> &sums = (**slot)[sqlite3_value_int64(values[0])];
    sums.resize(std::size_t(count - 1));
    for (int i = 1; i < count; ++i) {
        if (sqlite3_value_type(values[i]) == SQLITE_NULL)
            continue;
        sqlite3_int64 &sum = sums[std::size_t(i - 1)];
        if (__builtin_add_overflow(sum, sqlite3_value_int64(values[i]), &sum)) {
            sqlite3_result_error(context, "integer overflow", -1);
            return;
        }
    }
}

void groupSumFinal(sqlite3_context *context)
{
    // Asking for no bytes gives the context only when a step made it.
    auto **slot = static_cast<GroupSums **>(sqlite3_aggregate_context(context, 0));
    std::unique_ptr<GroupSums> sums(slot ? *slot : nullptr);
    if (!sums || sums->empty()) {
        sqlite3_result_null(context);
        return;
    }
    QByteArray text;
    for (const auto &[key, keySums] : *sums) {
        if (!text.isEmpty())
            text += ';';
        text += QByteArray::number(key) + ':';
        for (std::size_t i = 0; i < keySums.size(); ++i) {
            if (i > 0)
                text += ',';
            text += QByteArray::number(keySums[i]);
        }
    }
    sqlite3_result_text(context, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void registerFunctions(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "FOLD", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &foldFunction, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "GROUPSUM", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                               &groupSumStep, &groupSumFinal, nullptr);
}

} // namespace

bool Database::openHandle(int flags)
{
    closeHandle();
    if (m_path.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("No database file was given."));
        return false;
    }
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(m_path);
    int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        rc = keyAndProbe(db, m_key);
    }
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        setError(rc, message);
        return false;
    }
    registerFunctions(db);
    m_db = db;
    m_statements = std::make_shared<StatementCache>(db);
    clearError();
    return true;
}

bool Database::createDatabaseFile()
{
    // The engine would make the file readable by everybody the umask lets
    // in; a data file is its owner's alone (its journals follow its mode).
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return openHandle(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool Database::connect()
{
    if (!QFileInfo::exists(m_path)) {
        setError(SQLITE_CANTOPEN, QStringLiteral("The database file does not exist."));
        return false;
    }
    return openHandle(SQLITE_OPEN_READWRITE);
}

bool Database::connectReadOnly()
{
    if (!QFileInfo::exists(m_path)) {
        setError(SQLITE_CANTOPEN, QStringLiteral("The database file does not exist."));
        return false;
    }
    return openHandle(SQLITE_OPEN_READONLY);
}

void Database::close()
{
    closeHandle();
    m_lock.release();
}

void Database::closeHandle()
{
    if (m_db) {
        // The kept statements go first; record sets still alive finalize
        // theirs later, which close_v2 waits for.
        m_statements.reset();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool Database::runStatement(const QString &sql, const Params &params)
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not connected."));
        return false;
    }
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    bool first = true;
    while (tail && !isBlank(tail)) {
        // A text of one statement is kept prepared for its next run; a
        // script's statements are prepared one by one.
        TakenStatement taken{*m_statements, utf8};
        const char *next = nullptr;
        int rc = SQLITE_OK;
        if (first) {
            taken.stmt = m_statements->take(utf8, &rc, &next);
            taken.whole = taken.stmt && isBlank(next);
        } else {
            rc = sqlite3_prepare_v2(m_db, tail, -1, &taken.stmt, &next);
        }
        if (rc != SQLITE_OK)
            return setError(rc);
        if (!taken.stmt)
            break; // only a comment or white space was left
        const int wanted = sqlite3_bind_parameter_count(taken.stmt);
        const Params &values = first ? params : Params();
        if (wanted != values.size()) {
            setError(SQLITE_RANGE, QStringLiteral("The statement takes %1 value(s) but %2 were given.")
                                       .arg(wanted)
                                       .arg(values.size()));
            return false;
        }
        for (int i = 0; i < wanted; ++i) {
            rc = bindValue(taken.stmt, i + 1, values.at(i));
            if (rc != SQLITE_OK)
                return setError(rc);
        }
        do {
            rc = sqlite3_step(taken.stmt);
        } while (rc == SQLITE_ROW);
        if (rc != SQLITE_DONE)
            return setError(rc);
        tail = next;
        first = false;
    }
    clearError();
    return true;
}

bool Database::execute(const QString &sql, const Params &params)
{
    return runStatement(sql, params);
}

std::unique_ptr<RecordSet> Database::select(const QString &sql, const Params &params)
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not connected."));
        return nullptr;
    }
    const QByteArray utf8 = sql.toUtf8();
    int rc = SQLITE_OK;
    sqlite3_stmt *stmt = m_statements->take(utf8, &rc);
    if (rc != SQLITE_OK || !stmt) {
        if (rc == SQLITE_OK)
            setError(SQLITE_MISUSE, QStringLiteral("The statement is empty."));
        else
            setError(rc);
        return nullptr;
    }
    // The record set gives the statement back as it closes, this one too.
    auto rs = std::make_unique<RecordSet>(this, stmt, sql, params, m_statements, utf8);
    const int wanted = sqlite3_bind_parameter_count(stmt);
    if (wanted != params.size()) {
        setError(SQLITE_RANGE, QStringLiteral("The statement takes %1 value(s) but %2 were given.")
                                   .arg(wanted)
                                   .arg(params.size()));
        return nullptr;
    }
    for (int i = 0; i < wanted; ++i) {
        rc = bindValue(stmt, i + 1, params.at(i));
        if (rc != SQLITE_OK) {
            setError(rc);
            return nullptr;
        }
    }
    // The first step; a failing one means no record set.
    rs->moveNext();
    if (error())
        return nullptr;
    return rs;
}

bool Database::insertRecord(const QString &table, const DatabaseRecord &record)
{
    const QString quotedTable = quoteIdentifier(table);
    if (quotedTable.isEmpty()) {
        setError(SQLITE_MISUSE, QStringLiteral("Invalid table name."));
        return false;
    }
    QStringList names;
    QStringList marks;
    Params values;
    for (const auto &[name, value] : record.columns()) {
        const QString quoted = quoteIdentifier(name);
        if (quoted.isEmpty()) {
            setError(SQLITE_MISUSE, QStringLiteral("Invalid column name."));
            return false;
        }
        names << quoted;
        marks << QStringLiteral("?");
        values << value;
    }
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quotedTable)
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quotedTable, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    return runStatement(sql, values);
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

bool Database::endTransaction(const QString &statement)
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not connected."));
        return false;
    }
    if (!inTransaction()) {
        clearError();
        return true;
    }
    return runStatement(statement, {});
}

bool Database::commit()
{
    return endTransaction(QStringLiteral("COMMIT"));
}

bool Database::rollback()
{
    return endTransaction(QStringLiteral("ROLLBACK"));
}

qint64 Database::lastRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

bool Database::encrypt(const QByteArray &newKey)
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("The database is not connected."));
        return false;
    }
    if (inTransaction()) {
        setError(SQLITE_MISUSE, QStringLiteral("The key cannot change inside a transaction."));
        return false;
    }
    // The name is this program's until the re-keyed file has it: another
    // Coinquill writer to the same name meets the hold and leaves it alone.
    NameHold holdingName;
    if (const NameHold::Result held = holdingName.take(m_path); held != NameHold::Result::Taken) {
        setError(held == NameHold::Result::HeldElsewhere ? SQLITE_BUSY : SQLITE_CANTOPEN,
                 holdingName.refusal(m_path));
        return false;
    }
    // The file as the new key was asked for, its own writes all committed:
    // it is replaced only while it is still that file.
    const TargetAgreement agreement = agreementFor(m_path);
    // The copy lies beside the real file, so a data file reached through a
    // link is re-keyed where it lies and the link stays a link.
    // The copy's record names this running process, so no recovery of
    // another process takes it for a leftover; it is locked from its making,
    // so once renamed into the file's place the file is never found unlocked.
    QString reserveError;
    FileLock copyLock;
    const QString copyPath = createTemporaryBeside(m_path, &reserveError, &copyLock);
    if (copyPath.isEmpty()) {
        int cause = errno;
        // The folder asked directly when the error was lost on the way.
        if (codeOfSystemError(cause) == 0
            && ::access(QFile::encodeName(QFileInfo(realFilePath(m_path)).absolutePath()).constData(), W_OK) != 0)
            cause = errno;
        const int code = codeOfSystemError(cause);
        setError(code != 0 ? code : SQLITE_CANTOPEN, reserveError);
        return false;
    }

    // Attach the new file with its key, copy everything into it, detach.
    {
        StatementGuard attach;
        int rc = sqlite3_prepare_v2(m_db, "ATTACH DATABASE ? AS cq_export KEY ?", -1, &attach.stmt, nullptr);
        if (rc != SQLITE_OK) {
            discardTemporary(copyPath);
            return setError(rc);
        }
        const QByteArray copyName = QFile::encodeName(copyPath);
        sqlite3_bind_text(attach.stmt, 1, copyName.constData(), static_cast<int>(copyName.size()),
                          SQLITE_TRANSIENT);
        // An empty text key means a plain file; NULL would reuse the current key.
        if (newKey.isEmpty())
            sqlite3_bind_text(attach.stmt, 2, "", 0, SQLITE_STATIC);
        else
            sqlite3_bind_blob(attach.stmt, 2, newKey.constData(), static_cast<int>(newKey.size()),
                              SQLITE_TRANSIENT);
        rc = sqlite3_step(attach.stmt);
        if (rc != SQLITE_DONE) {
            discardTemporary(copyPath);
            return setError(rc);
        }
    }
    const bool exported = runStatement(QStringLiteral("SELECT sqlcipher_export('cq_export')"), {});
    const int exportCode = m_errorCode;
    const QString exportMessage = m_errorMessage;
    runStatement(QStringLiteral("DETACH DATABASE cq_export"), {});
    if (!exported) {
        discardTemporary(copyPath);
        const int inner = (exportCode & 0xFF) == SQLITE_ERROR ? codeOfEngineText(exportMessage) : 0;
        setError(inner != 0 ? inner : exportCode, exportMessage);
        return false;
    }

    // Check the copy before it replaces anything.
    qint64 expectedObjects = -1;
    if (auto rs = select(QStringLiteral("SELECT count(*) AS n FROM sqlite_master")); rs && !rs->eof())
        expectedObjects = rs->field(QStringLiteral("n")).int64Value();
    {
        Database check;
        check.setDatabaseFile(copyPath);
        check.setEncryptionKey(newKey);
        bool ok = check.connect();
        if (ok) {
            auto integrity = check.select(QStringLiteral("PRAGMA integrity_check"));
            auto count = check.select(QStringLiteral("SELECT count(*) AS n FROM sqlite_master"));
            ok = integrity && !integrity->eof() && integrity->fieldAt(0).stringValue() == QLatin1String("ok")
                && count && !count->eof() && count->field(QStringLiteral("n")).int64Value() == expectedObjects;
        }
        if (!ok) {
            check.close();
            discardTemporary(copyPath);
            setError(SQLITE_CORRUPT, QStringLiteral("The re-encrypted copy of the database could not be verified."));
            return false;
        }
    }

    // The connection stays on the file it has until the copy has its name: a
    // refused replacement leaves it there, never on whatever another program
    // put under the name meanwhile.
    QString replaceError;
    if (!replaceWithTemporary(copyPath, m_path, agreement, &replaceError)) {
        const int code = codeOfSystemError(errno);
        setError(code != 0 ? code : SQLITE_IOERR,
                 QStringLiteral("The re-encrypted database could not replace the original file: ") + replaceError);
        return false;
    }
    // Written over in place, the file kept its identity and its lock.
    struct stat placed {};
    if (m_lock.held() && ::stat(QFile::encodeName(m_path).constData(), &placed) == 0
        && placed.st_dev == copyLock.device() && placed.st_ino == copyLock.inode())
        m_lock = std::move(copyLock);
    closeHandle();
    m_key = newKey;
    return openHandle(SQLITE_OPEN_READWRITE);
}

QString describeEngineError(int code, const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    switch (code & 0xFF) {
    case SQLITE_FULL:
        return QStringLiteral("The disk is full: the data file \u201C%1\u201D could not be written.").arg(name);
    case SQLITE_READONLY:
        return QStringLiteral("The data file \u201C%1\u201D is read-only: changes cannot be saved to it.").arg(name);
    case SQLITE_IOERR:
        return QStringLiteral("The disk could not read or write the data file \u201C%1\u201D.").arg(name);
    default:
        return {};
    }
}

bool hasPlainSqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray header("SQLite format 3\0", 16);
    return file.read(16) == header;
}

bool Database::lockIsOnFile() const
{
    struct stat status {};
    return m_lock.held() && ::stat(QFile::encodeName(m_path).constData(), &status) == 0
           && status.st_dev == m_lock.device() && status.st_ino == m_lock.inode();
}

} // namespace sqldb
