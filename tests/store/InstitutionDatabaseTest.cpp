// The financial-institution database: which copy connects, read-only, and
// what a damaged copy tells the user.

#include "core/App.h"
#include "platform/sql/SqlDatabase.h"
#include "support/ScriptedInteraction.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The connection under test is the static App::OfxFiDb, shared by the whole process, so the
// fixture has to clear both the files and that object around each test.
class InstitutionDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appCopy = QDir(App::GetAppDataFolder()).filePath(QStringLiteral("VantrelCoinquillFi.dat"));
        QFile::remove(appCopy);
        // The shipped copy's folder may not exist yet, and makeDatabase needs it to create the
        // file.
        QDir().mkpath(QFileInfo(App::ShippedFiDbPath()).absolutePath());
        QFile::remove(App::ShippedFiDbPath());
    }
    void TearDown() override
    {
        // Closes the connection before the object is dropped and the files are deleted, so the
        // next test does not inherit it.
        App::ConnectFiDb(true);
        App::OfxFiDb.reset();
        QFile::remove(appCopy);
        QFile::remove(App::ShippedFiDbPath());
    }

    // The version number marks the copy, so a test can tell which of the two files was connected.
    static void makeDatabase(const QString &path, int version)
    {
        sqldb::Database db;
        db.setDatabaseFile(path);
        ASSERT_TRUE(db.createDatabaseFile());
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE Version (Version INTEGER); CREATE TABLE Institutions "
                                              "(fi_name VARCHAR, fi_org VARCHAR, fi_id VARCHAR, fi_url VARCHAR)")));
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO Version VALUES (?)"), {version}));
        db.close();
    }
    static int connectedVersion()
    {
        auto rs = App::OfxFiDb->select(QStringLiteral("SELECT Version FROM Version"));
        // -1 stands for a failed select or an empty table; the copies made here hold 1 or 2.
        return rs && !rs->eof() ? rs->fieldAt(0).integerValue() : -1;
    }

    ScopedScriptedInteraction user;
    QString appCopy;
};

TEST_F(InstitutionDatabaseTest, DownloadedCopyWinsOverTheShippedOneAndNothingWritesToIt)
{
    // Closing before any connect makes the object and succeeds.
    EXPECT_TRUE(App::ConnectFiDb(true));
    ASSERT_TRUE(App::OfxFiDb);
    EXPECT_FALSE(App::OfxFiDb->isConnected());

    makeDatabase(App::ShippedFiDbPath(), 1);
    ASSERT_TRUE(App::ConnectFiDb(false));
    EXPECT_EQ(connectedVersion(), 1);

    makeDatabase(appCopy, 2);
    // Connecting again without closing first must switch from the shipped copy to the one that has
    // since appeared.
    ASSERT_TRUE(App::ConnectFiDb(false));
    EXPECT_EQ(connectedVersion(), 2);
    EXPECT_FALSE(App::OfxFiDb->execute(QStringLiteral("INSERT INTO Version VALUES (3)")));
    ASSERT_TRUE(App::ConnectFiDb(false));
    EXPECT_EQ(connectedVersion(), 2);
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(InstitutionDatabaseTest, MissingCopiesAreQuietAndADamagedOneIsShown)
{
    EXPECT_FALSE(App::ConnectFiDb(false));
    EXPECT_TRUE(user->errors.isEmpty());
    // Even a failed connect leaves an object behind, which is why it can be asked here.
    EXPECT_FALSE(App::OfxFiDb->isConnected());

    QFile damaged(appCopy);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Unlike a missing file, this one exists but lacks the SQLite header, and that is reported.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    EXPECT_FALSE(App::ConnectFiDb(false));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors.at(0).message.startsWith(QStringLiteral("Error loading Financial Institutions:\n")));
    EXPECT_EQ(user->errors.at(0).location, QStringLiteral("App.ConnectFiDb"));
}

} // namespace
