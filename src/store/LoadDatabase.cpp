#include "store/AppDatabase.h"

#include "core/App.h"
#include "core/ErrorReport.h"
#include "core/Interaction.h"
#include "store/OpeningHooks.h"
#include "platform/sql/FileReplace.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace OpeningHooks {

namespace {
struct Hooks
{
    PasswordPrompt prompt;
    CurrencyNotice notice;
    OfxTestServer testServer;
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

// A file can connect and give its first pages while pages further in are
// broken; working on it would only meet the damage later, half-way through
// the sidebar or a save, and writing to it could spread the damage. The
// engine's quick check reads every page once, before anything else does.
bool passesQuickCheck(AppDatabase &db)
{
    std::unique_ptr<sqldb::RecordSet> rs = db.select(QStringLiteral("PRAGMA quick_check"));
    return rs && !rs->eof() && rs->fieldAt(0).stringValue() == QLatin1String("ok");
}

// The opening reads the file twice over: the quick check reads every page,
// and the sidebar's balances read the transactions again right after. A plain
// file is read through a memory map, straight from the system's file cache
// without a call and a copy per page. An encrypted file cannot be mapped (each
// page is decrypted as it is read), so its page cache is made to hold the
// whole file, within a ceiling: the pages the check decrypted then serve the
// reads after it, and the rest of the session, without being decrypted again.
// The engine takes the cache's memory only as pages are read. Neither setting
// changes what is read or written; a failure of either only leaves the
// engine's defaults.
constexpr qint64 kMappedBytes = qint64(256) * 1024 * 1024;
constexpr qint64 kEncryptedCacheCeilingKiB = 64 * 1024;
constexpr qint64 kEncryptedCacheRoomKiB = 2 * 1024;

void prepareReads(AppDatabase &db, const QString &file)
{
    if (db.encryptionKey().isEmpty()) {
        db.execute(QStringLiteral("PRAGMA mmap_size = %1").arg(kMappedBytes));
    } else {
        const qint64 wantedKiB =
            std::min(QFileInfo(file).size() / 1024 + kEncryptedCacheRoomKiB, kEncryptedCacheCeilingKiB);
        // A negative size is in KiB.
        db.execute(QStringLiteral("PRAGMA cache_size = %1").arg(-wantedKiB));
    }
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
            // vanished): another password would not help.
            tellCannotOpen(db, file, parent);
            return false;
        }
        Interaction::current().message(parent,
                                       QStringLiteral("The password you have entered is incorrect, please try again."));
        letEventLoopRun();
    }
}

} // namespace

bool AppDatabase::RefuseNonDataFile(const QString &file, QWidget *parent)
{
    if (!sqldb::cannotBeDatabase(file))
        return false;
    AppDatabase unopened;
    tellCannotOpen(unopened, file, parent, true);
    return true;
}

std::shared_ptr<AppDatabase> AppDatabase::LoadDatabase(const QString &file, QWidget *parent, bool noUpgrade,
                                                       const QByteArray &knownKey)
{
    // What a crash left beside the file goes before anything else: a re-keying
    // cut short in the middle of rewriting the file is undone, and its copies
    // (perhaps in clear text) are not left lying while the user is asked for
    // a password, or when the file then does not open.
    sqldb::removeTemporaryLeftovers(file);
    // A picture, an export or a text file is no data file whatever its
    // password: no prompt for it.
    if (RefuseNonDataFile(file, parent))
        return nullptr;
    auto db = std::make_shared<AppDatabase>();
    db->setDatabaseFile(file);
    if (!knownKey.isEmpty())
        db->setEncryptionKey(knownKey);
    if (!db->connect()) {
        if (!asksForPassword(*db, file)) {
            tellCannotOpen(*db, file, parent);
            return nullptr;
        }
        if (!connectWithPassword(*db, file, parent))
            return nullptr;
    }
    prepareReads(*db, file);
    if (!passesQuickCheck(*db)) {
        const bool busy = db->errorCode() == kBusy || db->errorCode() == kLocked;
        tellCannotOpen(*db, file, parent, !busy);
        db->close();
        return nullptr;
    }
    if (!hasMetadataTable(*db)) {
        tellCannotOpen(*db, file, parent, true);
        db->close();
        return nullptr;
    }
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

    if (!noUpgrade)
        db->CreateMissingIndexes();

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
