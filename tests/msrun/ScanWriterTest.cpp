#include "msrun/ScanWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using MSFile::EncodeSpectrum;

namespace
{
struct RecordCase
{
    const char* name;
    std::vector<std::int32_t> spectrum;
    int shift;
    std::vector<std::uint8_t> record;
};

class SpectrumRecord : public ::testing::TestWithParam<RecordCase>
{
};

std::vector<std::int32_t> OneBin(int n, int at, std::int32_t value)
{
    std::vector<std::int32_t> s(std::size_t(n), 0);
    s[std::size_t(at)] = value;
    return s;
}
} // namespace

// Bits worked by hand, bit 0 of each byte first:
// - all zero: k = 0 (5 bits), the maximum 0 as a single 1 bit: 0x20; 1000 bins add a 5-bit k
//   for each of the three levels of more than 64 details.
// - bin 5 of 16 holding 100: k = 0; the maximum as 7 zeros, a 1, the 6 low bits 100100 and sign
//   0; at the coarsest level the escape 1 and the bounded 0 under 101 (a single 1 bit); then
//   one path bit per finer level: 1 (odd side), 0 (even side), 1.
// - (3, 5): k = 2; the maximum 5 as 0, 1, low bits 01, sign 0; the detail 2 (no prediction
//   between equal neighbours) as sign 0 and the bounded 3 under 6: 1, then 11.
// - 16 zeros in blocks of 8: head [0, 0] (k 0, maximum 1 bit), size parameter 1 (5 bits), the
//   sizes 1 and 1 as 11 and 11; then each block: k = 0 and its padding byte.
TEST_P(SpectrumRecord, HasTheHandWorkedBytes)
{
    std::vector<std::uint8_t> record;
    const std::uint64_t size = EncodeSpectrum(GetParam().spectrum, GetParam().shift, record);
    EXPECT_EQ(record, GetParam().record);
    EXPECT_EQ(size, record.size());
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, SpectrumRecord,
    ::testing::Values(
        RecordCase{"AllZero", std::vector<std::int32_t>(16, 0), 4, {0x20}},
        RecordCase{"AllZeroLongOneBlock", std::vector<std::int32_t>(1000, 0), 10, {0x20, 0, 0}},
        RecordCase{"SingleBin", OneBin(16, 5, 100), 4, {0x00, 0x90, 0x74, 0x01}},
        RecordCase{"OnePair", {3, 5}, 3, {0xC2, 0x38}},
        RecordCase{"ZeroBlocks", std::vector<std::int32_t>(16, 0), 3, {0x60, 0x78, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

// One non-zero bin costs its maximum, one escape and one bit per finer level, wherever it is.
TEST(SpectrumWriter, SingleBinCostsThePathWhereverItIs)
{
    for (int at = 0; at < 1024; ++at)
    {
        std::vector<std::uint8_t> record;
        // k, maximum, escape and 9 path bits: 5 + 15 + 2 + 9 bits, and a k for each of the
        // three levels of more than 64 details: 46 bits.
        ASSERT_EQ(EncodeSpectrum(OneBin(1024, at, 100), 10, record), 6u) << at;
    }
}
