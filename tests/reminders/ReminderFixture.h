#pragma once

#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QVariant>

#include <memory>

// A fresh data file opened as the program's data file, with a checking
// account and two categories, a scripted user and a clock fixed on
// 10 April 2024.
class ReminderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static QDate today() { return QDate(2024, 4, 10); }

    ScopedScriptedInteraction user;
    std::shared_ptr<AppDatabase> db;
    int baseCurrency = 0;
    int checking = 0;
    int food = 0;
    int rent = 0;

    void exec(const QString &sql, const sqldb::Params &values = {});
    QVariant scalar(const QString &sql, const sqldb::Params &values = {});
    int count(const QString &sql, const sqldb::Params &values = {});

    int givenAccount(const QString &name, int currencyId = -1);
    int givenCategory(const QString &name);
    int givenPayee(const QString &name);
    int givenCurrency(const QString &code, double rate);

    struct ReminderSpec
    {
        QString description = QStringLiteral("Bill");
        QDate date = {};
        bool transaction = true;
        int account = -1;
        QVariant category = {};
        QVariant withdrawal = {};
        QVariant deposit = {};
        QVariant repeat = {};
        QVariant endDate = {};
        bool autoRecord = false;
        QVariant payee = {};
        QString memo = {};
        QString ofxPayeeListId = {};
    };
    int givenReminder(const ReminderSpec &spec);
    int givenReminderSplit(int reminderId, int category, QVariant withdrawal, QVariant deposit,
                           const QString &memo = QString());

    QDate reminderDate(int reminderId);
    // Makes every change of the Reminders table fail, as a full disk would.
    void givenRemindersCannotChange();
};
