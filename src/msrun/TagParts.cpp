/*
 * Slots own their texts, so setting a slot again or destroying the set frees the old array.
 */
#include "msrun/TagParts.h"

#include "base/ReportAssertion.h"

TagParts::~TagParts() = default;

int TagParts::Count() const
{
    int count = 0;
    for (const std::unique_ptr<char[]>& text : m_slots)
    {
        // An empty string still counts; only null marks an empty slot.
        if (text != nullptr)
            ++count;
    }
    return count;
}

int TagParts::Set(int slot, char* text)
{
    if (slot < 0 || slot >= kSlotCount)
    {
        delete[] text;
        ReportAssertion("slot >= 0 && slot < kSlotCount", "msrun/TagParts.cpp", __DATE__, __LINE__);
    }
    m_slots[std::size_t(slot)].reset(text);
    return slot;
}

const char* TagParts::Get(int slot) const
{
    // Out of range reads as empty.
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    return m_slots[std::size_t(slot)].get();
}
