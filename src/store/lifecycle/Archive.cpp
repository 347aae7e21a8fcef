#include "store/lifecycle/Archive.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "core/Money.h"
#include "investments/InvestmentMath.h"
#include "platform/sql/DataFileCheck.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FilePaths.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/LargeWriteCache.h"
#include "platform/sql/NameHold.h"
#include "platform/sql/SqlBinding.h"
#include "platform/sql/SqlDatabase.h"
#include "platform/sql/SqlRecordSet.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "store/SaveTarget.h"
#include "store/lifecycle/FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>

#include <cerrno>
#include <functional>

#include <sys/stat.h>

#include <utility>

namespace {

const QString kLocation = QStringLiteral("ArchiveAccounts");
const QString kDataExtension = QString::fromLatin1(MainFileTypes::kDataExtension);
constexpr int kCategoryType = 10;
constexpr int kInvestmentType = 6;

// Deletes the transactions whose day stands in the given relation to the
// bound day ("<=" or ">"), their split lines with them, as deleting them one
// by one would.
void deleteTransactions(AppDatabase &db, const QString &relation, const QString &day)
{
    const QString inRange = QStringLiteral("DATE(TransactionDate) %1 ?").arg(relation);
    db.SqlExecuteFailsafe(
        QStringLiteral("DELETE FROM Splits WHERE TransactionID IN (SELECT ID FROM Transactions WHERE %1)").arg(inRange),
        {day}, false);
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Transactions WHERE %1").arg(inRange), {day}, false);
}

// The transactions that leave the data file: those up to the cut-off day (?1)
// that are cleared or reconciled for every account they touch, their own, the
// other account of a transfer and the accounts of their split lines. One still
// uncleared on any side stays with its own date and amounts, so the next
// reconciliation finds it and no account's cleared balance moves.
QString leavingDataFile()
{
    const QString account = QStringLiteral("SELECT ID FROM Accounts WHERE Type IS NOT %1").arg(kCategoryType);
    return QStringLiteral("DATE(TransactionDate) <= ?1 AND IFNULL(Status, 0) <> 0 "
                          "AND (CategoryID IS NULL OR IFNULL(Status2, 0) <> 0 OR CategoryID NOT IN (%1)) "
                          "AND NOT EXISTS (SELECT 1 FROM Splits s WHERE s.TransactionID = Transactions.ID "
                          "AND IFNULL(s.Status, 0) = 0 AND s.CategoryID IN (%1))")
        .arg(account);
}

void deleteLeavingTransactions(AppDatabase &db, const QString &cutOff)
{
    db.SqlExecuteFailsafe(
        QStringLiteral("DELETE FROM Splits WHERE TransactionID IN (SELECT ID FROM Transactions WHERE %1)")
            .arg(leavingDataFile()),
        {cutOff}, false);
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Transactions WHERE %1").arg(leavingDataFile()), {cutOff}, false);
}

void rollBackQuietly(AppDatabase &db)
{
    // Shown by the wrapper; closing the connection drops what is left.
    db.RollbackAfterFailure();
}

// Keeps in the archive (the file at path, open with key) only the history up
// to the cut-off, without reminders. False after a failure that has been shown.
bool pruneArchive(const QString &path, const QByteArray &key, const QString &cutOff)
{
    AppDatabase archive;
    archive.setDatabaseFile(path);
    archive.setEncryptionKey(key);
    if (!archive.connect()) {
        App::ShowError(QStringLiteral("The archived file cannot be opened."), archive.errorCode(), kLocation);
        return false;
    }
    try {
        sqldb::LargeWriteCache cache(archive);
        archive.BeginTransactionFailsafe();
        deleteTransactions(archive, QStringLiteral(">"), cutOff);
        // A reminder's split lines go with it, as when a reminder is deleted.
        archive.SqlExecuteFailsafe(
            QStringLiteral("DELETE FROM Splits WHERE ReminderID IS NOT NULL AND TransactionID IS NULL"), false);
        archive.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Reminders"), false);
        archive.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        rollBackQuietly(archive);
        archive.close();
        return false;
    }
    archive.close();
    return true;
}

// The quantity of each investment that the leaving transactions bought and
// sold in each investment account, keyed by (account, investment) so the
// carry-forwards go in by account, then by investment. Transactions that stay
// keep counting for themselves. Quantities that net to zero are kept; the
// caller skips them.
QMap<std::pair<int, int>, Money> heldQuantities(AppDatabase &db, const QString &cutOff)
{
    QMap<std::pair<int, int>, Money> held;
    EventYield yield;
    RecordSetPtr rows = db.SqlSelectFailsafe(
        QStringLiteral("SELECT AccountID, InvestmentID, InvestmentAction, InvestmentQuantity FROM Transactions "
                       "WHERE AccountID IN (SELECT ID FROM Accounts WHERE Type = ?2) "
                       "AND InvestmentID IN (SELECT ID FROM Investments) AND %1")
            .arg(leavingDataFile()),
        {cutOff, kInvestmentType});
    for (; !rows->eof(); rows->moveNext()) {
        Money &quantity = held[{int(rows->fieldAt(0).integerValue()), int(rows->fieldAt(1).integerValue())}];
        const Money amount = Money::fromDouble(rows->fieldAt(3).doubleValue());
        switch (rows->fieldAt(2).integerValue()) {
        case InvestmentMath::Buy:
        case InvestmentMath::ReinvestDividend:
        case InvestmentMath::CoverShort:
            quantity += amount;
            break;
        case InvestmentMath::Sell:
        case InvestmentMath::ShortSell:
            quantity -= amount;
            break;
        default:
            break;
        }
        yield();
    }
    return held;
}

void insertCarryForwards(AppDatabase &db, const QString &cutOff, const QDate &carryForward)
{
    EventYield yield;
    const QMap<std::pair<int, int>, Money> held = heldQuantities(db, cutOff);
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const auto [accountId, investmentId] = it.key();
        const Money quantity = it.value();
        yield();
        if (quantity == Money())
            continue;
        sqldb::DatabaseRecord record;
        record.setInteger(QStringLiteral("AccountID"), accountId);
        record.setBoolean(QStringLiteral("InvestmentTransaction"), true);
        record.setDate(QStringLiteral("TransactionDate"), carryForward);
        record.setInteger(QStringLiteral("InvestmentAction"), InvestmentMath::Buy);
        record.setInteger(QStringLiteral("InvestmentID"), investmentId);
        record.setDouble(QStringLiteral("InvestmentDividend"), 0);
        record.setDouble(QStringLiteral("InvestmentQuantity"), quantity.toDouble());
        record.setDouble(QStringLiteral("InvestmentPrice"), 0);
        record.setDouble(QStringLiteral("InvestmentFee"), 0);
        record.setDouble(QStringLiteral("Withdrawal"), 0);
        record.setText(QStringLiteral("Memo"), QStringLiteral("Initial shares (post-archive process)"));
        record.setInteger(QStringLiteral("Status"), 1);
        record.setInteger(QStringLiteral("Status2"), 0);
        db.InsertRecordFailsafe(QStringLiteral("Transactions"), record, false);
    }
}

enum class DataFilePruning
{
    Done,            // committed, with the archive in place
    Cancelled,       // rolled back; the archive was not placed
    NotPlaced,       // rolled back: the archive could not take its place (shown)
    FailedBefore,    // a database error (shown), rolled back before the archive was placed
    FailedAfter,     // a database error (shown) at the commit, the archive in place
};

// Removes the archived history from the data file in one database
// transaction, the balances read inside it, so nothing can change them
// between the reading and the carrying forward. The archive takes its place
// (placeArchive) just before the commit: until then a Cancel leaves both
// files as they were.
DataFilePruning pruneDataFile(AppDatabase &db, const QDate &cutOffDay, const std::function<bool()> &cancelled,
                              const std::function<bool()> &placeArchive)
{
    const QString cutOff = sqldb::toSqlDate(cutOffDay);
    bool placed = false;
    try {
        sqldb::LargeWriteCache cache(db);
        db.BeginTransactionFailsafe();
        EventYield yield;
        // The accounts with their opening balances, which the removal below
        // leaves as they are.
        QList<int> accounts;
        QHash<int, double> initials;
        {
            RecordSetPtr rows = db.SqlSelectFailsafe(
                QStringLiteral("SELECT ID, InitialBalance FROM Accounts WHERE Type IS NOT ? ORDER BY ID"),
                {kCategoryType});
            for (; !rows->eof(); rows->moveNext()) {
                const int id = int(rows->fieldAt(0).integerValue());
                accounts << id;
                initials.insert(id, rows->fieldAt(1).doubleValue());
            }
        }
        // The balances come in one grouped read; a Cancel is still looked at
        // after each account, before and after the removal.
        const QHash<int, Money> before = db.GetAccountBalances(accounts);
        for (qsizetype i = 0; i < accounts.size(); ++i) {
            yield();
            if (cancelled()) {
                rollBackQuietly(db);
                return DataFilePruning::Cancelled;
            }
        }
        insertCarryForwards(db, cutOff, cutOffDay.addDays(1));
        deleteLeavingTransactions(db, cutOff);
        const QHash<int, Money> after = db.GetAccountBalances(accounts);
        for (int id : accounts) {
            db.SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET InitialBalance = ? WHERE ID = ?"),
                                  {initials.value(id) + (before.value(id) - after.value(id)).toDouble(), id}, false);
            yield();
            if (cancelled()) {
                rollBackQuietly(db);
                return DataFilePruning::Cancelled;
            }
        }
        if (!placeArchive()) {
            rollBackQuietly(db);
            return DataFilePruning::NotPlaced;
        }
        placed = true;
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        rollBackQuietly(db);
        return placed ? DataFilePruning::FailedAfter : DataFilePruning::FailedBefore;
    }
    return DataFilePruning::Done;
}

} // namespace

namespace DataHelpers {

QString SuggestedArchiveName(const QString &dataFile, const QDate &cutOff)
{
    return MainFileTypes::WithoutDataExtension(QFileInfo(dataFile).fileName()) + QStringLiteral(" Archive ")
           + sqldb::toSqlDate(cutOff) + kDataExtension;
}

QString WithDataExtension(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.endsWith(kDataExtension, Qt::CaseInsensitive))
        return trimmed;
    return trimmed + kDataExtension;
}

bool ArchiveTargetRefused(AppDatabase &db, const QString &archiveFile)
{
    const QString dataFile = db.databaseFile();
    // Both paths resolved as a write would resolve them, so a link to the data
    // file, dangling or not, counts as the data file.
    // A hard link of it, or another file this program holds, is it too.
    const sqldb::TargetHold hold = archiveFile.isEmpty() ? sqldb::TargetHold::Free : sqldb::holdOf(archiveFile);
    if (archiveFile.isEmpty() || sqldb::realFilePath(dataFile) == sqldb::realFilePath(archiveFile)
        || IsSameFile(dataFile, archiveFile) || hold == sqldb::TargetHold::HeldHere) {
        App::ShowError(QStringLiteral("The archive cannot be written over the open data file."), 0, kLocation);
        return true;
    }
    if (hold == sqldb::TargetHold::HeldElsewhere) {
        AppDatabase::TellOpenElsewhere(archiveFile, nullptr);
        return true;
    }
    return false;
}

AgreedTarget ChosenDataFile(QWidget *parent, const QString &chosen, const QString &caption,
                            const std::function<QString(const QString &path)> &explain)
{
    const QString path = QFileInfo(WithDataExtension(chosen)).absoluteFilePath();
    if (AppDatabase::RefuseNewDataFileName(path, parent))
        return {};
    return AgreeToSaveTarget(parent, path, caption, explain);
}

QString OldArchiveNote(AppDatabase &db, const QString &path)
{
    // Only a plain file is read: a pipe or a device would hold the question.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)
        || sqldb::cannotBeDatabase(path))
        return {};
    sqldb::Database old;
    old.setDatabaseFile(path);
    old.setEncryptionKey(db.encryptionKey());
    if (!old.connectReadOnly())
        return {};
    qint64 count = 0;
    {
        auto rows = old.select(QStringLiteral("SELECT COUNT(*) FROM Transactions"));
        if (rows && !rows->eof())
            count = rows->fieldAt(0).int64Value();
    }
    old.close();
    if (count <= 0)
        return {};
    return QStringLiteral("\u201C%1\u201D holds %2. Transactions archived into it before and deleted from their "
                          "data file are in no other file: replacing it loses them.")
        .arg(QFileInfo(path).fileName(),
             count == 1 ? QStringLiteral("1 transaction")
                        : QStringLiteral("%1 transactions").arg(QLocale().toString(count)));
}

bool ArchiveAccounts(AppDatabase &db, const QString &archiveFile, const QDate &cutOff, bool deleteArchived,
                     const std::function<bool()> &cancelRequested)
{
    // As the windows do: the name held first, then what lies there taken.
    AgreedTarget held;
    if (!HoldTarget(nullptr, archiveFile, &held))
        return false;
    return ArchiveAccounts(db, archiveFile, held.agreement, cutOff, deleteArchived, cancelRequested);
}

bool ArchiveAccounts(AppDatabase &db, const QString &archiveFile, const sqldb::TargetAgreement &agreement,
                     const QDate &cutOff, bool deleteArchived, const std::function<bool()> &cancelRequested)
{
    const auto cancelled = [&cancelRequested] { return cancelRequested && cancelRequested(); };
    const QString dataFile = db.databaseFile();
    // Said before the work; the placing of the archive asks again.
    if (ArchiveTargetRefused(db, archiveFile))
        return false;
    // The name stays this program's until the archive has it (handed on
    // from the window that asked about it, taken here for any other caller).
    sqldb::NameHold holdingName;
    if (holdingName.take(archiveFile) != sqldb::NameHold::Result::Taken) {
        Interaction::current().message(nullptr, holdingName.refusal(archiveFile));
        return false;
    }
    // The copy is pruned under its own temporary name beside the archive
    // (with its record, which the recovery settles it by should the program
    // stop), never under a name made from another one.
    int code = 0;
    QString reason;
    sqldb::FileLock working;
    const QString temporary = CopyToTemporaryBeside(dataFile, archiveFile, &code, &reason, &working);
    if (temporary.isEmpty()) {
        App::ShowError(CopyFailureMessage(QStringLiteral("Error copying database file"), reason), code, kLocation);
        return false;
    }
    // Its journal goes with it, through the same folder.
    const auto dropTemporary = [&temporary] { sqldb::discardTemporary(temporary); };
    if (cancelled() || !pruneArchive(temporary, db.encryptionKey(), sqldb::toSqlDate(cutOff)) || cancelled()) {
        dropTemporary();
        return false;
    }
    QFile::remove(temporary + QStringLiteral("-journal"));
    // What leaves the data file must open whole under the chosen name: it is
    // checked before it takes the name, so an archive that does not open
    // never stands where a file the user agreed to replace was.
    if (!OpensWhole(temporary, db.encryptionKey())) {
        dropTemporary();
        App::ShowError(QStringLiteral("The archive \u201C%1\u201D does not open after it was written. No "
                                      "transactions were removed from this data file.")
                           .arg(QFileInfo(archiveFile).fileName()),
                       QFileDevice::ReadError, kLocation);
        return false;
    }
    // Only a complete archive takes the place of a file already there, and
    // it is on disk before anything leaves the data file.
    QString error;
    const auto placeArchive = [&] {
        // A new archive is its owner's alone; an old one written over keeps
        // its mode and group. It takes the name only as the user agreed: a
        // name another program took meanwhile keeps that program's file, and
        // nothing leaves the data file.
        if (!sqldb::replaceWithTemporary(temporary, archiveFile, agreement, &error)) {
            if (errno == EBUSY) {
                // Opened by another program while the archive was made.
                AppDatabase::TellOpenElsewhere(archiveFile, nullptr);
                return false;
            }
            App::ShowError(CopyFailureMessage(QStringLiteral("Error copying database file"), error),
                           QFileDevice::RenameError, kLocation);
            return false;
        }
        if (const FileType *kind = MainFileTypes::VantrelCoinquillData())
            kind->writeTypeAndCreator(archiveFile);
        return true;
    };
    if (!deleteArchived)
        return placeArchive();
    switch (pruneDataFile(db, cutOff, cancelled, placeArchive)) {
    case DataFilePruning::Done:
        return true;
    case DataFilePruning::Cancelled:
    case DataFilePruning::NotPlaced:
        dropTemporary();
        return false;
    case DataFilePruning::FailedBefore:
        // The archive is complete: it is kept, as it would be had the data
        // file failed after it.
        if (!placeArchive()) {
            dropTemporary();
            return false;
        }
        break;
    case DataFilePruning::FailedAfter:
        break;
    }
    Interaction::current().message(
        nullptr, QStringLiteral("The archived transactions could not be removed from this data file."),
        QStringLiteral("The archive file has been saved; this data file is unchanged."));
    return false;
}

} // namespace DataHelpers
