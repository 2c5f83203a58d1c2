// The detectors give the same peaks, in the same order, however the rows of the run are read:
// on one or more threads, with or without the row index and the decoded-row cache, in bands or
// whole, and again on a second pass.
#include "DetectionRuns.h"
#include "SyntheticMSRun.h"
#include "TempFolder.h"
#include "detection/PeakDetector1.h"
#include "detection/PeakDetector2.h"
#include "detection/RowExtractManager.h"
#include "msrun/DecodedRowCache.h"
#include "msrun/MSImageFile.h"
#include "prefs/MSDetectionParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

using namespace detection_test;

namespace
{
constexpr int kWidth = 3000;
constexpr int kHeight = 600;

/// The benchmarks' synthetic run, small, as an MS-Run with an m/z axis.
Ptr<Gel> OpenSyntheticRun(const TempFolder& temp)
{
    std::vector<std::uint16_t> raw;
    WriteSyntheticMSRun(temp / "written.ims", kWidth, kHeight, &raw);
    Image image(std::size_t{kHeight}, Row(std::size_t{kWidth}));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            image[std::size_t(y)][std::size_t(x)] = raw[std::size_t(y) * kWidth + std::size_t(x)];
    return OpenRun(temp / "run.ims", image);
}

/// The peaks in their order, one line each; deletes them.
std::vector<std::string> TakeLines(NDynamicArray<BaseSpot*>& peaks)
{
    std::vector<std::string> lines;
    for (BaseSpot* peak : peaks)
    {
        const QRect& box = peak->GetBounds();
        std::ostringstream text;
        text << peak->GetX() << "," << peak->GetY() << " " << box.left << "," << box.top << "-"
             << box.right << "," << box.bottom << " " << peak->GetValues().Get(0) << " "
             << peak->GetValues().Get(1);
        lines.push_back(text.str());
        delete peak;
    }
    peaks.RemoveLast(peaks.GetCount());
    return lines;
}

/// Sets how the run's rows are read while it lives, and puts the defaults back.
class ReadSetup
{
public:
    ReadSetup(int threads, bool index, std::size_t cacheBytes)
    {
        MSImageFile::ReaderInfo::SetReadThreads(threads);
        MSImageFile::SetRowIndexEnabled(index);
        DecodedRowCache::Get().SetBudget(cacheBytes);
    }
    ReadSetup(const ReadSetup&) = delete;
    ReadSetup& operator=(const ReadSetup&) = delete;
    ~ReadSetup()
    {
        MSImageFile::ReaderInfo::SetReadThreads(0);
        MSImageFile::SetRowIndexEnabled(true);
        DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
    }
};

struct ReadCase
{
    int threads;
    bool index;
    std::size_t cacheBytes;
};

/// Thread counts 1 to 8, the row index and the cache on and off, then the first ones again
/// with what the earlier reads left in the cache.
const ReadCase kReadCases[] = {
    {1, true, DecodedRowCache::kDefaultBudget},
    {2, true, DecodedRowCache::kDefaultBudget},
    {8, true, DecodedRowCache::kDefaultBudget},
    {3, false, DecodedRowCache::kDefaultBudget},
    {8, false, 0},
    {1, true, 0},
    {8, true, std::size_t(1) << 20},
    {1, true, DecodedRowCache::kDefaultBudget},
    {2, true, DecodedRowCache::kDefaultBudget},
};

std::int64_t s_memory = 0;
std::int64_t ForcedMemory()
{
    return s_memory;
}
} // namespace

TEST(DetectionDeterminismTest, SecondDetectorFindsTheSamePeaksHoweverTheRowsAreRead)
{
    TempFolder temp;
    Ptr<Gel> gel = OpenSyntheticRun(temp);
    const QRect region = gel->GetImageRect();
    MSDetectionValues2 values;
    std::vector<std::string> first;
    for (const ReadCase& c : kReadCases)
    {
        // A band limit of a few rows reads the run in many bands, as a short memory does.
        for (const std::int64_t bandBytes :
             {RowExtractManager::kDefaultBandBytes, std::int64_t(37) * kWidth * 4})
        {
            SCOPED_TRACE(::testing::Message()
                         << c.threads << " threads, index " << c.index << ", cache " << c.cacheBytes
                         << ", band bytes " << bandBytes);
            const ReadSetup setup(c.threads, c.index, c.cacheBytes);
            RowExtractManager reader(*gel);
            reader.SetBandByteLimit(bandBytes);
            NDynamicArray<BaseSpot*> peaks;
            ASSERT_TRUE(DetectPeaksByRowExtrema(*gel, values, region, reader, peaks));
            const std::vector<std::string> lines = TakeLines(peaks);
            if (first.empty())
            {
                first = lines;
                ASSERT_GT(first.size(), 100u);
                continue;
            }
            ASSERT_EQ(lines.size(), first.size());
            EXPECT_EQ(lines, first);
        }
    }
}

TEST(DetectionDeterminismTest, FirstDetectorFindsTheSamePeaksWholeOrInStripsOnAnyThreads)
{
    TempFolder temp;
    Ptr<Gel> gel = OpenSyntheticRun(temp);
    const QRect region = gel->GetImageRect();
    MSDetectionValues values;
    values.massInDa = 0.25f;
    values.timeMin = 1;
    values.contrast = 50;
    const AvailableMemoryReader previous = InstallAvailableMemoryReader(&ForcedMemory);
    std::vector<std::string> first;
    // The memory figure decides between the whole region and strips of columns (here 1310, 873
    // and 436 columns wide): it differs from process to process, the peaks may not.
    for (const std::int64_t megabytes : {1024, 73, 72, 71})
    {
        for (const int threads : {1, 2, 8})
        {
            SCOPED_TRACE(::testing::Message() << megabytes << " MB, " << threads << " threads");
            s_memory = megabytes << 20;
            ASSERT_EQ(RegionFitsInMemory(region), megabytes == 1024);
            const ReadSetup setup(threads, true, DecodedRowCache::kDefaultBudget);
            NDynamicArray<BaseSpot*> peaks;
            ASSERT_TRUE(DetectOneMSRun(*gel, values, region, peaks));
            const std::vector<std::string> lines = TakeLines(peaks);
            if (first.empty())
            {
                first = lines;
                ASSERT_GT(first.size(), 100u);
                continue;
            }
            ASSERT_EQ(lines.size(), first.size());
            EXPECT_EQ(lines, first);
        }
    }
    (void)InstallAvailableMemoryReader(previous);
}
