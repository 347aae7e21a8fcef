#pragma once

#include "importexport/engines/OfxImport.h"

#include <QDate>
#include <QList>
#include <QString>

class AppDatabase;

namespace OfxImport {

// Where the first download of an account starts when no last download date
// is known: the set-up window's default, and the start for an account whose
// stored date is empty.
QDate DefaultDownloadStart();

// Downloads the statement of one Direct Connect account from its last
// download date (OfxLastDate) up to now and stores the transactions it does
// not hold yet, in one database transaction committed together with the new
// OfxLastDate (the moment taken before the request). The answer may hold
// several statements: each goes to its own account (the one asked for when
// it carries that account's number or is the only one), one in another
// currency than its account is asked about first, and one without
// transactions brings nothing new. A failed download or a failed, refused or
// cancelled walk stores nothing, leaves OfxLastDate as it was and returns
// false; a statement without transactions is a success. Every account that
// received transactions is appended to received with their ids (for the
// duplicate check).
bool ImportDirectConnect(AppDatabase &db, int accountId, const QString &accountName,
                         QList<FileResult::Received> &received, OfxImportQuestions &questions,
                         WalkContext *context = nullptr);
// The same, with the ids of every stored row appended to newIds.
bool ImportDirectConnect(AppDatabase &db, int accountId, const QString &accountName, QList<int> &newIds,
                         OfxImportQuestions &questions, WalkContext *context = nullptr);

} // namespace OfxImport
