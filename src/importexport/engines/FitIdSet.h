#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The FITIDs an account holds, letter case ignored, as one block of bytes and
// a table of places in it: an account of a million downloaded rows is read
// into it without a string object a row, and a statement imported again is
// checked against it without making one either.
class FitIdSet final
{
public:
    // Makes room for that many more FITIDs.
    void Reserve(std::size_t more);
    // How many different FITIDs are held.
    std::size_t Size() const;

    // An empty FITID is never held. Bytes are UTF-8.
    void Insert(QByteArrayView utf8);
    void Insert(const QString &fitId);
    bool Contains(QByteArrayView utf8) const;
    bool Contains(const QString &fitId) const;

private:
    struct Entry
    {
        std::uint64_t offset;
        std::uint32_t length;
    };

    // The FITID in upper case, as QString::toUpper() gives it, into *out;
    // a view of *out.
    static std::string_view key(QByteArrayView utf8, std::string *out);
    static std::uint32_t hashOf(std::string_view key);
    // The slot that holds key, or the empty slot where it would go.
    std::size_t slotOf(std::string_view key, std::uint32_t hash) const;
    // Puts the entries added since into the table.
    void indexPending() const;
    static std::size_t slotsFor(std::size_t entries);
    void grow(std::size_t slots) const;

    std::string m_bytes;               // every FITID held, back to back
    std::vector<Entry> m_entries;      // where each one stands in m_bytes
    // Open addressing: the entry's index + 1 (0: empty) beside its hash, so
    // that a slot of another FITID is passed over without reading the entry.
    // The table is filled only when a look-up needs it: an account's FITIDs
    // are read in the order they were stored, and a statement imported again
    // is most often found in that order without it (see m_next). An id
    // added twice is held once in the table.
    struct Slot
    {
        std::uint32_t entry;
        std::uint32_t hash;
    };
    mutable std::vector<Slot> m_slots;
    std::size_t m_slotsWanted = 0;      // the table's size for the room made
    mutable std::size_t m_indexed = 0;  // the entries in the table
    mutable std::size_t m_distinct = 0; // the different ids among them
    mutable std::string m_scratch;     // the key being looked up
    // The entry after the last one found: a statement imported again
    // names its FITIDs in the order they were stored, so the next one
    // looked up is most often this one, found without the table.
    mutable std::size_t m_next = 0;
};
