// Writes the demo data file that the program carries as a resource:
//   make_demo "<output path>"
// The file is made by the program's own store code, so it always has the
// current schema. An existing file at the path is refused.

#include "DemoHousehold.h"

#include "store/AppDatabase.h"
#include "store/DatabaseException.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo <output .cqd>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
    if (!db) {
        std::fprintf(stderr, "make_demo: could not create %s\n", argv[1]);
        return 1;
    }
    try {
        db->BeginTransactionFailsafe();
        DemoHousehold::Write(*db);
        db->CommitTransactionFailsafe();
        db->SqlExecuteFailsafe(QStringLiteral("VACUUM"), false);
    } catch (const DatabaseException &) {
        std::fprintf(stderr, "make_demo: %s\n", qPrintable(db->errorMessage()));
        db->close();
        QFile::remove(path);
        return 1;
    }
    db->close();
    return 0;
}
