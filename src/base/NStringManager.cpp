/*
 * Stores each distinct text once per manager and counts the handles that share it. A handle moves
 * between entries by Release followed by Acquire or AddRef; the latter two overwrite its pointer
 * without releasing, so that order matters. Freed entries leave null slots that later texts reuse.
 * The empty entry has no slot and no count, which lets a handle without text be released like the
 * others.
 */
#include "base/NStringManager.h"

#include "base/NSharedString.h"
#include "base/NStringArray.h"

#include <cassert>
#include <new>

NStringManager::SharedData::SharedData() = default;

NStringManager::NStringManager(int initialCapacity)
    : m_entries(initialCapacity), m_empty(new SharedData)
{
    m_empty->m_owner = this;
}

NStringManager::~NStringManager()
{
    // Handles must be gone by now, since their destructors call Release through the owner.
    delete m_empty;
}

NStringManager& NStringManager::Instance()
{
    static NStringManager manager(128);
    return manager;
}

bool NStringManager::Acquire(NSharedString& handle, const NHashString& key)
{
    // Set first, so that a failure below still leaves the handle on a valid entry.
    handle.m_data = m_empty;
    if (key.IsEmpty())
        return true;

    int slot = -1;
    const int found = Find(key, slot);
    if (found >= 0)
    {
        // The stored spelling wins: asking for "ABC" while "abc" is held shares the "abc" entry.
        SharedData* entry = m_entries[found];
        ++entry->m_refCount;
        handle.m_data = entry;
        return true;
    }

    SharedData* entry = new (std::nothrow) SharedData;
    if (entry == nullptr)
        return false;
    if (slot < 0)
    {
        // The slot starts as null; if copying the key fails below, it simply remains as a free
        // slot.
        if (!m_entries.Add(nullptr))
        {
            delete entry;
            return false;
        }
        slot = m_entries.GetCount() - 1;
    }
    entry->m_key = key;
    // NString leaves itself empty when its buffer cannot be had.
    if (entry->m_key.GetText().GetLength() != key.GetText().GetLength())
    {
        delete entry;
        return false;
    }
    entry->m_owner = this;
    entry->m_index = slot;
    entry->m_refCount = 1;
    // Entered once the key copy has been checked, so Find does not meet a half-built entry.
    m_entries[slot] = entry;
    ++m_used;
    handle.m_data = entry;
    return true;
}

void NStringManager::AddRef(NSharedString& handle, const NSharedString& other)
{
    SharedData* entry = other.m_data;
    assert(entry->m_owner == this);
    handle.m_data = entry;
    // A negative index marks the empty entry, which is not counted.
    if (entry->m_index >= 0)
        ++entry->m_refCount;
}

void NStringManager::Release(NSharedString& handle)
{
    SharedData* entry = handle.m_data;
    assert(entry->m_owner == this);
    // Kept in a local because the entry may be deleted before its slot is cleared.
    const int index = entry->m_index;
    handle.m_data = m_empty;
    if (index < 0)
        return;
    if (--entry->m_refCount == 0)
    {
        delete entry;
        m_entries[index] = nullptr;
        --m_used;
    }
}

int NStringManager::Find(const NHashString& key, int& freeSlot) const
{
    freeSlot = -1;
    // Going down leaves the lowest free slot in freeSlot: with slots A, null, B, null, a search
    // for C ends with 1. Without a null slot it stays -1 and Acquire appends.
    for (int i = m_entries.GetCount() - 1; i >= 0; --i)
    {
        const SharedData* entry = m_entries[i];
        if (entry == nullptr)
            freeSlot = i;
        else if (entry->m_key.IsEqual(key))
            return i;
    }
    return -1;
}

bool NStringManager::GetStrings(NStringArray& strings) const
{
    strings.DeleteAll();
    bool complete = true;
    // Strings come out in descending slot order; after a failed copy the loop goes on, so false
    // means some are missing.
    for (int i = m_entries.GetCount() - 1; i >= 0; --i)
        if (m_entries[i] != nullptr && !strings.Add(m_entries[i]->m_key.GetText()))
            complete = false;
    return complete;
}

NSharedString::NSharedString(NStringManager& manager) : m_data(manager.m_empty) {}

NSharedString::~NSharedString()
{
    m_data->m_owner->Release(*this);
}

bool NSharedString::Set(const NHashString& key)
{
    return Set(key, *m_data->m_owner);
}

bool NSharedString::Set(const NHashString& key, NStringManager& manager)
{
    if (m_data->m_owner == &manager && m_data->m_key.IsEqual(key))
        return true;
    // Reached only when changing managers, as the handle's own key under the same manager has
    // already returned above.
    if (&key == &m_data->m_key)
    {
        // The release below may free the entry that holds key.
        const NHashString copy(key);
        m_data->m_owner->Release(*this);
        return manager.Acquire(*this, copy);
    }
    // The old text is let go before the new one is acquired, so a failure leaves the handle empty.
    m_data->m_owner->Release(*this);
    return manager.Acquire(*this, key);
}

void NSharedString::Assign(const NSharedString& other)
{
    if (m_data == other.m_data)
        return;
    // Equal text under different managers goes on, so the handle then belongs to the other's
    // manager.
    if (m_data->m_owner == other.m_data->m_owner && m_data->m_key.IsEqual(other.m_data->m_key))
        return;
    // Cannot free the entry wanted next: it differs from this one, and other holds a count on it.
    m_data->m_owner->Release(*this);
    other.m_data->m_owner->AddRef(*this, other);
}

void NSharedString::SetEmpty()
{
    // Release leaves the handle on the empty entry; acquiring it alone would leak the count.
    m_data->m_owner->Release(*this);
}

bool NSharedString::Equals(const NHashString& key) const
{
    return m_data->m_key.IsEqual(key);
}

bool NSharedString::IsSameAs(const NSharedString& other) const
{
    // Handles of different managers never share an entry, so their keys are compared.
    return m_data == other.m_data || m_data->m_key.IsEqual(other.m_data->m_key);
}
