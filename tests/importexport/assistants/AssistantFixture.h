#pragma once

#include "core/App.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <functional>

// A new data file opened as the program's data file and a scripted user.
class AssistantTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedScriptedInteraction user;
    std::shared_ptr<AppDatabase> db;

    void exec(const QString &sql, const sqldb::Params &values = {});
    QVariant scalar(const QString &sql, const sqldb::Params &values = {});
    int givenAccount(const QString &name, int type = 0);
    QString givenFile(const QByteArray &bytes, const QString &name = QStringLiteral("statement.csv"));

    // Plays the user in each modal window by its class name; a window without
    // a player is closed as it is.
    void playModal(const QHash<QString, std::function<void(QWidget *)>> &players);
};

// Clicks the named push button of a window.
void clickButton(QWidget *window, const QString &name);
