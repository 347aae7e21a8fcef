#pragma once

#include "importexport/engines/OfxImport.h"

#include <QList>
#include <QString>

class AppDatabase;

namespace OfxImport {

// Downloads the statement of one Direct Connect account from its last
// download date (OfxLastDate) up to now and stores the transactions it does
// not hold yet, in one database transaction committed together with the new
// OfxLastDate (the moment taken before the request). A failed download or a
// failed or cancelled walk stores nothing, leaves OfxLastDate as it was and
// returns false; a statement without transactions is a success. The ids of
// the stored rows are appended to newIds (for the duplicate check).
bool ImportDirectConnect(AppDatabase &db, int accountId, const QString &accountName, QList<int> &newIds,
                         OfxImportQuestions &questions, WalkContext *context = nullptr);

} // namespace OfxImport
