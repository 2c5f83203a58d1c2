#pragma once

#include <array>
#include <cstdint>

/// Entry i is the number of significant bits of i: 0 for 0, 1 for 1, 2 for 2 and 3, ..., 16 for
/// 32768 to 65535.
extern const std::array<std::uint8_t, 65536> BitLengthTable;
