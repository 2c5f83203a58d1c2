#include "base/ThreadCrew.h"

#include <benchmark/benchmark.h>

#include <barrier>
#include <thread>
#include <vector>

namespace
{
/// The start and end of a run on several threads that meet at a barrier once, as a pass drawn
/// on bands does, with no work of its own: on the pool's workers, or on threads started for it.
void BM_ThreadCrew_EmptyRun(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool pooled = state.range(1) != 0;
    for (auto _ : state)
    {
        std::barrier met(count);
        const auto work = [&](int) { met.arrive_and_wait(); };
        if (pooled)
        {
            ThreadCrew crew(count);
            for (int self = crew.GetCount(); self < count; ++self)
                met.arrive_and_drop();
            crew.Run(work);
        }
        else
        {
            std::vector<std::thread> threads;
            threads.reserve(std::size_t(count - 1));
            for (int self = 1; self < count; ++self)
                threads.emplace_back(work, self);
            work(0);
            for (std::thread& thread : threads)
                thread.join();
        }
    }
}
BENCHMARK(BM_ThreadCrew_EmptyRun)
    ->ArgNames({"threads", "pooled"})
    ->ArgsProduct({{8}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace
