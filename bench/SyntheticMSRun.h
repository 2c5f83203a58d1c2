#pragma once

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/MSImageFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// The synthetic MS-Run of the benchmarks: sparse peaks (isotope clusters eluting over some tens
// of scans), a few constant background ions and scattered noise, made with a fixed seed.

/// Writes a width x height run (columns are m/z bins, rows scans) as an MS image file at path;
/// with raw, keeps its values there too, row after row.
inline void WriteSyntheticMSRun(const std::string& path, int width, int height,
                                std::vector<std::uint16_t>* raw = nullptr)
{
    /// One chromatographic peak of one isotope: a Gaussian in both directions.
    struct Peak
    {
        float row;
        float column;
        float rowSigma;
        float columnSigma;
        float height;
    };
    std::mt19937 random(20240611);
    std::vector<Peak> peaks;
    std::uniform_real_distribution<float> row(0, float(height - 1));
    std::uniform_real_distribution<float> column(0, float(width - 80));
    std::uniform_real_distribution<float> logHeight(std::log(200.0f), std::log(60000.0f));
    std::uniform_real_distribution<float> elution(4.0f, 20.0f);
    std::uniform_int_distribution<int> charge(1, 3);
    for (int cluster = 0; cluster < 6000; ++cluster)
    {
        const float r = row(random);
        const float c = column(random);
        const float h = std::exp(logHeight(random));
        const float sigma = elution(random);
        const float spacing = 24.0f / float(charge(random));
        const float ratios[] = {1.0f, 0.6f, 0.25f, 0.08f};
        for (int isotope = 0; isotope < 4; ++isotope)
            peaks.push_back({r, c + spacing * float(isotope), sigma, 1.3f, h * ratios[isotope]});
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const Peak& a, const Peak& b)
              { return a.row - 4 * a.rowSigma < b.row - 4 * b.rowSigma; });
    std::vector<int> streaks;
    std::uniform_int_distribution<int> anyColumn(0, width - 1);
    for (int i = 0; i < 40; ++i)
        streaks.push_back(anyColumn(random));
    std::geometric_distribution<int> gap(0.01);
    std::uniform_int_distribution<int> noise(1, 40);

    if (raw != nullptr)
        raw->assign(std::size_t(width) * std::size_t(height), 0);
    MSImageFile::Writer writer;
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    if (!writer.Open(file, QPoint(width, height), 100.0, 0.25, 0.0, 0.5))
        throw std::runtime_error("cannot write the benchmark run");
    std::vector<float> sum(static_cast<std::size_t>(width));
    std::vector<std::int32_t> pixels(static_cast<std::size_t>(width));
    std::size_t nextPeak = 0;
    std::vector<const Peak*> active;
    for (int y = 0; y < height; ++y)
    {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int x = gap(random); x < width; x += 1 + gap(random))
            sum[std::size_t(x)] = float(noise(random));
        for (const int x : streaks)
            sum[std::size_t(x)] += 300.0f;
        while (nextPeak < peaks.size() &&
               peaks[nextPeak].row - 4 * peaks[nextPeak].rowSigma <= float(y))
            active.push_back(&peaks[nextPeak++]);
        std::erase_if(active, [y](const Peak* p) { return p->row + 4 * p->rowSigma < float(y); });
        for (const Peak* p : active)
        {
            const float dy = (float(y) - p->row) / p->rowSigma;
            const float rowHeight = p->height * std::exp(-0.5f * dy * dy);
            const int first = std::max(0, int(p->column - 5 * p->columnSigma));
            const int last = std::min(width - 1, int(p->column + 5 * p->columnSigma));
            for (int x = first; x <= last; ++x)
            {
                const float dx = (float(x) - p->column) / p->columnSigma;
                sum[std::size_t(x)] += rowHeight * std::exp(-0.5f * dx * dx);
            }
        }
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(x)] = std::int32_t(std::min(sum[std::size_t(x)], 65535.0f));
        if (raw != nullptr)
        {
            std::uint16_t* out = raw->data() + std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x)
                out[x] = std::uint16_t(pixels[std::size_t(x)]);
        }
        writer.AddRow(pixels);
    }
    if (!writer.Close())
        throw std::runtime_error("cannot write the benchmark run");
}

/// The path of the width x height synthetic run "spx-bench-<name>.ims" under $TMPDIR, written
/// there the first time and kept for later runs.
inline std::string EnsureSyntheticMSRunFile(const std::string& name, int width, int height)
{
    const char* root = std::getenv("TMPDIR");
    const std::string path =
        std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-bench-" + name + ".ims";
    if (!std::filesystem::exists(path))
    {
        const std::string partial = path + ".part";
        WriteSyntheticMSRun(partial, width, height);
        std::filesystem::rename(partial, path);
    }
    return path;
}

/// The file at path opened as an MS-Run under a new identifier; throws when it does not open.
inline Ptr<Gel> OpenBenchMSRun(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    GlobalID identifier;
    identifier.Generate();
    GelID id;
    GetFileIDManager().AddEntry(identifier, file, 1, id);
    Ptr<Gel> gel(new Gel(id));
    if (!gel->EnsureImage())
        throw std::runtime_error("cannot open the benchmark run " + path);
    return gel;
}
