#include "msrun/VectorCoder.h"

#include "MSImageReference.h"
#include "base/NException.h"
#include "base/NFile.h"
#include "msrun/MSImageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <memory>
#include <random>
#include <set>

using namespace msimage_test;

namespace
{
std::vector<std::uint32_t> Encode(const Row& row, int levels)
{
    VectorCoder::Writer writer;
    EXPECT_TRUE(writer.SetUp(levels, int(row.size())));
    NDynamicArray<std::uint32_t> words;
    writer.Encode(row, words);
    return std::vector<std::uint32_t>(words.begin(), words.end());
}

/// The words as a file, little-endian, for the reader.
class RowFile
{
public:
    explicit RowFile(const std::vector<std::uint32_t>& words) : m_file(PathOf(m_folder / "row"))
    {
        std::string bytes;
        for (const std::uint32_t word : words)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(char(word >> (8 * i)));
        WriteBytes(m_folder / "row", bytes);
        m_size = std::uint32_t(bytes.size());
        EXPECT_TRUE(m_file.OpenExisting(NFile::kRead, false));
    }

    /// Decodes the row at resolution r.
    Row Decode(VectorCoder::Reader& reader, int r)
    {
        EXPECT_TRUE(m_file.Seek(0, 0));
        NVector<std::int32_t> out;
        reader.DecodeRow(out, r, m_file, m_size);
        return Row(out.GetElements(), out.GetElements() + out.GetCount());
    }

    /// Indexes the row, then decodes elements first .. last at resolution r through its index.
    Row DecodeIndexed(VectorCoder::Reader& reader, int r, int first, int last)
    {
        NVector<std::int32_t> out;
        std::vector<std::uint32_t> entry(std::size_t(reader.GetIndexSlots()));
        reader.IndexRow(out, m_file, 0, m_size, entry.data());
        reader.DecodeRangeIndexed(out, r, m_file, 0, m_size, first, last, entry.data());
        return Row(out.GetElements() + first, out.GetElements() + last + 1);
    }

private:
    ScratchFolder m_folder;
    NFile m_file;
    std::uint32_t m_size = 0;
};
} // namespace

// An all-zero row codes with k = 0: each coarse difference is one 1 bit, each detail of the
// coarsest level a zero-tree root (one 1 bit), every finer detail is known zero.
TEST(VectorCoder, CodesAZeroRowAsOnesAfterTheParameter)
{
    const struct
    {
        int length;
        int bits; // 5 + final low length + details of the coarsest level
    } cases[] = {
        {1, 5 + 1},            // no level
        {128, 5 + 128},        // no level
        {129, 5 + 65 + 64},    // one level
        {1000, 5 + 125 + 125}, // three levels: 500, 250, 125
        {4096, 5 + 128 + 128}, // five levels: 2048, 1024, 512, 256, 128
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::vector<std::uint32_t> words =
            Encode(Row(std::size_t(c.length), 0), MSImageFile::HorizontalLevelsFor(c.length));
        ASSERT_EQ(int(words.size()), (c.bits + 31) / 32);
        int ones = 0;
        for (const std::uint32_t word : words)
            ones += std::popcount(word);
        EXPECT_EQ(ones, c.bits - 5);
        EXPECT_EQ(words[0] & 0x1F, 0u);
        EXPECT_EQ(std::countl_zero(words.back()), 32 * int(words.size()) - c.bits);
    }
}

// The coded words of sparse and dense rows, as files hold them: any change of the coder that
// still decodes (another parameter, another grouping of zero trees) would change stored files.
// Rows of peaks two bins wide at the given share of bins, heights from the raw generator.
TEST(VectorCoder, CodesRowsOfPeaksToTheSameWords)
{
    const struct
    {
        int length;
        int perMille; // bins that start a peak
        std::uint64_t hash; // FNV-1a of the words
    } cases[] = {
        {43985, 7, 3483060478325167668ull},
        {43985, 100, 15318356937694421176ull},
        {30001, 400, 12054459327551151782ull},
        {5000, 1, 18363697826734522985ull},
        {129, 50, 13622962208222307637ull},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.length << " bins, " << c.perMille << " per mille");
        std::mt19937 random(std::uint32_t(c.length * 1000 + c.perMille));
        Row row(std::size_t(c.length), 0);
        for (std::size_t i = 0; i + 1 < row.size(); ++i)
            if (random() % 1000 < std::uint32_t(c.perMille))
            {
                const auto height = std::int32_t(random() % 65536);
                row[i] = height;
                row[i + 1] = height / 3;
            }
        std::uint64_t hash = 14695981039346656037ull;
        for (const std::uint32_t word : Encode(row, MSImageFile::HorizontalLevelsFor(c.length)))
            for (int shift = 0; shift < 32; shift += 8)
                hash = (hash ^ ((word >> shift) & 0xFF)) * 1099511628211ull;
        EXPECT_EQ(hash, c.hash);
    }
}

TEST(VectorCoder, NegativeValueDiffersOnlyInTheSignBit)
{
    for (const std::int32_t value : {1, 5, 300, 65535, 1 << 20, INT32_MAX})
    {
        SCOPED_TRACE(value);
        const std::vector<std::uint32_t> positive = Encode({value}, 0);
        const std::vector<std::uint32_t> negative = Encode({-value}, 0);
        ASSERT_EQ(positive.size(), negative.size());
        int differing = 0;
        for (std::size_t i = 0; i < positive.size(); ++i)
            differing += std::popcount(positive[i] ^ negative[i]);
        EXPECT_EQ(differing, 1);
    }
}

class VectorCoderRoundTrip : public ::testing::TestWithParam<int>
{
};

TEST_P(VectorCoderRoundTrip, DecodesAndRebuildsEveryResolution)
{
    const int length = GetParam();
    const int levels = MSImageFile::HorizontalLevelsFor(length) + 1;
    std::mt19937 random(static_cast<std::uint32_t>(length));
    std::uniform_int_distribution<std::int32_t> value(-70000, 70000);
    std::uniform_int_distribution<int> chance(0, 9);
    for (const bool sparse : {false, true})
    {
        SCOPED_TRACE(sparse ? "sparse" : "dense");
        Row row(static_cast<std::size_t>(length), 0);
        for (std::int32_t& v : row)
            v = !sparse || chance(random) == 0 ? value(random) : 0;
        RowFile file(Encode(row, levels));
        VectorCoder::Reader reader;
        ASSERT_TRUE(reader.SetUp(levels, length));
        ASSERT_EQ(file.Decode(reader, 0), row);
        VectorMultiResolution::Data cached;
        cached.coefficients.assign(reader.GetCoefficients().begin(),
                                   reader.GetCoefficients().end());
        for (int r = 0; r <= reader.GetLevelCount() + 2; ++r)
        {
            SCOPED_TRACE("resolution " + std::to_string(r));
            const Row expected = Halve(row, r);
            EXPECT_EQ(file.Decode(reader, r), expected);
            NVector<std::int32_t> rebuilt;
            reader.RebuildRow(cached, rebuilt, r);
            EXPECT_EQ(Row(rebuilt.GetElements(), rebuilt.GetElements() + rebuilt.GetCount()),
                      expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, VectorCoderRoundTrip,
                         ::testing::Values(1, 2, 3, 4, 5, 127, 128, 129, 130, 257, 1000, 4097));

// Mostly small values with a few of full 32-bit magnitude: the parameter stays small, so those
// few take codes longer than one word (up to 66 bits with their flag).
TEST(VectorCoder, RoundTripsCodesLongerThanAWord)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> small(-3, 3);
    std::uniform_int_distribution<int> chance(0, 99);
    const std::int32_t extremes[] = {INT32_MIN, INT32_MAX, INT32_MIN + 1, 1 << 30, -(1 << 30),
                                     (1 << 16) + 1, -(1 << 24)};
    for (const int length : {1, 2, 9, 300, 4097})
    {
        SCOPED_TRACE(length);
        const int levels = MSImageFile::HorizontalLevelsFor(length) + 1;
        Row row(static_cast<std::size_t>(length), 0);
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = chance(random) < 4 ? extremes[i % std::size(extremes)]
                     : chance(random) < 50 ? small(random)
                                           : 0;
        RowFile file(Encode(row, levels));
        VectorCoder::Reader reader;
        ASSERT_TRUE(reader.SetUp(levels, length));
        EXPECT_EQ(file.Decode(reader, 0), row);
    }
}

// Many rows of random lengths, level counts and value scales (so that the code parameter runs
// over its range), coded one after the other into one file and read back in a shuffled order by
// one reader at every resolution: every decode equals the halved input, and the coefficients kept
// at full resolution rebuild it; a decode of a random range of elements equals those elements.
// Some rows are longer than one piece of the reader's buffer.
TEST(VectorCoder, RandomRowsRoundTripThroughOneReader)
{
    std::mt19937 random(36);
    struct Coded
    {
        Row row;
        int levels = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };
    std::vector<Coded> rows;
    std::string bytes;
    const int lengths[] = {1, 2, 3, 7, 64, 129, 300, 1000, 4000, 4097, 30000};
    for (int i = 0; i < 160; ++i)
    {
        Coded coded;
        const int length = i < int(std::size(lengths))
                               ? lengths[i]
                               : std::uniform_int_distribution<int>(1, 6000)(random);
        const int most = MSImageFile::HorizontalLevelsFor(length) + 1;
        coded.levels = std::uniform_int_distribution<int>(0, most)(random);
        // Magnitudes from 0 to 2^30, with zero runs of any density.
        const bool listed = i < int(std::size(lengths));
        const int scale = listed ? 20 : std::uniform_int_distribution<int>(0, 30)(random);
        const int zeroChance =
            listed ? 10 * (i % 3) : std::uniform_int_distribution<int>(0, 100)(random);
        std::uniform_int_distribution<std::int32_t> value(-(1 << scale), 1 << scale);
        std::uniform_int_distribution<int> chance(0, 99);
        coded.row.assign(std::size_t(length), 0);
        for (std::int32_t& v : coded.row)
            v = chance(random) < zeroChance ? 0 : value(random);
        coded.offset = std::uint32_t(bytes.size());
        for (const std::uint32_t word : Encode(coded.row, coded.levels))
            for (int b = 0; b < 4; ++b)
                bytes.push_back(char(word >> (8 * b)));
        coded.size = std::uint32_t(bytes.size()) - coded.offset;
        rows.push_back(std::move(coded));
    }
    ASSERT_GT(rows.back().size, 0u);
    ASSERT_GT(rows[10].size, 16384u); // several pieces
    ScratchFolder folder;
    WriteBytes(folder / "rows", bytes);
    NFile file(PathOf(folder / "rows"));
    ASSERT_TRUE(file.OpenExisting(NFile::kRead, false));
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    // One reader per layout, kept across the rows that share it.
    std::map<std::pair<int, int>, std::unique_ptr<VectorCoder::Reader>> readers;
    NVector<std::int32_t> out;
    for (const std::size_t i : order)
    {
        const Coded& coded = rows[i];
        const int length = int(coded.row.size());
        SCOPED_TRACE("row " + std::to_string(i) + " of length " + std::to_string(length));
        std::unique_ptr<VectorCoder::Reader>& reader = readers[{coded.levels, length}];
        if (!reader)
        {
            reader = std::make_unique<VectorCoder::Reader>();
            ASSERT_TRUE(reader->SetUp(coded.levels, length));
        }
        const auto decode = [&](int r, bool keep) {
            EXPECT_TRUE(file.Seek(0, coded.offset));
            reader->DecodeRow(out, r, file, coded.size, keep);
            return Row(out.GetElements(), out.GetElements() + out.GetCount());
        };
        for (int r = reader->GetLevelCount() + 1; r >= 0; --r)
        {
            const Row expected = Halve(coded.row, r);
            ASSERT_EQ(decode(r, false), expected) << "resolution " << r;
            // A range of it: only those elements are defined.
            const int size = int(expected.size());
            int first = std::uniform_int_distribution<int>(0, size - 1)(random);
            int last = std::uniform_int_distribution<int>(0, size - 1)(random);
            if (first > last)
                std::swap(first, last);
            reader->DecodeRange(out, r, file, coded.offset, coded.size, first, last);
            ASSERT_EQ(out.GetCount(), size);
            EXPECT_EQ(Row(out.GetElements() + first, out.GetElements() + last + 1),
                      Row(expected.begin() + first, expected.begin() + last + 1))
                << "resolution " << r << ", elements " << first << " to " << last;
        }
        ASSERT_EQ(decode(0, true), coded.row);
        VectorMultiResolution::Data cached;
        cached.coefficients.assign(reader->GetCoefficients().begin(),
                                   reader->GetCoefficients().end());
        NVector<std::int32_t> rebuilt;
        reader->RebuildRow(cached, rebuilt, 0);
        EXPECT_EQ(Row(rebuilt.GetElements(), rebuilt.GetElements() + rebuilt.GetCount()),
                  coded.row);
        // Ranges rebuilt from the kept coefficients, over a buffer left by another row: a
        // random one, the first and the last element, the whole row.
        for (int r = reader->GetLevelCount() + 1; r >= 0; --r)
        {
            const Row expected = Halve(coded.row, r);
            const int size = int(expected.size());
            int first = std::uniform_int_distribution<int>(0, size - 1)(random);
            int last = std::uniform_int_distribution<int>(0, size - 1)(random);
            if (first > last)
                std::swap(first, last);
            const std::pair<int, int> ranges[] = {{first, last}, {0, 0}, {size - 1, size - 1},
                                                  {0, size - 1}};
            for (const auto& [a, b] : ranges)
            {
                std::fill(rebuilt.GetElements(), rebuilt.GetElements() + rebuilt.GetCount(),
                          0x5A5A5A5A);
                reader->RebuildRange(cached, rebuilt, r, a, b);
                ASSERT_EQ(rebuilt.GetCount(), size);
                EXPECT_EQ(Row(rebuilt.GetElements() + a, rebuilt.GetElements() + b + 1),
                          Row(expected.begin() + a, expected.begin() + b + 1))
                    << "rebuilt at resolution " << r << ", elements " << a << " to " << b;
            }
        }
    }
}

// Coefficients of every bit length from a little under the code parameter to well over it, and
// zero runs for the zero-tree markers: codes of every length around the reader's tables, with
// and without a marker bit before them, over many parameters. The whole row, and ranges read
// through the row's index, come back.
TEST(VectorCoder, CodesOfEveryLengthAroundTheTablesRoundTrip)
{
    std::mt19937 random(11);
    std::set<int> parameters;
    const int length = 4097;
    const int levels = MSImageFile::HorizontalLevelsFor(length);
    for (int scale = 0; scale <= 16; ++scale)
    {
        SCOPED_TRACE("scale " + std::to_string(scale));
        std::uniform_int_distribution<int> bits(std::max(0, scale - 4), scale + 8);
        std::uniform_int_distribution<int> chance(0, 99);
        Row row(std::size_t(length), 0);
        for (std::int32_t& value : row)
        {
            if (chance(random) < 35)
                continue;
            const int b = bits(random);
            const std::uint32_t m =
                b == 0 ? 0u : 1u << (b - 1) | (std::uint32_t(random()) & ((1u << (b - 1)) - 1));
            value = chance(random) < 50 ? -std::int32_t(m) : std::int32_t(m);
        }
        const std::vector<std::uint32_t> words = Encode(row, levels);
        parameters.insert(int(words[0] & 0x1F));
        RowFile file(words);
        VectorCoder::Reader reader;
        ASSERT_TRUE(reader.SetUp(levels, length));
        ASSERT_GT(reader.GetIndexSlots(), 0);
        EXPECT_EQ(file.Decode(reader, 0), row);
        for (const auto& [first, last] : {std::pair{0, 999}, std::pair{1500, 2600},
                                          std::pair{3000, length - 1}})
            EXPECT_EQ(file.DecodeIndexed(reader, 0, first, last),
                      Row(row.begin() + first, row.begin() + last + 1))
                << "elements " << first << " to " << last;
    }
    EXPECT_GE(parameters.size(), 12u) << "parameters met: " << parameters.size();
}

TEST(VectorCoder, ForwardInverseStepRestoresTheBand)
{
    // The inverse of the writer's step with its predictions: run the transform of a row by hand
    // through the base class.
    VectorMultiResolution layout;
    for (const int n : {2, 3, 4, 7, 10})
    {
        SCOPED_TRACE(n);
        ASSERT_TRUE(layout.SetUp(1, n));
        Row row(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            row[std::size_t(i)] = (i * 37 + 11) % 23 - 9;
        // Forward step as described: means and differences, mirrors, then predictions.
        const int h = n / 2;
        const int c = n - h;
        std::vector<std::int32_t> v(static_cast<std::size_t>(n) + 2, 0); // v[0] is the left margin
        std::vector<std::int32_t> details(static_cast<std::size_t>(h));
        for (int k = 0; k < h; ++k)
        {
            const std::int32_t d = row[std::size_t(2 * k + 1)] - row[std::size_t(2 * k)];
            v[std::size_t(k + 1)] = row[std::size_t(2 * k)] + (d >> 1);
            details[std::size_t(k)] = d;
        }
        if (n % 2 == 1)
            v[std::size_t(h + 1)] = row.back();
        else
            v[std::size_t(h + 1)] = v[std::size_t(h - 1)];
        v[0] = v[2];
        for (int k = 0; k < h; ++k)
            details[std::size_t(k)] -= (v[std::size_t(k + 2)] - v[std::size_t(k)]) >> 2;
        std::vector<std::int32_t> band(static_cast<std::size_t>(n) + 2, 0);
        std::copy(v.begin() + 1, v.begin() + 1 + c, band.begin() + 1);
        layout.InverseStep(band.data() + 1, c, details.data(), h);
        EXPECT_EQ(Row(band.begin() + 1, band.begin() + 1 + n), row);
    }
}

TEST(VectorCoder, DamagedRowsThrow)
{
    const Row row = RandomImage(300, 1, 17, false)[0];
    const std::vector<std::uint32_t> words = Encode(row, 1);
    const struct
    {
        const char* name;
        std::vector<std::uint32_t> words;
    } cases[] = {
        {"CutShort", std::vector<std::uint32_t>(words.begin(), words.begin() + 3)},
        {"NoWords", {}},
        {"Parameter24", {0x18u | 0xFFFFFFE0u, 0xFFFFFFFFu}},
        {"EndlessZeros", std::vector<std::uint32_t>(40, 0u)},
        {"ZeroRunTooLong", {0x00000000u, 0x00000000u, 0x00000001u, 0xFFFFFFFFu}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RowFile file(c.words);
        VectorCoder::Reader reader;
        ASSERT_TRUE(reader.SetUp(1, 300));
        EXPECT_THROW(file.Decode(reader, 0), NException);
    }
}
