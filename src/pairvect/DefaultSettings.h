#pragma once

#include <string>

/// The module's per-user defaults, one value per call under HKEY_CURRENT_USER\kKeyPath: a
/// missing value is written with its default and returned, so the key fills itself on first use.
/// Nothing is cached; every read opens and closes the key.
class CDefaultSettings
{
public:
    static constexpr const char* kKeyPath = "SOFTWARE\\Halvern\\Marvent\\Vasp";

    /// The text setting of identifier; empty for an identifier of no text setting, for a key
    /// that cannot be opened and for a stored value of more than 200 bytes (left as it is).
    std::string GetString(int identifier) const;
    /// The real setting of identifier (8 bytes, little-endian IEEE); 0.0 for an identifier of
    /// no real setting. A stored value of another size gives the default and is left as it is.
    double GetReal(int identifier) const;
};
