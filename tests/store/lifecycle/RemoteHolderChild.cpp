// Holds a data file's lock as another Coinquill program that has the file
// open would, until its standard input closes. Started by the remote file
// tests.
//   remote_holder_child <file>
// Prints "ready" once it holds the file; exits with 5 at once when another
// program holds it already.
#include "platform/sql/FileLock.h"

#include <QString>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    sqldb::FileLock lock;
    const sqldb::FileLock::Result taken = lock.take(QString::fromLocal8Bit(argv[1]));
    if (taken == sqldb::FileLock::Result::HeldElsewhere)
        return 5;
    if (taken != sqldb::FileLock::Result::Taken)
        return 3;
    std::puts("ready");
    std::fflush(stdout);
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}
