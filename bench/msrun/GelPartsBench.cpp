/*
 * Times how a run's peaks and their values are written as text and read back. One set of texts is
 * generated at first use by a gel filled with random peaks; the write benchmark loads it into a
 * gel once, the read benchmark into a new gel per iteration. The baseline merely splits the same
 * texts into numbers, a floor for the cost of parsing. All three count the same items and bytes,
 * so their rates can be compared directly.
 */
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelInfo.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "msrun/TagParts.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace
{
// An MS-Run of 25,000 charges of four isotopes each: 100,000 isotopes.
constexpr int kCharges = 25000;
constexpr int kIsotopes = 4;
// Each charge is a peak besides its four isotopes: 25,000 x 5 = 125,000.
constexpr int kPeaks = kCharges * (kIsotopes + 1);

NFilePath BenchPath(const char* name)
{
    return NFilePath(NFilePath::Empty(), NStr(name));
}

/// The peaks and values texts of such a run, written by the MS-Run itself.
struct Texts
{
    std::string peaks;
    std::string values;
    std::int32_t counter = 0;

    // Fills a gel and lets it write the texts, so they have the form its own reader expects. The
    // fixed seed repeats the same peaks in each execution, which keeps timings comparable.
    Texts()
    {
        Ptr<Gel> gel;
        CreateGelForNewFile(BenchPath("/tmp/spx-bench-parts-source.ims"), gel);
        std::mt19937 random(5);
        std::uniform_int_distribution<int> x(0, 20000);
        std::uniform_int_distribution<int> y(0, 3000);
        std::uniform_real_distribution<float> intensity(10.0f, 100000.0f);
        NDynamicArray<BaseSpot*> spots;
        for (int c = 0; c < kCharges; ++c)
        {
            auto* charge = new Charge();
            charge->SetCharge(2);
            const int x0 = x(random);
            const int y0 = y(random);
            for (int k = 0; k < kIsotopes; ++k)
            {
                auto* iso = new Isotope();
                // The isotopes of a charge lie 50 apart on one row: x0 = 100 gives 100, 150, 200
                // and 250, each box reaching 2 to either side, so they never overlap within a
                // charge.
                const int xi = x0 + 50 * k;
                iso->SetPositionAndBox(QPoint(xi, y0), QRect(xi - 2, y0 - 3, xi + 2, y0 + 3));
                const float v = intensity(random);
                iso->SetMeasures(v, v / 2, v / 10, 0.0f);
                spots.Add(iso);
                // An isotope goes into the flat list and also under its charge. The charge itself
                // follows its four isotopes in the list.
                charge->AddChild(iso);
            }
            spots.Add(charge);
        }
        gel->AddSpots(nullptr, spots, true, true);
        peaks = gel->WriteSpotsText().get();
        values = gel->WriteSpotValuesText().get();
        // The id counter is not taken from the texts, so it travels beside them: both benchmarks
        // that read the texts set it on their gel before ReadPeaksPart.
        counter = gel->GetInfo().peakIdCounter;
    }
};

const Texts& GetTexts()
{
    static const Texts texts;
    return texts;
}

// Copies the terminating zero as well, hence the size + 1. The callers release() the array into a
// TagParts slot, so its ownership leaves this code there.
std::unique_ptr<char[]> Copy(const std::string& text)
{
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

void Count(benchmark::State& state, const Texts& texts)
{
    // Widened to 64 bits before multiplying: at 125,000 peaks an iteration, an int would overflow
    // after some 17,000 iterations.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPeaks);
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(texts.peaks.size() + texts.values.size()));
}

void BM_GelParts_WritePeaksAndValues(benchmark::State& state)
{
    Ptr<Gel> gel;
    CreateGelForNewFile(BenchPath("/tmp/spx-bench-parts-write.ims"), gel);
    const Texts& texts = GetTexts();
    TagParts data;
    data.Set(Gel::kPeaksSlot, Copy(texts.peaks).release());
    data.Set(Gel::kPeakValuesSlot, Copy(texts.values).release());
    gel->GetInfo().peakIdCounter = texts.counter;
    (void)gel->ReadPeaksPart(data, Gel::kDataVersion);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gel->WriteSpotsText());
        benchmark::DoNotOptimize(gel->WriteSpotValuesText());
    }
    Count(state, texts);
}
BENCHMARK(BM_GelParts_WritePeaksAndValues)->Unit(benchmark::kMillisecond);

/// Text built, parsed, children linked, values applied: what opening a run waits for.
void BM_GelParts_ReadPeaksAndValues(benchmark::State& state)
{
    const Texts& texts = GetTexts();
    // Filled once and read in each iteration, so the loop relies on ReadPeaksPart leaving the
    // slots as they are.
    TagParts data;
    data.Set(Gel::kPeaksSlot, Copy(texts.peaks).release());
    data.Set(Gel::kPeakValuesSlot, Copy(texts.values).release());
    for (auto _ : state)
    {
        state.PauseTiming();
        // The extra unique_ptr lets the reference to the gel be dropped at a chosen point, the
        // reset() below, where the timer is stopped. Creating and releasing the gel thus stay out
        // of the figure.
        auto gel = std::make_unique<Ptr<Gel>>();
        CreateGelForNewFile(BenchPath("/tmp/spx-bench-parts-read.ims"), *gel);
        (*gel)->GetInfo().peakIdCounter = texts.counter;
        state.ResumeTiming();
        benchmark::DoNotOptimize((*gel)->ReadPeaksPart(data, Gel::kDataVersion));
        state.PauseTiming();
        gel.reset();
        state.ResumeTiming();
    }
    Count(state, texts);
}
BENCHMARK(BM_GelParts_ReadPeaksAndValues)->Unit(benchmark::kMillisecond);

/// The same texts split into integers and reals with std::from_chars, nothing built.
void BM_GelParts_ReadPeaksAndValues_Baseline(benchmark::State& state)
{
    const Texts& texts = GetTexts();
    // Adds up the whole parts of the numbers, so that the parsing has a result to keep: "12 3.5"
    // gives 12 + 3 = 15.
    const auto split = [](const std::string& text) {
        std::int64_t sum = 0;
        const char* at = text.data();
        const char* end = at + text.size();
        while (at < end)
        {
            // std::from_chars does not skip leading blanks, so they are passed over here.
            while (at < end && (*at == ' ' || *at == '\t' || *at == '\n'))
                ++at;
            double value = 0.0;
            const auto [next, error] = std::from_chars(at, end, value);
            // Reached at a token that is no number, and also after trailing blanks, when nothing
            // is left to parse. The position does not advance then, so leaving the loop is what
            // ends the scan.
            if (error != std::errc())
                break;
            sum += std::int64_t(value);
            at = next;
        }
        return sum;
    };
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(split(texts.peaks));
        benchmark::DoNotOptimize(split(texts.values));
    }
    Count(state, texts);
}
BENCHMARK(BM_GelParts_ReadPeaksAndValues_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
