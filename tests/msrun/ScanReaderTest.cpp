#include "msrun/ScanReader.h"

#include "ScanSamples.h"
#include "base/NException.h"
#include "msrun/ScanWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using MSFile::DecodeSpectrumRange;
using MSFile::EncodeSpectrum;
using MSFile::SpectrumReader;
using SpectrumSamples::Kind;
using SpectrumSamples::MaxPool;

namespace
{
struct RoundTripCase
{
    const char* name;
    Kind kind;
    int n;
    int shift;
};

class SpectrumRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

std::vector<std::int32_t> Decode(const std::vector<std::uint8_t>& record, int shift, int n,
                                 int level, std::int64_t first, std::int64_t last)
{
    SpectrumReader reader;
    reader.SetSource(record);
    std::vector<std::int32_t> out;
    DecodeSpectrumRange(reader, shift, n, level, first, last, out);
    return out;
}

int LevelCount(int n)
{
    return int(std::bit_width(unsigned(n - 1)));
}
} // namespace

// Lossless at level 0, and every coarser level is the maximum of each run of 2^level bins, for
// the whole spectrum and for ranges that start and end anywhere.
TEST_P(SpectrumRoundTrip, EveryLevelIsTheMaximumPyramid)
{
    const RoundTripCase& c = GetParam();
    const std::vector<std::int32_t> spectrum =
        SpectrumSamples::Make(c.kind, c.n, unsigned(c.n * 31 + c.shift));
    std::vector<std::uint8_t> record;
    EncodeSpectrum(spectrum, c.shift, record);

    EXPECT_EQ(Decode(record, c.shift, c.n, 0, 0, c.n - 1), spectrum);
    std::mt19937 random(unsigned(c.n));
    for (int level = 0; level <= LevelCount(c.n); ++level)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::vector<std::int32_t> pooled = MaxPool(spectrum, level);
        const std::int64_t length = std::int64_t(pooled.size());
        // Ranges reaching past either end are cut to the spectrum.
        EXPECT_EQ(Decode(record, c.shift, c.n, level, -5, length + 5), pooled);
        for (int i = 0; i < 6; ++i)
        {
            const std::int64_t a = std::int64_t(random() % std::uint32_t(length));
            const std::int64_t b = std::int64_t(random() % std::uint32_t(length));
            const std::int64_t first = std::min(a, b);
            const std::int64_t last = std::max(a, b);
            EXPECT_EQ(Decode(record, c.shift, c.n, level, first, last),
                      std::vector<std::int32_t>(pooled.begin() + first, pooled.begin() + last + 1))
                << first << " .. " << last;
        }
    }
    EXPECT_TRUE(Decode(record, c.shift, c.n, 0, 10, 9).empty());
    // Levels beyond the pyramid give its top: the spectrum's maximum.
    EXPECT_EQ(Decode(record, c.shift, c.n, LevelCount(c.n) + 3, 0, 0), MaxPool(spectrum, 31));
}

INSTANTIATE_TEST_SUITE_P(Spectra, SpectrumRoundTrip,
                         ::testing::Values(
                             // One block: N <= 2^shift.
                             RoundTripCase{"OneBin", Kind::Sparse, 1, 3},
                             RoundTripCase{"ThreeBins", Kind::Dense, 3, 3},
                             RoundTripCase{"ZeroOneBlock", Kind::AllZero, 200, 8},
                             RoundTripCase{"SingleOneBlock", Kind::SingleBin, 777, 10},
                             RoundTripCase{"SparseOneBlock", Kind::Sparse, 256, 8},
                             RoundTripCase{"PeaksOneBlock", Kind::Peaks, 5000, 13},
                             RoundTripCase{"DenseOneBlock", Kind::Dense, 301, 9},
                             RoundTripCase{"ExtremesOneBlock", Kind::Alternating, 129, 8},
                             // N a multiple of 2^shift.
                             RoundTripCase{"ZeroBlocks", Kind::AllZero, 4096, 6},
                             RoundTripCase{"SingleBlocks", Kind::SingleBin, 2048, 3},
                             RoundTripCase{"SparseBlocks", Kind::Sparse, 8192, 7},
                             RoundTripCase{"PeaksBlocks", Kind::Peaks, 16384, 10},
                             RoundTripCase{"DenseBlocks", Kind::Dense, 1024, 4},
                             RoundTripCase{"ExtremesBlocks", Kind::Alternating, 512, 5},
                             // A short last block.
                             RoundTripCase{"LastBlockOfOne", Kind::Dense, 9, 3},
                             RoundTripCase{"SparseShortLast", Kind::Sparse, 10001, 8},
                             RoundTripCase{"PeaksShortLast", Kind::Peaks, 20000, 11},
                             RoundTripCase{"SingleShortLast", Kind::SingleBin, 1000, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every value of the pyramid is read exactly, for many random sparse spectra.
TEST(SpectrumReader, RandomSparseSpectraRoundTrip)
{
    std::mt19937 random(2024);
    for (int i = 0; i < 300; ++i)
    {
        const int n = 1 + int(random() % 3000);
        const int shift = 3 + int(random() % 10);
        const std::vector<std::int32_t> spectrum =
            SpectrumSamples::Make(i % 2 ? Kind::Sparse : Kind::Peaks, n, random());
        std::vector<std::uint8_t> record;
        EncodeSpectrum(spectrum, shift, record);
        const int level = int(random() % unsigned(LevelCount(n) + 1));
        ASSERT_EQ(Decode(record, shift, n, level, 0, n), MaxPool(spectrum, level))
            << "n " << n << " shift " << shift << " level " << level;
    }
}

// A reduced read of a blocked spectrum beyond the block level needs only the head: the block
// stream may be anything.
TEST(SpectrumReader, CoarseReadsTouchOnlyTheHead)
{
    const int n = 4096;
    const int shift = 6;
    const std::vector<std::int32_t> spectrum = SpectrumSamples::Make(Kind::Peaks, n, 5);
    std::vector<std::uint8_t> record;
    EncodeSpectrum(spectrum, shift, record);
    std::vector<std::uint8_t> scrambled = record;
    // The block stream holds most of the record: scramble its second half.
    for (std::size_t i = scrambled.size() / 2; i < scrambled.size(); ++i)
        scrambled[i] ^= 0x5A;
    for (int level = shift + 1; level <= LevelCount(n); ++level)
        EXPECT_EQ(Decode(scrambled, shift, n, level, 0, n), MaxPool(spectrum, level)) << level;
}

namespace
{
void ExpectDamaged(const std::vector<std::uint8_t>& record, int shift, int n, int level)
{
    EXPECT_THROW(Decode(record, shift, n, level, 0, n), NIOException);
}
} // namespace

// Hand-made damage to the records of the hand-worked vectors.
TEST(SpectrumReader, DamagedRecordsThrow)
{
    // (3, 5) codes as C2 38: k = 2 in bits 0..4, the maximum, then the detail from bit 10.
    ExpectDamaged({0xDF, 0x38}, 3, 2, 0); // k = 31, beyond any writer's
    ExpectDamaged({0xC2, 0x30}, 3, 2, 0); // the detail reads 7 against its bound 6
    ExpectDamaged({0xC2}, 3, 2, 0);       // cut inside the detail
    ExpectDamaged({}, 3, 2, 0);
    ExpectDamaged({0xC2, 0x3A}, 3, 2, 0);                   // sign bit 1: a negative maximum
    ExpectDamaged({0x00, 0x00, 0x00, 0x00, 0x00}, 3, 2, 0); // a maximum of 2^31 and more
    // 16 zeros in blocks of 8 code as 60 78 00 00: sizes 1 and 1 after a 2-byte head.
    ExpectDamaged({0x60, 0x78, 0x00}, 3, 16, 0);             // a block missing
    ExpectDamaged({0x60, 0x78, 0x00, 0x00, 0x00}, 3, 16, 0); // a byte too many
    ExpectDamaged({0x60, 0x38, 0x00, 0x00}, 3, 16, 0);       // a size of 0
}

// Every cut of a record fails at full resolution: no read passes the record's end.
TEST(SpectrumReader, EveryCutRecordThrows)
{
    for (const auto& [n, shift] : {std::pair{3000, 12}, std::pair{3000, 7}})
    {
        const std::vector<std::uint8_t> record = [&]()
        {
            std::vector<std::uint8_t> r;
            EncodeSpectrum(SpectrumSamples::Make(Kind::Peaks, n, 3), shift, r);
            return r;
        }();
        for (std::size_t size = 0; size < record.size(); ++size)
        {
            SCOPED_TRACE("cut at " + std::to_string(size) + " shift " + std::to_string(shift));
            ExpectDamaged(std::vector<std::uint8_t>(record.begin(), record.begin() + size), shift,
                          n, 0);
        }
    }
}

// Flipped bits either decode to a spectrum of the right length and non-negative values or
// throw; none crashes or hangs.
TEST(SpectrumReader, FlippedBitsFailCleanly)
{
    std::mt19937 random(99);
    int thrown = 0;
    for (int round = 0; round < 2000; ++round)
    {
        const int n = 1 + int(random() % 2000);
        const int shift = 3 + int(random() % 9);
        std::vector<std::uint8_t> record;
        EncodeSpectrum(SpectrumSamples::Make(Kind(round % 6), n, random()), shift, record);
        const int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f)
            record[random() % record.size()] ^= std::uint8_t(1u << (random() % 8));
        const int level = int(random() % unsigned(LevelCount(n) + 1));
        try
        {
            const std::vector<std::int32_t> out = Decode(record, shift, n, level, 0, n);
            ASSERT_EQ(out.size(), MaxPool(std::vector<std::int32_t>(std::size_t(n)), level).size());
            for (std::int32_t v : out)
                ASSERT_GE(v, 0);
        }
        catch (const NIOException&)
        {
            ++thrown;
        }
    }
    EXPECT_GT(thrown, 100); // most damage is seen
}
