/*
 * Derives new images from MS-Runs row by row: the sum of a row's values, rows rescaled by those
 * sums, and rows with an estimated background taken off. The per-image functions read one row at a
 * time through the gel's data access, fill an image in memory and return false on a read failure
 * or Esc. The commands at the end loop over a list of gels, call those functions, and pass the
 * image with copied axes and header pairs to CreateCombinedMSRun, which writes the file and may
 * show it. One counter runs through all gels of a command and drives its progress display. The
 * installed host is shared state, used here for showing results.
 */
#include "import/ImageTools.h"

#include "base/LargePages.h"
#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NFolder.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "base/QRect.h"
#include "msrun/Gel.h"
#include "msrun/GelNewMSRunFactory.h"
#include "msrun/MSAxis.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "numeric/MaxMinFilter.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// Null until a host is installed; CreateCombinedMSRun then writes files without showing them.
ImageToolsHost* s_host = nullptr; // not owned; user-interface thread only

/// The running maxima and minima of one background estimate, kept from row to row.
class BackgroundFilters
{
public:
    // The middle filter is of the opposite kind to the outer two and has size a + b because it
    // merges two steps: a undoes the widening of the first filter, b begins the opening that the
    // last filter ends. With a = 3 and b = 10 the sizes are 3, 13 and 10.
    BackgroundFilters(int a, int b)
        : m_close(a, true), m_open(a + b, false), m_reopen(b, true), m_a(a), m_b(b)
    {
    }

    void Apply(const NVector<std::int32_t>& row, NVector<std::int32_t>& background)
    {
        // The filters work in place on this copy, so row keeps its values and the caller can still
        // subtract from it.
        if (!background.Copy(row, false))
            throw QMemoryException();
        // A size of zero drops the outer filter concerned; with a = 0 the estimate is the opening
        // by b alone.
        if (m_a > 0)
            m_close.Apply(background, background);
        m_open.Apply(background, background);
        if (m_b > 0)
            m_reopen.Apply(background, background);
    }

private:
    MaxMinFilter<int> m_close;
    MaxMinFilter<int> m_open;
    MaxMinFilter<int> m_reopen;
    int m_a;
    int m_b;
};

/// The data access of gel with its image open; null when it cannot be opened.
MSDataAccess* AccessOf(Gel& gel)
{
    return gel.EnsureImage() ? gel.GetDataAccess() : nullptr;
}

/// Row y of gel from x0 to x1 at its own width into row (one image row).
bool ReadRow(MSDataAccess& access, int x0, int x1, int y, NImage<std::int32_t>& row)
{
    // Both ends of the range are inclusive, hence the + 1: columns 5 to 9 give a width of 5. The
    // size is checked as well as the result because callers index row[0] up to that width without
    // further tests.
    return access.ReadRegion(x0, y, x1, y, QPoint(x1 - x0 + 1, 1), row, nullptr) &&
           row.GetWidth() == x1 - x0 + 1 && row.GetHeight() == 1;
}

/// The progress goes to counter, which then grows; false after Esc.
bool Advance(ShowProgress* progress, int& counter)
{
    // Without a progress scope the rows are still counted, but Esc is not polled and the answer is
    // true.
    if (progress != nullptr)
    {
        (void)progress->SetPosition(counter, -1);
        if (progress->EscapePressed())
            return false;
    }
    // Reached after the Esc test, so a cancelled row is not counted; the position shown is the
    // number of rows finished before this one.
    ++counter;
    return true;
}

// Gives the number of progress steps for one pass over all rows. The entries of gels must not be
// null.
int SumOfHeights(const NDynamicArray<Gel*>& gels)
{
    std::int64_t sum = 0;
    for (int i = 0; i < gels.GetCount(); ++i)
        sum += gels[i]->GetImageRect().GetSize().y;
    // The sum is kept in 64 bits and capped, since two heights of 1500000000 would already
    // overflow an int.
    return int(std::min<std::int64_t>(sum, INT_MAX));
}

/// The scope of a tool run for the command (none with a destination list): the message is
/// message, the count and " images...".
std::unique_ptr<ShowProgress> ToolProgress(const char* title, const char* message, int count,
                                           std::int64_t steps, bool withProgress)
{
    // A null result is valid: Advance accepts it, and the command runs without display or Esc.
    if (!withProgress)
        return nullptr;
    const NString text(NStr(message), NNumberStr(count, 0), NStr(" images..."));
    return std::make_unique<ShowProgress>(NStr(title), text,
                                          int(std::min<std::int64_t>(steps, INT_MAX)), false, 0.1,
                                          true, false, -1, ShowProgress::kStatusBar);
}

// The result is non-null even for a gel without axes, so callers can set an axis on it directly.
// The copy belongs to the caller, and changing it leaves the gel alone.
std::unique_ptr<MSImageAxes> CopyAxes(const Gel& gel)
{
    return gel.GetAxes() != nullptr ? gel.GetAxes()->Clone() : std::make_unique<MSImageAxes>();
}

bool HasRowValues(const MSImageAxes* axes)
{
    return axes != nullptr && axes->GetYAxis() != nullptr && axes->GetYAxis()->GetSize() > 0;
}

/// The header pairs of gel's image file.
void ReadPairs(Gel& gel, AxisValues& mz, AxisValues& rt)
{
    // Needs the data access to exist, so call it after a function that has opened the image.
    // Without access mz and rt keep what they held.
    if (const MSDataAccess* access = gel.GetDataAccess())
    {
        mz = AxisValues{access->GetXOrigin(), access->GetXStep()};
        rt = AxisValues{access->GetYOrigin(), access->GetYStep()};
    }
}
} // namespace

// The previous host is returned so that a caller can put it back later; null uninstalls. The host
// must outlive its installation, as only the pointer is kept.
ImageToolsHost* ImageToolsHost::Install(ImageToolsHost* host)
{
    return std::exchange(s_host, host);
}

ImageToolsHost* ImageToolsHost::Get()
{
    return s_host;
}

// Values outside the range stick to the nearer limit instead of wrapping: 3000000000 becomes
// 2147483647.
std::int32_t SaturateToInt32(std::int64_t value)
{
    return std::int32_t(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The image must be allocated already, since its first row gives the start address. The outcome is
// ignored because the image is usable either way.
void AdviseLargePages(NImage<std::int32_t>& image)
{
    (void)PrepareLargePages(image[0], std::size_t(image.GetBufferCount()) * sizeof(std::int32_t));
}

// Fills a one-column image in which row 0 belongs to rect.top. After false the column may be
// partly filled and must not be used. NIOException is turned into false here; other exception
// types pass to the caller.
bool ComputeTICColumn(Gel& gel, const QRect& rect, NImage<std::int32_t>& image,
                      ShowProgress* progress, int& counter)
{
    const QPoint size = rect.GetSize();
    try
    {
        MSDataAccess* access = AccessOf(gel);
        if (access == nullptr || rect.IsEmpty() || !image.Allocate(QPoint(1, size.y), 0, false))
            return false;
        NImage<std::int32_t> row;
        for (int y = rect.top; y <= rect.bottom; ++y)
        {
            if (!ReadRow(*access, rect.left, rect.right, y, row))
                return false;
            const std::int32_t* values = row[0];
            // A 64-bit sum cannot overflow here: fewer than 2^31 values of at most 2^31 in size
            // stay within 2^62. Clamping happens once, at the end, so negative values still count
            // fully.
            std::int64_t sum = 0;
            for (int x = 0; x < size.x; ++x)
                sum += values[x];
            image[y - rect.top][0] = SaturateToInt32(sum);
            if (!Advance(progress, counter))
                return false;
        }
    }
    catch (const NIOException&)
    {
        return false;
    }
    return true;
}

// Lifts a row whose sum dips below both neighbours to the mean of the two; the other rows are
// copied. Row j of tic must belong to row rect.top + j, as ComputeTICColumn delivers it for the
// same rect.
bool NormaliseRowsByTIC(Gel& gel, const QRect& rect, const NImage<std::int32_t>& tic,
                        NImage<std::int32_t>& image, ShowProgress* progress, int& counter)
{
    const QPoint size = rect.GetSize();
    // A taller or wider tic is accepted, but just the first size.y rows of column 0 are read.
    if (tic.GetHeight() < size.y || tic.GetWidth() < 1)
        return false;
    try
    {
        MSDataAccess* access = AccessOf(gel);
        if (access == nullptr || rect.IsEmpty() || !image.Allocate(size, 0, false))
            return false;
        AdviseLargePages(image);
        NImage<std::int32_t> row;
        for (int j = 0; j < size.y; ++j)
        {
            // The neighbours come from the unchanged sums, so correcting one row has no effect on
            // the next. The zeros at the ends merely avoid reading outside tic; the condition
            // below excludes the first and last row anyway.
            const std::int32_t previous = j > 0 ? tic[j - 1][0] : 0;
            const std::int32_t current = tic[j][0];
            const std::int32_t next = j + 1 < size.y ? tic[j + 1][0] : 0;
            double factor = 1.0;
            // Sums 100, 40, 80 give 90 / 40 = 2.25, so a value of 10 becomes 22 after truncation.
            // The comparisons are strict: in 100, 40, 40, 100 neither low row is changed.
            // Requiring current > 0 also rules out a division by zero.
            if (j > 0 && j + 1 < size.y && current > 0 && current < previous && current < next)
                factor = (double(previous) + double(next)) * 0.5 / double(current);
            if (!ReadRow(*access, rect.left, rect.right, rect.top + j, row))
                return false;
            const std::int32_t* in = row[0];
            std::int32_t* out = image[j];
            // The exact comparison is reliable: 1.0 is left only where no dip was found, and a dip
            // gives a factor above 1, as both neighbours are larger integers.
            if (factor == 1.0)
                std::copy(in, in + size.x, out);
            else
                for (int x = 0; x < size.x; ++x)
                    out[x] = SaturateToInt32(std::int64_t(std::clamp(
                        std::trunc(double(in[x]) * factor), double(INT64_MIN), double(INT64_MAX))));
            if (!Advance(progress, counter))
                return false;
        }
    }
    catch (const NIOException&)
    {
        return false;
    }
    return true;
}

// Builds the filters anew for a single row; loops over many rows keep one BackgroundFilters
// instead, as SubtractRowBackground does.
void EstimateRowBackground(const NVector<std::int32_t>& row, int a, int b,
                           NVector<std::int32_t>& background)
{
    BackgroundFilters(a, b).Apply(row, background);
}

// A non-null background receives the estimate in the same size as image, row for row. Both images
// may be partly filled after false.
bool SubtractRowBackground(Gel& gel, const QRect& rect, int a, int b, NImage<std::int32_t>& image,
                           ShowProgress* progress, int& counter, NImage<std::int32_t>* background)
{
    const QPoint size = rect.GetSize();
    try
    {
        MSDataAccess* access = AccessOf(gel);
        if (access == nullptr || rect.IsEmpty() || !image.Allocate(size, 0, false) ||
            (background != nullptr && !background->Allocate(size, 0, false)))
            return false;
        AdviseLargePages(image);
        if (background != nullptr)
            AdviseLargePages(*background);
        // One set of filters serves all rows of the rectangle, as a and b do not change.
        BackgroundFilters filters(a, b);
        NImage<std::int32_t> row;
        NVector<std::int32_t> values(size.x);
        NVector<std::int32_t> estimate(size.x);
        for (int j = 0; j < size.y; ++j)
        {
            // The row is copied from the image into a vector because the filters take vectors.
            if (!ReadRow(*access, rect.left, rect.right, rect.top + j, row) ||
                !values.CopyFrom(row[0], size.x))
                return false;
            filters.Apply(values, estimate);
            const std::int32_t* in = values.GetElements();
            const std::int32_t* bg = estimate.GetElements();
            std::int32_t* out = image[j];
            // The difference is formed in 64 bits, since two 32-bit values of opposite sign can
            // exceed the range. It is clamped to the 32-bit limits, not to zero, so a negative
            // difference is stored as such.
            for (int x = 0; x < size.x; ++x)
                out[x] = SaturateToInt32(std::int64_t(in[x]) - bg[x]);
            if (background != nullptr)
                background->SetRow(j, estimate, false);
            if (!Advance(progress, counter))
                return false;
        }
    }
    catch (const NIOException&)
    {
        return false;
    }
    return true;
}

// A path counts as open when it matches either the id or the base id of an open gel. Null entries
// of the list are skipped.
bool IsFileOfOpenMSRun(const NFilePath& path)
{
    const NDynamicArray<Gel*>& gels = GetOpenGels();
    for (int i = 0; i < gels.GetCount(); ++i)
        if (gels[i] != nullptr && (gels[i]->GetId().GetPath().IsEqual(path) ||
                                   gels[i]->GetBaseId().GetPath().IsEqual(path)))
            return true;
    return false;
}

// The result lies in the gel's own folder. Nothing is put between suffix and extension, so the
// suffix must bring the final dot, as "_TIC." does.
NFilePath MakeToolDestination(const Gel& gel, const char* suffix)
{
    NFilePath folder;
    NString name;
    NString extension;
    gel.GetId().GetPath().Split(folder, name, extension);
    name.Append(NStr(suffix));
    name.Append(extension);
    return NFilePath(folder, name);
}

// Takes the axes out of description, even when it then returns false, so a description cannot be
// used twice. Its image pointer must not be null and stays owned by the caller.
bool CreateCombinedMSRun(CombinedMSRun& description)
{
    std::unique_ptr<MSImageAxes> axes = std::move(description.axes);
    const NImage<std::int32_t>& image = *description.image;
    if (image.GetWidth() < 0 || image.GetHeight() < 0)
        return false;
    const NFilePath& destination = description.destination;
    // Tested before anything is created or written, because replacing the file would pull the data
    // from under the open gel.
    if (IsFileOfOpenMSRun(destination))
    {
        const NString text(NStr("The file '"), destination.GetString(),
                           NStr("' is open in the program and is not replaced."));
        ShowMessage(nullptr, NMessageKind::Error, description.title, text, NString(), -1);
        return false;
    }
    NFilePath folderPath;
    destination.GetFolder(folderPath);
    NFolder folder(folderPath, NString());
    // A destination without a folder part needs no folder and skips the creation.
    if (!folderPath.IsEmpty() && !folder.Create())
        return false;
    // Must be worked out before the next block, where the axes are moved into the factory and the
    // local pointer becomes null.
    const bool rowValues = HasRowValues(axes.get());
    bool written = false;
    {
        GelNewMSRunFactory factory(std::move(axes), rowValues);
        written = WriteImageAsNewMSRun(image, destination, factory,
                                       description.hasMzPair ? &description.mzPair : nullptr,
                                       description.hasRtPair ? &description.rtPair : nullptr,
                                       description.low, description.high);
        // The gel is released and the factory destroyed at the end of this block, before the host
        // is asked to show the new file.
        factory.GetGel().Release();
    }
    // The return value tells about the writing alone; a missing host does not make it false.
    if (written && description.open && s_host != nullptr)
        s_host->ShowResult(destination);
    return written;
}

// Stops at the first gel that cannot be read or at Esc; files written for earlier gels remain. A
// result that could not be written does not stop the loop.
bool ComputeTIC(const NDynamicArray<Gel*>& gels)
{
    std::unique_ptr<ShowProgress> progress =
        ToolProgress("Compute TIC", "Please wait while computing TIC for these ", gels.GetCount(),
                     SumOfHeights(gels), true);
    int counter = 0;
    for (int i = 0; i < gels.GetCount(); ++i)
    {
        Gel& gel = *gels[i];
        std::unique_ptr<MSImageAxes> axes = CopyAxes(gel);
        // The result has a single column, so the copied x axis no longer fits and is replaced by a
        // pixel axis; the y axis is kept, as the rows correspond one to one.
        auto x = std::make_unique<MSAxis>();
        x->Reset(kAxisXPixels);
        axes->SetXAxis(std::move(x));
        NImage<std::int32_t> tic;
        if (!ComputeTICColumn(gel, gel.GetImageRect(), tic, progress.get(), counter))
            return false;
        CombinedMSRun result;
        result.image = &tic;
        result.axes = std::move(axes);
        AxisValues mz;
        // Only the row pair is passed on; mz is read because ReadPairs delivers both, and is then
        // dropped.
        ReadPairs(gel, mz, result.rtPair);
        result.hasRtPair = true;
        result.destination = MakeToolDestination(gel, "_TIC.");
        result.open = true;
        result.title = NStr("Compute TIC");
        (void)CreateCombinedMSRun(result);
    }
    return true;
}

// With destinations, entry i is the file for gel i, so the list must be at least as long as gels;
// the run is then silent and nothing is shown. Without it the files go beside their sources and
// are opened.
bool NormaliseImagesUsingTIC(const NDynamicArray<Gel*>& gels,
                             const std::vector<NFilePath>* destinations)
{
    // Two steps per row, because each gel is passed over twice: once for the sums and once for the
    // rescaling.
    std::unique_ptr<ShowProgress> progress = ToolProgress(
        "Normalise spectra using TIC", "Please wait while normalising these ", gels.GetCount(),
        2 * std::int64_t(SumOfHeights(gels)), destinations == nullptr);
    int counter = 0;
    for (int i = 0; i < gels.GetCount(); ++i)
    {
        Gel& gel = *gels[i];
        CombinedMSRun result;
        result.destination = destinations != nullptr ? (*destinations)[std::size_t(i)]
                                                     : MakeToolDestination(gel, "_Normalised.");
        result.axes = CopyAxes(gel);
        NImage<std::int32_t> tic;
        NImage<std::int32_t> image;
        const QRect rect = gel.GetImageRect();
        // The order matters: the sums must be complete first, since rescaling a row looks at the
        // sum of the row after it. Both calls use the same rect, which keeps their rows matched.
        if (!ComputeTICColumn(gel, rect, tic, progress.get(), counter) ||
            !NormaliseRowsByTIC(gel, rect, tic, image, progress.get(), counter))
            return false;
        result.image = &image;
        ReadPairs(gel, result.mzPair, result.rtPair);
        result.hasMzPair = result.hasRtPair = true;
        result.open = destinations == nullptr;
        result.title = NStr("Normalise spectra using TIC");
        (void)CreateCombinedMSRun(result);
    }
    return true;
}

// Destinations work as in NormaliseImagesUsingTIC, but they apply to the corrected image alone: a
// kept background goes beside its source even when they are given.
bool RemoveBackground(const NDynamicArray<Gel*>& gels, const std::vector<NFilePath>* destinations,
                      int a, int b, bool keepBackground)
{
    std::unique_ptr<ShowProgress> progress = ToolProgress(
        "Remove Background from Image", "Please wait while removing background in these ",
        gels.GetCount(), 2 * std::int64_t(SumOfHeights(gels)), destinations == nullptr);
    int counter = 0;
    for (int i = 0; i < gels.GetCount(); ++i)
    {
        Gel& gel = *gels[i];
        CombinedMSRun result;
        result.destination = destinations != nullptr ? (*destinations)[std::size_t(i)]
                                                     : MakeToolDestination(gel, "_noBackground.");
        result.axes = CopyAxes(gel);
        CombinedMSRun background;
        if (keepBackground)
        {
            background.destination = MakeToolDestination(gel, "_Background.");
            background.axes = CopyAxes(gel);
        }
        NImage<std::int32_t> image;
        NImage<std::int32_t> backgroundImage;
        if (!SubtractRowBackground(gel, gel.GetImageRect(), a, b, image, progress.get(), counter,
                                   keepBackground ? &backgroundImage : nullptr))
            return false;
        // The stored values keep the source's intensity scale.
        const float factor = gel.GetIntensityFactor();
        const float offset = gel.GetIntensityOffset();
        for (CombinedMSRun* run : {&result, &background})
        {
            // Background comes last in the list, so leaving the loop skips nothing else. Its image
            // was not filled and its destination not set in this case.
            if (run == &background && !keepBackground)
                break;
            run->image = run == &result ? &image : &backgroundImage;
            // The header pairs can be read here because SubtractRowBackground has already opened
            // the gel's image.
            ReadPairs(gel, run->mzPair, run->rtPair);
            run->hasMzPair = run->hasRtPair = true;
            run->low = factor;
            run->high = offset;
            run->open = destinations == nullptr;
            run->title = NStr("Remove Background from Image");
            (void)CreateCombinedMSRun(*run);
        }
    }
    return true;
}
