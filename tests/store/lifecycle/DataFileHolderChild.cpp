// Has a data file open as another Coinquill program would: it holds the
// file's lock and a connection, and has committed work of its own in it.
// When its standard input closes it writes once more, as that program would
// go on working, and ends.
//   data_file_holder_child <file>
// Prints "ready" once the file is held and the first work is committed.
// Exits with 0 when the last write went into the file, 4 when a write failed
// (the engine's message on standard error), 5 at once when another program
// holds the file already, 3 when the file cannot be opened.
#include "platform/sql/SqlDatabase.h"

#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    sqldb::Database db;
    db.setDatabaseFile(QString::fromLocal8Bit(argv[1]));
    const sqldb::FileLock::Result taken = db.lockFile();
    if (taken == sqldb::FileLock::Result::HeldElsewhere)
        return 5;
    if (taken != sqldb::FileLock::Result::Taken || !db.connect())
        return 3;
    const auto write = [&db](const char *note) {
        if (db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS HolderWork (Note TEXT)"))
            && db.execute(QStringLiteral("INSERT INTO HolderWork (Note) VALUES (?)"), {QString::fromLatin1(note)}))
            return true;
        std::fprintf(stderr, "%s\n", db.errorMessage().toLocal8Bit().constData());
        return false;
    };
    if (!write("before"))
        return 4;
    std::puts("ready");
    std::fflush(stdout);
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    const bool written = write("after");
    db.close();
    return written ? 0 : 4;
}
