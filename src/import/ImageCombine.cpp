/*
 * Combines several MS-Runs on the grid of a reference run, either by stacking their rows or by
 * summing them pixel by pixel. A run's columns are mapped through an optional warp, brought inside
 * the run as a Placement and read at the width the placement gives. The functions that write a
 * file choose reference and path, build the image and hand it to CreateCombinedMSRun.
 * CreateImageFromSubfolders chains the tools, each stage opening the files that the stage before
 * it wrote.
 */
#include "import/ImageCombine.h"

#include "base/MessageBox.h"
#include "base/NFileType.h"
#include "base/NFolder.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/NTime.h"
#include "base/QRect.h"
#include "import/ImageTools.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/MSAxis.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "numeric/IntervalFunctions.h"
#include "prefs/NLCMSPreferences.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"
#include "ui/QSaveFileDialog.h"
#include "ui/QSetFolderDialog.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <climits>
#include <strings.h>

namespace
{
constexpr double kEscapeShowDelay = 0.1;
// Rows of one run that a concatenation reads at once.
constexpr int kBandRows = 256;

/// (width, height) of the reference's grid: its axes' sizes, its image's where they give none.
QPoint GridSize(Gel& reference, const MSImageAxes& axes)
{
    int size[2] = {0, 0};
    axes.GetImageSize(size);
    const QPoint image = reference.GetImageRect().GetSize();
    // Each side falls back on its own: axes that give 800 x 0 over an image of 1000 x 500 make a
    // grid of 800 x 500.
    return QPoint(size[0] > 0 ? size[0] : image.x, size[1] > 0 ? size[1] : image.y);
}

void TellTooLarge(const char* title, std::int64_t width, std::int64_t height)
{
    NNumberStr w;
    (void)w.SetInt64(width, 0);
    NNumberStr h;
    (void)h.SetInt64(height, 0);
    NString text(NStr("The result image of "), w, NStr(" x "));
    text.Append(h, NStr(" pixels is larger than the 134217727 pixels an image can hold."));
    ShowMessage(nullptr, NMessageKind::Error, NStr(title), text, NString(), -1);
}

/// m/z and retention time of pixel of gel.
void ValuesOf(const Gel& gel, int x, int y, double values[2])
{
    gel.PixelToValue(QPoint(x, y), values);
}

/// The x of (mz, rt) on reference, kept inside 0 .. width - 1.
int ReferenceColumn(const Gel& reference, double mz, double rt, int width)
{
    const double values[2] = {mz, rt};
    const int x = reference.ValueToPixel(values).x;
    // The inner max keeps the upper bound at 0 or more, as clamp needs; a width of 0 gives column
    // 0.
    return std::clamp(x, 0, std::max(width - 1, 0));
}

/// Where one MS-Run's row is read and placed: source columns u .. v at n pixels, put from
/// column o of the result.
struct Placement
{
    // Both ends are inclusive, and they may lie outside the run until PlaceEnds has corrected
    // them.
    int u = 0;
    int v = 0;
    int o = 0;
    // Can fall to 0 or below in PlaceEnds when the run's edges land in reverse order on the
    // reference; nothing is read then.
    int n = 0;
};

/// The ends of a source row that a warp leaves outside the MS-Run, brought to its edges; false
/// when an end's m/z lies outside [mzLow, mzHigh].
bool PlaceEnds(const Gel& reference, const Gel& gel, int width, int w, int leftRow, int rightRow,
               double mzLow, double mzHigh, double tRef, Placement& p)
{
    // The left end lies outside the run, so column 0 takes its place. The result then starts at
    // the reference column with that m/z, and n gives up the x pixels before it.
    if (p.u < 0 || p.u > w - 1)
    {
        double values[2];
        ValuesOf(gel, 0, leftRow, values);
        if (values[0] < mzLow || values[0] > mzHigh)
            return false;
        // Only the m/z is carried over. The time is the reference's own, because the run's time at
        // this m/z may differ.
        const int x = ReferenceColumn(reference, values[0], tRef, width);
        p.n -= x;
        p.u = 0;
        p.o = x;
    }
    if (p.v < 0 || p.v > w - 1)
    {
        double values[2];
        ValuesOf(gel, w - 1, rightRow, values);
        if (values[0] < mzLow || values[0] > mzHigh)
            return false;
        const int x = ReferenceColumn(reference, values[0], tRef, width);
        p.v = w - 1;
        // Gives up the pixels right of x. With a width of 1000, a left edge at column 100 and a
        // right edge at 899, n goes from 1000 to 900 and then to 900 + 899 - 999 = 800, which is
        // columns 100 to 899.
        p.n = p.n + x - (width - 1);
    }
    return true;
}

/// Source row s of gel read at the placement into out (width long, 0 outside it).
bool ReadPlacedRow(Gel& gel, int s, const Placement& p, NImage<std::int32_t>& buffer,
                   std::int32_t* out, int width)
{
    int count = 0;
    MSDataAccess* access = gel.EnsureImage() ? gel.GetDataAccess() : nullptr;
    // An empty placement, no data access or a failed read leaves count at 0, and the whole row
    // becomes zeros. Otherwise count is limited to what was delivered, what was asked for and the
    // room right of p.o.
    if (p.n > 0 && p.u <= p.v && access != nullptr &&
        access->ReadRegion(p.u, s, p.v, s, QPoint(p.n, 1), buffer, nullptr))
        count = std::max(std::min({buffer.GetWidth(), p.n, width - p.o}), 0);
    std::fill(out, out + std::min(p.o, width), 0);
    std::copy(buffer[0], buffer[0] + count, out + p.o);
    std::fill(out + std::min(p.o + count, width), out + width, 0);
    // A failed read still returns true, with a row of zeros; false means that the run has no data
    // access.
    return access != nullptr;
}

/// Rows first..last of gel, each read whole from column p.u to p.v (no resampling), straight
/// into the rows of image from target on, placed as ReadPlacedRow places them. The band is cut
/// across the reader's threads. False, when the band did not read whole or is not such a band;
/// the caller then reads its rows one by one.
bool ReadPlacedBand(Gel& gel, int first, int last, const Placement& p, NImage<std::int32_t>& image,
                    int target, int width, NImage<std::int32_t>& scratch)
{
    MSDataAccess* access = gel.EnsureImage() ? gel.GetDataAccess() : nullptr;
    // Only a placement at scale 1 qualifies: with u = 0 and v = 999, n must be 1000. Spectra files
    // and scaled placements are left to ReadPlacedRow.
    if (access == nullptr || access->IsSpectraFile() || p.n <= 0 || p.u > p.v ||
        p.v - p.u + 1 != p.n)
        return false;
    const int start = std::min(p.o, width);
    // Each call writes row target + row of image and changes nothing else, so the order in which
    // the rows arrive does not matter. image must already have room for the whole band, as nothing
    // is allocated here.
    const MSImageFile::RowVisitor place = [&](int row, std::int32_t* values, int columns)
    {
        std::int32_t* out = image[target + row];
        const int count = std::max(std::min({columns, p.n, width - p.o}), 0);
        std::fill(out, out + start, 0);
        std::copy(values, values + count, out + p.o);
        std::fill(out + std::min(p.o + count, width), out + width, 0);
    };
    try
    {
        return access->ReadRegion(p.u, first, p.v, last, QPoint(p.n, last - first + 1), scratch,
                                  nullptr, &place, true);
    }
    catch (const NIOException&)
    {
        // Rows placed before the failure are written over later, because the caller moves its
        // height on only after a band that succeeded.
        return false;
    }
}

QPoint Warped(const ReferenceWarps& warps, int i, const QPoint& in)
{
    // A run without a warp, the reference itself among them, keeps its pixel coordinates.
    if (warps[std::size_t(i)] == nullptr)
        return in;
    QPoint out;
    warps[std::size_t(i)]->Map(in, out);
    return out;
}

/// The copy of the reference's axes that a concatenation writes: no retention times, no row
/// texts.
std::unique_ptr<MSImageAxes> ConcatenationAxes(const Gel& reference)
{
    // A clone, because the changes below must not reach the reference's own axes.
    std::unique_ptr<MSImageAxes> axes = reference.GetAxes() != nullptr
                                            ? reference.GetAxes()->Clone()
                                            : std::make_unique<MSImageAxes>();
    // The result's rows come from several runs, so the reference's times and row texts would label
    // them wrongly.
    auto y = std::make_unique<MSAxis>();
    y->Reset(kAxisYPixels);
    axes->SetYAxis(std::move(y));
    axes->GetRowLabels().DeleteAll();
    return axes;
}

/// The reference and destination of a tool: the first MS-Run and the given file, or the chosen
/// reference and name.ims beside it.
Gel* ChooseReferenceAndDestination(const NDynamicArray<Gel*>& gels, NFilePath* destination,
                                   const char* name, NFilePath& path)
{
    // Without a run there is nothing to serve as reference; the callers take null as failure.
    if (gels.GetCount() == 0)
        return nullptr;
    // Nothing is asked on this path, which lets CreateImageFromSubfolders merge and concatenate
    // without a dialog for each file.
    if (destination != nullptr)
    {
        path = *destination;
        return gels[0];
    }
    ImageToolsHost* host = ImageToolsHost::Get();
    Gel* reference = host != nullptr ? host->ChooseReference() : nullptr;
    if (reference == nullptr)
        return nullptr;
    NFilePath folder;
    reference->GetId().GetPath().GetFolder(folder);
    NString file{NStr(name)};
    file.Append(NStr("."), NFileType::GetInfo(GetMSRunFileType()).extension);
    path = NFilePath(folder, file);
    return reference;
}

/// The header pairs of gel's file.
void PairsOf(Gel& gel, AxisValues& mz, AxisValues& rt)
{
    // Both pairs keep what they held when gel has no image or no data access.
    if (gel.EnsureImage())
        if (const MSDataAccess* access = gel.GetDataAccess())
        {
            mz = AxisValues{access->GetXOrigin(), access->GetXStep()};
            rt = AxisValues{access->GetYOrigin(), access->GetYStep()};
        }
}

/// Writes a concatenation of reference's grid; false when it collected no row.
bool WriteConcatenation(Gel& reference, NImage<std::int32_t>& image,
                        std::unique_ptr<MSImageAxes> axes, const NFilePath& path, bool open,
                        const char* title)
{
    if (image.GetHeight() < 1)
        return false;
    CombinedMSRun result;
    result.image = &image;
    result.axes = std::move(axes);
    AxisValues rt;
    // rt is fetched only because PairsOf fills both pairs. The stacked rows share no time scale,
    // so just the m/z pair goes into the result.
    PairsOf(reference, result.mzPair, rt);
    result.hasMzPair = true;
    result.destination = path;
    result.open = open;
    result.title = NStr(title);
    return CreateCombinedMSRun(result);
}

void SortNames(std::vector<NString>& names)
{
    // Names that differ only in case compare equal and keep the order in which the folder listing
    // gave them.
    std::stable_sort(names.begin(), names.end(),
                     [](const NString& a, const NString& b)
                     { return strcasecmp(a.GetText(), b.GetText()) < 0; });
}

bool EndsWithIms(const NString& name)
{
    const int n = name.GetLength();
    // Case matters here: run.ims is taken and run.IMS is not. The length test comes first so that
    // the pointer cannot start before the text.
    return n >= 4 && std::string_view(name.GetText() + n - 4, 4) == ".ims";
}

/// Registers and opens the MS-Run file at path.
bool OpenFile(const NFilePath& path, Ptr<Gel>& out)
{
    GelID id;
    return id.Register(path) && OpenGel(id, out);
}
} // namespace

void BuildReferenceWarps(Gel& reference, const NDynamicArray<Gel*>& gels, ReferenceWarps& warps)
{
    // warps gets one entry per run, at the same index as in gels, which Warped relies on. The
    // entry is null for the reference, and for every run when there is no host.
    warps.clear();
    ImageToolsHost* host = ImageToolsHost::Get();
    for (int i = 0; i < gels.GetCount(); ++i)
        warps.push_back(gels[i] != &reference && host != nullptr
                            ? host->BuildWarp(reference, *gels[i])
                            : nullptr);
}

void DeleteWarps(ReferenceWarps& warps)
{
    warps.clear();
}

void CombineRowsSaturated(const std::vector<const std::int32_t*>& rows, int width, int code,
                          std::int32_t* out)
{
    if (code == IntervalFunction::kSum)
    {
        // The merge's case, column by column without storage of its own.
        for (int x = 0; x < width; ++x)
        {
            // The sum is cut to 32 bits only once all rows are in: 2000000000 + 2000000000 -
            // 1900000000 gives 2100000000, which cutting after each row would lose.
            std::int64_t sum = 0;
            for (const std::int32_t* row : rows)
                if (row != nullptr)
                    sum += row[x];
            out[x] = SaturateToInt32(sum);
        }
        return;
    }
    // Zeros first, because there may be no rows at all and combined may hold fewer than width
    // values.
    std::fill(out, out + width, 0);
    if (rows.empty())
        return;
    VectorCombiner combiner;
    std::vector<std::int64_t> combined;
    if (combiner.Begin(width, code))
    {
        // A missing row is still passed on, here with length 0 and in the other branch as a row of
        // zeros, so that there is one entry per run.
        for (const std::int32_t* row : rows)
            if (row != nullptr)
                combiner.Add(row, width);
            else
                combiner.Add(nullptr, 0);
        combiner.Finish(combined);
    }
    else
    {
        // When Begin refuses the code, all rows are copied and combined together, at the cost of
        // one vector of width values per run.
        std::vector<std::vector<std::int32_t>> vectors;
        for (const std::int32_t* row : rows)
            vectors.emplace_back(row != nullptr ? std::vector<std::int32_t>(row, row + width)
                                                : std::vector<std::int32_t>(std::size_t(width)));
        CombineVectors(vectors, code, combined);
    }
    for (int x = 0; x < width && x < int(combined.size()); ++x)
        out[x] = SaturateToInt32(combined[std::size_t(x)]);
}

// Stacks the rows of gels, in list order, into image at the reference's width. Without rows every
// run is taken whole; with rows, only the part of each run that the range maps to. Returns false
// when Esc was pressed or room for the image could not be made; a result without a row is success
// with an empty image.
bool ConcatenateImages(Gel& reference, const NDynamicArray<Gel*>& gels, const MSImageAxes& axes,
                       NImage<std::int32_t>& image, const RowRange* rows, bool progress)
{
    const int width = GridSize(reference, axes).x;
    const int count = gels.GetCount();
    // Counts the rows considered over all runs, the upper limit of the result's height. A range of
    // 10 to 19 over 5 runs makes 50. It is 64 bits wide because the sum over many runs may pass
    // int.
    std::int64_t steps = 0;
    for (int i = 0; i < count; ++i)
        steps +=
            rows != nullptr ? rows->last - rows->first + 1 : gels[i]->GetImageRect().GetSize().y;
    std::unique_ptr<ShowProgress> scope;
    if (progress)
        scope = std::make_unique<ShowProgress>(
            NStr("Concatenate"),
            NString(NStr("Please wait while doing concatenation of these "), NNumberStr(count, 0),
                    NStr(" images...")),
            int(std::clamp<std::int64_t>(steps - 1, 0, INT_MAX)), true, kEscapeShowDelay, true,
            false, -1, ShowProgress::kStatusBar);
    ReferenceWarps warps;
    BuildReferenceWarps(reference, gels, warps);
    // Without a range both are 0, so the m/z window, tRef and the ends of each run's placement
    // come from row 0 and hold for all of its rows.
    const int first = rows != nullptr ? rows->first : 0;
    const int last = rows != nullptr ? rows->last : 0;
    double low[2];
    ValuesOf(reference, 0, first, low);
    double high[2];
    ValuesOf(reference, width - 1, last, high);
    const double mzLow = low[0];
    const double tRef = low[1];
    const double mzHigh = high[0];

    image.Free();
    // A grid without columns has nothing to store, and the division below needs a width above 0.
    if (width < 1)
        return true;
    // Room for every row that can be taken is made at once, so that no row is copied again;
    // when that passes the largest image, the image doubles as rows come.
    const int maxRows = NBaseImage::kMaxElements / width;
    int height = 0;
    int capacity = 0;
    if (steps > 0 && steps <= maxRows)
    {
        if (!image.Allocate(QPoint(width, int(steps)), 0, false))
        {
            DeleteWarps(warps);
            return false;
        }
        // capacity equal to steps tells the band path below that every row already has its place.
        capacity = int(steps);
        AdviseLargePages(image);
    }
    NImage<std::int32_t> buffer;
    // Counts the rows gone through, written or not, for the progress only; height counts the rows
    // written.
    int counter = 0;
    bool ok = true;
    for (int i = 0; ok && i < count; ++i)
    {
        Gel& gel = *gels[i];
        const QPoint size = gel.GetImageRect().GetSize();
        const int w = size.x;
        const int h = size.y;
        const int considered = rows != nullptr ? last - first + 1 : h;
        // Without a warp the run is read at the reference's own columns. For a run of 800 columns
        // under a width of 1000, v starts as 999 and PlaceEnds brings it back to 799.
        Placement p{0, width - 1, 0, width};
        int firstRow = first;
        if (warps[std::size_t(i)] != nullptr)
        {
            // One placement serves all rows taken from the run: its left end comes from the
            // range's first row and its right end from the last.
            const QPoint a = Warped(warps, i, QPoint(0, first));
            p.u = a.x;
            firstRow = a.y;
            p.v = Warped(warps, i, QPoint(width - 1, last)).x;
        }
        if (!PlaceEnds(reference, gel, width, w, 0, firstRow, mzLow, mzHigh, tRef, p))
        {
            // A run whose edge falls outside the reference's m/z window adds no row, but its rows
            // still move the progress on.
            counter += considered;
            continue;
        }
        // Whole runs into the image made for all rows: bands of rows read straight into their
        // places, the progress moved and Esc checked after each band.
        int k = 0;
        if (rows == nullptr && capacity == steps)
            while (k < considered)
            {
                // The last band is cut to what is left: 600 rows are read as 256, 256 and 88.
                const int band = std::min(kBandRows, considered - k);
                // The first band that fails ends this loop for the run. The row loop below goes on
                // from k, so the bands already read are kept.
                if (!ReadPlacedBand(gel, k, k + band - 1, p, image, height, width, buffer))
                    break;
                height += band;
                k += band;
                counter += band;
                // Progress positions start at 0, so after a band the last row done is counter - 1.
                // The row loop reports counter itself because it adds to it afterwards.
                if (scope != nullptr)
                {
                    (void)scope->SetPosition(counter - 1, -1);
                    if (scope->EscapePressed())
                    {
                        ok = false;
                        break;
                    }
                }
            }
        for (; ok && k < considered; ++k)
        {
            int s = k;
            if (rows != nullptr)
            {
                const int r = first + k;
                // The warp is asked at column 0 only, so the row it gives there is read across the
                // whole width.
                s = warps[std::size_t(i)] != nullptr ? Warped(warps, i, QPoint(0, r)).y : r;
            }
            // Rows that the warp or the range puts outside the run are dropped rather than filled
            // with zeros, so the result can have fewer than steps rows.
            if (s >= 0 && s < h)
            {
                if (height == capacity)
                {
                    if (height >= maxRows)
                    {
                        // steps is shown as the height because the number of rows that would
                        // really come is not known yet.
                        TellTooLarge("Concatenate", width, steps);
                        ok = false;
                        break;
                    }
                    // Room grows from 16 rows to 32, 64 and so on, with maxRows as the limit. The
                    // rows already written have to survive the allocation.
                    capacity = int(std::min<std::int64_t>(std::max(16, 2 * capacity), maxRows));
                    if (!image.Allocate(QPoint(width, capacity), 0, true))
                    {
                        ok = false;
                        break;
                    }
                }
                // A row that cannot be read becomes zeros and keeps its place, so the rows after
                // it do not move up.
                try
                {
                    if (!ReadPlacedRow(gel, s, p, buffer, image[height], width))
                        std::fill(image[height], image[height] + width, 0);
                }
                catch (const NIOException&)
                {
                    std::fill(image[height], image[height] + width, 0);
                }
                ++height;
            }
            if (scope != nullptr)
            {
                (void)scope->SetPosition(counter, -1);
                if (scope->EscapePressed())
                {
                    ok = false;
                    break;
                }
            }
            ++counter;
        }
    }
    DeleteWarps(warps);
    // The rows gathered so far are given up, so a stopped concatenation is not mistaken for a
    // short one.
    if (!ok)
    {
        image.Free();
        return false;
    }
    // Cuts off the spare rows, so that the image's height is the number of rows written;
    // WriteConcatenation tests that height.
    if (height == 0)
        image.Free();
    else
        (void)image.Allocate(QPoint(width, height), 0, true);
    return true;
}

// Sums the runs onto the reference's grid, one reference row at a time. A run adds nothing where
// it has no data, so the result has the grid's full size even where no run reaches. Esc is not
// checked here.
bool MergeImages(Gel& reference, const NDynamicArray<Gel*>& gels, const MSImageAxes& axes,
                 NImage<std::int32_t>& image, bool progress)
{
    const QPoint grid = GridSize(reference, axes);
    const int width = grid.x;
    const int height = grid.y;
    // The product is taken in 64 bits: 60000 x 60000 is 3600000000, more than an int holds.
    if (std::int64_t(width) * height > NBaseImage::kMaxElements)
    {
        TellTooLarge("Merge", width, height);
        return false;
    }
    if (!image.Allocate(QPoint(width, height), 0, false))
        return false;
    if (height > 0)
        AdviseLargePages(image);
    const int count = gels.GetCount();
    std::unique_ptr<ShowProgress> scope;
    if (progress)
        scope = std::make_unique<ShowProgress>(NStr("Merge"),
                                               NString(NStr("Please wait while merging these "),
                                                       NNumberStr(count, 0), NStr(" images...")),
                                               height, false, kEscapeShowDelay, true, false, -1,
                                               ShowProgress::kStatusBar);
    // One row per MS-Run: its read, used in place when it fills the reference row, else placed
    // into its vector.
    std::vector<std::vector<std::int32_t>> vectors(
        static_cast<std::size_t>(count),
        std::vector<std::int32_t>(static_cast<std::size_t>(width)));
    // Each run needs its own buffer, because rows may point into it until the row is summed; with
    // a shared one the next run's read would overwrite it.
    std::vector<NImage<std::int32_t>> buffers(static_cast<std::size_t>(count));
    std::vector<const std::int32_t*> rows(static_cast<std::size_t>(count));
    ReferenceWarps warps;
    BuildReferenceWarps(reference, gels, warps);
    for (int j = 0; j < height; ++j)
    {
        // The m/z window and the time are taken anew for each reference row, where
        // ConcatenateImages fixes them once.
        double low[2];
        ValuesOf(reference, 0, j, low);
        double high[2];
        ValuesOf(reference, width - 1, j, high);
        for (int i = count - 1; i >= 0; --i)
        {
            // Stays null when the run is skipped for this row, and the sum then passes over it.
            rows[std::size_t(i)] = nullptr;
            Gel& gel = *gels[i];
            const QPoint size = gel.GetImageRect().GetSize();
            const QPoint a = Warped(warps, i, QPoint(0, j));
            const QPoint d = Warped(warps, i, QPoint(width - 1, j));
            // The left end alone decides whether the run has this row; the right end may lie on
            // another row and is clamped further down.
            if (a.y < 0 || a.y > size.y - 1)
                continue;
            // A warp may give the two ends in reverse order, while a read needs u <= v.
            Placement p{std::min(a.x, d.x), std::max(a.x, d.x), 0, width};
            if (!PlaceEnds(reference, gel, width, size.x, a.y, a.y, low[0], high[0], low[1], p))
                continue;
            NImage<std::int32_t>& buffer = buffers[std::size_t(i)];
            int n = 0;
            if (p.n > 0 && p.u <= p.v)
            {
                MSDataAccess* access = gel.EnsureImage() ? gel.GetDataAccess() : nullptr;
                // A slanted warp spans several source rows: ends on rows 40 and 43 read rows 40 to
                // 43 into one row of the result.
                const int y0 = std::clamp(std::min(a.y, d.y), 0, size.y - 1);
                const int y1 = std::clamp(std::max(a.y, d.y), 0, size.y - 1);
                try
                {
                    if (access != nullptr &&
                        access->ReadRegion(p.u, y0, p.v, y1, QPoint(p.n, 1), buffer, nullptr))
                        n = std::max(std::min({buffer.GetWidth(), p.n, width - p.o}), 0);
                }
                catch (const NIOException&)
                {
                    // With n at 0 the run's row becomes zeros below, so a read error costs this
                    // run's share of the row and the merge goes on.
                    n = 0;
                }
            }
            if (p.o == 0 && n == width)
            {
                rows[std::size_t(i)] = buffer[0];
                continue;
            }
            std::int32_t* out = vectors[std::size_t(i)].data();
            // The vector still holds the last row that was placed in it, so it is cleared before
            // the new values go in.
            std::fill(out, out + width, 0);
            if (n > 0)
                std::copy(buffer[0], buffer[0] + n, out + p.o);
            rows[std::size_t(i)] = out;
        }
        CombineRowsSaturated(rows, width, IntervalFunction::kSum, image[j]);
        if (scope != nullptr)
            (void)scope->SetPosition(j, -1);
    }
    DeleteWarps(warps);
    return true;
}

bool ConcatenateImagesToFile(const NDynamicArray<Gel*>& gels, NFilePath* destination)
{
    NFilePath path;
    Gel* reference = ChooseReferenceAndDestination(gels, destination, "concatenatedImage", path);
    if (reference == nullptr)
        return false;
    std::unique_ptr<MSImageAxes> axes = ConcatenationAxes(*reference);
    NImage<std::int32_t> image;
    // A given destination also means a quiet run: no progress is shown and the written file is not
    // opened.
    if (!ConcatenateImages(*reference, gels, *axes, image, nullptr, destination == nullptr))
        return false;
    return WriteConcatenation(*reference, image, std::move(axes), path, destination == nullptr,
                              "Concatenate");
}

// Stacks the same interval of rows from each run. The interval is chosen on the reference and
// carried to the other runs by their warps.
bool ConcatenateSpectra(const NDynamicArray<Gel*>& gels, NFilePath* destination)
{
    NFilePath path;
    Gel* reference = ChooseReferenceAndDestination(gels, destination, "concatenatedSpectra", path);
    // The host is needed even with a given destination, because the interval is asked for in both
    // cases.
    ImageToolsHost* host = ImageToolsHost::Get();
    if (reference == nullptr || host == nullptr)
        return false;
    std::unique_ptr<MSImageAxes> axes = ConcatenationAxes(*reference);
    double a = 0.0;
    double b = 0.0;
    bool pixels = true;
    if (!host->ChooseRowInterval(*reference, NStr("Concatenate spectra"), a, b, pixels))
        return false;
    RowRange rows;
    if (pixels)
    {
        // The conversion cuts fractions off, so 12.7 becomes row 12.
        rows.first = int(a);
        rows.last = int(b);
    }
    else
    {
        // a and b are retention times here. Only the row of the converted pixel is used, so the
        // m/z is given as 0.
        const double first[2] = {0.0, a};
        const double last[2] = {0.0, b};
        rows.first = reference->ValueToPixel(first).y;
        rows.last = reference->ValueToPixel(last).y;
    }
    NImage<std::int32_t> image;
    if (!ConcatenateImages(*reference, gels, *axes, image, &rows, destination == nullptr))
        return false;
    return WriteConcatenation(*reference, image, std::move(axes), path, destination == nullptr,
                              "Concatenate spectra");
}

bool MergeImagesToFile(const NDynamicArray<Gel*>& gels, NFilePath* destination)
{
    NFilePath path;
    Gel* reference = ChooseReferenceAndDestination(gels, destination, "mergedImage", path);
    if (reference == nullptr)
        return false;
    CombinedMSRun result;
    // Row j of a merge stands for row j of the reference, so the axes are kept whole, with their
    // times and row texts.
    result.axes = reference->GetAxes() != nullptr ? reference->GetAxes()->Clone()
                                                  : std::make_unique<MSImageAxes>();
    NImage<std::int32_t> image;
    if (!MergeImages(*reference, gels, *result.axes, image, destination == nullptr))
        return false;
    // result holds only a pointer to image, which therefore has to live until CreateCombinedMSRun
    // returns.
    result.image = &image;
    PairsOf(*reference, result.mzPair, result.rtPair);
    result.hasMzPair = result.hasRtPair = true;
    result.destination = path;
    result.open = destination == nullptr;
    result.title = NStr("Merge");
    return CreateCombinedMSRun(result);
}

void ListSubfolders(const NFilePath& folder, std::vector<NString>& out)
{
    out.clear();
    NStringArray folders;
    // A folder that cannot be listed gives an empty list, which the caller cannot tell from a
    // folder without subfolders.
    if (!NFolder(folder, NString()).FindFiles(&folders, nullptr))
        return;
    // The entries . and .. would lead back to the folder itself and to its parent.
    for (int i = 0; i < folders.GetCount(); ++i)
        if (!folders[i]->IsEqual(NStr(".")) && !folders[i]->IsEqual(NStr("..")))
            out.emplace_back(*folders[i]);
    // The order shapes the final image: CreateImageFromSubfolders stacks the merged runs in it and
    // takes the first one as reference.
    SortNames(out);
}

void ListImageFiles(const NFilePath& folder, std::vector<NString>& out)
{
    out.clear();
    NStringArray files;
    if (!NFolder(folder, NString()).FindFiles(nullptr, &files))
        return;
    for (int i = 0; i < files.GetCount(); ++i)
        if (EndsWithIms(*files[i]))
            out.emplace_back(*files[i]);
    // The first name in this order becomes the reference when the subfolder's runs are merged.
    SortNames(out);
}

// Builds one image from a folder of subfolders. The runs of each subfolder lose their background
// and are merged, the merged runs are stacked, and the stack is normalised into the file the user
// chose. Any failure, or Esc at a step, ends the run with false, and nothing here deletes the
// files written until then.
bool CreateImageFromSubfolders()
{
    ImageToolsHost* host = ImageToolsHost::Get();
    NLCMSPreferences* preferences = host != nullptr ? host->GetLCMSPreferences() : nullptr;
    QSetFolderDialog folderDialog;
    if (!folderDialog.Run(NStr("Select parent folder"),
                          NStr("Select the parent folder containing all subfolders to "
                               "concatenate with inside images to merge"),
                          preferences != nullptr ? preferences->msInputFolder : NFilePath(), true,
                          nullptr))
        return false;
    const NFilePath parent = folderDialog.GetFolder();
    if (preferences != nullptr)
        preferences->msInputFolder = parent;
    NString parentName;
    parent.GetNameOf(parentName);
    NString proposal{parentName};
    proposal.Append(NStr("."), NFileType::GetInfo(GetMSRunFileType()).extension);
    QSaveFileDialog saveDialog(NStr("Save file name"), NFilePath(parent, proposal), nullptr,
                               GetMSRunFileType(), true);
    if (!saveDialog.Run())
        return false;
    const NFilePath result = saveDialog.GetPath();
    // Kept for the comparison at the end, as a file of this name may exist already.
    NTime before;
    result.GetLastWriteTime(before);

    std::vector<NString> subfolders;
    ListSubfolders(parent, subfolders);
    const int n = int(subfolders.size());
    // Two steps per subfolder, after the background removal and after the merge, and two for the
    // final stages: 3 subfolders make 8.
    ShowProgress progress(NStr("Create image"), NStr("Please wait while creating the image..."),
                          2 * n + 2, true, kEscapeShowDelay, true, false, -1,
                          ShowProgress::kStatusBar);
    auto step = [&progress]
    {
        progress.Step();
        return !progress.EscapePressed();
    };
    // Every MS-Run opened here is released when the run ends.
    std::vector<Ptr<Gel>> opened;
    // Holds bare pointers, so each run put in here must also go into opened, which keeps it alive
    // until the concatenation is done.
    NDynamicArray<Gel*> merged;
    for (int k = 0; k < n; ++k)
    {
        const NString& name = subfolders[std::size_t(k)];
        NString title(NStr("Create merged image "), NNumberStr(k + 1, 0), NStr("/"));
        title.Append(NNumberStr(n, 0));
        progress.SetTitle(title);
        progress.SetMessage(NString(NStr("Load images in subfolder "), name));
        const NFilePath subfolder(parent, name);
        std::vector<NString> files;
        ListImageFiles(subfolder, files);
        NString cleanName(name, NStr("_noBackground"));
        // The cleaned files go into a folder inside the subfolder, so a later run does not list
        // that folder among the parent's subfolders.
        const NFilePath cleanFolder(subfolder, cleanName);
        NDynamicArray<Gel*> runs;
        // destinations[i] is the path of the cleaned copy of runs[i], so both lists must grow
        // together and in the same order.
        std::vector<NFilePath> destinations;
        for (const NString& file : files)
        {
            Ptr<Gel> gel;
            if (!OpenFile(NFilePath(subfolder, file), gel))
                return false;
            (void)runs.Add(gel.Get());
            opened.push_back(gel);
            destinations.emplace_back(cleanFolder, file);
        }
        progress.SetMessage(NString(NStr("Remove background in subfolder "), name));
        if (!RemoveBackground(runs, &destinations, 0, 10, false))
            return false;
        NDynamicArray<Gel*> cleanRuns;
        // RemoveBackground reports only success, so the cleaned runs are opened from the paths it
        // was given.
        for (const NFilePath& path : destinations)
        {
            Ptr<Gel> gel;
            if (!OpenFile(path, gel))
                return false;
            (void)cleanRuns.Add(gel.Get());
            opened.push_back(gel);
        }
        if (!step())
            return false;
        progress.SetMessage(NString(NStr("Merge images in subfolder "), name));
        NString mergedName(NStr("merged_"), name, NStr("."));
        mergedName.Append(NFileType::GetInfo(GetMSRunFileType()).extension);
        NFilePath mergedPath(parent, mergedName);
        // A subfolder without .ims files ends the whole run here at the latest, because
        // MergeImagesToFile finds no reference in an empty list.
        if (!MergeImagesToFile(cleanRuns, &mergedPath))
            return false;
        Ptr<Gel> mergedRun;
        if (!OpenFile(mergedPath, mergedRun))
            return false;
        (void)merged.Add(mergedRun.Get());
        opened.push_back(mergedRun);
        if (!step())
            return false;
    }
    // With no subfolders the loop is skipped and merged is empty, so the concatenation below
    // returns false for want of a reference.
    progress.SetTitle(NStr("Create output image"));
    progress.SetMessage(NStr("Concatenate merged images"));
    NFilePath folder;
    NString name;
    NString extension;
    result.Split(folder, name, extension);
    // The stack before normalisation gets a file of its own beside the result, such as
    // brain_notNormalised.ims for brain.ims.
    name.Append(NStr("_notNormalised."), extension);
    NFilePath notNormalised(folder, name);
    // A concatenation that wrote no row ends the run: there is nothing to normalise.
    if (!ConcatenateImagesToFile(merged, &notNormalised))
        return false;
    if (!step())
        return false;
    progress.SetMessage(NStr("Normalise using TIC"));
    Ptr<Gel> concatenated;
    if (!OpenFile(notNormalised, concatenated))
        return false;
    opened.push_back(concatenated);
    NDynamicArray<Gel*> last;
    (void)last.Add(concatenated.Get());
    const std::vector<NFilePath> destinations{result};
    if (!NormaliseImagesUsingTIC(last, &destinations))
        return false;
    // Esc is no longer asked for, since the result has been written by now.
    progress.Step();
    progress.SetMessage(NStr("End image creation"));
    // Only a file written by this run counts.
    NTime written;
    result.GetLastWriteTime(written);
    if (!result.Exists() || written == before)
        return false;
    // The file is listed among the workspace's imports when there is a workspace; without one the
    // run still counts as a success.
    if (NWorkspace* workspace = GetWorkspace())
        workspace->GetImportFileManager().AddFile(result, 8, NStr("Files"));
    return true;
}
