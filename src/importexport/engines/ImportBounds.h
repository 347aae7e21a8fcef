#pragma once

#include <QByteArray>
#include <QString>

class QFile;
class QIODevice;

// The limits an import file must keep before it is read whole: its size, and
// the length of a single value. Files past them are junk or damaged, and
// reading them would take minutes and gigabytes before failing anyway.
namespace ImportBounds {

// Far more than any real statement or exported register holds.
constexpr qint64 kMostFileBytes = 200LL * 1024 * 1024;
// The longest text a name or memo of the data file holds.
constexpr int kMostFieldLength = 4096;

// The refusal of a file that is too large, from its size alone; empty when
// the file is within the limit.
QString CheckFileSize(const QFile &file);
// The refusal of a file that changed between two readings of one import.
QString FileChangedMessage();
// The refusal of a value longer than kMostFieldLength on the given line.
QString FieldTooLongMessage(int line);

// The refusal of a line longer than most characters, which no row of a
// statement is.
QString LineTooLongMessage(int line, qint64 most);

// Reads the open file whole when it is within kMostFileBytes. False with
// *refusal set when it is larger (nothing of it read).
bool ReadBounded(QFile &file, QByteArray *bytes, QString *refusal);

// An import file read whole, or why it was not.
struct FileContents
{
    bool read = false;
    QByteArray bytes;
    QString refusal; // why it was not read
    int errorCode = 0; // for a file that did not open: the system's code
};
// Opens the file at path and reads it with ReadBounded. A file that does not
// open is refused with cannotOpenMessage.
FileContents ReadFile(const QString &path, const QString &cannotOpenMessage);

// The line (from 1) of the first line longer than most characters (bytes
// that continue a UTF-8 character are not counted); 0 when every line is
// within.
int FirstLongLine(const QByteArray &bytes, qint64 most);

// The line (from 1) of the first text between markup tags ("…>text<…")
// longer than most characters; 0 when every text is within.
int FirstLongMarkupText(const QByteArray &bytes, qint64 most);
// The same for the rest of an open file, read in pieces of the given size
// and not held whole; -1 when the file could not be read.
int FirstLongMarkupText(QIODevice &device, qint64 most, qint64 piece = 1024 * 1024);

} // namespace ImportBounds
