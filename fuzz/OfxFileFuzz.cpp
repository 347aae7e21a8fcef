// The OFX kit's reader over statement files: OFX 1.x SGML, 2.x XML and QFX,
// the document scanner on its own and the bank, card and investment
// statements with every value the import reads.
// Options line: "#ofx extra=BANKTRANLIST" (an element allowed to stay unclosed).

#include "FuzzSupport.h"
#include "OfxWalk.h"

#include "platform/ofxkit/OfxComponents.h"
#include "platform/ofxkit/OfxDocument.h"

using FuzzSupport::Check;
using namespace OfxKit;

namespace {

// Scans the bytes without any statement reader and checks the node tree. Nodes are numbered so
// that a parent comes before its descendants, which run from i + 1 up to but not including
// node.end. A node 4 with end 7 spans nodes 5 and 6, and a leaf 4 has end 5.
void walkDocument(const QByteArray &bytes, const QSet<QByteArray> &extraTags)
{
    OfxDocument document;
    QString error;
    bool unbalanced = false;
    if (!document.Parse(bytes, extraTags, &error, &unbalanced)) {
        Check(!error.isEmpty(), "a failed parse says why");
        return;
    }
    const int count = document.Count();
    for (int i = 0; i < count; ++i) {
        const OfxDocument::Node &node = document.At(i);
        Check(node.end > i && node.end <= count, "an element's descendants lie within the document");
        // A negative textBegin marks a node without a value, so its length is not looked at. In
        // 100 bytes, a value at 90 may be 10 long but not 11.
        Check(node.textBegin < 0 || (node.textLength >= 0 && node.textBegin + node.textLength <= bytes.size()),
              "a value lies within the bytes");
        if (i == OfxDocument::Root)
            continue;
        // The results are dropped. The calls are made so that a bad read inside them stops the
        // run.
        document.NameOf(i);
        document.Text(i);
        document.RawText(i);
        document.Source(i);
        for (int child : document.Children(i))
            Check(child > i && child < node.end, "children lie within their parent");
    }
    document.FindPath(OfxDocument::Root, {"SIGNONMSGSRSV1", "SONRS", "STATUS"});
    document.FindAll(OfxDocument::Root, document.NameId("STMTTRN"));
}

template <typename Statement>
void readStatement(Statement &statement, const QByteArray &bytes)
{
    // ReadOFXData answers 0 for success. Other codes must come with a reason and an empty list, so
    // that callers cannot pick up half a statement.
    if (statement.ReadOFXData(bytes) != 0) {
        Check(!statement.GetLastError().isEmpty(), "a refused statement says why");
        Check(statement.TxCount() == 0, "a refused statement holds no transactions");
        return;
    }
    OfxWalk::Transactions(statement);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [options, bytes] = FuzzSupport::SplitOptions(FuzzSupport::Bytes(data, size), "ofx");
    QSet<QByteArray> extraTags;
    // The name is upper-cased before it goes into the set, so "extra=banktranlist" works too. It
    // reaches only the document scan, as the statement readers take just the bytes.
    if (const QString extra = FuzzSupport::Option(options, QStringLiteral("extra")); !extra.isEmpty())
        extraTags.insert(extra.toUpper().toLatin1());

    walkDocument(bytes, extraTags);

    // All three readers get the same bytes, so a file with only a card statement also tests how
    // the other two deal with it.
    BankStatement bank;
    readStatement(bank, bytes);
    for (int i = 0; i < bank.TxCount(); ++i)
        bank.TxCheckNumber(i);
    bank.AccountId();

    CCStatement card;
    readStatement(card, bytes);
    card.CardNumber();

    InvStatement investments;
    // Kept apart from readStatement because this component has a second list, the securities,
    // which must be empty after a refusal as well.
    if (investments.ReadOFXData(bytes) == 0) {
        OfxWalk::Investments(investments);
    } else {
        Check(investments.TxCount() == 0 && investments.SecCount() == 0, "a refused statement holds nothing");
    }
    return 0;
}
