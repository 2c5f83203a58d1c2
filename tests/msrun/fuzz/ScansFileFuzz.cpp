// libFuzzer target: spectra files and spectrum records from arbitrary bytes must open, read or
// fail with NIOException, never crash, hang or run out of memory.
#include "base/NException.h"
#include "base/QPoint.h"
#include "msrun/ScansFile.h"
#include "msrun/ScanReader.h"
#include "numeric/NImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
/// The file each input is written to; removed when the fuzzer exits.
struct Scratch
{
    std::string path;

    Scratch()
    {
        const char* root = std::getenv("TMPDIR");
        path = std::string(root != nullptr && *root != 0 ? root : "/tmp") + "/spx-fuzz-" +
               std::to_string(getpid()) + ".spx";
    }
    ~Scratch() { std::remove(path.c_str()); }
};

const std::string& ScratchPath()
{
    static const Scratch scratch;
    return scratch.path;
}

void ReadFile(std::span<const std::uint8_t> bytes)
{
    const std::string& path = ScratchPath();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    MSFile::SpectraFile file;
    if (!file.Open(NFilePath(NFilePath::Empty(), NStr(path.c_str()))))
        return;
    MSFile::SpectraFile::Reader reader(file);
    NImage<int> image;
    for (const QPoint target : {QPoint(64, 16), QPoint(1, 1), QPoint(5000, 4)})
        (void)reader.ReadRegion({0, file.GetBinCount() - 1}, {0, file.GetCount() - 1}, target,
                                image);
    MSFile::MassScale scale = file.GetMassScale();
    std::vector<std::int32_t> spectrum;
    (void)reader.ReadSpectrumInMassRange(0, {scale.FromBin(0), scale.FromBin(3000)}, spectrum,
                                         scale);
}

void ReadRecord(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 5)
        return;
    const int shift = 3 + bytes[0] % 28;
    const int binCount = 1 + (bytes[1] | bytes[2] << 8 | (bytes[3] & 0x0F) << 16);
    const int level = bytes[4] % 24;
    MSFile::SpectrumReader reader;
    reader.SetSource(bytes.subspan(5));
    std::vector<std::int32_t> out;
    MSFile::DecodeSpectrumRange(reader, shift, binCount, level, 0, binCount, out);
}
} // namespace

// The first byte chooses: a whole file, or one record decoded with parameters from the next
// five bytes (shift, bin count, level).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    try
    {
        if ((data[0] & 1) != 0)
            ReadRecord(rest);
        else
            ReadFile(rest);
    }
    catch (const NIOException&)
    {
        // a damaged file, reported as such
    }
    return 0;
}
