#pragma once

#include <QByteArray>
#include <QString>

namespace OfxKit {

// Writes an OFX 1.x SGML document (requests, and the test bank's answers): aggregates are closed, leaf values are not,
// as OFX 1.0.2 servers expect. Values are written as given (escaped, never
// trimmed or collapsed: a password's blanks count) in the Windows-1252 the
// header declares; a value with a character that set cannot carry, or a line
// break or other control character, is refused rather than altered: Refusal()
// then says which, and the document must not be sent.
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
    // Empty while every value could be written; else why the first was refused.
    QString Refusal() const { return m_refusal; }

    static QString NewTransactionId();

private:
    QByteArray m_text;
    QString m_refusal;
    int m_depth = 0;
};

} // namespace OfxKit
