/*
 * Gives the assistant tests a fresh data file, set as the program's main database for the length
 * of one test, with short helpers for SQL, input files and modal windows. Rows written through the
 * helpers and rows written by an assistant land in that same database.
 */
#include "AssistantFixture.h"

#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

void AssistantTest::SetUp()
{
    db = AppDatabase::CreateNewDatabase(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
    ASSERT_TRUE(db);
    App::MainDatabase = db;
    App::CurrentAccountID = -1;
}

void AssistantTest::TearDown()
{
    // The fixture's own db pointer still holds the database until the fixture is destroyed.
    App::MainDatabase.reset();
    App::CurrentAccountID = -1;
}

void AssistantTest::exec(const QString &sql, const sqldb::Params &values)
{
    db->SqlExecuteFailsafe(sql, values, true);
}

QVariant AssistantTest::scalar(const QString &sql, const sqldb::Params &values)
{
    RecordSetPtr rs = db->SqlSelectFailsafe(sql, values);
    // No row gives an invalid QVariant, which toInt() turns into 0.
    return rs->eof() ? QVariant() : rs->fieldAt(0).value();
}

int AssistantTest::givenAccount(const QString &name, int type)
{
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES (?, ?, 0, 1)"),
         {name, type});
    return static_cast<int>(db->LastRowId());
}

QString AssistantTest::givenFile(const QByteArray &bytes, const QString &name)
{
    const QString path = QDir(newTestFolder()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

void AssistantTest::playModal(const QHash<QString, std::function<void(QWidget *)>> &players)
{
    // The players are copied into the handler, so they outlast this call; a second call replaces
    // the whole set.
    user->onModal = [players](QWidget *window) {
        const QString name = QString::fromLatin1(window->metaObject()->className());
        if (players.contains(name))
            players.value(name)(window);
    };
}

void clickButton(QWidget *window, const QString &name)
{
    auto *button = window->findChild<QPushButton *>(name);
    ASSERT_TRUE(button) << name.toStdString();
    button->click();
}
