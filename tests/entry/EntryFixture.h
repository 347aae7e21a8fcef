#pragma once

#include "core/Money.h"
#include "entry/TransactionHosts.h"
#include "store/AppDatabase.h"

#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QList>
#include <QVariant>

#include <memory>

class ThemedListBox;
class TransactionContainer;
class QWidget;

// A fresh data file opened as the program's data file, with a checking
// account in the base currency shown in the register, and the transaction
// editors registered with the item dispatch.
class EntryTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedScriptedInteraction user;
    std::shared_ptr<AppDatabase> db;
    int baseCurrency = 0;
    int checking = 0;
    int food = 0;
    int rent = 0;

    void exec(const QString &sql, const sqldb::Params &values = {});
    QVariant scalar(const QString &sql, const sqldb::Params &values = {});
    int count(const QString &table);

    int givenCurrency(const QString &code, double rate, int decimals = 2);
    int givenAccount(const QString &name, int currencyId = -1, int type = 0);
    int givenCategory(const QString &name);
    int givenPayee(const QString &name, QVariant lastCategory = {});
    int givenTransaction(int account, QVariant category, QVariant withdrawal, QVariant deposit,
                         QVariant payee = {}, QVariant rate = {}, QVariant number = {},
                         const QString &date = QStringLiteral("2024-03-15"));
    int givenSplit(int transactionId, int category, QVariant withdrawal, QVariant deposit, QVariant rate = {});

    // A register window, 1000 by 340, with a list of ten columns of the given
    // widths and 20-pixel rows over its top 300 pixels, shown; the list goes
    // into list.
    static std::unique_ptr<QWidget> givenRegisterWindow(const QList<int> &widths, ThemedListBox *&list);

    // The window host as the dispatch makes it (list row -1, not inline).
    std::unique_ptr<TransactionWindow> window(const QString &itemId, int accountId, int reminderId = -1,
                                              bool cleared = false, bool hideAddMore = false);

    // Fills the form as the user would.
    static void setPayee(TransactionContainer *form, const QString &text);
    static void setCategory(TransactionContainer *form, const QString &text);
    static void selectCategoryId(TransactionContainer *form, int id);
    static void record(TransactionContainer *form);

    // What message boxes said, joined by " | ".
    std::string messages() const;
};
