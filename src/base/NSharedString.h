#pragma once

#include "base/NHashString.h"
#include "base/NStringManager.h"

/// Handle on a shared string of an NStringManager; always on an entry (the empty one when it
/// holds no text).
class NSharedString
{
public:
    explicit NSharedString(NStringManager& manager);
    // Handles are counted: copy through Assign.
    NSharedString(const NSharedString&) = delete;
    NSharedString& operator=(const NSharedString&) = delete;
    ~NSharedString();

    /// Holds key from the same manager; nothing happens when the text is already equal.
    /// False (empty handle) when storage cannot be had.
    bool Set(const NHashString& key);
    /// Holds key from manager; nothing happens when the text is equal and the manager the same.
    bool Set(const NHashString& key, NStringManager& manager);
    /// Shares the other handle's entry.
    void Assign(const NSharedString& other);
    void SetEmpty();

    /// Equal hash and text equal ignoring case.
    [[nodiscard]] bool Equals(const NHashString& key) const;
    /// The same entry, or equal hash and text equal ignoring case.
    [[nodiscard]] bool IsSameAs(const NSharedString& other) const;

    [[nodiscard]] const NHashString& GetKey() const { return m_data->GetKey(); }
    [[nodiscard]] const NStringManager::SharedData* GetData() const { return m_data; }

private:
    friend class NStringManager;

    NStringManager::SharedData* m_data; // counted through its owner
};
