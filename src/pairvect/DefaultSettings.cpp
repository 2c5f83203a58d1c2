/*
 * Answers a request for a setting from a fixed table and the user's registry key. The identifier
 * and kind select a table row, whose name is then read from the key; a missing value is written
 * back with the row's default. The two getters differ on failure: GetString gives an empty text
 * when the key cannot be opened or written, while GetReal falls back to the default.
 */
#include "pairvect/DefaultSettings.h"

#include "pairvect/SettingsRegKey.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

enum class SettingKind
{
    Text,
    Real
};

struct Setting
{
    const char* name;
    int identifier;
    SettingKind kind;
    const char* text;
    double real;
};

// The row's kind tells which default counts: text is null in a Real row, and real is 0.0 and not
// read in a Text row. FindSetting takes the first match, so a pair of identifier and kind should
// appear once.
constexpr Setting kSettings[] = {
    {"InstallPath", 0, SettingKind::Text, "", 0.0},
    {"WSPath", 1, SettingKind::Text, "", 0.0},
    {"ExportPath", 2, SettingKind::Text, "", 0.0},
    {"ImagePath", 3, SettingKind::Text, "", 0.0},
    {"DTDref", 50, SettingKind::Text, "", 0.0},
    {"DyeTags", 52, SettingKind::Text, "Cy2\tCy3\tCy5\tUnassigned", 0.0},
    {"ChemTags", 53, SettingKind::Text, "DIGE min\tDIGE sat", 0.0},
    {"Brightness", 4, SettingKind::Real, nullptr, 250.0},
    {"Contrast", 5, SettingKind::Real, nullptr, 0.32},
    {"ExcludeVolumeLimit", 33, SettingKind::Real, nullptr, 0.0},
    {"ExcludeAreaLimit", 34, SettingKind::Real, nullptr, 0.0},
    {"ExcludeIntensityLimit", 35, SettingKind::Real, nullptr, 0.0},
    {"ExcludeDerivativeLimitLowMass", 37, SettingKind::Real, nullptr, 0.0},
    {"ExcludeDerivativeLimitHighMass", 38, SettingKind::Real, nullptr, 0.0},
    {"HistogramLowerThreshold", 46, SettingKind::Real, nullptr, -1.1},
    {"HistogramUpperThreshold", 47, SettingKind::Real, nullptr, 1.1},
};

const Setting* FindSetting(int identifier, SettingKind kind)
{
    for (const Setting& setting : kSettings)
        if (setting.identifier == identifier && setting.kind == kind)
            return &setting;
    return nullptr;
}

// Only these two codes let the default be written; any other error leaves the stored value alone.
bool IsMissing(LONG status)
{
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_BADKEY;
}

constexpr std::size_t kRealSize = 8;

// Shifting fixes the byte order whatever the machine's own. 250.0 has the bits 0x406F400000000000,
// so bytes[7] is 0x40, bytes[6] 0x6F, bytes[5] 0x40 and the rest are 0.
void StoreLittleEndian(double value, std::uint8_t (&bytes)[kRealSize])
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < kRealSize; ++i)
        bytes[i] = std::uint8_t(bits >> (8 * i));
}

double LoadLittleEndian(const std::uint8_t (&bytes)[kRealSize])
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < kRealSize; ++i)
        bits |= std::uint64_t(bytes[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

} // namespace

std::string CDefaultSettings::GetString(int identifier) const
{
    const Setting* setting = FindSetting(identifier, SettingKind::Text);
    if (!setting)
        return {};
    CSettingsRegKey key;
    if (key.Open(HKEY_CURRENT_USER, kKeyPath) != ERROR_SUCCESS)
        return {};
    std::string text;
    const LONG status = key.ReadString(setting->name, text);
    if (status == ERROR_SUCCESS)
        return text;
    if (!IsMissing(status))
        return {}; // among others a value too long for the buffer: left as it is
    text = setting->text;
    if (key.WriteString(setting->name, text) != ERROR_SUCCESS)
        return {};
    return text;
}

double CDefaultSettings::GetReal(int identifier) const
{
    const Setting* setting = FindSetting(identifier, SettingKind::Real);
    if (!setting)
        return 0.0;
    CSettingsRegKey key;
    if (key.Open(HKEY_CURRENT_USER, kKeyPath) != ERROR_SUCCESS)
        return setting->real;
    std::uint8_t bytes[kRealSize] = {};
    // Carries the buffer's size in and the stored size out, which is how a value of another length
    // is noticed below.
    DWORD size = kRealSize;
    const LONG status = key.ReadBinary(setting->name, bytes, size);
    // A value of another size than 8 was not written by us: use the default, leave the value.
    if (status == ERROR_SUCCESS)
        return size == kRealSize ? LoadLittleEndian(bytes) : setting->real;
    if (IsMissing(status))
    {
        StoreLittleEndian(setting->real, bytes);
        (void)key.WriteBinary(setting->name, bytes, kRealSize); // the default either way
    }
    return setting->real;
}
