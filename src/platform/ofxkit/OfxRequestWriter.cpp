/*
 * Builds an OFX 1.x request as text in memory: the constructor writes the header block, Open and
 * Close write aggregate tags and move the indent by one step, and Leaf adds escaped values between
 * them. Callers must pair Open and Close themselves, since only a depth is kept and no names are
 * compared.
 */
#include "platform/ofxkit/OfxRequestWriter.h"

#include <QUuid>

namespace OfxKit {

OfxRequestWriter::OfxRequestWriter(int version)
{
    m_text = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:" + QByteArray::number(version)
             + "\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\nCOMPRESSION:NONE\r\n"
               "OLDFILEUID:NONE\r\nNEWFILEUID:"
             + NewTransactionId().toLatin1() + "\r\n\r\n";
}

void OfxRequestWriter::Open(const char *aggregate)
{
    m_text += QByteArray(m_depth * 2, ' ') + '<' + aggregate + ">\r\n";
    ++m_depth;
}

void OfxRequestWriter::Close(const char *aggregate)
{
    --m_depth;
    m_text += QByteArray(m_depth * 2, ' ') + "</" + aggregate + ">\r\n";
}

void OfxRequestWriter::Leaf(const char *element, const QString &value)
{
    QString clean = value.simplified();
    // The ampersand goes first: replaced last, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    clean.replace(u'&', QStringLiteral("&amp;"));
    clean.replace(u'<', QStringLiteral("&lt;"));
    clean.replace(u'>', QStringLiteral("&gt;"));
    // The header declares Windows-1252; characters outside Latin-1 become '?'.
    m_text += QByteArray(m_depth * 2, ' ') + '<' + element + '>' + clean.toLatin1() + "\r\n";
}

void OfxRequestWriter::OptionalLeaf(const char *element, const QString &value)
{
    if (!value.trimmed().isEmpty())
        Leaf(element, value);
}

QByteArray OfxRequestWriter::Finish()
{
    return m_text;
}

QString OfxRequestWriter::NewTransactionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace OfxKit
