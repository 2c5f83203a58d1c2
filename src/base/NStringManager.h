#pragma once

#include "base/NDynamicArray.h"
#include "base/NHashString.h"

#include <cstdint>

class NSharedString;
class NStringArray;

/// Keeps one shared, reference-counted copy of strings equal ignoring case.
/// Read through NSharedString handles; not locked, for the user-interface thread.
class NStringManager
{
public:
    /// One entry: the shared text and the number of handles on it.
    class SharedData
    {
    public:
        SharedData();
        SharedData(const SharedData&) = delete;
        SharedData& operator=(const SharedData&) = delete;

        [[nodiscard]] const NHashString& GetKey() const { return m_key; }
        /// Never counted for the empty entry.
        [[nodiscard]] std::int32_t GetRefCount() const { return m_refCount; }
        [[nodiscard]] NStringManager* GetOwner() const { return m_owner; }
        /// Slot in the owner's entries; -1 for the empty entry.
        [[nodiscard]] int GetIndex() const { return m_index; }

    private:
        friend class NStringManager;
        friend class NSharedString;

        NHashString m_key;
        std::int32_t m_refCount = 0;
        NStringManager* m_owner = nullptr; // not owned
        int m_index = -1;
    };

    explicit NStringManager(int initialCapacity);
    NStringManager(const NStringManager&) = delete;
    NStringManager& operator=(const NStringManager&) = delete;
    /// Entries still referenced by handles are not deleted.
    ~NStringManager();

    /// The program-wide manager, built on first use.
    static NStringManager& Instance();

    /// Points the handle at the entry for key, creating or counting it; the previous entry is
    /// not released. False (handle on the empty entry) when storage cannot be had.
    bool Acquire(NSharedString& handle, const NHashString& key);
    /// Points the handle at the other handle's entry and counts it.
    void AddRef(NSharedString& handle, const NSharedString& other);
    /// Uncounts the handle's entry (freeing its slot at zero); the handle gets the empty entry.
    void Release(NSharedString& handle);
    /// Slot of the entry equal to key or -1; freeSlot gets the lowest null slot seen (-1 if none).
    [[nodiscard]] int Find(const NHashString& key, int& freeSlot) const;
    /// Copies of every entry's text, highest slot first; false when a copy could not be added.
    bool GetStrings(NStringArray& strings) const;

    [[nodiscard]] const SharedData* GetEmptyEntry() const { return m_empty; }
    /// Number of entries in use.
    [[nodiscard]] int GetUsedCount() const { return m_used; }

private:
    friend class NSharedString;

    NDynamicArray<SharedData*> m_entries; // owned; a null slot is free
    SharedData* m_empty;                  // owned
    int m_used = 0;
};
