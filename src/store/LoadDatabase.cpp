#include "store/AppDatabase.h"

#include "core/App.h"
#include "core/ErrorReport.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "platform/sql/DataFileCheck.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/LeftoverRecovery.h"
#include "platform/sql/StaleJournal.h"
#include "store/OpeningHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OpeningHooks {

namespace {
struct Hooks
{
    PasswordPrompt prompt;
    CurrencyNotice notice;
    OfxTestServer testServer;
    BusyWindow busy;
    BusyWorkStep busyStep;
};
Hooks &hooks()
{
    static Hooks instance;
    return instance;
}
} // namespace

void SetPasswordPrompt(PasswordPrompt prompt)
{
    hooks().prompt = std::move(prompt);
}
void SetCurrencyNotice(CurrencyNotice notice)
{
    hooks().notice = std::move(notice);
}
const PasswordPrompt &passwordPrompt()
{
    return hooks().prompt;
}
const CurrencyNotice &currencyNotice()
{
    return hooks().notice;
}
void SetBusyWindow(BusyWindow window)
{
    hooks().busy = std::move(window);
}
const BusyWindow &busyWindow()
{
    return hooks().busy;
}
void SetBusyWorkStep(BusyWorkStep step)
{
    hooks().busyStep = std::move(step);
}
const BusyWorkStep &busyWorkStep()
{
    return hooks().busyStep;
}
void SetOfxTestServer(const OfxTestServer &server)
{
    hooks().testServer = server;
}
const OfxTestServer &ofxTestServer()
{
    return hooks().testServer;
}
void Reset()
{
    hooks() = Hooks();
}

} // namespace OpeningHooks

namespace {


// Engine result codes the opening tells apart (values of the SQLite C API).
constexpr int kBusy = 5;
constexpr int kLocked = 6;
constexpr int kCorrupt = 11;
constexpr int kCantOpen = 14;
constexpr int kNotADatabase = 26;

void letEventLoopRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A file is worth a password question only when the engine cannot read it
// with the key given and it does not carry the plain header: an encrypted
// file (or one that is no database at all, which looks the same). Anything
// else would send the user into a prompt that no password can satisfy.
bool asksForPassword(const AppDatabase &db, const QString &file)
{
    return db.errorCode() == kNotADatabase && !sqldb::hasPlainSqliteHeader(file);
}

const QString kDamagedExplanation = QStringLiteral("The file is damaged or is not a Coinquill data file.");

void tellCannotOpen(const AppDatabase &db, const QString &file, QWidget *parent, bool damaged = false)
{
    const QString name = QFileInfo(file).fileName();
    QString explanation;
    if (damaged)
        explanation = kDamagedExplanation;
    else if (!QFileInfo::exists(file))
        explanation = QStringLiteral("The file could not be found. It may have been moved, renamed or deleted.");
    else if (db.errorCode() == kBusy || db.errorCode() == kLocked)
        explanation = QStringLiteral("The file is in use by another program. Close that program and try again.");
    else if (db.errorCode() == kNotADatabase || db.errorCode() == kCorrupt)
        explanation = kDamagedExplanation;
    else if (db.errorCode() == kCantOpen || !QFileInfo(file).isReadable())
        explanation = QStringLiteral("The file could not be read. Check that you are allowed to open it.");
    else
        explanation = db.errorMessage();
    Interaction::current().message(parent, QStringLiteral("The data file \u201C%1\u201D could not be opened.").arg(name),
                                   explanation);
}

// Plain words for what stands at path when it is no regular file, empty
// when it is one or when nothing is there. Nothing that may wait is done:
// the name is looked at with stat, and a regular file is opened without
// waiting only to be sure it is still one (a pipe put there meanwhile).
QString whyNotARegularFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) {
        switch (errno) {
        case ELOOP:
            return QStringLiteral("It is a symbolic link that leads round in a loop back to itself, so there is no "
                                  "file behind it.");
        case ENAMETOOLONG:
            return QStringLiteral("Its name or the path of its folder is longer than the system allows.");
        case ENOTDIR:
            return QStringLiteral("Part of its path is a file, not a folder.");
        default:
            return {};
        }
    }
    const auto kindOf = [](mode_t mode) -> QString {
        if (S_ISREG(mode))
            return {};
        if (S_ISDIR(mode))
            return QStringLiteral("It is a folder, not a data file. Choose a data file inside it.");
        if (S_ISFIFO(mode))
            return QStringLiteral("It is a pipe (FIFO), not a data file: a data file cannot be read from it.");
        if (S_ISSOCK(mode))
            return QStringLiteral("It is a socket, not a data file.");
        return QStringLiteral("It is a device, not a data file.");
    };
    QString kind = kindOf(status.st_mode);
    if (!kind.isEmpty())
        return kind;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    if (::fstat(fd, &status) == 0)
        kind = kindOf(status.st_mode);
    ::close(fd);
    return kind;
}

// The engine keeps its journal beside the file under the file's name with
// "-journal" added; a name with no room for that opens, but no change can
// ever be written to it. The number of bytes the name is too long by, 0
// when it fits.
qsizetype nameTooLongFor(const QString &path, qsizetype added)
{
    const QFileInfo info(path);
    const long limit = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    const qsizetype longest = (limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX)) - added;
    const qsizetype length = QFile::encodeName(info.fileName()).size();
    return length > longest ? length - longest : 0;
}

qsizetype nameTooLongForJournal(const QString &path)
{
    return nameTooLongFor(path, qsizetype(sizeof("-journal") - 1));
}

QString howMuchShorter(qsizetype over)
{
    return over == 1 ? QStringLiteral("one character") : QStringLiteral("%1 characters").arg(over);
}

// A file the program may read but not write opens all the same, to be
// looked at; the user hears so now rather than at the first change that
// cannot be saved. The engine writes its journal beside the file, so a
// read-only folder counts too.
void tellIfReadOnly(const QString &file, QWidget *parent)
{
    const QFileInfo info(file);
    const QString name = info.fileName();
    QString explanation;
    if (::access(QFile::encodeName(file).constData(), W_OK) != 0) {
        explanation = errno == EROFS
            ? QStringLiteral("It lies on a read-only disk. You can look at it, but no change can be saved.")
            : QStringLiteral("You may not change it. You can look at it, but no change can be saved.");
    } else if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0) {
        explanation = QStringLiteral("Its folder is read-only. You can look at the file, but no change can be saved.");
    } else {
        return;
    }
    Interaction::current().message(parent, QStringLiteral("The data file \u201C%1\u201D is read-only.").arg(name),
                                   explanation);
}

// A file can connect and give its first pages while pages further in are
// broken; working on it would only meet the damage later, half-way through
// the sidebar or a save, and writing to it could spread the damage. The
// engine's quick check reads every page once, before anything else does.
bool passesQuickCheck(AppDatabase &db)
{
    std::unique_ptr<sqldb::RecordSet> rs = db.select(QStringLiteral("PRAGMA quick_check"));
    return rs && !rs->eof() && rs->fieldAt(0).stringValue() == QLatin1String("ok");
}

// A copy just made byte for byte of a file that passed the quick check at
// its opening, every page read and written without an error: the key opens
// it (the header and the schema read) and it ends where its header says.
// A copy cut short or padded, or one another program changed meanwhile,
// fails. The copy's pages are read again by the work that follows.
bool opensWhole(AppDatabase &db, const QString &file)
{
    std::unique_ptr<sqldb::RecordSet> pages = db.select(QStringLiteral("PRAGMA page_count"));
    if (!pages || pages->eof())
        return false;
    const qint64 count = pages->fieldAt(0).int64Value();
    pages.reset();
    std::unique_ptr<sqldb::RecordSet> size = db.select(QStringLiteral("PRAGMA page_size"));
    if (!size || size->eof())
        return false;
    const qint64 pageSize = size->fieldAt(0).int64Value();
    size.reset();
    std::unique_ptr<sqldb::RecordSet> schema = db.select(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
    if (!schema || schema->eof() || schema->fieldAt(0).int64Value() <= 0)
        return false;
    schema.reset();
    // An encrypted file's pages carry the same size on disk as in the header.
    return count > 0 && pageSize > 0 && count * pageSize == QFileInfo(file).size();
}

// The opening reads the file twice over: the quick check reads every page,
// and the sidebar's balances read the transactions again right after. The
// page cache is made to hold the whole file, within a ceiling: the pages the
// check read (and, for an encrypted file, decrypted) then serve the reads
// after it, and the rest of the session, without being read again. The
// engine takes the cache's memory only as pages are read. No file is read
// through a memory map: another program that shortens the file while it is
// mapped would end this one with a bus error in the middle of a read, where
// a read through the system gives an error the program can report. The
// setting changes nothing that is read or written; a failure of it only
// leaves the engine's default.
constexpr qint64 kCacheCeilingKiB = 64 * 1024;
constexpr qint64 kCacheRoomKiB = 2 * 1024;

void prepareReads(AppDatabase &db, const QString &file)
{
    const qint64 wantedKiB = std::min(QFileInfo(file).size() / 1024 + kCacheRoomKiB, kCacheCeilingKiB);
    // A negative size is in KiB. The map is switched off whatever the
    // engine was built to do by default.
    db.execute(QStringLiteral("PRAGMA cache_size = %1").arg(-wantedKiB));
    db.execute(QStringLiteral("PRAGMA mmap_size = 0"));
    db.clearError();
}

// Another program's database opens like one of ours; without the metadata
// table it is not a data file of this program.
bool hasMetadataTable(AppDatabase &db)
{
    std::unique_ptr<sqldb::RecordSet> rs = db.select(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'VantrelCoinquill'"));
    return rs && !rs->eof();
}

// Half of a cut-short password change whose earlier content is kept in an
// undo copy that could not be put back (beside another name of the file,
// or on a disk that cannot be written now): no password opens the file, and
// it is not damaged beyond mending. True, after telling the user, when so.
bool tellIfHalfRewritten(const QString &file, QWidget *parent)
{
    QString other;
    const QString undo = sqldb::pendingUndoCopy(file, &other);
    if (undo.isEmpty())
        return false;
    Interaction::current().message(
        parent, QStringLiteral("The data file \u201C%1\u201D could not be opened.").arg(QFileInfo(file).fileName()),
        QStringLiteral("A change of its password was cut short, and its earlier content is kept beside it. Open it "
                       "as \u201C%1\u201D, where it can be written, to put the earlier content back.")
            .arg(QDir::toNativeSeparators(other)));
    return true;
}

// Asks for the password until the file opens or the user gives up. True when
// the database is connected with the key typed.
bool connectWithPassword(AppDatabase &db, const QString &file, QWidget *parent)
{
    const QString name = QFileInfo(file).fileName();
    for (;;) {
        const auto &prompt = OpeningHooks::passwordPrompt();
        const std::optional<QString> password = prompt ? prompt(name, parent) : std::nullopt;
        if (!password) {
            letEventLoopRun();
            return false;
        }
        db.setEncryptionKey(password->toUtf8());
        if (db.connect()) {
            letEventLoopRun();
            return true;
        }
        if (db.errorCode() != kNotADatabase) {
            // The key was taken but the file still cannot be read (locked,
            // vanished, cut short): another password would not help.
            if (!tellIfHalfRewritten(file, parent))
                tellCannotOpen(db, file, parent);
            return false;
        }
        if (tellIfHalfRewritten(file, parent))
            return false;
        Interaction::current().message(parent,
                                       QStringLiteral("The password you have entered is incorrect, please try again."));
        letEventLoopRun();
    }
}

} // namespace

namespace {
bool lastOpenCancelled = false;
} // namespace

bool AppDatabase::TakeOpenCancelled()
{
    return std::exchange(lastOpenCancelled, false);
}

void AppDatabase::MarkOpenCancelled()
{
    lastOpenCancelled = true;
}

void AppDatabase::RecoverLeftovers(const QString &opening, QWidget *parent)
{
    for (const sqldb::RecoveryNotice &notice : sqldb::recoverLeftovers(opening))
        Interaction::current().message(parent, notice.title, notice.text);
}

void AppDatabase::TellOpenElsewhere(const QString &file, QWidget *parent)
{
    Interaction::current().message(parent, sqldb::openElsewhereMessage(file));
}

QString AppDatabase::NameTooLongForJournal(const QString &file, const QString &wayOut)
{
    const qsizetype over = nameTooLongForJournal(file);
    if (over <= 0)
        return {};
    return QStringLiteral("Its name is too long: Coinquill keeps a journal beside the file while it changes it, named "
                          "after the file with \u201C-journal\u201D added, and that name would be longer than the "
                          "system allows. ")
        + wayOut.arg(howMuchShorter(over));
}

QString AppDatabase::NameTooLongToWriteWhole(const QString &file, bool withJournal, const QString &wayOut)
{
    const qsizetype journal = withJournal ? qsizetype(sizeof("-journal") - 1) : 0;
    const qsizetype over = nameTooLongFor(file, sqldb::temporaryNameExtra() + journal);
    if (over <= 0)
        return {};
    return (withJournal ? QStringLiteral("The name is too long: Coinquill writes the new file beside it under a "
                                         "longer name first, with a journal beside it named after it with "
                                         "\u201C-journal\u201D added, and that name would be longer than the "
                                         "system allows. ")
                        : QStringLiteral("The name is too long: Coinquill writes the new file beside it under a "
                                         "longer name first, and that name would be longer than the system allows. "))
        + wayOut.arg(howMuchShorter(over));
}

bool AppDatabase::RefuseNewDataFileName(const QString &file, QWidget *parent)
{
    QString why = NameTooLongForJournal(file, QStringLiteral("Choose a name at least %1 shorter."));
    // The new file is written beside the name under a longer one first, with
    // a journal of its own while it is built.
    if (const qsizetype over =
            nameTooLongFor(file, sqldb::temporaryNameExtra() + qsizetype(sizeof("-journal") - 1));
        over > nameTooLongForJournal(file))
        why = QStringLiteral("Its name is too long: Coinquill writes the new file beside it under a longer name "
                             "first, and keeps a journal beside each file it changes, named after the file with "
                             "\u201C-journal\u201D added; those names would be longer than the system allows. Choose a name at least %1 "
                             "shorter.")
                  .arg(howMuchShorter(over));
    if (why.isEmpty())
        return false;
    Interaction::current().message(
        parent, QStringLiteral("A data file cannot be named \u201C%1\u201D.").arg(QFileInfo(file).fileName()), why);
    return true;
}

bool AppDatabase::RefuseUnopenable(const QString &file, QWidget *parent, bool forWork)
{
    QString why = whyNotARegularFile(file);
    if (why.isEmpty() && forWork)
        why = NameTooLongForJournal(file, QStringLiteral("Rename the file with a name at least %1 shorter, then open it "
                                                         "again."));
    // Every change that writes the file whole (a new password, a remote
    // file's work written back, a replacement kept aside) writes beside it
    // under a longer name first, with a journal of its own: a name that
    // opens has room for those too.
    if (const qsizetype over =
            nameTooLongFor(file, sqldb::temporaryNameExtra() + qsizetype(sizeof("-journal") - 1));
        why.isEmpty() && forWork && over > 0)
        why = QStringLiteral("Its name is too long: Coinquill keeps a journal beside the file while it changes it, "
                             "named after the file with \u201C-journal\u201D added, and writes a changed file (a new "
                             "password, work written back) beside it under a longer name first, with a journal of "
                             "its own; those names would be longer than the system allows. Rename the file with a "
                             "name at least %1 shorter, then open it again.")
                  .arg(howMuchShorter(over));
    if (why.isEmpty())
        return false;
    Interaction::current().message(
        parent, QStringLiteral("The data file \u201C%1\u201D could not be opened.").arg(QFileInfo(file).fileName()),
        why);
    return true;
}

bool AppDatabase::RefuseNonDataFile(const QString &file, QWidget *parent)
{
    // A name that is no file, or that no change could be written under, is
    // refused before anything opens it.
    if (RefuseUnopenable(file, parent, QFileInfo(file).fileName().contains(
                                           QString::fromLatin1(MainFileTypes::kDataExtension), Qt::CaseInsensitive)))
        return true;
    if (!sqldb::cannotBeDatabase(file))
        return false;
    AppDatabase unopened;
    tellCannotOpen(unopened, file, parent, true);
    return true;
}

std::shared_ptr<AppDatabase> AppDatabase::LoadDatabase(const QString &file, QWidget *parent, bool noUpgrade,
                                                       const QByteArray &knownKey, Check check)
{
    lastOpenCancelled = false;
    // Before the lock, which opens the file: a pipe would hold the program
    // there until another program wrote to it. A backup is only read.
    if (RefuseUnopenable(file, parent, !noUpgrade))
        return nullptr;
    auto db = std::make_shared<AppDatabase>();
    db->setDatabaseFile(file);
    // One program at a time per file: another one may be in the middle of
    // rewriting it, and its copies beside the file are its work, not
    // leftovers. The lock is held until the file is closed.
    if (db->lockFile() == sqldb::FileLock::Result::HeldElsewhere) {
        TellOpenElsewhere(file, parent);
        return nullptr;
    }
    // What a crash left goes before anything else, as its records say: a
    // re-keying cut short in the middle of rewriting the file is undone, and
    // its copies (perhaps in clear text) are not left lying while the user is
    // asked for a password, or when the file then does not open. Files
    // without a record are the user's, whatever their names.
    RecoverLeftovers(file, parent);
    // The file under the name may be another one now (an old file put back
    // under a missing name, or over a new one that unfinished work left): the
    // lock goes to it.
    if (!db->lockIsOnFile() && db->lockFile() == sqldb::FileLock::Result::HeldElsewhere) {
        TellOpenElsewhere(file, parent);
        return nullptr;
    }
    // A picture, an export or a text file is no data file whatever its
    // password: no prompt for it.
    if (RefuseNonDataFile(file, parent))
        return nullptr;
    if (!knownKey.isEmpty())
        db->setEncryptionKey(knownKey);
    if (!db->connect()) {
        if (!asksForPassword(*db, file)) {
            if (!tellIfHalfRewritten(file, parent))
                tellCannotOpen(*db, file, parent);
            return nullptr;
        }
        if (!connectWithPassword(*db, file, parent))
            return nullptr;
    }
    prepareReads(*db, file);
    if (!(check == Check::CopyJustMade ? opensWhole(*db, file) : passesQuickCheck(*db))) {
        const bool busy = db->errorCode() == kBusy || db->errorCode() == kLocked;
        if (busy || !tellIfHalfRewritten(file, parent))
            tellCannotOpen(*db, file, parent, !busy);
        db->close();
        return nullptr;
    }
    if (!hasMetadataTable(*db)) {
        tellCannotOpen(*db, file, parent, true);
        db->close();
        return nullptr;
    }
    // A journal the engine did not play back is a leftover of a killed
    // write, and would refuse every later replacement written in place.
    sqldb::removeStaleJournal(*db);
    if (!noUpgrade)
        tellIfReadOnly(file, parent);
    int version = 0;
    {
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM VantrelCoinquill"));
        if (!rs->eof())
            version = rs->field(QStringLiteral("SchemaVersion")).integerValue();
        rs->close();
    }

    if (version > AppDatabase::kSchemaVersion) {
        const QString eol = ErrorReport::endOfLine();
        const QString message =
            QStringLiteral("The specified file cannot be opened because its schema version appears to be newer "
                           "than the schema version supported by your copy of Coinquill.")
            + eol + eol + QStringLiteral("File's Version:  ") + QString::number(version)
            + QStringLiteral(" - Supported Version:  ") + QString::number(AppDatabase::kSchemaVersion);
        App::ShowError(message, db->errorCode(), QStringLiteral("LoadDB"));
        db->close();
        return nullptr;
    }

    if (version < AppDatabase::kSchemaVersion && !noUpgrade) {
        if (!db->UpdateDatabaseSchema(version)) {
            db->close();
            return nullptr;
        }
    }

    // Cancelled while the indexes were being built: the file stays as it
    // was and is not opened; the next opening asks again.
    if (!noUpgrade && !db->CreateMissingIndexes(parent)) {
        db->close();
        lastOpenCancelled = true;
        return nullptr;
    }

    // Files from before version 4 have no currencies yet; a peek into such a
    // file (no upgrade) needs only its metadata row.
    const bool hasCurrencies = !noUpgrade || version >= 4;
    if (hasCurrencies) {
        RecordSetPtr rs =
            db->SqlSelectFailsafe(QStringLiteral("SELECT Decimals FROM Currencies WHERE BaseCurrency = '1'"));
        if (!rs->eof())
            App::BaseDecimalPlaces = rs->field(QStringLiteral("Decimals")).integerValue();
        rs->close();
    }
    return db;
}
