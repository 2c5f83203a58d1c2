/*
 * Writes spectra files, reads them back and compares the result with the vectors that went in,
 * then does the same with files that were damaged on purpose. A test normally fills a file through
 * a writer, opens it as a SpectraFile and builds a Reader on the open file, which decodes regions
 * into an image or single spectra into a vector. Damage is made by loading the finished file as
 * bytes, changing header, description, index or records at fixed offsets and saving it again. Two
 * kinds of failure are kept apart: false for a request or file that is refused, NIOException for a
 * spectra file whose content contradicts itself. Tests work in their own scratch folder, so they
 * can run in any order.
 */
#include "msrun/ScansFile.h"

#include "ScansFiles.h"
#include "ScanSamples.h"
#include "base/NException.h"
#include "base/NFile.h"
#include "base/QPoint.h"
#include "numeric/NImage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using MSFile::MassScale;
using MSFile::SpectraFile;
using SpectrumSamples::Kind;
using namespace spectra_test;

namespace
{
// Stores v at byte at with the lowest byte first, whatever the byte order of the machine:
// 0x12345678 becomes 78 56 34 12. It overwrites and does not grow the vector, so at + 4 must not
// exceed its size.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(v >> (8 * i));
}

// The low word goes first: 0x0000000500000040 puts 0x40 at at and 5 at at + 4. Eight bytes must
// already exist there.
void PutU64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t v)
{
    PutU32(bytes, at, std::uint32_t(v));
    PutU32(bytes, at + 4, std::uint32_t(v >> 32));
}

std::uint32_t GetU32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // The bytes are widened to unsigned 32 bits before the shift; as plain int, a byte of 0x80 or
    // more shifted by 24 would run into the sign bit.
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

std::uint64_t GetU64(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // The high word is widened before it is shifted, since shifting a 32-bit value by 32 is
    // undefined.
    return std::uint64_t(GetU32(bytes, at)) | std::uint64_t(GetU32(bytes, at + 4)) << 32;
}

// Copies the image into one vector per row, the shape in which the written spectra are kept, so
// that a whole image can be compared with a single EXPECT_EQ. The copy stays valid when the image
// is filled again by a later read.
std::vector<std::vector<std::int32_t>> Rows(const NImage<int>& image)
{
    std::vector<std::vector<std::int32_t>> rows;
    for (int y = 0; y < image.GetHeight(); ++y)
        rows.emplace_back(image[y], image[y] + image.GetWidth());
    return rows;
}
} // namespace

// Covers the undamaged path from writer to reader: the description first (count, block shift, mass
// scale, intensity range, offsets), then the values themselves, once for the whole file and once
// for a clipped part.
TEST(SpectraFile, RoundTripsSpectraAndTheirDescription)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    const auto spectra =
        WriteSpectraFile(path, {100.0, 2000.0}, {0.0, 1e-4}, 500, 12,
                         [](int i, int n)
                         {
                             // The spectrum's number serves as seed, so the 12 rows differ and a
                             // swapped or repeated row would show.
                             auto s = SpectrumSamples::Make(Kind::Peaks, n, unsigned(i));
                             for (auto& v : s)
                                 v += 7; // a real floor: the minimum is 7
                             return s;
                         });
    SpectraFile file;
    ASSERT_TRUE(file.Open(PathOf(path)));
    EXPECT_EQ(file.GetCount(), 12);
    EXPECT_EQ(file.GetShift(), 9); // 500 rounded up to 512
    // The masses given to the writer must land on the two ends of the bin range, so that a read
    // from 0 to GetBinCount() - 1 covers them exactly.
    EXPECT_EQ(file.GetMassScale().ToBin(100.0), 0);
    EXPECT_EQ(file.GetMassScale().ToBin(2000.0), file.GetBinCount() - 1);
    // The real intensity range, not a fixed one.
    std::int32_t high = 0;
    for (const auto& s : spectra)
        high = std::max(high, *std::max_element(s.begin(), s.end()));
    // Most bins of a Peaks spectrum are 0 before the 7 is added. A range that merely started from
    // 0 would give a minimum of 0 here.
    EXPECT_EQ(file.GetMinimum(), 7);
    EXPECT_EQ(file.GetMaximum(), high);
    // The index ends the file; the tag store begins there.
    EXPECT_EQ(file.GetTagDirectoryOffset(), file.GetIndexOffset() + 4 * 12);
    // The index takes 4 bytes per spectrum, 48 for these 12. Nothing has been stored behind it
    // yet, so the file's size equals the offset at which tags would start.
    EXPECT_EQ(std::filesystem::file_size(path), file.GetTagDirectoryOffset());

    // A target at least the size of the ranges: every spectrum a row, every bin a column.
    SpectraFile::Reader reader(file);
    NImage<int> image;
    // The target is larger than the ranges in both directions, and the image must keep the size of
    // the data: it is neither stretched nor padded.
    ASSERT_TRUE(reader.ReadRegion({0, file.GetBinCount() - 1}, {0, 11},
                                  QPoint(file.GetBinCount() + 10, 50), image));
    EXPECT_EQ(Rows(image), spectra);
    // A part, with ranges reaching beyond the file.
    ASSERT_TRUE(reader.ReadRegion({-20, 999}, {10, 40}, QPoint(5000, 5000), image));
    // Spectra 10 to 40 are cut to 10 and 11, hence two rows. Bins -20 to 999 are cut to 0 to 999,
    // hence 1000 columns.
    ASSERT_EQ(image.GetHeight(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(Rows(image)[std::size_t(row)],
                  std::vector<std::int32_t>(spectra[std::size_t(row) + 10].begin(),
                                            spectra[std::size_t(row) + 10].begin() + 1000));
}

// 17 bins and 5 spectra read at 4 x 2: the columns take level 2 (5 values, runs of 4 bins)
// mapped to 4 groups {0}, {1}, {2, 3}, {4}; the rows group spectra {0, 1} and {2, 3, 4}.
TEST(SpectraFile, ReducedRegionKeepsTheMaximumOfEveryGroup)
{
    ScratchFolder folder;
    const std::string path = folder.File("small.spx");
    const auto spectra =
        WriteSpectraFile(path, kSmallMasses, kSmallResolutions, 8, 5,
                         [](int i, int n)
                         {
                             std::vector<std::int32_t> s(static_cast<std::size_t>(n));
                             for (int b = 0; b < n; ++b)
                                 s[std::size_t(b)] = (i * 37 + b * 11) % 23;
                             // Values run from 0 to 22, and since 11 and 23 share no factor, the
                             // 17 bins of one spectrum all differ. The largest value of a group
                             // therefore sits at one definite bin of each spectrum, and missing
                             // that bin is likely to change the result.
                             return s;
                         });
    SpectraFile file;
    ASSERT_TRUE(file.Open(PathOf(path)));
    ASSERT_EQ(file.GetBinCount(), 17);
    // The column groups in bins, both ends included. At level 2 value 0 stands for bins 0 to 3 and
    // value 1 for 4 to 7; values 2 and 3 share a column and give 8 to 15; value 4 is the lone last
    // bin 16.
    const int binGroups[4][2] = {{0, 3}, {4, 7}, {8, 15}, {16, 16}};
    const int spectrumGroups[2][2] = {{0, 1}, {2, 4}};
    SpectraFile::Reader reader(file);
    NImage<int> image;
    ASSERT_TRUE(reader.ReadRegion({0, 16}, {0, 4}, QPoint(4, 2), image));
    ASSERT_EQ(image.GetWidth(), 4);
    ASSERT_EQ(image.GetHeight(), 2);
    for (int r = 0; r < 2; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // Starting from 0 is sound because no value is negative. For row 0, column 0 the bins
            // 0 to 3 hold 0, 11, 22, 10 in spectrum 0 and 14, 2, 13, 1 in spectrum 1, so 22 is
            // expected, which is neither the first value nor in the last row.
            std::int32_t expected = 0;
            for (int s = spectrumGroups[r][0]; s <= spectrumGroups[r][1]; ++s)
                for (int b = binGroups[c][0]; b <= binGroups[c][1]; ++b)
                    expected = std::max(expected, spectra[std::size_t(s)][std::size_t(b)]);
            EXPECT_EQ(image[r][c], expected) << r << ", " << c;
        }
    }
}

// One non-zero bin anywhere shows at its full value in any reduced image.
TEST(SpectraFile, ASingleBinSurvivesEveryReduction)
{
    ScratchFolder folder;
    const std::string path = folder.File("one.spx");
    // Neither position is at an end of its range. The hit bin is written without a range check, so
    // the mass range and resolution above must give more than 4321 bins.
    const int hitSpectrum = 13;
    const int hitBin = 4321;
    WriteSpectraFile(path, {100.0, 2000.0}, {0.0, 1e-4}, 1024, 40,
                     [&](int i, int n)
                     {
                         std::vector<std::int32_t> s(std::size_t(n), 0);
                         if (i == hitSpectrum)
                             s[hitBin] = 98765;
                         return s;
                     });
    SpectraFile file;
    ASSERT_TRUE(file.Open(PathOf(path)));
    SpectraFile::Reader reader(file);
    // The targets go from a single pixel to one that keeps all 40 spectra as separate rows and
    // reduces at most the bins.
    for (const QPoint target : {QPoint(1, 1), QPoint(7, 3), QPoint(300, 20), QPoint(4000, 40)})
    {
        NImage<int> image;
        ASSERT_TRUE(reader.ReadRegion({0, file.GetBinCount() - 1}, {0, 39}, target, image));
        int hits = 0;
        for (const auto& row : Rows(image))
        {
            for (std::int32_t v : row)
            {
                // Any other value would mean that bins were added or averaged instead of taking
                // their maximum.
                EXPECT_TRUE(v == 0 || v == 98765);
                hits += v != 0;
            }
        }
        // Exactly one pixel may hold the value: none would mean a bin left out between two groups,
        // two would mean groups that overlap.
        EXPECT_EQ(hits, 1) << target.x << " x " << target.y;
    }
}

// Checks the limits of a request on a file of 17 bins and 3 spectra, whose last valid numbers are
// 16 and 2. A request that leaves nothing after clipping gets false, not an exception, because the
// file itself is sound.
TEST(SpectraFile, RegionReadsRefuseEmptyRequests)
{
    ScratchFolder folder;
    const std::string path = folder.File("small.spx");
    WriteSpectraFile(path, kSmallMasses, kSmallResolutions, 8, 3,
                     [](int, int n) { return std::vector<std::int32_t>(std::size_t(n), 1); });
    SpectraFile file;
    ASSERT_TRUE(file.Open(PathOf(path)));
    SpectraFile::Reader reader(file);
    NImage<int> image;
    EXPECT_FALSE(reader.ReadRegion({0, 16}, {0, 2}, QPoint(0, 5), image));
    EXPECT_FALSE(reader.ReadRegion({0, 16}, {0, 2}, QPoint(5, 0), image));
    EXPECT_FALSE(reader.ReadRegion({17, 30}, {0, 2}, QPoint(5, 5), image)); // beyond the bins
    EXPECT_FALSE(reader.ReadRegion({0, 16}, {3, 9}, QPoint(5, 5), image));  // beyond the spectra
    EXPECT_FALSE(reader.ReadRegion({5, 4}, {0, 2}, QPoint(5, 5), image));
    // The vector starts with content so that the check below proves that a refused read empties
    // it; a caller that ignores the result does not see old values.
    std::vector<std::int32_t> out{1, 2};
    const int identity[] = {0, 1, 2};
    // Spectrum 3 is the first one past the end. Unlike a range in ReadRegion, a single spectrum
    // number is not clipped.
    EXPECT_FALSE(reader.ReadSpectrum(3, {0, 2}, 3, identity, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(reader.ReadSpectrum(-1, {0, 2}, 3, identity, out));
}

// Checks that a read by mass returns the same bins as the file's own scale gives for the two
// masses, and that the scale handed back belongs to the cut and not to the file.
TEST(SpectraFile, ReadsASpectrumBetweenTwoMasses)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    const auto spectra = WriteSpectraFile(
        path, {100.0, 2000.0}, {0.0, 1e-4}, 256, 3,
        [](int i, int n) { return SpectrumSamples::Make(Kind::Peaks, n, unsigned(i)); });
    SpectraFile file;
    ASSERT_TRUE(file.Open(PathOf(path)));
    SpectraFile::Reader reader(file);
    const MassScale& fileScale = file.GetMassScale();

    MassScale scale = fileScale;
    std::vector<std::int32_t> out;
    // The result arrives in two places, the values in out and their scale in the last argument,
    // which replaces what the caller had there.
    ASSERT_TRUE(reader.ReadSpectrumInMassRange(1, {500.0, 700.0}, out, scale));
    const std::int32_t first = fileScale.ToBin(500.0);
    const std::int32_t last = fileScale.ToBin(700.0);
    // Both end bins belong to the cut, hence the + 1 for the end iterator: it holds last - first +
    // 1 values.
    EXPECT_EQ(out,
              std::vector<std::int32_t>(spectra[1].begin() + first, spectra[1].begin() + last + 1));
    // The cut's scale numbers its bins from the cut's first one.
    EXPECT_EQ(scale.ToBin(500.0), 0);
    // Bin 0 of the cut must have the very mass of bin first in the file. The octave bits stay as
    // they are, because a cut moves the origin and leaves the bin widths alone.
    EXPECT_EQ(scale.FromBin(0), fileScale.FromBin(first));
    EXPECT_EQ(scale.GetOctaveBits(), fileScale.GetOctaveBits());

    // Masses below the file start at its first bin.
    scale = fileScale;
    // A lower mass of 0 is accepted and clipped, whereas the negative one further down is refused.
    ASSERT_TRUE(reader.ReadSpectrumInMassRange(2, {0.0, 150.0}, out, scale));
    EXPECT_EQ(out, std::vector<std::int32_t>(spectra[2].begin(),
                                             spectra[2].begin() + fileScale.ToBin(150.0) + 1));
    // This cut begins at the file's first bin, so its origin must not move.
    EXPECT_EQ(scale.GetBinOffset(), fileScale.GetBinOffset());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Four ranges that must be refused: a negative mass, one that is not a number, an inverted
    // range, and one wholly above the file's 2000.
    for (const TRange<double>& masses :
         {TRange<double>(-5.0, 700.0), TRange<double>(nan, 700.0), TRange<double>(700.0, 500.0),
          TRange<double>(3000.0, 4000.0)})
    {
        scale = fileScale;
        // The offset is set one off the file's own, so a failed read that copied the file's scale
        // into the argument would be noticed as well as one that stored a cut's.
        scale.SetBinOffset(fileScale.GetBinOffset() - 1); // a mark that a read would replace
        EXPECT_FALSE(reader.ReadSpectrumInMassRange(0, masses, out, scale));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(scale.GetBinOffset(), fileScale.GetBinOffset() - 1);
    }
    scale = fileScale;
    // The file holds spectra 0 to 2, so a good mass range does not help with number 3.
    EXPECT_FALSE(reader.ReadSpectrumInMassRange(3, {500.0, 700.0}, out, scale));
}

// Runs one writer through refused calls and then a successful file, which also shows that a
// refused Open or AddSpectrum leaves the writer usable.
TEST(SpectraFile, WriterRefusesWhatItCannotStore)
{
    ScratchFolder folder;
    SpectraFile::Writer writer;
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(writer.Open(PathOf(folder.File("a.spx")), {500.0, 100.0}, {0.0, 1e-4}, 64));
    EXPECT_FALSE(writer.Open(PathOf(folder.File("b.spx")), {100.0, inf}, {0.0, 1e-4}, 64));
    // Bad masses must be found before anything is created on disk.
    EXPECT_FALSE(std::filesystem::exists(folder.File("a.spx")));
    EXPECT_FALSE(
        writer.Open(PathOf(folder.File("none/c.spx")), kSmallMasses, kSmallResolutions, 8));
    EXPECT_FALSE(writer.AddSpectrum(std::vector<std::int32_t>(17, 0))); // no open file

    ASSERT_TRUE(writer.Open(PathOf(folder.File("d.spx")), kSmallMasses, kSmallResolutions, 8));
    // The scale fixes the length at 17 bins; one bin fewer and one bin more are both refused.
    EXPECT_FALSE(writer.AddSpectrum(std::vector<std::int32_t>(16, 0)));
    EXPECT_FALSE(writer.AddSpectrum(std::vector<std::int32_t>(18, 0)));
    std::vector<std::int32_t> negative(17, 5);
    negative[9] = -1;
    EXPECT_FALSE(writer.AddSpectrum(negative));
    EXPECT_TRUE(writer.AddSpectrum(std::vector<std::int32_t>(17, 5)));
    EXPECT_TRUE(writer.Close());
    // Closing a writer with no open file counts as success, so a caller may close twice.
    EXPECT_TRUE(writer.Close()); // nothing open

    SpectraFile file;
    ASSERT_TRUE(file.Open(PathOf(folder.File("d.spx"))));
    // The refused spectra must leave no trace: counting them would give more than 1, and taking
    // their values into the range would give a minimum of 0 or -1.
    EXPECT_EQ(file.GetCount(), 1);
    EXPECT_EQ(file.GetMinimum(), 5);
    EXPECT_EQ(file.GetMaximum(), 5);
}

// A write that fails halfway must leave the file that was there before untouched and no partial
// file beside it.
TEST(SpectraFile, FailedWriteKeepsTheOldFile)
{
    ScratchFolder folder;
    const std::string path = folder.File("full.spx");
    TempFolder::WriteBytes(path, "previous spectra");
    // A file size limit stands in for a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the writer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Just the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again. The 200 spectra cannot fit, however well they compress: their index alone needs
    // 800 bytes.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = true;
    {
        // The inner block ends the writer's life while the limit still holds. No ASSERT may stand
        // between here and the restoring calls, because its early return would leave the limit in
        // force for the tests that follow.
        SpectraFile::Writer writer;
        written = writer.Open(PathOf(path), kSmallMasses, kSmallResolutions, 8);
        std::mt19937 random(7);
        for (int i = 0; i < 200 && written; ++i)
        {
            std::vector<std::int32_t> spectrum(17);
            for (std::int32_t& value : spectrum)
                value = std::int32_t(random() % 100000);
            written = writer.AddSpectrum(spectrum);
        }
        // Close stands first so that it runs even after a failure; the other way round, && would
        // skip it.
        written = writer.Close() && written;
    }
    // Limit and handler are put back before the checks, so that reporting a failure is not hit by
    // the limit itself.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(TempFolder::ReadBytes(path), "previous spectra");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

// The block size asked for is rounded up to a power of two and kept within shifts 3 to 30: 9 needs
// 16, which is shift 4, and 100 needs 128, which is shift 7. The largest int would need 2^31 and
// is held at 30, the largest shift that a file may carry when opened.
TEST(SpectraFile, BlockSizeBecomesAPowerOfTwoOfAtLeastEight)
{
    ScratchFolder folder;
    const struct
    {
        int size;
        int shift;
    } cases[] = {{-3, 3},  {1, 3},     {8, 3},           {9, 4},
                 {100, 7}, {4096, 12}, {1000000000, 30}, {std::numeric_limits<int>::max(), 30}};
    for (const auto& c : cases)
    {
        SpectraFile::Writer writer;
        ASSERT_TRUE(
            writer.Open(PathOf(folder.File("s.spx")), kSmallMasses, kSmallResolutions, c.size));
        EXPECT_EQ(writer.GetShift(), c.shift) << c.size;
    }
}

// An offset above 4 GB is patched into a small file, which spares writing a large one. Cut to 32
// bits it would come back as 0x40.
TEST(SpectraFile, TagDirectoryOffsetKeepsAll64Bits)
{
    ScratchFolder folder;
    const std::string path = folder.File("run.spx");
    WriteSpectraFile(path, kSmallMasses, kSmallResolutions, 8, 2,
                     [](int, int n) { return std::vector<std::int32_t>(std::size_t(n), 3); });
    std::vector<std::uint8_t> bytes = ReadBytes(path);
    PutU64(bytes, 16, 0x0000000500000040ull);
    WriteBytes(path, bytes);
    // The format check accepts the file although the offset lies far behind its end; comparing
    // offsets with the file's size is left to Open.
    EXPECT_TRUE(MSFile::IsSpectraFile(PathOf(path)));
    NFile file(PathOf(path));
    ASSERT_TRUE(file.OpenExisting(NFile::kRead, false));
    std::uint64_t offset = 0;
    ASSERT_TRUE(SpectraFile::GetTagDirectoryOffset(file, offset));
    EXPECT_EQ(offset, 0x0000000500000040ull);

    WriteBytes(path, {0xBA, 0xDC, 1, 0});
    // A short foreign file and a missing one get the same plain false, without an exception.
    EXPECT_FALSE(MSFile::IsSpectraFile(PathOf(path)));
    EXPECT_FALSE(MSFile::IsSpectraFile(PathOf(folder.File("missing.spx"))));
}

namespace
{
// A sound file of 3 spectra of 17 bins in blocks of 8: header, description, records, index.
std::vector<std::uint8_t> SoundFile(const ScratchFolder& folder)
{
    // The seeds are fixed, so the bytes are the same in each run and the cuts and patches below
    // hit the same fields.
    const std::string path = folder.File("sound.spx");
    WriteSpectraFile(path, kSmallMasses, kSmallResolutions, 8, 3,
                     [](int i, int n)
                     { return SpectrumSamples::Make(Kind::Sparse, n, unsigned(i)); });
    return ReadBytes(path);
}

// What Open is expected to do with a damaged file. The two must not be mixed up: false tells a
// caller that this is nothing to open, an exception that something to open is broken.
enum class Outcome
{
    Refused, // Open answers false: no spectra file, or one without spectra
    Throws   // Open throws: a damaged spectra file
};

// One row of the damage table; apply changes a copy of the sound bytes in place and may resize it.
struct Damage
{
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> apply;
    Outcome outcome;
};

// Where the index starts, read from the header's 64-bit field at byte 8. From there on each
// spectrum has a 32-bit record size, so entry i lies at 4 * i: entry 2, the last of three, at + 8,
// and the end at + 12. The header field must still be intact when this is called.
std::size_t IndexOf(const std::vector<std::uint8_t>& bytes)
{
    return std::size_t(GetU64(bytes, 8));
}
} // namespace

TEST(SpectraFile, DamagedFilesFailCleanly)
{
    ScratchFolder folder;
    const std::vector<std::uint8_t> sound = SoundFile(folder);
    // These helpers return the edit as a function. Offsets and values are captured by copy,
    // because the helper's own parameters are gone when the edit runs.
    const auto cut = [](std::size_t n) { return [n](auto& b) { b.resize(n); }; };
    const auto u32 = [](std::size_t at, std::uint32_t v)
    { return [at, v](auto& b) { PutU32(b, at, v); }; };
    const auto u64 = [](std::size_t at, std::uint64_t v)
    { return [at, v](auto& b) { PutU64(b, at, v); }; };
    const auto byte = [](std::size_t at, std::uint8_t v)
    { return [at, v](auto& b) { b[at] = v; }; };
    // Field offsets used here: 8 index, 16 tag directory, 24 count, 28 shift, 32 octave bits, 36
    // bin offset, 40 bin count, 44 and 48 lowest and highest intensity, 52 first record. The
    // record sizes must add up exactly to the space between 52 and the index, so one byte more or
    // less in an entry is enough to throw. A count of 4 asks for 16 index bytes where 12 exist.
    const Damage damages[] = {
        {"Empty", cut(0), Outcome::Refused},
        {"CutInMagic", cut(1), Outcome::Refused},
        {"CutInHeader", cut(20), Outcome::Refused},
        {"CutAfterHeader", cut(24), Outcome::Throws},
        {"CutInDescription", cut(40), Outcome::Throws},
        {"CutAfterDescription", cut(52), Outcome::Throws},
        {"CutInRecords", cut(60), Outcome::Throws},
        {"CutInIndex", [](auto& b) { b.resize(IndexOf(b) + 6); }, Outcome::Throws},
        {"WrongMagic", byte(0, 0x5B), Outcome::Refused},
        {"Unfinished",
         [](auto& b)
         {
             // With both offsets at 0 the header is readable but points to no index, so the file
             // counts as damaged and not as foreign.
             PutU64(b, 8, 0);
             PutU64(b, 16, 0);
         },
         Outcome::Throws},
        {"ZeroCount", u32(24, 0), Outcome::Refused},
        {"NegativeCount", u32(24, 0xFFFFFFF0u), Outcome::Refused},
        {"CountBeyondIndex", u32(24, 4), Outcome::Throws},
        {"HugeCount", u32(24, 0x7FFFFFFF), Outcome::Throws},
        {"ShiftTooSmall", byte(28, 2), Outcome::Throws},
        {"ShiftTooLarge", byte(28, 31), Outcome::Throws},
        {"OctaveBitsTooMany", byte(32, 31), Outcome::Throws},
        {"BinOffsetOverflows", u32(36, 0x7FFFFFF0u), Outcome::Throws},
        {"ZeroBins", u32(40, 0), Outcome::Throws},
        {"TooManyBins", u32(40, 100000001), Outcome::Throws},
        {"NegativeBins", u32(40, 0x80000000u), Outcome::Throws},
        {"InvertedIntensities",
         [](auto& b)
         {
             // A lowest intensity of 9 above a highest of 8 is impossible for stored spectra.
             PutU32(b, 44, 9);
             PutU32(b, 48, 8);
         },
         Outcome::Throws},
        {"IndexInHeader", u64(8, 40), Outcome::Throws},
        {"IndexBeyondFile", u64(8, 100000), Outcome::Throws},
        {"IndexFarBeyond", u64(8, 0xFFFFFFFFFFFFFFF0ull), Outcome::Throws},
        {"IndexEarlier", [](auto& b) { PutU64(b, 8, IndexOf(b) - 1); }, Outcome::Throws},
        {"TagDirectoryBeforeIndexEnd", [](auto& b) { PutU64(b, 16, IndexOf(b) + 4); },
         Outcome::Throws},
        {"TagDirectoryBeyondFile", u64(16, 1ull << 40), Outcome::Throws},
        {"EmptyRecord", [](auto& b) { PutU32(b, IndexOf(b), 0); }, Outcome::Throws},
        {"RecordsTooLong", [](auto& b) { PutU32(b, IndexOf(b), GetU32(b, IndexOf(b)) + 1); },
         Outcome::Throws},
        {"RecordsTooShort",
         [](auto& b) { PutU32(b, IndexOf(b) + 8, GetU32(b, IndexOf(b) + 8) - 1); },
         Outcome::Throws},
        {"RecordRunsPastIndex", [](auto& b) { PutU32(b, IndexOf(b), 0xFFFFFFF0u); },
         Outcome::Throws},
    };
    const std::string path = folder.File("damaged.spx");
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.name);
        // Starting again from the sound bytes keeps the damages from adding up, so a failure
        // belongs to the one named in the trace.
        std::vector<std::uint8_t> bytes = sound;
        damage.apply(bytes);
        WriteBytes(path, bytes);
        SpectraFile file;
        if (damage.outcome == Outcome::Refused)
        {
            EXPECT_FALSE(file.Open(PathOf(path)));
            continue;
        }
        try
        {
            (void)file.Open(PathOf(path));
            // Reached whenever Open returns, even with false: for these files a refusal without an
            // exception is a failure too.
            ADD_FAILURE() << "opened";
        }
        catch (const NIOException& e)
        {
            // The message names the file.
            EXPECT_NE(std::string(e.what()).find("damaged.spx"), std::string::npos) << e.what();
        }
    }
    SpectraFile missing;
    EXPECT_FALSE(missing.Open(PathOf(folder.File("missing.spx"))));
}

// A record whose bits are damaged opens (the index is sound) and throws when read.
TEST(SpectraFile, DamagedRecordThrowsWhenRead)
{
    ScratchFolder folder;
    std::vector<std::uint8_t> bytes = SoundFile(folder);
    // The first record starts at byte 52 and k fills its five lowest bits; setting them all gives
    // 31, which the decoder rejects. Sizes and index stay correct, so Open has nothing to object
    // to.
    bytes[52] |= 0x1F; // the first record's k: 31
    const std::string path = folder.File("damaged.spx");
    WriteBytes(path, bytes);
    SpectraFile file;
    ASSERT_TRUE(file.Open(PathOf(path)));
    SpectraFile::Reader reader(file);
    NImage<int> image;
    // Spectra 1 and 2 are still readable, which shows that a region read decodes just the records
    // it needs. The same reader then throws as soon as spectrum 0 is included.
    EXPECT_TRUE(reader.ReadRegion({0, 16}, {1, 2}, QPoint(17, 2), image));
    EXPECT_THROW((void)reader.ReadRegion({0, 16}, {0, 2}, QPoint(17, 3), image), NIOException);
}

// Random bit flips anywhere in a file: opening and reading either work or fail through false or
// NIOException, never otherwise.
TEST(SpectraFile, FlippedBitsFailCleanly)
{
    ScratchFolder folder;
    const std::string source = folder.File("run.spx");
    // Six spectra, one of each kind, so the flips meet all the shapes of record that the samples
    // offer.
    WriteSpectraFile(source, {100.0, 400.0}, {0.0, 1e-3}, 64, 6,
                     [](int i, int n)
                     { return SpectrumSamples::Make(Kind(i % 6), n, unsigned(i)); });
    const std::vector<std::uint8_t> sound = ReadBytes(source);
    const std::string path = folder.File("flipped.spx");
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(12345);
    int failures = 0;
    for (int round = 0; round < 400; ++round)
    {
        std::vector<std::uint8_t> bytes = sound;
        const int flips = 1 + int(random() % 3);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] ^= std::uint8_t(1u << (random() % 8));
        WriteBytes(path, bytes);
        try
        {
            SpectraFile file;
            if (!file.Open(PathOf(path)))
            {
                // A refusal by Open and an exception from Open or a read both count as noticed
                // damage. A read that returns false does not.
                ++failures;
                continue;
            }
            SpectraFile::Reader reader(file);
            NImage<int> image;
            // Fine, reduced and single-pixel targets take the damaged records through different
            // levels of the decoder.
            for (const QPoint target : {QPoint(10000, 10), QPoint(50, 3), QPoint(1, 1)})
            {
                if (reader.ReadRegion({0, file.GetBinCount() - 1}, {0, file.GetCount() - 1}, target,
                                      image))
                {
                    // A flip may change the bin count or spectrum count that the file reports, so
                    // the exact size is unknown; the target remains the upper bound.
                    ASSERT_LE(image.GetWidth(), target.x);
                    ASSERT_LE(image.GetHeight(), target.y);
                }
            }
        }
        catch (const NIOException&)
        {
            ++failures;
        }
    }
    // Guards against a test that passes because nothing is checked: if damage went unnoticed in
    // nearly all of the 400 rounds, this would fail.
    EXPECT_GT(failures, 50);
}
