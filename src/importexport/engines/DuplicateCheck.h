#pragma once

#include "core/Money.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class AppDatabase;

// The search for imported transactions that repeat ones an account already
// held, run after every import into one account (CSV and QIF bank files,
// OFX/QFX files, Direct Connect downloads).
namespace OfxImport {

// newIds: the ids the import stored, in storing order; on return only those
// with a duplicate remain, in the same order. originalIds (expected empty)
// receives, element for element, the existing transaction each one repeats:
// a row of the account with the same number and amount, whatever its date, or
// with the same amount dated from seven days before up to the new
// transaction's date; transfers into the account count from its side. A
// number that begins with digits compares as the integer they form, other
// text holding a digit ("INV-2") as text. Each existing transaction repeats
// at most one new one: the closest pairs are taken first (the same number,
// then no two different numbers, the nearer date, the same payee, the
// account's own row), and a new transaction whose closest is taken goes on
// to its next or has none. No transaction of the import is ever taken as an
// original. Only reads; a
// database error has been shown and throws DatabaseException.
// cancelled, when given, is asked between rows; once it answers true the
// search stops, leaves both lists as they were and answers false.
// progress, when given, hears how many of the new rows have been looked at.
bool CheckForDuplicates(QList<int> &newIds, QList<int> &originalIds, int accountId, AppDatabase &db,
                        const std::function<bool()> &cancelled = {},
                        const std::function<void(int done, int total)> &progress = {});

// One pair as the duplicate review lists it.
struct DuplicateListing
{
    int importedId = 0;
    int originalId = 0;
    QDate date;         // the imported row's
    QDate originalDate; // invalid when the existing row is gone
    Money amount;       // the imported row's, a withdrawal negative
    int number = -1;    // the imported row's Number, as stored (see Number); -1 for none
    int payee = -1;     // the existing row's payee in payeeNames; -1 for none
};

struct DuplicateListings
{
    std::vector<DuplicateListing> rows;
    // Each payee once, its name read as GetPayeeName reads it.
    QStringList payeeNames;

    // The numbers as stored, made text when a row is shown: most rows of a
    // long review are never shown.
    QString Number(const DuplicateListing &row) const
    {
        if (row.number < 0 || row.number + 1 >= static_cast<int>(numberEnds.size()))
            return QString();
        const auto at = static_cast<size_t>(row.number);
        return QString::fromUtf8(numberBytes.constData() + numberEnds[at], numberEnds[at + 1] - numberEnds[at]);
    }
    QString Payee(const DuplicateListing &row) const { return row.payee < 0 ? QString() : payeeNames.value(row.payee); }

    // Keeps a stored number; answers its place for DuplicateListing::number.
    int AddNumber(QByteArrayView bytes)
    {
        if (numberEnds.empty())
            numberEnds.push_back(0);
        numberBytes.append(bytes);
        numberEnds.push_back(numberBytes.size());
        return static_cast<int>(numberEnds.size()) - 2;
    }

private:
    // Every number's bytes one after another; number k runs from
    // numberEnds[k] to numberEnds[k + 1].
    QByteArray numberBytes;
    std::vector<qsizetype> numberEnds;
};

// The pairs (element k of each list) as the review lists them, in their
// order, their rows read in runs of ids through one select over an id range
// and the payees' names in one more; a pair whose imported row is gone is
// left out. cancelled and progress as above: once
// cancelled answers true the reading stops and answers false. A database error
// has been shown and throws DatabaseException.
bool ReadDuplicateListings(const QList<int> &newIds, const QList<int> &originalIds, AppDatabase &db,
                           DuplicateListings &listings, const std::function<bool()> &cancelled = {},
                           const std::function<void(int done, int total)> &progress = {});

} // namespace OfxImport
