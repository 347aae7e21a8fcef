#include "core/App.h"
#include "store/AppDatabase.h"
#include "platform/sql/FileLock.h"
#include "store/OpeningHooks.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQueue>

#include <atomic>
#include <thread>

#include <unistd.h>

namespace {

const QString kWrongPassword = QStringLiteral("The password you have entered is incorrect, please try again.");

// Plays the user at the password prompt: answers from a queue, an empty
// queue cancels. Remembers the file names the prompt showed.
class LoadDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        OpeningHooks::Reset();
        OpeningHooks::SetPasswordPrompt([this](const QString &fileName, QWidget *) -> std::optional<QString> {
            prompts << fileName;
            if (passwords.isEmpty())
                return std::nullopt;
            return passwords.dequeue();
        });
        path = QDir(newTestFolder()).filePath(QStringLiteral("Family.cqd"));
    }
    void TearDown() override { OpeningHooks::Reset(); }

    void givenEncryptedFile(const QByteArray &password)
    {
        std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->encrypt(password)) << db->errorMessage().toStdString();
    }

    void givenFileWithBytes(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    ScopedScriptedInteraction user;
    QString path;
    QQueue<QString> passwords;
    QStringList prompts;
};

TEST_F(LoadDatabaseTest, AnUnprotectedFileOpensWithoutAPrompt)
{
    ASSERT_TRUE(AppDatabase::CreateNewDatabase(path));

    EXPECT_TRUE(AppDatabase::LoadDatabase(path, nullptr, false));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(user->messages.isEmpty());
}

TEST_F(LoadDatabaseTest, AProtectedFileOpensAfterAWrongPasswordAndTheRightOne)
{
    givenEncryptedFile("s3cret pass");
    passwords << QStringLiteral("S3cret pass") << QStringLiteral("s3cret pass");

    std::shared_ptr<AppDatabase> db = AppDatabase::LoadDatabase(path, nullptr, false);

    ASSERT_TRUE(db);
    EXPECT_EQ(prompts, QStringList({QStringLiteral("Family.cqd"), QStringLiteral("Family.cqd")}));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.first().text, kWrongPassword);
    EXPECT_EQ(db->SqlSelectFailsafe(QStringLiteral("SELECT SchemaVersion FROM VantrelCoinquill"))
                  ->field(QStringLiteral("SchemaVersion"))
                  .integerValue(),
              33);
}

TEST_F(LoadDatabaseTest, AnEmptyPasswordIsWrongAndCancelGivesNoDatabase)
{
    givenEncryptedFile("pw");
    const QByteArray before = fileBytes(path);
    passwords << QString();

    EXPECT_FALSE(AppDatabase::LoadDatabase(path, nullptr, false));

    EXPECT_EQ(prompts.size(), 2);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.first().text, kWrongPassword);
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(LoadDatabaseTest, CancelAtTheFirstPromptShowsNothingMore)
{
    givenEncryptedFile("pw");

    EXPECT_FALSE(AppDatabase::LoadDatabase(path, nullptr, false));

    EXPECT_EQ(prompts.size(), 1);
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(LoadDatabaseTest, AFileThatIsNoDatabaseAtAllLooksProtected)
{
    // Whole pages of random bytes cannot be told from an encrypted file.
    QByteArray noise(4096, '\0');
    quint32 state = 12345;
    for (char &byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    givenFileWithBytes(noise);

    EXPECT_FALSE(AppDatabase::LoadDatabase(path, nullptr, false));
    EXPECT_EQ(prompts.size(), 1);
}

// No password opens these: a size that is no whole number of pages, another
// format's signature, text. They are refused without a prompt.
TEST_F(LoadDatabaseTest, AFileThatCannotBeADataFileIsRefusedWithoutAPrompt)
{
    const QByteArray cases[] = {
        QByteArray(1000, '\x93'),
        QByteArray("%PDF-1.4\n") + QByteArray(4096 - 9, '\x93'),
        QByteArray("PK\x03\x04", 4) + QByteArray(2044, '\x01'),
        QByteArrayLiteral("!Type:Bank\nD01/02/2024\nT-12.50\n^\n").repeated(40).left(1024),
    };
    for (const QByteArray &bytes : cases) {
        QFile::remove(path);
        givenFileWithBytes(bytes);
        user->messages.clear();
        EXPECT_FALSE(AppDatabase::LoadDatabase(path, nullptr, false));
        EXPECT_TRUE(prompts.isEmpty());
        ASSERT_EQ(user->messages.size(), 1);
        EXPECT_EQ(user->messages[0].explanation, QStringLiteral("The file is damaged or is not a Coinquill data file."));
    }
}

// Files of older versions and of other programs come without indexes: the
// first opening makes them, unless the file may only be read.
TEST_F(LoadDatabaseTest, MissingIndexesAreCreatedOnOpeningAWritableFile)
{
    const auto indexCount = [this] {
        sqldb::Database plain;
        plain.setDatabaseFile(path);
        EXPECT_TRUE(plain.connect());
        auto rs = plain.select(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                              "AND name NOT LIKE 'sqlite_autoindex%'"));
        return rs->fieldAt(0).integerValue();
    };
    {
        std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                               "AND name NOT LIKE 'sqlite_autoindex%'"));
        QStringList names;
        for (; !rs->eof(); rs->moveNext())
            names << rs->fieldAt(0).stringValue();
        rs.reset();
        for (const QString &name : names)
            ASSERT_TRUE(db->execute(QStringLiteral("DROP INDEX \"%1\"").arg(name)));
        db->close();
    }
    ASSERT_EQ(indexCount(), 0);

    // Root may write any file, so only another user sees a read-only one.
    if (::geteuid() != 0) {
        QFile::setPermissions(path, QFile::ReadOwner);
        auto readOnly = AppDatabase::LoadDatabase(path, nullptr, false);
        ASSERT_TRUE(readOnly);
        readOnly->close();
        EXPECT_EQ(indexCount(), 0);
    }

    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto db = AppDatabase::LoadDatabase(path, nullptr, false);
    ASSERT_TRUE(db);
    db->close();
    EXPECT_EQ(indexCount(), AppDatabase::IndexCreateStatements().size());
}

TEST_F(LoadDatabaseTest, MissingDamagedAndLockedFilesAreExplainedWithoutAPrompt)
{
    struct Case
    {
        const char *name;
        std::function<void()> given;
        QString explanationPart;
    };
    std::unique_ptr<sqldb::Database> holder;
    const Case cases[] = {
        {"missing", [] {}, QStringLiteral("could not be found")},
        {"damaged",
         [this] { givenFileWithBytes(QByteArray("SQLite format 3", 16) + QByteArray(4080, '\x7f')); },
         QStringLiteral("damaged")},
        {"another program's database",
         [this] {
             sqldb::Database other;
             other.setDatabaseFile(path);
             ASSERT_TRUE(other.createDatabaseFile());
             ASSERT_TRUE(other.execute(QStringLiteral("CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Text TEXT)")));
             other.close();
         },
         QStringLiteral("not a Coinquill data file")},
        {"locked",
         [this, &holder] {
             ASSERT_TRUE(AppDatabase::CreateNewDatabase(path));
             holder = std::make_unique<sqldb::Database>();
             holder->setDatabaseFile(path);
             ASSERT_TRUE(holder->connect());
             ASSERT_TRUE(holder->execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")));
             ASSERT_TRUE(holder->execute(QStringLiteral("BEGIN EXCLUSIVE")));
         },
         QStringLiteral("in use")},
    };
    for (const Case &c : cases) {
        QFile::remove(path);
        user->messages.clear();
        prompts.clear();
        c.given();
        const QByteArray before = fileBytes(path);

        EXPECT_FALSE(AppDatabase::LoadDatabase(path, nullptr, false)) << c.name;

        EXPECT_TRUE(prompts.isEmpty()) << c.name;
        ASSERT_EQ(user->messages.size(), 1) << c.name;
        EXPECT_EQ(user->messages.first().text, QStringLiteral("The data file \u201CFamily.cqd\u201D could not be opened."));
        EXPECT_TRUE(user->messages.first().explanation.contains(c.explanationPart))
            << c.name << ": " << user->messages.first().explanation.toStdString();
        EXPECT_EQ(fileBytes(path), before) << c.name;
        holder.reset();
    }
}

TEST_F(LoadDatabaseTest, AFileDamagedPastItsFirstPagesIsRefusedBeforeAnythingReadsOrWritesIt)
{
    // The header, the schema and the metadata row are sound; the accounts
    // table's page is not. Such a file connects and passes a first read.
    {
        std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Checking', 0)"), true);
        RecordSetPtr root = db->SqlSelectFailsafe(
            QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'Accounts'"));
        RecordSetPtr size = db->SqlSelectFailsafe(QStringLiteral("PRAGMA page_size"));
        const qint64 page = root->fieldAt(0).int64Value();
        const qint64 pageSize = size->fieldAt(0).int64Value();
        root.reset();
        size.reset();
        db->close();
        ASSERT_GT(page, 1);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * pageSize));
        file.write(QByteArray(static_cast<int>(pageSize), '\xde'));
    }
    const QByteArray before = fileBytes(path);

    EXPECT_FALSE(AppDatabase::LoadDatabase(path, nullptr, false));

    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(user->errors.isEmpty()) << "a plain explanation, not an error report";
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.first().text, QStringLiteral("The data file \u201CFamily.cqd\u201D could not be opened."));
    EXPECT_TRUE(user->messages.first().explanation.contains(QStringLiteral("damaged")));
    EXPECT_EQ(fileBytes(path), before);
}

} // namespace

// One program at a time per data file: a second opening, through any name of
// the file, is told so and touches nothing, neither the file nor what lies
// beside it. Once the first has closed it, the file opens again.
TEST_F(LoadDatabaseTest, AFileOpenElsewhereIsRefusedThroughAnyNameAndLeftAlone)
{
    std::shared_ptr<AppDatabase> first = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(first);
    const QDir dir = QFileInfo(path).dir();
    const QString leftover = dir.filePath(QStringLiteral(".Family.cqd.cqtmp-a1B2c3"));
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3");
    }
    const QString hard = dir.filePath(QStringLiteral("Hard.cqd"));
    const QString soft = dir.filePath(QStringLiteral("Soft.cqd"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(hard).constData()), 0);
    ASSERT_TRUE(QFile::link(path, soft));
    const QByteArray before = fileBytes(path);

    for (const QString &name : {path, hard, soft}) {
        user->messages.clear();
        EXPECT_FALSE(AppDatabase::LoadDatabase(name, nullptr, false)) << name.toStdString();
        ASSERT_EQ(user->messages.size(), 1);
        EXPECT_EQ(user->messages.first().text,
                  QFileInfo(name).fileName() + QStringLiteral(" is open in another Coinquill window."));
        EXPECT_TRUE(QFileInfo::exists(leftover)) << "another program's file beside it was removed";
        EXPECT_EQ(fileBytes(path), before);
    }
    EXPECT_TRUE(prompts.isEmpty());

    first->close();
    user->messages.clear();
    std::shared_ptr<AppDatabase> again = AppDatabase::LoadDatabase(hard, nullptr, false);
    EXPECT_TRUE(again);
    EXPECT_TRUE(user->messages.isEmpty());
    // A look-alike of the program's temporary name without a record is the
    // user's, whoever opens the file.
    EXPECT_TRUE(QFileInfo::exists(leftover)) << "a file without a record was removed";
}

// Another program shortens an open plain data file in the middle of a long
// read: the read ends with an error the program can report, never with a
// signal that ends the program (as a read through a memory map would).
TEST_F(LoadDatabaseTest, AFileShortenedDuringAReadGivesAnErrorNotACrash)
{
    {
        std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
        db->BeginTransactionFailsafe();
        for (int i = 0; i < 1000; ++i)
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"), {QString(2000, u'f')},
                                   false);
        db->CommitTransactionFailsafe();
    }
    std::shared_ptr<AppDatabase> db = AppDatabase::LoadDatabase(path, nullptr, false);
    ASSERT_TRUE(db);
    // A cache too small to hold what the opening read, as for a file larger
    // than the cache's ceiling: the rows come from the file again.
    ASSERT_TRUE(db->execute(QStringLiteral("PRAGMA cache_size = 8")));
    std::unique_ptr<sqldb::RecordSet> rows = db->select(QStringLiteral("SELECT Text FROM Filler"));
    ASSERT_TRUE(rows);
    int read = 0;
    for (; read < 20 && !rows->eof(); ++read)
        rows->moveNext();
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 16384), 0);
    while (!rows->eof()) {
        rows->moveNext();
        ++read;
    }
    EXPECT_LT(read, 1000);
    EXPECT_TRUE(db->error());
}

// Building the indexes a large file lacks takes seconds: the opening's busy
// window watches it, labelled with the file's name, and polled while the
// engine works, so it can show itself and hear Cancel. A cancelled build
// stops the opening and leaves the file byte for byte as it was, so the next
// opening asks again; a file that has them all asks for no window.
TEST_F(LoadDatabaseTest, BuildingMissingIndexesRunsUnderTheBusyWindow)
{
    struct Watch final : OpeningHooks::BusyWatch
    {
        Watch(std::atomic<int> *polls, bool cancel) : polls(polls), cancel(cancel) {}
        bool Poll() override
        {
            ++*polls;
            return cancel;
        }
        std::atomic<int> *polls;
        bool cancel;
    };
    const auto indexCount = [this] {
        sqldb::Database plain;
        plain.setDatabaseFile(path);
        EXPECT_TRUE(plain.connect());
        auto rs = plain.select(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                              "AND name NOT LIKE 'sqlite_autoindex%'"));
        return rs->fieldAt(0).integerValue();
    };
    {
        std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, CategoryID) "
            "SELECT i % 7, date('2020-01-01', '+' || (i % 2000) || ' days'), i % 101, i % 37 FROM n")));
        for (const QString &statement : AppDatabase::IndexCreateStatements()) {
            const QString name = statement.section(u' ', 5, 5);
            ASSERT_TRUE(db->execute(QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(name)));
        }
    }
    ASSERT_EQ(indexCount(), 0);

    const auto bytes = [this] {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const struct
    {
        const char *name;
        bool cancel;
        int indexesAfter;
    } cases[] = {
        {"cancelled", true, 0},
        {"cancelled again", true, 0},
        {"built", false, int(AppDatabase::IndexCreateStatements().size())},
        {"nothing to build", false, int(AppDatabase::IndexCreateStatements().size())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList labels;
        std::atomic<int> polls{0};
        // A cancel heard half-way: some indexes are built in the file by then.
        OpeningHooks::SetBusyWorkStep([&](int step) {
            while (c.cancel && step == 3 && polls.load() == 0)
                std::this_thread::yield();
        });
        OpeningHooks::SetBusyWindow([&](const QString &label, QWidget *) -> std::unique_ptr<OpeningHooks::BusyWatch> {
            labels << label;
            return std::make_unique<Watch>(&polls, c.cancel);
        });
        const bool before = indexCount() == 0;
        const QByteArray old = bytes();
        auto db = AppDatabase::LoadDatabase(path, nullptr, false);
        OpeningHooks::SetBusyWindow({});
        OpeningHooks::SetBusyWorkStep({});
        if (c.cancel) {
            EXPECT_FALSE(db);
            EXPECT_TRUE(bytes() == old) << "a cancelled opening changed the file";
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
            EXPECT_EQ(sqldb::holdOf(path), sqldb::TargetHold::Free) << "the cancelled file is still held";
        } else {
            ASSERT_TRUE(db);
            EXPECT_FALSE(db->error());
            db->close();
        }
        EXPECT_EQ(indexCount(), c.indexesAfter);
        if (before) {
            ASSERT_EQ(labels.size(), 1);
            EXPECT_TRUE(labels.first().contains(QStringLiteral("\u201CFamily.cqd\u201D"))) << labels.first().toStdString();
            EXPECT_GT(polls.load(), 0) << "the window was never given a chance to show itself";
        } else {
            EXPECT_TRUE(labels.isEmpty());
        }
    }
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_TRUE(user->errors.isEmpty());
}
