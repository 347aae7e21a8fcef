#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class AppDatabase;

// Writing one ordinary transaction to the data file: the transaction row,
// its split lines, the account's last date, the payee's last category and,
// for a due reminder's occurrence, the reminder's move to its next date. The
// transaction form records through here, and so does the catch-up of
// automatic reminders, which records an occurrence without building a form.
namespace TransactionStore {

// The Number field's choice, also allowed in a reminder, that takes the
// account's next check number when the entry is recorded.
inline const QString kNextCheckNumber = QStringLiteral("Next Check Number");

struct SplitLine
{
    int id = -1; // -1: a new line
    int categoryId = 0;
    Money amount; // money in positive, money out negative
    QString memo;
    double rate = 0.0; // 0: none
};

struct Entry
{
    int transactionId = -1; // -1: a new transaction
    int accountId = 0;
    QDate date;
    QString number;
    int payeeId = -1;    // -1: none
    int categoryId = -1; // -1: none (also for a split transaction)
    bool isSplit = false;
    QVariant withdrawal; // null when empty
    QVariant deposit;    // null when empty
    QString memo;
    QVariant rate;   // null when the transfer keeps one currency
    int status = 0; // cleared mark of a new transaction
    // An edited transaction's cleared mark as a register row shows it: set for
    // itemId seen from statusAccountId before the row is written (-1: left as is).
    int registerStatus = -1;
    QString statusItemId;
    int statusAccountId = 0;
    QList<SplitLine> splits;
    QList<int> deletedSplitIds;
    int reminderId = -1; // a due reminder's occurrence: the reminder moves on
};

// Writes entry in a database transaction of its own (a step of a batch when
// one is open) and answers the transaction's id; -1 when the data file
// refused (shown already, and nothing of it is kept).
int Store(AppDatabase &db, const Entry &entry);

// What a due reminder holds for its transaction, as the form shows it.
struct ReminderEntry
{
    int accountId = 0;
    QDate date;
    QVariant payeeId;
    QVariant categoryId;
    QString number; // "Next Check Number" already replaced by the number
    QVariant withdrawal;
    QVariant deposit;
    QString memo;
    QString ofxPayeeListId;
    QString ofxPayeeAccountNumber;
    QString ofxPaymentMemo;
};
// Reads the reminder; nothing for an id without a row. May throw
// DatabaseException (already shown).
std::optional<ReminderEntry> LoadReminder(AppDatabase &db, int reminderId);

// The entry that recording the reminder's due occurrence from its form
// unchanged would store. Nothing for an id without a row, or when the
// occurrence cannot be recorded unattended (a transfer between currencies
// without a usable rate). May throw DatabaseException (already shown).
std::optional<Entry> ReminderOccurrence(AppDatabase &db, int reminderId);

} // namespace TransactionStore
