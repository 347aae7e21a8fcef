#pragma once

#include "store/AppDatabase.h"

#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QStringList>
#include <QVariant>

#include <memory>

// A freshly created data file (schema, currencies, presets) for each test,
// with small writers that set up rows the way the editors would store them.
class NewDataFile : public ::testing::Test
{
protected:
    void SetUp() override;

    QString path;
    ScopedScriptedInteraction user;
    std::shared_ptr<AppDatabase> db;

    void exec(const QString &sql, const sqldb::Params &values = {});
    QVariant scalar(const QString &sql, const sqldb::Params &values = {});
    // The file's indexes as "name|sql", by name; those of one table when given.
    QStringList indexesOf(const QString &table = QString());

    int givenAccount(const QString &name, int type = 0, double initialBalance = 0.0, int currencyId = 1);
    int givenCategory(const QString &name, int parentId = -1, bool expense = true);
    int givenPayee(const QString &name);
    int givenCurrency(const QString &code, double rate);

    struct Tx
    {
        int account = 0;
        QVariant category;  // NULL when not set
        QVariant withdrawal;
        QVariant deposit;
        QVariant date = QStringLiteral("2024-03-15");
        QVariant status;
        QVariant status2;
        QVariant rate;
        QVariant number;
        QVariant action; // InvestmentAction
    };
    int givenTransaction(const Tx &tx);
    int givenSplit(QVariant transactionId, int category, QVariant withdrawal, QVariant deposit, QVariant rate = {},
                   QVariant status = {}, QVariant reminderId = {});
};
