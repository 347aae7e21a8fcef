#include "store/lifecycle/DataFilePassword.h"

#include "core/App.h"
#include "core/ErrorReport.h"
#include "store/AppDatabase.h"

namespace DataHelpers {

bool SetDataFilePassword(AppDatabase &db, const QString &password, const QString &location)
{
    const QByteArray key = password.toUtf8();
    if (key.isEmpty() && !HasDataFilePassword(db))
        return true; // already a plain file
    if (db.encrypt(key))
        return true;
    App::ShowError(QStringLiteral("Error changing the password of the data file:") + ErrorReport::endOfLine()
                       + db.errorMessage(),
                   db.errorCode(), location);
    return false;
}

bool HasDataFilePassword(const AppDatabase &db)
{
    return !db.encryptionKey().isEmpty();
}

} // namespace DataHelpers
