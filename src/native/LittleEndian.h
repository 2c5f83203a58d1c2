#pragma once

#include <cstdint>

/// Stores the low 16 bits of value at out, least significant byte first.
inline void PutLE16(std::uint8_t* out, std::uint32_t value)
{
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
}

/// Stores value at out, least significant byte first.
inline void PutLE32(std::uint8_t* out, std::uint32_t value)
{
    PutLE16(out, value);
    PutLE16(out + 2, value >> 16);
}
