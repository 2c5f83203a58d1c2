/*
 * Computes and applies a warp between two MS-Run pixel grids, held as one lookup table per
 * direction. Anchor rows are filtered, sorted and made monotonic, then turned into the forward
 * table by BuildAxisIndexMap, in axis values where both grids have them and in pixel indices
 * otherwise. The inverse table is derived from the finished forward one, so the forward table has
 * to be filled first. Map reads single positions from the tables, while ApplyToImage resamples a
 * whole image through them.
 */
#include "match/Warp1D.h"

#include "base/QPoint.h"
#include "match/LandmarkManager.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSImageAxes.h"
#include "numeric/AxisIndexMap.h"
#include "numeric/NImage.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace
{
// Table entries beyond this are no pixel of any image.
constexpr double kEntryLimit = 2147483647.0;

struct SortSite
{
    int first;
    int second;
};

// std::round of an entry, without a library call for entries below kEntryLimit.
double RoundEntryValue(float entry)
{
    const double value = double(entry);
    // The negated comparison also catches NaN, which must not reach the integer cast below.
    if (!(std::fabs(value) < kEntryLimit))
        return std::round(value);
    // Truncation and the fraction are exact in this range.
    const double whole = double(static_cast<long long>(value));
    // Truncation goes towards zero, so the fraction has the sign of the value: 2.5 splits into 2
    // and 0.5 and gives 3, -2.5 into -2 and -0.5 and gives -3.
    const double fraction = value - whole;
    return fraction >= 0.5 ? whole + 1.0 : fraction <= -0.5 ? whole - 1.0 : whole;
}

// The index of a table entry, half away from zero; false for an entry that is no index.
bool EntryToIndex(float entry, int& index)
{
    const double rounded = RoundEntryValue(entry);
    // NaN and infinities fail here too; index then keeps the caller's value.
    if (!(std::fabs(rounded) < kEntryLimit))
        return false;
    index = static_cast<int>(rounded);
    return true;
}

// An entry that is no index counts as 0, so InvertTable can do integer arithmetic on the result
// without a check.
int RoundEntry(float entry)
{
    int index = 0;
    return EntryToIndex(entry, index) ? index : 0;
}

// Stands in for axis values when the grids share none: pixel i gets the value i.
std::vector<double> Indices(int count)
{
    std::vector<double> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out[static_cast<std::size_t>(i)] = i;
    return out;
}

// Fills table for one direction; true in inAxisUnits when the axis values were used.
bool BuildTable(const WarpAxis& reference, const WarpAxis& other, std::vector<SortSite> sites,
                NVector<float>& table, bool& inAxisUnits, int& dropped)
{
    dropped = 0;
    inAxisUnits = false;
    if (reference.size <= 0 || other.size <= 0)
        return table.SetCount(0, 0, 0);

    // Stability matters: among equal reference rows the order of the input decides which site
    // comes first and is kept.
    std::stable_sort(sites.begin(), sites.end(),
                     [](const SortSite& a, const SortSite& b) { return a.first < b.first; });
    // Sites that run backwards are flattened onto the running maximum; of equal reference rows
    // only the first is kept.
    std::vector<int> xs;
    std::vector<int> ys;
    if (!sites.empty())
    {
        // The sites (10, 20), (20, 15), (30, 40) become xs 10, 20, 30 and ys 20, 20, 40 with
        // dropped = 1: a backward site is counted, but its reference row stays as an anchor at the
        // maximum.
        int maximum = sites.front().second;
        xs.push_back(sites.front().first);
        ys.push_back(maximum);
        for (std::size_t k = 1; k < sites.size(); ++k)
        {
            if (sites[k].second < maximum)
                ++dropped;
            else
                maximum = sites[k].second;
            if (sites[k].first != xs.back())
            {
                xs.push_back(sites[k].first);
                ys.push_back(maximum);
            }
        }
    }

    // Values are comparable only in the same unit and with one per pixel; AxisOf leaves the list
    // empty for an unusable axis, which fails the size test.
    const bool axisValues = reference.unit == other.unit &&
                            int(reference.values.size()) == reference.size &&
                            int(other.values.size()) == other.size;
    if (axisValues)
    {
        inAxisUnits = true;
        return BuildAxisIndexMap(xs, ys, reference.values, other.values, table);
    }
    return BuildAxisIndexMap(xs, ys, Indices(reference.size), Indices(other.size), table);
}

// G becomes the inverse of F over the target count n: G[j] is the smallest index of F whose
// entry reaches j. Entries no index of F reaches are 0.
bool InvertTable(const NVector<float>& f, int n, NVector<float>& g)
{
    const int count = f.GetCount();
    if (count == 0 || n <= 0)
        return g.SetCount(0, 0, 0);
    // The valid indices of f run from -left to count + right - 1, margins included.
    const int firstIndex = -f.GetLeft();
    const int lastIndex = count + f.GetRight() - 1;
    // Without a margin of its own, f may still point outside the target, and g grows to cover
    // that: f[0] = -3 needs 3 entries on the left, a last entry of n + 4 needs 5 on the right.
    const int left = f.GetLeft() > 0 ? 0 : std::max(0, -RoundEntry(f[0]));
    const int right =
        f.GetRight() > 0 ? 0 : std::max<long long>(0, (long long)RoundEntry(f[count - 1]) - n + 1);
    if (!g.SetCount(n, left, right))
        return false;
    std::fill(g.GetElements() - left, g.GetElements() + n + right, 0.0f);

    // Each entry is rounded once: the lower end of one step is the upper end of the next.
    int upper = lastIndex > firstIndex ? RoundEntry(f[lastIndex]) : 0;
    // Step i fills the targets above f[i - 1] up to f[i]. For f = 0, 2, 3 and n = 4, i = 2 sets
    // g[3] = 2, i = 1 sets g[2] and g[1] to 1, and the code after the loop sets g[0] = 0.
    for (int i = lastIndex; i > firstIndex; --i)
    {
        const int lower = RoundEntry(f[i - 1]);
        // Both ends are clamped to the indices g has, so a steep step cannot write past its
        // margins.
        const int hi = std::min(upper, n + right - 1);
        const int lo = std::max(lower, -left - 1);
        for (int j = hi; j > lo; --j)
            g[j] = float(i);
        upper = lower;
    }
    // The first entry has no step below it, so its target is extrapolated one index back from its
    // right neighbour.
    const int k = RoundEntry(f[firstIndex]);
    if (k >= -left && k < n + right)
        g[k] = k + 1 < n ? g[k + 1] - 1.0f : float(firstIndex);
    return true;
}

WarpAxis AxisOf(const ImageAxes::Axis* axis, int size)
{
    WarpAxis out;
    out.size = std::max(size, 0);
    if (axis == nullptr)
        return out;
    out.unit = axis->GetUnit();
    // On a size mismatch the unit is kept but no values, so BuildTable falls back to pixel
    // indices.
    if (axis->GetSize() != out.size)
        return out;
    out.values.resize(static_cast<std::size_t>(out.size));
    for (int i = 0; i < out.size; ++i)
    {
        const double value = axis->GetValue(i);
        if (!std::isfinite(value))
        {
            // One bad value discards the whole list, since a partial one could not be matched to
            // pixels.
            out.values.clear();
            break;
        }
        out.values[static_cast<std::size_t>(i)] = value;
    }
    return out;
}

// Drops the fraction. Going through a 64-bit integer keeps the conversion defined for values
// outside the 16-bit range, which wrap.
inline std::uint16_t Truncate16(double value)
{
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(value));
}
} // namespace

void Warp1D::Map(const QPoint& in, QPoint& out) const
{
    const auto lookup = [](const NVector<float>& table, int i)
    {
        int index = kNoPixel;
        // The range test has to come first, as it guards the read of table[i].
        if (i >= -table.GetLeft() && i < table.GetCount() + table.GetRight() &&
            EntryToIndex(table[i], index))
            return index;
        return kNoPixel;
    };
    out.x = lookup(m_xTable, in.x);
    out.y = lookup(m_yTable, in.y);
}

bool Warp1D::ApplyToImage(const NImage<std::uint16_t>& source, NImage<std::uint16_t>& target) const
{
    // Only the core of each table sets the target size; the margins add no pixels.
    const int width = m_xTable.GetCount();
    const int height = m_yTable.GetCount();
    if (!target.Allocate(QPoint(width, height), target.GetMargin(), false))
        return false;
    if (width == 0 || height == 0)
        return true;

    const int sourceWidth = source.GetWidth();
    const int sourceHeight = source.GetHeight();
    // Source columns outside the image are -1 and read as 0.
    std::vector<int> col(static_cast<std::size_t>(width));
    std::vector<double> fx(static_cast<std::size_t>(width));
    bool columnsInside = true;
    bool columnsWhole = true;
    for (int c = 0; c < width; ++c)
    {
        const double entry = m_xTable[c];
        const double floored = std::isfinite(entry) ? std::floor(entry) : -1.0;
        // The range is tested on the double, before the cast to int, so huge entries are never
        // cast.
        const bool inside = floored >= 0.0 && floored < sourceWidth;
        col[c] = inside ? int(floored) : -1;
        fx[c] = std::isfinite(entry) ? entry - floored : 0.0;
        columnsInside = columnsInside && inside;
        columnsWhole = columnsWhole && fx[c] == 0.0;
    }
    // Stands in for rows outside the source; it is as wide as a source row, so each column index
    // in col is valid in it too.
    const std::vector<std::uint16_t> zeroRow(static_cast<std::size_t>(std::max(sourceWidth, 1)));
    const auto rowOf = [&](double entry, double& fraction)
    {
        const double floored = std::isfinite(entry) ? std::floor(entry) : -1.0;
        fraction = std::isfinite(entry) ? entry - floored : 0.0;
        return floored >= 0.0 && floored < sourceHeight ? source[int(floored)] : zeroRow.data();
    };
    const auto sample = [&](const std::uint16_t* row, int c) -> double
    { return col[c] >= 0 ? row[col[c]] : 0.0; };

    double unused = 0.0;
    // The last target row has no row below it and is paired with itself, so its vertical blend
    // changes nothing.
    const std::uint16_t* next = rowOf(m_yTable[height - 1], unused);
    // Going upwards lets each row reuse the source row just looked up for the one below. That
    // partner belongs to target row r + 1 and need not be adjacent in the source: entries 4.5 and
    // 7 blend source rows 4 and 7 equally.
    for (int r = height - 1; r >= 0; --r)
    {
        const std::uint16_t* below = next;
        double fy = 0.0;
        const std::uint16_t* row = rowOf(m_yTable[r], fy);
        next = row;
        std::uint16_t* out = target[r];
        // With no fractions in either direction the blend reduces to a plain copy.
        if (fy == 0.0 && columnsWhole)
        {
            if (columnsInside)
                for (int c = 0; c < width; ++c)
                    out[c] = row[col[c]];
            else
                for (int c = 0; c < width; ++c)
                    out[c] = col[c] >= 0 ? row[col[c]] : 0;
            continue;
        }
        const auto vertical = [&](int c)
        {
            const double o = sample(row, c);
            // The vertical blend is truncated before the horizontal one: 10 and 15 at 0.5 give 12,
            // not 12.5.
            return double(Truncate16(o + (sample(below, c) - o) * fy));
        };
        double a = vertical(width - 1);
        for (int c = width - 1; c >= 0; --c)
        {
            // v is the blended value of the column to the right, carried over from the previous
            // pass; the last column is paired with itself.
            const double v = a;
            a = vertical(c);
            out[c] = Truncate16(a + (v - a) * fx[c]);
        }
    }
    return true;
}

WarpGrid WarpGrid::FromGel(const Gel& gel)
{
    WarpGrid grid;
    // Without image information both sizes are 0, which leads to empty tables.
    const GelImageInfo* info = gel.GetImageSize();
    const int width = info != nullptr ? info->width : 0;
    const int height = info != nullptr ? info->height : 0;
    const MSImageAxes* axes = gel.GetAxes();
    grid.x = AxisOf(axes != nullptr ? axes->GetXAxis() : nullptr, width);
    grid.y = AxisOf(axes != nullptr ? axes->GetYAxis() : nullptr, height);
    return grid;
}

Warp1D* CreateWarp1D()
{
    return new Warp1D();
}

bool ComputeWarp1DFromGrids(const WarpGrid& reference, const WarpGrid& other,
                            const AnchorList& anchors, Warp1D* forward, Warp1D* inverse,
                            int* foldovers)
{
    std::vector<SortSite> rows;
    // Walks from the last anchor to the first, so of anchors with equal reference rows the one
    // added last wins the stable sort.
    for (int k = anchors.GetCount() - 1; k >= 0; --k)
    {
        SortSite site{};
        anchors.Get(k, site.first, site.second);
        // Anchors of another image size (a re-imported or cropped MS-Run) take no part.
        if (site.first >= 0 && site.first < reference.y.size && site.second >= 0 &&
            site.second < other.y.size)
            rows.push_back(site);
    }

    bool ok = true;
    bool inAxisUnits = false;
    int dropped = 0;
    // The call stands before "&& ok" so that it runs even after an earlier failure. Columns get no
    // anchors, and the dropped count is overwritten by the row pass.
    ok = BuildTable(reference.x, other.x, {}, forward->GetXTable(), inAxisUnits, dropped) && ok;
    forward->SetXInAxisUnits(inAxisUnits);
    if (inverse != nullptr)
    {
        ok = InvertTable(forward->GetXTable(), other.x.size, inverse->GetXTable()) && ok;
        inverse->SetXInAxisUnits(inAxisUnits);
    }
    ok = BuildTable(reference.y, other.y, std::move(rows), forward->GetYTable(), inAxisUnits,
                    dropped) &&
         ok;
    forward->SetYInAxisUnits(inAxisUnits);
    if (inverse != nullptr)
    {
        ok = InvertTable(forward->GetYTable(), other.y.size, inverse->GetYTable()) && ok;
        inverse->SetYInAxisUnits(inAxisUnits);
    }
    if (foldovers != nullptr)
        *foldovers = dropped;
    return ok;
}

bool ComputeWarp1DFromAnchors(Gel* reference, Gel* other, const AnchorList& anchors,
                              Warp1D* forward, Warp1D* inverse, int* foldovers)
{
    return ComputeWarp1DFromGrids(WarpGrid::FromGel(*reference), WarpGrid::FromGel(*other), anchors,
                                  forward, inverse, foldovers);
}

bool ComputeWarp1DFromLandmarks(Gel* reference, Gel* other, Warp1D* forward, Warp1D* inverse,
                                bool updateLandmarks, int* foldovers)
{
    AnchorList anchors;
    LandmarkManager* manager =
        reference != nullptr ? LandmarkManager::FromGel(*reference) : nullptr;
    if (manager != nullptr && manager->GetRowCount() > 0 && other != nullptr)
    {
        const int a = manager->FindGel(*reference);
        const int b = manager->FindGel(*other);
        if (a >= 0 && b >= 0)
        {
            // The update has to precede GetAnchorPairs, so that the pairs are read after it.
            if (updateLandmarks)
                (void)manager->UpdateAll(true);
            std::vector<Anchor> pairs;
            manager->GetAnchorPairs(a, b, 2, pairs);
            // Added in reverse because ComputeWarp1DFromGrids reverses again; together they
            // restore the order of GetAnchorPairs. The casts drop any fraction of the rows.
            for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
                anchors.Add(int(it->y1), int(it->y2));
        }
    }
    return ComputeWarp1DFromAnchors(reference, other, anchors, forward, inverse, foldovers);
}
