#include "store/lifecycle/DataFilePassword.h"

#include "core/App.h"
#include "core/ErrorReport.h"
#include "store/AppDatabase.h"

#include <QFileInfo>

namespace DataHelpers {

bool SetDataFilePassword(AppDatabase &db, const QString &password, const QString &location)
{
    const QByteArray key = password.toUtf8();
    if (key.isEmpty() && !HasDataFilePassword(db))
        return true; // already a plain file
    if (db.encrypt(key))
        return true;
    // The disk's faults in the words the recording uses; any other failure
    // names the file too, with the engine's account of it.
    QString plain = sqldb::describeEngineError(db.errorCode(), db.databaseFile());
    if (plain.isEmpty())
        plain = QStringLiteral("The password of the data file \u201C%1\u201D could not be changed: %2")
                    .arg(QFileInfo(db.databaseFile()).fileName(), db.errorMessage());
    App::ShowError(QStringLiteral("Error changing the password of the data file:") + ErrorReport::endOfLine() + plain,
                   db.errorCode(), location);
    return false;
}

bool HasDataFilePassword(const AppDatabase &db)
{
    return !db.encryptionKey().isEmpty();
}

} // namespace DataHelpers
