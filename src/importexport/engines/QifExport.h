#pragma once

#include <QString>

#include <functional>

class AppDatabase;
class QTextStream;

namespace sqldb {
class TargetAgreement;
}

// Writes the whole open data file as one QIF file that other finance programs
// read: the category list, the securities, the account list and the register
// of every account, with its opening balance, split lines, the transfers that
// other accounts make into it, and investment actions.
//
// Records are keyed by id throughout: two accounts (or categories) that show
// the same name are both written. The data file is only read.
namespace QifExport {

// The word after "T" in an account record and after "!Type:" in a register
// header; empty for a type code that has none.
QString AccountTypeWord(int accountType);

// Writes the file at path whole: the text goes to a temporary file in the
// target's folder, which replaces path only once everything is written, so
// a failure leaves no partial file and an existing file as it was. A new
// file is owner-only (it holds the household's money in clear text); a file
// written over keeps its mode. False, after the error window "Error saving
// QIF file." with the file's error code and words that name the file and
// the cause (a full disk, a read-only folder), when the file cannot be
// written. A database error has been shown by the
// fail-safe wrappers and its DatabaseException reaches the caller; cancelling
// (cancelRequested answering true between records) gives false silently.
// The file takes path only as the user agreed when choosing it (agreement):
// a name free then is never taken from a file made there since, a file
// agreed to be replaced only while it is that file; otherwise the error
// window says so and nothing is replaced. Without an agreement the name is
// held first and then what it holds taken, as a window does before its
// question (false, the user told, when another window holds it).
bool ExportQif(const QString &path, const sqldb::TargetAgreement &agreement, AppDatabase &db,
               const std::function<bool()> &cancelRequested = {});
bool ExportQif(const QString &path, AppDatabase &db, const std::function<bool()> &cancelRequested = {});

// The sections, each written to an open stream. They answer false only when
// cancelRequested asked them to stop.
bool ExportCategories(QTextStream &out, AppDatabase &db);
bool ExportSecurities(QTextStream &out, AppDatabase &db);
bool ExportAccounts(QTextStream &out, AppDatabase &db);
bool ExportTransactions(QTextStream &out, AppDatabase &db, const std::function<bool()> &cancelRequested = {});

// The category text of a register line for an Accounts id: a category's path,
// or an account's display name in brackets; empty for an id without a row.
QString GenerateCategoryLine(AppDatabase &db, int id);

} // namespace QifExport
