#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/DecodedRowCache.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageFile.h"
#include "msrun/VectorCoder.h"
#include "numeric/NImage.h"

#include "../SyntheticMSRun.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kWidth = 4000;   // m/z bins
constexpr int kHeight = 20000; // scans
constexpr int kRegionWidth = 1920;
constexpr int kRegionHeight = 1080;

/// A 4000 x 20000 run of sparse peaks (isotope clusters eluting over some tens of scans), a few
/// constant background ions and scattered noise, made once with a fixed seed: kept raw in memory
/// and written as an MS image file.
class SyntheticRun
{
public:
    SyntheticRun()
    {
        const char* root = std::getenv("TMPDIR");
        m_path = std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-bench-run-" +
                 std::to_string(long(getpid())) + ".ims";
        Make();
    }
    ~SyntheticRun() { std::remove(m_path.c_str()); }

    [[nodiscard]] const std::vector<std::uint16_t>& Raw() const { return m_raw; }
    [[nodiscard]] MSDataAccess& Access() { return m_access; }
    [[nodiscard]] double FileMegabytes() const { return m_fileBytes / 1e6; }
    [[nodiscard]] double RawMegabytes() const { return 2.0 * kWidth * kHeight / 1e6; }
    [[nodiscard]] double WriteSeconds() const { return m_writeSeconds; }
    [[nodiscard]] const std::string& Path() const { return m_path; }

private:
    void Make()
    {
        const auto start = std::chrono::steady_clock::now();
        WriteSyntheticMSRun(m_path, kWidth, kHeight, &m_raw);
        m_writeSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        m_fileBytes = double(std::filesystem::file_size(m_path));
        NFilePath path;
        path.Set(NFilePath::Empty(), NStr(m_path.c_str()));
        if (!m_access.Open(path))
            throw std::runtime_error("cannot open the benchmark run");
        // The reads go through the complete row index.
        m_access.BuildRowIndex();
    }

    std::string m_path;
    std::vector<std::uint16_t> m_raw;
    MSDataAccess m_access;
    double m_fileBytes = 0;
    double m_writeSeconds = 0;
};

SyntheticRun& Run()
{
    static SyntheticRun run;
    return run;
}

/// A region of the run, the same sequence for ours and the baseline.
struct Region
{
    int x0;
    int y0;
    int x1;
    int y1;
};

class RegionSource
{
public:
    RegionSource(int width, int height)
        : m_width(width), m_height(height), m_x(0, kWidth - width), m_y(0, kHeight - height)
    {
    }
    Region Next()
    {
        const int x = m_x(m_random);
        const int y = m_y(m_random);
        return {x, y, x + m_width - 1, y + m_height - 1};
    }

private:
    int m_width;
    int m_height;
    std::mt19937 m_random{4242};
    std::uniform_int_distribution<int> m_x;
    std::uniform_int_distribution<int> m_y;
};

void SetCounters(benchmark::State& state, std::int64_t outputPixels)
{
    SyntheticRun& run = Run();
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * outputPixels * 2);
    state.counters["file_MB"] = run.FileMegabytes();
    state.counters["raw_MB"] = run.RawMegabytes();
    state.counters["file_vs_raw"] = run.FileMegabytes() / run.RawMegabytes();
}

/// Keeps the calling thread on the first processor it may use while it lives: a read and its
/// baseline then meet the same processor, whatever else the machine runs (unpinned, their
/// ratio follows where each one happens to run).
class OnOneProcessor
{
public:
    OnOneProcessor()
    {
        CPU_ZERO(&m_allowed);
        if (sched_getaffinity(0, sizeof m_allowed, &m_allowed) != 0)
            return;
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &m_allowed))
            ++cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        m_pinned = cpu < CPU_SETSIZE && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneProcessor()
    {
        if (m_pinned)
            (void)sched_setaffinity(0, sizeof m_allowed, &m_allowed);
    }
    OnOneProcessor(const OnOneProcessor&) = delete;
    OnOneProcessor& operator=(const OnOneProcessor&) = delete;

private:
    cpu_set_t m_allowed;
    bool m_pinned = false;
};

/// Reads regions of regionWidth x regionHeight into 1920 x 1080 through the data access.
void ReadRegions(benchmark::State& state, int regionWidth, int regionHeight)
{
    SyntheticRun& run = Run();
    const OnOneProcessor pinned;
    // One thread and no kept rows: the figures of the decoding itself (the display benchmark
    // measures threads and the row cache).
    MSImageFile::ReaderInfo::SetReadThreads(1);
    DecodedRowCache::Get().SetBudget(0);
    RegionSource regions(regionWidth, regionHeight);
    NImage<std::int32_t> image;
    std::int64_t pixels = 0;
    for (auto _ : state)
    {
        const Region r = regions.Next();
        float merge = 0;
        if (!run.Access().ReadRegion(r.x0, r.y0, r.x1, r.y1, QPoint(kRegionWidth, kRegionHeight),
                                     image, &merge))
            state.SkipWithError("read failed");
        pixels = std::int64_t(image.GetWidth()) * image.GetHeight();
        benchmark::DoNotOptimize(image[0]);
    }
    SetCounters(state, pixels);
    state.counters["write_s"] = run.WriteSeconds();
    MSImageFile::ReaderInfo::SetReadThreads(0);
    DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
}

/// The same regions from the raw array: a copy at full size, else means over the blocks of
/// the same halvings, then the same resampling to the target.
void ReadRawRegions(benchmark::State& state, int regionWidth, int regionHeight)
{
    SyntheticRun& run = Run();
    const OnOneProcessor pinned;
    const std::vector<std::uint16_t>& raw = run.Raw();
    RegionSource regions(regionWidth, regionHeight);
    int h = 0;
    int v = 0;
    {
        int first = 0;
        int last = regionWidth - 1;
        h = MSImageFile::Reader::CountHalvings(first, last, kRegionWidth);
        first = 0;
        last = regionHeight - 1;
        v = MSImageFile::Reader::CountHalvings(first, last, kRegionHeight);
    }
    NImage<std::int32_t> image;
    std::vector<std::int64_t> sums;
    std::int64_t pixels = 0;
    for (auto _ : state)
    {
        const Region r = regions.Next();
        const int columns = ((r.x1 >> h) - (r.x0 >> h)) + 1;
        const int rows = ((r.y1 >> v) - (r.y0 >> v)) + 1;
        if (!image.Allocate(QPoint(columns, rows), 1, false))
            state.SkipWithError("no memory");
        if (h == 0 && v == 0)
        {
            for (int y = 0; y < rows; ++y)
            {
                const std::uint16_t* in = raw.data() + std::size_t(r.y0 + y) * kWidth + r.x0;
                std::copy(in, in + columns, image[y]);
            }
        }
        else
        {
            sums.assign(std::size_t(columns), 0);
            for (int y = 0; y < rows; ++y)
            {
                std::fill(sums.begin(), sums.end(), 0);
                const int top = ((r.y0 >> v) + y) << v;
                for (int yy = top; yy < top + (1 << v); ++yy)
                {
                    const std::uint16_t* in = raw.data() + std::size_t(yy) * kWidth;
                    for (int x = 0; x < columns; ++x)
                    {
                        const int left = ((r.x0 >> h) + x) << h;
                        for (int xx = left; xx < left + (1 << h); ++xx)
                            sums[std::size_t(x)] += in[xx];
                    }
                }
                for (int x = 0; x < columns; ++x)
                    image[y][x] = std::int32_t(sums[std::size_t(x)] >> (h + v));
            }
        }
        MSDataAccess::Resample(image, QPoint(kRegionWidth, kRegionHeight));
        pixels = std::int64_t(image.GetWidth()) * image.GetHeight();
        benchmark::DoNotOptimize(image[0]);
    }
    SetCounters(state, pixels);
}

void BM_MSImageFile_ReadFull(benchmark::State& state)
{
    ReadRegions(state, kRegionWidth, kRegionHeight);
}

void BM_MSImageFile_ReadFull_Baseline(benchmark::State& state)
{
    ReadRawRegions(state, kRegionWidth, kRegionHeight);
}

// Twice the screen's width and four times its height: one halving across, two down.
void BM_MSImageFile_ReadReduced(benchmark::State& state)
{
    ReadRegions(state, 2 * kRegionWidth, 4 * kRegionHeight);
}

void BM_MSImageFile_ReadReduced_Baseline(benchmark::State& state)
{
    ReadRawRegions(state, 2 * kRegionWidth, 4 * kRegionHeight);
}

// The whole run on one screen.
void BM_MSImageFile_ReadOverview(benchmark::State& state)
{
    ReadRegions(state, kWidth, kHeight);
}

void BM_MSImageFile_ReadOverview_Baseline(benchmark::State& state)
{
    ReadRawRegions(state, kWidth, kHeight);
}
/// Indexes every row of the run on the calling thread, from a file opened without an index.
void BM_MSImageFile_BuildRowIndex(benchmark::State& state)
{
    SyntheticRun& run = Run();
    NFilePath path;
    path.Set(NFilePath::Empty(), NStr(run.Path().c_str()));
    std::size_t bytes = 0;
    MSImageFile::ReaderInfo info;
    for (auto _ : state)
    {
        // Opened again, the file has a new index, empty; off while it opens, no worker starts.
        state.PauseTiming();
        MSImageFile::SetRowIndexEnabled(false);
        const bool opened = info.Open(path);
        MSImageFile::SetRowIndexEnabled(true);
        if (!opened)
            state.SkipWithError("cannot open the run");
        state.ResumeTiming();
        info.BuildRowIndex();
        if (!info.IsRowIndexComplete())
            state.SkipWithError("index not complete");
        bytes = info.GetRowIndexBytes();
    }
    SetCounters(state, std::int64_t(kWidth) * kHeight);
    state.counters["index_MB"] = double(bytes) / 1e6;
    state.counters["index_vs_raw"] = double(bytes) / 1e6 / run.RawMegabytes();
}

/// One full decode of every stored row at full resolution, the work the index is made from.
void BM_MSImageFile_BuildRowIndex_Baseline(benchmark::State& state)
{
    SyntheticRun& run = Run();
    NFilePath path;
    path.Set(NFilePath::Empty(), NStr(run.Path().c_str()));
    const MSImageFile::ReaderInfo& info = run.Access();
    NFile file(path);
    if (!file.OpenExisting(NFile::kRead, false))
    {
        state.SkipWithError("cannot open the run");
        return;
    }
    // The row table, from the file's bytes.
    std::uint8_t header[MSImageFile::kHeaderSize];
    if (!file.ReadExactAt(0, header, MSImageFile::kHeaderSize))
    {
        state.SkipWithError("cannot read the run");
        return;
    }
    const std::uint32_t infoOffset = std::uint32_t(header[8]) | std::uint32_t(header[9]) << 8 |
                                     std::uint32_t(header[10]) << 16 |
                                     std::uint32_t(header[11]) << 24;
    std::vector<std::uint8_t> table(std::size_t(info.GetHeight()) * MSImageFile::kRowEntrySize);
    if (!file.ReadExactAt(std::int64_t(infoOffset) + MSImageFile::kInfoSize, table.data(),
                          int(table.size())))
    {
        state.SkipWithError("cannot read the run");
        return;
    }
    const auto u32 = [&table](std::size_t at) {
        return std::uint32_t(table[at]) | std::uint32_t(table[at + 1]) << 8 |
               std::uint32_t(table[at + 2]) << 16 | std::uint32_t(table[at + 3]) << 24;
    };
    VectorCoder::Reader coder;
    if (!coder.SetUp(info.GetHorizontalLevelCount(), info.GetWidth()))
    {
        state.SkipWithError("no memory");
        return;
    }
    NVector<std::int32_t> row;
    for (auto _ : state)
    {
        for (int entry = info.GetTopRowCount(); entry < info.GetHeight(); ++entry)
        {
            const std::size_t at = std::size_t(entry) * MSImageFile::kRowEntrySize;
            coder.DecodeRange(row, 0, file, u32(at), u32(at + 4), 0, INT_MAX);
            benchmark::DoNotOptimize(row[0]);
        }
    }
    SetCounters(state, std::int64_t(kWidth) * kHeight);
}

/// A run as wide as a fine m/z grid and as short as a fast gradient (30000 x 2000), made once and
/// indexed like the other.
struct WideRun
{
    WideRun()
    {
        const char* root = std::getenv("TMPDIR");
        path = std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-bench-wide-" +
               std::to_string(long(getpid())) + ".ims";
        WriteSyntheticMSRun(path, kWideWidth, kWideHeight);
        NFilePath file;
        file.Set(NFilePath::Empty(), NStr(path.c_str()));
        if (!access.Open(file))
            throw std::runtime_error("cannot open the wide benchmark run");
        access.BuildRowIndex();
    }
    ~WideRun() { std::remove(path.c_str()); }

    static constexpr int kWideWidth = 30000;
    static constexpr int kWideHeight = 2000;
    std::string path;
    MSDataAccess access;
};

/// Peak-sized regions at full size, as the peptide refinement reads around a missing isotope:
/// 21 x 35 pixels at random places, one read after the other on one thread, no decoded row
/// kept. range(0): the wide run (1) or the tall one (0); range(1): through the row index (1) or
/// without it (0).
void BM_MSImageFile_ReadPeakRegions(benchmark::State& state)
{
    static WideRun* wide = nullptr;
    const bool isWide = state.range(0) != 0;
    if (isWide && wide == nullptr)
        wide = new WideRun();
    MSDataAccess& access = isWide ? wide->access : Run().Access();
    MSImageFile::ReaderInfo::SetReadThreads(1);
    DecodedRowCache::Get().SetBudget(0);
    MSImageFile::SetRowIndexEnabled(state.range(1) != 0);
    std::mt19937 random(4243);
    std::uniform_int_distribution<int> column(0, access.GetWidth() - 21);
    std::uniform_int_distribution<int> row(0, access.GetHeight() - 35);
    NImage<std::int32_t> image;
    for (auto _ : state)
    {
        const int x = column(random);
        const int y = row(random);
        if (!access.ReadRegion(x, y, x + 20, y + 34, QPoint(21, 35), image, nullptr))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image[0]);
    }
    MSImageFile::SetRowIndexEnabled(true);
    MSImageFile::ReaderInfo::SetReadThreads(0);
    DecodedRowCache::Get().SetBudget(DecodedRowCache::kDefaultBudget);
}
} // namespace

BENCHMARK(BM_MSImageFile_ReadPeakRegions)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"wide", "indexed"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MSImageFile_ReadFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSImageFile_ReadFull_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSImageFile_ReadReduced)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSImageFile_ReadReduced_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSImageFile_ReadOverview)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSImageFile_ReadOverview_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSImageFile_BuildRowIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MSImageFile_BuildRowIndex_Baseline)->Unit(benchmark::kMillisecond);
