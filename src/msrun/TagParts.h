#pragma once

#include <array>
#include <memory>

/// The 29 numbered text parts of an MS-Run's saved data; each slot is empty or owns its text.
class TagParts
{
public:
    static constexpr int kSlotCount = 29;

    TagParts() = default;
    TagParts(const TagParts&) = delete;
    TagParts& operator=(const TagParts&) = delete;
    ~TagParts();

    /// Slots that hold a text.
    [[nodiscard]] int Count() const;
    /// Takes over text (allocated with array new; null empties the slot), freeing what the slot
    /// held. Returns slot, which must lie in 0..28.
    int Set(int slot, char* text);
    /// The slot's text, or null; owned by the set.
    [[nodiscard]] const char* Get(int slot) const;

private:
    std::array<std::unique_ptr<char[]>, kSlotCount> m_slots;
};
