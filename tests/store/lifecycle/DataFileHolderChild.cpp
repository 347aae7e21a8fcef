// Has a data file open as another Coinquill program would: it holds the
// file's lock and a connection, and has committed work of its own in it.
// When its standard input closes it writes once more, as that program would
// go on working, and ends.
//   data_file_holder_child <file>
//   data_file_holder_child <file> idle   (holds the lock only, writes nothing)
// Prints "ready" once the file is held and the first work is committed.
// Exits with 0 when the last write went into the file, 4 when a write failed
// (the engine's message on standard error), 5 at once when another program
// holds the file already, 3 when the file cannot be opened.
#include "platform/sql/SqlDatabase.h"

#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool idle = argc == 3 && std::strcmp(argv[2], "idle") == 0;
    if (argc != 2 && !idle)
        return 2;
    sqldb::Database db;
    db.setDatabaseFile(QString::fromLocal8Bit(argv[1]));
    const sqldb::FileLock::Result taken = db.lockFile();
    if (taken == sqldb::FileLock::Result::HeldElsewhere)
        return 5;
    char buffer[256];
    if (idle) {
        // A file whose content may be half written: held, never read.
        if (taken != sqldb::FileLock::Result::Taken)
            return 3;
        std::puts("ready");
        std::fflush(stdout);
        while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
        }
        return 0;
    }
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
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    const bool written = write("after");
    db.close();
    return written ? 0 : 4;
}
