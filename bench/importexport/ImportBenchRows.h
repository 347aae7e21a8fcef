#pragma once

// The 100,000 statement rows both import benchmarks read, made the same way
// each time: 500 payees, 20 categories below 5 parents, a check number on
// every fourth row and a memo on every third.

#include "app/core/Money.h"

#include <QDate>
#include <QString>

#include <vector>

namespace ImportBenchRows {

constexpr int kRows = 100000;
constexpr int kPayees = 500;

struct Row
{
    QDate date;
    QString number;
    QString payee;
    Money amount;
    QString memo;
    QString category;
};

inline const std::vector<Row> &rows()
{
    static const std::vector<Row> made = [] {
        std::vector<Row> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            Row row;
            row.date = QDate(2020, 1, 1).addDays(i % 1800);
            row.number = i % 4 == 0 ? QString::number(1000 + i) : QString();
            row.payee = QStringLiteral("Payee %1").arg(i % kPayees);
            row.amount = Money::fromRaw((i % 2 ? 1 : -1) * static_cast<qint64>(100 + (i * 37) % 500000) * 100);
            row.memo = i % 3 == 0 ? QStringLiteral("card payment %1").arg(i % 97) : QString();
            row.category = QStringLiteral("Group %1:Item %2").arg(i % 5).arg(i % 20);
            out.push_back(row);
        }
        return out;
    }();
    return made;
}

} // namespace ImportBenchRows
