#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class CategoryLabel;

/// The values of a category by their text ignoring ASCII letter case, each text with its values
/// in creation order. One slot per distinct text in an open-addressing table; the text is read
/// from the values themselves, so that indexing a value allocates nothing.
class ValueTextIndex
{
public:
    ValueTextIndex() = default;
    ValueTextIndex(const ValueTextIndex&) = delete;
    ValueTextIndex& operator=(const ValueTextIndex&) = delete;
    ~ValueTextIndex();

    /// The same for texts that differ only in ASCII letter case.
    [[nodiscard]] static std::uint64_t HashOf(std::string_view text);

    /// The values of text, in creation order; empty when none. Valid until the next change.
    [[nodiscard]] std::span<CategoryLabel* const> Find(std::string_view text,
                                                       std::uint64_t hash) const;
    [[nodiscard]] std::span<CategoryLabel* const> Find(std::string_view text) const
    {
        return Find(text, HashOf(text));
    }
    /// Starts loading the slot where the search for hash begins, ahead of a Find or Add.
    void Prefetch(std::uint64_t hash) const
    {
        // No branch and no vector index: GCC 12 drops the prefetch behind either. Without slots
        // the address is of no use and harmless (a prefetch never faults).
        const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(m_slots.data());
        __builtin_prefetch(reinterpret_cast<const void*>(first + Home(hash) * sizeof(Slot)));
    }
    /// Room for count more texts.
    void Reserve(std::size_t count);
    /// Adds value under its text, of hash, after the values of smaller index.
    void Add(CategoryLabel& value, std::uint64_t hash);
    /// Takes value out of the entry of hash, the hash of the text it was added under.
    void Remove(const CategoryLabel& value, std::uint64_t hash);

private:
    // Sixteen bytes: the table of a large import stays small. The hash's lowest bit tells
    // which member holds the values.
    struct Slot
    {
        std::uint64_t key = 0;
        union
        {
            CategoryLabel* one = nullptr; // the value while there is one; null: free
            std::vector<CategoryLabel*>* many;
        };

        [[nodiscard]] bool HasMany() const { return (key & 1) != 0; }
        [[nodiscard]] bool IsFree() const { return !HasMany() && one == nullptr; }
        [[nodiscard]] bool HasHash(std::uint64_t hash) const { return (key | 1) == (hash | 1); }
    };

    [[nodiscard]] std::size_t Home(std::uint64_t hash) const
    {
        return std::size_t(((hash | 1) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    [[nodiscard]] static std::span<CategoryLabel* const> Values(const Slot& slot);
    void Grow(std::size_t slots);
    void Free(std::size_t at);

    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
    int m_shift = 63; // below 64 also while empty, where only Prefetch uses it
};
