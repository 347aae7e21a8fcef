#include "platform/sql/DataFileCheck.h"

#include <QByteArray>
#include <QFile>

#include <sqlite3.h>

// What a file is before anything works on it: whether it can be a database
// at all, and whether a plain one opens whole.
namespace sqldb {

namespace {

// Whether the file at path is a whole plain database: as long as its header
// says, and opened without a key (read only, so a hot journal beside it is
// left for the opening to settle) it passes the engine's quick check.
bool opensWhole(const QString &path)
{
    // The engine takes an empty file for a new database, and reads past the
    // end of one cut short as zeros: the header's page count says how long
    // the file should be.
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = file.read(100);
        if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
            return false;
        const auto byte = [&head](int at) { return quint32(quint8(head.at(at))); };
        const quint32 pageSize = (byte(16) << 8 | byte(17)) == 1 ? 65536 : (byte(16) << 8 | byte(17));
        const quint32 pages = byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
        if (pageSize < 512 || pages == 0 || qint64(pageSize) * pages > file.size())
            return false;
    }
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    bool whole = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt *check = nullptr;
    if (whole)
        whole = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK && check
            && sqlite3_step(check) == SQLITE_ROW
            && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
    sqlite3_finalize(check);
    sqlite3_close(db);
    return whole;
}

} // namespace

bool cannotBeDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Every page size of the engine is a multiple of 512; an empty file is a
    // new database to the engine, and refused later for lacking our tables.
    if (size % 512 != 0)
        return true;
    if (size == 0)
        return false;
    const QByteArray head = file.read(512);
    // Signatures of at least four bytes: a salt of an encrypted file matches
    // one of them by chance too rarely to matter.
    static const char *const signatures[] = {
        "PK\x03\x04", "%PDF-", "\x89PNG\r\n\x1A\n", "GIF87a", "GIF89a", "\xFF\xD8\xFF\xE0", "\xFF\xD8\xFF\xE1",
        "\xFF\xD8\xFF\xDB", "\x7F" "ELF", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "Rar!\x1A\x07", "7z\xBC\xAF\x27\x1C",
        "%!PS-", "OFXHEADER", "<?xml", "BZh91AY&SY",
    };
    for (const char *signature : signatures) {
        if (head.startsWith(QByteArray(signature)))
            return true;
    }
    // Text (CSV, QIF, OFX, a note): a whole first page of printable
    // characters, which the random bytes of an encrypted page never are.
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return false;
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        const bool printable = byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte != 0x7F);
        if (!printable)
            return false;
    }
    return true;
}

bool isWholePlainDatabase(const QString &path)
{
    return opensWhole(path);
}

} // namespace sqldb
