#include "store/lifecycle/DemoFile.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The folder of the working copy now in use. Kept for the rest of the run,
// or until the next demo opening, because the copy may still be open.
std::unique_ptr<QTemporaryDir> &copyFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

struct TargetMonth
{
    int year;
    int month;
};

// Moves the dates of one column whose rows fall in the months given; rows of
// other months stay as they are.
void shiftColumn(AppDatabase &db, const QString &table, const QString &column, const TargetMonth *april,
                 const TargetMonth &may)
{
    EventYield yield;
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, %1 FROM %2").arg(column, table));
    for (; !rs->eof(); rs->moveNext()) {
        const QDate date = rs->field(column).dateValue();
        const TargetMonth *target = nullptr;
        if (date.isValid() && date.year() == 2012 && date.month() == 5)
            target = &may;
        else if (april && date.isValid() && date.year() == 2012 && date.month() == 4)
            target = april;
        if (target) {
            DataHelpers::EditFailsafe(*rs, db);
            rs->setField(column, DemoFile::MoveToMonth(date, target->year, target->month));
            DataHelpers::UpdateFailsafe(*rs, db, false);
        }
        yield();
    }
}

} // namespace

namespace DemoFile {

QString FileName()
{
    return QStringLiteral("Demo Database.cqd");
}

QString LocatingErrorText()
{
    return QStringLiteral("Error locating demo database. Please contact us at ") + App::WebHost() +
           QStringLiteral("/support") + QStringLiteral(" for assistance.");
}

QString CopyFreshDemo(const QString &source)
{
    if (source.isEmpty() || !QFileInfo::exists(source))
        return QString();
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return QString();
    const QString copy = folder->filePath(FileName());
    if (!QFile::copy(source, copy))
        return QString();
    // A copy of a resource keeps the resource's read-only permissions.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    copyFolder() = std::move(folder);
    return copy;
}

QDate MoveToMonth(const QDate &date, int year, int month)
{
    const QDate first(year, month, 1);
    return QDate(year, month, std::min(date.day(), first.daysInMonth()));
}

bool ShiftDates(AppDatabase &db, const QDate &today)
{
    // Fixed once, so a shift that runs across midnight at a month's end still
    // uses the months it started with.
    const TargetMonth current{today.year(), today.month()};
    const QDate lastMonth = today.addMonths(-1);
    const TargetMonth previous{lastMonth.year(), lastMonth.month()};
    try {
        db.BeginTransactionFailsafe();
        shiftColumn(db, QStringLiteral("Transactions"), QStringLiteral("TransactionDate"), &previous, current);
        shiftColumn(db, QStringLiteral("Reminders"), QStringLiteral("ReminderDate"), nullptr, current);
        db.CommitTransactionFailsafe();
        return true;
    } catch (const DatabaseException &) {
        // Already shown; the caller closes the file, which drops what was moved.
        db.RollbackAfterFailure();
        return false;
    }
}

std::shared_ptr<AppDatabase> OpenDemo(const QString &source, const Loader &load)
{
    const QString copy = CopyFreshDemo(source);
    if (copy.isEmpty() || !QFileInfo::exists(copy)) {
        Interaction::current().message(nullptr, LocatingErrorText());
        return nullptr;
    }
    std::shared_ptr<AppDatabase> db = load(copy);
    if (!db)
        return nullptr;
    if (!ShiftDates(*db, Clock::today())) {
        // A half-moved demo is of no use: close it and stay where we were.
        db->close();
        return nullptr;
    }
    return db;
}

} // namespace DemoFile
