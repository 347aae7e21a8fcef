#include "store/lifecycle/Archive.h"

#include "app/core/App.h"
#include "app/core/Interaction.h"
#include "app/core/MainFileTypes.h"
#include "app/core/Money.h"
#include "platform/sql/FileReplace.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "store/RecordMaintenance.h"
#include "store/lifecycle/FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

namespace {

const QString kLocation = QStringLiteral("ArchiveAccounts");
const QString kDataExtension = QStringLiteral(".cqd");
constexpr int kCategoryType = 10;
constexpr int kInvestmentType = 6;

enum InvestmentAction { Buy = 0, Sell = 1, ReinvestDividend = 3, ShortSell = 4, CoverShort = 5 };

QString sqlDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QList<int> idsOf(AppDatabase &db, const QString &select, const sqldb::Params &values)
{
    QList<int> ids;
    RecordSetPtr rows = db.SqlSelectFailsafe(select, values);
    for (; !rows->eof(); rows->moveNext())
        ids << int(rows->fieldAt(0).integerValue());
    return ids;
}

void deleteTransactions(AppDatabase &db, const QList<int> &ids)
{
    EventYield yield;
    for (int id : ids) {
        DataHelpers::DeleteTransactionFromDB(db, id);
        yield();
    }
}

void rollBackQuietly(AppDatabase &db)
{
    try {
        db.RollbackTransactionFailsafe();
    } catch (const DatabaseException &) {
        // Shown by the wrapper; closing the connection drops what is left.
    }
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
        archive.BeginTransactionFailsafe();
        deleteTransactions(archive, idsOf(archive,
                                          QStringLiteral("SELECT ID FROM Transactions WHERE DATE(TransactionDate) > ?"),
                                          {cutOff}));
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

// The quantity of one investment held in one account at the cut-off day.
Money heldQuantity(AppDatabase &db, int accountId, int investmentId, const QString &cutOff)
{
    Money quantity;
    RecordSetPtr rows = db.SqlSelectFailsafe(
        QStringLiteral("SELECT InvestmentAction, InvestmentQuantity FROM Transactions "
                       "WHERE InvestmentID = ? AND AccountID = ? AND DATE(TransactionDate) <= ?"),
        {investmentId, accountId, cutOff});
    for (; !rows->eof(); rows->moveNext()) {
        const Money amount = Money::fromDouble(rows->fieldAt(1).doubleValue());
        switch (rows->fieldAt(0).integerValue()) {
        case Buy:
        case ReinvestDividend:
        case CoverShort:
            quantity += amount;
            break;
        case Sell:
        case ShortSell:
            quantity -= amount;
            break;
        default:
            break;
        }
    }
    return quantity;
}

void insertCarryForwards(AppDatabase &db, const QString &cutOff, const QDate &carryForward)
{
    EventYield yield;
    const QList<int> accounts =
        idsOf(db, QStringLiteral("SELECT ID FROM Accounts WHERE Type = ? ORDER BY ID"), {kInvestmentType});
    for (int accountId : accounts) {
        const QList<int> investments = idsOf(db, QStringLiteral("SELECT ID FROM Investments ORDER BY ID"), {});
        for (int investmentId : investments) {
            const Money quantity = heldQuantity(db, accountId, investmentId, cutOff);
            yield();
            if (quantity == Money())
                continue;
            sqldb::DatabaseRecord record;
            record.setInteger(QStringLiteral("AccountID"), accountId);
            record.setBoolean(QStringLiteral("InvestmentTransaction"), true);
            record.setDate(QStringLiteral("TransactionDate"), carryForward);
            record.setInteger(QStringLiteral("InvestmentAction"), Buy);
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
}

// Removes the archived history from the data file in one database
// transaction, the balances read inside it, so nothing can change them
// between the reading and the carrying forward.
bool pruneDataFile(AppDatabase &db, const QDate &cutOffDay)
{
    const QString cutOff = sqlDate(cutOffDay);
    try {
        db.BeginTransactionFailsafe();
        EventYield yield;
        const QList<int> accounts =
            idsOf(db, QStringLiteral("SELECT ID FROM Accounts WHERE Type IS NOT ? ORDER BY ID"), {kCategoryType});
        QHash<int, Money> before;
        for (int id : accounts) {
            before.insert(id, db.GetAccountBalance(id, false));
            yield();
        }
        insertCarryForwards(db, cutOff, cutOffDay.addDays(1));
        deleteTransactions(db, idsOf(db,
                                     QStringLiteral("SELECT ID FROM Transactions WHERE DATE(TransactionDate) <= ?"),
                                     {cutOff}));
        for (int id : accounts) {
            const Money now = db.GetAccountBalance(id, false);
            RecordSetPtr row =
                db.SqlSelectFailsafe(QStringLiteral("SELECT InitialBalance FROM Accounts WHERE ID = ?"), {id});
            const double initial = row->eof() ? 0.0 : row->fieldAt(0).doubleValue();
            row.reset();
            db.SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET InitialBalance = ? WHERE ID = ?"),
                                  {initial + (before.value(id) - now).toDouble(), id}, false);
            yield();
        }
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        rollBackQuietly(db);
        return false;
    }
    return true;
}

} // namespace

namespace DataHelpers {

QString SuggestedArchiveName(const QString &dataFile, const QDate &cutOff)
{
    QString name = QFileInfo(dataFile).fileName();
    const int at = name.indexOf(kDataExtension);
    if (at >= 0)
        name.remove(at, kDataExtension.size());
    return name + QStringLiteral(" Archive ") + sqlDate(cutOff) + kDataExtension;
}

QString WithDataExtension(const QString &path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.endsWith(kDataExtension, Qt::CaseInsensitive))
        return trimmed;
    return trimmed + kDataExtension;
}

QString ChosenDataFile(QWidget *parent, const QString &chosen)
{
    const QString target = QFileInfo(WithDataExtension(chosen)).absoluteFilePath();
    if (target == QFileInfo(chosen).absoluteFilePath() || !QFileInfo::exists(target))
        return target;
    const int answer = Interaction::current().ask(
        parent, QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(QFileInfo(target).fileName()),
        QStringLiteral("Replacing it overwrites its contents."), {QStringLiteral("&Replace"), QStringLiteral("Cancel")},
        1, 1);
    return answer == 0 ? target : QString();
}

bool ArchiveAccounts(AppDatabase &db, const QString &archiveFile, const QDate &cutOff, bool deleteArchived)
{
    const QString dataFile = db.databaseFile();
    if (archiveFile.isEmpty() || IsSameFile(dataFile, archiveFile)
        || sqldb::realFilePath(dataFile) == sqldb::realFilePath(archiveFile)) {
        App::ShowError(QStringLiteral("The archive cannot be written over the open data file."), 0, kLocation);
        return false;
    }
    // Leftovers of a crash may hold the data in the clear; none outlives this.
    sqldb::removeTemporaryLeftovers(archiveFile);
    QString error;
    const QString temporary = sqldb::createTemporaryBeside(archiveFile, &error);
    if (temporary.isEmpty()) {
        App::ShowError(QStringLiteral("Error copying database file"), QFileDevice::OpenError, kLocation);
        return false;
    }
    const auto dropTemporary = [&temporary] {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
    };
    const int code = CopyFileWhole(dataFile, temporary);
    if (code != 0) {
        dropTemporary();
        App::ShowError(QStringLiteral("Error copying database file"), code, kLocation);
        return false;
    }
    if (!pruneArchive(temporary, db.encryptionKey(), sqlDate(cutOff))) {
        dropTemporary();
        return false;
    }
    QFile::remove(temporary + QStringLiteral("-journal"));
    // Only a complete archive takes the place of a file already there, and
    // it is on disk before anything leaves the data file.
    if (!sqldb::replaceWithTemporary(temporary, archiveFile, &error)) {
        App::ShowError(QStringLiteral("Error copying database file"), QFileDevice::RenameError, kLocation);
        return false;
    }
    if (const FileType *kind = MainFileTypes::VantrelCoinquillData())
        kind->writeTypeAndCreator(archiveFile);
    if (!deleteArchived)
        return true;
    if (pruneDataFile(db, cutOff))
        return true;
    Interaction::current().message(
        nullptr, QStringLiteral("The archived transactions could not be removed from this data file."),
        QStringLiteral("The archive file has been saved; this data file is unchanged."));
    return false;
}

} // namespace DataHelpers
