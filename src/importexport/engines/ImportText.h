#pragma once

#include "core/StringUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <optional>

class QIODevice;

// The text of an import file, read piece by piece so that a file of a million
// rows is never held whole, neither as bytes nor as text. A first reading
// guesses the encoding from all of the file's bytes (as StringUtils guesses
// it for bytes in memory); then the text is read from the start, as often as
// the import needs, each time in the same encoding. A file that changes
// between two readings is told by its checksum.
class ImportText final
{
public:
    // device: open for reading and seekable (a file, or a buffer of bytes).
    explicit ImportText(QIODevice &device);
    ImportText(const ImportText &) = delete;
    ImportText &operator=(const ImportText &) = delete;

    // The first reading: the encoding of the whole file, whether it holds
    // anything but blanks, and the first line longer than mostLineLength
    // characters (bytes that continue a UTF-8 character are not counted; 0:
    // not looked for). False, with nothing guessed, when the device gives
    // more than ImportBounds::kMostFileBytes or fails.
    bool Guess(qint64 mostLineLength = 0);

    bool IsBlank() const { return m_blank; }
    // The line (from 1) of the first line longer than the bound; 0 for none.
    int LongLine() const { return m_longLine; }

    // Back to the start of the text.
    bool Rewind();
    // Appends the text of about the next bytes of the file to *text. False at
    // the end of the file (nothing appended) or when the device fails.
    bool ReadMore(QString *text, qint64 bytes = kPieceBytes);
    bool AtEnd() const { return m_atEnd; }
    // The checksum of the bytes of the first reading, and of those read since
    // the last Rewind(): they differ when the file changed in between.
    quint64 GuessedChecksum() const { return m_guessedChecksum; }
    quint64 Checksum() const { return m_checksum; }

    static constexpr qint64 kPieceBytes = 1024 * 1024;

private:
    QIODevice &m_device;
    StringUtils::TextEncoding m_encoding = StringUtils::TextEncoding::ASCII;
    bool m_textBigEndian = false;
    std::optional<QStringDecoder> m_decoder; // for the encodings of more than one byte a character
    bool m_blank = true;
    int m_longLine = 0;
    bool m_atEnd = false;
    qint64 m_read = 0;
    quint64 m_guessedChecksum = 0;
    quint64 m_checksum = 0;
};
