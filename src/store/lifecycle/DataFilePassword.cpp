#include "store/lifecycle/DataFilePassword.h"

#include "core/App.h"
#include "core/ErrorReport.h"
#include "store/AppDatabase.h"

#include "platform/sql/FileIdentity.h"
#include "platform/sql/FilePaths.h"
#include "platform/sql/NameHold.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace DataHelpers {

namespace {

// What another program's replacement or rewrite of the file moves: its
// identity, and its first page, which every commit writes.
struct FileState
{
    std::optional<sqldb::FileIdentity> identity;
    QByteArray firstPage;

    bool operator==(const FileState &) const = default;
};

FileState stateOf(const QString &path)
{
    FileState state;
    state.identity = sqldb::identityOf(path);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        state.firstPage = QCryptographicHash::hash(file.read(4096), QCryptographicHash::Sha256);
    return state;
}

} // namespace

bool SetDataFilePassword(AppDatabase &db, const QString &password, const QString &location)
{
    const QByteArray key = password.toUtf8();
    if (key.isEmpty() && !HasDataFilePassword(db))
        return true; // already a plain file
    // The re-keyed copy is written beside the real file under a longer name,
    // with a journal of its own: a name with no room for those is said to
    // be too long before anything is made.
    if (const QString why = AppDatabase::NameTooLongToWriteWhole(
            sqldb::realFilePath(db.databaseFile()), true,
            QStringLiteral("Rename the file with a name at least %1 shorter, then change its password again."));
        !why.isEmpty()) {
        App::ShowError(QStringLiteral("Error changing the password of the data file:") + ErrorReport::endOfLine()
                           + QStringLiteral("\u201C%1\u201D was not re-keyed and its password is as it was. ")
                                 .arg(QFileInfo(db.databaseFile()).fileName())
                           + why,
                       0, location);
        return false;
    }
    // Another window writing the name (its question open, or its copy on the
    // way) keeps it: the re-keyed copy could only be refused at the last step.
    // The hold is handed on to the engine's own take of the name.
    sqldb::NameHold holdingName;
    if (const sqldb::NameHold::Result held = holdingName.take(db.databaseFile());
        held != sqldb::NameHold::Result::Taken) {
        App::ShowError(QStringLiteral("Error changing the password of the data file:") + ErrorReport::endOfLine()
                           + (held == sqldb::NameHold::Result::HeldElsewhere
                                  ? QStringLiteral("Another Coinquill window is writing \u201C%1\u201D right now, so "
                                                   "it was not re-keyed and its password is as it was. Try again "
                                                   "when that window has finished.")
                                        .arg(QFileInfo(db.databaseFile()).fileName())
                                  : holdingName.refusal(db.databaseFile())),
                       0, location);
        return false;
    }
    const FileState before = stateOf(db.databaseFile());
    if (db.encrypt(key))
        return true;
    // The re-keyed copy only replaces the file it was made from.
    if (!(stateOf(db.databaseFile()) == before)) {
        App::ShowError(
            QStringLiteral("Error changing the password of the data file:") + ErrorReport::endOfLine()
                + QStringLiteral("Another program replaced or changed the data file \u201C%1\u201D while its "
                                 "password was being changed, so it was not re-keyed and its password is as it was. "
                                 "Close the file and open it again to see what it holds now.")
                      .arg(QFileInfo(db.databaseFile()).fileName()),
            db.errorCode(), location);
        return false;
    }
    // The disk's faults in the words the recording uses; any other failure
    // names the file too, with the engine's account of it.
    QString plain = sqldb::describeEngineError(db.errorCode(), db.databaseFile());
    if (plain.isEmpty())
        plain = QStringLiteral("The password of the data file \u201C%1\u201D could not be changed: %2")
                    .arg(QFileInfo(db.databaseFile()).fileName(), db.errorMessage());
    App::ShowError(QStringLiteral("Error changing the password of the data file:") + ErrorReport::endOfLine() + plain,
                   db.errorCode(), location);
    return false;
}

bool HasDataFilePassword(const AppDatabase &db)
{
    return !db.encryptionKey().isEmpty();
}

} // namespace DataHelpers
