#pragma once

#include <QByteArray>
#include <QString>

namespace StringUtils {

// The encodings a text without a declared encoding can be guessed to be in.
// SystemDefault is the last fallback; on this platform it is Windows-1252,
// which maps every byte to a character and so never fails.
enum class TextEncoding
{
    UCS4,
    UTF16,
    UTF8,
    ASCII,
    SystemDefault,
};

// Names the encoding the bytes are most likely in. For a UCS4 or UTF16 result
// byteOrderSwapped is set to whether the text's byte order is the opposite of
// the machine's; for any other result it keeps the caller's value.
TextEncoding GuessEncoding(const QByteArray &text, bool &byteOrderSwapped);
TextEncoding GuessEncoding(const QByteArray &text);

// The same guess made over bytes that come piece by piece (a file read in
// pieces): Add every piece in order, then ask Result, which GuessEncoding
// gives for all the bytes at once.
class EncodingGuess final
{
public:
    void Add(const char *bytes, qsizetype n);
    TextEncoding Result(bool &byteOrderSwapped) const;

private:
    QByteArray m_start; // the first bytes, for a byte-order mark
    qint64 m_total = 0;
    bool m_ascii = true;
    qint64 m_zeroEven = 0;
    qint64 m_zeroOdd = 0;
    // Strict UTF-8 (no overlong forms, nothing above U+10FFFF, no sequence
    // cut off by the end), checked across the pieces' seams.
    bool m_utf8 = true;
    int m_follow = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
};

// True exactly when the text has no characters; nothing is trimmed.
bool IsEmpty(const QString &text);

// Every CR LF, CR and LF made the platform's end-of-line ("\n"): stored
// texts may come from any platform.
QString WithPlatformLineEnds(const QString &text);

// The text on one line: every line or paragraph break (CR LF counting as one)
// becomes a blank. Values written one to a line, or kept as one line, use it.
QString OneLine(const QString &text);

// Takes the bytes as text in the given encoding. A byte-order mark at the start
// is dropped; byteOrderSwapped has the meaning GuessEncoding gives it.
QString TextFromBytes(const QByteArray &bytes, TextEncoding encoding, bool byteOrderSwapped);
// Guesses the encoding of the bytes and takes them as text in it: how every
// text of unknown origin (imports, names stored by older programs) is read.
QString TextFromUnknownBytes(const QByteArray &bytes);

// Windows-1252 decoding, the platform's default for bytes that are not UTF-8.
QString FromWindows1252(const QByteArray &bytes);

} // namespace StringUtils
