#pragma once

#include <QList>

#include <functional>

class AppDatabase;

// The search for imported transactions that repeat ones an account already
// held, run after every import into one account (CSV and QIF bank files,
// OFX/QFX files, Direct Connect downloads).
namespace OfxImport {

// newIds: the ids the import stored, in storing order; on return only those
// with a duplicate remain, in the same order. originalIds (expected empty)
// receives, element for element, the existing transaction each one repeats: the
// first row of the account with the same check number and amount, else the
// first with the same amount dated from seven days before up to the new
// transaction's date; transfers into the account count from its side. No
// transaction of the import is ever taken as an original. Only reads; a
// database error has been shown and throws DatabaseException.
// cancelled, when given, is asked between rows; once it answers true the
// search stops, leaves both lists as they were and answers false.
bool CheckForDuplicates(QList<int> &newIds, QList<int> &originalIds, int accountId, AppDatabase &db,
                        const std::function<bool()> &cancelled = {});

} // namespace OfxImport
