/*
 * Times writing and reading 40 synthetic spectra through MSFile::SpectraFile, each operation
 * beside a baseline that moves the same counts as plain 4-byte integers. The first call to
 * Shared() makes the spectra and writes both files, outside the timed loops. Every benchmark takes
 * its input from that one object and ends in Report(), so rates and compression come out in the
 * same terms. The write benchmarks rewrite the shared files with identical data, so the read
 * benchmarks find the same contents whichever ran before.
 */
#include "msrun/ScansFile.h"

#include "base/QPoint.h"
#include "numeric/NImage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kSpectra = 40;
constexpr TRange<double> kMasses(100.0, 2000.0);
constexpr TRange<double> kResolutions(0.0, 1e-5); // 2^15 bins per octave
constexpr int kBlockSize = 4096;

std::string Folder()
{
    // An unset TMPDIR gives null and an empty one gives "", and both fall back to /tmp. Without
    // the second test the paths would start at the root directory.
    const char* root = std::getenv("TMPDIR");
    return std::string(root != nullptr && *root != 0 ? root : "/tmp");
}

NFilePath PathOf(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

// Profile scans: peptide-like isotope clusters over a sparse noise floor, fixed seed.
std::vector<std::vector<std::int32_t>> MakeSpectra(const MSFile::MassScale& scale, int binCount)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::vector<std::int32_t>> spectra(kSpectra);
    for (auto& s : spectra)
    {
        s.assign(std::size_t(binCount), 0);
        for (int i = 0; i < binCount; ++i)
        {
            // About one bin in 30 gets a count from 0 to 59; the others stay zero until a cluster
            // covers them.
            if (random() % 30 == 0)
                s[std::size_t(i)] = int(random() % 60);
        }
        for (int cluster = 0; cluster < 150; ++cluster)
        {
            const double mass = kMasses.first + unit(random) * (kMasses.last - kMasses.first);
            // From exp(4) to exp(13), about 55 to 442,000 counts, spread evenly in the logarithm.
            // Even all 600 peaks of a spectrum on one bin would sum to about 265 million, which
            // still fits 32 bits.
            const double height = std::exp(4.0 + unit(random) * 9.0);
            const int charge = 1 + int(random() % 3);
            for (int isotope = 0; isotope < 4; ++isotope)
            {
                // Charge 2 puts the isotopes about 0.502 apart, and each has 0.6 of the height
                // before it: 1, 0.6, 0.36, 0.216.
                const double m = mass + isotope * 1.00336 / charge;
                const double h = height * std::pow(0.6, isotope);
                const int centre = scale.ToBin(m);
                const double width = 2.0 + 4.0 * unit(random); // bins, one sigma
                // The Gaussian is cut at four sigma, where it has fallen to exp(-8), about 0.0003
                // of the height. A width of 2.5 gives d from -10 to 10.
                for (int d = -int(4 * width); d <= int(4 * width); ++d)
                {
                    const int b = centre + d;
                    // Peaks near an end of the mass range, and isotopes stepping past its top,
                    // would index outside the array, so those bins are dropped. Counts add up
                    // where peaks overlap.
                    if (b >= 0 && b < binCount)
                        s[std::size_t(b)] += int(h * std::exp(-0.5 * d * d / (width * width)));
                }
            }
        }
    }
    return spectra;
}

struct Data
{
    std::vector<std::vector<std::int32_t>> spectra;
    std::string coded = Folder() + "/spx-bench-spectra.spx";
    std::string raw = Folder() + "/spx-bench-spectra.raw";
    std::uint64_t rawBytes = 0;
    std::uint64_t codedBytes = 0;

    // The order matters: the mass scale and bin count come from an open writer, the spectra need
    // both, and the coded size is read only once WriteCoded() has closed its own writer. A writer
    // that fails aborts the run, since no figure would mean anything after that.
    Data()
    {
        {
            // Only for the scale: closed before the file is written for real.
            MSFile::SpectraFile::Writer writer;
            if (!writer.Open(PathOf(coded), kMasses, kResolutions, kBlockSize))
                std::abort();
            spectra = MakeSpectra(writer.GetMassScale(), writer.GetBinCount());
            if (!writer.Close())
                std::abort();
        }
        WriteCoded();
        WriteRaw();
        rawBytes = std::uint64_t(kSpectra) * spectra[0].size() * 4;
        codedBytes = std::filesystem::file_size(coded);
    }
    ~Data()
    {
        std::remove(coded.c_str());
        std::remove(raw.c_str());
    }

    void WriteCoded() const
    {
        MSFile::SpectraFile::Writer writer;
        if (!writer.Open(PathOf(coded), kMasses, kResolutions, kBlockSize))
            std::abort();
        for (const auto& s : spectra)
        {
            if (!writer.AddSpectrum(s))
                std::abort();
        }
        if (!writer.Close())
            std::abort();
    }

    // Spectra lie back to back with no header or lengths, so the raw readers depend on every
    // spectrum having the same number of bins.
    void WriteRaw() const
    {
        std::ofstream out(raw, std::ios::binary | std::ios::trunc);
        for (const auto& s : spectra)
            out.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size() * 4));
    }
};

// The function-local static is built on the first call and destroyed at normal exit, when its
// destructor removes both files.
const Data& Shared()
{
    static const Data data;
    return data;
}

// A baseline and its counterpart are both charged the raw size, so their bytes per second compare
// directly. A compression of 4 means the coded file takes a quarter of the raw bytes.
void Report(benchmark::State& state, const Data& data)
{
    state.SetItemsProcessed(state.iterations() * kSpectra); // spectra per second
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.rawBytes));
    state.counters["compression"] = double(data.rawBytes) / double(data.codedBytes);
}

void BM_SpectraFile_Write(benchmark::State& state)
{
    const Data& data = Shared();
    for (auto _ : state)
        data.WriteCoded();
    Report(state, data);
}

// The spectra as they are: 4 bytes per bin.
void BM_SpectraFile_Write_Baseline(benchmark::State& state)
{
    const Data& data = Shared();
    for (auto _ : state)
        data.WriteRaw();
    Report(state, data);
}

void BM_SpectraFile_Read(benchmark::State& state)
{
    const Data& data = Shared();
    MSFile::SpectraFile file;
    if (!file.Open(PathOf(data.coded)))
        std::abort();
    const int n = file.GetBinCount();
    std::vector<int> identity(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        identity[std::size_t(i)] = i;
    std::vector<std::int32_t> out;
    for (auto _ : state)
    {
        // A new reader for each pass, as the baseline opens a new stream, so nothing held in a
        // reader carries over. The file itself is opened once, before timing.
        MSFile::SpectraFile::Reader reader(file);
        for (int i = 0; i < kSpectra; ++i)
        {
            if (!reader.ReadSpectrum(i, {0, n - 1}, n, identity, out))
                std::abort();
            benchmark::DoNotOptimize(out.data());
        }
    }
    Report(state, data);
}

void BM_SpectraFile_Read_Baseline(benchmark::State& state)
{
    const Data& data = Shared();
    std::vector<std::int32_t> out(data.spectra[0].size());
    for (auto _ : state)
    {
        std::ifstream in(data.raw, std::ios::binary);
        for (int i = 0; i < kSpectra; ++i)
        {
            in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size() * 4));
            benchmark::DoNotOptimize(out.data());
        }
    }
    Report(state, data);
}

// An overview of every scan at 1000 columns.
void BM_SpectraFile_ReadRegion(benchmark::State& state)
{
    const Data& data = Shared();
    MSFile::SpectraFile file;
    if (!file.Open(PathOf(data.coded)))
        std::abort();
    NImage<int> image;
    for (auto _ : state)
    {
        MSFile::SpectraFile::Reader reader(file);
        if (!reader.ReadRegion({0, file.GetBinCount() - 1}, {0, kSpectra - 1},
                               QPoint(1000, kSpectra), image))
            std::abort();
        benchmark::DoNotOptimize(image[0]);
    }
    Report(state, data);
}

// The same overview from the raw spectra: read all, keep the maximum of each column's bins.
void BM_SpectraFile_ReadRegion_Baseline(benchmark::State& state)
{
    const Data& data = Shared();
    const std::size_t n = data.spectra[0].size();
    std::vector<std::int32_t> spectrum(n);
    std::vector<std::int32_t> image(std::size_t(1000) * kSpectra);
    for (auto _ : state)
    {
        std::ifstream in(data.raw, std::ios::binary);
        for (int i = 0; i < kSpectra; ++i)
        {
            in.read(reinterpret_cast<char*>(spectrum.data()), std::streamsize(n * 4));
            std::int32_t* row = image.data() + std::size_t(i) * 1000;
            for (std::size_t b = 0; b < n; ++b)
            {
                // Since b is below n, the column never exceeds 999. With n = 140,000, bins 0 to
                // 139 fall in column 0 and bin 139,999 in column 999. The image is zeroed only
                // once, but each pass reads the same spectra, so the maxima stay right.
                std::int32_t& pixel = row[b * 1000 / n];
                pixel = std::max(pixel, spectrum[b]);
            }
        }
        benchmark::DoNotOptimize(image.data());
    }
    Report(state, data);
}
} // namespace

// Each benchmark gets its data through Shared(), so any subset can be run alone, in any order.
BENCHMARK(BM_SpectraFile_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectraFile_Write_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectraFile_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectraFile_Read_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectraFile_ReadRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectraFile_ReadRegion_Baseline)->Unit(benchmark::kMillisecond);
