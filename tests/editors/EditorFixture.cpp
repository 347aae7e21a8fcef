/*
 * Gives a test a fresh data file in a new folder, makes it the program's main database, and offers
 * short helpers that seed rows, read single values and queue the scripted user's answers. Seeding
 * goes through db and hands back the id of the last row written, while count, column and
 * baseCurrencyId all read through scalar. SetUp has to run before any of them, because db is null
 * until then.
 */
#include "EditorFixture.h"

#include "support/TestFolders.h"

#include <QDir>

void EditorTest::SetUp()
{
    // Put in place before the database is created, and released last in TearDown, once the program
    // has let go of that database.
    m_scopedKeyring = std::make_unique<ScopedKeyring>(keyring);
    db = AppDatabase::CreateNewDatabase(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
    // A failed assertion leaves SetUp here, so App::MainDatabase is not set to a null database.
    ASSERT_TRUE(db);
    App::MainDatabase = db;
    App::BaseDecimalPlaces = 2;
}

void EditorTest::TearDown()
{
    App::ResetState();
    App::MainDatabase.reset();
    m_scopedKeyring.reset();
}

void EditorTest::exec(const QString &sql, const sqldb::Params &values)
{
    db->SqlExecuteFailsafe(sql, values, true);
}

QVariant EditorTest::scalar(const QString &sql, const sqldb::Params &values)
{
    RecordSetPtr rs = db->SqlSelectFailsafe(sql, values);
    // No row gives an invalid QVariant, which toInt turns into 0, so count cannot tell a missing
    // row from a stored 0.
    return rs->eof() ? QVariant() : rs->fieldAt(0).value();
}

QVariant EditorTest::column(int accountId, const QString &name)
{
    // Only column names written in the tests reach this statement.
    return scalar(QStringLiteral("SELECT %1 FROM Accounts WHERE ID = ?").arg(name), {accountId});
}

int EditorTest::count(const QString &sql, const sqldb::Params &values)
{
    return scalar(sql, values).toInt();
}

int EditorTest::givenAccount(const QString &name, int type, double initialBalance, const QString &number)
{
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, Interest, CurrencyID, LastFourDigits) "
                        "VALUES (?, ?, ?, 0, ?, ?)"),
         {name, type, initialBalance, baseCurrencyId(), number});
    // Read straight after the insert, since another insert would replace the last row id.
    return static_cast<int>(db->LastRowId());
}

int EditorTest::givenCategory(const QString &name, int parentId, bool expense)
{
    db->AddCategoryToDB(name, parentId, expense, false);
    db->CommitTransactionFailsafe();
    return static_cast<int>(db->LastRowId());
}

int EditorTest::baseCurrencyId()
{
    return scalar(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency = 1")).toInt();
}

QStringList EditorTest::messageTexts() const
{
    QStringList texts;
    for (const auto &m : user.ui.messages)
        texts << m.text;
    return texts;
}

QStringList EditorTest::questionTexts() const
{
    QStringList texts;
    for (const auto &q : user.ui.questions)
        texts << q.text;
    return texts;
}

void EditorTest::answer(std::initializer_list<int> answers)
{
    for (const int a : answers)
        user->answers.enqueue(a);
}
