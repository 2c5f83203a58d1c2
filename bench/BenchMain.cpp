// Runs the benchmarks, then prints each one's time against its "_Baseline" twin.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

namespace
{
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }

    void PrintRatios() const
    {
        const std::string marker = "_Baseline";
        std::printf("\n%-48s %10s\n", "ours / baseline (CPU time)", "ratio");
        for (const auto& [name, baseline] : m_times)
        {
            const std::size_t at = name.find(marker);
            if (at == std::string::npos || baseline <= 0)
                continue;
            const std::string ours = name.substr(0, at) + name.substr(at + marker.size());
            const auto found = m_times.find(ours);
            if (found != m_times.end())
                std::printf("%-48s %10.2f\n", ours.c_str(), found->second / baseline);
        }
    }

private:
    std::map<std::string, double> m_times;
};
} // namespace

int main(int argc, char** argv)
{
    // Keep freed blocks in the heap, so that every benchmark meets the same allocator state
    // whatever ran before it (otherwise the first ones pay for fresh pages).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
