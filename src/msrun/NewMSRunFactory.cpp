/*
 * Writes a 32-bit image into a temporary as rows of values inside 0 .. 65535, then has the factory
 * build the MS-Run on it. A first pass over the pixels finds their range, which must be known
 * before any row can be stored; a second pass maps and writes the rows. The same mapping, inverted
 * and combined with a given factor and offset, becomes the intensity scale. The temporary is
 * committed onto the target only after the factory has saved its parts into it.
 */
#include "msrun/NewMSRunFactory.h"

#include "base/NFilePath.h"
#include "msrun/MSImageFile.h"
#include "msrun/NewMSRunFile.h"
#include "numeric/NVector.h"

#include <algorithm>
#include <cmath>

namespace
{
/// How the image's values are brought into 0 .. 65535.
enum class Mapping
{
    None,    // already inside
    Shift,   // moved to start at 0
    Rescale, // moved and scaled onto the range
};
} // namespace

bool WriteImageAsNewMSRun(const NImage<std::int32_t>& image, const NFilePath& path,
                          NewMSRunFactory& factory, const AxisValues* x, const AxisValues* y,
                          float factor, float offset)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (width < 1 || height < 1)
        return false;
    const AxisValues unknown{-1.0, -1.0};
    // Given values win. Otherwise -1, -1 goes into the image file when the factory has axes to
    // hand over, and origin 0, step 1 when it has none; the row axis counts as handed over only
    // with a table of values.
    const AxisValues xAxis = x != nullptr ? *x : factory.HasAxes() ? unknown : AxisValues{};
    const AxisValues yAxis = y != nullptr                                      ? *y
                             : factory.HasAxes() && factory.HasRowValueTable() ? unknown
                                                                               : AxisValues{};

    std::int32_t low = INT32_MAX;
    std::int32_t high = INT32_MIN;
    for (int row = 0; row < height; ++row)
    {
        const std::int32_t* pixels = image[row];
        for (int column = 0; column < width; ++column)
        {
            low = std::min(low, pixels[column]);
            high = std::max(high, pixels[column]);
        }
    }
    // 64-bit: the span of two 32-bit values may not fit in 32 bits.
    const std::int64_t span = std::int64_t(high) - low;
    const Mapping mapping = low >= 0 && high <= 65535 ? Mapping::None
                            : span <= 65535           ? Mapping::Shift
                                                      : Mapping::Rescale;
    // With low = -10 and high = 131060 the span is 131070 and the scale 0.5: the highest pixel is
    // stored as 65535, and the inverse, factor 2 and offset -10, gives 131060 again.
    const double scale = mapping == Mapping::Rescale ? 65535.0 / double(span) : 1.0;

    NewMSRunFile file(path);
    if (!file.IsOpen())
        return false;
    MSImageFile::Writer writer;
    writer.SetDirect(true);
    if (!writer.Open(file.GetPath(), QPoint(width, height), xAxis.origin, xAxis.step, yAxis.origin,
                     yAxis.step))
        return false;
    NVector<std::int32_t> stored(width);
    bool written = stored.GetCount() == width;
    for (int row = 0; written && row < height; ++row)
    {
        const std::int32_t* pixels = image[row];
        std::int32_t* out = stored.GetElements();
        for (int column = 0; column < width; ++column)
        {
            const std::int64_t above = std::int64_t(pixels[column]) - low;
            out[column] = mapping == Mapping::None ? pixels[column]
                          : mapping == Mapping::Shift
                              ? std::int32_t(above)
                              : std::int32_t(std::trunc(double(above) * scale));
        }
        written = writer.AddRow({out, std::size_t(width)});
    }
    // Close stands first in the test so that it also runs after a failed row.
    if (!writer.Close() || !written)
        return false;

    NewMSRunImage result;
    result.file = file.GetPath();
    result.access = std::make_unique<MSDataAccess>();
    if (!result.access->Open(file.GetPath()))
        return false;
    // Stored value p stands for the image value p / scale + low, which a given factor and
    // offset turn into factor x (p / scale + low) + offset.
    double f = 1.0;
    double o = 0.0;
    if (mapping != Mapping::None)
    {
        f = 1.0 / scale;
        o = double(low);
    }
    if (factor != kIntensityNotGiven && offset != kIntensityNotGiven)
    {
        // The given factor applies to the mapping's offset too: a shift with low = -10, factor 2
        // and offset 5 makes o = -15, so a stored 0 reads as 2 x -10 + 5.
        o = double(factor) * o + double(offset);
        f = double(factor) * f;
    }
    result.scaled =
        mapping != Mapping::None || (factor != kIntensityNotGiven && offset != kIntensityNotGiven);
    result.factor = float(f);
    result.offset = float(o);
    result.mappingLow = 0;
    result.mappingHigh = std::int32_t(std::trunc(0.1 * writer.GetMaximum()));
    return factory.Create(path, std::move(result), kNewMSRunParts) && file.Commit() &&
           factory.Placed(path);
}
