/*
 * Finds isotope peaks in the image of an MS-Run. Each row is smoothed, lowered by the contrast and
 * reduced to single-column maxima; maxima that stay within one column from row to row are linked
 * into chains, and a chain that gets no mark in a row is closed, its profile over time smoothed
 * and the maxima of that profile turned into peaks. DetectOneMSRun picks the route by free memory:
 * the region in one image, or column strips whose peaks are sorted afterwards into the order of a
 * single pass. Both routes go through DetectionPeptides::Detect, whose chain list and column map
 * must agree after every row. The peaks are raw pointers owned by the caller's array, so error
 * paths delete them and empty the array.
 */
#include "detection/PeakDetector1.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/QBusyState.h"
#include "detection/SegmentationProgress.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/MSDataAccess.h"
#include "numeric/MaxMinFilter.h"
#include "prefs/DeisotopeParameters.h"
#include "prefs/MSDetectionParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
constexpr std::int64_t kMegabyte = 1048576;
// Overcommit lets the kernel promise more than it can give: never plan with more than this.
constexpr std::int64_t kMemoryCap = 1024 * kMegabyte;
constexpr std::int64_t kReserveMegabytes = 70;
// An empty rectangle, which MakePeaks takes as "keep peaks anywhere".
const QRect kNoLimit(0, 0, -1, -1);

// Null selects the kernel's figure, see GetAvailableMegabytes.
AvailableMemoryReader s_memoryReader = nullptr;

// Shrinks a half-width for rows shorter than twice its size: k = 10 stays 10 for n = 20 but
// becomes 7 for n = 15. For n = 1 it becomes 0, and RunPass then leaves the row as it is.
int CutHalfWidth(int k, int n)
{
    return n < 2 * k ? n / 2 : k;
}

// Looks up a filter by half-width and kind and builds it on first use. The reference stays valid
// until a later call on the same thread evicts that filter, so use it at once, as RunPass does.
MaxMinFilter<std::int32_t>& FilterFor(int halfWidth, bool isMax)
{
    // Kept from row to row: a filter's work vectors are as long as a row.
    thread_local std::vector<std::unique_ptr<MaxMinFilter<std::int32_t>>> filters;
    for (const auto& filter : filters)
        if (filter->GetHalfWidth() == halfWidth && filter->IsMax() == isMax)
            return *filter;
    // Drops the filter created first, so that varying profile lengths, which cut the half-widths
    // differently, cannot make the cache grow without end.
    if (filters.size() >= 8)
        filters.erase(filters.begin());
    filters.push_back(std::make_unique<MaxMinFilter<std::int32_t>>(halfWidth, isMax));
    return *filters.back();
}

void RunPass(NVector<std::int32_t>& values, int halfWidth, bool isMax)
{
    if (halfWidth <= 0)
        return;
    FilterFor(halfWidth, isMax).Apply(values, values);
}

// Copying a vector onto itself is a no-op, which lets the row functions work in place. A failed
// resize becomes an exception, since the callers have no error result.
void Copy(const NVector<std::int32_t>& from, NVector<std::int32_t>& to)
{
    if (&from == &to)
        return;
    const int n = from.GetCount();
    if (to.GetCount() != n && !to.SetCount(n))
        throw QMemoryException();
    std::copy(from.GetElements(), from.GetElements() + n, to.GetElements());
}

void ThrowIfCancelled(SegmentationProgress* progress)
{
    if (progress != nullptr && progress->IsCancelled())
        throw SegmentationProgress::CancelException();
}

// Emptying the array along with the deletes makes a second call harmless: after a cancel both
// Detect and DetectOneMSRun call this on the same array.
void DeleteAll(NDynamicArray<BaseSpot*>& peaks)
{
    for (int i = 0; i < peaks.GetCount(); ++i)
        delete peaks[i];
    peaks.RemoveLast(peaks.GetCount());
}

// The subtraction is done in 64 bits because the difference of two 32-bit values may not fit into
// 32. Without data access the range is 0, which turns SubtractRowBackground into a plain copy.
std::int64_t IntensityRange(const Gel& msRun)
{
    const MSDataAccess* access = msRun.GetDataAccess();
    if (access == nullptr)
        return 0;
    return std::int64_t(access->GetMaximum()) - std::int64_t(access->GetMinimum());
}

/// The walk ratio (t + d) / t, endless for t = 0 and d above 0.
double WalkRatio(double t, double d)
{
    if (t == 0.0)
        return d > 0.0 ? std::numeric_limits<double>::infinity() : 0.0;
    return (t + d) / t;
}
} // namespace

void DetectionWorkingParameters::Set(const MSDetectionValues& values, double massStep,
                                     double timeStep, int scanCount)
{
    const double e = std::trunc(double(values.timeMin) / timeStep);
    // The cap at a quarter of the 32-bit range keeps 2 * half-width + 1 below from overflowing.
    profileCloseHalfWidth = profileOpenHalfWidth =
        std::int32_t(std::clamp(e, 0.0, double(std::numeric_limits<std::int32_t>::max() / 4)));
    rowCloseHalfWidth = 1;
    double m = std::trunc(double(values.massInDa) / massStep);
    // A mass width that is negative or not finite falls back to 0, which the step to an odd number
    // turns into a window of one column.
    if (!std::isfinite(m) || m < 0.0)
        m = 0.0;
    massWindow = std::int32_t(std::min(m, double(std::numeric_limits<std::int32_t>::max() / 4)));
    // An odd window has a middle column, so PeakBox can lay it evenly around the peak.
    if (massWindow % 2 == 0)
        ++massWindow;
    rowOpenHalfWidth = (massWindow - 1) / 2;
    contrast = values.contrast;
    contextLength = std::max(2 * profileCloseHalfWidth + 1, std::int32_t(0.02 * scanCount));
}

// Closing is a maximum then a minimum of half-width a, opening a minimum then a maximum of
// half-width b. The two neighbouring minima are merged into one of half-width a + b, so three
// passes do the work of four: a = 1 and b = 2 give maximum 1, minimum 3, maximum 2.
void SmoothRow(const NVector<std::int32_t>& vector, int a, int b, NVector<std::int32_t>& result)
{
    const int n = vector.GetCount();
    Copy(vector, result);
    RunPass(result, CutHalfWidth(a, n), true);
    RunPass(result, CutHalfWidth(a + b, n), false);
    RunPass(result, CutHalfWidth(b, n), true);
}

// Lowers a copy of the row by c and lets it grow back sideways without rising above the row. With
// c = 30 the row 10, 50, 10 starts as 0, 20, 0 and ends as 10, 20, 10, still a maximum. The row
// 40, 50, 40 starts as 10, 20, 10 and ends flat at 20, so a bump lower than c leaves no maximum to
// mark.
void SubtractRowBackground(const NVector<std::int32_t>& vector, std::int64_t range,
                           const DetectionWorkingParameters& parameters,
                           NVector<std::int32_t>& result)
{
    const int n = vector.GetCount();
    const float q = float(double(range) / 20000.0);
    // A higher contrast lowers the row less: range 100000 gives q = 5, so contrast 80 yields c =
    // 100 and contrast 100 yields 0.
    const std::int64_t c = std::int64_t(std::trunc(double(100 - parameters.contrast) * double(q)));
    Copy(vector, result);
    // A marker at or above the row reconstructs to the row itself.
    if (c <= 0 || n == 0)
        return;
    const std::int32_t* v = vector.GetElements();
    // Kept from row to row to spare the allocations.
    thread_local std::vector<std::int32_t> mask;
    thread_local std::vector<std::int32_t> marker;
    thread_local std::vector<std::int32_t> next;
    mask.assign(v, v + n);
    marker.resize(std::size_t(n));
    next.resize(std::size_t(n));
    for (int j = 0; j < n; ++j)
        marker[std::size_t(j)] = mask[std::size_t(j)] < c ? 0 : std::int32_t(mask[std::size_t(j)] - c);
    // Each round carries a level one sample further to both sides, so no sample depends on another
    // more than contextLength away. DetectByStrips counts on this limit for its margin.
    for (int iteration = 0; iteration < parameters.contextLength; ++iteration)
    {
        bool changed = false;
        for (int j = 0; j < n; ++j)
        {
            std::int32_t around = marker[std::size_t(j)];
            if (j > 0)
                around = std::max(around, marker[std::size_t(j - 1)]);
            if (j + 1 < n)
                around = std::max(around, marker[std::size_t(j + 1)]);
            // The cap by the row itself keeps a high marker from spilling over a valley.
            const std::int32_t value = std::min(mask[std::size_t(j)], around);
            changed = changed || value != marker[std::size_t(j)];
            next[std::size_t(j)] = value;
        }
        // Once a round changes nothing, later rounds would not either.
        if (!changed)
            break;
        // The old marker can serve as the next output because each round overwrites all n samples
        // of it.
        marker.swap(next);
    }
    std::copy(marker.begin(), marker.begin() + n, result.GetElements());
}

// Scans with one flag: at the head of the loop, rising tells whether sample i lies above sample i
// - 1. In 1, 5, 5, 2 the plateau is entered rising and left falling, so both fives are marked. In
// 1, 5, 5, 7 it is left rising and stays unmarked.
void MarkRowMaxima(const std::int32_t* values, std::uint8_t* marks, int n)
{
    if (n <= 0)
        return;
    std::memset(marks, 0, std::size_t(n));
    if (n < 3)
        return;
    bool rising = values[1] > values[0];
    int i = 1;
    while (i < n - 1)
    {
        if (rising && values[i + 1] <= values[i])
        {
            int j = i + 1;
            while (j < n && values[j] == values[i])
                ++j;
            // A plateau that reaches the last sample has no value after it: not a maximum.
            if (j >= n)
                break;
            // The value after the plateau decides. It also becomes the flag for position j, where
            // the scan goes on.
            rising = values[j] > values[j - 1];
            for (int k = i; k < j; ++k)
                marks[k] = rising ? 0 : 128;
            i = j;
        }
        else
        {
            marks[i] = 0;
            rising = values[i + 1] > values[i];
            ++i;
        }
    }
    marks[n - 1] = 0;
}

// After this, two marks are at least two columns apart, so a plateau starts or continues one chain
// instead of several side by side.
void ThinMaximaRuns(std::uint8_t* marks, int n)
{
    int i = 0;
    while (i < n)
    {
        if (marks[i] == 0)
        {
            ++i;
            continue;
        }
        int e = i;
        while (e + 1 < n && marks[e + 1] != 0)
            ++e;
        // A run over 4 to 6 keeps 5, a run over 4 to 7 keeps 6.
        const int keep = (i + e + 1) / 2;
        for (int k = i; k <= e; ++k)
            if (k != keep)
                marks[k] = 0;
        i = e + 1;
    }
}

// The chain takes unsmoothed image values. The context goes in first, oldest row first, because
// the first AddSample fixes firstIndex: a start in row 3 with k = 10 finds three rows above it, so
// firstIndex becomes 3.
PeptideChain::PeptideChain(const NImage<std::int32_t>& image, int c, int i, int k)
{
    for (int back = std::min(i, k); back >= 1; --back)
        AddContext(image[i - back][c]);
    AddSample(image[i][c], c, i);
}

// Expects one call per successive row, since GetPosition and GetCurrentRow derive the row from the
// index alone. Context after the last sample may be added once the chain has ended, not between
// samples.
void PeptideChain::AddSample(std::int32_t value, int x, int y)
{
    values.push_back(value);
    const int index = int(values.size()) - 1;
    if (firstIndex < 0)
    {
        firstIndex = lastIndex = index;
        x0 = x;
        y0 = y;
        steps.assign(1, 0);
    }
    else
    {
        // The column moves by at most one per row, so the step fits into 8 bits.
        steps.push_back(std::int8_t(x - m_currentX));
        lastIndex = index;
    }
    m_currentX = x;
    // CloseChains clears this flag after each row; a chain that is not given a sample in the next
    // row is thereby recognised as ended.
    continued = true;
}

// Adds up the column steps from the start. The first step is 0, so steps 0, 1, -1 from x0 = 10
// give columns 10, 11, 10 in rows y0, y0 + 1, y0 + 2.
QPoint PeptideChain::GetPosition(int index) const
{
    int x = x0;
    for (int k = 0; k <= index - firstIndex; ++k)
        x += steps[std::size_t(k)];
    return QPoint(x, y0 + index - firstIndex);
}

// Walks from the maximum to both sides over the smoothed profile while the values do not rise and
// each new sample still adds more than 15 % to the recent sum. With baseline 0 and values 100, 50,
// 20 the ratios are 150 / 100 = 1.5 and 170 / 150 = 1.13, so the walk ends with the 20 inside the
// box.
QRect PeptideChain::PeakBox(int n, int windowWidth, int width, int height)
{
    const std::int32_t* q = values.data();
    const int e = peakIndices[std::size_t(n)];
    const double g = q[e];
    // The box may not reach back beyond the end of the previous maximum's box. A stop outside this
    // maximum's range, such as the initial -1, falls back to the first own sample.
    int h = n == 0 ? firstIndex : peakStops[std::size_t(n - 1)];
    if (h < firstIndex || h > e)
        h = firstIndex;
    double f = g;
    for (int k = h; k <= lastIndex - 1; ++k)
        f = std::min(f, double(q[k]));

    int start = e;
    double t = g - f;
    // Any start value above 1.15 will do; it lets the first step be tried.
    double o = 2.3;
    while (e > h && o > 1.15)
    {
        if (q[start - 1] > q[start])
            break;
        --start;
        o = WalkRatio(t, q[start] - f);
        double v = 0.0;
        // The sum covers at most the five newest samples. On a flat top the ratio therefore stays
        // at 6 / 5 = 1.2 and the walk goes on, while a sum over all samples would end it at 8 / 7
        // = 1.14.
        for (int k = start; k <= std::min(start + 4, e); ++k)
            v += q[k] - f;
        if (start <= h)
            break;
        t = v;
    }

    int u = lastIndex;
    // Staying two samples short of the next maximum leaves at least one sample between this box's
    // end and that maximum.
    if (n + 1 < int(peakIndices.size()))
        u = std::min(lastIndex, peakIndices[std::size_t(n + 1)] - 2);
    int stop = e;
    t = g - f;
    o = 2.3;
    while (e < u && o > 1.15)
    {
        if (q[stop + 1] > q[stop])
            break;
        ++stop;
        o = WalkRatio(t, q[stop] - f);
        double v = 0.0;
        for (int k = std::max(stop - 4, e); k <= stop; ++k)
            v += q[k] - f;
        if (stop >= u)
            break;
        t = v;
    }
    // Read as the lower bound of maximum n + 1, which is why the maxima must be handled in
    // ascending order.
    peakStops[std::size_t(n)] = stop;

    // The columns are centred on the chain's column at the maximum and do not follow its drift in
    // other rows. Indices become rows by subtracting firstIndex, since the context values in front
    // belong to earlier rows.
    const QPoint centre = GetPosition(e);
    const int w = (windowWidth - 1) / 2;
    return QRect(std::max(centre.x - w, 0), y0 + start - firstIndex,
                 std::min(centre.x + w, width - 1), std::min(y0 + stop - firstIndex, height - 1));
}

DetectionPeptides::DetectionPeptides() = default;

DetectionPeptides::~DetectionPeptides() = default;

// The last row closes all chains, so the object can take the next strip right after, while
// peakOrder keeps growing from call to call.
void DetectionPeptides::Detect(const NImage<std::int32_t>& image, std::int64_t range,
                               const DetectionWorkingParameters& parameters,
                               const QPoint& origin, const QRect& limit, int windowWidth,
                               NDynamicArray<BaseSpot*>& peaks)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    columnMap.assign(std::size_t(std::max(width, 0)), nullptr);
    SegmentationProgress* progress = SegmentationProgress::GetCurrent();
    // In strip mode DetectByStrips counts whole strips as progress, so the rows must not start a
    // step of their own.
    if (!stripMode && progress != nullptr)
        progress->BeginStep(NStr("Detecting..."), height);
    if (width <= 0 || height <= 0)
        return;
    NVector<std::int32_t> raw(width);
    NVector<std::int32_t> work(width);
    std::vector<std::uint8_t> marks(std::size_t(width), 0);
    try
    {
        for (int i = 0; i < height; ++i)
        {
            ThrowIfCancelled(progress);
            // Marks are found on the processed row, but the chains collect these raw values, so
            // the raw row is kept apart from work.
            std::copy(image[i], image[i] + width, raw.GetElements());
            SmoothRow(raw, parameters.rowCloseHalfWidth, parameters.rowOpenHalfWidth, work);
            SubtractRowBackground(work, range, parameters, work);
            MarkRowMaxima(work.GetElements(), marks.data(), width);
            ThinMaximaRuns(marks.data(), width);
            // Extending must come before closing: it sets the continued flags that CloseChains
            // tests and clears.
            ExtendChains(image, marks.data(), raw.GetElements(), i, parameters.contextLength);
            CloseChains(image, i == height - 1, range, parameters, origin, limit, windowWidth,
                        peaks);
            if (!stripMode && progress != nullptr)
                progress->SetSubPosition(i + 1);
        }
    }
    catch (const SegmentationProgress::CancelException&)
    {
        // Deletes the peaks of earlier strips too. The column map is cleared with the chains
        // because it holds plain pointers to them.
        DeleteAll(peaks);
        chains.clear();
        std::fill(columnMap.begin(), columnMap.end(), nullptr);
        throw;
    }
    catch (...)
    {
        // The peaks are left for the caller here; DetectOneMSRun deletes them in its own handler.
        chains.clear();
        std::fill(columnMap.begin(), columnMap.end(), nullptr);
        throw;
    }
}

// A chain claims its current column and, where no other chain has them, the columns beside it.
// Neighbours that another chain has claimed stay untouched. It must run before the chain moves or
// is destroyed, because it finds the claim through the current column.
void DetectionPeptides::ClearClaim(const PeptideChain& chain)
{
    const int p = chain.GetCurrentColumn();
    const int width = int(columnMap.size());
    if (p < 0 || p >= width)
        return;
    PeptideChain* owner = columnMap[std::size_t(p)];
    if (p > 0 && columnMap[std::size_t(p - 1)] == owner)
        columnMap[std::size_t(p - 1)] = nullptr;
    if (p + 1 < width && columnMap[std::size_t(p + 1)] == owner)
        columnMap[std::size_t(p + 1)] = nullptr;
    columnMap[std::size_t(p)] = nullptr;
}

// Gives each mark to the chain that claims its column, or starts a new chain there. A chain at
// column 5 claims 4 to 6; with marks at 4 and 6 it moves to 4 and the mark at 6 starts a new
// chain.
void DetectionPeptides::ExtendChains(const NImage<std::int32_t>& image,
                                     const std::uint8_t* marks, const std::int32_t* row, int i,
                                     int k)
{
    const int width = int(columnMap.size());
    for (int c = 0; c < width; ++c)
    {
        if (marks[c] == 0)
            continue;
        PeptideChain* chain = columnMap[std::size_t(c)];
        if (chain != nullptr)
        {
            // Dropping the old claim before the move keeps a second mark in this row from reaching
            // the same chain, which would break the rule of one sample per row.
            ClearClaim(*chain);
            chain->AddSample(row[c], c, i);
        }
        else
        {
            chains.push_back(std::make_unique<PeptideChain>(image, c, i, k));
            chain = chains.back().get();
        }
        columnMap[std::size_t(c)] = chain;
        if (c > 0)
        {
            PeptideChain*& left = columnMap[std::size_t(c - 1)];
            // A side column is taken over unless it is the current column of its owner. Between
            // two chains two columns apart, the right one, handled later, gets the column in the
            // middle. The owner is dereferenced, so the map must not hold a destroyed chain.
            if (left == nullptr || left->GetCurrentColumn() != c - 1)
                left = chain;
        }
        if (c + 1 < width)
        {
            PeptideChain*& right = columnMap[std::size_t(c + 1)];
            if (right == nullptr || right->GetCurrentColumn() != c + 1)
                right = chain;
        }
    }
}

// Finishes the chains that got no sample in this row, or all of them on the last row, and moves
// the others forward without changing their order. That order decides the order of the peaks.
void DetectionPeptides::CloseChains(const NImage<std::int32_t>& image, bool lastRow,
                                    std::int64_t range,
                                    const DetectionWorkingParameters& parameters,
                                    const QPoint& origin, const QRect& limit, int windowWidth,
                                    NDynamicArray<BaseSpot*>& peaks)
{
    const int height = image.GetHeight();
    const int k = parameters.contextLength;
    std::size_t kept = 0;
    for (std::size_t index = 0; index < chains.size(); ++index)
    {
        std::unique_ptr<PeptideChain>& chain = chains[index];
        if (!lastRow && chain->continued)
        {
            chain->continued = false;
            if (kept != index)
                chains[kept] = std::move(chain);
            ++kept;
            continue;
        }
        const int p = chain->GetCurrentColumn();
        const int r = chain->GetCurrentRow();
        // The rows after the chain, as far as the image has them, come from its last column.
        // Together with the context in front they keep the smoothing from seeing the chain's ends
        // as the edge of the data.
        for (int after = 1; after <= std::min(k, height - 1 - r); ++after)
            chain->AddContext(image[r + after][p]);

        NVector<std::int32_t> profile(int(chain->values.size()));
        std::copy(chain->values.begin(), chain->values.end(), profile.GetElements());
        SmoothRow(profile, parameters.profileCloseHalfWidth, parameters.profileOpenHalfWidth,
                  profile);
        SubtractRowBackground(profile, range, parameters, profile);
        // The smoothed profile replaces the raw values, so PeakBox walks on smoothed data, while
        // height and volume are later taken from the image.
        std::copy(profile.GetElements(), profile.GetElements() + profile.GetCount(),
                  chain->values.begin());

        const int n = int(chain->values.size());
        std::vector<std::uint8_t> marks(std::size_t(n), 0);
        MarkRowMaxima(chain->values.data(), marks.data(), n);
        ThinMaximaRuns(marks.data(), n);
        // Maxima within the context are passed over, as they lie outside the chain's own samples.
        for (int m = chain->firstIndex; m <= chain->lastIndex; ++m)
        {
            if (marks[std::size_t(m)] != 0)
            {
                chain->peakIndices.push_back(m);
                chain->peakStops.push_back(-1);
            }
        }
        MakePeaks(*chain, image, origin, limit, windowWidth, peaks);
        // The claim must go before the chain is destroyed, or the column map would keep a dangling
        // pointer.
        ClearClaim(*chain);
        chain.reset();
    }
    chains.resize(kept);
}

// Collects the peaks in a local list first, so that an exception while building them leaves the
// caller's array and peakOrder without half a chain.
void DetectionPeptides::MakePeaks(PeptideChain& chain, const NImage<std::int32_t>& image,
                                  const QPoint& origin, const QRect& limit, int windowWidth,
                                  NDynamicArray<BaseSpot*>& peaks)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    NDynamicArray<BaseSpot*> made;
    std::vector<std::array<int, 4>> order;
    // A chain ends in the row after its last sample, or in the last row of the image.
    const int closedOn = std::min(chain.GetCurrentRow() + 1, height - 1);
    try
    {
        for (int n = 0; n < int(chain.peakIndices.size()); ++n)
        {
            const QPoint at = chain.GetPosition(chain.peakIndices[std::size_t(n)]);
            // Every maximum's stop is computed, so that the next one's lower bound is real
            // even when this one makes no peak.
            const QRect box = chain.PeakBox(n, windowWidth, width, height);
            // The test uses the chain's position and not the shifted apex below. Strips overlap in
            // the columns they read but not in those they keep, so a position passes in one strip
            // at most.
            if (!limit.IsEmpty() && !limit.Contains(QPoint(at.x + origin.x, at.y + origin.y)))
                continue;
            QPoint moved = at;
            std::int32_t best = image[at.y][at.x];
            // Moves the apex to the strongest raw pixel of the 3 x 3 neighbourhood, as smoothing
            // may have displaced it. The strict comparison keeps the chain's position when values
            // are equal.
            for (int x = at.x - 1; x <= at.x + 1; ++x)
            {
                for (int y = at.y - 1; y <= at.y + 1; ++y)
                {
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    if (image[y][x] > best)
                    {
                        best = image[y][x];
                        moved = QPoint(x, y);
                    }
                }
            }
            // 64-bit: a wide box of strong pixels overflows 32 bits.
            std::int64_t volume = 0;
            for (int y = box.top; y <= box.bottom; ++y)
                for (int x = box.left; x <= box.right; ++x)
                    volume += image[y][x];
            auto peak = std::make_unique<Isotope>();
            peak->SetMeasures(float(best), float(volume), 0.0f, 0.0f);
            peak->SetPositionAndBox(moved, box);
            if (origin.x != 0 || origin.y != 0)
                peak->MoveBy(origin);
            made.Add(peak.release());
            // The column is stored in MS-Run pixels so that keys from different strips compare
            // correctly.
            if (stripMode)
                order.push_back({closedOn, chain.y0, chain.x0 + origin.x, n});
        }
    }
    catch (...)
    {
        DeleteAll(made);
        throw;
    }
    for (int i = 0; i < made.GetCount(); ++i)
        peaks.Add(made[i]);
    peakOrder.insert(peakOrder.end(), order.begin(), order.end());
}

AvailableMemoryReader InstallAvailableMemoryReader(AvailableMemoryReader reader)
{
    const AvailableMemoryReader previous = s_memoryReader;
    s_memoryReader = reader;
    return previous;
}

// Takes the first line that matches and converts its kB figure with 1024. The result 0 makes
// RegionFitsInMemory false and StripColumns negative, so detection ends with the memory message.
std::int64_t ReadMemAvailable()
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr)
        return 0;
    char line[256];
    std::int64_t bytes = 0;
    while (std::fgets(line, sizeof line, file) != nullptr)
    {
        long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1)
        {
            bytes = std::int64_t(kilobytes) * 1024;
            break;
        }
    }
    std::fclose(file);
    return bytes;
}

std::int64_t GetAvailableMegabytes()
{
    const std::int64_t bytes = s_memoryReader != nullptr ? s_memoryReader() : ReadMemAvailable();
    return std::clamp<std::int64_t>(bytes, 0, kMemoryCap) / kMegabyte;
}

// Counts whole megapixels at 4 MB each: 50,000,000 pixels are 47 of them, or 188 MB, and need 258
// MB available. Because of the 1 GB cap, a region of 239 megapixels or more goes to strips on any
// machine.
bool RegionFitsInMemory(const QRect& region)
{
    const QPoint size = region.GetSize();
    const std::int64_t pixels = region.IsEmpty() ? 0 : std::int64_t(size.x) * size.y;
    return GetAvailableMegabytes() - 4 * (pixels / kMegabyte) >= kReserveMegabytes;
}

// With 270 MB available and 10000 rows, 200 MB / 40000 bytes per column gives 5242 columns. The
// result is negative when less than the reserve is available; callers must treat that like 0.
int StripColumns(int height)
{
    if (height <= 0)
        return 0;
    const double columns = double(GetAvailableMegabytes() - kReserveMegabytes) * double(kMegabyte) /
                           (4.0 * double(height));
    // Clamped while still a double, since converting a value outside the int range is undefined.
    return int(std::clamp(std::trunc(columns), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// The sign is dropped, so an axis falling from left to right also gives a positive width. The
// comparison rejects a NaN as well as 0.
bool GetMassStep(const Gel& msRun, double& step)
{
    step = std::fabs(msRun.GetMzStepPerPixel());
    return step > 0.0 && std::isfinite(step);
}

std::vector<StripPlan> PlanStrips(int first, int last, int width, int stripColumns, int margin)
{
    std::vector<StripPlan> plans;
    first = std::max(first, 0);
    last = std::min(last, width - 1);
    if (last < first || stripColumns <= 0)
        return plans;
    const int columns = last - first + 1;
    int count = columns / stripColumns;
    // A remainder of more than half a strip gets its own strip, a smaller one widens the last. 100
    // columns in strips of 35 give 35, 35, 30; in strips of 30 they give 30, 30, 40.
    if (float(columns) / float(stripColumns) - float(count) > 0.5f)
        ++count;
    count = std::max(count, 1);
    for (int i = 0; i < count; ++i)
    {
        StripPlan plan;
        plan.keepFirst = first + i * stripColumns;
        plan.keepLast = i == count - 1 ? last : plan.keepFirst + stripColumns - 1;
        if (plan.keepFirst > last)
            break;
        plan.readFirst = std::max(plan.keepFirst - margin, 0);
        plan.readLast = std::min(plan.keepLast + margin, width - 1);
        plans.push_back(plan);
    }
    return plans;
}

bool DetectOneMSRun(Gel& msRun, const MSDetectionValues& values, const QRect& region,
                    NDynamicArray<BaseSpot*>& found)
{
    try
    {
        const bool fits = RegionFitsInMemory(region);
        SegmentationProgress* progress = SegmentationProgress::GetCurrent();
        // The counts match the steps begun later: DetectWhole and Detect begin one each,
        // DetectByStrips a single one.
        if (progress != nullptr)
            progress->BeginRun(msRun.GetName(), fits ? 2 : 1);
        double massStep = 0.0;
        // Without an m/z axis no window width can be had.
        if (!GetMassStep(msRun, massStep))
            return false;
        DetectionWorkingParameters parameters;
        // A time step of 1.0 means that timeMin is taken as a number of scans.
        parameters.Set(values, massStep, 1.0, msRun.GetImageRect().GetSize().y);
        // Done after the axis test, so an MS-Run turned away there keeps its deisotoping
        // parameters.
        msRun.SetDeisotopeParameters(nullptr);
        if (fits)
            return DetectWhole(msRun, parameters, region, parameters.massWindow, found);
        return DetectByStrips(msRun, parameters, region, parameters.massWindow, found);
    }
    catch (...)
    {
        DeleteAll(found);
        throw;
    }
}

// Reads the region at its own size, one value per pixel, and passes its top-left corner as origin
// so that the peaks come out in MS-Run pixels.
bool DetectWhole(Gel& msRun, const DetectionWorkingParameters& parameters, const QRect& region,
                 int windowWidth, NDynamicArray<BaseSpot*>& found)
{
    SegmentationProgress* progress = SegmentationProgress::GetCurrent();
    ThrowIfCancelled(progress);
    if (progress != nullptr)
        progress->BeginStep(NStr("Getting image..."), 1);
    MSDataAccess* access = msRun.GetDataAccess();
    if (access == nullptr || region.IsEmpty())
        return false;
    QBusyState busy;
    NImage<std::int32_t> image;
    if (!access->ReadRegion(region.left, region.top, region.right, region.bottom,
                            region.GetSize(), image, nullptr))
        return false;
    if (progress != nullptr)
        progress->SetSubPosition(1);
    DetectionPeptides state;
    state.Detect(image, IntensityRange(msRun), parameters, QPoint(region.left, region.top),
                 kNoLimit, windowWidth, found);
    return true;
}

bool DetectByStrips(Gel& msRun, const DetectionWorkingParameters& parameters,
                    const QRect& region, int windowWidth, NDynamicArray<BaseSpot*>& found)
{
    SegmentationProgress* progress = SegmentationProgress::GetCurrent();
    MSDataAccess* access = msRun.GetDataAccess();
    const QPoint size = msRun.GetImageRect().GetSize();
    const int height = size.y;
    const int stripColumns = StripColumns(height);
    if (stripColumns <= 0)
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Peaks Detection"),
                    NStr("Detection will not be runned"),
                    NStr("Not enough memory (RAM) to detect."), -1);
        return false;
    }
    if (access == nullptr)
        return false;
    // A kept column must see the same row values as in the whole region: the margin covers
    // the smoothing passes, the background reconstruction, the maxima's neighbours and the
    // peak window, or the peaks would depend on the strip width (and so on the free memory).
    const std::int64_t reach =
        2 * (std::int64_t(parameters.rowCloseHalfWidth) + parameters.rowOpenHalfWidth) +
        parameters.contextLength + 1 + parameters.massWindow;
    const int margin = int(std::min<std::int64_t>(reach, size.x));
    const std::vector<StripPlan> plans =
        PlanStrips(region.left, region.right, size.x, stripColumns, margin);
    DetectionPeptides state;
    ThrowIfCancelled(progress);
    if (progress != nullptr)
        progress->BeginStep(NStr("Processing..."), int(plans.size()));
    // Must be set before the first Detect, or the peaks would be added without their sort keys.
    state.stripMode = true;
    QBusyState busy;
    // Taken from the whole MS-Run, so each strip lowers its rows by the same amount.
    const std::int64_t range = IntensityRange(msRun);
    // Peaks already in the array stay out of both the take-back and the sorting below.
    const int first = found.GetCount();
    for (std::size_t i = 0; i < plans.size(); ++i)
    {
        const StripPlan& plan = plans[i];
        NImage<std::int32_t> image;
        const QPoint stripSize(plan.readLast - plan.readFirst + 1, height);
        if (!access->ReadRegion(plan.readFirst, 0, plan.readLast, height - 1, stripSize, image,
                                nullptr))
        {
            // Removes what earlier strips added, so that false means nothing was appended.
            for (int k = first; k < found.GetCount(); ++k)
                delete found[k];
            found.RemoveLast(found.GetCount() - first);
            return false;
        }
        state.Detect(image, range, parameters, QPoint(plan.readFirst, 0),
                     QRect(plan.keepFirst, 0, plan.keepLast, height - 1), windowWidth, found);
        ThrowIfCancelled(progress);
        if (progress != nullptr)
            progress->SetSubPosition(int(i) + 1);
    }
    // The peaks in the order of the whole region, however many strips there were.
    const int count = found.GetCount() - first;
    // Key k belongs to the peak at first + k, so sorting makes sense only while both lists have
    // the same length.
    if (count > 1 && std::size_t(count) == state.peakOrder.size())
    {
        std::vector<int> sorted(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k)
            sorted[std::size_t(k)] = k;
        // Arrays compare element by element: closing row, first row, column, then number of the
        // maximum. This equals the order in which a single pass closes its chains.
        std::stable_sort(
            sorted.begin(), sorted.end(),
            [&](int a, int b)
            { return state.peakOrder[std::size_t(a)] < state.peakOrder[std::size_t(b)]; });
        // The pointers go through a second list, because writing them straight into found would
        // overwrite some not yet moved.
        std::vector<BaseSpot*> peaks(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k)
            peaks[std::size_t(k)] = found[first + sorted[std::size_t(k)]];
        for (int k = 0; k < count; ++k)
            found[first + k] = peaks[std::size_t(k)];
    }
    return true;
}
