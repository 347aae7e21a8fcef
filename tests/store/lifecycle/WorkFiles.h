#pragma once

#include "store/AppDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSet>
#include <QString>

// The memos of the transactions in the data file at path.
inline QSet<QString> memosIn(const QString &path)
{
    AppDatabase db;
    db.setDatabaseFile(path);
    if (!db.connect())
        return {QStringLiteral("<unreadable>")};
    QSet<QString> memos;
    auto rows = db.SqlSelectFailsafe(QStringLiteral("SELECT Memo FROM Transactions"));
    for (; !rows->eof(); rows->moveNext())
        memos << rows->fieldAt(0).stringValue();
    rows.reset();
    db.close();
    return memos;
}

// A data file of one account with count transactions whose memos start with
// owner: most of them cleared and long past (an archive takes them), every
// tenth one far ahead (it stays).
inline QSet<QString> givenDataFile(const QString &path, const QString &owner, int count)
{
    QSet<QString> memos;
    auto db = AppDatabase::CreateNewDatabase(path);
    EXPECT_TRUE(db);
    if (!db)
        return memos;
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance) VALUES ('Cash', 2, 5)"),
                           true);
    const qint64 account = db->SqlSelectFailsafe(QStringLiteral("SELECT MAX(ID) FROM Accounts"))->fieldAt(0).integerValue();
    db->BeginTransactionFailsafe();
    for (int i = 0; i < count; ++i) {
        const QString memo = QStringLiteral("%1 %2").arg(owner).arg(i);
        const QString day = (i % 10 == 9 ? QDate(2099, 1, 1) : QDate(2020, 1, 1)).addDays(i % 300).toString(Qt::ISODate);
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Deposit, Memo, "
                                              "Status) VALUES (?, ?, 1.25, ?, 1)"),
                               {account, day, memo}, false);
        memos << memo;
    }
    db->CommitTransactionFailsafe();
    db->close();
    return memos;
}
