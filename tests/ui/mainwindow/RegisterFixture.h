#pragma once

#include "StoreFixture.h"

#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/RegisterListBox.h"

#include <memory>

// A data file opened as the program's file, with a register list and writers
// for transactions and split lines as the transaction form stores them.
class RegisterFile : public NewDataFile
{
protected:
    void SetUp() override;
    void TearDown() override;

    struct Entry
    {
        int account = 0;
        QString date = QStringLiteral("2024-03-15");
        QVariant payee;
        QVariant category;
        QVariant withdrawal;
        QVariant deposit;
        QVariant memo;
        QVariant status;
        QVariant status2;
        QVariant rate;
        QVariant number;
        bool investment = false;
        QVariant investmentId;
        QVariant action;
    };
    int givenEntry(const Entry &entry);
    int givenSplitLine(int transactionId, int category, QVariant withdrawal, QVariant deposit, QVariant memo = {},
                       QVariant rate = {}, QVariant status = {});

    // A whole build of the account's register for the days given.
    void build(int account, QDate start = QDate(1800, 1, 1), QDate end = QDate(3000, 12, 31),
               bool hideReconciled = false, bool noSort = false, bool skipTransfers = false);
    // The rows of one transaction written again, as after an edit.
    int refresh(int account, int transactionId, int row = -1);
    Money balances(int account) { return UIHelpers::PopulateRegisterListBalances(account, *list); }

    // The list sorted as the user left it (ascending or descending).
    void sortBy(int column, Qt::SortOrder order) { list->SortByColumn(column, order); }
    int rowOf(const QVariant &tag) const;
    QString at(int row, int column) const { return list->Cell(row, column); }
    QString cell(const QVariant &tag, int column) const { return list->Cell(rowOf(tag), column); }
    QStringList column(int column) const;
    QString amount(double value) const;

    RegisterColumns c;
    std::unique_ptr<RegisterListBox> list;
};
