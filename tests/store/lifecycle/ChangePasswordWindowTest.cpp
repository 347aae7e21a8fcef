#include "store/lifecycle/ChangePasswordWindow.h"

#include "platform/sql/NameHold.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"
#include "ui/toolkit/ButtonBars.h"

#include "WhenANameAppears.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/TestTree.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <optional>

#include <cstdio>
#include <unistd.h>

namespace {

// Runs a command-line SQL shell on the file with the given script; gives its
// standard output, or nothing when the shell failed.
std::optional<QString> runShell(const QString &tool, const QString &file, const QString &script)
{
    QProcess shell;
    shell.start(tool, {file});
    if (!shell.waitForStarted())
        return std::nullopt;
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished();
    const QString out = QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    if (shell.exitCode() != 0 || !shell.readAllStandardError().isEmpty())
        return std::nullopt;
    return out;
}

class ChangePasswordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        OpeningHooks::Reset();
        folder = newTestFolder();
        path = QDir(folder).filePath(QStringLiteral("My Finances.cqd"));
        App::MainDatabase = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(App::MainDatabase);
        App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Cash', 2)"),
                                              true);
    }
    void TearDown() override
    {
        if (App::MainDatabase)
            App::MainDatabase->close();
        App::ResetState();
        OpeningHooks::Reset();
    }

    // Fills the dialog's fields and presses OK; answers whether it closed.
    bool submit(const QString &current, const QString &newPassword, const QString &verify)
    {
        ChangePasswordWindow window;
        window.show();
        if (window.CurrentField()->isVisibleTo(&window))
            window.CurrentField()->setText(current);
        window.NewField()->setText(newPassword);
        window.VerifyField()->setText(verify);
        window.OkCancelButtonsContainer1()->OkButton()->click();
        lastFieldsAfter = {window.CurrentField()->text(), window.NewField()->text(), window.VerifyField()->text()};
        return !window.isVisible();
    }

    // Whether a fresh open of the file succeeds with the given password.
    bool opensWith(const QString &password)
    {
        auto calls = std::make_shared<int>(0);
        OpeningHooks::SetPasswordPrompt([password, calls](const QString &, QWidget *) -> std::optional<QString> {
            if (++*calls > 1)
                return std::nullopt; // a second prompt means the first password was refused
            return password;
        });
        auto db = AppDatabase::LoadDatabase(path, nullptr, false);
        const bool opened = db != nullptr;
        if (db)
            db->close();
        OpeningHooks::Reset();
        return opened;
    }

    ScopedScriptedInteraction user;
    QString folder;
    QString path;
    QStringList lastFieldsAfter;
};

TEST_F(ChangePasswordTest, SettingAPasswordEncryptsTheFileAndLeavesNoOtherFileBehind)
{
    EXPECT_TRUE(submit(QString(), QStringLiteral("Secret"), QStringLiteral("Secret")));

    EXPECT_FALSE(sqldb::hasPlainSqliteHeader(path));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_TRUE(user->messages[0].text.startsWith(
        QStringLiteral("Your password has been successfully changed, please make a note of it.\n\nWARNING:")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("My Finances.cqd")});
    // The open file goes on working without being reopened.
    App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Bank', 0)"), true);
    App::MainDatabase->close();
    EXPECT_FALSE(opensWith(QStringLiteral("secret")));
    EXPECT_TRUE(opensWith(QStringLiteral("Secret")));
}

TEST_F(ChangePasswordTest, OtherSqlToolsReadTheProtectedFileOnlyWithTheKey)
{
    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const QString sqlcipher = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (sqlite3.isEmpty() || sqlcipher.isEmpty())
        GTEST_SKIP() << "the sqlite3 and sqlcipher shells are not installed";
    const QString count = QStringLiteral("SELECT count(*) FROM Accounts WHERE Type <> 10;\n");

    ASSERT_TRUE(submit(QString(), QStringLiteral("Pass word"), QStringLiteral("Pass word")));
    EXPECT_EQ(runShell(sqlite3, path, count), std::nullopt);
    EXPECT_EQ(runShell(sqlcipher, path, count), std::nullopt);
    // Newer sqlcipher shells answer the key with a line of their own ("ok")
    // before the count; the count is the last line either way.
    const std::optional<QString> keyed = runShell(sqlcipher, path, QStringLiteral("PRAGMA key = 'Pass word';\n") + count);
    ASSERT_TRUE(keyed.has_value());
    EXPECT_EQ(keyed->split(QLatin1Char('\n')).last().trimmed(), QStringLiteral("1")) << keyed->toStdString();

    ASSERT_TRUE(submit(QStringLiteral("Pass word"), QString(), QString()));
    EXPECT_EQ(runShell(sqlite3, path, count), QStringLiteral("1"));
}

TEST_F(ChangePasswordTest, EntriesThatDifferOnlyInLetterCaseAreRefusedAndEmptied)
{
    EXPECT_FALSE(submit(QString(), QStringLiteral("Secret"), QStringLiteral("secret")));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Both passwords do not match, please retype them."));
    EXPECT_EQ(lastFieldsAfter.mid(1), (QStringList{QString(), QString()}));
    EXPECT_TRUE(sqldb::hasPlainSqliteHeader(path));
}

TEST_F(ChangePasswordTest, ChangingOrRemovingAPasswordAsksForTheCurrentOneFirst)
{
    ASSERT_TRUE(submit(QString(), QStringLiteral("Old"), QStringLiteral("Old")));
    user->messages.clear();

    EXPECT_FALSE(submit(QStringLiteral("old"), QString(), QString()));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text,
              QStringLiteral("The current password you have entered is incorrect, please try again."));
    EXPECT_FALSE(sqldb::hasPlainSqliteHeader(path)) << "a wrong current password changes nothing";

    EXPECT_TRUE(submit(QStringLiteral("Old"), QStringLiteral("New"), QStringLiteral("New")));
    EXPECT_TRUE(submit(QStringLiteral("New"), QString(), QString()));
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Your password has been successfully cleared."));
    EXPECT_TRUE(sqldb::hasPlainSqliteHeader(path));
    App::MainDatabase->close();
    EXPECT_TRUE(opensWith(QString()));
}

TEST_F(ChangePasswordTest, AFailedEncryptionIsShownAndNeitherReportedAsSuccessNorClosesTheDialog)
{
    // The engine refuses to re-key inside an open transaction.
    App::MainDatabase->BeginTransactionFailsafe();
    EXPECT_FALSE(submit(QString(), QStringLiteral("Secret"), QStringLiteral("Secret")));
    App::MainDatabase->RollbackTransactionFailsafe();

    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("PasswordWindow"));
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_TRUE(sqldb::hasPlainSqliteHeader(path));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("My Finances.cqd")});
}

// Another program puts a file of its own under the name while the password
// is being changed: nothing is re-keyed over it, and the user hears in
// plain words that another program replaced the file, not of a disk fault,
// and not of a success.
TEST_F(ChangePasswordTest, AFileAnotherProgramPutUnderTheNameMeanwhileIsNotReKeyedAndTheUserIsToldSo)
{
    QByteArray theirBytes;
    // A busy machine may let the other program in only after the re-keyed
    // copy got the name: that try starts again with a fresh file.
    bool inTime = false;
    for (int attempt = 0; attempt < 5 && !inTime; ++attempt) {
        if (attempt > 0) {
            App::MainDatabase->close();
            SetUp();
        }
        user->errors.clear();
        user->messages.clear();
        // Big enough that the re-keyed copy takes a while after its file appears.
        App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Filler (Text TEXT)"), true);
        for (int i = 0; i < 40; ++i)
            App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Filler (Text) VALUES (?)"),
                                                  {QString(100000, u'f')}, true);
        const QString theirs = QDir(newTestFolder(QStringLiteral("other"))).filePath(QStringLiteral("Theirs.cqd"));
        {
            auto other = AppDatabase::CreateNewDatabase(theirs);
            ASSERT_TRUE(other);
            other->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Theirs', 0)"), true);
            other->close();
        }
        theirBytes = fileBytes(theirs);
        const QString target = path;
        WhenANameAppears other(folder, [theirs, target](const QString &copy) {
            // In time while the re-keyed copy is still under its own name.
            if (::access(QFile::encodeName(copy).constData(), F_OK) != 0)
                return false;
            return ::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(target).constData()) == 0;
        });
        ASSERT_TRUE(other.watching());
        const bool closed = submit(QString(), QStringLiteral("Secret"), QStringLiteral("Secret"));
        inTime = other.acted();
        if (inTime) {
            EXPECT_FALSE(closed) << "the dialog closed as after a success";
        }
    }
    ASSERT_TRUE(inTime) << "the other program came too late every time";
    for (const auto &message : user->messages)
        EXPECT_FALSE(message.text.contains(QStringLiteral("successfully"))) << message.text.toStdString();
    ASSERT_EQ(user->errors.size(), 1);
    const QString told = user->errors[0].message;
    EXPECT_TRUE(told.contains(QStringLiteral("Another program replaced or changed the data file \u201CMy Finances.cqd\u201D")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("not re-keyed"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("The disk could not"))) << told.toStdString();
    // The open file is still the one it was: nothing done in it afterwards
    // goes into the other program's file.
    auto rows = App::MainDatabase->select(QStringLiteral("SELECT count(*) FROM Filler"));
    EXPECT_TRUE(rows && !rows->eof() && rows->fieldAt(0).integerValue() == 40)
        << "the open file became the other program's";
    rows.reset();
    App::MainDatabase->execute(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('After', 0)"));
    EXPECT_TRUE(fileBytes(path) == theirBytes) << "the other program's file was re-keyed or written";
}

// Another Coinquill window holds the file's name (its Save As or archive is
// asking about it): the password is not changed, and the window says so in
// the words of a file another program changed, naming the other window and
// the way out; never an engine's error nor another writer's "Choose another
// name".
TEST_F(ChangePasswordTest, ANameAnotherCoinquillHoldsIsNotReKeyedAndTheUserReadsPlainWords)
{
    QProcess other;
    other.start(cq::test::BuiltProgram(CQ_WORK_CHILD), {QStringLiteral("hold-name"), path});
    ASSERT_TRUE(other.waitForStarted(-1));
    QByteArray said;
    while (!said.contains('\n') && other.state() == QProcess::Running) {
        other.waitForReadyRead(30000);
        said += other.readAllStandardOutput();
    }
    ASSERT_TRUE(said.startsWith("ready")) << said.constData();
    const QByteArray before = fileBytes(path);

    EXPECT_FALSE(submit(QString(), QStringLiteral("Secret"), QStringLiteral("Secret")))
        << "the dialog closed as after a success";
    other.closeWriteChannel();
    other.waitForFinished(60000);
    for (const auto &message : user->messages)
        EXPECT_FALSE(message.text.contains(QStringLiteral("successfully"))) << message.text.toStdString();
    ASSERT_EQ(user->errors.size(), 1);
    const QString told = user->errors[0].message;
    EXPECT_TRUE(told.contains(QStringLiteral("Another Coinquill window is writing \u201CMy Finances.cqd\u201D")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("not re-keyed and its password is as it was"))) << told.toStdString();
    for (const char *notPlain : {"Choose another name", "(5)", "database", "locked", "busy"})
        EXPECT_FALSE(told.contains(QString::fromLatin1(notPlain), Qt::CaseInsensitive)) << told.toStdString();
    EXPECT_TRUE(fileBytes(path) == before) << "the file was re-keyed or written";
    App::MainDatabase->close();
    EXPECT_TRUE(opensWith(QString()));
}

} // namespace
