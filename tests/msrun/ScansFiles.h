#pragma once

#include "TempFolder.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/ScansFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

/// Scratch folders and spectra files for the spectra file and data access tests.
namespace spectra_test
{

/// A fresh folder for one test; File names a file in it.
class ScratchFolder : public TempFolder
{
public:
    [[nodiscard]] std::string File(const std::string& name) const { return *this / name; }
};

inline NFilePath PathOf(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

using SpectrumMaker = std::function<std::vector<std::int32_t>(int index, int binCount)>;

/// Writes count spectra made by make into path through the writer; answers them.
inline std::vector<std::vector<std::int32_t>> WriteSpectraFile(const std::string& path,
                                                               const TRange<double>& masses,
                                                               const TRange<double>& resolutions,
                                                               int blockSize, int count,
                                                               const SpectrumMaker& make)
{
    MSFile::SpectraFile::Writer writer;
    EXPECT_TRUE(writer.Open(PathOf(path), masses, resolutions, blockSize));
    std::vector<std::vector<std::int32_t>> spectra;
    for (int i = 0; i < count; ++i)
    {
        spectra.push_back(make(i, writer.GetBinCount()));
        EXPECT_TRUE(writer.AddSpectrum(spectra.back()));
    }
    EXPECT_TRUE(writer.Close());
    return spectra;
}

/// 17 bins: masses 0 .. 8 below the threshold 8, 2^(3+1) bins of relative half width 0.5, and
/// the one bin at the threshold.
constexpr TRange<double> kSmallMasses(0.0, 8.0);
constexpr TRange<double> kSmallResolutions(0.6, 0.0);

} // namespace spectra_test
