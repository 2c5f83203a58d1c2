#pragma once

#include "pairvect/mcom/McomRegistry.h"

#include <string>
#include <string_view>

/// One registry key opened for reading and writing the module's defaults; closed on destruction.
class CSettingsRegKey
{
public:
    /// Texts are read into a buffer of this many bytes, the terminating zero included.
    static constexpr DWORD kTextBufferSize = 200;

    CSettingsRegKey() = default;
    ~CSettingsRegKey();
    CSettingsRegKey(const CSettingsRegKey&) = delete;
    CSettingsRegKey& operator=(const CSettingsRegKey&) = delete;

    /// Creates the key when missing. 0, or the system error code, whose text is also logged.
    LONG Open(HKEY root, const std::string& path);
    void Close();
    /// 0 and the text up to its first zero byte, or the system error code (ERROR_MORE_DATA for a
    /// value longer than the buffer).
    LONG ReadString(std::string_view name, std::string& text);
    /// Writes REG_SZ of the text's length + 1 bytes.
    LONG WriteString(std::string_view name, const std::string& text);
    /// size: in, the buffer's size; out, the bytes stored.
    LONG ReadBinary(std::string_view name, void* buffer, DWORD& size);
    LONG WriteBinary(std::string_view name, const void* data, DWORD size);

private:
    std::string m_path;   // kept for reference
    HKEY m_key = nullptr; // null when closed
};
