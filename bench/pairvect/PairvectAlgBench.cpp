// The joint detection of a group of four 2000 x 2000 gel images with 2000 spots, against the
// filtering that no implementation avoids.
#include "SyntheticGelGroup.h"
#include "pairvect/detect/CPairvectAlg.h"
#include "pairvect/detect/IPairvectJob.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

constexpr int kSize = 2000;
constexpr int kSpots = 2000;

class BenchJob : public IPairvectJob
{
public:
    bool IsStopRequested() const override { return false; }
    void ReportProgress(const std::string&) override {}
    int GetAlgorithmNumber() const override { return 60; }
};

const SyntheticGelGroup& Group()
{
    static const SyntheticGelGroup group = MakeSyntheticGelGroup(4, kSize, kSize, kSpots);
    return group;
}

/// One detection of the group; false when it fails.
bool Detect(const std::vector<DetectionImage>& images, std::vector<DetectedSpotSet>& spotSets)
{
    BenchJob job;
    CPairvectAlg alg;
    if (alg.BuildChain(images, &job, kSpots) != 0 || alg.Run() != 0)
        return false;
    return alg.RetrieveSpotSets(spotSets) == 0;
}

void BM_PairvectAlg_DetectGroup(benchmark::State& state)
{
    const SyntheticGelGroup& group = Group();
    std::vector<DetectionImage> images;
    for (const auto& pixels : group.images)
        images.push_back({group.height, group.width, pixels.data()});
    // An untimed first run checks the result (a fast wrong build shows no figure) and leaves
    // the heap warm, as a lab program that detects group after group has it.
    std::vector<DetectedSpotSet> spotSets;
    if (!Detect(images, spotSets))
    {
        state.SkipWithError("the detection failed");
        return;
    }
    std::vector<SyntheticSpot> found;
    for (const DetectedSpotSet& spotSet : spotSets)
        found.push_back({double(spotSet.x), double(spotSet.y)});
    const DetectionScore score = ScoreDetection(group.spots, found);
    if (score.recall < 0.95)
    {
        state.SkipWithError("recall below 0.95");
        return;
    }
    for (auto _ : state)
    {
        Detect(images, spotSets);
        benchmark::DoNotOptimize(spotSets.data());
    }
    state.counters["spots_per_s"] = benchmark::Counter(
        double(spotSets.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["recall"] = score.recall;
    state.counters["precision"] = score.precision;
    state.SetBytesProcessed(state.iterations() * std::int64_t(images.size()) * kSize * kSize * 2);
}
BENCHMARK(BM_PairvectAlg_DetectGroup)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Ten plain 9 x 9 passes in double over one image on one thread: the multiply-adds of the
// group's filtering (two passes per image and two joint ones).
void BM_PairvectAlg_DetectGroup_Baseline(benchmark::State& state)
{
    constexpr int kStride = kSize + 8;
    std::vector<double> padded(std::size_t(kStride) * kStride, 0.0);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> value(0.0, 65535.0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            padded[std::size_t(y + 4) * kStride + x + 4] = value(random);
    std::vector<double> output(std::size_t(kSize) * kSize);
    const double weight = 1.0 / 81.0;
    for (auto _ : state)
    {
        for (int pass = 0; pass < 10; ++pass)
        {
            for (int y = 0; y < kSize; ++y)
            {
                double* __restrict sums = &output[std::size_t(y) * kSize];
                std::fill(sums, sums + kSize, 0.0);
                for (int i = 0; i < 9; ++i)
                {
                    for (int j = 0; j < 9; ++j)
                    {
                        const double* __restrict line = &padded[std::size_t(y + i) * kStride + j];
                        for (int x = 0; x < kSize; ++x)
                            sums[x] += weight * line[x];
                    }
                }
            }
            benchmark::DoNotOptimize(output.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * 10LL * kSize * kSize * 8);
}
BENCHMARK(BM_PairvectAlg_DetectGroup_Baseline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace
