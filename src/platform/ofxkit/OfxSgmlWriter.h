#pragma once

#include <QByteArray>
#include <QString>

namespace OfxKit {

// Writes an OFX 1.x SGML document (requests, and the test bank's answers): aggregates are closed, leaf values are not,
// as OFX 1.0.2 servers expect. Values are escaped and kept on one line.
class OfxSgmlWriter final
{
public:
    explicit OfxSgmlWriter(int version = 102);
    void Open(const char *aggregate);
    void Close(const char *aggregate);
    void Leaf(const char *element, const QString &value);
    // Both leave out an element whose value is empty; OptionalLeaf says at the
    // call that the element may be missing from the document.
    void OptionalLeaf(const char *element, const QString &value);
    QByteArray Finish();

    static QString NewTransactionId();

private:
    QByteArray m_text;
    int m_depth = 0;
};

} // namespace OfxKit
