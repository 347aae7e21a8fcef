#include "platform/ofxkit/OfxSgmlWriter.h"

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

void OfxSgmlWriter::Leaf(const char *element, const QString &value)
{
    QString clean = value.simplified();
    // An SGML leaf carries no end tag, so an empty one would swallow the next
    // element; an element without a value is left out instead.
    if (clean.isEmpty())
        return;
    clean.replace(u'&', QStringLiteral("&amp;"));
    clean.replace(u'<', QStringLiteral("&lt;"));
    clean.replace(u'>', QStringLiteral("&gt;"));
    // The header declares Windows-1252; characters outside Latin-1 become '?'.
    m_text += QByteArray(m_depth * 2, ' ') + '<' + element + '>' + clean.toLatin1() + "\r\n";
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
