// The last step of a whole-file replacement holds to what the user agreed
// to: a free name is the name itself (never followed through a link that
// appeared there), an agreed file is replaced only while it is that very
// file (a same-size rewrite with its modification time put back is seen),
// and a refused temporary file is removed wherever its folder went. The
// assistant's kept old file goes back only over its own new file.
#include "platform/sql/FilePaths.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/FileSetAside.h"
#include "platform/sql/LeftoverRecord.h"
#include "platform/sql/LeftoverRecovery.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A finished temporary file beside target holding bytes.
QString temporaryWith(const QString &target, const QByteArray &bytes)
{
    QString error;
    const QString temporary = sqldb::createTemporaryBeside(target, &error);
    EXPECT_FALSE(temporary.isEmpty()) << error.toStdString();
    writeFile(temporary, bytes);
    return temporary;
}

QStringList hiddenFilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What another program does to the agreed file between the question and the
// last step; each is a change the replacement must see.
TEST(FileReplaceTest, AnAgreedFileChangedInAnyWayMeanwhileIsNotWrittenOver)
{
    const QString folder = newTestFolder(QStringLiteral("agreed"));
    const QString target = QDir(folder).filePath(QStringLiteral("Y.cqd"));
    const QByteArray page(4096, 'a');
    struct Case
    {
        const char *name;
        std::function<void()> change;
    };
    const auto sameSizeWithTimeBack = [&] {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
        QByteArray other = page;
        other[24] = 'b'; // the change counter's place in a data file's header
        writeFile(target, other);
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);
    };
    const Case cases[] = {
        {"rewritten at the same size with its modification time put back", sameSizeWithTimeBack},
        {"given another mode", [&] { ::chmod(QFile::encodeName(target).constData(), 0604); }},
        {"replaced by a file of its own", [&] {
             const QString theirs = target + QStringLiteral(".theirs");
             writeFile(theirs, page);
             ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(target).constData()), 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(target, page);
        ::chmod(QFile::encodeName(target).constData(), 0600);
        const sqldb::TargetAgreement agreement = sqldb::agreementFor(target);
        ASSERT_FALSE(agreement.nameWasFree());
        const QString temporary = temporaryWith(target, QByteArray(4096, 'n'));
        c.change();
        const QByteArray theirs = readFile(target);
        QString error;
        errno = 0;
        EXPECT_FALSE(sqldb::replaceWithTemporary(temporary, target, agreement, &error));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_TRUE(error.contains(QStringLiteral("by another program"))) << error.toStdString();
        EXPECT_EQ(readFile(target), theirs);
        EXPECT_EQ(hiddenFilesIn(folder), QStringList{QStringLiteral("Y.cqd")});
    }
}

// Something put at a name that was free at the answer is another program's:
// a link there is neither followed nor replaced, and what it points to is
// never written. A link chosen at the question is followed as chosen.
TEST(FileReplaceTest, AFreeNameIsTakenOnlyFreeAndNeverThroughALink)
{
    const QString folder = newTestFolder(QStringLiteral("free"));
    const QString elsewhere = newTestFolder(QStringLiteral("pointed"));
    const QString target = QDir(folder).filePath(QStringLiteral("backup.cqb"));
    const QString pointed = QDir(elsewhere).filePath(QStringLiteral("planted"));
    struct Case
    {
        const char *name;
        bool pointedExists;
    };
    for (const Case &c : {Case{"a dangling link", false}, Case{"a link to a file", true}}) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        QFile::remove(pointed);
        if (c.pointedExists)
            writeFile(pointed, "theirs");
        const QString temporary = temporaryWith(target, "mine");
        ASSERT_EQ(::symlink(QFile::encodeName(pointed).constData(), QFile::encodeName(target).constData()), 0);
        QString error;
        errno = 0;
        EXPECT_FALSE(sqldb::replaceWithTemporary(temporary, target, sqldb::TargetAgreement::nameFree(), &error));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_TRUE(QFileInfo(target).isSymLink());
        EXPECT_EQ(QFileInfo::exists(pointed), c.pointedExists);
        if (c.pointedExists) {
            EXPECT_EQ(readFile(pointed), QByteArray("theirs"));
        }
        EXPECT_EQ(hiddenFilesIn(folder), QStringList{QStringLiteral("backup.cqb")});
    }
    // A dangling link names no file: a new file is made at the name itself.
    QFile::remove(pointed);
    EXPECT_EQ(sqldb::realFilePath(target), QDir(QFileInfo(folder).canonicalFilePath()).filePath(QStringLiteral("backup.cqb")));

    // Chosen at the question, the link is followed: its real file is replaced
    // with its mode and the link stays a link.
    writeFile(pointed, "old");
    ::chmod(QFile::encodeName(pointed).constData(), 0640);
    const sqldb::TargetAgreement agreement = sqldb::agreementFor(target);
    ASSERT_FALSE(agreement.nameWasFree());
    EXPECT_EQ(agreement.realTarget(), QFileInfo(pointed).canonicalFilePath());
    const QString temporary = temporaryWith(target, "new");
    QString error;
    EXPECT_TRUE(sqldb::replaceWithTemporary(temporary, target, agreement, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readFile(pointed), QByteArray("new"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(pointed).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// The folder renamed between the answer and the last step: the refusal
// removes its own finished temporary file (clear text, perhaps) from the
// folder where it went, and leaves nothing else there.
TEST(FileReplaceTest, ARefusalRemovesItsTemporaryFileWhereverTheFolderWent)
{
    const QString base = newTestFolder(QStringLiteral("moving"));
    const QString folder = QDir(base).filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("all.qif"));
    const QString temporary = temporaryWith(target, "!Type:Bank\nT12.00\n^\n");
    const QString moved = QDir(base).filePath(QStringLiteral("exports moved"));
    ASSERT_TRUE(QDir().rename(folder, moved));
    QString error;
    EXPECT_FALSE(sqldb::replaceWithTemporary(temporary, target, sqldb::TargetAgreement::nameFree(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(hiddenFilesIn(moved).isEmpty()) << hiddenFilesIn(moved).join(u' ').toStdString();
    // Nothing is left for a recovery to settle either.
    EXPECT_TRUE(sqldb::recoverLeftovers().isEmpty());
}

// A path that is no temporary file of this process's (never made here, or
// placed already) is nobody's to remove: the user's file there stays.
TEST(FileReplaceTest, DiscardingAPathNotMadeHereLeavesTheFileThere)
{
    const QString folder = newTestFolder(QStringLiteral("discard"));
    const QString users = QDir(folder).filePath(QStringLiteral(".Y.cqd.cqtmp-abcdefghij"));
    writeFile(users, "the user's own");
    sqldb::discardTemporary(users);
    EXPECT_EQ(readFile(users), QByteArray("the user's own"));

    const QString target = QDir(folder).filePath(QStringLiteral("Y.cqd"));
    const QString temporary = temporaryWith(target, "placed");
    QString error;
    ASSERT_TRUE(sqldb::replaceWithTemporary(temporary, target, sqldb::TargetAgreement::nameFree(), &error))
        << error.toStdString();
    writeFile(temporary, "another program's file at the old temporary name");
    sqldb::discardTemporary(temporary);
    EXPECT_TRUE(QFileInfo::exists(temporary));
    EXPECT_EQ(readFile(target), QByteArray("placed"));
}

// The set-up assistant's overwrite keeps the old file aside; its Cancel puts
// it back over the new file, and only over that: a file another program put
// under the name since stays, and the old one stays aside, named in words.
TEST(FileReplaceTest, TheKeptOldFileGoesBackOnlyOverItsOwnNewFile)
{
    struct Case
    {
        const char *name;
        bool theirsMeanwhile;
    };
    for (const Case &c : {Case{"nothing changed since", false}, Case{"another program's file put there", true}}) {
        SCOPED_TRACE(c.name);
        const QString folder = newTestFolder(QStringLiteral("kept"));
        const QString target = QDir(folder).filePath(QStringLiteral("Y.cqd"));
        writeFile(target, QByteArray(4096, 'o'));
        ::chmod(QFile::encodeName(target).constData(), 0640);
        const sqldb::TargetAgreement agreement = sqldb::agreementFor(target);
        const QString temporary = temporaryWith(target, QByteArray(4096, 'n'));
        sqldb::FileSetAside aside;
        QString error;
        ASSERT_TRUE(sqldb::replaceKeepingOld(temporary, agreement.realTarget(), agreement.file(), aside, &error))
            << error.toStdString();
        ASSERT_EQ(readFile(target), QByteArray(4096, 'n'));
        const QString keptAt = aside.asidePath();
        ASSERT_EQ(readFile(keptAt), QByteArray(4096, 'o'));
        if (c.theirsMeanwhile) {
            const QString incoming = QDir(folder).filePath(QStringLiteral("incoming.part"));
            writeFile(incoming, "theirs");
            ASSERT_EQ(std::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(target).constData()), 0);
        }
        error.clear();
        const bool back = aside.undo(&error);
        if (!c.theirsMeanwhile) {
            EXPECT_TRUE(back) << error.toStdString();
            EXPECT_EQ(readFile(target), QByteArray(4096, 'o'));
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0640u);
            EXPECT_EQ(hiddenFilesIn(folder), QStringList{QStringLiteral("Y.cqd")});
            continue;
        }
        EXPECT_FALSE(back);
        EXPECT_EQ(readFile(target), QByteArray("theirs"));
        EXPECT_EQ(readFile(keptAt), QByteArray(4096, 'o'));
        EXPECT_TRUE(error.contains(keptAt)) << error.toStdString();
        // Its record stays for the recovery, which finds the name changed and
        // tells the user in its turn; here, in a live process, it waits.
        QFile::remove(keptAt);
        for (const sqldb::LeftoverRecord &record : sqldb::leftoverRecords()) {
            if (record.leftover == keptAt)
                sqldb::dropLeftoverRecord(record);
        }
    }
}

} // namespace
