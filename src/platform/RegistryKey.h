#pragma once

#include "base/NString.h"

class NSettingsStore;

/// An open key of the settings store (NSettingsStore), opened as a registry key is: by a root and
/// a path of names separated by '\'. Closed when destroyed.
class RegistryKey
{
public:
    static constexpr int kClassesRoot = 0;
    static constexpr int kCurrentUser = 1;
    static constexpr int kLocalMachine = 2;
    static constexpr int kUsers = 3;

    enum class Access
    {
        Read,
        /// Reads and writes; opening creates the key when missing.
        Write,
    };

    RegistryKey() = default;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    virtual ~RegistryKey() = default;

    /// Closes first. With read access a missing key is not created and the open fails.
    bool Open(int root, const NBaseString& path, Access access);
    void Close();
    [[nodiscard]] bool IsOpen() const { return m_store != nullptr; }

    /// The value's text; the empty name reads the default value. false, out unchanged, when the
    /// key is not open or has no such value.
    bool GetText(const NBaseString& name, NString& out) const;
    /// Needs write access; false when the store cannot save it.
    bool SetText(const NBaseString& name, const NBaseString& text);

private:
    NSettingsStore* m_store = nullptr; // not owned; null while closed
    int m_root = 0;
    NString m_path;
    Access m_access = Access::Read;
};
