// Feeds arbitrary bytes to the MS image file reader: opening and reading must end in a result or
// an NException, never in a crash, a hang or undefined behaviour.
#include "base/NException.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/MSImageFile.h"
#include "numeric/NImage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
/// Images beyond this many pixels are only read reduced, to stay within the fuzzer's memory.
constexpr std::int64_t kMaxFullPixels = std::int64_t(1) << 22;
constexpr int kMaxWidth = 1 << 20;

/// The input as a file: a memory file, rewritten for every input.
const NFilePath& InputPath(int& descriptor)
{
    static int file = memfd_create("msimage", 0);
    static const NFilePath path = []
    {
        NFilePath p;
        const std::string text = "/proc/self/fd/" + std::to_string(file);
        p.Set(NFilePath::Empty(), NStr(text.c_str()));
        return p;
    }();
    descriptor = file;
    return path;
}

void Read(MSImageFile::ReaderInfo& info, const QRect& rect, const QPoint& target)
{
    MSImageFile::Reader reader(info);
    NImage<std::int32_t> out;
    int h = 0;
    int v = 0;
    (void)reader.ReadRegion(rect, target, out, h, v);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    int descriptor = -1;
    const NFilePath& path = InputPath(descriptor);
    if (descriptor < 0 || ftruncate(descriptor, 0) != 0 ||
        pwrite(descriptor, data, size, 0) != ssize_t(size))
        return 0;
    try
    {
        MSImageFile::ReaderInfo info;
        if (!info.Open(path) || info.GetWidth() > kMaxWidth)
            return 0;
        const int width = info.GetWidth();
        const int height = info.GetHeight();
        const QRect whole(0, 0, width - 1, height - 1);
        if (std::int64_t(width) * height <= kMaxFullPixels)
            Read(info, whole, QPoint(width, height));
        Read(info, whole, QPoint(16, 16));
        Read(info, whole, QPoint(1, 1));
        Read(info, QRect(width / 3, height / 2, width / 2, height - 1), QPoint(7, 3));
    }
    catch (const NException&)
    {
        // A damaged file: the clean failure.
    }
    return 0;
}
