#pragma once

#include <QByteArray>
#include <QString>

namespace OfxKit {

// Writes an OFX 1.x SGML document: aggregates are closed, leaf values are not,
// as OFX 1.0.2 servers expect. Values are escaped and kept on one line.
class OfxRequestWriter final
{
public:
    explicit OfxRequestWriter(int version = 102);
    void Open(const char *aggregate);
    void Close(const char *aggregate);
    void Leaf(const char *element, const QString &value);
    // A leaf written only when the value is not empty.
    void OptionalLeaf(const char *element, const QString &value);
    QByteArray Finish();

    static QString NewTransactionId();

private:
    QByteArray m_text;
    int m_depth = 0;
};

} // namespace OfxKit
