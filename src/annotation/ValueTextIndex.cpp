/*
 * Maps a text to the values carrying it by linear probing over a table whose size is a power of
 * two. Callers pass the HashOf of the text to Find, Add and Remove; a search starts at Home and
 * runs on to the first free slot. A single value sits in the slot itself, several in a heap vector
 * the slot owns. Add keeps the table at most half full and Free closes gaps, which this search
 * relies on.
 */
#include "annotation/ValueTextIndex.h"

#include "annotation/CategoryLabel.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

/// The eight bytes with the ASCII capitals in lower case.
std::uint64_t FoldWord(std::uint64_t word)
{
    // Seven-bit bytes keep the sums below 0x100, so nothing carries into the next byte. 'A' + 0x3F
    // reaches 0x80 and sets the top bit, while 'Z' + 0x25 stops at 0x7F.
    const std::uint64_t low = word & (0x7F * kOnes);
    const std::uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
    const std::uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
    // Bytes above 0x7F drop out through ~word. The mark 0x80 shifted by two is 0x20, which turns
    // 'A' (0x41) into 'a' (0x61).
    const std::uint64_t capital = atLeastA & ~aboveZ & ~word & (0x80 * kOnes);
    return word | (capital >> 2);
}

/// The bytes of text from i on (fewer than eight) in the low bytes of a word, the others zero.
std::uint64_t LastBytes(std::string_view text, std::size_t i)
{
    std::uint64_t word = 0;
    const std::size_t rest = text.size() - i;
    if (text.size() < 8)
    {
        std::memcpy(&word, text.data() + i, rest);
        return word;
    }
    // One load of the last eight bytes, the ones before i shifted out: a copy of a few bytes
    // into a word that is then read whole stalls on the store.
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    // With eleven bytes and i = 8 the load holds bytes 3 to 10, and the shift by 40 bits leaves 8
    // to 10 on a little-endian machine. rest must not be 0: a shift by 64 is undefined.
    return word >> (8 * (8 - rest));
}

// Must fold the same letters as FoldWord: texts that SameFolded holds equal but that hash
// differently would not be found.
char FoldChar(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    return true;
}

std::string_view TextOf(const CategoryLabel& value)
{
    return {value.GetText().GetText(), std::size_t(value.GetText().GetLength())};
}

bool IndexBefore(const CategoryLabel* a, const CategoryLabel* b)
{
    return a->GetIndex() < b->GetIndex();
}
} // namespace

std::uint64_t ValueTextIndex::HashOf(std::string_view text)
{
    // The length goes in because the last word is padded with zeros: without it "a" and "a"
    // followed by a zero byte would hash alike.
    std::uint64_t hash = text.size() * kMultiplier;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        hash = std::rotl((hash ^ FoldWord(word)) * kMultiplier, 29);
    }
    if (i < text.size())
        hash = std::rotl((hash ^ FoldWord(LastBytes(text, i))) * kMultiplier, 29);
    return hash ^ (hash >> 31);
}

ValueTextIndex::~ValueTextIndex()
{
    for (const Slot& slot : m_slots)
        if (slot.HasMany())
            delete slot.many;
}

std::span<CategoryLabel* const> ValueTextIndex::Values(const Slot& slot)
{
    if (!slot.HasMany())
        return {&slot.one, 1};
    return {slot.many->data(), slot.many->size()};
}

std::span<CategoryLabel* const> ValueTextIndex::Find(std::string_view text,
                                                     std::uint64_t hash) const
{
    if (m_used == 0)
        return {};
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = Home(hash); !m_slots[at].IsFree(); at = (at + 1) & mask)
    {
        const Slot& slot = m_slots[at];
        // Different texts can share a hash, so the text decides. The first value speaks for the
        // whole slot, whose texts differ in letter case at most.
        if (slot.HasHash(hash) && SameFolded(TextOf(*Values(slot).front()), text))
            return Values(slot);
    }
    return {};
}

void ValueTextIndex::Reserve(std::size_t count)
{
    std::size_t slots = 16;
    while (slots < (m_used + count) * 2)
        slots *= 2;
    if (slots > m_slots.size())
        Grow(slots);
}

void ValueTextIndex::Grow(std::size_t slots)
{
    // After the swap old is the filled table. Its slots are copied with their vector pointers, so
    // it goes away without deleting a vector.
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    // Home keeps the top bits: 16 slots give a shift of 60 and homes 0 to 15. This needs a power
    // of two.
    m_shift = 64 - std::countr_zero(slots);
    const std::size_t mask = slots - 1;
    for (const Slot& slot : old)
        if (!slot.IsFree())
        {
            std::size_t at = Home(slot.key);
            while (!m_slots[at].IsFree())
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
}

void ValueTextIndex::Add(CategoryLabel& value, std::uint64_t hash)
{
    if ((m_used + 1) * 2 > m_slots.size())
        Grow(std::max<std::size_t>(16, m_slots.size() * 2));
    const std::string_view text = TextOf(value);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = Home(hash);
    for (; !m_slots[at].IsFree(); at = (at + 1) & mask)
    {
        Slot& slot = m_slots[at];
        if (!slot.HasHash(hash) || !SameFolded(TextOf(*Values(slot).front()), text))
            continue;
        if (!slot.HasMany())
        {
            CategoryLabel* const one = slot.one;
            slot.many = new std::vector<CategoryLabel*>(1, one);
            slot.key |= 1;
        }
        std::vector<CategoryLabel*>& same = *slot.many;
        // In creation order, so that the last one is the one a search from the end meets.
        same.insert(std::upper_bound(same.begin(), same.end(), &value, IndexBefore), &value);
        return;
    }
    m_slots[at].key = hash & ~std::uint64_t(1);
    m_slots[at].one = &value;
    ++m_used;
}

void ValueTextIndex::Remove(const CategoryLabel& value, std::uint64_t hash)
{
    if (m_used == 0)
        return;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = Home(hash); !m_slots[at].IsFree(); at = (at + 1) & mask)
    {
        Slot& slot = m_slots[at];
        if (!slot.HasHash(hash))
            continue;
        if (!slot.HasMany())
        {
            if (slot.one != &value)
                continue;
            Free(at);
            return;
        }
        std::vector<CategoryLabel*>& same = *slot.many;
        // Compared by address: Remove reads no text and so works after the value's text has
        // changed, given the hash of the old text.
        const auto it = std::find(same.begin(), same.end(), &value);
        if (it == same.end())
            continue;
        same.erase(it);
        // Back to the inline form, so that Free, which deletes no vector, is called for slots with
        // a single value.
        if (same.size() == 1)
        {
            CategoryLabel* const one = same.front();
            delete slot.many;
            slot.key &= ~std::uint64_t(1);
            slot.one = one;
        }
        return;
    }
}

void ValueTextIndex::Free(std::size_t at)
{
    // Later slots of the run move back where their probe would have found them first.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = at;
    for (std::size_t next = (hole + 1) & mask; !m_slots[next].IsFree(); next = (next + 1) & mask)
    {
        // A search stops at a free slot, so a gap would cut off the slots behind it. With 16
        // slots, the hole at 15 and next at 0, a slot with home 15 moves into the hole and one
        // with home 0 stays.
        const std::size_t home = Home(m_slots[next].key);
        // Whether home lies cyclically in (hole, next]: then the slot must stay.
        const bool stays = hole <= next ? (hole < home && home <= next)
                                        : (hole < home || home <= next);
        if (stays)
            continue;
        m_slots[hole] = m_slots[next];
        hole = next;
    }
    m_slots[hole] = Slot();
    --m_used;
}
