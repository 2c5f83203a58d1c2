/*
 * Checks streaming::Copy by filling a target with a guard value, copying into its middle and
 * comparing the whole target byte by byte.
 */
#include "numeric/StreamingStores.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// Every length up to a few lines, and a long one, to every offset within 16 bytes: exactly the
// bytes asked for are copied, none around them touched.
TEST(StreamingCopy, CopiesExactlyTheBytesAtEveryAlignment)
{
    std::vector<std::uint8_t> source(5000);
    // The factor 7 is odd, so the values run through all 256 bytes before they repeat, and a copy
    // shifted by a few bytes cannot match.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = std::uint8_t(i * 7 + 3);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    lengths.push_back(4099);
    for (const std::size_t length : lengths)
        for (std::size_t toOffset = 0; toOffset < 16; ++toOffset)
            for (const std::size_t fromOffset : {std::size_t(0), std::size_t(5)})
            {
                // The longest copy ends at 32 + 15 + 4099 = 4146, which leaves guard bytes on both
                // sides; alignas(16) makes toOffset the real distance from a 16-byte boundary.
                alignas(16) static std::uint8_t target[5200];
                std::fill(std::begin(target), std::end(target), std::uint8_t(0xEE));
                streaming::Copy(target + 32 + toOffset, source.data() + fromOffset, length);
                streaming::StreamFence();
                for (std::size_t i = 0; i < sizeof target; ++i)
                {
                    const bool inside = i >= 32 + toOffset && i < 32 + toOffset + length;
                    const std::uint8_t expected =
                        inside ? source[fromOffset + i - 32 - toOffset] : std::uint8_t(0xEE);
                    ASSERT_EQ(target[i], expected) << "length " << length << ", offset "
                                                   << toOffset << ", byte " << i;
                }
            }
}
} // namespace
