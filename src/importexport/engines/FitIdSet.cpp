/*
 * Keeps a set of ids that compare without regard to letter case. Insert only appends the
 * upper-cased bytes to one block and records where they lie; the hash table over them is built
 * when Size or a look-up needs it. Contains first tries the entry after its last hit, so look-ups
 * made in insertion order need no hashing. The const methods also write the shared scratch buffer,
 * table and cursor, so simultaneous calls on one set need a lock outside.
 */
#include "importexport/engines/FitIdSet.h"

#include <QHashFunctions>

#include <bit>

namespace {

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7F)
            return false;
    }
    return true;
}

} // namespace

// The view returned points into *out, so it holds only until that buffer is next written.
std::string_view FitIdSet::key(QByteArrayView utf8, std::string *out)
{
    out->clear();
    if (!isAscii(utf8)) {
        // Letters beyond ASCII change case by the tables of the text library,
        // exactly as a FITID held as text does.
        const QByteArray upper = QString::fromUtf8(utf8).toUpper().toUtf8();
        out->assign(upper.constData(), static_cast<std::size_t>(upper.size()));
        return *out;
    }
    out->resize(static_cast<std::size_t>(utf8.size()));
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        (*out)[static_cast<std::size_t>(i)] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return *out;
}

std::uint32_t FitIdSet::hashOf(std::string_view key)
{
    // Folds the upper half into the lower; widening first keeps the shift by 32 defined where
    // size_t has 32 bits.
    const std::size_t h = qHashBits(key.data(), key.size(), 0x5bd1e995u);
    return static_cast<std::uint32_t>(h ^ (static_cast<std::uint64_t>(h) >> 32));
}

// Linear probing: answers the slot holding the key, or the empty one where it belongs. The mask
// needs a power-of-two table, and the loop ends on a miss only because some slot is empty.
std::size_t FitIdSet::slotOf(std::string_view key, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot &held = m_slots[slot];
        if (held.entry == 0)
            return slot;
        if (held.hash != hash)
            continue;
        const Entry &entry = m_entries[held.entry - 1];
        if (entry.length == key.size() && std::string_view(m_bytes).substr(entry.offset, entry.length) == key)
            return slot;
    }
}

void FitIdSet::grow(std::size_t slots) const
{
    std::vector<Slot> old(slots, Slot{0, 0});
    old.swap(m_slots);
    const std::size_t mask = slots - 1;
    for (const Slot &held : old) {
        if (held.entry == 0)
            continue;
        // The held keys are distinct, so the stored hash is enough to place them, with no bytes
        // compared.
        std::size_t slot = held.hash & mask;
        while (m_slots[slot].entry != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = held;
    }
}

void FitIdSet::Reserve(std::size_t more)
{
    const std::size_t wanted = m_entries.size() + more;
    m_entries.reserve(wanted);
    // Most FITIDs are shorter than this; a longer one only grows the block.
    m_bytes.reserve(m_bytes.size() + 16 * more);
    // The table is made when a look-up first needs it, at this size.
    m_slotsWanted = std::max(m_slotsWanted, slotsFor(wanted));
}

std::size_t FitIdSet::slotsFor(std::size_t entries)
{
    // At most half of the slots are taken.
    return std::bit_ceil(std::max<std::size_t>(16, 2 * entries));
}

void FitIdSet::indexPending() const
{
    if (m_indexed == m_entries.size())
        return;
    // Sizes for twice the present entries, so the next few inserts don't rebuild: 17 entries in 32
    // slots give slotsFor(34), which is 128.
    if (2 * m_entries.size() > m_slots.size())
        grow(std::max(m_slotsWanted, slotsFor(2 * m_entries.size())));
    for (; m_indexed < m_entries.size(); ++m_indexed) {
        const Entry &entry = m_entries[m_indexed];
        const std::string_view key = std::string_view(m_bytes).substr(entry.offset, entry.length);
        const std::uint32_t hash = hashOf(key);
        Slot &slot = m_slots[slotOf(key, hash)];
        if (slot.entry != 0)
            continue; // held already
        slot = Slot{static_cast<std::uint32_t>(m_indexed + 1), hash};
        ++m_distinct;
    }
}

std::size_t FitIdSet::Size() const
{
    indexPending();
    return m_distinct;
}

void FitIdSet::Insert(QByteArrayView utf8)
{
    const std::string_view k = key(utf8, &m_scratch);
    if (k.empty())
        return;
    // Recorded before the append, while the block's size is still this key's offset.
    m_entries.push_back(Entry{m_bytes.size(), static_cast<std::uint32_t>(k.size())});
    m_bytes.append(k);
}

void FitIdSet::Insert(const QString &fitId)
{
    Insert(QByteArrayView(fitId.toUtf8()));
}

bool FitIdSet::Contains(QByteArrayView utf8) const
{
    // An empty set must leave here, as slotOf needs a table.
    if (utf8.isEmpty() || m_entries.empty())
        return false;
    const std::string_view k = key(utf8, &m_scratch);
    if (m_next < m_entries.size()) {
        const Entry &next = m_entries[m_next];
        if (next.length == k.size() && std::string_view(m_bytes).substr(next.offset, next.length) == k) {
            ++m_next;
            return true;
        }
    }
    indexPending();
    const Slot &found = m_slots[slotOf(k, hashOf(k))];
    if (found.entry == 0)
        return false;
    // Slots count entries from 1, so a hit on index 4 holds 5. A miss leaves the cursor alone.
    m_next = found.entry; // the index after the one found
    return true;
}

bool FitIdSet::Contains(const QString &fitId) const
{
    return !fitId.isEmpty() && Contains(QByteArrayView(fitId.toUtf8()));
}
