/*
 * Checks how a set of numbered texts is stored in, and read back from, three kinds of file: MS
 * image, spectra and TIFF. Helpers build each file in a TempFolder, byte by byte with Bytes or
 * through libtiff; Write and ReadBack then pass the texts through TagParts, WriteTagParts and
 * ReadTagParts. Results are compared with hand-written store bytes, with the original file, or
 * with what tiffinfo and tiffcmp report. Other tests damage, cut, size-limit or lock a file and
 * tell a refusal by exception from a quiet false. Tests that need the TIFF tools are skipped where
 * these are absent.
 */
#include "msrun/TagStore.h"

#include "base/NException.h"
#include "base/NExceptionManager.h"
#include "base/NFile.h"
#include "msrun/TiffStream.h"

#include "AssertionRecorder.h"
#include "FileSizeLimit.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
/// A fresh folder under $TMPDIR (default /tmp), removed with all it holds.
class TempFolder
{
public:
    // An unset or empty TMPDIR falls back to /tmp. A failure is recorded without stopping the
    // test, since a constructor cannot use the fatal gtest assertions.
    TempFolder()
    {
        const char* root = std::getenv("TMPDIR");
        m_path = std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-test-XXXXXX";
        // mkdtemp replaces the six X characters in the buffer it is given, so m_path holds the
        // real folder name afterwards.
        if (mkdtemp(m_path.data()) == nullptr)
            ADD_FAILURE() << "no temporary folder";
    }
    // Not copyable: two objects with one path would both remove the folder, the first while the
    // second still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        // The error_code overload keeps remove_all from throwing file system errors out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    [[nodiscard]] std::string operator/(const std::string& name) const
    {
        return m_path + "/" + name;
    }
    [[nodiscard]] std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives the entries in no defined order; sorting lets tests compare the
        // whole list with a fixed one.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_path;
};

NFilePath P(const std::string& path)
{
    return NFilePath(NFilePath::Empty(), NStr(path.c_str()));
}

// Replaces whatever the file held. The stream closes when the function returns, so the bytes are
// on hand for the next reader.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Reads unformatted characters, so zero bytes and white space survive. A file that cannot be
// opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Numbers laid out in one byte order, for hand-built files.
class Bytes
{
public:
    explicit Bytes(bool big = false) : m_big(big) {}

    // Keeps the low 8 bits. Like the other appending calls it returns the object itself, so that a
    // file reads as one chain of fields.
    Bytes& U8(unsigned value)
    {
        m_data.push_back(char(value & 0xFF));
        return *this;
    }
    Bytes& U16(unsigned value) { return Number(value, 2); }
    Bytes& U32(std::uint64_t value) { return Number(value, 4); }
    Bytes& U64(std::uint64_t value) { return Number(value, 8); }
    Bytes& Text(const std::string& text)
    {
        m_data += text;
        return *this;
    }
    Bytes& Fill(std::size_t size, char c)
    {
        m_data.append(size, c);
        return *this;
    }
    /// A 12-byte entry with a 32-bit value field.
    Bytes& Entry(unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value)
    {
        // A SHORT cannot go through this in big-endian order, because small values sit at the
        // front of the value field: Short(256, 4) must end in 00 04 00 00, whereas U32(4) would
        // write 00 00 00 04.
        return U16(tag).U16(type).U32(count).U32(value);
    }
    /// A 12-byte entry of one SHORT: the value and two zero bytes.
    Bytes& Short(unsigned tag, unsigned value) { return U16(tag).U16(3).U32(1).U16(value).U16(0); }

    [[nodiscard]] const std::string& Get() const { return m_data; }
    [[nodiscard]] std::size_t Size() const { return m_data.size(); }

private:
    // Emits width bytes, picking each by its shift. For U16(0xDCBA) the little-endian shifts are 0
    // and 8, giving BA DC; the big-endian ones are 8 and 0, giving DC BA. Bits of value above the
    // width are dropped.
    Bytes& Number(std::uint64_t value, int width)
    {
        for (int i = 0; i < width; ++i)
        {
            const int shift = m_big ? 8 * (width - 1 - i) : 8 * i;
            m_data.push_back(char((value >> shift) & 0xFF));
        }
        return *this;
    }

    bool m_big;
    std::string m_data;
};

// Stubs with just the header fields that locate the store, followed by data the store must
// never touch.
constexpr std::uint32_t kMsImageDirectory = 56;
constexpr std::uint64_t kSpectraDirectory = 64;

// The offset field sits at 2 + 10 = 12 and the 40 filler bytes end at 56, which is the default
// directory offset. The stub therefore stops exactly where its store would begin, as in a file
// that has no store yet.
std::string MsImageStub(std::uint32_t directory = kMsImageDirectory)
{
    return Bytes().U16(0xDCBA).Fill(10, 'h').U32(directory).Fill(40, 'I').Get();
}

// The 8-byte offset field sits at 2 + 14 = 16 and the filler runs from 24 to 64, so here too the
// default directory offset is the length of the stub.
std::string SpectraStub(std::uint64_t directory = kSpectraDirectory)
{
    return Bytes().U16(27994).Fill(14, 'h').U64(directory).Fill(40, 'S').Get();
}

/// A 4 x 4 gray TIFF whose first directory comes before its data: the StripOffsets array lies
/// after the directory and a private tag above 0x9000 ends it. 158 bytes: directory at 8 with 10
/// entries, link at 130, StripOffsets at 134, strips at 142 and 150.
std::string IfdFirstTiff(bool big)
{
    Bytes b(big);
    b.Text(big ? "MM" : "II").U16(42).U32(8);
    // The count at 8 is followed by ten entries from 10 to 130. Tests cut this range by position:
    // the first nine entries end at 10 + 9 * 12 = 118, and the private tag fills 118 to 130.
    b.U16(10);
    b.Short(256, 4).Short(257, 4).Short(258, 8).Short(259, 1).Short(262, 1);
    // Two LONG offsets take 8 bytes and do not fit in the value field, so the field holds 134, the
    // place of the array written after the link.
    b.Entry(273, 4, 2, 134);
    b.Short(277, 1).Short(278, 2);
    // Two SHORT byte counts fill the 4-byte value field exactly and are stored in the entry
    // itself. Each strip is 2 rows of 4 one-byte pixels, hence 8.
    b.U16(279).U16(3).U32(2).U16(8).U16(8);
    // The count of 3 covers "ab" and its terminator; the fourth byte pads the value field. The
    // explicit length 4 keeps the zeros, which a plain C string would lose.
    b.U16(50000).U16(2).U32(3).Text(std::string("ab\0\0", 4));
    b.U32(0);
    b.U32(142).U32(150);
    for (int i = 0; i < 16; ++i)
        b.U8(unsigned(i * 16));
    return b.Get();
}

/// A gray TIFF written by libtiff: strips of 2 rows, a description and a resolution, then the
/// directory; optionally a second page and an EXIF directory.
bool MakeLibtiffFile(const std::string& path, bool twoPages, bool exif)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr)
        return false;
    std::uint64_t exifOffset = 0;
    if (exif)
    {
        // The EXIF directory is written before any page because a page's EXIFIFD tag needs the
        // offset at which it landed.
        TIFFCreateEXIFDirectory(tiff);
        TIFFSetField(tiff, EXIFTAG_EXPOSURETIME, 0.5);
        TIFFSetField(tiff, EXIFTAG_DATETIMEORIGINAL, "2024:01:02 03:04:05");
        if (!TIFFWriteCustomDirectory(tiff, &exifOffset))
            return false;
        // Drops the EXIF fields and starts an ordinary image directory, so that the fields set
        // below belong to the first page.
        TIFFFreeDirectory(tiff);
        TIFFCreateDirectory(tiff);
    }
    bool done = true;
    for (int page = 0; page < (twoPages ? 2 : 1); ++page)
    {
        const int width = page == 0 ? 16 : 8;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 8);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 72.0);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 72.0);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, page == 0 ? "first page" : "second page");
        if (exif)
            TIFFSetField(tiff, TIFFTAG_EXIFIFD, exifOffset);
        std::vector<unsigned char> row(std::size_t(width), 0);
        for (int y = 0; y < 8; ++y)
        {
            for (int x = 0; x < width; ++x)
                row[std::size_t(x)] = (unsigned char)(x * 15 + y * 3 + page * 100);
            done = done && TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0) == 1;
        }
        // Ends the current page and leaves libtiff ready for the fields of the next one.
        done = done && TIFFWriteDirectory(tiff) == 1;
    }
    TIFFClose(tiff);
    return done;
}

// The exit code of a shell command, or -1 when it did not exit normally, for instance when a
// signal ended it. Callers compare with 0, so -1 counts as failure.
int Status(const std::string& command)
{
    const int result = std::system(command.c_str());
    return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
}

/// Standard output and error of a command.
std::string Output(const std::string& command)
{
    std::string out;
    // Error output joins the listing, so a new libtiff complaint about a rewritten file also shows
    // up as a difference in TiffListing.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Succeeds when the shell finds all three tools; the && chain makes a single missing one enough
// for a nonzero status.
bool HaveTiffTools()
{
    return Status("command -v tiffinfo >/dev/null && command -v tiffcmp >/dev/null && "
                  "command -v tiffcp >/dev/null") == 0;
}

/// tiffinfo's listing without what the store's entry adds or changes: the entry itself and the
/// offset of the first directory, which is now the extended copy.
std::string TiffListing(const std::string& path)
{
    std::istringstream lines(Output("tiffinfo '" + path + "'"));
    std::string kept;
    bool firstOffset = true;
    for (std::string line; std::getline(lines, line);)
    {
        // 36864 is 0x9000, the tag of the store's entry. Dropping every line with that number
        // removes the entry itself as well as any warning that names it.
        if (line.find("36864") != std::string::npos)
            continue;
        // The offset lines of later pages are kept, so a second page that moved would still show
        // as a difference.
        if (firstOffset && line.find("TIFF Directory at offset") != std::string::npos)
        {
            firstOffset = false;
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}

// The file layouts under test. The plain TIFF kinds are written by libtiff with the directory
// after the data; the IfdFirst kinds are hand-built with the directory before it.
enum class Container
{
    MsImage,
    Spectra,
    Tiff,
    TiffBigEndian,
    TiffTwoPages,
    TiffExif,
    TiffIfdFirst,
    TiffIfdFirstBigEndian
};

// Defined by exclusion, so an added container counts as a TIFF unless it is named here.
bool IsTiff(Container container)
{
    return container != Container::MsImage && container != Container::Spectra;
}

// Only the big-endian libtiff file depends on an external tool, as it is converted with tiffcp.
bool NeedsTools(Container container)
{
    return container == Container::TiffBigEndian;
}

/// Makes the container at path; false when it cannot be made here.
bool MakeContainer(Container container, const std::string& path)
{
    switch (container)
    {
    case Container::MsImage:
        WriteBytes(path, MsImageStub());
        return true;
    case Container::Spectra:
        WriteBytes(path, SpectraStub());
        return true;
    case Container::Tiff:
        return MakeLibtiffFile(path, false, false);
    case Container::TiffBigEndian:
        // Writes a little-endian file, converts it with tiffcp -B and checks that the result
        // starts with "MM". The order matters: the helper file must exist for the conversion and
        // must be gone afterwards, because tests compare the folder's whole list of names.
        return MakeLibtiffFile(path + ".le", false, false) &&
               Status("tiffcp -B '" + path + ".le' '" + path + "' >/dev/null 2>&1") == 0 &&
               std::filesystem::remove(path + ".le") && ReadBytes(path).substr(0, 2) == "MM";
    case Container::TiffTwoPages:
        return MakeLibtiffFile(path, true, false);
    case Container::TiffExif:
        return MakeLibtiffFile(path, false, true);
    case Container::TiffIfdFirst:
        WriteBytes(path, IfdFirstTiff(false));
        return true;
    case Container::TiffIfdFirstBigEndian:
        WriteBytes(path, IfdFirstTiff(true));
        return true;
    }
    return false;
}

// Makes a zero-terminated copy in an array from new char[]. Fill hands it to TagParts::Set and
// does not release it.
char* Dup(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

using Texts = std::vector<std::pair<int, std::string>>;

// Calls Set once for each pair in the list; slots that are not listed are left untouched.
void Fill(TagParts& parts, const Texts& texts)
{
    for (const auto& [slot, text] : texts)
        parts.Set(slot, Dup(text));
}

/// Every slot, from empty (stored with length 0) to a few hundred bytes, with 8-bit text.
Texts AllSlots(int round)
{
    Texts texts;
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
    {
        std::string text = "slot " + std::to_string(slot) + " round " + std::to_string(round);
        // The padding grows with slot and round: slot 28 gets 28 * 13 = 364 letters in round 1 and
        // 1092 in round 3. A higher round thus needs a larger store, and each slot has a text of
        // its own, so swapped slots are noticed.
        text.append(std::size_t(slot * 13 * round), char('a' + slot % 26));
        // Adds line breaks, quotes and bytes above 0x7F, which must come back unchanged.
        if (slot == 7)
            text += "\n<Gel Name=\"\xC3\xA9t\xC3\xA9\"/>\n";
        // An empty text has to read back as an absent slot; Expected applies the same rule.
        if (slot == 9)
            text.clear();
        texts.emplace_back(slot, text);
    }
    return texts;
}

/// The texts read back, slot by slot; an absent slot reads as "(none)".
std::vector<std::string> ReadBack(const std::string& path)
{
    TagParts parts;
    // A failed read is recorded but does not stop the test; slots without a text then show as
    // "(none)". A store without parts must still read as true.
    EXPECT_TRUE(ReadTagParts(parts, P(path)));
    std::vector<std::string> texts;
    for (int slot = 0; slot < TagParts::kSlotCount; ++slot)
        texts.emplace_back(parts.Get(slot) != nullptr ? parts.Get(slot) : "(none)");
    return texts;
}

// Builds the list that ReadBack should give: "(none)" for slots not listed and for empty texts,
// since an entry of length 0 reads as absent.
std::vector<std::string> Expected(const Texts& texts)
{
    std::vector<std::string> expected(TagParts::kSlotCount, "(none)");
    for (const auto& [slot, text] : texts)
        expected[std::size_t(slot)] = text.empty() ? "(none)" : text;
    return expected;
}

// Starts from a new TagParts, so a write carries just the given texts and nothing from an earlier
// store.
bool Write(const std::string& path, const Texts& texts)
{
    TagParts parts;
    Fill(parts, texts);
    return WriteTagParts(parts, P(path));
}

/// The message of the NException that reading path's store throws; empty when none is thrown.
std::string ReadFailure(const std::string& path)
{
    try
    {
        TagParts parts;
        (void)ReadTagParts(parts, P(path));
    }
    catch (const NException& e)
    {
        return e.what();
    }
    return std::string();
}

// The counterpart of ReadFailure for writing. A write that answers false without throwing also
// gives an empty message.
std::string WriteFailure(const std::string& path, const Texts& texts)
{
    try
    {
        (void)Write(path, texts);
    }
    catch (const NException& e)
    {
        return e.what();
    }
    return std::string();
}

// The store of slots 3 "ab" and 12 "xyz": entries (3, 7, 2, 26) and (12, 7, 3, 28), the texts
// from relative offset 26, the odd end 31 padded with one zero byte.
const Texts kExampleParts = {{3, "ab"}, {12, "xyz"}};
// The length is given because the bytes contain zeros. The literal is split before "abxyz" because
// a hex escape takes in all hex digits that follow: "\x00ab" in one piece would be read as a
// single escape.
const std::string kExampleLittle("\x02\x00"
                                 "\x03\x00\x07\x00\x02\x00\x00\x00\x1A\x00\x00\x00"
                                 "\x0C\x00\x07\x00\x03\x00\x00\x00\x1C\x00\x00\x00"
                                 "abxyz\x00",
                                 32);
// The same store with the numbers in big-endian order; the texts and the padding do not change.
const std::string kExampleBig("\x00\x02"
                              "\x00\x03\x00\x07\x00\x00\x00\x02\x00\x00\x00\x1A"
                              "\x00\x0C\x00\x07\x00\x00\x00\x03\x00\x00\x00\x1C"
                              "abxyz\x00",
                              32);
// No parts: a count of 0 and, the end 2 being even, two zero bytes.
const std::string kEmptyStore("\x00\x00\x00\x00", 4);

// The IFD-first TIFF (158 bytes) gets its 11-entry copy at 158 (138 bytes), the store after it.
constexpr std::int64_t kIfdFirstSize = 158;
// A count, eleven 12-byte entries and the 4-byte link to the next directory: 158 + 138 = 296.
constexpr std::int64_t kIfdFirstStore = 158 + 2 + 11 * 12 + 4;

} // namespace

// ---- The store's bytes

struct ExampleCase
{
    const char* name;
    Container container;
    Texts parts;
    std::int64_t directory;
    std::string store;
};

class TagStoreExample : public ::testing::TestWithParam<ExampleCase>
{
protected:
    TempFolder temp;
};

TEST_P(TagStoreExample, WritesTheStoreByteForByte)
{
    const ExampleCase& c = GetParam();
    const std::string path = temp / "run";
    ASSERT_TRUE(MakeContainer(c.container, path));
    const std::string before = ReadBytes(path);

    ASSERT_TRUE(Write(path, c.parts));

    const std::string after = ReadBytes(path);
    // The store must be the last thing in the file: 56 + 32 = 88 bytes for the MS image and 296 +
    // 32 = 328 for the TIFF. Stopping here on a mismatch also keeps the substr below within the
    // file.
    ASSERT_EQ(after.size(), std::size_t(c.directory) + c.store.size());
    EXPECT_EQ(after.substr(std::size_t(c.directory)), c.store);
    // A TIFF is left out because its header changes and a directory copy is inserted;
    // InsertsTheTiffEntryOnceAndRewritesInPlace checks those bytes.
    if (!IsTiff(c.container))
    {
        EXPECT_EQ(after.substr(0, std::size_t(c.directory)), before);
    }
    EXPECT_EQ(ReadBack(path), Expected(c.parts));
}

// The MS image and spectra stubs use little-endian stores, while a TIFF store follows the byte
// order of its file. The cases without parts show that an empty store is still written and still
// reads as true.
INSTANTIATE_TEST_SUITE_P(
    Stores, TagStoreExample,
    ::testing::Values(
        ExampleCase{"TwoSlotsInMsImage", Container::MsImage, kExampleParts, kMsImageDirectory,
                    kExampleLittle},
        ExampleCase{"TwoSlotsInSpectra", Container::Spectra, kExampleParts, kSpectraDirectory,
                    kExampleLittle},
        ExampleCase{"TwoSlotsInBigEndianTiff", Container::TiffIfdFirstBigEndian, kExampleParts,
                    kIfdFirstStore, kExampleBig},
        ExampleCase{"TwoSlotsInLittleEndianTiff", Container::TiffIfdFirst, kExampleParts,
                    kIfdFirstStore, kExampleLittle},
        ExampleCase{"NoPartsInMsImage", Container::MsImage, {}, kMsImageDirectory, kEmptyStore},
        ExampleCase{"NoPartsInBigEndianTiff",
                    Container::TiffIfdFirstBigEndian,
                    {},
                    kIfdFirstStore,
                    kEmptyStore}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Round trips through every kind of file

struct ContainerCase
{
    const char* name;
    Container container;
};

class TagStoreRoundTrip : public ::testing::TestWithParam<ContainerCase>
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so the fields below may stay unset.
        if (NeedsTools(GetParam().container) && !HaveTiffTools())
            GTEST_SKIP() << "the TIFF tools are not installed";
        path = temp / "run.img";
        ASSERT_TRUE(MakeContainer(GetParam().container, path));
        // Taken before the first write, for comparison with the file after several rewrites.
        original = ReadBytes(path);
    }

    TempFolder temp;
    std::string path;
    std::string original;
};

TEST_P(TagStoreRoundTrip, EverySlotRoundTrips)
{
    ASSERT_TRUE(Write(path, AllSlots(1)));

    EXPECT_EQ(ReadBack(path), Expected(AllSlots(1)));
}

TEST_P(TagStoreRoundTrip, RewritesWithFewerAndMoreParts)
{
    // Far smaller than the stores written before and after it, so the file goes through both a
    // shrinking and a growing rewrite.
    const Texts few = {{5, "contrast"}, {15, "axes"}, {28, "1"}};
    ASSERT_TRUE(Write(path, AllSlots(2)));
    ASSERT_TRUE(Write(path, few));
    EXPECT_EQ(ReadBack(path), Expected(few)) << "slots left out are not carried over";

    ASSERT_TRUE(Write(path, AllSlots(3)));
    EXPECT_EQ(ReadBack(path), Expected(AllSlots(3)));

    // Nothing before the store moved; a TIFF only had its first directory re-pointed.
    const std::string after = ReadBytes(path);
    // Guarantees that the prefix cut below has the full length of the original.
    ASSERT_GE(after.size(), original.size());
    std::string kept = after.substr(0, original.size());
    std::string expected = original;
    if (IsTiff(GetParam().container))
    {
        // Bytes 4 to 7 of a TIFF header hold the offset of the first directory, the one field that
        // may change. They are removed from both sides, and everything else in the original must
        // match.
        kept.erase(4, 4);
        expected.erase(4, 4);
    }
    else
    {
        const std::size_t directory = GetParam().container == Container::MsImage
                                          ? kMsImageDirectory
                                          : std::size_t(kSpectraDirectory);
        // Both stubs end at their directory offset, so this compares the whole original file.
        kept.resize(directory);
        expected.resize(directory);
    }
    EXPECT_TRUE(kept == expected);
    EXPECT_EQ(temp.Names(), std::vector<std::string>{"run.img"}) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(Files, TagStoreRoundTrip,
                         ::testing::Values(ContainerCase{"MsImage", Container::MsImage},
                                           ContainerCase{"Spectra", Container::Spectra},
                                           ContainerCase{"Tiff", Container::Tiff},
                                           ContainerCase{"TiffBigEndian", Container::TiffBigEndian},
                                           ContainerCase{"TiffTwoPages", Container::TiffTwoPages},
                                           ContainerCase{"TiffExif", Container::TiffExif},
                                           ContainerCase{"TiffIfdFirst", Container::TiffIfdFirst},
                                           ContainerCase{"TiffIfdFirstBigEndian",
                                                         Container::TiffIfdFirstBigEndian}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What the store does to a TIFF

class TagStoreTiff : public ::testing::TestWithParam<ContainerCase>
{
protected:
    TempFolder temp;
};

TEST_P(TagStoreTiff, KeepsEveryTagPageAndPixel)
{
    if (!HaveTiffTools())
        GTEST_SKIP() << "the TIFF tools are not installed";
    const std::string path = temp / "image.tif";
    const std::string reference = temp / "reference.tif";
    ASSERT_TRUE(MakeContainer(GetParam().container, path));
    std::filesystem::copy_file(path, reference);
    const std::string listing = TiffListing(reference);
    // If tiffinfo failed on both files, the two error texts might match; requiring a known line
    // makes the comparison below mean something.
    ASSERT_NE(listing.find("Image Width"), std::string::npos) << listing;

    // The first write adds the entry and a copy of the directory, the second finds them in place.
    // The image must come through both.
    ASSERT_TRUE(Write(path, AllSlots(1)));
    ASSERT_TRUE(Write(path, kExampleParts));

    EXPECT_EQ(TiffListing(path), listing);
    EXPECT_EQ(Status("tiffcmp '" + reference + "' '" + path + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(ReadBack(path), Expected(kExampleParts));
}

INSTANTIATE_TEST_SUITE_P(Files, TagStoreTiff,
                         ::testing::Values(ContainerCase{"OnePage", Container::Tiff},
                                           ContainerCase{"BigEndian", Container::TiffBigEndian},
                                           ContainerCase{"TwoPages", Container::TiffTwoPages},
                                           ContainerCase{"Exif", Container::TiffExif},
                                           ContainerCase{"IfdBeforeData", Container::TiffIfdFirst},
                                           ContainerCase{"IfdBeforeDataBigEndian",
                                                         Container::TiffIfdFirstBigEndian}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TagStore, InsertsTheTiffEntryOnceAndRewritesInPlace)
{
    for (const bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        TempFolder temp;
        const std::string path = temp / "image.tif";
        WriteBytes(path, IfdFirstTiff(big));
        TagParts none;
        // A TIFF without the entry reads as true with no parts, unlike an MS image or spectra stub
        // without a store, which reads as false.
        EXPECT_TRUE(ReadTagParts(none, P(path)));
        EXPECT_EQ(none.Count(), 0) << "a TIFF without the entry has an empty store";

        ASSERT_TRUE(Write(path, AllSlots(1)));
        const std::string first = ReadBytes(path);
        // The header points at the copy appended at the old end; the copy has 11 entries, the
        // store's entry (0x9000, UNDEFINED, 1, D) before the private tag 50000.
        const std::string header = Bytes(big).Text(big ? "MM" : "II").U16(42).U32(158).Get();
        EXPECT_EQ(first.substr(0, 8), header);
        EXPECT_EQ(first.substr(8, std::size_t(kIfdFirstSize - 8)), IfdFirstTiff(big).substr(8))
            << "the old directory and the data stay";
        const std::string copy = first.substr(std::size_t(kIfdFirstSize), 2 + 11 * 12 + 4);
        // The ten original entries, 120 bytes from offset 10, without their count and link.
        const std::string oldEntries = IfdFirstTiff(big).substr(10, 10 * 12);
        const std::string added = Bytes(big).Entry(0x9000, 7, 1, kIfdFirstStore).Get();
        // Entries are in ascending tag order: nine tags up to 279, then 0x9000 (36864), then
        // 50000. The new entry therefore goes in after 9 * 12 = 108 bytes, and the count rises
        // from 10 to 11.
        EXPECT_EQ(copy, Bytes(big).U16(11).Get() + oldEntries.substr(0, 9 * 12) + added +
                            oldEntries.substr(9 * 12) + Bytes(big).U32(0).Get());

        ASSERT_TRUE(Write(path, kExampleParts));
        const std::string second = ReadBytes(path);
        // The second write must leave the 296 bytes before the store as they are: no further
        // directory copy and no second entry.
        EXPECT_EQ(second.substr(0, std::size_t(kIfdFirstStore)),
                  first.substr(0, std::size_t(kIfdFirstStore)));
        // Compares the 32 bytes of the new store and nothing after them, so this check does not
        // say what follows the shorter store.
        EXPECT_EQ(second.substr(std::size_t(kIfdFirstStore), 32),
                  big ? kExampleBig : kExampleLittle);
    }
}

// ---- A locating entry that points into the image itself

namespace
{
/// Sets the value of the store's entry in the TIFF at path.
void PointStoreEntryAt(const std::string& path, std::uint32_t offset)
{
    // The fatal assertions here end this function, not the calling test. The file is closed before
    // returning so that the test can open it again by path.
    NFile file(P(path));
    ASSERT_TRUE(file.OpenExisting(NFile::kWrite, false));
    TiffStoreEntry entry;
    ASSERT_TRUE(FindTiffStoreEntry(file, true, entry));
    TiffStream stream(file, entry.order);
    // The value field follows the tag (2 bytes), type (2) and count (4), hence position + 8. The
    // stream uses the file's own byte order.
    ASSERT_TRUE(file.Seek(0, entry.position + 8) && stream.WriteLong(offset));
    ASSERT_TRUE(file.Close());
}

std::uint32_t StoreOffset(const std::string& path)
{
    NFile file(P(path));
    TiffStoreEntry entry;
    // A function that returns a value cannot use ASSERT_TRUE, so a failure is recorded and the
    // test goes on.
    EXPECT_TRUE(file.OpenExisting(NFile::kRead, false) && FindTiffStoreEntry(file, true, entry));
    return std::uint32_t(entry.directory);
}

/// Where libtiff finds the first strip of the first page, plus a few bytes.
std::uint32_t InsideFirstStrip(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tiff, nullptr);
    // Used on the two-page file, whose first strip holds 2 rows of 16 bytes; 3 bytes in is well
    // within those 32.
    const std::uint64_t offset = tiff != nullptr ? TIFFGetStrileOffset(tiff, 0) + 3 : 0;
    if (tiff != nullptr)
        TIFFClose(tiff);
    return std::uint32_t(offset);
}

std::uint32_t FirstDirectory(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(tiff, nullptr);
    // Right after opening, libtiff stands at the first directory. Once a store has been written,
    // that is the extended copy.
    const std::uint64_t offset = tiff != nullptr ? TIFFCurrentDirOffset(tiff) : 0;
    if (tiff != nullptr)
        TIFFClose(tiff);
    return std::uint32_t(offset);
}
} // namespace

TEST(TagStore, EntryAtTheOnlyDirectoryAppendsTheStore)
{
    // "II", 42, directory at 8 with one entry: 0x9000 UNDEFINED 1 whose value is 8 itself.
    TempFolder temp;
    const std::string path = temp / "crafted.tif";
    // Directory count at 8, entry at 10 with its value field at 18, link at 22 and one extra byte
    // at 26. A store written where the entry points would overwrite the very directory that
    // locates it.
    const std::string crafted =
        Bytes().Text("II").U16(42).U32(8).U16(1).Entry(0x9000, 7, 1, 8).U32(0).U8(0).Get();
    ASSERT_EQ(crafted.size(), 27u);
    WriteBytes(path, crafted);

    ASSERT_TRUE(Write(path, AllSlots(1)));
    std::string written = ReadBytes(path);
    // The entry exists already, so no directory copy is made: the 4 bytes of its value field are
    // the one change within the original 27.
    EXPECT_EQ(written.substr(0, 18), crafted.substr(0, 18));
    EXPECT_EQ(written.substr(18, 4), Bytes().U32(27).Get()) << "the store goes to the old end";
    EXPECT_EQ(written.substr(22, 5), crafted.substr(22));
    EXPECT_EQ(ReadBack(path), Expected(AllSlots(1)));

    ASSERT_TRUE(Write(path, kExampleParts));
    written = ReadBytes(path);
    EXPECT_EQ(written.substr(18, 4), Bytes().U32(27).Get()) << "then it is rewritten there";
    EXPECT_EQ(written.substr(27, 32), kExampleLittle);
    EXPECT_EQ(ReadBack(path), Expected(kExampleParts));
}

TEST(TagStore, EntryOfAnotherTypeBecomesTheLocatingEntry)
{
    // A character entry stores at most its count of bytes, a SHORT 16 bits: written back as they
    // were, neither could say where the store went.
    struct EntryCase
    {
        const char* name;
        unsigned type;
        std::uint32_t count;
        std::uint32_t value;
    };
    // The last case claims three LONGs, 12 bytes, at offset 8, which is where the directory itself
    // lies.
    for (const EntryCase& c : {EntryCase{"AsciiOfNoCharacter", 2, 0, 0},
                               EntryCase{"AsciiOfTwoCharacters", 2, 2, 0},
                               EntryCase{"OneShort", 3, 1, 0},
                               EntryCase{"LongsOverTheDirectory", 4, 3, 8}})
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const std::string path = temp / "crafted.tif";
        const std::string crafted = Bytes()
                                        .Text("II")
                                        .U16(42)
                                        .U32(8)
                                        .U16(1)
                                        .Entry(0x9000, c.type, c.count, c.value)
                                        .U32(0)
                                        .U8(0)
                                        .Get();
        WriteBytes(path, crafted);
        ASSERT_TRUE(Write(path, kExampleParts));
        const std::string written = ReadBytes(path);
        // The whole entry is replaced, type and count included, and not just its value: UNDEFINED,
        // count 1, pointing at 27, the old end of the file.
        EXPECT_EQ(written.substr(10, 12), Bytes().Entry(0x9000, 7, 1, 27).Get());
        EXPECT_EQ(written.substr(22, 5), crafted.substr(22));
        EXPECT_EQ(ReadBack(path), Expected(kExampleParts));
    }
}

TEST(TagStore, EntryIntoTheImageKeepsTheImageWhole)
{
    if (!HaveTiffTools())
        GTEST_SKIP() << "the TIFF tools are not installed";
    // Each target is a function because its offset is known only after the first write has added
    // the directory copy.
    const std::pair<const char*, std::uint32_t (*)(const std::string&)> targets[] = {
        {"InsideTheFirstStrip", InsideFirstStrip},
        {"AtTheFirstDirectory", FirstDirectory},
    };
    for (const auto& [name, target] : targets)
    {
        SCOPED_TRACE(name);
        TempFolder temp;
        const std::string path = temp / "image.tif";
        const std::string reference = temp / "reference.tif";
        ASSERT_TRUE(MakeContainer(Container::TiffTwoPages, path));
        ASSERT_TRUE(Write(path, AllSlots(1)));
        // The reference already holds a valid store, so the later comparisons show just what the
        // redirected entry causes.
        std::filesystem::copy_file(path, reference);
        const std::string listing = TiffListing(reference);
        // Redirecting the entry does not change the length, so this is where an appended store
        // must begin.
        const std::uint32_t size = std::uint32_t(ReadBytes(path).size());
        PointStoreEntryAt(path, target(path));

        ASSERT_TRUE(Write(path, kExampleParts));
        EXPECT_EQ(TiffListing(path), listing);
        EXPECT_EQ(Status("tiffcmp '" + reference + "' '" + path + "' >/dev/null 2>&1"), 0);
        EXPECT_EQ(ReadBack(path), Expected(kExampleParts));
        EXPECT_EQ(StoreOffset(path), size) << "appended at the end";

        // The appended store is the program's own: the next write stays in place.
        ASSERT_TRUE(Write(path, AllSlots(2)));
        EXPECT_EQ(StoreOffset(path), size);
        EXPECT_EQ(ReadBack(path), Expected(AllSlots(2)));
        EXPECT_EQ(Status("tiffcmp '" + reference + "' '" + path + "' >/dev/null 2>&1"), 0);
    }
}

// ---- Offsets past 4 GiB

TEST(TagStore, UsesTheFullSpectraOffset)
{
    TempFolder temp;
    const std::string path = temp / "big.spectra";
    // The low 32 bits of the offset name spectra data that must stay as they are.
    constexpr std::uint64_t kDirectory = (std::uint64_t(1) << 32) + 256;
    const std::string data(64, 'S');
    // The header takes 24 bytes, and 232 bytes of filler bring the data to offset 256 exactly.
    WriteBytes(path,
               Bytes().U16(27994).Fill(14, 'h').U64(kDirectory).Fill(256 - 24, 'x').Get() + data);
    std::error_code error;
    // Extends the file up to the directory offset, so the store belongs at its very end. Where the
    // file system supports it, the gap takes up no disk space.
    std::filesystem::resize_file(path, kDirectory, error);
    if (error)
        GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();

    ASSERT_TRUE(Write(path, kExampleParts));

    EXPECT_EQ(std::filesystem::file_size(path), kDirectory + 32);
    std::ifstream in(path, std::ios::binary);
    std::string low(64, 0);
    in.seekg(256);
    in.read(low.data(), 64);
    EXPECT_EQ(low, data);
    std::string store(32, 0);
    in.seekg(std::streamoff(kDirectory));
    in.read(store.data(), 32);
    EXPECT_EQ(store, kExampleLittle);
    EXPECT_EQ(ReadBack(path), Expected(kExampleParts));
}

// ---- Damaged files

struct DamageCase
{
    const char* name;
    std::string bytes;
    const char* reason; // part of the message
    bool writeThrows;   // also refused on writing, the file left as it is
};

class TagStoreDamaged : public ::testing::TestWithParam<DamageCase>
{
protected:
    TempFolder temp;
};

TEST_P(TagStoreDamaged, ThrowsNamingTheFileAndTheFault)
{
    const DamageCase& c = GetParam();
    const std::string path = temp / "damaged.img";
    WriteBytes(path, c.bytes);

    const std::string message = ReadFailure(path);
    EXPECT_NE(message.find("Cannot read the tag store of the file '" + path + "'"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;

    if (c.writeThrows)
    {
        const std::string written = WriteFailure(path, kExampleParts);
        EXPECT_NE(written.find("Cannot write the tag store into the file '" + path + "'"),
                  std::string::npos)
            << written;
        EXPECT_NE(written.find(c.reason), std::string::npos) << written;
        // A refused write must leave the bytes as they were and, by the next check, no other file
        // in the folder.
        EXPECT_TRUE(ReadBytes(path) == c.bytes);
        EXPECT_EQ(temp.Names(), std::vector<std::string>{"damaged.img"});
    }
}

namespace
{
/// An MS image stub whose store holds the directory bytes given.
std::string MsImageWith(const Bytes& store)
{
    return MsImageStub() + store.Get();
}

std::string IfdFirstTiffWithStore(std::uint32_t value)
{
    // The entry goes into a copy of the directory with 11 entries, appended at 158.
    std::string tiff = IfdFirstTiff(false);
    // Nine entries from offset 10, the store's entry, then the tenth from 118, so that the tags
    // stay in order. The example store follows the 138-byte copy at 296; passing 296 makes a valid
    // file, other values a misleading one.
    Bytes copy;
    copy.U16(11);
    copy.Text(tiff.substr(10, 9 * 12)).Entry(0x9000, 7, 1, value).Text(tiff.substr(118, 12));
    copy.U32(0);
    tiff.replace(4, 4, Bytes().U32(158).Get());
    return tiff + copy.Get() + kExampleLittle;
}

std::string BigTiff()
{
    // A BigTIFF header: version 43, 8-byte offsets; its directory at 16 holds no entries.
    return Bytes().Text("II").U16(43).U16(8).U16(0).U64(16).U64(0).U64(0).Get();
}
} // namespace

// Damage to the header or to the offset of the store is refused on writing too; damage inside an
// MS image store is tested on reading alone. PartPastTheEnd is one byte short: 56 + 14 = 70, plus
// 3 is 73, in a file of 56 + 14 + 2 = 72 bytes. In PartOffsetWrapsIn32Bits the sum 56 + 0xFFFFFFF0
// wraps to 40, and its 32 bytes would end at 72 of 110, so 32-bit arithmetic would miss the fault.
INSTANTIATE_TEST_SUITE_P(
    Files, TagStoreDamaged,
    ::testing::Values(
        DamageCase{"MsImageHeaderCut", MsImageStub().substr(0, 12), "MS image header is cut short",
                   true},
        DamageCase{"SpectraHeaderCut", SpectraStub().substr(0, 20), "spectra header is cut short",
                   true},
        DamageCase{"DirectoryPastTheEnd", MsImageStub(1000), "offset 1000", true},
        DamageCase{"DirectoryInsideTheHeader",
                   MsImageWith(Bytes().U16(0)).replace(12, 4, Bytes().U32(4).Get()),
                   "lies inside its header", true},
        DamageCase{"SpectraOffsetOfAllOnes", SpectraStub(~std::uint64_t(0)), "past the end", true},
        // The low 32 bits name a valid store: only the full offset shows the fault.
        DamageCase{"SpectraOffsetPast4GiB",
                   SpectraStub((std::uint64_t(1) << 32) + kSpectraDirectory) + kExampleLittle,
                   "offset 4294967360", true},
        DamageCase{"EntriesCut", MsImageWith(Bytes().U16(3).Entry(5, 7, 0, 0)),
                   "3 entries of its tag directory at offset 56 run past the end", false},
        DamageCase{"PartCountOfAllOnes",
                   MsImageWith(Bytes().U16(1).Entry(5, 7, 0xFFFFFFFF, 14).Text("ab")), "part 5",
                   false},
        DamageCase{"PartPastTheEnd", MsImageWith(Bytes().U16(1).Entry(5, 7, 3, 14).Text("ab")),
                   "part 5 (3 bytes at offset 70) runs past the end of the file (72 bytes)", false},
        // 56 + 0xFFFFFFF0 + 0x20 wraps in 32 bits to a place inside the file.
        DamageCase{"PartOffsetWrapsIn32Bits",
                   MsImageWith(Bytes().U16(1).Entry(5, 7, 0x20, 0xFFFFFFF0).Fill(40, 'x')),
                   "part 5", false},
        DamageCase{"TiffHeaderCut", std::string("II\x2A\x00\x08\x00", 6),
                   "TIFF header is cut short", true},
        DamageCase{"TiffDirectoryPastTheEnd",
                   IfdFirstTiff(false).replace(4, 4, Bytes().U32(5000).Get()),
                   "first TIFF directory at offset 5000", true},
        DamageCase{"TiffDirectoryCountOfAllOnes",
                   IfdFirstTiff(false).replace(8, 2, Bytes().U16(0xFFFF).Get()),
                   "65535 entries of its first TIFF directory", true},
        DamageCase{"TiffStorePastTheEnd", IfdFirstTiffWithStore(100000), "offset 100000", true},
        DamageCase{"BigTiff", BigTiff(), "", true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace
{
/// Neither the directory nor the parts of path's store read, no part is given and nothing throws.
void ExpectStoreReadsAsFalse(const std::string& path)
{
    // Comes first to show that reading does not throw; the checks below then show that it answers
    // false.
    EXPECT_EQ(ReadFailure(path), "");
    NFile file(P(path));
    ASSERT_TRUE(file.OpenExisting(NFile::kRead, false));
    TagSlots slots;
    EXPECT_FALSE(ReadTagDirectory(file, slots));
    (void)file.Close();
    TagParts parts;
    EXPECT_FALSE(ReadTagParts(parts, P(path)));
    EXPECT_EQ(parts.Count(), 0);
}
} // namespace

// A file of none of the three kinds holds no store: reading it answers false, writing into it
// is refused naming the fault, and the file stays as it is.
TEST(TagStore, AFileOfNoKnownKindReadsAsFalseAndIsNotWritten)
{
    // Unlike a stub without a store, these files offer no place for one, so the write throws
    // instead of creating it.
    const std::pair<const char*, std::string> files[] = {
        {"Empty", ""},
        {"UnknownMagic", "PK\x03\x04 not a run file at all"},
    };
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        TempFolder temp;
        const std::string path = temp / "other.img";
        WriteBytes(path, bytes);
        ExpectStoreReadsAsFalse(path);
        const std::string written = WriteFailure(path, kExampleParts);
        EXPECT_NE(written.find("Cannot write the tag store into the file '" + path + "'"),
                  std::string::npos)
            << written;
        EXPECT_NE(written.find("neither an MS image file, a spectra file nor a TIFF file"),
                  std::string::npos)
            << written;
        EXPECT_TRUE(ReadBytes(path) == bytes);
        EXPECT_EQ(temp.Names(), std::vector<std::string>{"other.img"});
    }
}

// Stores that read as missing: the read answers false and throws nothing.
TEST(TagStore, StoreNeverWrittenOrOverfullReadsAsFalse)
{
    // The stubs end where their store would begin, which counts as missing and not as damage. The
    // 101 entries would all fit in their file, so the limit of 100 alone explains the answer. The
    // count of 65535 has no entries behind it, yet nothing is thrown: the limit takes precedence
    // over the check that the entries fit.
    const std::pair<const char*, std::string> files[] = {
        {"StoreNeverWritten", MsImageStub()},
        {"SpectraStoreNeverWritten", SpectraStub()},
        {"CountAbove100", MsImageWith(Bytes().U16(101).Fill(101 * 12 + 2, 0))},
        {"CountOfAllOnes", MsImageWith(Bytes().U16(0xFFFF))},
        {"TiffStoreCountAbove100",
         IfdFirstTiffWithStore(296).replace(296, 2, Bytes().U16(200).Get())},
    };
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        TempFolder temp;
        const std::string path = temp / "run";
        WriteBytes(path, bytes);
        ExpectStoreReadsAsFalse(path);

        // Writing makes a store that reads.
        ASSERT_TRUE(Write(path, kExampleParts));
        EXPECT_EQ(ReadBack(path), Expected(kExampleParts));
    }
}

TEST(TagStore, EveryCutOfAStoredFileIsRefused)
{
    struct Stored
    {
        const char* name;
        Container container;
    };
    for (const Stored& s :
         {Stored{"MsImage", Container::MsImage}, Stored{"Spectra", Container::Spectra},
          Stored{"Tiff", Container::TiffIfdFirst},
          Stored{"TiffBigEndian", Container::TiffIfdFirstBigEndian}})
    {
        SCOPED_TRACE(s.name);
        TempFolder temp;
        const std::string path = temp / "run";
        ASSERT_TRUE(MakeContainer(s.container, path));
        ASSERT_TRUE(Write(path, kExampleParts));
        const std::string whole = ReadBytes(path);
        // Everything up to the last text is needed; only the padding may go.
        for (std::size_t length = 0; length + 1 < whole.size(); ++length)
        {
            SCOPED_TRACE("cut at " + std::to_string(length));
            WriteBytes(path, whole.substr(0, length));
            // Cut where the store begins, the file looks as if it never had one.
            const std::string message = ReadFailure(path);
            // Both ways of refusing are accepted, an exception that names the file or a plain
            // false. A read that succeeded would fail the test.
            if (message.empty())
            {
                TagParts parts;
                EXPECT_FALSE(ReadTagParts(parts, P(path)));
            }
            else
                EXPECT_NE(message.find("Cannot read the tag store of the file"),
                          std::string::npos)
                    << message;
        }
        // Losing the padding byte alone does no harm, because no entry covers it.
        WriteBytes(path, whole.substr(0, whole.size() - 1));
        EXPECT_EQ(ReadBack(path), Expected(kExampleParts));
    }
}

// ---- Directories that read

struct DirectoryCase
{
    const char* name;
    Bytes store; // at the directory offset of the MS image stub
    Texts expected;
};

class TagStoreDirectory : public ::testing::TestWithParam<DirectoryCase>
{
protected:
    TempFolder temp;
};

TEST_P(TagStoreDirectory, ReadsTheEntriesItKeeps)
{
    const std::string path = temp / "run.img";
    // The bytes go into the file as they are, without WriteTagParts, so the reader also meets
    // directories that the writer would not produce.
    WriteBytes(path, MsImageWith(GetParam().store));

    EXPECT_EQ(ReadBack(path), Expected(GetParam().expected));
}

namespace
{
// The largest directory accepted. Its first 99 entries name slot 40, outside the table; the last
// one gives slot 20 two bytes at 2 + 100 * 12 = 1202, right after the entries. Reading must go
// through all hundred to find it.
Bytes HundredEntries()
{
    Bytes b;
    b.U16(100);
    for (int i = 0; i < 99; ++i)
        b.Entry(40, 7, 0, 0);
    b.Entry(20, 7, 2, 2 + 100 * 12);
    return b.Text("ok").U8(0);
}
} // namespace

// With two entries the texts start at 2 + 2 * 12 = 26, with one at 14. In SlotsFrom29Ignored the
// text "zz" of slot 29 is skipped and slot 5 still finds "ab" at 28. In the SHORT case, reading
// the whole field would give 0xFFFF000E instead of 14, far past the end.
INSTANTIATE_TEST_SUITE_P(
    Stores, TagStoreDirectory,
    ::testing::Values(
        DirectoryCase{"HundredEntries", HundredEntries(), {{20, "ok"}}},
        DirectoryCase{"SlotsFrom29Ignored",
                      Bytes().U16(2).Entry(29, 7, 2, 26).Entry(5, 7, 2, 28).Text("zzab").U16(0),
                      {{5, "ab"}}},
        DirectoryCase{"LengthZeroReadsAbsent",
                      Bytes().U16(2).Entry(7, 7, 0, 26).Entry(8, 7, 1, 26).Text("1").U8(0),
                      {{8, "1"}}},
        DirectoryCase{"LaterEntryForASlotWins",
                      Bytes().U16(2).Entry(4, 7, 2, 26).Entry(4, 7, 3, 28).Text("aabbb").U8(0),
                      {{4, "bbb"}}},
        // A SHORT of count 1 carries 16 bits: the two bytes after them are not part of it.
        DirectoryCase{"ShortValueIgnoresItsLastBytes",
                      Bytes().U16(1).U16(6).U16(3).U32(1).U16(14).U16(0xFFFF).Text("q").U8(0),
                      {{6, "q"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TagStore, PartCutAfterTheDirectoryWasReadGivesNull)
{
    TempFolder temp;
    const std::string path = temp / "run.img";
    WriteBytes(path, MsImageStub());
    ASSERT_TRUE(Write(path, kExampleParts));
    NFile file(P(path));
    ASSERT_TRUE(file.OpenExisting(NFile::kRead, false));
    TagSlots slots;
    ASSERT_TRUE(ReadTagDirectory(file, slots));
    // A slot entry holds the length of the text and its offset in the file, 56 + 28 = 84 here, no
    // longer relative to the directory. A length of -1 marks a slot without an entry.
    EXPECT_EQ(slots[12].length, 3);
    EXPECT_EQ(slots[12].offset, std::int64_t(kMsImageDirectory) + 28);
    EXPECT_EQ(slots[0].length, -1);

    // Shortens the file to 85 bytes after its directory was read. Slot 3 lies at 82 and 83 and is
    // still whole; slot 12 starts at 84 and has one of its three bytes left.
    std::filesystem::resize_file(path, kMsImageDirectory + 29);

    EXPECT_NE(ReadTagPart(file, slots, 3), nullptr);
    EXPECT_EQ(ReadTagPart(file, slots, 12), nullptr);
}

// ---- Failed writes

TEST(TagStore, FailedWriteKeepsTheOldStore)
{
    // The old store takes roughly 6,000 bytes, so a 20,000-byte part cannot fit within the 100
    // bytes of growth allowed below.
    const Texts bigger = {{5, std::string(20000, 'c')}, {12, "properties"}};
    for (const Container container :
         {Container::MsImage, Container::Spectra, Container::TiffIfdFirst})
    {
        // With exception reporting on, the failed write throws instead of answering false.
        for (const bool raise : {false, true})
        {
            // The container shows as its enumerator value, so "6 quiet" stands for TiffIfdFirst
            // without exceptions.
            SCOPED_TRACE(std::to_string(int(container)) + (raise ? " throwing" : " quiet"));
            TempFolder temp;
            const std::string path = temp / "run";
            ASSERT_TRUE(MakeContainer(container, path));
            ASSERT_TRUE(Write(path, AllSlots(1)));
            const std::string before = ReadBytes(path);

            // Starts as true and keeps that value when Write throws, which is why the check below
            // looks at it in the quiet case alone.
            bool written = true;
            bool thrown = false;
            {
                // Both objects live for this block, so the checks after it run once they are gone.
                const NExceptionManager reporting(raise);
                const FileSizeLimit limit(before.size() + 100);
                try
                {
                    written = Write(path, bigger);
                }
                catch (const NIOException&)
                {
                    thrown = true;
                }
            }

            EXPECT_EQ(thrown, raise);
            EXPECT_TRUE(raise || !written);
            // The failure has to leave the file as it was, byte for byte, and not merely with a
            // store that still reads.
            EXPECT_TRUE(ReadBytes(path) == before);
            EXPECT_EQ(ReadBack(path), Expected(AllSlots(1)));
            EXPECT_EQ(temp.Names(), std::vector<std::string>{"run"});
        }
    }
}

// Neither reading nor writing may create the file; the folder must still be empty at the end.
TEST(TagStore, MissingFileFailsWithoutThrowing)
{
    TempFolder temp;
    TagParts parts;
    EXPECT_FALSE(ReadTagParts(parts, P(temp / "missing.img")));
    EXPECT_FALSE(Write(temp / "missing.img", kExampleParts));
    EXPECT_TRUE(temp.Names().empty());
}

TEST(TagStore, ReadOnlyTiffIsNotReplaced)
{
    TempFolder temp;
    const std::string path = temp / "locked.tif";
    WriteBytes(path, IfdFirstTiff(false));
    // The folder itself stays writable, so putting a new file in place of the old one would still
    // be possible. The write has to respect the permissions of the file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // Some users, such as root, may write regardless of the permission bits, and the test would
    // then prove nothing.
    if (access(path.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_FALSE(Write(path, kExampleParts)) << "a file we may not write is not replaced";
    EXPECT_EQ(ReadBytes(path), IfdFirstTiff(false));
}

TEST(TagStore, TiffTypeSizeCountsTheBytesOfEachFieldType)
{
    // BYTE ASCII SHORT LONG RATIONAL SBYTE UNDEFINED SSHORT SLONG SRATIONAL FLOAT DOUBLE
    const int sizes[] = {1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    for (int type = 1; type <= 12; ++type)
    {
        SCOPED_TRACE(type);
        // The second argument is a count of values: type 5 (RATIONAL) takes 8 bytes each, so 3 of
        // them give 24.
        EXPECT_EQ(TiffTypeSize(type, 3), 3 * sizes[type - 1]);
    }
    // Types outside 1 to 12 have size 0, whatever the count.
    EXPECT_EQ(TiffTypeSize(0, 3), 0);
    EXPECT_EQ(TiffTypeSize(13, 3), 0);
}

// A slot outside the table is a broken caller contract: reported, and the text is not kept.
TEST(TagParts, ASlotOutsideTheTableIsReported)
{
    const AssertionRecorder assertions;
    TagParts parts;
    // The nearest invalid values on either side of the table, whose slots run from 0 to kSlotCount
    // - 1.
    for (const int slot : {-1, TagParts::kSlotCount})
    {
        SCOPED_TRACE(slot);
        EXPECT_THROW((void)parts.Set(slot, new char[1]{}), QAssertException);
        EXPECT_EQ(AssertionRecorder::Last().file, "msrun/TagParts.cpp");
    }
    // One report for each bad slot, and by the next check neither text was stored.
    EXPECT_EQ(AssertionRecorder::Last().count, 2);
    EXPECT_EQ(parts.Count(), 0);
}
