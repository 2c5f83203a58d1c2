/*
 * Wraps one registry key handle. Open comes first and replaces a key opened earlier; the read and
 * write methods then pass the handle on and return the system's status unchanged. The handle is
 * null whenever no key is open, which lets Close run any number of times.
 */
#include "pairvect/SettingsRegKey.h"

#include "pairvect/PairvectLog.h"
#include "pairvect/mcom/McomErrors.h"


CSettingsRegKey::~CSettingsRegKey()
{
    Close();
}

LONG CSettingsRegKey::Open(HKEY root, const std::string& path)
{
    Close();
    m_path = path;
    const LONG status = RegCreateKeyEx(root, path.c_str(), KEY_ALL_ACCESS, &m_key);
    if (status != ERROR_SUCCESS)
    {
        // Reset so that Close and the destructor do not close a handle that was never opened.
        m_key = nullptr;
        // Reported through the log, never a window: the module may run without a display.
        const std::string text = SystemErrorText(DWORD(status));
        if (!text.empty())
            PairvectLog(text);
    }
    return status;
}

void CSettingsRegKey::Close()
{
    if (m_key)
    {
        RegCloseKey(m_key);
        m_key = nullptr;
    }
}

LONG CSettingsRegKey::ReadString(std::string_view name, std::string& text)
{
    char buffer[kTextBufferSize];
    // In: the room in buffer; out: the bytes stored, which include the terminating zero if one was
    // written.
    DWORD size = sizeof buffer;
    DWORD type = REG_NONE;
    const std::string valueName(name);
    const LONG status = RegQueryValueEx(m_key, valueName.c_str(), &type,
                                        reinterpret_cast<BYTE*>(buffer), &size);
    if (status != ERROR_SUCCESS)
        return status;
    text.assign(buffer, size);
    // Cuts at the first zero, so the terminator does not become part of the text; a value stored
    // without one is kept whole.
    if (const auto zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return ERROR_SUCCESS;
}

LONG CSettingsRegKey::WriteString(std::string_view name, const std::string& text)
{
    const std::string valueName(name);
    // The extra byte is the terminating zero that c_str() provides.
    return RegSetValueEx(m_key, valueName.c_str(), REG_SZ,
                         reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
}

LONG CSettingsRegKey::ReadBinary(std::string_view name, void* buffer, DWORD& size)
{
    const std::string valueName(name);
    DWORD type = REG_NONE;
    return RegQueryValueEx(m_key, valueName.c_str(), &type, static_cast<BYTE*>(buffer), &size);
}

LONG CSettingsRegKey::WriteBinary(std::string_view name, const void* data, DWORD size)
{
    const std::string valueName(name);
    return RegSetValueEx(m_key, valueName.c_str(), REG_BINARY, static_cast<const BYTE*>(data),
                         size);
}
