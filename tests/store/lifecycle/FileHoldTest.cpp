// Who holds a data file: nobody, this program (whose own locks never count
// as another program's), or another program; and the guard and removal that
// every write of a data file goes through.
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/LeftoverRecovery.h"

#include "OtherProgram.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <memory>
#include <utility>

#include <cstdio>
#include <unistd.h>

namespace {

class FileHoldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = newTestFolder(QStringLiteral("hold"));
        file = QDir(folder).filePath(QStringLiteral("Held.cqd"));
        sqldb::Database db;
        db.setDatabaseFile(file);
        ASSERT_TRUE(db.createDatabaseFile());
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE Accounts (Name TEXT)")));
        db.close();
    }
    QString linkTo(const QString &name, bool hard) const
    {
        const QString link = QDir(folder).filePath(name);
        const QByteArray from = QFile::encodeName(file);
        const QByteArray to = QFile::encodeName(link);
        EXPECT_EQ(hard ? ::link(from.constData(), to.constData()) : ::symlink(from.constData(), to.constData()), 0);
        return link;
    }

    QString folder;
    QString file;
};

TEST_F(FileHoldTest, ThisProgramsOwnLocksAreNeverAnotherProgramsThroughAnyName)
{
    using sqldb::TargetHold;
    const QString hard = linkTo(QStringLiteral("Hard.cqd"), true);
    const QString soft = linkTo(QStringLiteral("Soft.cqd"), false);
    EXPECT_EQ(sqldb::holdOf(QDir(folder).filePath(QStringLiteral("Missing.cqd"))), TargetHold::Free);
    EXPECT_EQ(sqldb::holdOf(file), TargetHold::Free);

    sqldb::FileLock lock;
    ASSERT_EQ(lock.take(file), sqldb::FileLock::Result::Taken);
    for (const QString &name : {file, hard, soft}) {
        EXPECT_EQ(sqldb::holdOf(name), TargetHold::HeldHere) << name.toStdString();
        EXPECT_FALSE(sqldb::isLockedElsewhere(name));
    }
    // A second lock of this program is still refused, as another program's.
    sqldb::FileLock second;
    EXPECT_EQ(second.take(hard), sqldb::FileLock::Result::HeldElsewhere);

    // The record follows the lock when it moves, and ends with it.
    sqldb::FileLock moved = std::move(lock);
    EXPECT_EQ(sqldb::holdOf(file), TargetHold::HeldHere);
    lock = std::move(moved);
    EXPECT_EQ(sqldb::holdOf(file), TargetHold::HeldHere);
    lock.release();
    EXPECT_EQ(sqldb::holdOf(file), TargetHold::Free);
    {
        sqldb::FileLock scoped;
        ASSERT_EQ(scoped.take(soft), sqldb::FileLock::Result::Taken);
        EXPECT_EQ(sqldb::holdOf(hard), TargetHold::HeldHere);
    }
    EXPECT_EQ(sqldb::holdOf(file), TargetHold::Free);

    OtherProgram other(file);
    ASSERT_TRUE(other.holds());
    for (const QString &name : {file, hard, soft}) {
        EXPECT_EQ(sqldb::holdOf(name), TargetHold::HeldElsewhere) << name.toStdString();
        EXPECT_TRUE(sqldb::isLockedElsewhere(name));
    }
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(sqldb::holdOf(file), TargetHold::Free);
}

TEST_F(FileHoldTest, TheGuardKeepsOtherProgramsOffAFreeTargetUntilItGoes)
{
    QString error;
    {
        sqldb::TargetGuard guard;
        ASSERT_TRUE(guard.check(file, &error));
        EXPECT_EQ(guard.hold(), sqldb::TargetHold::Free);
        OtherProgram refused(file);
        EXPECT_FALSE(refused.holds());
        EXPECT_EQ(refused.finish(), 5) << "another program opened the file while it was being written";
    }
    OtherProgram other(file);
    ASSERT_TRUE(other.holds());
    sqldb::TargetGuard guard;
    EXPECT_FALSE(guard.check(file, &error));
    EXPECT_EQ(guard.hold(), sqldb::TargetHold::HeldElsewhere);
    EXPECT_EQ(error, QStringLiteral("Held.cqd is open in another Coinquill window."));
    EXPECT_EQ(other.finish(), 0);
}

TEST_F(FileHoldTest, RemovalLeavesAFileAnotherProgramHoldsAndWhatLiesBesideIt)
{
    // A copy the other program is writing beside its file.
    const QString working = QDir(folder).filePath(QStringLiteral(".Held.cqd.cqtmp-AbC123"));
    QFile(working).open(QIODevice::WriteOnly);
    auto other = std::make_unique<OtherProgram>(file);
    ASSERT_TRUE(other->holds());
    const QByteArray before = fileHash(file);

    QString error;
    errno = 0;
    EXPECT_FALSE(sqldb::removeDataFile(file, &error));
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(error, QStringLiteral("Held.cqd is open in another Coinquill window."));
    EXPECT_TRUE(sqldb::recoverLeftovers(file).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(working));
    EXPECT_EQ(fileHash(file), before);
    EXPECT_EQ(other->finish(), 0);
    other.reset();

    // Free, it goes; gone, there is nothing left to remove.
    EXPECT_TRUE(sqldb::removeDataFile(file, &error));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(sqldb::removeDataFile(file, &error));
    // A file this program holds is its own to remove.
    sqldb::Database mine;
    mine.setDatabaseFile(file);
    ASSERT_TRUE(mine.createDatabaseFile());
    ASSERT_EQ(mine.lockFile(), sqldb::FileLock::Result::Taken);
    EXPECT_TRUE(sqldb::removeDataFile(file, &error));
    EXPECT_FALSE(QFileInfo::exists(file));
    mine.close();
}

// What the user agreed to at the answer decides the last step of a
// replacement, whatever happened to the name since.
TEST_F(FileHoldTest, AReplacementHoldsToWhatTheUserAgreedTo)
{
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    };
    const auto read = [](const QString &path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    };
    struct Case
    {
        const char *name;
        bool fileAtTheAnswer;
        // What another program does to the name between the answer and the
        // rename.
        std::function<void(const QString &target, const QString &folder)> meanwhile;
        // What the name holds afterwards, and the start of what the user is
        // told (nothing when the replacement is done).
        QByteArray holds;
        QString told;
    };
    const Case cases[] = {
        {"a free name stays free", false, [](const QString &, const QString &) {}, "new", {}},
        {"a free name taken meanwhile", false,
         [&](const QString &target, const QString &) { write(target, "theirs"); }, "theirs",
         QStringLiteral("\u201CT.cqd\u201D was just created by another program")},
        {"the file agreed to is still there", true, [](const QString &, const QString &) {}, "new", {}},
        {"another file put under the name meanwhile", true,
         [&](const QString &target, const QString &folder) {
             const QString other = QDir(folder).filePath(QStringLiteral("other"));
             write(other, "theirs");
             ::rename(QFile::encodeName(other).constData(), QFile::encodeName(target).constData());
         },
         "theirs", QStringLiteral("\u201CT.cqd\u201D was changed by another program")},
        {"the file agreed to written meanwhile", true,
         [&](const QString &target, const QString &) { write(target, "old and more"); }, "old and more",
         QStringLiteral("\u201CT.cqd\u201D was changed by another program")},
        {"the file agreed to removed meanwhile", true,
         [](const QString &target, const QString &) { QFile::remove(target); }, "<missing>",
         QStringLiteral("\u201CT.cqd\u201D was moved or removed by another program")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString place = newTestFolder(QStringLiteral("agreed"));
        const QString target = QDir(place).filePath(QStringLiteral("T.cqd"));
        if (c.fileAtTheAnswer) {
            ASSERT_TRUE(write(target, "old"));
        }
        const sqldb::TargetAgreement agreement = sqldb::agreementFor(target);
        EXPECT_EQ(agreement.nameWasFree(), !c.fileAtTheAnswer);
        const QString temporary = sqldb::createTemporaryBeside(target, nullptr);
        ASSERT_TRUE(write(temporary, "new"));
        c.meanwhile(target, place);

        QString error;
        const bool replaced = sqldb::replaceWithTemporary(temporary, target, agreement, &error);
        const int cause = errno;
        EXPECT_EQ(replaced, c.told.isEmpty()) << error.toStdString();
        if (!c.told.isEmpty()) {
            EXPECT_EQ(cause, EEXIST);
            EXPECT_TRUE(error.startsWith(c.told)) << error.toStdString();
            EXPECT_TRUE(error.endsWith(QStringLiteral("Choose another name."))) << error.toStdString();
        }
        EXPECT_EQ(read(target), c.holds);
        EXPECT_FALSE(QFileInfo::exists(temporary));
    }
}

// A lock handed on is taken over by this program's next take of the file,
// through any name, and the file stays locked against other programs from
// one holder to the next; an offer nobody took ends with its lock, and one
// of a file removed since is never taken for a new file.
TEST_F(FileHoldTest, AHandedOnLockGoesToTheNextTakeOfTheSameFileOnly)
{
    using sqldb::FileLock;
    const QString hard = linkTo(QStringLiteral("Hard.cqd"), true);
    FileLock first;
    ASSERT_EQ(first.take(file), FileLock::Result::Taken);
    {
        FileLock::HandOn offer = first.handOn();
        EXPECT_FALSE(first.held());
        EXPECT_EQ(sqldb::holdOf(file), sqldb::TargetHold::HeldHere);
        EXPECT_FALSE(offer.taken());
        OtherProgram refused(file);
        EXPECT_FALSE(refused.holds());
        EXPECT_EQ(refused.finish(), 5);

        FileLock next;
        ASSERT_EQ(next.take(hard), FileLock::Result::Taken);
        EXPECT_TRUE(offer.taken());
        // Taken once: a further lock is refused as before.
        FileLock third;
        EXPECT_EQ(third.take(file), FileLock::Result::HeldElsewhere);
        // The offer ending leaves the taker's lock.
        offer = FileLock::HandOn();
        EXPECT_EQ(sqldb::holdOf(file), sqldb::TargetHold::HeldHere);
        next.release();
        EXPECT_EQ(sqldb::holdOf(file), sqldb::TargetHold::Free);
    }
    ASSERT_EQ(first.take(file), FileLock::Result::Taken);
    {
        const FileLock::HandOn unused = first.handOn();
    }
    EXPECT_EQ(sqldb::holdOf(file), sqldb::TargetHold::Free) << "an offer nobody took ends with its lock";

    const QString gone = QDir(folder).filePath(QStringLiteral("Gone.cqd"));
    ASSERT_TRUE(QFile::copy(file, gone));
    FileLock removed;
    ASSERT_EQ(removed.take(gone), FileLock::Result::Taken);
    ASSERT_TRUE(QFile::remove(gone));
    const FileLock::HandOn stale = removed.handOn();
    EXPECT_FALSE(stale.taken());
    FileLock other;
    EXPECT_EQ(other.take(file), FileLock::Result::Taken);
}

} // namespace
