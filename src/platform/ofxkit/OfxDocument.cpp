/*
 * Turns the bytes of an OFX statement, with or without closing tags on its leaves, into a flat
 * array of nodes in document order, and answers lookups on that array. A node keeps a name id, the
 * index just past its last descendant and the byte range of its value, so a subtree is a run of
 * neighbouring indexes and values stay in the byte buffer until asked for. Parse has to run first:
 * it picks the encoding, interns the tag names and fills the array, and a failed run empties the
 * array again. Lookups then go from an upper-case name to its id, from the id to a node index, and
 * from there to raw bytes or decoded text.
 */
#include "platform/ofxkit/OfxDocument.h"

#include "core/StringUtils.h"

#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstring>

namespace OfxKit {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The slash is not a name character, so the name read from <MEMO/> is MEMO.
bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
           || c == '-' || c == ':';
}

// Returns a view into the given range, not a copy. If the range holds only white space, begin runs
// up to end and the view is empty.
QByteArrayView trimmed(const char *begin, const char *end)
{
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    return QByteArrayView(begin, end - begin);
}

// The value of a header field such as "CHARSET:1252", also when the whole
// header stands on one line without separators between its fields.
QByteArray headerValue(QByteArrayView header, const char *key)
{
    const qsizetype at = header.indexOf(QByteArrayView(key));
    if (at < 0)
        return {};
    qsizetype pos = at + static_cast<qsizetype>(std::strlen(key));
    while (pos < header.size() && header[pos] == ' ')
        ++pos;
    qsizetype end = pos;
    while (end < header.size() && !isSpace(header[end]))
        ++end;
    return header.sliced(pos, end - pos).toByteArray().toUpper();
}

// How many of the bytes are the given one, eight at a time: a statement of
// many transactions is counted before it is read.
qsizetype countByte(const char *data, qsizetype size, char wanted)
{
    constexpr quint64 kLow = 0x7F7F7F7F7F7F7F7FULL;
    // The multiplication copies the byte into all eight positions: '<' is 0x3C and gives
    // 0x3C3C3C3C3C3C3C3C.
    const quint64 pattern = 0x0101010101010101ULL * static_cast<unsigned char>(wanted);
    qsizetype count = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        // Copied rather than read through a cast pointer, because data + i need not be aligned for
        // a 64-bit read.
        std::memcpy(&word, data + i, sizeof word);
        const quint64 x = word ^ pattern; // a zero byte where the byte is the one wanted
        // The high bit of each byte is set where x is not zero.
        const quint64 nonZero = (((x & kLow) + kLow) | x) & ~kLow;
        count += 8 - std::popcount(nonZero);
    }
    for (; i < size; ++i)
        count += data[i] == wanted;
    return count;
}

} // namespace

// Gives the id of a name, the same one for spellings that differ only in ASCII case. The
// recent-name table is keyed by the exact spelling, so a miss there does not mean the name is new;
// InternUpper settles that.
int OfxDocument::Intern(const char *begin, qsizetype length)
{
    // A statement repeats a dozen names a million times: a name spelled as
    // one seen lately is known without upper-casing and hashing it.
    RecentName *recent = nullptr;
    // Empty names have no first or last byte to index by, and names longer than a slot's text
    // cannot be stored, so both bypass the table.
    if (length > 0 && length <= static_cast<qsizetype>(sizeof recent->text)) {
        const auto byte = [begin](qsizetype i) { return static_cast<unsigned char>(begin[i]); };
        // The slot comes from the length and the first and last byte: NAME gives 4 * 7 + 78 * 3 +
        // 69 = 331, taken modulo the table size. Different names can share a slot, so the full
        // spelling is compared before the id is trusted, and the later name replaces the earlier
        // one.
        recent = &m_recentNames[static_cast<size_t>(length * 7 + byte(0) * 3 + byte(length - 1)) % m_recentNames.size()];
        if (recent->length == length && std::memcmp(recent->text, begin, static_cast<size_t>(length)) == 0)
            return recent->id;
    }
    const int id = InternUpper(begin, length);
    if (recent) {
        std::memcpy(recent->text, begin, static_cast<size_t>(length));
        recent->length = static_cast<int>(length);
        recent->id = id;
    }
    return id;
}

// Ids are positions in m_names, handed out from 0 in order of first appearance.
int OfxDocument::InternUpper(const char *begin, qsizetype length)
{
    char buffer[64];
    QByteArray longName;
    const char *upper = buffer;
    if (length <= static_cast<qsizetype>(sizeof buffer)) {
        for (qsizetype i = 0; i < length; ++i) {
            const char c = begin[i];
            buffer[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        }
    } else {
        longName = QByteArray(begin, length).toUpper();
        upper = longName.constData();
    }
    const std::string_view key(upper, static_cast<size_t>(length));
    const auto found = m_nameIds.find(key);
    if (found != m_nameIds.end())
        return found->second;
    m_names.emplace_back(upper, length);
    const int id = static_cast<int>(m_names.size()) - 1;
    // The key has to view the stored copy, because the local buffer is gone after the return. The
    // stored names must stay unchanged for as long as the map is in use.
    m_nameIds.emplace(std::string_view(m_names.back().constData(), static_cast<size_t>(length)), id);
    return id;
}

// Unlike Intern this adds nothing and does not change case, so the caller passes the name in upper
// case. The result is -1 for a name the document does not hold, which Find and FindAll accept as
// matching nothing.
int OfxDocument::NameId(std::string_view upperName) const
{
    const auto found = m_nameIds.find(upperName);
    return found == m_nameIds.end() ? -1 : found->second;
}

// Looks only at the bytes before the OFX element, or at the first 512 at most when there is none,
// so that text in the statement cannot pass for a header field.
void OfxDocument::DecideEncoding()
{
    const qsizetype firstTag = m_bytes.indexOf("<OFX");
    const QByteArrayView header(m_bytes.constData(), firstTag < 0 ? qMin<qsizetype>(m_bytes.size(), 512) : firstTag);
    QByteArray charset = headerValue(header, "CHARSET:");
    QByteArray encoding = headerValue(header, "ENCODING:");
    const qsizetype xmlEncoding = header.indexOf(QByteArrayView("encoding=\""));
    // An encoding given in an XML declaration replaces the ENCODING field. The 10 is the length of
    // encoding=" up to and including the quote.
    if (xmlEncoding >= 0) {
        const qsizetype end = header.indexOf('"', xmlEncoding + 10);
        if (end > 0)
            encoding = header.sliced(xmlEncoding + 10, end - xmlEncoding - 10).toByteArray().toUpper();
    }
    // UTF-8 is accepted from either field and is tested first, so it wins over a character set
    // that names something else.
    if (encoding.startsWith("UTF-8") || encoding.startsWith("UTF8") || charset.startsWith("UTF-8")) {
        m_encoding = Encoding::Utf8;
        return;
    }
    if (charset.startsWith("ISO-8859-1") || charset.startsWith("8859-1") || charset.startsWith("LATIN"))
        m_encoding = Encoding::Latin1;
    else if (charset.startsWith("1252") || charset.startsWith("WINDOWS-1252"))
        m_encoding = Encoding::Windows1252;
    else // no or unknown character set: UTF-8 when the bytes are valid UTF-8
        m_encoding = QUtf8StringView(m_bytes).isValidUtf8() ? Encoding::Utf8 : Encoding::Windows1252;
}

// Builds the node array in one pass, with a stack of the elements still open. Names in extraTags
// may be left open or closed without a start. Both unbalanced and, on failure, error are written
// through, so neither pointer may be null. Sources are recorded only with keepSources, and without
// them NameOf returns upper-case names and Source nothing.
bool OfxDocument::Parse(const QByteArray &bytes, const QSet<QByteArray> &extraTags, QString *error, bool *unbalanced,
                        bool keepSources)
{
    m_bytes = bytes;
    m_nodes.clear();
    m_sources.clear();
    m_names.clear();
    m_nameIds.clear();
    // The remembered ids point into m_names, so they have to go together with the names of the
    // previous document.
    m_recentNames.fill(RecentName{});
    *unbalanced = false;
    // The byte order mark goes before any position is taken, so stored offsets and the byte number
    // in an error message count from after it.
    if (m_bytes.startsWith("\xEF\xBB\xBF"))
        m_bytes.remove(0, 3);
    DecideEncoding();

    QSet<int> extraIds;
    for (const QByteArray &tag : extraTags)
        extraIds.insert(Intern(tag.constData(), tag.size()));

    // Names of elements closed as leaves: some banks write a closing tag for a
    // leaf after the next element has already begun, which then closes nothing.
    std::vector<bool> leafNames;
    // Taken after the last change to m_bytes, since the removal above may move the buffer.
    const char *const data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    // One node per start tag at most: counting them first spares the copies of
    // a growing array on statements of a hundred thousand transactions.
    const auto mostNodes = static_cast<size_t>(countByte(data, size, '<') + 2);
    m_nodes.reserve(mostNodes);
    m_nodes.push_back(Node{});
    if (keepSources) {
        m_sources.reserve(mostNodes);
        m_sources.emplace_back(0, 0);
    }
    // Holds node indexes from the outermost element to the innermost. Root stays at the bottom
    // until the end, so a size above 1 means that an element is open.
    std::vector<int> open{Root};

    auto fail = [&](const QString &message, bool isUnbalanced) {
        *error = message;
        *unbalanced = isUnbalanced;
        // Emptied so that no half-built tree can be queried. The names stay.
        m_nodes.clear();
        m_sources.clear();
        return false;
    };
    auto closeNode = [&](int index, qsizetype sourceEnd) {
        Node &node = m_nodes[static_cast<size_t>(index)];
        // Nodes are appended in document order, so whatever was added since this one lies inside
        // it. An aggregate at index 5 with leaves 6, 7 and 8 closes at size 9 and gets end 9; leaf
        // 6 closed at size 7 and got end 7.
        node.end = static_cast<int>(m_nodes.size());
        if (keepSources)
            m_sources[static_cast<size_t>(index)].second = static_cast<int>(sourceEnd);
    };
    // An element left open is a leaf when it has a value or nothing inside it;
    // an aggregate left open is an unbalanced tag unless the caller allows it.
    auto closeImplicitly = [&](int index, qsizetype sourceEnd) {
        const Node &node = m_nodes[static_cast<size_t>(index)];
        const bool hasChildren = static_cast<int>(m_nodes.size()) > index + 1;
        if (hasChildren && node.textBegin < 0 && !extraIds.contains(node.name))
            return false;
        closeNode(index, sourceEnd);
        return true;
    };
    auto unbalancedTag = [&](int nameId) {
        return fail(QStringLiteral("Unbalanced element tag: ")
                        + QString::fromLatin1(m_names[static_cast<size_t>(nameId)]),
                    true);
    };

    // Positions are stored as int; the limit of 2^30 bytes keeps them well inside its range.
    if (size > (qsizetype(1) << 30))
        return fail(QStringLiteral("The file is too large to be an OFX statement."), false);

    qsizetype pos = 0;
    bool sawElement = false;
    while (pos < size) {
        const char *lt = static_cast<const char *>(std::memchr(data + pos, '<', static_cast<size_t>(size - pos)));
        const qsizetype tagStart = lt ? lt - data : size;
        if (open.size() > 1) {
            const int top = open.back();
            Node &node = m_nodes[static_cast<size_t>(top)];
            // Text counts as a value only while the element has no child and no value yet. Line
            // breaks between the children of an aggregate are thus ignored, and with a comment
            // inside a value only the part before it is kept.
            if (node.textBegin < 0 && static_cast<int>(m_nodes.size()) == top + 1) {
                const QByteArrayView text = trimmed(data + pos, data + tagStart);
                if (!text.isEmpty()) {
                    node.textBegin = static_cast<int>(text.data() - data);
                    node.textLength = static_cast<int>(text.size());
                }
            }
        }
        // No further tag: the text after the last one has just been stored, so a final leaf
        // without a closing tag keeps its value.
        if (!lt)
            break;
        pos = tagStart;
        if (size - pos >= 4 && std::memcmp(data + pos, "<!--", 4) == 0) {
            const qsizetype end = m_bytes.indexOf("-->", pos + 4);
            pos = end < 0 ? size : end + 3;
            continue;
        }
        // Has to be tested before the general case for <! below, which would stop at the first '>'
        // inside the section.
        if (size - pos >= 9 && std::memcmp(data + pos, "<![CDATA[", 9) == 0) {
            const qsizetype end = m_bytes.indexOf("]]>", pos + 9);
            if (end < 0)
                return fail(QStringLiteral("The file ends inside a CDATA section."), false);
            if (open.size() > 1) {
                Node &node = m_nodes[static_cast<size_t>(open.back())];
                if (node.textBegin < 0) {
                    // The content is kept untrimmed, from after the nine opening characters: a
                    // section at byte 100 whose ]]> stands at 112 gives begin 109 and length 3.
                    // Even an empty section sets textBegin, so the element counts as having a
                    // value.
                    node.textBegin = static_cast<int>(pos + 9);
                    node.textLength = static_cast<int>(end - pos - 9);
                }
            }
            pos = end + 3;
            continue;
        }
        if (size - pos >= 2 && (data[pos + 1] == '?' || data[pos + 1] == '!')) {
            const qsizetype end = m_bytes.indexOf('>', pos + 2);
            pos = end < 0 ? size : end + 1;
            continue;
        }
        qsizetype cursor = pos + 1;
        const bool closing = cursor < size && data[cursor] == '/';
        if (closing)
            ++cursor;
        const qsizetype nameBegin = cursor;
        while (cursor < size && isNameChar(data[cursor]))
            ++cursor;
        const qsizetype nameLength = cursor - nameBegin;
        // Attributes are not part of OFX; they are skipped up to the '>'.
        while (cursor < size && data[cursor] != '>' && data[cursor] != '<')
            ++cursor;
        // Rejects a tag without a name, a name over 256 bytes, and a tag cut off by the end of the
        // file or by another '<'. A bare '<' in a value, as in A < B, also ends the parse here.
        if (nameLength == 0 || nameLength > 256 || cursor >= size || data[cursor] != '>')
            return fail(QStringLiteral("The file holds a damaged element tag at byte %1.").arg(pos), false);
        const bool selfClosing = !closing && data[cursor - 1] == '/';
        const qsizetype tagEnd = cursor + 1;
        const int nameId = Intern(data + nameBegin, nameLength);

        if (closing) {
            int match = -1;
            // Goes from the innermost open element outwards and stops before Root, so a closing
            // tag ends the nearest element of its name.
            for (size_t i = open.size(); i-- > 1;)
                if (m_nodes[static_cast<size_t>(open[i])].name == nameId) {
                    match = static_cast<int>(i);
                    break;
                }
            if (match < 0) {
                // In <NAME>Shop<MEMO>x</NAME> the start of MEMO has already closed NAME, so this
                // late closing tag is skipped and MEMO stays open.
                if (extraIds.contains(nameId)
                    || (static_cast<size_t>(nameId) < leafNames.size() && leafNames[static_cast<size_t>(nameId)])) {
                    pos = tagEnd;
                    continue;
                }
                return unbalancedTag(nameId);
            }
            // Leaves without a closing tag end where their parent's closing tag begins: in
            // <STMTTRN><MEMO>x</STMTTRN> the source of MEMO stops before </STMTTRN>, while that of
            // STMTTRN includes it.
            while (static_cast<int>(open.size()) - 1 > match) {
                const int inner = open.back();
                if (!closeImplicitly(inner, pos))
                    return unbalancedTag(m_nodes[static_cast<size_t>(inner)].name);
                open.pop_back();
            }
            closeNode(open.back(), tagEnd);
            open.pop_back();
        } else {
            if (open.size() > 1) {
                const int top = open.back();
                // A start tag after a value ends that leaf, and the new element becomes its
                // sibling. An open element without a value is taken for an aggregate, and the new
                // element becomes its child.
                if (m_nodes[static_cast<size_t>(top)].textBegin >= 0) {
                    const auto leafName = static_cast<size_t>(m_nodes[static_cast<size_t>(top)].name);
                    if (leafNames.size() <= leafName)
                        leafNames.resize(leafName + 1, false);
                    leafNames[leafName] = true;
                    closeNode(top, pos);
                    open.pop_back();
                }
            }
            // Root is on the stack too, so a start tag is refused once 512 elements are open.
            if (open.size() > 512)
                return fail(QStringLiteral("The file nests its elements too deeply."), false);
            Node node;
            node.name = nameId;
            m_nodes.push_back(node);
            if (keepSources)
                m_sources.emplace_back(static_cast<int>(pos), 0);
            sawElement = true;
            if (selfClosing)
                closeNode(static_cast<int>(m_nodes.size()) - 1, tagEnd);
            else
                open.push_back(static_cast<int>(m_nodes.size()) - 1);
        }
        pos = tagEnd;
    }
    // At the end of the file only leaves and the extra tags may still be open; another aggregate
    // with children makes the document unbalanced.
    while (open.size() > 1) {
        const int inner = open.back();
        if (!closeImplicitly(inner, size))
            return unbalancedTag(m_nodes[static_cast<size_t>(inner)].name);
        open.pop_back();
    }
    // Root closes last, so its end covers the whole array and a search from Root sees all
    // elements.
    closeNode(Root, size);
    if (!sawElement)
        return fail(QString::fromLatin1(kNoElements), false);
    return true;
}

// With sources kept, the name is read again from the file in its own spelling, starting after the
// '<'. Root has no name and gives an empty array.
QByteArray OfxDocument::NameOf(int node) const
{
    if (node <= Root || node >= Count())
        return {};
    if (m_sources.empty())
        return m_names[static_cast<size_t>(At(node).name)];
    qsizetype pos = m_sources[static_cast<size_t>(node)].first + 1;
    qsizetype end = pos;
    while (end < m_bytes.size() && isNameChar(m_bytes[end]))
        ++end;
    return m_bytes.mid(pos, end - pos);
}

// Searches descendants at any depth in document order, not the node itself, and returns the first
// match.
int OfxDocument::Find(int node, int nameId) const
{
    if (node < 0 || node >= Count() || nameId < 0)
        return -1;
    const int end = At(node).end;
    for (int i = node + 1; i < end; ++i)
        if (m_nodes[static_cast<size_t>(i)].name == nameId)
            return i;
    return -1;
}

// The first name may lie at any depth below the node, while the later ones must be direct children
// of the element found before. The first match is taken at each step without trying others, so a
// path can fail although a later sibling would fit. An empty path returns the node itself.
int OfxDocument::FindPath(int node, std::initializer_list<std::string_view> path) const
{
    int current = node;
    bool first = true;
    for (std::string_view name : path) {
        const int id = NameId(name);
        if (first) {
            current = Find(current, id);
            first = false;
        } else {
            int child = -1;
            for (int c : Children(current))
                if (At(c).name == id) {
                    child = c;
                    break;
                }
            current = child;
        }
        if (current < 0)
            return -1;
    }
    return current;
}

std::vector<int> OfxDocument::FindAll(int node, int nameId) const
{
    std::vector<int> found;
    if (node < 0 || node >= Count() || nameId < 0)
        return found;
    const int end = At(node).end;
    for (int i = node + 1; i < end; ++i)
        if (m_nodes[static_cast<size_t>(i)].name == nameId)
            found.push_back(i);
    return found;
}

std::vector<int> OfxDocument::Children(int node) const
{
    std::vector<int> children;
    if (node < 0 || node >= Count())
        return children;
    const int end = At(node).end;
    // Jumping to the end of a child skips its whole subtree. A closed node's end is at least its
    // own index plus one, so the loop always moves on.
    for (int i = node + 1; i < end; i = At(i).end)
        children.push_back(i);
    return children;
}

// The view points into m_bytes and must not be used after the next Parse or after the document is
// gone.
QByteArrayView OfxDocument::RawText(int node) const
{
    if (node <= Root || node >= Count() || At(node).textBegin < 0)
        return {};
    return QByteArrayView(m_bytes.constData() + At(node).textBegin, At(node).textLength);
}

QString OfxDocument::Decode(QByteArrayView bytes) const
{
    // Most values are plain ASCII, which every encoding reads alike.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    switch (m_encoding) {
    case Encoding::Utf8: {
        QStringDecoder decoder(QStringConverter::Utf8);
        QString text = decoder.decode(bytes);
        // Falls back value by value, so one value with broken UTF-8 does not change how the others
        // are read.
        return decoder.hasError() ? StringUtils::FromWindows1252(bytes.toByteArray()) : text;
    }
    case Encoding::Latin1:
        return QString::fromLatin1(bytes);
    case Encoding::Windows1252:
        break;
    }
    return StringUtils::FromWindows1252(bytes.toByteArray());
}

// The quick way for values that need no decoding. No result means that Text has to be used,
// because of a non-ASCII byte, a possible entity or outer white space, which a CDATA section can
// leave. A node without a value gives an empty view instead.
std::optional<QByteArrayView> OfxDocument::PlainText(int node) const
{
    const QByteArrayView raw = RawText(node);
    if (!raw.isEmpty() && (isSpace(raw.front()) || isSpace(raw.back())))
        return std::nullopt;
    for (const char c : raw) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '&')
            return std::nullopt;
    }
    return raw;
}

QString OfxDocument::Text(int node) const
{
    const QByteArrayView raw = RawText(node);
    const QString text = Decode(raw);
    if (!text.contains(u'&'))
        return text;
    // Entities are ASCII in every character set, so they are resolved after
    // the bytes have become characters.
    static const struct
    {
        const char16_t *name;
        char16_t value;
    } entities[] = {{u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''}, {u"nbsp;", u' '}};
    QString out;
    out.reserve(text.size());
    // One pass over the text, so a replacement is not read again: &amp;lt; becomes &lt; and not
    // '<'.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out.append(text[i]);
            continue;
        }
        bool replaced = false;
        const QStringView rest = QStringView(text).sliced(i + 1);
        for (const auto &entity : entities) {
            const QStringView name(entity.name);
            if (rest.startsWith(name)) {
                out.append(QChar(entity.value));
                // Moves to the semicolon, and the loop's own step goes past it: in A&amp;B the
                // index goes from 1 to 5 and then to the B at 6.
                i += name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced && rest.startsWith(u'#')) {
            const qsizetype semicolon = rest.indexOf(u';');
            // Requires one to eight characters between '#' and ';', so a distant semicolon is not
            // taken for the end of a reference. In &#233; the semicolon is at 4 of the rest and
            // the digits are 233; &#x20AC; is read as hexadecimal.
            if (semicolon > 1 && semicolon < 10) {
                bool ok = false;
                const QStringView digits = rest.sliced(1, semicolon - 1);
                const uint code = (digits.startsWith(u'x') || digits.startsWith(u'X')) ? digits.sliced(1).toUInt(&ok, 16)
                                                                                      : digits.toUInt(&ok, 10);
                // Zero and values beyond the last Unicode code point, 0x10FFFF, are not replaced;
                // the reference then stays in the text as written.
                if (ok && code > 0 && code < 0x110000) {
                    const char32_t character = code;
                    out.append(QString::fromUcs4(&character, 1));
                    i += semicolon + 1;
                    replaced = true;
                }
            }
        }
        if (!replaced) // a bare '&' as some banks write it
            out.append(u'&');
    }
    return out;
}

// Gives the element's bytes from its '<', and needs a Parse with keepSources. For a leaf ended by
// the next tag they run up to that tag, including a line break before it.
QByteArray OfxDocument::Source(int node) const
{
    if (node <= Root || node >= Count() || m_sources.empty())
        return {};
    const auto [begin, end] = m_sources[static_cast<size_t>(node)];
    return m_bytes.mid(begin, end - begin);
}

} // namespace OfxKit
