/*
 * Gives registry-style access to the settings store: Open checks or creates the key and notes the
 * store, root and path, and each read or write passes these on to the store.
 */
#include "platform/RegistryKey.h"

#include "platform/NSettingsStore.h"

bool RegistryKey::Open(int root, const NBaseString& path, Access access)
{
    Close();
    NSettingsStore& store = NSettingsStore::Get();
    const bool found =
        access == Access::Write ? store.CreateKey(root, path) : store.HasKey(root, path);
    if (!found)
        return false;
    // Kept from the moment of opening: a store installed later does not affect this key, and this
    // one must outlive it.
    m_store = &store;
    m_root = root;
    m_path = path;
    m_access = access;
    return true;
}

void RegistryKey::Close()
{
    m_store = nullptr;
    m_path.Clear();
}

bool RegistryKey::GetText(const NBaseString& name, NString& out) const
{
    return m_store != nullptr && m_store->GetValue(m_root, m_path, name, out);
}

bool RegistryKey::SetText(const NBaseString& name, const NBaseString& text)
{
    return m_store != nullptr && m_access == Access::Write &&
           m_store->SetValue(m_root, m_path, name, text);
}
