/*
 * Warps a pane's picture onto the grid of a reference pane, treating columns and rows as two
 * independent lookup tables. Recompute fills the forward and inverse warps from the landmarks.
 * WarpImage then samples the forward warp into a display table, inverts that table and resamples
 * the frame through it. Point mapping uses the display tables once they are built and the landmark
 * warps otherwise. A landmark notification does no warping itself: it schedules an update in which
 * the pane aligns or unaligns again, possibly replacing the manager and its listener.
 */
#include "match/Warping1DManager.h"

#include "base/NStr.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "match/LandmarkManager.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "numeric/NImage.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rounds 2.5 to 3 and -2.5 to -3, and saturates at plus or minus 2147483647 where the cast to int
// would be undefined.
int RoundHalfAway(double value)
{
    const double rounded = std::round(value);
    // The negated comparison also catches NaN, which therefore gives the lower limit instead of
    // reaching the cast.
    if (!(rounded > -2147483647.0))
        return -2147483647;
    if (!(rounded < 2147483647.0))
        return 2147483647;
    return int(rounded);
}

/// The first and last index of a warp table, margins included; first > last when it is empty.
void Domain(const NVector<float>& table, int& first, int& last)
{
    // The left margin lies at negative indices: 10 entries with margins 2 and 3 run from -2 to 12.
    first = -table.GetLeft();
    last = table.GetCount() + table.GetRight() - 1;
    // Margins alone do not make a domain; without entries the range is forced empty for the
    // callers' first > last test.
    if (table.GetCount() == 0)
        last = first - 1;
}

/// One direction of the display table: count entries from the warp table along the image axis
/// (start: the reference index of display position 0, span: the reference pixels shown).
bool BuildAxis(const NVector<float>& warp, bool inAxisUnits, int count, int start, int span,
               int imageSize, const std::function<int(int)>& toFrame, NVector<float>& out)
{
    if (!out.SetCount(std::max(count, 0), 0, 0))
        return false;
    // Spreads the entries so that the first and last display positions fall on the first and last
    // pixels of the span: 51 entries over 101 pixels give a step of 2, and position 50 reads
    // offset 100. A single entry sits at offset 0, so its step does not matter.
    const double step = count >= 2 ? double(span - 1) / double(count - 1) : 1.0;
    int first = 0;
    int last = 0;
    Domain(warp, first, last);
    int previous = 0;
    for (int c = 0; c < count; ++c)
    {
        const int d = RoundHalfAway(c * step);
        // Added in 64 bits because a saturated offset plus start could overflow int.
        const long long at = (long long)d + start;
        long long h = at;
        if (inAxisUnits)
        {
            // std::clamp needs a low bound not above the high one, so an empty table is handled
            // apart and gives pixel 0.
            if (last < first)
                h = 0;
            else
                h = RoundHalfAway(warp[int(std::clamp<long long>(at, first, last))]);
        }
        // The inner max keeps the upper bound at 0 for an image without pixels.
        h = std::clamp<long long>(h, 0, std::max(imageSize - 1, 0));
        int a = toFrame(int(h));
        if (a >= imageSize)
            a = imageSize - 1;
        // A pixel with no place in the frame repeats the entry before it, or 0 at the start. This
        // also catches the -1 that the cap above yields when imageSize is 0.
        if (a < 0)
            a = previous;
        out[c] = float(a);
        previous = a;
    }
    return true;
}

/// The display inverse along one direction: for each frame pixel less the first entry of t,
/// the smallest display position whose entry reaches it. Unreached entries repeat the one
/// before.
bool InvertAxis(const NVector<float>& t, NVector<float>& u)
{
    // Traced for t = {3, 3, 5, 6}: e is 3 and count is 4. Position 2 reaches offset 2 and fills
    // u[1] and u[2] with 2, position 3 fills u[3], and u becomes {0, 2, 2, 3}.
    const int n = t.GetCount();
    if (n == 0)
        return u.SetCount(0, 0, 0);
    const float e = t[0];
    const int count = std::max(int(t[n - 1] - e + 1.0f), 0);
    if (!u.SetCount(count, 0, 0))
        return false;
    // -1 marks an entry not reached yet; the closing loop replaces what is left of these marks.
    // Entry 0 is set by hand because the fill below starts at offset 1.
    u.Fill(-1.0f);
    if (count > 0)
        u[0] = 0.0f;
    int previous = 0;
    for (int v = 0; v < n; ++v)
    {
        const int reach = int(t[v] - e);
        // The table's size comes from the last entry of t, so an earlier, larger entry could point
        // past it; hence the check against count.
        for (int d = previous + 1; d <= reach; ++d)
            if (d < count)
                u[d] = float(v);
        previous = reach;
    }
    for (int d = 1; d < count; ++d)
        if (u[d] < 0.0f)
            u[d] = u[d - 1];
    return true;
}

/// The point through warp, each coordinate first clamped into its table's domain; kNoPixel
/// along a direction whose table is empty.
QPoint MapClamped(const Warp1D& warp, const QPoint& point)
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    Domain(warp.GetXTable(), left, right);
    Domain(warp.GetYTable(), top, bottom);
    // An empty range would break std::clamp's precondition, so that coordinate goes to Map
    // unchanged.
    const QPoint clamped(right < left ? point.x : std::clamp(point.x, left, right),
                         bottom < top ? point.y : std::clamp(point.y, top, bottom));
    QPoint out;
    warp.Map(clamped, out);
    return out;
}

// Entry 0, negative entries and those past the list have no gel. The cast is static, so the test
// for kind 1 is what guards the type.
Gel* OpenGelOfEntry(std::int32_t entry)
{
    const FileIDManager& files = GetFileIDManager();
    if (entry <= 0 || entry >= files.GetCount())
        return nullptr;
    const FileIDManager::Elem& elem = files.GetElem(entry);
    return elem.kind == 1 ? static_cast<Gel*>(elem.object) : nullptr;
}

GelPane* AsGelPane(WarpZoomPane& pane)
{
    return static_cast<GelPane*>(pane.RuntimeCast(GelPane::s_runtimeInfo));
}
} // namespace

bool BuildPaneDisplayTables(const Warp1D& forward, const DisplayTableInput& input, Warp1D& t,
                            Warp1D& u)
{
    t.SetXInAxisUnits(false);
    t.SetYInAxisUnits(false);
    u.SetXInAxisUnits(false);
    u.SetYInAxisUnits(false);
    QRect region = input.region;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    Domain(forward.GetXTable(), left, right);
    Domain(forward.GetYTable(), top, bottom);
    const QRect domain(left, top, right, bottom);
    region.MoveInto(domain);
    region.Intersect(domain);

    // The counts are needed along the image's axes: a transposed pane of 300 by 200 has 200 image
    // columns and 300 image rows.
    const int nx = input.transposed ? input.displaySize.y : input.displaySize.x;
    const int ny = input.transposed ? input.displaySize.x : input.displaySize.y;
    const QPoint size = region.IsEmpty() ? QPoint(0, 0) : region.GetSize();
    const QRect& m = input.margins;
    const auto toPane = [&input](const QPoint& p)
    { return input.gelToPane ? input.gelToPane(p) : p; };
    // Converts one image column by holding the row at 0, which relies on the pane's mapping
    // treating the two directions independently. In a transposed pane the column's place is the y
    // of the result.
    const auto column = [&](int h)
    {
        const QPoint p = toPane(QPoint(h, 0));
        return input.transposed ? p.y : p.x;
    };
    const auto row = [&](int h)
    {
        const QPoint p = toPane(QPoint(0, h));
        return input.transposed ? p.x : p.y;
    };
    // Built along the image's axes, then handed to the pane's.
    NVector<float>& tColumns = input.transposed ? t.GetYTable() : t.GetXTable();
    // With the counts swapped above as well, the x table of t has displaySize.x entries in both
    // orientations.
    NVector<float>& tRows = input.transposed ? t.GetXTable() : t.GetYTable();
    NVector<float>& uColumns = input.transposed ? u.GetYTable() : u.GetXTable();
    NVector<float>& uRows = input.transposed ? u.GetXTable() : u.GetYTable();
    // A region starting at 100 and 100 wide, with margins of 10, gives start 90 and span 120; with
    // 120 columns the step is 1 and the indices run from 90 to 209.
    bool ok = BuildAxis(forward.GetXTable(), forward.IsXInAxisUnits(), nx, region.left - m.left,
                        size.x + m.left + m.right, input.imageSize.x, column, tColumns);
    // The call stands before the && so that the rows are still built when the columns failed; the
    // two inversions follow the same pattern.
    ok = BuildAxis(forward.GetYTable(), forward.IsYInAxisUnits(), ny, region.top - m.top,
                   size.y + m.top + m.bottom, input.imageSize.y, row, tRows) &&
         ok;
    ok = InvertAxis(tColumns, uColumns) && ok;
    ok = InvertAxis(tRows, uRows) && ok;
    return ok;
}

WarpingListener::WarpingListener(GelPane& pane) : m_pane(pane)
{
    if (LandmarkManager* manager = LandmarkManager::FromGel(pane.GetGel()))
        Attach(&manager->GetNotifier());
}

// The scheduled callback holds a bare pointer to this listener and must be gone before the
// listener is.
WarpingListener::~WarpingListener()
{
    QDelayedCallbackManager::Get().RemoveAll(this);
}

// The update is deferred because it can end in the destruction of this listener, which must not
// happen inside the notifier's own call.
void WarpingListener::OnNotify()
{
    // The landmark manager going tells its listeners once more, detached.
    if (GetObject() != nullptr)
        QDelayedCallbackManager::Get().Schedule(0.0, &WarpingListener::UpdateWarping, this);
}

void WarpingListener::UpdateWarping(void* listener)
{
    // The pane may replace its warping manager, and this listener with it.
    GelPane& pane = static_cast<WarpingListener*>(listener)->m_pane;
    ShowProgress progress(NStr("Update"), NStr("Updating image warping. Please wait..."), 1, false,
                          0.1, false, false, -1, ShowProgress::kStatusBar);
    GelPane* reference = GelPaneHost::Get().GetSheetState(pane).reference;
    // A null reference passes this test too and is handed to AlignImages. The reference pane
    // itself, and a pane without a warp, take the other branch.
    if (pane.GetWarp() != nullptr && reference != &pane)
        (void)pane.AlignImages(reference, true);
    else
        (void)pane.UnalignImages(true);
    progress.Step();
}

// The reference is remembered by file entry, not by pointer, so that each Recompute can find out
// whether it is still open. Without such an entry Recompute returns early, and the warps computed
// here stay for the manager's whole life.
Warping1DManager::Warping1DManager(GelPane& reference, GelPane& pane)
    : m_pane(pane), m_referenceEntry(reference.GetGel().GetId().GetEntry()),
      m_forward(CreateWarp1D()), m_inverse(CreateWarp1D()),
      m_listener(std::make_unique<WarpingListener>(pane))
{
    // A reference without a file entry is computed once, from the pane at hand.
    if (OpenGelOfEntry(m_referenceEntry) == nullptr)
        (void)ComputeWarp1DFromLandmarks(&reference.GetGel(), &m_pane.GetGel(), m_forward.get(),
                                         m_inverse.get(), true, &m_foldoverCount);
    else
        Recompute();
}

Warping1DManager::~Warping1DManager()
{
    // The listener goes first, with its scheduled update.
    m_listener.reset();
}

// When the reference is not open, the warps and the foldover count keep their last values, so
// mapping goes on as before.
void Warping1DManager::Recompute()
{
    Gel* reference = OpenGelOfEntry(m_referenceEntry);
    if (reference == nullptr)
        return;
    (void)ComputeWarp1DFromLandmarks(reference, &m_pane.GetGel(), m_forward.get(), m_inverse.get(),
                                     true, &m_foldoverCount);
}

QPoint Warping1DManager::ImageToReference(const QPoint& point) const
{
    return MapClamped(*m_inverse, point);
}

QPoint Warping1DManager::ReferenceToImage(const QPoint& point) const
{
    return MapClamped(*m_forward, point);
}

// What point means depends on m_hasTables: a display position mapped to a frame pixel with tables,
// a reference point mapped to an image pixel without.
QPoint Warping1DManager::MapForward(const QPoint& point) const
{
    if (!m_hasTables)
        return ReferenceToImage(point);
    QPoint out;
    m_table.Map(point, out);
    return out;
}

QPoint Warping1DManager::MapInverse(const QPoint& point) const
{
    if (!m_hasTables)
        return ImageToReference(point);
    // The display inverse counts frame pixels from the table's first entries.
    const NVector<float>& xs = m_table.GetXTable();
    const NVector<float>& ys = m_table.GetYTable();
    // With a table starting at 40, frame pixel 45 is looked up at index 5 of the inverse. An empty
    // table counts as starting at 0.
    const QPoint first(xs.GetCount() > 0 ? int(xs[0]) : 0, ys.GetCount() > 0 ? int(ys[0]) : 0);
    QPoint out;
    m_tableInverse.Map(point - first, out);
    return out;
}

// Starts from the forward warp's domain and narrows each side to where the image's corners land on
// the reference grid; a pane with an empty image keeps the whole domain.
QRect Warping1DManager::GetCoveredRange() const
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    Domain(m_forward->GetXTable(), left, right);
    Domain(m_forward->GetYTable(), top, bottom);
    QRect range(left, top, right, bottom);
    const QRect image = m_pane.GetGel().GetImageRect();
    if (image.IsEmpty())
        return range;
    // Where the pane's image begins and ends on the reference grid.
    const QPoint first = ImageToReference(QPoint(image.left, image.top));
    const QPoint last = ImageToReference(QPoint(image.right, image.bottom));
    // kNoPixel means that the inverse has no table in this direction; it is no coordinate, so the
    // side keeps its domain limit.
    if (first.x != kNoPixel)
        range.left = std::max(range.left, first.x);
    if (first.y != kNoPixel)
        range.top = std::max(range.top, first.y);
    if (last.x != kNoPixel)
        range.right = std::min(range.right, last.x);
    if (last.y != kNoPixel)
        range.bottom = std::min(range.bottom, last.y);
    return range;
}

bool Warping1DManager::BuildPaneDisplayTables(const QPoint& displaySize, Warp1D& t, Warp1D& u) const
{
    DisplayTableInput input;
    input.region = m_pane.GetVisibleRect();
    input.margins = m_pane.GetMargins();
    input.displaySize = displaySize;
    input.transposed = m_pane.IsTransposed();
    input.imageSize = m_pane.GetGel().GetImageRect().GetSize();
    const GelPane& pane = m_pane;
    input.gelToPane = [&pane](const QPoint& p) { return pane.GelToPanePixel(p); };
    // The leading :: is needed, since the member of the same name hides the free function here.
    return ::BuildPaneDisplayTables(*m_forward, input, t, u);
}

bool Warping1DManager::WarpImage(const NImage<std::uint16_t>& frame, NImage<std::uint16_t>& out)
{
    // Must come before the tables, which are sampled from the forward warp and would otherwise
    // show the previous landmarks.
    Recompute();
    // The tables are overwritten in place, so after a failure the flag turns false and the point
    // mappings fall back to the landmark warps.
    m_hasTables = BuildPaneDisplayTables(QPoint(frame.GetWidth(), frame.GetHeight()), m_table,
                                         m_tableInverse);
    if (!m_hasTables)
        return false;
    // A target that cannot be sized stays as the resize left it.
    (void)m_table.ApplyToImage(frame, out);
    return true;
}

std::unique_ptr<WarpingManager> Warping1DManager::Make(WarpZoomPane& reference, WarpZoomPane& pane)
{
    GelPane* referencePane = AsGelPane(reference);
    GelPane* gelPane = AsGelPane(pane);
    // Both panes must be gel panes, and a pane is not warped onto itself; null tells the caller
    // that there is no warp.
    if (referencePane == nullptr || gelPane == nullptr || referencePane == gelPane)
        return nullptr;
    return std::make_unique<Warping1DManager>(*referencePane, *gelPane);
}

void Warping1DManager::Install()
{
    (void)WarpingManager::InstallMaker(&Warping1DManager::Make);
}
