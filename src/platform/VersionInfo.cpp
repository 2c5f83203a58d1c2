/*
 * Answers version queries about a file from the version text and company name the running program
 * was given at start-up. Load decides whether the path leads to the running program and, if so,
 * splits the version into four numbers. The other VersionInfo methods only format that stored
 * state, so Load has to succeed first; until then they give an empty text or false. The folder
 * query at the end is independent of this and passes on the home folder.
 */
#include "platform/VersionInfo.h"

#include "base/NFilePath.h"
#include "base/SystemHelpers.h"
#include "base/Vocabulary.h"
#include "platform/SystemServices.h"

#include <climits>
#include <cstdlib>
#include <string>

namespace
{
/// The file's own path, links resolved; empty when it does not exist.
std::string Resolved(const NFilePath& path)
{
    char buffer[PATH_MAX];
    return realpath(path.GetText(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// index counts 32-bit words, not bytes. The shifts put the low byte first on any host: 0xFEEF04BD
// is stored as BD 04 EF FE.
void PutU32(std::array<std::uint8_t, VersionInfo::kFixedSize>& out, int index, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[std::size_t(index * 4 + i)] = std::uint8_t(value >> (8 * i));
}
} // namespace

bool VersionInfo::Load(const NFilePath& file)
{
    m_loaded = false;
    NFilePath program;
    NString version;
    GetProgramVersion(version);
    // Links are resolved on both sides, so a symbolic link to the program matches too. The empty
    // check keeps two unresolvable paths from comparing equal.
    const std::string target = Resolved(file);
    if (version.IsEmpty() || !GetProgramPath(program) || target.empty() ||
        target != Resolved(program))
        return false;
    // The text is "a.b.c.d", as the program was given it.
    const char* p = version.GetText();
    // strtoul stops at the dot and p steps over it; at the end of the text p stays put, so any
    // number left would read as 0.
    for (std::uint16_t& number : m_version)
    {
        char* end = nullptr;
        number = std::uint16_t(std::strtoul(p, &end, 10));
        p = *end == '.' ? end + 1 : end;
    }
    GetProgramCompany(m_company);
    m_translation = kTranslation;
    m_loaded = true;
    return true;
}

void VersionInfo::GetString(const NBaseString& entry, NString& out, std::uint32_t translation) const
{
    if (!m_loaded)
    {
        out.Clear();
        return;
    }
    if (translation != 0 && translation != m_translation)
        return;
    const std::string name(entry.GetText(), std::size_t(entry.GetLength()));
    if (name == "Company" || name == "CompanyName")
        out = m_company;
    else if (name == "FileVersion" || name == "ProductVersion")
    {
        const std::string text = std::to_string(m_version[0]) + '.' + std::to_string(m_version[1]) +
                                 '.' + std::to_string(m_version[2]) + '.' +
                                 std::to_string(m_version[3]);
        out = text.c_str();
    }
    else if (name == "ProductName")
        out = GetProductName();
}

bool VersionInfo::GetFixedInfo(std::array<std::uint8_t, kFixedSize>& out) const
{
    if (!m_loaded)
        return false;
    // Words that are not written below stay 0.
    out.fill(0);
    const std::uint32_t high = std::uint32_t(m_version[0]) << 16 | m_version[1];
    const std::uint32_t low = std::uint32_t(m_version[2]) << 16 | m_version[3];
    PutU32(out, 0, 0xFEEF04BDu);
    PutU32(out, 1, 0x00010000u);
    PutU32(out, 2, high);
    PutU32(out, 3, low);
    PutU32(out, 4, high);
    PutU32(out, 5, low);
    PutU32(out, 6, 0x3Fu);
    PutU32(out, 9, 1u); // an application
    return true;
}

NString VersionInfo::GetFileVersionText() const
{
    if (!m_loaded)
        return NString();
    const std::string text = std::to_string(m_version[0]) + ',' + std::to_string(m_version[1]) +
                             ',' + std::to_string(m_version[2]) + ',' +
                             std::to_string(m_version[3]);
    return NString(text.c_str());
}

bool GetWindowsFolder(NFilePath& out)
{
    return GetHomeFolder(out);
}
