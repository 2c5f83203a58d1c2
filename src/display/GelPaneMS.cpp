/*
 * Shows a zoomed and scrolled part of a gel image through frames that a refresh thread extracts.
 * SetZoomAndOffset hands a new position to the refresh manager, ComputeFrameGeometry turns it into
 * image pixels and a frame size, ExtractFrame reads the pixels into pending buffers, and
 * InstallFrame puts them on screen. Meanwhile Preview can stretch the old picture into place.
 * m_stateLock guards the state and the worker's hold; m_frameLock guards the extraction's fields,
 * the pending and spare buffers and the m_shown copy. Offsets and zooms run along the pane's axes,
 * image rectangles along the image's, and a transposed pane exchanges the two.
 */
#include "display/GelPaneMS.h"

#include "base/NException.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/GalvImage.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"
#include "prefs/NLCMSPreferences.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

namespace
{
// Read when a pane is constructed, so a later change here does not turn panes that already exist.
// The preferences are not owned and must stay alive while panes are being made.
constinit std::atomic<const NLCMSPreferences*> s_orientation{nullptr};

/// Colour-table entry of the image edges while a frame loads.
constexpr int kFrameEdgeColor = 14;
/// Zooms are rounded to this fraction by ZoomAtPoint.
constexpr float kZoomSteps = 128.0f;

using Wide = long double;

// Both ends count: 10 to 19 gives 10 and 5 to 5 gives 1. A last below first gives 0 rather than a
// negative count.
int Extent(int first, int last)
{
    return last >= first ? last - first + 1 : 0;
}

// Swaps the axes: left 10, top 20, right 30, bottom 40 becomes left 20, top 10, right 40, bottom
// 30. Applied twice it gives the rectangle back.
QRect Exchanged(const QRect& r)
{
    return QRect(r.top, r.left, r.bottom, r.right);
}

QPoint Exchanged(const QPoint& p)
{
    return QPoint(p.y, p.x);
}
} // namespace

// Each exchange clears its request while reading it, so several posts before a run collapse into
// one call, and a request stored after the exchange is kept for the next run.
void GelPaneMS::Deferred::Run()
{
    if (resetPreview.exchange(false))
        m_pane.ResetPreview();
    if (title.exchange(false))
        m_pane.UpdateTitle();
}

GelPaneMS::GelPaneMS(NBaseView* parent, Gel& gel) : _GelPane(parent, gel)
{
    // Loaded once, so that the null test and the read use the same pointer even if another one is
    // stored in between.
    const NLCMSPreferences* preferences = s_orientation.load();
    m_transposed = preferences != nullptr && preferences->axisInverted;
}

GelPaneMS::~GelPaneMS()
{
    // Has to happen while the members are still alive, since the worker may be filling the frame
    // buffers or using the locks.
    ReleaseFromRefresh();
}

// Takes the pane out of the refresh queue, then blocks until the worker has let go of it. Waiting
// first would leave the pane queued, and the thread could take it right after the wait. The thread
// that holds the pane must not call this: it would wait for itself.
void GelPaneMS::ReleaseFromRefresh()
{
    RefreshMSImageManager::Get().RemovePane(this);
    // RemovePane took the queue lock: the thread cannot take the pane any more, and one that
    // holds it says so when it lets go.
    std::unique_lock lock(m_stateLock);
    m_releasedByWorker.wait(lock, [this] { return !m_heldByWorker; });
}

void GelPaneMS::SetOrientationPreferences(const NLCMSPreferences* preferences)
{
    s_orientation.store(preferences);
}

// Stores the state and answers whether the title has to follow: the state differs, and either side
// is kIdle or the new one is kDeletionWhileHeld. A step between two other states answers false.
// The caller holds m_stateLock and passes the answer to AfterStateChange once the lock is
// released.
bool GelPaneMS::ChangeStateLocked(int state)
{
    const int old = m_state;
    m_state = state;
    return old != state && (old == kIdle || state == kIdle || state == kDeletionWhileHeld);
}

void GelPaneMS::AfterStateChange(bool titleChanged)
{
    if (!titleChanged)
        return;
    // The refresh thread changes states too: the title follows on the user-interface thread.
    m_deferred.title.store(true);
    // Posted after the flag is stored, so the run this post causes finds the request.
    DelayedCallback::Post(&m_deferred);
}

void GelPaneMS::SetState(int state)
{
    bool title = false;
    {
        std::scoped_lock lock(m_stateLock);
        title = ChangeStateLocked(state);
    }
    AfterStateChange(title);
}

int GelPaneMS::GetState() const
{
    std::scoped_lock lock(m_stateLock);
    return m_state;
}

bool GelPaneMS::TestState(int mask) const
{
    std::scoped_lock lock(m_stateLock);
    return (m_state & mask) != 0;
}

// Tests and changes under one lock, so two threads cannot both win the same transition: if the new
// state lies outside the mask, the second caller finds no bit set and gets false. A state that
// misses the mask is left alone.
bool GelPaneMS::TestAndSetState(int mask, int state)
{
    bool title = false;
    bool changed = false;
    {
        std::scoped_lock lock(m_stateLock);
        if ((m_state & mask) != 0)
        {
            title = ChangeStateLocked(state);
            changed = true;
        }
    }
    AfterStateChange(title);
    return changed;
}

// Unlike TestAndSetState this writes a state on both paths. The answer tells which one was taken,
// judged by the state before the write.
bool GelPaneMS::SetStateByTest(int mask, int ifSet, int ifNot)
{
    bool title = false;
    bool set = false;
    {
        std::scoped_lock lock(m_stateLock);
        set = (m_state & mask) != 0;
        title = ChangeStateLocked(set ? ifSet : ifNot);
    }
    AfterStateChange(title);
    return set;
}

bool GelPaneMS::IsFrameExtractionPending() const
{
    // The mask has bits 1 to 6 set: a state of 2 or 64 answers true, a state of 1 or 128 false.
    return TestState(0x7e);
}

void GelPaneMS::FlagForDeletion()
{
    RefreshMSImageManager::Get().FlagForDeletion(*this);
}

// Must be paired with Release, because ReleaseFromRefresh, and with it the destructor, waits for
// as long as the flag is set.
void GelPaneMS::Hold()
{
    std::scoped_lock lock(m_stateLock);
    m_heldByWorker = true;
}

void GelPaneMS::Release()
{
    std::scoped_lock lock(m_stateLock);
    m_heldByWorker = false;
    // Under the lock: the destructor may end the pane as soon as it sees the flag.
    m_releasedByWorker.notify_all();
}

// With refresh, m_extraction is fitted again, because zoom and offset were made for the other axis
// order. Without it just the flag changes, and both keep their old values until a caller sets new
// ones.
void GelPaneMS::SetTransposed(bool transposed, bool refresh)
{
    m_transposed = transposed;
    if (!refresh)
        return;
    FitRect(m_extraction, true);
    if (NBaseView* parent = GetParentView())
        parent->Layout();
}

QPoint GelPaneMS::GetParentSize() const
{
    const NBaseView* parent = GetParentView();
    return parent != nullptr ? parent->GetSize() : QPoint(0, 0);
}

QRect GelPaneMS::GetParentBounds() const
{
    const NBaseView* parent = GetParentView();
    return parent != nullptr ? parent->GetLocalBounds() : kEmptyRect;
}

QRect GelPaneMS::GetImageRect() const
{
    return GetGel().GetImageRect();
}

// Without a warp the image rectangle is returned as it is. With one, two opposite corners are
// mapped to the reference grid, and the course of the warp between them is not looked at.
QRect GelPaneMS::GetImageRectInView() const
{
    const QRect image = GetImageRect();
    if (GetWarp() == nullptr)
        return image;
    QRect warped;
    warped.SetFromPoints(WarpImagePoint(QPoint(image.left, image.top)),
                         WarpImagePoint(QPoint(image.right, image.bottom)));
    return warped;
}

// Stores the pair at once, before a frame exists for it, so that successive scrolls add up instead
// of each starting from the picture on screen. An unchanged pair sends no request; RequestFrame
// has no such test and asks again at the same position.
void GelPaneMS::SetZoomAndOffset(const ZoomScale& zoom, const QPoint& offset)
{
    if (zoom == m_paneZoom && offset == m_offset)
        return;
    m_paneZoom = zoom;
    m_offset = offset;
    RefreshMSImageManager::Get().RequestFrame(*this, zoom, offset, false);
}

void GelPaneMS::RequestFrame()
{
    RefreshMSImageManager::Get().RequestFrame(*this, m_paneZoom, m_offset, true);
}

// Forgets both the extraction and the installed picture, so that ExtractFrame does not take the
// next request for one already shown. PublishShown comes last, when the display image is gone, and
// outside the block because it takes m_frameLock itself. Pending and spare buffers are kept.
void GelPaneMS::DropFrame()
{
    {
        std::scoped_lock lock(m_frameLock);
        m_extractedRect = kEmptyRect;
        m_extractedSize = QPoint();
        m_extractedOrigin = QPoint();
    }
    m_displayImage.reset();
    m_installedRect = kEmptyRect;
    m_installedSize = QPoint();
    PublishShown();
}

void GelPaneMS::ResetDisplayArea(const QRect& area)
{
    {
        std::scoped_lock lock(m_frameLock);
        // Emptying the rectangle is enough to make the next request for a non-empty area differ in
        // ExtractFrame.
        m_extractedRect = kEmptyRect;
    }
    m_displayArea = area;
}

// Works out the visible pixels, the frame's size and origin in the parent, and the rectangle to
// extract. Example without warp or transposition: a parent of 800 x 600, zoom 2, offset (-100, 0)
// and an image of 0 to 999 each way. The visible part runs from 50 to 450 and from 0 to 300, which
// is 401 x 301 pixels with both ends counted. The frame is then 802 x 602 and its origin is 50 * 2
// - 100 = 0.
GelPaneMS::FrameGeometry GelPaneMS::ComputeFrameGeometry(const ZoomScale& zoom,
                                                         const QPoint& offset) const
{
    const QPoint parentSize = GetParentSize();
    const QPoint bounds = GetParentBounds().GetSize();
    const QRect image = GetImageRect();
    const Wide zx = zoom.x;
    const Wide zy = zoom.y;
    FrameGeometry g;
    // A pane without a scale yet (zoom 0 until its first layout fits it) shows nothing.
    if (!(std::isfinite(zx) && zx > 0 && std::isfinite(zy) && zy > 0))
        return g;
    QRect v(TruncInt(-offset.x / zx), TruncInt(-offset.y / zy),
            TruncInt((parentSize.x - offset.x) / zx), TruncInt((parentSize.y - offset.y) / zy));
    // Up to here v follows the pane's axes, as zoom and offset do. From here on it follows the
    // image's, until the extents and the corner are read back in pane order.
    if (m_transposed)
        v = Exchanged(v);
    QRect e;
    const WarpingManager* warp = GetWarp();
    if (warp != nullptr)
    {
        // With a warp, v lies on the reference grid and is cut to the range the warp covers. Where
        // the two do not meet, a near side ends up past its far side and Extent gives 0.
        const QRect covered = warp->GetCoveredRange();
        v.left = std::max(v.left, covered.left);
        v.top = std::max(v.top, covered.top);
        v.right = std::min(v.right, covered.right);
        v.bottom = std::min(v.bottom, covered.bottom);
        e.SetFromPoints(warp->ReferenceToImage(QPoint(v.left, v.top)),
                        warp->ReferenceToImage(QPoint(v.right, v.bottom)));
        // The reverse mapping gives image pixels: they are cut to the image itself.
        e.Intersect(image);
    }
    else
    {
        v.MoveInto(image);
        v.Intersect(image);
        e = v;
    }
    // Extents in frame order: along the pane's x, then its y. An aligned pane's frame shows
    // the reference grid, so its size follows the visible part of that grid.
    const QRect& shown = warp != nullptr ? v : e;
    const int first =
        m_transposed ? Extent(shown.top, shown.bottom) : Extent(shown.left, shown.right);
    const int second =
        m_transposed ? Extent(shown.left, shown.right) : Extent(shown.top, shown.bottom);
    g.size = QPoint(NearestInt(first * zx), NearestInt(second * zy));
    const QPoint corner = m_transposed ? QPoint(v.top, v.left) : QPoint(v.left, v.top);
    // The frame starts at a whole pixel, so it can begin slightly outside the parent: offset -101
    // at zoom 2 starts at pixel 50, and 50 * 2 - 101 = -1.
    g.origin = QPoint(NearestInt(corner.x * zx + offset.x), NearestInt(corner.y * zy + offset.y));
    if (g.size.x == 0 && g.size.y == 0)
        g.size = m_transposed ? Exchanged(bounds) : bounds;
    if (warp != nullptr && g.size.x > 0 && g.size.y > 0)
    {
        // Aligned: the extraction grows into the part of the parent the frame leaves empty, by
        // reference pixels as far as the image reaches, then read from the image through the
        // warp.
        const Wide s1 = Wide(first) / g.size.x;
        const Wide s2 = Wide(second) / g.size.y;
        // A copy is grown because g.visible has to keep the part without margins. The references
        // below alias its sides, so changing nearX or farY changes this rectangle.
        QRect grown = v;
        // Reference coordinates of the pane's near and far edges along each of its axes.
        int& nearX = m_transposed ? grown.top : grown.left;
        int& farX = m_transposed ? grown.bottom : grown.right;
        int& nearY = m_transposed ? grown.left : grown.top;
        int& farY = m_transposed ? grown.right : grown.bottom;
        // The room is the image's, on the reference grid.
        QRect onGrid;
        onGrid.SetFromPoints(warp->ImageToReference(QPoint(image.left, image.top)),
                             warp->ImageToReference(QPoint(image.right, image.bottom)));
        const int coveredNearX = m_transposed ? onGrid.top : onGrid.left;
        const int coveredFarX = m_transposed ? onGrid.bottom : onGrid.right;
        const int coveredNearY = m_transposed ? onGrid.left : onGrid.top;
        const int coveredFarY = m_transposed ? onGrid.right : onGrid.bottom;
        // Margins are counted in reference pixels on the image's sides, whereas the gaps below are
        // screen pixels along the pane's axes.
        int& marginNearX = m_transposed ? g.margins.top : g.margins.left;
        int& marginFarX = m_transposed ? g.margins.bottom : g.margins.right;
        int& marginNearY = m_transposed ? g.margins.left : g.margins.top;
        int& marginFarY = m_transposed ? g.margins.right : g.margins.bottom;
        // Turns a gap in screen pixels into reference pixels, written to margin and limited to
        // room, and answers how many screen pixels that margin fills. With s = 0.5, a gap of 100
        // and a room of 30, margin is min(50, 30) = 30 and the answer is 30 / 0.5 = 60. Without a
        // gap or room it answers 0 and leaves margin untouched.
        const auto grow = [](int gap, Wide s, int room, int& margin) -> int
        {
            if (gap <= 0 || room <= 0 || s <= 0)
                return 0;
            margin = std::min(NearestInt(gap * s), room);
            return NearestInt(margin / s);
        };
        // All four gaps are measured before the frame grows: the right and bottom ones depend on
        // g.origin, which the near sides move below.
        const int gapLeft = g.origin.x;
        const int gapRight = bounds.x - g.size.x - g.origin.x;
        const int gapTop = g.origin.y;
        const int gapBottom = bounds.y - g.size.y - g.origin.y;
        const int left = grow(gapLeft, s1, nearX - coveredNearX, marginNearX);
        nearX -= marginNearX;
        g.origin.x -= left;
        const int right = grow(gapRight, s1, coveredFarX - farX, marginFarX);
        farX += marginFarX;
        const int top = grow(gapTop, s2, nearY - coveredNearY, marginNearY);
        nearY -= marginNearY;
        g.origin.y -= top;
        const int bottom = grow(gapBottom, s2, coveredFarY - farY, marginFarY);
        farY += marginFarY;
        // Growth on the near sides has already moved the origin; on the far sides it just
        // lengthens the frame.
        g.size += QPoint(left + right, top + bottom);
        e.SetFromPoints(warp->ReferenceToImage(QPoint(grown.left, grown.top)),
                        warp->ReferenceToImage(QPoint(grown.right, grown.bottom)));
        e.Intersect(image);
    }
    g.visible = v;
    g.extraction = e;
    return g;
}

// Copies the view's present state under m_frameLock, so that ExtractFrame can compare a request
// without asking the view. Call it after the installed fields, the display image, m_visible, the
// size or the zoom change, and without holding the lock. From a stale copy ExtractFrame could skip
// a frame that is needed.
void GelPaneMS::PublishShown()
{
    std::scoped_lock lock(m_frameLock);
    m_shown.installedRect = m_installedRect;
    m_shown.installedSize = m_installedSize;
    m_shown.installedZoom = m_installedZoom;
    m_shown.hasDisplayImage = m_displayImage != nullptr;
    m_shown.visible = m_visible;
    m_shown.paneSize = GetSize();
    m_shown.pixmapZoom = GetZoom();
}

// Stretches and shifts the installed picture to where the coming frame will lie. Example for one
// axis: 400 image pixels are installed at a size of 800 and zoom 2, and the new frame shows 200 of
// them at 800. The scale becomes 400 / 200 * 800 / 800 * 2 = 4. If the picture starts 100 pixels
// before the visible part, it moves by -100 * 800 / 200 = -400.
void GelPaneMS::Preview(const FrameGeometry& g)
{
    // An aligned pane's picture lies on the reference's grid, which no scale of it follows: it
    // stays as it is until the new frame is in, rather than leaving the pane blank meanwhile.
    if (GetWarp() != nullptr)
        return;
    const QPoint parentSize = GetParentSize();
    const QPoint frame(g.size.x != 0 ? g.size.x : parentSize.x,
                       g.size.y != 0 ? g.size.y : parentSize.y);
    const QRect& r = m_installedRect;
    const QRect& v = g.visible;
    // Along the pane's x and y: the installed and visible extents and their near edges.
    const int rx = m_transposed ? Extent(r.top, r.bottom) : Extent(r.left, r.right);
    const int ry = m_transposed ? Extent(r.left, r.right) : Extent(r.top, r.bottom);
    const int vx = m_transposed ? Extent(v.top, v.bottom) : Extent(v.left, v.right);
    const int vy = m_transposed ? Extent(v.left, v.right) : Extent(v.top, v.bottom);
    const int dx = m_transposed ? r.top - v.top : r.left - v.left;
    const int dy = m_transposed ? r.left - v.left : r.top - v.top;
    // m_installedSize is kept along the image's axes, so x and y change places for a transposed
    // pane. The frame size and m_installedZoom already follow the pane.
    const int sx = m_transposed ? m_installedSize.y : m_installedSize.x;
    const int sy = m_transposed ? m_installedSize.x : m_installedSize.y;
    ZoomScale scale{0.0f, 0.0f};
    // Without an installed picture the scale stays 0, the same value ResetPreview passes.
    if (sx > 0 && sy > 0 && !r.IsEmpty())
    {
        const Wide ratioX = vx != 0 ? Wide(rx) / vx : 1;
        const Wide ratioY = vy != 0 ? Wide(ry) / vy : 1;
        scale = ZoomScale{float(ratioX * frame.x / sx * m_installedZoom.x),
                          float(ratioY * frame.y / sy * m_installedZoom.y)};
    }
    const QPoint position(vx != 0 ? NearestInt(Wide(dx) * frame.x / vx) : 0,
                          vy != 0 ? NearestInt(Wide(dy) * frame.y / vy) : 0);
    SetImageOffset(scale);
    // Relative to the frame, whose origin the pane has just taken.
    SetPosition(g.origin + position);
}

void GelPaneMS::ResetPreview()
{
    SetImageOffset(ZoomScale{0.0f, 0.0f});
    SetPosition(kUnsetPoint);
}

// Reads the requested rectangle into the pending buffers and answers whether a new frame waits for
// InstallFrame. False means that the request is already shown or that the read failed; after a
// failure the extracted fields and an earlier pending frame stay as they were. View state comes
// from m_shown, and changes to the preview go through m_deferred.
bool GelPaneMS::ExtractFrame(const ExtractFrameParam& request)
{
    // The request's size follows the pane's axes, the read and the stored sizes the image's: 800 x
    // 600 becomes 600 x 800 for a transposed pane.
    const QPoint asked = m_transposed ? Exchanged(request.size) : request.size;
    if (!request.force)
    {
        bool shown = false;
        bool settled = false;
        {
            std::scoped_lock lock(m_frameLock);
            // Matching the last extraction is not enough: that frame must also be installed and
            // its display image present. One still pending, or dropped since, is read again.
            shown = m_extractedRect == request.rect && m_extractedSize == asked &&
                    m_extractedOrigin == request.origin &&
                    m_shown.installedRect == m_extractedRect &&
                    m_shown.installedSize == m_extractedSize && m_shown.hasDisplayImage;
            settled = m_shown.visible == m_shown.installedRect &&
                      m_shown.paneSize == m_shown.installedSize &&
                      m_shown.pixmapZoom == m_shown.installedZoom;
        }
        if (shown)
        {
            // The installed picture already fits the visible part, the size and the zoom, and this
            // request brings no frame that would end a preview. So it is ended here, by a posted
            // callback because ResetPreview moves the view.
            if (settled)
            {
                m_deferred.resetPreview.store(true);
                DelayedCallback::Post(&m_deferred);
            }
            return false;
        }
    }
    // A frame's buffer is taken again: a new one would be mapped page by page on every frame.
    std::unique_ptr<NImage<int>> frame;
    std::unique_ptr<GalvImage> display;
    {
        std::scoped_lock lock(m_frameLock);
        // Moving the spares out under the lock leaves null behind, so no second user can get the
        // same buffers. InstallFrame puts buffers back once it has used a frame.
        frame = std::move(m_spareFrame);
        display = std::move(m_spareDisplay);
    }
    if (frame == nullptr)
        frame = std::make_unique<NImage<int>>();
    float mergeFactor = 1.0f;
    bool read = false;
    bool direct = false;
    try
    {
        // Null counts as a failed read: the size below becomes 0 x 0, direct stays false and the
        // plain read is skipped.
        MSDataAccess* access = GetGel().GetDataAccess();
        const QRect& r = request.rect;
        // A frame of an image file shown untransposed is its display image clamped: each row
        // goes there as the read hands it over (a row read as it is, on the thread that read it
        // while it is in the cache), and the frame is only scratch. The display image is then
        // the one GelMS::BuildDisplayImage makes.
        const QPoint size = access != nullptr && !access->IsSpectraFile() && !m_transposed
                                ? access->GetRegionSize(r.left, r.top, r.right, r.bottom, asked)
                                : QPoint(0, 0);
        direct = size.x > 0 && size.y > 0;
        if (direct)
        {
            if (display == nullptr)
                display = std::make_unique<GalvImage>();
            if (!display->Allocate(size, display->GetMargin(), false))
                throw QMemoryException();
            // Atomic because rows may be handed over on reading threads. The flag and the display
            // image are used by reference, so the rows must be finished when ReadRegion returns.
            std::atomic<bool> misplaced{false};
            GalvImage& out = *display;
            const MSImageFile::RowVisitor rows = [&](int y, std::int32_t* values, int count)
            {
                // Checked before out[y] is written. A row that does not fit is skipped, and the
                // region is then read again without the visitor.
                if (y < 0 || y >= out.GetHeight() || count != out.GetWidth())
                    misplaced.store(true, std::memory_order_relaxed);
                else
                    NImage<int>::ClampRow(values, out[y], count);
            };
            read = access->ReadRegion(r.left, r.top, r.right, r.bottom, asked, *frame,
                                      &mergeFactor, &rows, true);
            // Never expected: the read's rows are not those of the display image.
            direct = !misplaced.load();
        }
        // Spectra files, transposed panes, empty regions and misplaced rows come this way. The
        // values stay in frame, and InstallFrame builds the display image from them.
        if (!direct)
            read = access != nullptr && access->ReadRegion(r.left, r.top, r.right, r.bottom,
                                                           asked, *frame, &mergeFactor);
    }
    catch (const NException&)
    {
        // A damaged file reads as a failed frame: the pane stays as it is.
        read = false;
    }
    // The buffers go back to the spares where a place is free, for the next attempt to use. The
    // preview is reset because this request brings no frame to replace it.
    if (!read)
    {
        {
            std::scoped_lock lock(m_frameLock);
            if (m_spareFrame == nullptr)
                m_spareFrame = std::move(frame);
            if (m_spareDisplay == nullptr)
                m_spareDisplay = std::move(display);
        }
        m_deferred.resetPreview.store(true);
        DelayedCallback::Post(&m_deferred);
        return false;
    }
    // Everything about the extraction changes under one lock, so a reader holding it sees
    // rectangle, size, origin and buffers of the same read. An older pending frame that was not
    // installed is replaced.
    std::scoped_lock lock(m_frameLock);
    m_extractedSize = asked;
    m_extractedOrigin = request.origin;
    m_extractedRect = request.rect;
    m_mergeFactor = mergeFactor;
    m_pendingFrame = std::move(frame);
    if (direct)
        m_pendingDisplay = std::move(display);
    else
    {
        // A display image left pending by an earlier direct read has to go, or InstallFrame would
        // show it instead of this frame.
        m_pendingDisplay.reset();
        if (m_spareDisplay == nullptr)
            m_spareDisplay = std::move(display);
    }
    return true;
}

// The three values are copied under one lock so that they belong to the same extraction.
void GelPaneMS::GetExtracted(QRect& rect, QPoint& size, QPoint& origin) const
{
    std::scoped_lock lock(m_frameLock);
    rect = m_extractedRect;
    size = m_extractedSize;
    origin = m_extractedOrigin;
}

float GelPaneMS::GetMergeFactor() const
{
    std::scoped_lock lock(m_frameLock);
    return m_mergeFactor;
}

bool GelPaneMS::HasPendingFrame() const
{
    std::scoped_lock lock(m_frameLock);
    return m_pendingFrame != nullptr;
}

// Puts the pending frame on screen; size follows the image's axes. PublishShown has to follow the
// new pixmap, zoom and position, so that ExtractFrame compares with the finished view. Answers
// false if the size or the parent is empty, which leaves the frame pending, if no frame is
// pending, or if the pane was transposed after a direct read.
bool GelPaneMS::InstallFrame(const QRect& rect, const QPoint& size, const QPoint& origin)
{
    const QPoint bounds = GetParentBounds().GetSize();
    if (size.x == 0 || size.y == 0 || bounds.x == 0 || bounds.y == 0)
        return false;
    std::unique_ptr<NImage<int>> frame;
    std::unique_ptr<GalvImage> display;
    {
        std::scoped_lock lock(m_frameLock);
        if (m_pendingFrame == nullptr)
            return false;
        frame = std::move(m_pendingFrame);
        display = std::move(m_pendingDisplay);
    }
    if (display != nullptr && m_transposed)
    {
        // Read untransposed, and the pane has turned since: the next frame shows it.
        std::scoped_lock lock(m_frameLock);
        m_spareFrame = std::move(frame);
        m_spareDisplay = std::move(display);
        return false;
    }
    Gel& gel = GetGel();
    // The display image keeps its buffer from frame to frame (and stays the same object).
    if (m_displayImage == nullptr)
        m_displayImage = std::make_unique<GalvImage>();
    // A direct read delivers a finished display image, so the contents are exchanged and the old
    // picture's buffer becomes the spare. Otherwise the image is built from the raw values,
    // transposed if the pane is.
    if (display != nullptr)
        m_displayImage->Swap(*display);
    else
        gel.BuildDisplayImage(rect, *frame, true, m_transposed, *m_displayImage);
    {
        std::scoped_lock lock(m_frameLock);
        m_spareFrame = std::move(frame);
        if (display != nullptr)
            m_spareDisplay = std::move(display);
    }

    // A gel without a mapping is given a default one, since RefreshPixmap makes no pixmap while
    // the gel has none.
    MappingImageToPixmap mapping;
    if (const MappingImageToPixmap* contrast = gel.GetContrastMapping())
        mapping.Assign(*contrast);
    // Showing a frame must not count as a contrast edit, so the modified mark is cleared again
    // unless it was set before.
    const bool wasModified = gel.IsContrastModified();
    (void)gel.SetContrastMapping(mapping, true);
    if (!wasModified)
        gel.ClearModified(Gel::kPartContrast);

    // At least 1, so that an empty display image does not lead to a division by zero.
    const int width = std::max(m_displayImage->GetWidth(), 1);
    const int height = std::max(m_displayImage->GetHeight(), 1);
    // Size per display pixel. The display image follows the pane's axes but size the image's, so a
    // transposed pane divides size.x by the height: 600 x 800 over an image 400 wide and 300 high
    // gives 2 and 2. The next step turns the pair back to the pane's axes.
    const ZoomScale magnification{float(size.x) / float(m_transposed ? height : width),
                                  float(size.y) / float(m_transposed ? width : height)};
    m_installedZoom = m_transposed ? ZoomScale{magnification.y, magnification.x} : magnification;
    m_installedRect = rect;
    m_installedSize = size;
    // OnViewResized scales zoom and offset by the ratio of the new parent size to this one.
    m_viewSizeAtRequest = bounds;
    // The equal mapping above changes nothing: the pixmap is made from the new frame here.
    (void)RefreshPixmap();
    SetZoom(m_installedZoom);
    MoveTo(origin);
    ResetPreview();
    PublishShown();
    OnFrameInstalled();
    OnMoved(this);
    SyncLinkedPanes();
    return true;
}

// Makes the pixmap again from the display image at hand, without a new extraction.
bool GelPaneMS::RefreshPixmap()
{
    const MappingImageToPixmap* mapping = GetGel().GetContrastMapping();
    if (m_displayImage == nullptr || mapping == nullptr)
        return false;
    return SetImage(*m_displayImage, *mapping);
}

// Chooses the offset that puts the centre of an image pixel on viewPoint, a point of the parent.
// With zoom 4, pixel 100 and viewPoint 400 the offset is 400 - 100.49999 * 4, rounded to -2, and
// the pixel then covers 398 to 402.
void GelPaneMS::ShowImagePointAt(const QPoint& point, const QPoint& viewPoint,
                                 const ZoomScale& zoom)
{
    const QPoint p = m_transposed ? Exchanged(point) : point;
    // Slightly less than a half keeps the result off a rounding tie: at zoom 1, 400 - 100.49999 =
    // 299.50001 rounds to 300.
    const QPoint offset(NearestInt(viewPoint.x - (Wide(p.x) + 0.49999L) * zoom.x),
                        NearestInt(viewPoint.y - (Wide(p.y) + 0.49999L) * zoom.y));
    SetZoomAndOffset(zoom, offset);
}

void GelPaneMS::ShowImagePoint(const QPoint& point)
{
    ShowImagePointAt(point, GetParentBounds().GetCenter(), m_paneZoom);
}

// Zooms while the image point keeps its place in the parent. The zoom is first rounded to steps of
// 1/128: 1.3 becomes 166 / 128 = 1.296875.
void GelPaneMS::ZoomAtPoint(const QPoint& point, const ZoomScale& zoom)
{
    const ZoomScale rounded{float(NearestInt(Wide(zoom.x) * kZoomSteps)) / kZoomSteps,
                            float(NearestInt(Wide(zoom.y) * kZoomSteps)) / kZoomSteps};
    // Mapped while the old zoom still applies, which gives the place where the point stands now.
    const QPoint viewPoint = MapPointTo(ModelToViewPoint(point), GetParentView());
    ShowImagePointAt(point, viewPoint, rounded);
}

// Each axis gets its own zoom, so the proportions of rect are not kept. A rectangle of 200 x 100
// pixels with its corner at (100, 50) in a parent of 800 x 600 gives zooms 4 and 6 and the offset
// (-400, -300). The undo step is recorded first, while the old position still stands.
void GelPaneMS::FitRect(const QRect& rect, bool recordUndo)
{
    if (recordUndo)
        RecordMoveAndZoomUndo();
    QRect r = GetWarp() != nullptr ? WarpImageRect(rect) : rect;
    if (m_transposed)
        r = Exchanged(r);
    const QPoint bounds = GetParentBounds().GetSize();
    const QPoint extent = r.GetSize();
    if (extent.x <= 0 || extent.y <= 0)
        return;
    const ZoomScale zoom{float(bounds.x) / float(extent.x), float(bounds.y) / float(extent.y)};
    SetZoomAndOffset(zoom, QPoint(NearestInt(-Wide(r.left) * zoom.x),
                                  NearestInt(-Wide(r.top) * zoom.y)));
}

void GelPaneMS::ExtractWholeImage(bool recordUndo)
{
    FitRect(GetImageRect(), recordUndo);
}

// Finds the visible part of m_extraction less the margin, then recentres the view by the shift
// rect needs to lie inside it. If rect would have to move by -40, the view's centre moves by +40.
// The zoom stays as it is.
void GelPaneMS::ScrollToShow(const QRect& rect, int margin)
{
    QRect visible = ModelToViewArea(m_extraction);
    if (const NBaseView* parent = GetParentView())
        visible.Intersect(parent->MapRectTo(parent->GetLocalBounds(), this));
    // Taken before the inset: a margin too large for the view leaves nothing visible, and this
    // centre then serves as a one-pixel area.
    const QPoint viewCentre = visible.GetCenter();
    visible.Inset(margin, margin);
    QRect area;
    if (visible.IsEmpty())
    {
        const QPoint centre = ViewToModelPoint(viewCentre);
        area = QRect(centre.x, centre.y, centre.x, centre.y);
    }
    else
    {
        area = ViewToModelRect(visible);
    }
    // The view moves the other way than the rectangle would have to.
    ShowImagePoint(m_extraction.GetCenter() - rect.OffsetInto(area));
}

// Moves by half the parent's size: in a parent 800 wide, direction 0 adds 400 to the x offset and
// direction 1 takes 400 away. An unknown direction does nothing.
void GelPaneMS::Scroll(int direction)
{
    const QPoint bounds = GetParentBounds().GetSize();
    QPoint step;
    switch (direction)
    {
    case 0:
        step = QPoint(bounds.x / 2, 0);
        break;
    case 1:
        step = QPoint(-(bounds.x / 2), 0);
        break;
    case 2:
        step = QPoint(0, bounds.y / 2);
        break;
    case 3:
        step = QPoint(0, -(bounds.y / 2));
        break;
    default:
        return;
    }
    SetZoomAndOffset(m_paneZoom, m_offset + step);
}

void GelPaneMS::ScrollBy(const QPoint& from, const QPoint& to)
{
    SetZoomAndOffset(m_paneZoom, m_offset + (to - from));
}

// Keeps the same part of the image in view when the parent changes size. From 400 x 300 to 800 x
// 600 both factors are 2, so zoom 1.5 becomes 3 and offset -50 becomes -100. Without an old size,
// a zoom of 0 is replaced by one that fits the whole image, and another zoom is taken as it is.
void GelPaneMS::RescaleToView(const ZoomScale& zoom, const QPoint& offset, const QPoint& oldSize)
{
    const QPoint bounds = GetParentBounds().GetSize();
    ZoomScale newZoom = zoom;
    QPoint newOffset = offset;
    if (oldSize.x != 0 && oldSize.y != 0)
    {
        const Wide fx = Wide(bounds.x) / oldSize.x;
        const Wide fy = Wide(bounds.y) / oldSize.y;
        newZoom = ZoomScale{float(zoom.x * fx), float(zoom.y * fy)};
        newOffset = QPoint(NearestInt(offset.x * fx), NearestInt(offset.y * fy));
    }
    else if (zoom.x == 0.0f && zoom.y == 0.0f)
    {
        QPoint image = GetImageRect().GetSize();
        if (m_transposed)
            image = Exchanged(image);
        if (image.x <= 0 || image.y <= 0)
            return;
        newZoom = ZoomScale{float(bounds.x) / float(image.x), float(bounds.y) / float(image.y)};
    }
    SetZoomAndOffset(newZoom, newOffset);
}

// Brings back a stored position. False means that the parent or the image is still empty and
// nothing was set, so a caller can try again later. Values that cannot be used, such as a NaN zoom
// or a last size of 800 x 0, fall back to fitting the whole image without an undo step.
bool GelPaneMS::RestoreDisplay(const ZoomScale& zoom, const QPoint& offset,
                               const QPoint& lastSize)
{
    if (GetParentBounds().IsEmpty() || GetImageRect().IsEmpty())
        return false;
    const auto usable = [](float z) { return std::isfinite(z) && z > 0.0f; };
    const bool fitWhole = zoom.x == 0.0f && zoom.y == 0.0f;
    const bool noLastSize = lastSize.x == 0 && lastSize.y == 0;
    if (noLastSize && fitWhole)
    {
        RescaleToView(zoom, offset, lastSize);
        return true;
    }
    if (!usable(zoom.x) || !usable(zoom.y) ||
        (!noLastSize && (lastSize.x <= 0 || lastSize.y <= 0)))
    {
        FitRect(GetImageRect(), false);
        return true;
    }
    RescaleToView(zoom, offset, lastSize);
    return true;
}

void GelPaneMS::OnViewResized()
{
    // A parent without an area would scale the zoom to 0, so the position is left alone until
    // there is one.
    if (GetParentView() == nullptr || GetParentBounds().IsEmpty() || !IsVisible())
        return;
    RescaleToView(m_paneZoom, m_offset, m_viewSizeAtRequest);
}

// Panes already linked are skipped, and the caller's list is emptied once all are taken over. The
// pointers are used again when the next frame is installed, so the panes must live until then.
void GelPaneMS::AddLinkedPanes(NDynamicArray<GelPaneMS*>& panes)
{
    for (GelPaneMS* pane : panes)
        if (m_linkedPanes.IndexOf(pane) < 0)
            if (!m_linkedPanes.Add(pane))
                throw std::bad_alloc();
    panes.SetCount(0);
}

// Works once per linking: InstallFrame calls it when the new picture is in place, and the emptied
// list keeps later frames from moving the same panes again.
void GelPaneMS::SyncLinkedPanes()
{
    if (m_linkedPanes.GetCount() == 0)
        return;
    SynchronizeOnCenter(m_linkedPanes);
    m_linkedPanes.SetCount(0);
}

// Goes through axis values, because the gel and the mapper may place the same value at different
// pixels. Without a mapper the two grids are taken as one.
QPoint GelPaneMS::GelToPanePixel(const QPoint& point) const
{
    if (m_mapper == nullptr)
        return point;
    double values[2];
    GetGel().PixelToValue(point, values);
    int pixel[2];
    m_mapper->ValueToPixel(values, pixel);
    return QPoint(pixel[0], pixel[1]);
}

QPoint GelPaneMS::PaneToGelPixel(const QPoint& point) const
{
    if (m_mapper == nullptr)
        return point;
    const int pixel[2] = {point.x, point.y};
    double values[2];
    m_mapper->PixelToValue(pixel, values);
    return GetGel().ValueToPixel(values);
}

// With a mapper, the part inside m_extraction is mapped and the rest cut away. Without one the
// rectangle comes back uncut.
QRect GelPaneMS::GelToPaneRect(const QRect& rect) const
{
    if (m_mapper == nullptr)
        return rect;
    const QRect cut = rect.Intersected(m_extraction);
    QRect result;
    result.SetFromPoints(GelToPanePixel(QPoint(cut.right, cut.bottom)),
                         GelToPanePixel(QPoint(cut.left, cut.top)));
    return result;
}

QRect GelPaneMS::PaneToGelRect(const QRect& rect) const
{
    if (m_mapper == nullptr)
        return rect;
    QRect result;
    result.SetFromPoints(PaneToGelPixel(QPoint(rect.left, rect.top)),
                         PaneToGelPixel(QPoint(rect.right, rect.bottom)));
    return result;
}

// While a frame is pending, draws a line along each side where the extraction reaches the image's
// edge. With an image of 0 to 999 across and an extraction of 0 to 499, the left line is drawn and
// the right side stays open.
void GelPaneMS::DrawFrameEdges(QDrawContext& context)
{
    if (!IsFrameExtractionPending())
        return;
    const QRect image = GetImageRect();
    if (image.IsEmpty())
        return;
    const QRect frame = WarpRect(GelToPaneRect(image));
    const ZoomScale& zoom = GetZoom();
    QPoint first = ZoomPixelCenter(QPoint(frame.left, frame.top), zoom);
    QPoint last = ZoomPixelCenter(QPoint(frame.right, frame.bottom), zoom);
    // A corner with a kNoPixel coordinate is replaced by the frame's first pixel, and below by its
    // last, so that the lines have usable ends.
    if (frame.left == kNoPixel || frame.top == kNoPixel)
        first = ZoomPixelCenter(QPoint(0, 0), zoom);
    if (frame.right == kNoPixel || frame.bottom == kNoPixel)
        last = GetSize() - QPoint(1, 1); // the frame's last pixel

    const QRect& e = m_extraction;
    // Along the pane's axes: whether the frame reaches the image's edge on that side.
    const bool left = m_transposed ? image.top == e.top : image.left == e.left;
    const bool top = m_transposed ? image.left == e.left : image.top == e.top;
    const bool right = m_transposed ? image.bottom == e.bottom : image.right == e.right;
    const bool bottom = m_transposed ? image.right == e.right : image.bottom == e.bottom;
    context.SetPen(kFrameEdgeColor, 1);
    // Lines leave out their end pixel: each runs one past where it must stop.
    if (left)
        context.DrawLine(QPoint(first.x, first.y), QPoint(first.x, last.y + 1));
    if (bottom)
        context.DrawLine(QPoint(first.x, last.y), QPoint(last.x + 1, last.y));
    if (right)
        context.DrawLine(QPoint(last.x, first.y - 1), QPoint(last.x, last.y));
    if (top)
        context.DrawLine(QPoint(first.x - 1, first.y), QPoint(last.x, first.y));
}

// The edges come after the picture, which would otherwise cover them.
void GelPaneMS::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    DrawAll(context, nullptr);
    DrawFrameEdges(context);
}

void GelPaneMS::PublishViewState()
{
    m_underMouse.store(IsOnHoverChain());
    // Qualified because GetState of this class answers the extraction state instead of the visual
    // object's.
    m_visibility.store(NVisualObject::GetState());
}

void GelPaneMS::OnStateChanged(int previousState)
{
    // The base class handles the change first, so the copies published next include what it did.
    _GelPane::OnStateChanged(previousState);
    PublishViewState();
}

void GelPaneMS::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    _GelPane::OnMouseMove(event, handled);
    m_underMouse.store(true);
}

void GelPaneMS::OnMouseLeave()
{
    _GelPane::OnMouseLeave();
    m_underMouse.store(false);
}

void GelPaneMS::UpdateTitle() {}

void GelPaneMS::OnFrameInstalled() {}

// Leaves the linked panes where they are; SyncLinkedPanes empties its list all the same.
void GelPaneMS::SynchronizeOnCenter(const NDynamicArray<GelPaneMS*>& /*panes*/) {}

void GelPaneMS::RecordMoveAndZoomUndo() {}
