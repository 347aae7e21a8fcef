#pragma once

#include "core/App.h"
#include "platform/keyring/Keyring.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QVariant>

// A new data file opened as the program's data file, a scripted user and an
// in-memory keyring, for each test.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedScriptedInteraction user;
    MemoryKeyring keyring;
    std::shared_ptr<AppDatabase> db;

    void exec(const QString &sql, const sqldb::Params &values = {});
    QVariant scalar(const QString &sql, const sqldb::Params &values = {});
    QVariant column(int accountId, const QString &name);
    int count(const QString &sql, const sqldb::Params &values = {});

    int givenAccount(const QString &name, int type = 0, double initialBalance = 0.0, const QString &number = {});
    int givenCategory(const QString &name, int parentId = -1, bool expense = true);
    int baseCurrencyId();

    // Queues the user's answers to the next questions (0 Yes, 1 No).
    void answer(std::initializer_list<int> answers);
    QStringList messageTexts() const;
    QStringList questionTexts() const;

private:
    std::unique_ptr<ScopedKeyring> m_scopedKeyring;
};
