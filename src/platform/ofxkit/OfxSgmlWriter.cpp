/*
 * Builds an OFX 1.x document in memory, turning each value into Windows-1252 bytes and escaping it
 * on the way. Open and Close must be paired by the caller, as they only move the indent depth.
 * Leaf does the conversion, and a character it cannot send sets a refusal text while writing goes
 * on. Finish hands out the text either way, so a caller has to look at Refusal() before using it.
 */
#include "platform/ofxkit/OfxSgmlWriter.h"

#include <QList>
#include <QUuid>

namespace OfxKit {

OfxSgmlWriter::OfxSgmlWriter(int version)
{
    m_text = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:" + QByteArray::number(version)
             + "\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\nCOMPRESSION:NONE\r\n"
               "OLDFILEUID:NONE\r\nNEWFILEUID:"
             + NewTransactionId().toLatin1() + "\r\n\r\n";
}

void OfxSgmlWriter::Open(const char *aggregate)
{
    m_text += QByteArray(m_depth * 2, ' ') + '<' + aggregate + ">\r\n";
    ++m_depth;
}

void OfxSgmlWriter::Close(const char *aggregate)
{
    --m_depth;
    m_text += QByteArray(m_depth * 2, ' ') + "</" + aggregate + ">\r\n";
}

namespace {

// The characters Windows-1252 places at 0x80 to 0x9F.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// The byte of a character in Windows-1252; -1 for none, -2 for a control character.
int windows1252(char32_t c)
{
    // Tested before the table, so U+0085 is refused as a control character although byte 0x85
    // stands for another character, U+2026.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
        return -2;
    if (c < 0x100)
        return static_cast<int>(c);
    // Index 0 holds U+20AC, so the euro sign becomes 0x80; U+2019 at index 18 becomes 0x92. The
    // zero entries mark bytes without a character and cannot match, as c is at least 0x100 here.
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == c)
            return 0x80 + i;
    return -1;
}

// Decides whether a refusal may quote the offending character: for these elements it would show a
// piece of a password.
bool isSecret(const char *element)
{
    return qstricmp(element, "USERPASS") == 0 || qstricmp(element, "NEWUSERPASS") == 0;
}

} // namespace

void OfxSgmlWriter::Leaf(const char *element, const QString &value)
{
    // An SGML leaf carries no end tag, so an empty one would swallow the next
    // element; an element without a value is left out instead.
    if (value.isEmpty())
        return;
    QByteArray bytes;
    bytes.reserve(value.size() + 8);
    // Whole code points, so a character made of two UTF-16 units is tested and quoted once.
    for (const char32_t c : value.toUcs4()) {
        const int byte = windows1252(c);
        if (byte < 0) {
            if (m_refusal.isEmpty()) {
                const QString name = QString::fromLatin1(element);
                if (byte == -2)
                    m_refusal = QStringLiteral("The value of %1 holds a line break or another control character, "
                                               "which cannot be sent to the financial institution.")
                                    .arg(name);
                else if (isSecret(element))
                    m_refusal = QStringLiteral("The password holds a character that cannot be sent to the financial "
                                               "institution (only the Windows-1252 characters can).");
                else
                    m_refusal = QStringLiteral("The value of %1 holds the character \"%2\", which cannot be sent to "
                                               "the financial institution (only the Windows-1252 characters can).")
                                    .arg(name, QString::fromUcs4(&c, 1));
            }
            // The character is left out and the leaf is still written, so after a refusal the text
            // no longer carries the value as given.
            continue;
        }
        switch (byte) {
        case '&':
            bytes += "&amp;";
            break;
        case '<':
            bytes += "&lt;";
            break;
        case '>':
            bytes += "&gt;";
            break;
        default:
            bytes += static_cast<char>(byte);
        }
    }
    m_text += QByteArray(m_depth * 2, ' ') + '<' + element + '>' + bytes + "\r\n";
}

void OfxSgmlWriter::OptionalLeaf(const char *element, const QString &value)
{
    Leaf(element, value);
}

QByteArray OfxSgmlWriter::Finish()
{
    return m_text;
}

QString OfxSgmlWriter::NewTransactionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace OfxKit
