#pragma once

#include "base/NString.h"

#include <array>
#include <cstdint>

class NFilePath;

/// The version block of a file. A Linux program file carries none: the running program's block
/// is made from the version it was given at start-up (SetProgramVersionInfo), with the string
/// entries "Company", "CompanyName", "FileVersion", "ProductVersion" and "ProductName"; every
/// other file has no block.
class VersionInfo
{
public:
    /// The translation of the made block: US English, Unicode.
    static constexpr std::uint32_t kTranslation = 0x040904B0;
    /// The size of the fixed part.
    static constexpr int kFixedSize = 52;

    /// False, dropping what was loaded, when the file has no block.
    bool Load(const NFilePath& file);
    /// The string entry of translation (0: the loaded one); empty when no block is loaded; out
    /// unchanged when the entry is missing.
    void GetString(const NBaseString& entry, NString& out, std::uint32_t translation = 0) const;
    /// The fixed part: signature 0xFEEF04BD, structure version 1.0, file and product version,
    /// flags mask 0x3F, the application file type; little-endian. False without a block.
    bool GetFixedInfo(std::array<std::uint8_t, kFixedSize>& out) const;
    /// The file version as "%u,%u,%u,%u"; empty without a block.
    [[nodiscard]] NString GetFileVersionText() const;

private:
    bool m_loaded = false;
    std::uint32_t m_translation = 0;
    std::array<std::uint16_t, 4> m_version{};
    NString m_company;
};

/// The folder that stands for the system's own: the user's home folder. False when there is
/// none.
bool GetWindowsFolder(NFilePath& out);
