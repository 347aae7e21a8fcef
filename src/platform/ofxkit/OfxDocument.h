#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace OfxKit {

// One parsed OFX answer or file: OFX 1.x SGML (leaf elements left unclosed,
// with or without header, SGML comments) and OFX 2.x XML read by one scanner.
// Elements are kept in document order in a flat array, so the descendants of
// an element are the elements between it and its end index; values stay in the
// file's bytes and are decoded only when asked for. A statement of 100,000
// transactions therefore costs a few dozen bytes per element.
class OfxDocument final
{
public:
    // The text of a parse that found no element at all.
    static constexpr char kNoElements[] = "The file holds no OFX elements.";
    struct Node
    {
        int name = -1;       // interned upper-case element name
        int end = 0;         // one past the last descendant
        int textBegin = -1;  // value bytes (leaf elements only)
        int textLength = 0;
    };

    OfxDocument() = default;
    // Name lookups point into the interned names, so a document moves but is
    // never copied.
    OfxDocument(const OfxDocument &) = delete;
    OfxDocument &operator=(const OfxDocument &) = delete;
    OfxDocument(OfxDocument &&) = default;
    OfxDocument &operator=(OfxDocument &&) = default;

    // Parses the bytes. Elements named in extraTags may stay unclosed; any other
    // aggregate whose tags do not pair up fails with "Unbalanced element tag: "
    // and its name. Returns false with a message in error on failure.
    // Without keepSources the elements' own bytes are not kept (a statement
    // file of many transactions needs only their values): NameOf then gives
    // the name in upper case and Source nothing.
    bool Parse(const QByteArray &bytes, const QSet<QByteArray> &extraTags, QString *error, bool *unbalanced,
               bool keepSources = true);

    // The root (index 0) holds the top-level elements.
    static constexpr int Root = 0;
    int Count() const { return static_cast<int>(m_nodes.size()); }
    const Node &At(int index) const { return m_nodes[static_cast<size_t>(index)]; }

    // Name id of an element name (upper case), or -1 when no element has it.
    int NameId(std::string_view upperName) const;
    QByteArray NameOf(int node) const; // as the file writes it (see Parse)
    // The first element below node (at any depth) with the name, or -1.
    int Find(int node, int nameId) const;
    int Find(int node, std::string_view upperName) const { return Find(node, NameId(upperName)); }
    // The first element below node whose path of names (each a child of the
    // one before, at any depth for the first) matches, or -1.
    int FindPath(int node, std::initializer_list<std::string_view> path) const;
    std::vector<int> FindAll(int node, int nameId) const;
    std::vector<int> Children(int node) const;

    // The raw value bytes of a leaf, trimmed; empty for aggregates.
    QByteArrayView RawText(int node) const;
    // The value decoded by the file's character set with entities resolved.
    QString Text(int node) const;
    // The value's bytes when they are Text(node).trimmed() as they stand
    // (ASCII, no entity, no blank at either end); nothing otherwise.
    std::optional<QByteArrayView> PlainText(int node) const;
    QString TextOf(int node, std::string_view upperName) const { return node < 0 ? QString() : Text(Find(node, upperName)); }
    // The element's bytes, start tag to end tag (see Parse).
    QByteArray Source(int node) const;

private:
    int Intern(const char *begin, qsizetype length);
    int InternUpper(const char *begin, qsizetype length);
    void DecideEncoding();
    QString Decode(QByteArrayView bytes) const;

    QByteArray m_bytes;
    std::vector<Node> m_nodes;
    // Where each element's bytes begin and end, beside m_nodes, when kept.
    std::vector<std::pair<int, int>> m_sources;
    std::vector<QByteArray> m_names;
    std::unordered_map<std::string_view, int> m_nameIds;
    // Names as the file spelled them lately, with their ids.
    struct RecentName
    {
        char text[16] = {};
        int length = -1;
        int id = -1;
    };
    std::array<RecentName, 32> m_recentNames;
    enum class Encoding { Utf8, Latin1, Windows1252 } m_encoding = Encoding::Utf8;
};

} // namespace OfxKit
