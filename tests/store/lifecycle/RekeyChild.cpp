// Re-keys a data file over and over until it is killed: plain, then the
// first key, then the second, then plain again. Started and killed by the
// re-keying trials. The keys are raw keys (x'…'), which skip the engine's
// key derivation, so that a hundred trials stay quick.
//   rekey_child <file>
//   rekey_child <file> once   (one re-keying, then "done")
#include "platform/sql/SqlDatabase.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && !(argc == 3 && QByteArray(argv[2]) == "once"))
        return 2;
    const QByteArray keys[] = {
        QByteArray(),
        QByteArrayLiteral("x'0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF'"),
        QByteArrayLiteral("x'FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210FEDCBA9876543210'"),
    };
    sqldb::Database db;
    db.setDatabaseFile(QString::fromLocal8Bit(argv[1]));
    // As the program does: nobody else works on the file meanwhile.
    if (db.lockFile() != sqldb::FileLock::Result::Taken)
        return 5;
    int current = -1;
    for (int i = 0; i < 3 && current < 0; ++i) {
        db.setEncryptionKey(keys[i]);
        if (db.connect() && db.select(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            current = i;
    }
    if (current < 0)
        return 3;
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        current = (current + 1) % 3;
        if (!db.encrypt(keys[current]))
            return 4;
        if (argc == 3) {
            db.close();
            std::puts("done");
            std::fflush(stdout);
            return 0;
        }
    }
}
