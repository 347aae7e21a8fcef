#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QString>

class AppDatabase;

// The search behind the find window, free of widgets so it can be tested and
// measured on its own. Each criterion takes part only while its flag is set.
namespace TransactionSearch {

struct Criteria
{
    bool useDate = false;
    QDate startDate;
    QDate endDate;

    bool useAmount = false;
    Money amountStart;
    Money amountEnd;
    bool debit = true; // Withdrawal when true, Deposit when false

    bool useNumber = false;
    QString number;

    bool usePayee = false;
    int payeeId = -1;

    bool useMemo = false;
    QString memo;

    bool useCategory = false;
    int categoryId = -1;

    bool any() const { return useDate || useAmount || useNumber || usePayee || useMemo || useCategory; }
};

enum class Problem { None, NoCriterion, EndBeforeStart, AmountRangeReversed };

inline const QString kNoCriterionMessage = QStringLiteral(
    "You must specify at least one search criterion. Please check your search settings and try again.");
inline const QString kEndBeforeStartMessage = QStringLiteral(
    "The period end date cannot be before the period start date. Please change the period end date.");
inline const QString kAmountRangeMessage = QStringLiteral(
    "The amount start range cannot be greater than the amount end range. Please change the amount start range.");

QString MessageFor(Problem problem);

// Checks in the order the window reports them.
Problem Check(const Criteria &criteria);

struct Row
{
    int transactionId = 0;
    bool splitLine = false;
    QDate date;
    QString shortDate;
    QString sqlDate;
    QString number;
    QString payee;
    QString category;
    bool hasAmount = false;
    Money amount; // signed, a withdrawal negative, in the account's currency
    QString amountText;
    QString memo;
    QString account;
    int accountId = 0;
    Money share; // what the row adds to the total, in the base currency
};

struct Result
{
    QList<Row> rows;
    Money total; // in the base currency
};

// Runs a search that passed Check. Rows come in the database's order;
// transaction rows first, then split lines of transactions not listed already.
// With ids, only those transactions are tested: their rows are the ones a
// search of the whole file would list for them.
Result Run(AppDatabase &db, const Criteria &criteria, const QList<int> &onlyIds = {});

} // namespace TransactionSearch
