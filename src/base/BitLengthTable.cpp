#include "base/BitLengthTable.h"

namespace
{
constexpr std::array<std::uint8_t, 65536> MakeBitLengthTable()
{
    std::array<std::uint8_t, 65536> table{};
    // Each power of two starts a run one bit longer than the one before.
    std::uint8_t bits = 0;
    for (std::uint32_t i = 1; i < table.size(); ++i)
    {
        if ((i & (i - 1)) == 0)
            ++bits;
        table[i] = bits;
    }
    return table;
}
} // namespace

// Computed by the compiler: the table is ready before any code runs and needs no freeing.
constinit const std::array<std::uint8_t, 65536> BitLengthTable = MakeBitLengthTable();
