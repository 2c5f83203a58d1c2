/*
 * Keeps one overlay for each charge or isotope peak of a gel pane, finds overlays by place or
 * peak, tracks which are selected, and draws their shapes, labels and selection boxes.
 * SyncOverlays puts each overlay at its peak's index in m_overlays; the grid, the selected list
 * and the outliner hold such indices and are reset when the list changes. DrawPeaks and DrawLabels
 * fix the pane mapping first, then try DrawKept, which replays a recording while its key still
 * matches, and otherwise draw directly. DrawPass may split a long list over threads through
 * DrawOnBands, which gives each thread separate rows. State changes arrive through
 * OnChildStateChanged and NoteSelectionFlip, which mark what must be drawn or listed again. The
 * functions at the end apply the same operations to several panes.
 */
#include "display/SpotOverlayManager.h"

#include "base/ReportAssertion.h"
#include "base/ThreadCrew.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneMatchTable.h"
#include "display/SpotOverlay.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "ui/QFont.h"
#include "view/DelayedRefreshRequest.h"
#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"
#include "view/QViewServices.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <barrier>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <unordered_set>

namespace
{
// Shared by all layers. SetVisibilityFactor keeps it between 0 and 1, Resolve uses it for the
// adaptive shape mode, and MakeKeptKey records it so that drawings made under another factor are
// not replayed.
double s_visibilityFactor = 0.5;

/// By key, then by place.
bool BoxOrder(const SelectedObjectsOutliner::KeyedBox& a,
              const SelectedObjectsOutliner::KeyedBox& b)
{
    return std::tie(a.key, a.rect.top, a.rect.left, a.rect.bottom, a.rect.right) <
           std::tie(b.key, b.rect.top, b.rect.left, b.rect.bottom, b.rect.right);
}

// City-block distance from p to the nearest edge of r, whose edges count as inside, so a point in
// r gives 0. For r spanning 10 to 20 on both axes, the point (25, 7) gives 5 + 3 = 8.
long long Distance(const QPoint& p, const QRect& r)
{
    const long long dx = p.x < r.left ? r.left - p.x : p.x > r.right ? p.x - r.right : 0;
    const long long dy = p.y < r.top ? r.top - p.y : p.y > r.bottom ? p.y - r.bottom : 0;
    return dx + dy;
}

/// Buffers kept per thread for RecordScratch are at most this big.
constexpr std::size_t kKeptScratchBytes = std::size_t(32) << 20;

/// A buffer of width by height pixels, all KeptLayerDrawing::kUnwritten, to record a drawing
/// in. It is the one buffer the thread keeps between records when that is free and the size
/// stays within kKeptScratchBytes, so that its pages are not mapped afresh each time; else its
/// own. The kept buffer is cleared again only when the record before did not leave it clear.
class RecordScratch
{
public:
    RecordScratch(int width, int height)
    {
        // Four bytes a pixel. Negative sizes count as 0 before the conversion to an unsigned type,
        // which would otherwise turn them into huge values.
        const std::size_t bytes =
            std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) * 4;
        // A second record started on the same thread while the first still lives gets m_own, so
        // the two never share pixels.
        if (!t_inUse && bytes <= kKeptScratchBytes)
        {
            t_inUse = true;
            m_buffer = &t_buffer;
            if (t_clear)
            {
                // Lowered at once, because the recording to come writes pixels. Only a record that
                // reached TakeInto raises it again in the destructor, so a drawing that throws
                // makes the next record fill the whole buffer.
                t_clear = false;
                m_buffer->ResizeFilled(width, height, KeptLayerDrawing::kUnwritten);
                return;
            }
        }
        m_buffer->Resize(width, height, KeptLayerDrawing::kUnwritten);
    }
    RecordScratch(const RecordScratch&) = delete;
    RecordScratch& operator=(const RecordScratch&) = delete;
    ~RecordScratch()
    {
        // Only the record that borrowed the thread's buffer gives it back; one that used m_own
        // must not touch the flags of a record still alive around it.
        if (m_buffer == &t_buffer)
        {
            t_inUse = false;
            t_clear = m_clear;
        }
    }

    [[nodiscard]] XPixelBuffer& Get() { return *m_buffer; }
    /// Takes what was recorded, leaving the thread's buffer unwritten again for the next one.
    bool TakeInto(KeptLayerDrawing& drawing, const QPoint& at, const QRect& area)
    {
        // A buffer of the record's own goes with the record, so clearing it would be wasted work.
        if (m_buffer != &t_buffer)
            return drawing.Take(*m_buffer, at, area);
        // Set whatever TakeAndClear returns: a refused drawing still leaves the thread's buffer
        // marked as unwritten for the next record.
        m_clear = true;
        return drawing.TakeAndClear(*m_buffer, at, area);
    }

private:
    static thread_local XPixelBuffer t_buffer;
    static thread_local bool t_inUse;
    static thread_local bool t_clear; // every pixel of t_buffer is unwritten
    XPixelBuffer m_own;
    XPixelBuffer* m_buffer = &m_own;
    bool m_clear = false;
};

thread_local XPixelBuffer RecordScratch::t_buffer;
thread_local bool RecordScratch::t_inUse = false;
thread_local bool RecordScratch::t_clear = false;

/// Buffers of pane drawings recorded by a first draw and kept, untaken, for the next draw of
/// the same view, each named by its layer and part, within kKeptScratchBytes together: a
/// request past them gives up the buffers used least recently. A buffer stays with its layer
/// and part until given up or the layer goes, so that its pages are not mapped afresh for
/// each view. User-interface thread only.
class RetainedScratches
{
public:
    // A buffer lent to one layer's part. owner serves as an identity and is never dereferenced
    // here, so a layer must call ForgetAll before it goes, or a later one at the same address
    // would find its buffers.
    struct Entry
    {
        XPixelBuffer buffer;
        const void* owner = nullptr;
        int part = 0;
        bool dirty = false; // some pixel may be written
        std::uint64_t used = 0;
    };

    [[nodiscard]] static Entry* Find(const void* owner, int part)
    {
        for (const std::unique_ptr<Entry>& entry : Entries())
            if (entry->owner == owner && entry->part == part)
                return entry.get();
        return nullptr;
    }

    /// The buffer of owner's part, width by height pixels (its pixels unwritten where it is
    /// not dirty); null past the bytes allowed.
    [[nodiscard]] static Entry* Acquire(const void* owner, int part, int width, int height)
    {
        const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
        if (width <= 0 || height <= 0 || bytes > s_limit)
            return nullptr;
        std::vector<std::unique_ptr<Entry>>& entries = Entries();
        // Rises with each request, so the smallest used value marks the buffer that has waited
        // longest.
        static std::uint64_t clock = 0;
        Entry* entry = Find(owner, part);
        const auto fits = [&](const Entry& e)
        { return e.buffer.GetWidth() == width && e.buffer.GetHeight() == height; };
        // After a pane is resized its old buffer no longer fits. It is freed before the bytes are
        // added up, so it does not count against the new one.
        if (entry != nullptr && !fits(*entry))
        {
            Forget(entry);
            entry = nullptr;
        }
        // The request itself is within s_limit, so the loop ends at the latest when no entry is
        // left, and min_element never sees an empty list. With a limit of 32 MiB and two buffers
        // of 12 MiB, a third of 12 MiB makes 36, so the older of the two is given up or taken
        // over.
        while (entry == nullptr && GetBytes() + bytes > s_limit)
        {
            // The buffer used least recently is given up, or serves if of the same size.
            Entry* oldest = std::min_element(entries.begin(), entries.end(),
                                             [](const auto& a, const auto& b)
                                             { return a->used < b->used; })
                                ->get();
            // A buffer taken over keeps its dirty flag, which tells the new user that it may hold
            // the former owner's pixels and must be cleared.
            if (fits(*oldest))
                entry = oldest;
            else
                Forget(oldest);
        }
        if (entry == nullptr)
        {
            entries.push_back(std::make_unique<Entry>());
            entry = entries.back().get();
            entry->buffer.Resize(width, height, KeptLayerDrawing::kUnwritten);
        }
        // Renaming the entry is also what takes it from a former owner: that layer's Find returns
        // null from now on, and it records anew.
        entry->owner = owner;
        entry->part = part;
        entry->used = ++clock;
        return entry;
    }

    /// Frees the buffers of owner.
    static void ForgetAll(const void* owner)
    {
        std::vector<std::unique_ptr<Entry>>& entries = Entries();
        std::erase_if(entries, [&](const auto& e) { return e->owner == owner; });
    }

    // Lowering the limit frees nothing by itself; buffers are given up when a later Acquire has to
    // make room.
    static inline std::size_t s_limit = kKeptScratchBytes;

    [[nodiscard]] static std::size_t GetBytes()
    {
        std::size_t bytes = 0;
        for (const std::unique_ptr<Entry>& entry : Entries())
            bytes += entry->buffer.GetPixels().size() * 4;
        return bytes;
    }

private:
    static std::vector<std::unique_ptr<Entry>>& Entries()
    {
        // Never destroyed: layers of static objects may go after it at exit.
        static auto& entries = *new std::vector<std::unique_ptr<Entry>>();
        return entries;
    }
    // Destroys the entry, so pointers to it must be dropped by the caller, as Acquire does.
    static void Forget(const Entry* entry)
    {
        std::erase_if(Entries(), [&](const auto& e) { return e.get() == entry; });
    }
};

/// Sets rows top to bottom of buffer unwritten.
void ClearRows(XPixelBuffer& buffer, int top, int bottom)
{
    // Rows outside the buffer are skipped by clamping both ends, so an empty or partly outside
    // range is allowed. Bands call this at the same time, each for its own rows.
    const int width = buffer.GetWidth();
    for (int y = std::max(top, 0); y <= std::min(bottom, buffer.GetHeight() - 1); ++y)
    {
        std::uint32_t* row = buffer.GetRow(y);
        int x = 0;
#if defined(__SSE2__)
        const __m128i unwritten = _mm_set1_epi32(int(KeptLayerDrawing::kUnwritten));
        for (; x + 16 <= width; x += 16)
            for (int i = 0; i < 16; i += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x + i), unwritten);
#endif
        // Fills what the blocks of sixteen left over, or the whole row without SSE2. A width of 37
        // leaves the last 5 pixels to this line.
        std::fill(row + x, row + width, KeptLayerDrawing::kUnwritten);
    }
}

/// Writes the written pixels of rows top to bottom of scratch (pane pixels) into target as a
/// replay of what they keep would: pane pixel (0, 0) at its origin, under its clip.
void WriteRecorded(const XPixelBuffer& scratch, int top, int bottom, XBufferDrawContext& target)
{
    const QPoint origin = target.GetOrigin();
    // Moves the device clip into pane pixels, the coordinates of scratch. With the origin at x
    // 100, a clip starting at device x 130 starts at pane x 30.
    const QRect clip = QRect::Translated(target.GetDeviceClip(), QPoint(0, 0) - origin)
                           .Intersected(scratch.GetBounds());
    if (clip.IsEmpty())
        return;
    XPixelBuffer& buffer = target.GetBuffer();
    for (int y = std::max(top, clip.top); y <= std::min(bottom, clip.bottom); ++y)
    {
        const std::uint32_t* from = scratch.GetRow(y);
        // Shifted by the origin so that from and to take the same pane x as index.
        std::uint32_t* to = buffer.GetRow(y + origin.y) + origin.x;
        int x = clip.left;
#if defined(__SSE2__)
        // Four pixels at a time, each written where its top byte is clear; blocks of sixteen
        // with nothing written are left as they are.
        const __m128i unwritten = _mm_set1_epi32(int(KeptLayerDrawing::kUnwritten));
        const __m128i zero = _mm_setzero_si128();
        const auto load = [&](int at)
        { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)); };
        const auto write = [&](int at, __m128i pixels)
        {
            // All ones in the lanes whose pixel was written. The store then mixes recorded pixels
            // with what the target already holds, so unwritten pixels show what lies beneath.
            const __m128i written = _mm_cmpeq_epi32(_mm_and_si128(pixels, unwritten), zero);
            auto* out = reinterpret_cast<__m128i*>(to + at);
            _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(written, pixels),
                                               _mm_andnot_si128(written, _mm_loadu_si128(out))));
        };
        // clip.right is inclusive, hence the + 1. For a clip from 0 to 36 the blocks start at 0
        // and 16, and pixels 32 to 36 are left to the single-pixel loop.
        for (; x + 16 <= clip.right + 1; x += 16)
        {
            const __m128i p0 = load(x);
            const __m128i p1 = load(x + 4);
            const __m128i p2 = load(x + 8);
            const __m128i p3 = load(x + 12);
            // Exclusive-or gives 0 for a pixel equal to the unwritten value, so the four results
            // joined by or stay 0 only when all sixteen pixels are unwritten.
            const __m128i any01 =
                _mm_or_si128(_mm_xor_si128(p0, unwritten), _mm_xor_si128(p1, unwritten));
            const __m128i any23 =
                _mm_or_si128(_mm_xor_si128(p2, unwritten), _mm_xor_si128(p3, unwritten));
            const __m128i any = _mm_or_si128(any01, any23);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(any, zero)) == 0xFFFF)
                continue;
            write(x, p0);
            write(x + 4, p1);
            write(x + 8, p2);
            write(x + 12, p3);
        }
#endif
        // Applies the same test as write above, one pixel at a time, so both ways give the same
        // picture.
        for (; x <= clip.right; ++x)
            if ((from[x] & KeptLayerDrawing::kUnwritten) == 0)
                to[x] = from[x];
    }
}
} // namespace

// SelectedSpotsOutliner

SelectedSpotsOutliner::SelectedSpotsOutliner(SpotOverlayManager& layer)
    : SelectedObjectsOutliner(&layer), m_spots(layer), m_request(*this)
{
}

SelectedSpotsOutliner::~SelectedSpotsOutliner() = default;

QRect SelectedSpotsOutliner::RefreshRequest::GetRefreshRect()
{
    // The forced update adds the boxes as they were to m_staleArea before it computes the new
    // ones. Joined with the new boxes below, the area covers both where an outline was and where
    // it is now.
    m_outliner.Update(true);
    QRect area = m_outliner.m_staleArea;
    // Emptied once handed over, so that the next request starts without areas already repainted.
    m_outliner.m_staleArea = kEmptyRect;
    area.Unite(m_outliner.GetBoxesArea());
    if (!area.IsEmpty())
        area.Inset(-1, -1);
    return area;
}

QRect SelectedSpotsOutliner::GetBoxesArea() const
{
    QRect area = kEmptyRect;
    std::vector<QRect> boxes;
    GetBoxes(boxes);
    for (const QRect& box : boxes)
        area.Unite(box);
    return area;
}

// Gathers what the boxes' coordinates depend on besides the selection itself. Update may follow
// single flips only while this key is unchanged, so anything new that moves or hides a box has to
// be added here.
SelectedSpotsOutliner::ViewKey SelectedSpotsOutliner::MakeViewKey() const
{
    const GelPane& pane = m_spots.GetPane();
    ViewKey key;
    key.mode = m_spots.GetEffectiveShapeMode();
    key.geometryEpoch = BaseSpot::GetGeometryEpoch();
    key.mappingEpoch = pane.GetMappingEpoch();
    key.zoomX = pane.GetZoom().x;
    key.zoomY = pane.GetZoom().y;
    key.offset = pane.GetOffset();
    key.size = pane.GetSize();
    key.extraction = pane.GetExtractionRect();
    key.mapper = pane.GetFrameMapper();
    key.warp = pane.GetWarp();
    return key;
}

// Brings the boxes up to date. When nothing but noted selection flips happened since the last
// update, just those objects are updated; a changed view, a forced call without a noted change, or
// ForgetFlips makes the base class start again through Invalidate.
void SelectedSpotsOutliner::Update(bool force)
{
    const QRect visible = m_spots.GetVisibleImageRect();
    if (force || m_stale || visible != m_visibleImage)
    {
        // The old boxes stay to be repainted with the new ones.
        m_staleArea.Unite(GetBoxesArea());
        const ViewKey key = MakeViewKey();
        const bool follow = m_stale && !m_wholly && visible == m_visibleImage && key == m_viewKey;
        m_visibleImage = visible;
        m_viewKey = key;
        m_stale = false;
        // FollowFlips may stop half way when an object cannot be followed; Invalidate then
        // replaces the partly followed result, so the order of the two matters.
        if (!follow || !FollowFlips())
            Invalidate();
        // Reset on both paths, since the boxes now reflect every flip noted so far. Flips noted
        // later count from this state.
        m_wholly = false;
        m_flips.clear();
    }
    (void)Recompute();
}

bool SelectedSpotsOutliner::FollowFlips()
{
    // The slot passed here must be the number GetKey gives for the same overlay, because that is
    // how the base class knows which object changed.
    for (BaseSpotOverlay* overlay : m_flips)
        if (!UpdateObject(overlay->GetSlot(), *overlay))
            return false;
    return true;
}

// Notes one selection change for the next Update. The list holds plain pointers, so the layer
// calls ForgetFlips whenever overlays are removed, deleted or given other slots.
void SelectedSpotsOutliner::NoteFlip(BaseSpotOverlay& overlay)
{
    if (m_wholly)
        return;
    // Too many flips, or an overlay that does not stand at its slot, give up following: the next
    // Update then computes all boxes. The range is tested before the overlay is fetched.
    if (m_flips.size() >= kMaxFlips || overlay.GetSlot() < 0 ||
        overlay.GetSlot() >= m_spots.GetOverlayCount() ||
        m_spots.GetOverlay(overlay.GetSlot()) != &overlay)
    {
        ForgetFlips();
        return;
    }
    m_flips.push_back(&overlay);
}

void SelectedSpotsOutliner::ForgetFlips()
{
    // Stays set until the next Update. NoteFlip ignores further flips meanwhile, as everything
    // will be computed anyway.
    m_wholly = true;
    m_flips.clear();
}

QRect SelectedSpotsOutliner::GetBounds(NVisualObject& object)
{
    auto& overlay = static_cast<BaseSpotOverlay&>(object);
    if (m_spots.GetEffectiveShapeMode() == SpotOverlayManager::kModeCrossed)
    {
        // In the crossed mode the peak is drawn as a mark at its position, so the box is that
        // single pane pixel rather than the peak's rectangle.
        const QPoint p = m_spots.GetPane().ModelToViewPoint(overlay.GetSpot().GetPosition());
        return QRect(p.x, p.y, p.x, p.y);
    }
    return overlay.GetBounds();
}

// The objects outlined are looked for among the selected overlays alone, in the layer's order.
int SelectedSpotsOutliner::GetCount()
{
    return int(m_spots.SelectedOverlays().size());
}

NVisualObject* SelectedSpotsOutliner::GetObject(int index)
{
    return m_spots.SelectedOverlays()[std::size_t(index)];
}

// SelectedOverlays lists overlays by rising index, so the keys rise with index too, and boxes come
// out in a stable order that KeepBoxes can compare between draws.
std::int64_t SelectedSpotsOutliner::GetKey(int index)
{
    return m_spots.SelectedOverlays()[std::size_t(index)]->GetSlot();
}

bool SelectedSpotsOutliner::IsOutlined(NVisualObject& object)
{
    const auto& overlay = static_cast<BaseSpotOverlay&>(object);
    // Tested in image coordinates with the peak's rectangle, in the crossed mode as well.
    // m_visibleImage must therefore be set by Update before Recompute asks.
    return !overlay.GetSpot().GetBounds().Intersected(m_visibleImage).IsEmpty();
}

void SelectedSpotsOutliner::DrawBoxes(QDrawContext& context)
{
    if (!IsSelectionOutlinerOn())
        return;
    Update(false);
    std::vector<QRect> boxes;
    GetBoxes(boxes);
    if (boxes.empty())
        return;
    // The pen depends on whether the pane is selected. MakeKeptKey notes this for the pass that
    // draws outlines, so a kept drawing is not replayed in the wrong colour.
    if (m_spots.GetPane().IsSelected())
        context.SetPen(kOutlineColor, kOutlineWidth);
    else
        context.SetPenRGB(QColor(0xBE, 0xBE, 0xBE), kOutlineWidth);
    // Boxes away from the clip would leave nothing.
    QRect clip = QRect::Translated(context.GetClip(), QPoint(0, 0) - context.GetOrigin());
    // Grown by the pen width and one pixel, so that a box lying just outside the clip is still
    // drawn where its line reaches in.
    clip.Inset(-(kOutlineWidth + 1), -(kOutlineWidth + 1));
    for (const QRect& box : boxes)
        if (!box.Intersected(clip).IsEmpty())
            context.DrawRectangle(box);
}

void SelectedSpotsOutliner::GetCurrentBoxes(std::vector<QRect>& boxes)
{
    Update(false);
    GetBoxes(boxes);
}

void SelectedSpotsOutliner::GetCurrentBoxes(std::vector<KeyedBox>& boxes)
{
    Update(false);
    GetKeyedBoxes(boxes);
}

void SelectedSpotsOutliner::Refresh()
{
    // For changes that may alter any box, such as another shape mode: the flips noted so far are
    // dropped and the next Update computes everything. RefreshSelection alone keeps them.
    ForgetFlips();
    RefreshSelection();
}

void SelectedSpotsOutliner::RefreshSelection()
{
    m_stale = true;
    // A request already linked has yet to be served and will pick up this change as well, so it is
    // queued once however many changes come before the repaint.
    if (!m_request.IsLinked())
        m_spots.GetPane().QueueRefreshRequest(m_request);
}

// SpotOverlayManager

const NRuntimeInfo SpotOverlayManager::s_runtimeInfo("SpotOverlayManager");

int SpotOverlayManager::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* SpotOverlayManager::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& SpotOverlayManager::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

SpotOverlayManager::SpotOverlayManager(GelPane& pane)
    : NOverlayLayer(nullptr, nullptr), m_pane(pane)
{
    // SyncOverlays runs before the outliner exists and for that reason creates the overlays
    // without showing them. They are shown below, from the last to the first, once the outliner
    // can be told of changes.
    NVisualObject::ChangeState(kVisibleNotSelected);
    SyncOverlays();
    m_outliner = std::make_unique<SelectedSpotsOutliner>(*this);
    for (int i = m_overlays.GetCount() - 1; i >= 0; --i)
        if (m_overlays[i] != nullptr)
            m_overlays[i]->ChangeState(kVisibleNotSelected);
    (void)RecordShownState(kVisibleNotSelected);
}

SpotOverlayManager::~SpotOverlayManager()
{
    // The retained buffers are named by this layer's address, which another layer may get later.
    // The overlays go next, while the outliner is still there to hear of their changes.
    RetainedScratches::ForgetAll(this);
    DeleteAllOverlays();
    m_matchListener.reset();
    m_outliner.reset();
    m_chargeLinks.clear();
}

// Brings the overlays in step with the peak list. Overlays whose peaks are still listed move to
// the new index and keep their state, others are deleted, and missing ones are created. With five
// peaks and one inserted at index 2, the overlays at 2, 3 and 4 move to 3, 4 and 5 and only slot 2
// is filled anew.
void SpotOverlayManager::SyncOverlays()
{
    TouchKept();
    SpotsManager* spots = m_pane.GetGel().GetSpotsManager();
    if (spots != nullptr)
        spots->Reindex(); // the list in index order
    const int count = spots != nullptr ? spots->GetCount() : 0;
    NDynamicArray<BaseSpotOverlay*> placed;
    (void)placed.SetCount(count, false);
    for (int i = 0; i < count; ++i)
        placed[i] = nullptr;
    for (int i = 0; i < m_overlays.GetCount(); ++i)
    {
        BaseSpotOverlay* overlay = m_overlays[i];
        if (overlay == nullptr)
            continue;
        const int index = overlay->GetSpot().GetIndex();
        // The first overlay to claim an index keeps it. A second one for the same index, or one
        // whose peak has an index outside the list, is deleted.
        if (index >= 0 && index < count && placed[index] == nullptr)
        {
            placed[index] = overlay;
            overlay->SetSlot(index);
        }
        else
        {
            // With slot -1, RemoveChild finds nothing to empty, so the list being walked here is
            // left alone.
            overlay->SetSlot(-1);
            delete overlay;
        }
    }
    m_overlays.Swap(placed);
    // The grid and the selected list hold overlay indices, which have just changed meaning.
    m_gridValid = false;
    m_selectedValid = false;
    if (m_outliner != nullptr)
        m_outliner->ForgetFlips();
    const bool hidden = IsHiddenAsAWhole();
    for (int i = 0; i < count; ++i)
    {
        if (m_overlays[i] != nullptr)
            continue;
        BaseSpot* spot = spots->GetSpots()[i];
        BaseSpotOverlay* overlay = nullptr;
        switch (spot->GetKind())
        {
        case BaseSpot::kCharge:
        {
            auto* charge = static_cast<Charge*>(spot->RuntimeCast(Charge::s_runtimeInfo));
            if (charge == nullptr)
                ReportAssertion("charge peak", __FILE__, __DATE__, __LINE__);
            overlay = new ChargeOverlay(*this, *charge);
            break;
        }
        case BaseSpot::kGroupedIsotope:
        case BaseSpot::kLoneIsotope:
        {
            auto* isotope = static_cast<Isotope*>(spot->RuntimeCast(Isotope::s_runtimeInfo));
            if (isotope == nullptr)
                ReportAssertion("isotope peak", __FILE__, __DATE__, __LINE__);
            overlay = new IsotopeOverlay(*this, *isotope);
            break;
        }
        default:
            // A peak of another kind gets no overlay and its slot stays null, which is why loops
            // over m_overlays test for null.
            continue;
        }
        // The slot and the list entry are set before the state changes, because NoteSelectionFlip
        // and NoteFlip look an overlay up by them.
        overlay->SetSlot(i);
        m_overlays[i] = overlay;
        // Layers being built show their overlays at the end.
        if (m_outliner != nullptr)
            overlay->ChangeState(hidden ? kClearBoth : kVisibleNotSelected);
    }
}

// Closes the gaps that RemoveChild left, in place and in order: A, null, B, C, null becomes A, B,
// C with slots 0, 1 and 2. Only overlays are renumbered; GetOverlayOf finds them by their peaks'
// own indices, so both must have moved alike.
void SpotOverlayManager::CompactOverlays()
{
    TouchKept();
    int kept = 0;
    for (int i = 0; i < m_overlays.GetCount(); ++i)
    {
        BaseSpotOverlay* overlay = m_overlays[i];
        if (overlay == nullptr)
            continue;
        overlay->SetSlot(kept);
        m_overlays[kept++] = overlay;
    }
    (void)m_overlays.SetCount(kept);
    m_gridValid = false;
    m_selectedValid = false;
    if (m_outliner != nullptr)
        m_outliner->ForgetFlips();
}

void SpotOverlayManager::DeleteAllOverlays()
{
    TouchKept();
    m_chargeLinks.clear();
    // All overlays are hidden before the first is deleted, because a state change may be passed
    // from a group to its members, which must still exist then.
    for (int i = m_overlays.GetCount() - 1; i >= 0; --i)
        if (m_overlays[i] != nullptr)
            m_overlays[i]->ChangeState(kClearBoth);
    for (int i = m_overlays.GetCount() - 1; i >= 0; --i)
        delete m_overlays[i];
    (void)m_overlays.SetCount(0);
    m_gridValid = false;
    m_selectedValid = false;
    if (m_outliner != nullptr)
        m_outliner->ForgetFlips();
}

// Takes an overlay out of the layer without deleting it. Its slot is left null so that the others
// keep their indices; CompactOverlays or SyncOverlays closes the gap later.
void SpotOverlayManager::RemoveChild(NVisualObject* child)
{
    TouchKept();
    auto* overlay =
        child != nullptr
            ? static_cast<BaseSpotOverlay*>(child->RuntimeCast(BaseSpotOverlay::s_runtimeInfo))
            : nullptr;
    if (overlay == nullptr)
        ReportAssertion("peak overlay", __FILE__, __DATE__, __LINE__);
    const int slot = overlay->GetSlot();
    // The slot is emptied only if it still holds this very overlay, since after a renumbering the
    // number may belong to another.
    if (slot >= 0 && slot < m_overlays.GetCount() && m_overlays[slot] == overlay)
        m_overlays[slot] = nullptr;
    m_selectedValid = false;
    if (m_outliner != nullptr)
        m_outliner->ForgetFlips();
    // DrawPass and ClearChargeLinks follow the charge pointer of each link, so links to an overlay
    // that goes must go first.
    std::erase_if(m_chargeLinks, [&](const ChargeLink& link) { return link.charge == overlay; });
    NOverlayLayer::OnChildStateChanged(*overlay, overlay->GetState(), -1);
}

bool SpotOverlayManager::UpdateFromParent()
{
    TouchKept();
    return ComputeState(kVisible | kSelected);
}

// Groups many state changes. Batches may be nested: the outermost one resets the redraw count, and
// selection changes are held back until it ends.
SpotOverlayManager::RedrawBatch::RedrawBatch(SpotOverlayManager& layer) : m_layer(layer)
{
    if (m_layer.m_batchDepth++ == 0)
        m_layer.m_batchRedraws = 0;
}

SpotOverlayManager::RedrawBatch::~RedrawBatch()
{
    if (--m_layer.m_batchDepth != 0 || !m_layer.m_batchSelectionChanged)
        return;
    // Lowered first, so that a change made while the others are being told is noted afresh.
    // m_batchDepth is already 0 here, so OnSelectionChanged acts at once instead of noting the
    // change again.
    m_layer.m_batchSelectionChanged = false;
    m_layer.OnSelectionChanged();
}

// Tells an overlay whether to invalidate its own area. In a batch the first kPreciseRedraws calls
// return true; the next one invalidates the whole pane and returns false; later ones return false
// without asking the pane again, as it is repainted anyway.
bool SpotOverlayManager::AdmitOverlayRedraw()
{
    if (m_batchDepth == 0)
        return true;
    ++m_batchRedraws;
    if (m_batchRedraws <= kPreciseRedraws)
        return true;
    if (m_batchRedraws == kPreciseRedraws + 1)
        m_pane.InvalidateRect(m_pane.GetLocalBounds(), false);
    return false;
}

void SpotOverlayManager::ChangeState(int event)
{
    TouchKept();
    ApplyOwnEvents(event, true);
    (void)RecordShownState(event);
}

void SpotOverlayManager::SetPeaksVisibility(int event)
{
    ChangeState(event);
    m_pane.OnPeakDisplayChanged();
}

void SpotOverlayManager::ApplyEventToAll(int event)
{
    ApplyOwnEvents(event, false);
}

void SpotOverlayManager::ApplyOwnEvents(int event, bool lastFirst)
{
    // Every overlay takes the same event, so a group need not pass it to its members.
    const RedrawBatch batch(*this);
    const int count = m_overlays.GetCount();
    // Slots may be null. With lastFirst and four overlays the order is 3, 2, 1, 0, otherwise 0, 1,
    // 2, 3.
    for (int k = 0; k < count; ++k)
        if (BaseSpotOverlay* overlay = m_overlays[lastFirst ? count - 1 - k : k])
            overlay->ApplyOwnEvent(event);
}

// Changes the shape drawn for the peaks. The outlines are refreshed as a whole because the crossed
// mode outlines positions and the others outline rectangles.
void SpotOverlayManager::SetShapeMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    TouchKept();
    RefreshOutlines();
    m_pane.InvalidateRect(m_pane.GetLocalBounds(), false);
    // Choosing a shape also records the layer as visible; kModeNone leaves that record as it was.
    if (mode != kModeNone)
        (void)RecordShownState(kSetVisible);
    m_pane.OnPeakDisplayChanged();
}

// Picks more detail the more pixels one axis unit covers. Each limit is n / factor - n for n of
// 30, 4 and 1: a factor of 0.5 gives limits of 30, 4 and 1, a factor of 0.25 gives 90, 12 and 3,
// and a factor of 1 gives 0 for all, so any positive density is outlined.
int SpotOverlayManager::ResolveAdaptiveMode(double pixelsPerUnit, double factor)
{
    // Also keeps the divisions below from dividing by 0.
    if (factor <= 0.0)
        return kModeNone;
    if (pixelsPerUnit > 30.0 / factor - 30.0)
        return kModeOutlined;
    if (pixelsPerUnit > 4.0 / factor - 4.0)
        return kModeCrossed;
    if (pixelsPerUnit > 1.0 / factor - 1.0)
        return kModeSmallCross;
    return kModeNone;
}

QRect SpotOverlayManager::GetVisibleImageRect() const
{
    return m_pane.ViewToModelRect(m_pane.GetLocalBounds());
}

int SpotOverlayManager::GetEffectiveShapeMode() const
{
    return Resolve(m_mode);
}

// Turns the adaptive mode into a fixed one for the current view; other modes pass through
// unchanged. Callers resolve once and use the result for a whole search or pass, so that all
// overlays are treated alike.
int SpotOverlayManager::Resolve(int mode) const
{
    if (mode != kModeAdaptive)
        return mode;
    const QRect visible = GetVisibleImageRect();
    double topLeft[2];
    double bottomRight[2];
    m_pane.GetGel().PixelToValue(QPoint(visible.left, visible.top), topLeft);
    m_pane.GetGel().PixelToValue(QPoint(visible.right, visible.bottom), bottomRight);
    // Pixels per x-axis unit whatever the axis' direction; a collapsed (or unknown) range
    // shows the most detail.
    const double range = std::fabs(bottomRight[0] - topLeft[0]);
    // Written as a negated comparison so that a range that is not a number takes this branch too.
    if (!(range > 0.0) || !std::isfinite(range))
        return s_visibilityFactor > 0.0 ? kModeOutlined : kModeNone;
    const double width = double(m_pane.GetLocalBounds().GetSize().x);
    // With the factor at 0.5, a pane 800 pixels wide that shows 20 units has 40 pixels per unit,
    // above the limit of 30, and is outlined. Showing 100 units it has 8 and gets crosses.
    return ResolveAdaptiveMode(width / range, s_visibilityFactor);
}

double SpotOverlayManager::GetVisibilityFactor()
{
    return s_visibilityFactor;
}

void SpotOverlayManager::SetVisibilityFactor(double factor)
{
    // Repaints nothing: panes in the adaptive mode take up the new factor at their next draw.
    s_visibilityFactor = std::clamp(factor, 0.0, 1.0);
}

void SpotOverlayManager::UnselectAll()
{
    if (GetSelectedCount() == 0)
        return;
    ApplyOwnEvents(kClearSelected, true);
}

// Fills out with the indices of overlays that may touch area, each once and falling. It is a
// superset, so callers still test each overlay. False means the grid cannot answer and all
// overlays have to be tested; out is then empty.
bool SpotOverlayManager::GetCandidates(const QRect& area, int mode, std::vector<int>& out)
{
    out.clear();
    // By position a peak may be hit away from its rectangle.
    if (!m_gridEnabled || mode == kModeCrossed || area.IsEmpty())
        return false;
    // The grid is built on demand, after the overlay list changed or any peak's geometry did. The
    // epoch is shared by all peaks, so a change in another gel rebuilds it as well.
    const std::uint64_t epoch = BaseSpot::GetGeometryEpoch();
    if (!m_gridValid || epoch != m_gridEpoch)
    {
        m_gridValid = true;
        m_gridEpoch = epoch;
        m_gridExtent = m_pane.GetGel().GetImageRect();
        const QPoint size = m_gridExtent.GetSize();
        // Rounded up, so that a width of two cells and one pixel makes 3 columns. An image without
        // extent still gets one cell.
        m_gridColumns = std::max((size.x + kGridCell - 1) / kGridCell, 1);
        m_gridRows = std::max((size.y + kGridCell - 1) / kGridCell, 1);
        m_gridCells.assign(std::size_t(m_gridColumns) * std::size_t(m_gridRows), {});
        m_gridOutside.clear();
        for (int i = 0; i < m_overlays.GetCount(); ++i)
        {
            if (m_overlays[i] == nullptr)
                continue;
            QRect box = m_overlays[i]->GetSpot().GetBounds();
            if (box.IsEmpty())
            {
                // A peak without a rectangle has no cell to stand in, so it is offered for every
                // query and the caller's own test decides.
                m_gridOutside.push_back(i);
                continue;
            }
            // The margin makes a peak a candidate for points up to 3 image pixels beside its
            // rectangle as well.
            box.Inset(-3, -3);
            const QRect inside = box.Intersected(m_gridExtent);
            // A rectangle reaching out of the image is always a candidate.
            if (inside != box || inside.IsEmpty())
            {
                m_gridOutside.push_back(i);
                continue;
            }
            // An overlay is entered in each cell its grown rectangle meets, so one query over
            // several cells may find it more than once; the duplicates are removed below.
            for (int cy = (inside.top - m_gridExtent.top) / kGridCell;
                 cy <= (inside.bottom - m_gridExtent.top) / kGridCell; ++cy)
                for (int cx = (inside.left - m_gridExtent.left) / kGridCell;
                     cx <= (inside.right - m_gridExtent.left) / kGridCell; ++cx)
                    m_gridCells[std::size_t(cy) * std::size_t(m_gridColumns) + std::size_t(cx)]
                        .push_back(i);
        }
    }
    out = m_gridOutside;
    const QRect inside = area.Intersected(m_gridExtent);
    if (!inside.IsEmpty())
    {
        for (int cy = (inside.top - m_gridExtent.top) / kGridCell;
             cy <= (inside.bottom - m_gridExtent.top) / kGridCell; ++cy)
            for (int cx = (inside.left - m_gridExtent.left) / kGridCell;
                 cx <= (inside.right - m_gridExtent.left) / kGridCell; ++cx)
            {
                const std::vector<int>& cell =
                    m_gridCells[std::size_t(cy) * std::size_t(m_gridColumns) + std::size_t(cx)];
                out.insert(out.end(), cell.begin(), cell.end());
            }
    }
    // Each index once, the last first: a few are sorted; many are marked in a bit set, which
    // is then read from its top.
    const std::size_t words = (std::size_t(m_overlays.GetCount()) + 63) / 64;
    // With 10000 overlays there are (10000 + 63) / 64 = 157 words, so up to 156 entries are sorted
    // and from 157 on the bit set is used.
    if (out.size() < words)
    {
        std::sort(out.begin(), out.end(), std::greater<>());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return true;
    }
    m_candidateBits.assign(words, 0);
    for (const int i : out)
        if (i >= 0 && i < m_overlays.GetCount())
            m_candidateBits[std::size_t(i) / 64] |= std::uint64_t(1) << (std::size_t(i) % 64);
    out.clear();
    for (std::size_t word = words; word-- > 0;)
    {
        std::uint64_t bits = m_candidateBits[word];
        while (bits != 0)
        {
            // The highest set bit. For bits 1 and 3 set in word 1, top is 3 and then 1, giving the
            // indices 67 and 65, in falling order like the sorted branch.
            const int top = 63 - std::countl_zero(bits);
            out.push_back(int(word * 64) + top);
            bits &= ~(std::uint64_t(1) << top);
        }
    }
    return true;
}

namespace
{
/// Calls visit(index) for the candidates, or for every index from the last down.
template <class Visit>
void ForEachIndex(bool useCandidates, const std::vector<int>& candidates, int count, Visit visit)
{
    if (useCandidates)
    {
        // Only one branch of GetCandidates drops indices past the end, so the bound is tested here
        // for both. Both ways of visiting run from high to low, so a caller gets the same order
        // with or without the grid.
        for (const int i : candidates)
            if (i < count)
                visit(i);
        return;
    }
    for (int i = count - 1; i >= 0; --i)
        visit(i);
}
} // namespace

// Sends event to the overlays that meet imageRegion and tells whether any did, even if its state
// was not changed by it. Called outside a RedrawBatch, each change is reported on its own.
bool SpotOverlayManager::ApplyEventInRegion(const QRect& imageRegion, bool visibleOnly, int event)
{
    const int mode = GetEffectiveShapeMode();
    bool touched = false;
    std::vector<int> candidates;
    const bool grid = GetCandidates(imageRegion, mode, candidates);
    ForEachIndex(grid, candidates, m_overlays.GetCount(),
                 [&](int i)
                 {
                     BaseSpotOverlay* overlay = m_overlays[i];
                     if (overlay == nullptr || (visibleOnly && !overlay->IsVisible()) ||
                         !overlay->IntersectsRect(imageRegion, mode))
                         return;
                     overlay->ChangeState(event);
                     touched = true;
                 });
    return touched;
}

// Replaces the content of out with the overlays that meet imageRegion, highest index first, shown
// or not.
bool SpotOverlayManager::GetOverlaysInRegion(const QRect& imageRegion,
                                             NDynamicArray<BaseSpotOverlay*>& out)
{
    (void)out.SetCount(0);
    const int mode = GetEffectiveShapeMode();
    std::vector<int> candidates;
    const bool grid = GetCandidates(imageRegion, mode, candidates);
    ForEachIndex(grid, candidates, m_overlays.GetCount(),
                 [&](int i)
                 {
                     if (m_overlays[i] != nullptr &&
                         m_overlays[i]->IntersectsRect(imageRegion, mode))
                         (void)out.Add(m_overlays[i]);
                 });
    return out.GetCount() > 0;
}

// Among the overlays that contain the point, returns the one whose peak position is nearest.
// Distances are compared squared with a strict less-than, so of equally near ones the highest
// index wins. visibleOnly here refuses state 0, while ApplyEventInRegion asks IsVisible.
BaseSpotOverlay* SpotOverlayManager::FindOverlayAt(const QPoint& imagePoint, bool visibleOnly)
{
    const int mode = GetEffectiveShapeMode();
    BaseSpotOverlay* best = nullptr;
    long long bestDistance = LLONG_MAX;
    std::vector<int> candidates;
    const bool grid = GetCandidates(QRect(imagePoint.x, imagePoint.y, imagePoint.x, imagePoint.y),
                                    mode, candidates);
    ForEachIndex(grid, candidates, m_overlays.GetCount(),
                 [&](int i)
                 {
                     BaseSpotOverlay* overlay = m_overlays[i];
                     if (overlay == nullptr || (visibleOnly && overlay->GetState() == 0) ||
                         !overlay->ContainsPoint(imagePoint, mode))
                         return;
                     const QPoint p = overlay->GetSpot().GetPosition();
                     const long long dx = p.x - imagePoint.x;
                     const long long dy = p.y - imagePoint.y;
                     if (dx * dx + dy * dy < bestDistance)
                     {
                         bestDistance = dx * dx + dy * dy;
                         best = overlay;
                     }
                 });
    return best;
}

// Looks first for the shown overlay at the point, as FindOverlayAt does, and returns its peak if
// its kind is in mask. Otherwise it returns the nearest peak of a wanted kind whose shape meets
// region. One grid query serves both searches, which needs region to contain imagePoint.
BaseSpot* SpotOverlayManager::FindPeakNear(const QPoint& imagePoint, const QRect& region,
                                           int mask)
{
    const int mode = GetEffectiveShapeMode();
    std::vector<int>& candidates = m_pressCandidates;
    const bool grid = GetCandidates(region, mode, candidates);
    const int count = m_overlays.GetCount();

    // The point's own candidates are among the region's: those outside the grid and those of
    // the point's cell, both lists ascending, walked down beside the region's.
    static const std::vector<int> kNone;
    const std::vector<int>* cell = &kNone;
    if (grid && m_gridExtent.Contains(imagePoint))
        cell = &m_gridCells[std::size_t((imagePoint.y - m_gridExtent.top) / kGridCell) *
                                std::size_t(m_gridColumns) +
                            std::size_t((imagePoint.x - m_gridExtent.left) / kGridCell)];
    auto outside = m_gridOutside.rbegin();
    auto inCell = cell->rbegin();
    // Must be asked with falling indices, because both iterators only move on. With 2 and 9
    // outside the grid and 4 and 7 in the cell, the region's candidates 9, 7, 5, 4, 2 are all
    // accepted but 5.
    const auto isPointCandidate = [&](int i)
    {
        while (outside != m_gridOutside.rend() && *outside > i)
            ++outside;
        while (inCell != cell->rend() && *inCell > i)
            ++inCell;
        return (outside != m_gridOutside.rend() && *outside == i) ||
               (inCell != cell->rend() && *inCell == i);
    };
    BaseSpotOverlay* hit = nullptr;
    long long hitDistance = LLONG_MAX;
    ForEachIndex(grid, candidates, count,
                 [&](int i)
                 {
                     BaseSpotOverlay* overlay = m_overlays[i];
                     if (overlay == nullptr || (grid && !isPointCandidate(i)) ||
                         overlay->GetState() == 0 || !overlay->ContainsPoint(imagePoint, mode))
                         return;
                     const QPoint p = overlay->GetSpot().GetPosition();
                     const long long dx = p.x - imagePoint.x;
                     const long long dy = p.y - imagePoint.y;
                     if (dx * dx + dy * dy < hitDistance)
                     {
                         hitDistance = dx * dx + dy * dy;
                         hit = overlay;
                     }
                 });
    // Kinds are tested as bits, so mask may name several. A hit of an unwanted kind does not end
    // the search; it goes on to the region below.
    if (hit != nullptr && (hit->GetSpot().GetKind() & mask) != 0)
        return &hit->GetSpot();

    BaseSpot* nearest = nullptr;
    std::int64_t nearDistance = 0;
    ForEachIndex(grid, candidates, count,
                 [&](int i)
                 {
                     BaseSpotOverlay* overlay = m_overlays[i];
                     // Unlike the first search, this one does not ask for the overlay's state, so
                     // a hidden peak may be returned.
                     if (overlay == nullptr || (overlay->GetSpot().GetKind() & mask) == 0 ||
                         !overlay->IntersectsRect(region, mode))
                         return;
                     BaseSpot& spot = overlay->GetSpot();
                     const std::int64_t dx = std::int64_t(spot.GetX()) - imagePoint.x;
                     const std::int64_t dy = std::int64_t(spot.GetY()) - imagePoint.y;
                     const std::int64_t distance = dx * dx + dy * dy;
                     // Visited from the last, so the last listed of equally near ones stays.
                     if (nearest == nullptr || distance <= nearDistance)
                     {
                         nearest = &spot;
                         nearDistance = distance;
                     }
                 });
    return nearest;
}

BaseSpotOverlay* SpotOverlayManager::FindSelectedOverlayNear(const QRect& imageRect)
{
    BaseSpotOverlay* best = nullptr;
    // Also the limit: an overlay whose position is 1000000 or more from imageRect is not returned.
    // The loop stops early at distance 0, since nothing can be nearer.
    long long bestDistance = 1000000;
    for (int i = m_overlays.GetCount() - 1; i >= 0 && bestDistance > 0; --i)
    {
        BaseSpotOverlay* overlay = m_overlays[i];
        if (overlay == nullptr || !overlay->IsSelected())
            continue;
        const long long distance = Distance(overlay->GetSpot().GetPosition(), imageRect);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = overlay;
        }
    }
    // When the peak belongs to a group that is selected too, the group's overlay stands for it, so
    // the caller acts on the whole group.
    if (best != nullptr)
        if (BaseSpot* group = best->GetSpot().GetParent())
            if (BaseSpotOverlay* groupOverlay = GetOverlayOf(*group))
                if (groupOverlay->IsSelected())
                    return groupOverlay;
    return best;
}

BaseSpotOverlay* SpotOverlayManager::GetOverlayOfPeakId(std::int32_t id) const
{
    // The run's peak list finds the peak by a binary search; overlays of other peaks (a preview)
    // or not yet in step with the list are found by the scan.
    if (SpotsManager* spots = m_pane.GetGel().GetSpotsManager())
        if (const BaseSpot* spot = spots->FindSpot(id))
            if (BaseSpotOverlay* overlay = GetOverlayOf(*spot))
                return overlay;
    for (int i = m_overlays.GetCount() - 1; i >= 0; --i)
        if (m_overlays[i] != nullptr && m_overlays[i]->GetSpot().GetId() == id)
            return m_overlays[i];
    return nullptr;
}

// Finds the overlay directly by the peak's index. Comparing the peak itself refuses peaks of
// another list and overlays not in step with the list; null is then the answer, not a neighbour's
// overlay.
BaseSpotOverlay* SpotOverlayManager::GetOverlayOf(const BaseSpot& spot) const
{
    const int index = spot.GetIndex();
    if (index >= 0 && index < m_overlays.GetCount() && m_overlays[index] != nullptr &&
        &m_overlays[index]->GetSpot() == &spot)
        return m_overlays[index];
    return nullptr;
}

void SpotOverlayManager::GetSelectedOverlays(NDynamicArray<BaseSpotOverlay*>& out) const
{
    (void)out.SetCount(0);
    AppendSelectedOverlays(out);
}

// The selected overlays by rising index, gathered again only when needed. The returned list is the
// layer's own and changes with the next selection change, so callers that alter the selection must
// copy it first.
const std::vector<BaseSpotOverlay*>& SpotOverlayManager::SelectedOverlays() const
{
    // The size is compared with the base class's count as a second check, so a list that missed a
    // change is gathered again.
    if (m_selectedValid && int(m_selected.size()) == GetSelectedCount())
        return m_selected;
    m_selected.clear();
    m_selectedSlots.clear();
    if (GetSelectedCount() > 0)
        for (int i = 0; i < m_overlays.GetCount(); ++i)
            if (m_overlays[i] != nullptr && m_overlays[i]->IsSelected())
            {
                m_selected.push_back(m_overlays[i]);
                m_selectedSlots.push_back(i);
            }
    m_selectedValid = true;
    return m_selected;
}

// Keeps the selected list in step with one change without walking all overlays. Whenever that is
// not certain to work, the list is just marked invalid, and SelectedOverlays gathers it at the
// next request.
void SpotOverlayManager::NoteSelectionFlip(BaseSpotOverlay& overlay, bool selected)
{
    if (m_outliner != nullptr)
        m_outliner->NoteFlip(overlay);
    // Many changes at once, or a long list, are listed again when asked.
    constexpr std::size_t kLongList = 4096;
    if (!m_selectedValid || m_batchDepth > 0 || m_selected.size() >= kLongList)
    {
        m_selectedValid = false;
        return;
    }
    const int slot = overlay.GetSpot().GetIndex();
    if (slot < 0 || slot >= m_overlays.GetCount() || m_overlays[slot] != &overlay)
    {
        m_selectedValid = false;
        return;
    }
    // m_selected and m_selectedSlots run in parallel, sorted by slot. Selecting slot 10 with 3, 8
    // and 12 listed finds the place of 12, and both lists get the new entry there.
    const auto at = std::lower_bound(m_selectedSlots.begin(), m_selectedSlots.end(), slot);
    const auto place = m_selected.begin() + (at - m_selectedSlots.begin());
    const bool listed = at != m_selectedSlots.end() && *at == slot;
    if (selected && !listed)
    {
        (void)m_selected.insert(place, &overlay);
        (void)m_selectedSlots.insert(at, slot);
    }
    else if (!selected && listed)
    {
        (void)m_selected.erase(place);
        (void)m_selectedSlots.erase(at);
    }
    else
    {
        // The list already said what the change says, so it was out of step and is not relied on
        // any further.
        m_selectedValid = false;
    }
}

void SpotOverlayManager::AppendSelectedOverlays(NDynamicArray<BaseSpotOverlay*>& out) const
{
    if (GetSelectedCount() == 0)
        return;
    for (BaseSpotOverlay* overlay : SelectedOverlays())
        (void)out.Add(overlay);
}

void SpotOverlayManager::GetSelectedPeaks(NDynamicArray<BaseSpot*>& out) const
{
    (void)out.SetCount(0);
    AppendSelectedPeaks(out);
}

void SpotOverlayManager::AppendSelectedPeaks(NDynamicArray<BaseSpot*>& out) const
{
    if (GetSelectedCount() == 0)
        return;
    for (BaseSpotOverlay* overlay : SelectedOverlays())
        (void)out.Add(&overlay->GetSpot());
}

// Appends to out without emptying it, highest index first, the reverse of GetSelectedPeaks. It
// walks the overlays itself instead of using the selected list.
void SpotOverlayManager::GetSelectedPeakIds(NDynamicArray<std::int32_t>& out) const
{
    if (GetSelectedCount() == 0)
        return;
    (void)out.Reserve(out.GetCount() + GetSelectedCount());
    // The peaks lie apart from their overlays: fetched a few overlays ahead.
    constexpr int kAhead = 16;
    for (int i = m_overlays.GetCount() - 1; i >= 0; --i)
    {
        // A prefetch is only a hint to the processor and has no effect on the result; removing it
        // changes nothing but speed.
        if (i >= kAhead && m_overlays[i - kAhead] != nullptr)
            __builtin_prefetch(&m_overlays[i - kAhead]->GetSpot());
        if (m_overlays[i] != nullptr && m_overlays[i]->IsSelected())
            (void)out.Add(m_overlays[i]->GetSpot().GetId());
    }
}

bool SpotOverlayManager::SelectPeak(std::int32_t id)
{
    // False when no overlay shows the peak. Overlays selected before are not unselected here, so a
    // caller who wants a single selection calls UnselectAll first.
    BaseSpotOverlay* overlay = GetOverlayOfPeakId(id);
    if (overlay == nullptr)
        return false;
    overlay->ChangeState(kSetSelected);
    return true;
}

// Links are drawn above the shapes in the ordinary pass and hold a plain pointer to the charge.
// While any link exists, DrawPeaks does not use kept drawings for that pass.
void SpotOverlayManager::AddChargeLink(ChargeOverlay& charge, int k)
{
    TouchKept();
    m_chargeLinks.push_back({&charge, k});
    m_pane.InvalidateRect(charge.GetBounds(), false);
}

void SpotOverlayManager::ClearChargeLinks()
{
    TouchKept();
    for (const ChargeLink& link : m_chargeLinks)
        m_pane.InvalidateRect(link.charge->GetBounds(), false);
    m_chargeLinks.clear();
}

// The overlapped pass uses the sheet's own shape only if that is set and this pane is the sheet's
// reference; in all other cases the layer's mode counts.
int SpotOverlayManager::PassMode(bool overlapped) const
{
    if (overlapped)
    {
        const GelPaneHost::SheetState sheet = GelPaneHost::Get().GetSheetState(m_pane);
        if (sheet.overlappedShape != kModeNone && sheet.reference == &m_pane)
            return Resolve(sheet.overlappedShape);
    }
    return Resolve(m_mode);
}

// Marks a draw in progress. Scopes may be nested, and the mapping fixed by FixDrawMapping lives
// until the outermost one ends, so all parts of one draw use the same mapping.
SpotOverlayManager::DrawScope::DrawScope(SpotOverlayManager& layer) : m_layer(layer)
{
    ++layer.m_drawScopes;
}

SpotOverlayManager::DrawScope::~DrawScope()
{
    if (--m_layer.m_drawScopes > 0)
        return;
    // A warp may change under the same pointer: its mapping is not kept.
    if (m_layer.m_drawMapping != nullptr && m_layer.m_pane.GetWarp() == nullptr)
        m_layer.m_lastMapping = std::move(m_layer.m_drawMapping);
    // Empties the image area as well, so that the next draw computes it anew. The mapping is null
    // here if it was moved to m_lastMapping, and freed otherwise.
    m_layer.m_drawMapping.reset();
    m_layer.m_drawImageArea.reset();
}

// To be called inside a DrawScope, and before MakeKeptKey, which reads m_drawImageArea. Nested
// calls find the mapping in place and return at once.
void SpotOverlayManager::FixDrawMapping()
{
    if (m_drawMapping != nullptr)
        return;
    const Gel& gel = m_pane.GetGel();
    const MappingKey key{m_pane.GetMappingEpoch(), m_pane.GetZoom().x, m_pane.GetZoom().y,
                         m_pane.GetExtractionRect(), m_pane.GetFrameMapper(),
                         gel.GetAxes(),        gel.GetImageRect()};
    // The mapping of the previous draw serves again when the key shows that nothing it depends on
    // has changed, which spares building it for each repaint.
    if (m_lastMapping != nullptr && key == m_lastMappingKey && m_pane.GetWarp() == nullptr)
        m_drawMapping = std::move(m_lastMapping);
    else
        m_drawMapping = std::make_unique<GelPaneDrawMapping>(m_pane);
    m_lastMapping.reset();
    // Stored whichever mapping was used, because DrawPass copies it into the key of its row
    // measurements.
    m_lastMappingKey = key;
    m_drawImageArea = m_pane.ModelToViewArea(gel.GetImageRect());
}

// Decides what a state change does to the kept drawings. Normally the overlay is listed as changed
// and DrawKept later redraws just its surroundings; an overlay being removed, or one that cannot
// be cast, drops what is kept through TouchKept.
void SpotOverlayManager::OnChildStateChanged(NOverlay& child, int oldState, int newState)
{
    NOverlayLayer::OnChildStateChanged(child, oldState, newState);
    // Whether an overlay passes may follow its state.
    m_measuredValid = false;
    if (oldState == newState)
        return;
    // A recording waiting from the first draw of a view shows the old state, and changes are not
    // tracked for it, so it may no longer be used.
    for (KeptPart& kept : m_kept)
        kept.retained = false;
    auto* overlay = static_cast<BaseSpotOverlay*>(child.RuntimeCast(BaseSpotOverlay::s_runtimeInfo));
    if (overlay == nullptr || newState < 0)
    {
        TouchKept();
        return;
    }
    // The labels do not show states. The overlapped pass draws every shown overlay in one
    // colour: there a change between shown states alters only the fill of mode 0 and a group's
    // link colours.
    const bool shownBoth = oldState != 0 && newState != 0;
    for (const int part : {kKeptOverlapped, kKeptPeaks})
    {
        KeptPart& kept = m_kept[std::size_t(part)];
        if (!kept.drawing.IsKept() || kept.stale)
            continue;
        if (part == kKeptOverlapped && shownBoth && kept.key.mode != kModeOutlinedOrFilled &&
            overlay->RuntimeCast(ChargeOverlay::s_runtimeInfo) == nullptr)
            continue;
        // Past kKeptChanges the whole drawing is made again at the next draw, so there is no use
        // in listing more overlays.
        if (kept.changed.size() >= kKeptChanges)
        {
            kept.stale = true;
            kept.changed.clear();
            continue;
        }
        // An overlay may be listed twice; that does no harm, since the entries only add their
        // areas together.
        kept.changed.push_back(overlay);
    }
}

bool SpotOverlayManager::IsRecordingRetained(int part) const
{
    // Both are asked, because the buffer may since have been given up or passed to another layer
    // while this part still counts it as retained.
    return m_kept[std::size_t(part)].retained && RetainedScratches::Find(this, part) != nullptr;
}

std::size_t SpotOverlayManager::GetRetainedScratchBytes()
{
    return RetainedScratches::GetBytes();
}

void SpotOverlayManager::SetRetainedScratchLimit(std::size_t bytes)
{
    RetainedScratches::s_limit = bytes;
}

void SpotOverlayManager::SetKeepDrawings(bool enabled)
{
    // What is kept stays up to date with the changes and serves again once enabled.
    m_keepDrawings = enabled;
}

std::size_t SpotOverlayManager::GetKeptBytes() const
{
    std::size_t bytes = 0;
    for (const KeptPart& kept : m_kept)
        bytes += kept.drawing.GetBytes() + kept.changed.capacity() * sizeof(BaseSpotOverlay*) +
                 kept.boxes.capacity() * sizeof(SelectedObjectsOutliner::KeyedBox);
    return bytes;
}

// Names everything a drawing of part depends on except the overlays' states, which
// OnChildStateChanged follows. A drawing is replayed only under an equal key, so whatever newly
// affects the pixels has to be added here, or old pictures will reappear.
SpotOverlayManager::KeptKey SpotOverlayManager::MakeKeptKey(int part, const QRect& rect, int mode,
                                                            bool any, bool outlines) const
{
    static constexpr int kColours[] = {
        BaseSpotOverlay::kSelectedColor,   BaseSpotOverlay::kFlaggedColor,
        BaseSpotOverlay::kEnabledColor,    BaseSpotOverlay::kDisabledColor,
        BaseSpotOverlay::kOverlappedColor, BaseSpotOverlay::kMatchedLinkColor,
        BaseSpotOverlay::kBarColor,        BaseSpotOverlay::kTransparentColor,
        BaseSpotOverlay::kPeakLabelColor,  BaseSpotOverlay::kMatchLabelColor,
        BaseSpotOverlay::kLabelBoxColor,   SelectedObjectsOutliner::kOutlineColor};
    static_assert(std::size(kColours) == std::tuple_size_v<decltype(KeptKey::colours)>);
    KeptKey key;
    key.rect = rect;
    key.mode = mode;
    key.any = any;
    key.outlines = outlines;
    // Asked for just in the pass that draws outlines, so that selecting the pane or switching the
    // outliner leaves the other kept parts valid.
    if (part == kKeptPeaks && outlines)
    {
        key.outliner = IsSelectionOutlinerOn();
        key.paneSelected = m_pane.IsSelected();
    }
    key.epoch = m_keptEpoch;
    // Zero for the peak parts, so that showing or hiding a label does not drop their drawings.
    key.labelsEpoch = part == kKeptLabels ? m_keptLabelsEpoch : 0;
    key.peakEpoch = BaseSpot::GetDisplayEpoch();
    key.mappingEpoch = m_pane.GetMappingEpoch();
    key.zoomX = m_pane.GetZoom().x;
    key.zoomY = m_pane.GetZoom().y;
    key.size = m_pane.GetSize();
    key.extraction = m_pane.GetExtractionRect();
    key.mapper = m_pane.GetFrameMapper();
    key.image = m_pane.GetGel().GetImageRect();
    key.imageArea = m_drawImageArea.value_or(kEmptyRect);
    key.visible = GetVisibleImageRect();
    key.factor = s_visibilityFactor;
    for (std::size_t i = 0; i < key.colours.size(); ++i)
        key.colours[i] = GlobalColorTable::Get(kColours[i]);
    return key;
}

// How far, in pane pixels, an overlay may draw beyond its rectangle. DrawKept widens the areas it
// redraws by this much. The costly part, the farthest position outside a rectangle, is measured
// again only after the geometry changed.
int SpotOverlayManager::KeptReach()
{
    const std::uint64_t epoch = BaseSpot::GetGeometryEpoch();
    if (epoch != m_reachEpoch)
    {
        // Positions (crosses, circles, links by position) may stand outside the rectangles;
        // a group draws at its members' positions, inside its own rectangle's reach when
        // theirs are inside their rectangles' reach.
        double farthest = 0;
        for (int i = 0; i < m_overlays.GetCount(); ++i)
        {
            if (m_overlays[i] == nullptr)
                continue;
            const BaseSpot& spot = m_overlays[i]->GetSpot();
            const QRect& box = spot.GetBounds();
            if (box.IsEmpty() || spot.GetChildren().GetCount() > 0)
                continue;
            const QPoint p = spot.GetPosition();
            const double dx = p.x < box.left ? box.left - p.x : p.x > box.right ? p.x - box.right : 0;
            const double dy = p.y < box.top ? box.top - p.y : p.y > box.bottom ? p.y - box.bottom : 0;
            farthest = std::max({farthest, dx, dy});
        }
        m_reachModel = farthest;
        m_reachEpoch = epoch;
    }
    const double zoom = std::max(std::fabs(double(m_pane.GetZoom().x)),
                                 std::fabs(double(m_pane.GetZoom().y)));
    // Crosses of half size 4, the 7-pixel circle and 3-pixel outline pens; an image pixel
    // covers up to zoom + 1 pane pixels.
    constexpr int kShapeReach = 8;
    // With positions up to 3 image pixels outside and a zoom of 2, this is (3 + 1) * (2 + 1) + 8 =
    // 20 pane pixels.
    const double reach = std::ceil((m_reachModel + 1) * (zoom + 1)) + kShapeReach;
    // The cap is applied before the conversion, since a large double does not fit an int.
    return reach < 4096 ? int(reach) : 4096;
}

void SpotOverlayManager::KeepBoxes(KeptPart& kept, const KeptKey& key)
{
    // Notes the outline boxes that the drawing shows, sorted by BoxOrder because DrawKept merges
    // the old and new lists. Without the outliner there are none, which also counts as a list to
    // compare with.
    kept.boxes.clear();
    if (!key.outliner)
        return;
    m_outliner->GetCurrentBoxes(kept.boxes);
    // The outliner lists its boxes by rising key as a rule.
    if (!std::is_sorted(kept.boxes.begin(), kept.boxes.end(), BoxOrder))
        std::sort(kept.boxes.begin(), kept.boxes.end(), BoxOrder);
}

// Returns true when the target has its picture and false when the caller must draw. Under a new
// key the first draw goes to the target, recorded only if it runs on bands; the second draw makes
// or takes over a recording; later ones replay it, after redrawing the areas of changed overlays.
template <class DrawFn>
bool SpotOverlayManager::DrawKept(int part, QDrawContext& context, const QRect& rect,
                                  const KeptKey& key, DrawFn draw, KeptReplayBatch* replays)
{
    if (!m_keepDrawings)
        return false;
    auto* target = dynamic_cast<XBufferDrawContext*>(&context);
    if (target == nullptr || target->GetRasterMode() != QDrawContext::kModeCopy ||
        m_pane.GetWarp() != nullptr)
        return false;
    // Whole-pane draws whose clip lies inside the pane: there a drawing of the pane's own area
    // gives every pixel the clip lets through.
    const QRect bounds = m_pane.GetLocalBounds();
    if (bounds.IsEmpty() || bounds.left < 0 || bounds.top < 0 ||
        rect.Intersected(bounds) != bounds || bounds.right > 0xFFFF || bounds.bottom > 0xFFFF)
        return false;
    const QRect clip =
        QRect::Translated(target->GetDeviceClip(), QPoint(0, 0) - target->GetOrigin());
    // Tested in pane pixels, since the recording is made with the pane's corner at (0, 0). A clip
    // reaching out of the pane asks for pixels the recording does not have.
    if (!clip.IsEmpty() && clip.Intersected(bounds) != clip)
        return false;
    KeptPart& kept = m_kept[std::size_t(part)];
    if (!kept.keyed || !(kept.key == key))
    {
        // The first draw after a change keeps nothing: scrolling and zooming do not pay for it.
        kept.key = key;
        kept.keyed = true;
        kept.refused = false;
        kept.stale = false;
        kept.retained = false;
        kept.changed.clear();
        kept.changed.shrink_to_fit();
        kept.drawing.Clear();
        // The composition was put together from drawings that included the one just cleared.
        m_composition.Clear();
        // A pass drawn on bands over (most of) the pane draws into a scratch, each band writing
        // its rows into the target once drawn; the scratch waits for the next draw of the view.
        const std::int64_t area = std::int64_t(bounds.right + 1) * (bounds.bottom + 1);
        const QRect shown = clip.IsEmpty() ? kEmptyRect : clip;
        // Recording pays only when the draw shows at least three quarters of the pane. For a pane
        // of 1000 by 800, a clip of 1000 by 700 passes, as 2800000 is not below 2400000, while one
        // of 1000 by 500 gives 2000000 and is refused.
        if (part == kKeptLabels || !m_parallelDraw ||
            m_overlays.GetCount() < std::max(m_parallelOverlays, 1) || bounds.left != 0 ||
            bounds.top != 0 ||
            std::int64_t(shown.right - shown.left + 1) * (shown.bottom - shown.top + 1) * 4 <
                area * 3)
            return false;
        // The scratch is asked for once the pass is known to go to bands.
        RetainedScratches::Entry* entry = nullptr;
        bool dirty = false;
        std::optional<XBufferDrawContext> recording;
        BandTee tee;
        tee.target = target;
        // Called by DrawPass when the list is long enough for bands. A second call returns the
        // recording already begun; null means no buffer was to be had, and the pass then draws
        // straight into the target.
        tee.start = [&]() -> XBufferDrawContext*
        {
            if (tee.recording == nullptr)
            {
                entry = RetainedScratches::Acquire(this, part, bounds.right + 1,
                                                   bounds.bottom + 1);
                if (entry == nullptr)
                    return nullptr;
                // The old flag is remembered for the clearing and for the case that nothing gets
                // recorded. The entry is marked dirty before any drawing, so that it stays marked
                // if the drawing throws.
                dirty = entry->dirty;
                tee.clear = dirty;
                entry->dirty = true;
                recording.emplace(entry->buffer, &m_pane);
                recording->SetOrigin(QPoint(0, 0));
                recording->SetClip(bounds);
                tee.recording = &*recording;
            }
            return tee.recording;
        };
        // Replays still waiting belong under this pass, which writes to the target at once, so
        // they have to be carried out first.
        if (replays != nullptr)
            replays->Flush();
        // Points to a local object, so it must be reset on both ways out; a later draw would
        // otherwise use a recording that no longer exists.
        m_bandTee = &tee;
        try
        {
            draw(static_cast<QDrawContext&>(*target), rect);
        }
        catch (...)
        {
            m_bandTee = nullptr;
            throw;
        }
        m_bandTee = nullptr;
        // The pass went to the target without bands and never touched the buffer, so its former
        // dirty flag is still true. The picture is complete either way.
        if (!tee.recorded)
        {
            if (entry != nullptr)
                entry->dirty = dirty;
            return true;
        }
        KeepBoxes(kept, key);
        kept.retained = true;
        return true;
    }
    // A drawing refused for its size is not tried again until the key changes, which spares
    // recording it in vain at each repaint.
    if (kept.refused)
        return false;
    const auto refuse = [&]
    {
        kept.refused = true;
        kept.changed.clear();
        kept.drawing.Clear();
        return false;
    };
    if (!kept.drawing.IsKept() || kept.stale)
    {
        kept.stale = false;
        kept.changed.clear();
        kept.drawing.Clear();
        // What the first draw of the view recorded serves while nothing changed since, the
        // outline boxes included.
        RetainedScratches::Entry* retained =
            kept.retained ? RetainedScratches::Find(this, part) : nullptr;
        // Used up here whatever happens below: the buffer is either taken into the kept drawing or
        // passed over.
        kept.retained = false;
        // The boxes noted with the recording are compared with the current ones. If any differs,
        // the recording shows outdated outlines, and the drawing is made afresh below.
        if (retained != nullptr)
        {
            std::vector<SelectedObjectsOutliner::KeyedBox>& before = m_boxesBefore;
            before.swap(kept.boxes);
            KeepBoxes(kept, key);
            if (!std::equal(before.begin(), before.end(), kept.boxes.begin(), kept.boxes.end(),
                            [](const auto& a, const auto& b)
                            { return a.key == b.key && a.rect == b.rect; }))
                retained = nullptr;
        }
        kept.drawing.Reset(QPoint(bounds.right + 1, bounds.bottom + 1));
        if (retained != nullptr)
        {
            const bool taken =
                kept.drawing.TakeAndClear(retained->buffer, QPoint(0, 0), bounds);
            // TakeAndClear leaves the pixels unwritten, so the next view drawn into this buffer
            // need not clear it first.
            retained->dirty = false;
            if (!taken || GetKeptBytes() > kKeptBytesCap)
                return refuse();
        }
        else
        {
            RecordScratch record(bounds.right + 1, bounds.bottom + 1);
            XPixelBuffer& scratch = record.Get();
            {
                // The context ends with this block, before the pixels are taken out of the buffer
                // it draws into.
                XBufferDrawContext recording(scratch, &m_pane);
                recording.SetOrigin(QPoint(0, 0));
                recording.SetClip(bounds);
                draw(static_cast<QDrawContext&>(recording), rect);
            }
            KeepBoxes(kept, key);
            if (!record.TakeInto(kept.drawing, QPoint(0, 0), bounds) ||
                GetKeptBytes() > kKeptBytesCap)
                return refuse();
        }
    }
    else if (!kept.changed.empty())
    {
        // Drawn again where the changed overlays draw, with every overlay that may draw there.
        const int reach = KeptReach();
        QRect area = kEmptyRect;
        for (const BaseSpotOverlay* overlay : kept.changed)
        {
            QRect box = overlay->GetBounds();
            if (box.IsEmpty())
                continue;
            box.Inset(-reach, -reach);
            area.Unite(box);
        }
        kept.changed.clear();
        // Outline boxes unite when they meet: one peak's selection may move far edges.
        std::vector<SelectedObjectsOutliner::KeyedBox>& before = m_boxesBefore;
        // Swapping keeps the memory of both lists for the next time. KeepBoxes empties kept.boxes
        // before it fills it.
        before.swap(kept.boxes);
        KeepBoxes(kept, key);
        std::vector<QRect>& moved = m_boxesMoved;
        moved.clear();
        // Both sorted: the boxes only one of them holds.
        auto was = before.begin();
        auto is = kept.boxes.begin();
        // A merge of two sorted lists. With A and B before and A and C now, A is passed over in
        // both, and B and C are put into moved, so that the old outline is wiped and the new one
        // drawn.
        while (was != before.end() || is != kept.boxes.end())
        {
            if (is == kept.boxes.end() || (was != before.end() && BoxOrder(*was, *is)))
                moved.push_back((was++)->rect);
            else if (was == before.end() || BoxOrder(*is, *was))
                moved.push_back((is++)->rect);
            else
            {
                ++was;
                ++is;
            }
        }
        for (QRect box : moved)
        {
            box.Inset(-(SelectedObjectsOutliner::kOutlineWidth + 1),
                      -(SelectedObjectsOutliner::kOutlineWidth + 1));
            area.Unite(box);
        }
        area = area.Intersected(bounds);
        if (!area.IsEmpty())
        {
            // Overlays that stand outside area may still draw into it, so the pass is given a
            // rectangle widened by reach to choose overlays from. The clip below keeps the pixels
            // within area.
            QRect around = area;
            around.Inset(-reach, -reach);
            around = around.Intersected(rect);
            const QPoint size = area.GetSize();
            RecordScratch record(size.x, size.y);
            XPixelBuffer& scratch = record.Get();
            {
                XBufferDrawContext recording(scratch, &m_pane);
                // Puts the pane pixel at the corner of area on scratch pixel (0, 0). For an area
                // from x 100 to 149 the scratch is 50 wide, and pane x 120 lands on 20.
                recording.SetOrigin(QPoint(-area.left, -area.top));
                recording.SetClip(QRect(0, 0, size.x - 1, size.y - 1));
                draw(static_cast<QDrawContext&>(recording), around);
            }
            // Replaces just this part of the kept drawing; the rest stays. Past the cap the whole
            // drawing is given up, and the caller draws directly.
            if (!record.TakeInto(kept.drawing, QPoint(area.left, area.top), area) ||
                GetKeptBytes() > kKeptBytesCap)
                return refuse();
        }
    }
    if (replays != nullptr)
    {
        // The composition of the batch takes what the cap leaves.
        m_composition.SetBudget(kKeptBytesCap - std::min(GetKeptBytes(), kKeptBytesCap));
        replays->Add(kept.drawing, *target, &m_composition);
    }
    else
        kept.drawing.Replay(*target);
    return true;
}

namespace
{
/// The overlays, their peaks and what the peaks point to lie apart in memory: a draw asks for
/// them a few draws ahead.
constexpr int kDrawAhead = 12;

/// Before draw k of count: asks for the overlay kDrawAhead draws ahead, the peak of a nearer
/// one and the rest of the shape of a nearer one still. overlayAt(i) gives draw i's overlay.
template <class OverlayAt>
void FetchAhead(OverlayAt overlayAt, int k, int count)
{
    // Draw k = 0 asks for overlay 12, the peak of overlay 8 and the shape of overlay 4. Each stage
    // follows a pointer that the stage before it fetched four draws earlier, so it seldom has to
    // wait for memory itself.
    for (int stage = 0; stage < 3; ++stage)
    {
        const int at = k + kDrawAhead - stage * (kDrawAhead / 3);
        if (at >= count)
            continue;
        const BaseSpotOverlay* overlay = overlayAt(at);
        if (overlay == nullptr)
            continue;
        if (stage == 0)
            __builtin_prefetch(overlay);
        else if (stage == 1)
            __builtin_prefetch(&overlay->GetSpot());
        else
            overlay->PrefetchShape();
    }
}
} // namespace

// Draws the listed overlays on several threads, each band of rows separately, in the order of the
// list. False means nothing was drawn and the caller must do it. overlayAt and passes are called
// from several threads at once, so they may only read.
template <class OverlayAt, class Passes>
bool SpotOverlayManager::DrawOnBands(XBufferDrawContext& target, int listed, OverlayAt overlayAt,
                                     Passes passes, int mode, bool overlapped,
                                     const MeasureKey* key, const int* candidates)
{
    if (!m_parallelDraw || listed < std::max(m_parallelOverlays, 1))
        return false;
    // hardware_concurrency may return 0 when the number is not known, hence the lower bound of 1.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int bands = m_parallelBands > 0 ? m_parallelBands : std::min(kMostBands, cores);
    const QRect device = target.GetDeviceClip();
    // There must be a row for each band, because share gives every band at least one.
    if (bands < 2 || device.IsEmpty() || device.bottom - device.top + 1 < bands)
        return false;
    // A thread per band, each band some rows of the clip. An overlay is drawn, in its turn, by
    // every band its shape's rows meet: each pixel gets the writes one thread gives it.
    BandTee* const tee =
        m_bandTee != nullptr && m_bandTee->recording == &target ? m_bandTee : nullptr;
    const int originY = target.GetOrigin().y;
    const int rows = device.bottom - device.top + 1;
    // The overlays' pane rows, measured before under the same key and listing, serve again;
    // under the same bands, so do the bands' rows.
    const bool remeasure =
        key == nullptr || !m_measuredValid || !(m_measuredKey == *key) ||
        (candidates != nullptr &&
         !std::equal(candidates, candidates + listed, m_measuredCandidates.begin(),
                     m_measuredCandidates.end()));
    const BandLayout layout{device, originY, bands};
    const bool laidOut = !remeasure && m_bandLayoutValid && m_bandLayout == layout;
    if (remeasure)
    {
        // Stays invalid until the end of this call, so a failure on the way leaves no
        // half-measured rows to be used later.
        m_measuredValid = false;
        m_measuredRows.resize(std::size_t(listed));
        if (candidates != nullptr)
            m_measuredCandidates.assign(candidates, candidates + listed);
        else
            m_measuredCandidates.clear();
    }
    if (!laidOut)
    {
        m_bandLayoutValid = false;
        // Sized before any thread starts. The threads then write different elements and never
        // change the size, so they need no lock.
        m_bandRows.resize(std::size_t(listed));
        m_bandLists.resize(std::size_t(bands));
    }
    // Per thread, the overlays whose shapes start on each row, to share the overlays out.
    std::vector<int> starts(laidOut ? 0 : std::size_t(bands) * std::size_t(rows), 0);
    // Band b covers the rows from firstRows[b] to firstRows[b + 1] - 1; the extra last entry
    // closes the last band.
    std::vector<int> firstRows(std::size_t(bands) + 1, device.top);
    firstRows[std::size_t(bands)] = device.bottom + 1;
    if (laidOut)
        firstRows = m_bandFirstRows;
    // The barrier runs this once, on one thread, after all threads have measured and before any
    // goes on, so it may read and write without locks. std::barrier requires it not to throw.
    const auto share = [&]() noexcept
    {
        if (laidOut)
            return;
        // Adds the counts of all threads into the part of the first one.
        for (int y = 0; y < rows; ++y)
            for (int b = 1; b < bands; ++b)
                starts[std::size_t(y)] += starts[std::size_t(b) * std::size_t(rows) + y];
        std::int64_t total = 0;
        for (int y = 0; y < rows; ++y)
            total += starts[std::size_t(y)];
        // Band b starts at the row where the overlays before it reach b / bands of them,
        // each band one row at least.
        std::int64_t before = 0;
        int b = 1;
        for (int y = 0; y < rows && b < bands; ++y)
        {
            before += starts[std::size_t(y)];
            // With two bands and 5, 1, 2 and 2 shapes starting on rows 0 to 3, row 0 already
            // reaches half of the 10, so band 1 starts at row 1. Several bands may be settled by
            // one crowded row, hence the inner loop.
            while (b < bands && before * bands >= total * b)
            {
                firstRows[std::size_t(b)] =
                    std::max(device.top + y + 1, firstRows[std::size_t(b - 1)] + 1);
                ++b;
            }
        }
        for (; b < bands; ++b)
            firstRows[std::size_t(b)] = firstRows[std::size_t(b - 1)] + 1;
        // Pulls starts that ran past the end back up, one row for each band. Three bands over rows
        // 0 to 9, with all shapes starting on row 9, first get starts 10 and 11; this makes them 8
        // and 9.
        for (b = bands - 1; b > 0; --b)
            firstRows[std::size_t(b)] =
                std::min(firstRows[std::size_t(b)], firstRows[std::size_t(b + 1)] - 1);
    };
    std::barrier shared(bands, share);
    // The list is measured in chunks and the bands drawn by whichever thread comes first, so
    // that threads which could not start leave nothing undone.
    constexpr int kChunk = 1024;
    std::atomic<int> nextChunk = 0;
    std::atomic<int> nextBand = 0;
    const auto measure = [&](int self)
    {
        // Rows and bands are known from the last pass. The thread still goes on to the barrier,
        // which all of them have to meet.
        if (laidOut)
            return;
        // Each thread counts in its own part of starts, so the counts need no lock.
        int* const counts = starts.data() + std::size_t(self) * std::size_t(rows);
        for (;;)
        {
            // Relaxed order is enough to hand out each chunk once; the barrier makes the results
            // visible to the other threads.
            const int from = nextChunk.fetch_add(1, std::memory_order_relaxed) * kChunk;
            if (from >= listed)
                break;
            const int to = std::min(listed, from + kChunk);
            for (int k = from; k < to; ++k)
            {
                std::pair<int, int>& drawn = m_bandRows[std::size_t(k)];
                std::pair<int, int>& measured = m_measuredRows[std::size_t(k)];
                if (remeasure)
                {
                    // The overlays and their peaks lie apart in memory: asked for a few ahead.
                    if (k + kDrawAhead < to)
                        __builtin_prefetch(overlayAt(k + kDrawAhead));
                    if (k + kDrawAhead / 2 < to)
                        if (const BaseSpotOverlay* later = overlayAt(k + kDrawAhead / 2))
                            __builtin_prefetch(&later->GetSpot());
                    const BaseSpotOverlay* overlay = overlayAt(k);
                    measured = passes(overlay) ? overlay->GetShapeRows()
                                               : std::pair<int, int>(1, 0);
                }
                const auto [first, last] = measured;
                if (first > last)
                {
                    // First above last stands for nothing to draw, for overlays that do not pass
                    // as well as for shapes without rows.
                    drawn = {1, 0};
                    continue;
                }
                // Within one row of the clip's: nothing but the clip's rows counts.
                const int top = int(std::clamp<std::int64_t>(std::int64_t(first) + originY,
                                                             device.top, device.bottom + 1));
                // A shape off the clip ends with top above bottom. For clip rows 100 to 199, rows
                // 50 to 120 become 100 to 120, while rows 210 to 220 become 200 and 199 and are
                // not counted. The sum is made in 64 bits so that it cannot overflow.
                const int bottom = int(std::clamp<std::int64_t>(std::int64_t(last) + originY,
                                                                device.top - 1, device.bottom));
                drawn = {top, bottom};
                if (top <= bottom)
                    ++counts[top - device.top];
            }
        }
    };
    const auto drawBands = [&]
    {
        for (;;)
        {
            const int band = nextBand.fetch_add(1, std::memory_order_relaxed);
            if (band >= bands)
                break;
            QRect clip = target.GetClip();
            clip.top = firstRows[std::size_t(band)];
            clip.bottom = firstRows[std::size_t(band) + 1] - 1;
            // Each band has a context of its own, since origin, clip and mode are set on it. The
            // clips share no row, so the threads never write the same pixel.
            XBufferDrawContext context(target.GetBuffer(), nullptr);
            context.SetOrigin(target.GetOrigin());
            context.SetClip(clip);
            context.SetRasterMode(target.GetRasterMode());
            // The buffer still holds the picture of an earlier view. Each band clears its own rows
            // before its first shape.
            if (tee != nullptr && tee->clear)
                ClearRows(target.GetBuffer(), clip.top, clip.bottom);
            // Under the same layout the band draws the same overlays.
            std::vector<int>& drawnHere = m_bandLists[std::size_t(band)];
            if (!laidOut)
            {
                // Keeps the order of the list, so that overlapping shapes cover each other as in a
                // draw on one thread. A shape that crosses a border between bands is listed in
                // both.
                drawnHere.clear();
                for (int k = 0; k < listed; ++k)
                {
                    const std::pair<int, int> drawn = m_bandRows[std::size_t(k)];
                    if (drawn.second >= clip.top && drawn.first <= clip.bottom &&
                        drawn.first <= drawn.second)
                        drawnHere.push_back(k);
                }
            }
            const int here = int(drawnHere.size());
            const auto drawnAt = [&](int at) { return overlayAt(drawnHere[std::size_t(at)]); };
            for (int i = 0; i < here; ++i)
            {
                FetchAhead(drawnAt, i, here);
                BaseSpotOverlay* overlay = overlayAt(drawnHere[std::size_t(i)]);
                overlay->DrawShape(context, mode,
                                   overlapped ? BaseSpotOverlay::kOverlappedColor
                                              : overlay->GetColour());
            }
            // The band's rows are finished, so they go on to the real target at once; no other
            // thread writes these rows there.
            if (tee != nullptr)
                WriteRecorded(target.GetBuffer(), clip.top, clip.bottom, *tee->target);
        }
    };
    // What a thread throws is thrown again by the calling thread once every thread is joined;
    // the barrier is met all the same, and after a failed measure no band is drawn.
    std::mutex failureLock;
    std::exception_ptr failure;
    std::atomic<bool> failed = false;
    const auto guarded = [&](const auto& step)
    {
        try
        {
            step();
        }
        catch (...)
        {
            // Several threads may fail; the first exception kept is the one passed on.
            const std::lock_guard<std::mutex> lock(failureLock);
            if (failure == nullptr)
                failure = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    };
    const auto work = [&](int self)
    {
        guarded([&] { measure(self); });
        // Met even after a failed measure, since the other threads would otherwise wait for ever.
        // The flag is read after it, so all threads see a failure in measuring and none draws from
        // incomplete rows.
        shared.arrive_and_wait();
        if (!failed.load(std::memory_order_relaxed))
            guarded(drawBands);
    };
    // Threads the pool cannot give leave their share to the others.
    ThreadCrew crew(bands);
    // The barrier was made for bands threads. If 8 are wanted and the crew has 5, three places are
    // dropped here; without that the five would never get past it.
    for (int self = crew.GetCount(); self < bands; ++self)
        shared.arrive_and_drop();
    crew.Run(work);
    ++m_bandedPasses;
    if (remeasure)
        ++m_bandMeasurings;
    if (failure != nullptr)
    {
        // Measurements reused from an earlier pass are dropped too, as the band lists may be only
        // partly filled.
        m_measuredValid = false;
        m_bandLayoutValid = false;
        std::rethrow_exception(failure);
    }
    // Without a key nothing can tell whether the rows still hold next time, so they stay invalid.
    if (key != nullptr)
    {
        m_measuredKey = *key;
        m_measuredValid = true;
        m_bandLayout = layout;
        m_bandFirstRows = firstRows;
        m_bandLayoutValid = true;
    }
    // Tells DrawPass to add what comes on top of the shapes to the recording, and DrawKept that
    // the recording can be retained.
    if (tee != nullptr)
        tee->recorded = true;
    return true;
}

// Draws the shapes from the last index to the first, so that lower indices end up on top, then
// links and outline boxes. Overlays are chosen by their rectangles meeting rect in image
// coordinates. A null slot, or state 0 while any is set, leaves an overlay out.
void SpotOverlayManager::DrawPass(QDrawContext& context, const QRect& rect,
                                  const NBaseView& mapping, bool overlapped, bool outlines,
                                  int mode, bool any)
{
    const QRect clip = mapping.ViewToModelArea(rect);
    // A small part of the image is drawn from the grid's candidates.
    std::vector<int> candidates;
    const QRect image = m_pane.GetGel().GetImageRect();
    // The grid is used when less than a quarter of the image is drawn: a clip of 400 by 300 in an
    // image of 1000 by 1000 gives 480000 against 1000000 and qualifies. The outlined mode is
    // passed because overlays are chosen here by rectangle in all modes, and GetCandidates refuses
    // the crossed one.
    const QPoint clipSize = clip.Intersected(image).GetSize();
    const QPoint imageSize = image.GetSize();
    const bool grid =
        std::int64_t(clipSize.x) * clipSize.y * 4 < std::int64_t(imageSize.x) * imageSize.y &&
        GetCandidates(clip, kModeOutlined, candidates);
    const auto passes = [&](const BaseSpotOverlay* overlay)
    {
        return overlay != nullptr && !(any && overlay->GetState() == 0) &&
               !overlay->GetSpot().GetBounds().Intersected(clip).IsEmpty();
    };
    const auto draw = [&](BaseSpotOverlay* overlay)
    {
        if (!passes(overlay))
            return;
        overlay->DrawShape(context, mode,
                           overlapped ? BaseSpotOverlay::kOverlappedColor : overlay->GetColour());
    };
    const int count = m_overlays.GetCount();
    auto* const buffer = dynamic_cast<XBufferDrawContext*>(&context);
    // The shapes' rows come through the fixed mapping; a warp may change under the same key.
    MeasureKey key;
    const bool keyed = m_drawMapping != nullptr && m_pane.GetWarp() == nullptr;
    if (keyed)
    {
        // All that the measured rows and their order depend on. The overlay array's address and
        // count are included because the rows are stored by place in the list, not by overlay.
        key.grid = grid;
        key.overlays = m_overlays.GetItems();
        key.overlayCount = count;
        key.epoch = m_keptEpoch;
        key.peakEpoch = BaseSpot::GetDisplayEpoch();
        key.any = any;
        key.clip = clip;
        key.mapping = m_lastMappingKey;
        key.size = m_pane.GetSize();
        key.offset = m_pane.GetOffset();
    }
    // While recorded, a pass that goes to bands draws into the recording, the bands writing
    // into context as they go.
    BandTee* const tee = m_bandTee != nullptr && m_bandTee->target == buffer ? m_bandTee : nullptr;
    // Begins the recording only when the list is long enough for DrawOnBands, so that no buffer is
    // taken for short lists. If the bands are still refused there, the shapes go to context and
    // the recording stays unused.
    const auto bandTarget = [&](int listed)
    {
        XBufferDrawContext* recording =
            tee != nullptr && m_parallelDraw && listed >= std::max(m_parallelOverlays, 1)
                ? tee->start()
                : nullptr;
        return recording != nullptr ? recording : buffer;
    };
    if (grid)
    {
        // The candidates fall from the last overlay: any past the overlays come first.
        std::size_t first = 0;
        while (first < candidates.size() && candidates[first] >= count)
            ++first;
        const int* const listed = candidates.data() + first;
        int listedCount = int(candidates.size() - first);
        key.listed = listedCount;
        // When the bands have drawn everything, the count is set to 0 and the loop below has
        // nothing left to do.
        if (buffer != nullptr &&
            DrawOnBands(
                *bandTarget(listedCount), listedCount,
                [&](int k) { return m_overlays[listed[k]]; }, passes, mode, overlapped,
                keyed ? &key : nullptr, listed))
            listedCount = 0;
        for (int k = 0; k < listedCount; ++k)
        {
            FetchAhead([&](int at) { return m_overlays[listed[at]]; }, k, listedCount);
            draw(m_overlays[listed[k]]);
        }
    }
    else
    {
        key.listed = count;
        if (buffer == nullptr ||
            !DrawOnBands(
                *bandTarget(count), count, [&](int k) { return m_overlays[count - 1 - k]; },
                passes, mode, overlapped, keyed ? &key : nullptr, nullptr))
        {
            for (int k = 0; k < count; ++k)
            {
                FetchAhead([&](int at) { return m_overlays[count - 1 - at]; }, k, count);
                draw(m_overlays[count - 1 - k]);
            }
        }
    }
    // The overlapped pass shows shapes alone, without links and outlines.
    if (overlapped)
        return;
    for (const ChargeLink& link : m_chargeLinks)
        link.charge->DrawLink(context, link.k, mode, BaseSpotOverlay::kSelectedColor);
    if (outlines)
        m_outliner->DrawBoxes(context);
    // The bands copied only the shapes into context. What was drawn there on top is drawn into the
    // recording too, or the next replay of this view would lack it.
    if (tee == nullptr || !tee->recorded)
        return;
    for (const ChargeLink& link : m_chargeLinks)
        link.charge->DrawLink(*tee->recording, link.k, mode, BaseSpotOverlay::kSelectedColor);
    if (outlines)
        m_outliner->DrawBoxes(*tee->recording);
}

void SpotOverlayManager::DrawPeaks(QDrawContext& context, const QRect& rect,
                                   const NBaseView& mapping, bool overlapped, bool outlines,
                                   KeptReplayBatch* replays)
{
    const bool any = GetShownCount() > 0;
    // With no overlay shown there is nothing to draw, except in the overlapped pass, where any
    // being false makes DrawPass draw the hidden ones as well.
    if (!any && !overlapped)
        return;
    const int mode = PassMode(overlapped);
    if (mode == kModeNone)
        return;
    // Entered before the mapping is fixed, because leaving the outermost scope is what releases
    // it.
    const DrawScope scope(*this);
    FixDrawMapping();
    const auto draw = [&](QDrawContext& target, const QRect& area)
    { DrawPass(target, area, mapping, overlapped, outlines, mode, any); };
    // Charge links come and go with the editing tools: drawn as they are.
    const int part = overlapped ? kKeptOverlapped : kKeptPeaks;
    // The key describes the pane's own mapping, so a draw through another view is never kept.
    const bool keep = &mapping == &m_pane && (overlapped || m_chargeLinks.empty());
    if (keep &&
        DrawKept(part, context, rect, MakeKeptKey(part, rect, mode, any, !overlapped && outlines),
                 draw, replays))
        return;
    // This draw goes straight to the context and has to come above the replays queued so far.
    if (replays != nullptr)
        replays->Flush();
    draw(context, rect);
}

void SpotOverlayManager::DrawLabels(QDrawContext& context, const QRect& rect,
                                    KeptReplayBatch* replays)
{
    // CountLabel keeps both counts, so a layer without labels costs nothing here, not even fixing
    // the mapping.
    if (m_peakLabels == 0 && m_matchLabels == 0)
        return;
    const DrawScope scope(*this);
    FixDrawMapping();
    const auto draw = [&](QDrawContext& target, const QRect& area)
    {
        target.SetFont(GetLabelFont());
        DrawShownLabels(target, area);
        target.ReleaseFont();
    };
    // Text on a transparent box would blend with what lies under it.
    if (!GlobalColorTable::Get(BaseSpotOverlay::kLabelBoxColor).IsTransparent() &&
        DrawKept(kKeptLabels, context, rect, MakeKeptKey(kKeptLabels, rect, m_mode, true, false),
                 draw, replays))
        return;
    if (replays != nullptr)
        replays->Flush();
    draw(context, rect);
}

void SpotOverlayManager::DrawShownLabels(QDrawContext& context, const QRect& rect)
{
    // A few labels are drawn from the list of labelled overlays, in the same order (the last
    // index first), while each stands at its peak's index.
    const int count = m_overlays.GetCount();
    // Less than an eighth of the overlays: of 1000, up to 124 labelled ones take the short way, as
    // 124 * 8 = 992.
    if (m_labelled.size() * 8 < std::size_t(count))
    {
        // Static so that its memory serves again at the next draw; the function must therefore
        // stay on one thread.
        static std::vector<std::pair<int, BaseSpotOverlay*>> order;
        order.clear();
        bool placed = true;
        for (BaseSpotOverlay* overlay : m_labelled)
        {
            const int i = overlay->GetSpot().GetIndex();
            if (i < 0 || i >= count || m_overlays[i] != overlay)
            {
                // One overlay out of step spoils the order of the list, so all labels are left to
                // the full walk below. Nothing has been drawn yet at this point.
                placed = false;
                break;
            }
            order.emplace_back(i, overlay);
        }
        if (placed)
        {
            std::sort(order.begin(), order.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& [i, overlay] : order)
                overlay->DrawLabels(context, rect);
            return;
        }
    }
    for (int i = count - 1; i >= 0; --i)
    {
        BaseSpotOverlay* overlay = m_overlays[i];
        if (overlay != nullptr && (overlay->IsLabelShown(BaseSpotOverlay::kPeakLabel) ||
                                   overlay->IsLabelShown(BaseSpotOverlay::kMatchLabel)))
            overlay->DrawLabels(context, rect);
    }
}

// Called after an overlay's label was switched, since it asks IsLabelShown for the new state. An
// overlay stays in m_labelled while either label shows, so hiding one of two does not remove it.
void SpotOverlayManager::CountLabel(BaseSpotOverlay& overlay, int index, int change)
{
    TouchKeptLabels();
    if (overlay.IsLabelShown(BaseSpotOverlay::kPeakLabel) ||
        overlay.IsLabelShown(BaseSpotOverlay::kMatchLabel))
        (void)m_labelled.insert(&overlay);
    else
        (void)m_labelled.erase(&overlay);
    if (index == BaseSpotOverlay::kPeakLabel)
    {
        m_peakLabels += change;
        return;
    }
    m_matchLabels += change;
    // Group numbers matter only to match labels, so the listener exists from the first of them
    // until the last is hidden. The pane may have no match table, and the listener is then made
    // without a notifier.
    if (change > 0 && m_matchListener == nullptr)
    {
        PaneMatchTable* table = GelPaneHost::Get().GetMatchTable(m_pane);
        m_matchListener = std::make_unique<GroupsIdListener>(
            *this, table != nullptr ? &table->GetNotifier() : nullptr);
    }
    else if (change < 0 && m_matchLabels == 0)
    {
        m_matchListener.reset();
    }
}

const QFont& SpotOverlayManager::GetLabelFont()
{
    static const QFont font;
    return font;
}

void SpotOverlayManager::GroupsIdListener::OnNotify()
{
    // The kept labels show the old group numbers and are dropped in any case; the pane is
    // repainted only if match labels are showing.
    m_layer.TouchKeptLabels();
    if (m_layer.m_matchLabels > 0)
        m_layer.m_pane.InvalidateRect(m_layer.m_pane.GetLocalBounds(), false);
}

void SpotOverlayManager::RefreshOutlines()
{
    if (m_outliner != nullptr)
        m_outliner->Refresh();
}

// Queues the outliner's repaint and tells the host. Inside a batch it only leaves a mark, and the
// end of the outermost RedrawBatch calls it again.
void SpotOverlayManager::OnSelectionChanged()
{
    // Told once when the batch ends.
    if (m_batchDepth > 0)
    {
        m_batchSelectionChanged = true;
        return;
    }
    if (m_outliner != nullptr)
        m_outliner->RefreshSelection();
    GelPaneHost::Get().OnPaneSelectionChanged(m_pane);
}

// Over several panes.

int CountPeaksOfKind(const NDynamicArray<BaseSpot*>& spots, int kind)
{
    int count = 0;
    for (const BaseSpot* spot : spots)
        if (spot->GetKind() == kind)
            ++count;
    return count;
}

void SetShapeModeOfPanes(const NDynamicArray<GelPane*>& panes, int mode)
{
    for (GelPane* pane : panes)
        pane->GetSpotOverlays().SetShapeMode(mode);
}

void SendEventToPeakLayers(const NDynamicArray<GelPane*>& panes, int event)
{
    for (GelPane* pane : panes)
        pane->GetSpotOverlays().SetPeaksVisibility(event);
}

void UnselectAllPeaksOfPanes(const NDynamicArray<GelPane*>& panes)
{
    for (GelPane* pane : panes)
        if (pane->GetSpotOverlays().HasSelectedOverlays())
            pane->GetSpotOverlays().UnselectAll();
}

// Appends to out, leaving what it holds in place. Peaks already there are in seen from the start,
// so a peak selected in two panes of the same gel, or listed before, appears once.
void CollectSelectedPeaksOfPanes(const NDynamicArray<GelPane*>& panes,
                                 NDynamicArray<BaseSpot*>& out)
{
    std::unordered_set<const BaseSpot*> seen(out.begin(), out.end());
    NDynamicArray<BaseSpot*> selected;
    for (GelPane* pane : panes)
    {
        pane->GetSpotOverlays().GetSelectedPeaks(selected);
        for (BaseSpot* spot : selected)
            if (seen.insert(spot).second)
                (void)out.Add(spot);
    }
}

// Duplicates are told by peak, not by overlay: when two panes select the same peak, the overlay of
// the pane listed first is kept.
void CollectSelectedOverlaysOfPanes(const NDynamicArray<GelPane*>& panes,
                                    NDynamicArray<BaseSpotOverlay*>& out)
{
    std::unordered_set<const BaseSpot*> seen;
    for (const BaseSpotOverlay* overlay : out)
        seen.insert(&overlay->GetSpot());
    NDynamicArray<BaseSpotOverlay*> selected;
    for (GelPane* pane : panes)
    {
        pane->GetSpotOverlays().GetSelectedOverlays(selected);
        for (BaseSpotOverlay* overlay : selected)
            if (seen.insert(&overlay->GetSpot()).second)
                (void)out.Add(overlay);
    }
}

void CollectSelectedPeaksOfMSRun(const NDynamicArray<GelPane*>& panes, const Gel& gel,
                                 NDynamicArray<BaseSpot*>& out)
{
    NDynamicArray<GelPane*> ofRun;
    for (GelPane* pane : panes)
        if (&pane->GetGel() == &gel)
            (void)ofRun.Add(pane);
    CollectSelectedPeaksOfPanes(ofRun, out);
}

void CollectSelectedPeaksOfSelectedPanes(Gel& gel, NDynamicArray<BaseSpot*>& out)
{
    NDynamicArray<GelPane*> selected;
    for (GelPane* pane : gel.GetPanes())
        if (pane->IsSelected())
            (void)selected.Add(pane);
    CollectSelectedPeaksOfPanes(selected, out);
}

// Extends a selection of grouped isotopes to their whole groups, in all panes. One selected member
// of a group of three leads to four selected overlays: the group's and its members'. If the
// selection holds no grouped isotope, it is simply cleared.
void SelectRelatedPeaksOfPanes(const NDynamicArray<GelPane*>& panes)
{
    NDynamicArray<BaseSpot*> selected;
    CollectSelectedPeaksOfPanes(panes, selected);
    std::unordered_set<BaseSpot*> seen;
    NDynamicArray<BaseSpot*> related;
    for (BaseSpot* spot : selected)
    {
        if (spot->GetKind() != BaseSpot::kGroupedIsotope || spot->GetParent() == nullptr)
            continue;
        BaseSpot* group = spot->GetParent();
        if (seen.insert(group).second)
            (void)related.Add(group);
        for (BaseSpot* member : group->GetChildren())
            if (seen.insert(member).second)
                (void)related.Add(member);
    }
    // The related peaks had to be collected before this, as they are found through the selection
    // that is cleared here.
    UnselectAllPeaksOfPanes(panes);
    for (GelPane* pane : panes)
        for (BaseSpot* spot : related)
            if (BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlayOf(*spot))
                overlay->ChangeState(NVisualObject::kSetSelected);
}

// A sum over panes: a peak selected in two panes counts twice, unlike in
// CollectSelectedPeaksOfPanes.
int CountSelectedPeaksOfPanes(const NDynamicArray<GelPane*>& panes)
{
    int count = 0;
    for (const GelPane* pane : panes)
        count += pane->GetSpotOverlays().GetSelectedCount();
    return count;
}

void PanesWithSelectedPeaks(const NDynamicArray<GelPane*>& panes, NDynamicArray<GelPane*>& out)
{
    (void)out.SetCount(0);
    for (GelPane* pane : panes)
        if (pane->GetSpotOverlays().HasSelectedOverlays())
            (void)out.Add(pane);
}

// Leaves out members whose group is listed too, so that a group is not handled twice. The order of
// the rest is kept.
void DropIsotopesOfListedCharges(NDynamicArray<BaseSpotOverlay*>& overlays)
{
    // A copy made before the list is packed, since the loop below overwrites entries of overlays.
    std::unordered_set<const BaseSpotOverlay*> listed(overlays.begin(), overlays.end());
    int kept = 0;
    for (int i = 0; i < overlays.GetCount(); ++i)
    {
        BaseSpotOverlay* overlay = overlays[i];
        const BaseSpot* group = overlay->GetSpot().GetParent();
        const BaseSpotOverlay* groupOverlay =
            group != nullptr ? overlay->GetLayer().GetOverlayOf(*group) : nullptr;
        if (groupOverlay != nullptr && listed.count(groupOverlay) != 0)
            continue;
        overlays[kept++] = overlay;
    }
    (void)overlays.SetCount(kept);
}

// To be called after peaks were added to or removed from the gel. Adding needs new overlays, so
// the layers are synchronised with the peak list; after a removal it is enough to close the gaps
// that the removed overlays left.
void SyncPeakLayersOf(Gel& gel, bool added)
{
    const NDynamicArray<GelPane*>& panes = gel.GetPanes();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        SpotOverlayManager& layer = panes[i]->GetSpotOverlays();
        if (added)
            layer.SyncOverlays();
        else
            layer.CompactOverlays();
        panes[i]->InvalidateRect(panes[i]->GetLocalBounds(), false);
    }
}
