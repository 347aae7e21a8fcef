#pragma once

#include "investments/InvestmentMath.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QVariant>

#include <memory>

// A fresh data file opened as the program's data file, with a cash account,
// an investment account shown in the register, a scripted user and a clock
// fixed on 10 April 2024.
class InvestmentTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static QDate today() { return QDate(2024, 4, 10); }

    ScopedScriptedInteraction user;
    std::shared_ptr<AppDatabase> db;
    int baseCurrency = 0;
    int checking = 0;
    int brokerage = 0;

    void exec(const QString &sql, const sqldb::Params &values = {});
    QVariant scalar(const QString &sql, const sqldb::Params &values = {});

    int givenAccount(const QString &name, int type = 0, int currencyId = -1);
    int givenCurrency(const QString &code, double rate);
    int givenSecurity(const QString &name, const QString &symbol, QVariant price = {},
                      QVariant priceDate = QStringLiteral("2024-04-01"), QVariant history = {});
    struct InvTx
    {
        int account = 0;
        int security = 0;
        int action = 0;
        QVariant quantity;
        QVariant price;
        QVariant fee;
        QVariant dividend;
        QVariant withdrawal;
        QVariant deposit;
        QVariant category;
        QVariant date = QStringLiteral("2024-03-15");
    };
    int givenInvestmentTransaction(const InvTx &tx);
    // One column of one row.
    QVariant column(const QString &table, const QString &column, int id);
};
