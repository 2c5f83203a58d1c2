#include "ImportFixtures.h"
#include "ImportRun.h"

#include "import/DataParser.h"
#include "import/ImportMessages.h"
#include "import/ParsedFileInformation.h"
#include "import/ReduceImageManager.h"
#include "import/TmpFileInMemory.h"
#include "msrun/NewMSRunFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace fixtures;

namespace
{
/// One image of three scans, each more than half the parser's write buffer, whose points are
/// floats but for a few: the headers are rewritten after their bytes have left the buffer.
class MixedPointsParser : public DataParser
{
public:
    bool Parse(const NFilePath& inputPath,
               const ParsedTmpFileManager::Parameters& parameters) override
    {
        if (!BeginSingleImage(inputPath))
            return false;
        std::vector<double> pairs;
        for (int scan = 0; scan < 3; ++scan)
        {
            ++GetImageHeaderRecord().scanCount;
            SetScanHeader(scan + 1, 2.5 * scan, 0);
            if (!WriteScanHeader(false))
                return false;
            pairs.clear();
            for (int i = 0; i < 40000; ++i)
            {
                pairs.push_back(300 + 0.25 * i);
                // Scan 1 holds values a float does not: 0.1 and what follows from it.
                pairs.push_back(scan == 1 && i % 1000 == 7 ? 0.1 * i : double(i % 97));
            }
            if (!StorePoints(pairs.data(), 20000, parameters) ||
                !StorePoints(pairs.data() + 40000, 20000, parameters))
                return false;
            // A mass below the floats' range and a zero with its sign, one by one.
            if (!StorePoint(1e-310, 1.0, parameters) || !StorePoint(301.0, -0.0, parameters))
                return false;
            if (!WriteScanHeader(true))
                return false;
        }
        return WriteImageHeader(true);
    }
};

/// The bytes a parse leaves: in memory when it holds them, else in the file.
struct MixedRun
{
    explicit MixedRun(std::size_t budget, bool withMemory = true) : memory(budget)
    {
        MixedPointsParser parser;
        if (withMemory)
            parser.SetMemory(&memory);
        ImportMessages messages;
        done = parser.Run(PathOf("/data/mixed.mzXML"), PathOf(folder / "parse.tmp"),
                          ParsedTmpFileManager::Parameters(0.05), messages);
        error = messages.GetImportError().GetText();
        fileBytes = TempFolder::ReadBytes(folder / "parse.tmp");
        std::string held(std::size_t(memory.GetSize()), '\0');
        const std::size_t read = memory.Read(
            0, {reinterpret_cast<std::uint8_t*>(held.data()), held.size()});
        EXPECT_EQ(read, held.size());
        memoryBytes = held;
    }

    TempFolder folder;
    TmpFileInMemory memory;
    bool done = false;
    std::string error;
    std::string fileBytes;
    std::string memoryBytes;
};

/// The MS image file built from the temporary file at path, or from memory when given.
std::string BuildImage(const std::string& path, const TmpFileInMemory* memory)
{
    TempFolder folder;
    ParsedFileInformation record;
    record.m_destinationFolder = PathOf(folder.Path());
    record.m_destinationName = "run.ims";
    ReduceImageManager builder(nullptr);
    builder.SetMakeMSRuns(false);
    builder.SetMemory(memory);
    EXPECT_TRUE(builder.BuildImages(record, PathOf(path), 0.05, 8, 7, {}))
        << record.m_messages.GetImportError().GetText();
    // Without its MS-Run the image waits in its file beside run.ims.
    if (builder.GetImages().size() != 1 || builder.GetImages()[0].file == nullptr)
        return "";
    return TempFolder::ReadBytes(builder.GetImages()[0].file->GetPath().GetText());
}
} // namespace

TEST(TmpFileInMemory, HoldsTheFileBytesOrWritesThemPastItsBudget)
{
    const MixedRun file(0, false);
    ASSERT_TRUE(file.done) << file.error;
    const TmpFile parsed = ReadTmpFile(file.folder / "parse.tmp");
    ASSERT_TRUE(parsed.complete);
    ASSERT_EQ(parsed.images.at(0).scans.size(), 3u);
    EXPECT_EQ(parsed.images[0].scans[1].points[7].second, 0.7000000000000001);
    EXPECT_TRUE(std::signbit(parsed.images[0].scans[2].points.back().second));

    const MixedRun held(std::size_t(64) << 20);
    ASSERT_TRUE(held.done) << held.error;
    EXPECT_TRUE(held.fileBytes.empty()) << "the file was written";
    EXPECT_TRUE(held.memoryBytes == file.fileBytes);

    // Full at the first flush, and after one flush with headers still to rewrite.
    for (const std::size_t budget : {std::size_t(0), std::size_t(1) << 20})
    {
        const MixedRun spilled(budget);
        ASSERT_TRUE(spilled.done) << spilled.error;
        EXPECT_EQ(spilled.memory.GetSize(), 0) << budget;
        EXPECT_TRUE(spilled.fileBytes == file.fileBytes) << budget;
    }

    // Reads that start and end anywhere, inside points too.
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> offset(0, file.fileBytes.size() - 1);
    std::uniform_int_distribution<std::size_t> length(1, 70000);
    for (int i = 0; i < 200; ++i)
    {
        const std::size_t from = offset(random);
        std::string part(length(random), '\0');
        const std::size_t read = held.memory.Read(
            std::int64_t(from), {reinterpret_cast<std::uint8_t*>(part.data()), part.size()});
        ASSERT_EQ(read, std::min(part.size(), file.fileBytes.size() - from)) << from;
        part.resize(read);
        ASSERT_TRUE(part == file.fileBytes.substr(from, read)) << from << " " << read;
    }
}

TEST(TmpFileInMemory, BuildsTheSameImageAsTheFile)
{
    const MixedRun file(0, false);
    const MixedRun held(std::size_t(64) << 20);
    ASSERT_TRUE(file.done && held.done);
    const std::string fromFile = BuildImage(file.folder / "parse.tmp", nullptr);
    ASSERT_FALSE(fromFile.empty());
    EXPECT_TRUE(BuildImage(held.folder / "no-such.tmp", &held.memory) == fromFile);
}

TEST(TmpFileInMemory, RefusesWritesOverPointsAndBytesOverItsBudget)
{
    TmpFileInMemory memory(100);
    // Eight bytes of header, then two points of zeros, which are kept as floats.
    std::vector<std::uint8_t> bytes(40, 0);
    std::fill(bytes.begin(), bytes.begin() + 8, std::uint8_t(7));
    const TmpFileInMemory::PointRun points{8, 32};
    ASSERT_TRUE(memory.Append(bytes, {&points, 1}));
    const std::uint8_t header[4] = {1, 2, 3, 4};
    EXPECT_TRUE(memory.WriteAt(2, header));
    EXPECT_FALSE(memory.WriteAt(6, header));
    EXPECT_FALSE(memory.WriteAt(38, header));
    EXPECT_FALSE(memory.Append(std::vector<std::uint8_t>(100), {}));
    EXPECT_EQ(memory.GetSize(), 40);
    std::vector<std::uint8_t> back(40);
    ASSERT_EQ(memory.Read(0, back), 40u);
    bytes[2] = 1, bytes[3] = 2, bytes[4] = 3, bytes[5] = 4;
    EXPECT_EQ(back, bytes);
}
