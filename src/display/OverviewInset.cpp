/*
 * Draws a thumbnail of the whole run in the bottom right corner of the clipping pane, with a frame
 * and cross-hair marking the area the pane shows. Draw sizes the inset, rebuilds the cached pixmap
 * when it no longer fits, and sets m_inset before mapping the frame, because ImageToInset scales
 * by it. OnMouseDown hands a press on the frame to MoveVisibleAreaTask, which moves the frame
 * through MoveFrame and finally fits the pane. While m_dragging is set, Draw leaves the frame to
 * the task.
 */
#include "display/OverviewInset.h"

#include "base/NException.h"
#include "base/QBusyState.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPane.h"
#include "display/GelPaneGridRuler.h"
#include "display/GelPaneHost.h"
#include "display/MoveGelParam.h"
#include "display/MoveVisibleAreaTask.h"
#include "display/SelectionBox.h"
#include "display/ZoomScale.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "native/QGrayPixmap.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"
#include "view/NView.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cstdint>

namespace
{
using Wide = long double;
// Just under one half, so that equal scales do not land on a rounding tie: pixel 3 maps to
// 3.499999, which rounds to 3, and back through 2.500001 to 3.
constexpr Wide kPixelCentre = 0.499999L;

/// The context's view, mapping view, origin and clip, put back when it ends.
class ContextState
{
public:
    explicit ContextState(QDrawContext& context)
        : m_context(context), m_view(context.GetView()), m_mapping(context.GetMappingView()),
          m_origin(context.GetOrigin()), m_clip(context.GetClip())
    {
    }
    ContextState(const ContextState&) = delete;
    ContextState& operator=(const ContextState&) = delete;
    ~ContextState()
    {
        // SetView goes first, so that whatever it does to the origin, clip or mapping view is
        // overwritten by the saved values below.
        if (m_view != nullptr)
            m_context.SetView(*m_view, m_clip);
        m_context.SetOrigin(m_origin);
        m_context.SetClip(m_clip);
        m_context.SetMappingView(m_mapping);
    }

private:
    QDrawContext& m_context;
    NBaseView* m_view;
    NBaseView* m_mapping;
    QPoint m_origin;
    QRect m_clip;
};

/// The image pixel under a point of the pane's parent at the pane's zoom and offset.
QPoint ImageUnder(const GelPane& pane, const QPoint& point)
{
    const ZoomScale zoom = pane.GetPaneZoom();
    const QPoint offset = pane.GetOffset();
    // With offset 10 and zoom 2, view x 17 gives 7 / 2 = 3.5, so pixel 3.
    const QPoint pixel(TruncInt(Wide(point.x - offset.x) / zoom.x),
                       TruncInt(Wide(point.y - offset.y) / zoom.y));
    // In a transposed pane the image's x axis runs down the view.
    return pane.IsTransposed() ? QPoint(pixel.y, pixel.x) : pixel;
}

/// The two lines of a cross-hair at centre cut to the rectangle from centre - low to
/// centre + high.
void DrawCross(QDrawContext& context, const QPoint& centre, int low, int high, const QRect& cut)
{
    const QRect q =
        QRect(centre.x - low, centre.y - low, centre.x + high, centre.y + high).Intersected(cut);
    if (q.IsEmpty())
        return;
    context.DrawLine(QPoint(q.left, centre.y), QPoint(q.right, centre.y));
    context.DrawLine(QPoint(centre.x, q.top), QPoint(centre.x, q.bottom));
}
/// The thumbnail size t, cut so that the inset in the corner, border included, leaves a pixel
/// free beside the labels of the grid: the band of the top edge's labels cuts its height, the
/// band of the left edge's labels its width. Bands are in the same coordinates as corner.
QPoint ClearOfLabels(QPoint t, const QPoint& corner, const QRect& top, const QRect& left)
{
    // Captures t by reference, so each test sees the cuts made so far.
    const auto drawn = [&]
    { return QRect(corner.x - t.x, corner.y - t.y, corner.x + 3, corner.y + 3); };
    // A cut for one band may clear the other.
    for (int pass = 0; pass < 2; ++pass)
    {
        // With corner.y 400, top.bottom 320 and t.y 100, the height becomes 400 - 320 - 2 = 78:
        // the inset then starts at 322 and row 321 stays free. The result may be tiny or negative;
        // Draw rejects sizes under kMinThumbnail.
        if (!top.IsEmpty() && !drawn().Intersected(top).IsEmpty())
            t.y = std::min(t.y, corner.y - top.bottom - 2);
        if (!left.IsEmpty() && !drawn().Intersected(left).IsEmpty())
            t.x = std::min(t.x, corner.x - left.right - 2);
    }
    return t;
}
} // namespace

OverviewInset::OverviewInset(GelPane& pane) : m_pane(pane) {}

// Defined where the types behind the unique pointers are complete, which deleting them needs.
OverviewInset::~OverviewInset() = default;

NBaseView* OverviewInset::GetClippingPane() const
{
    return m_pane.GetParentView();
}

void OverviewInset::ReleasePixmap()
{
    // Both go together, since the mapping describes the contrast this pixmap was built with.
    m_pixmap.reset();
    m_builtMapping.reset();
}

QPoint OverviewInset::ImageToInset(const QPoint& point) const
{
    const QPoint image = m_pane.GetGel().GetImageRect().GetSize();
    const bool s = m_pane.IsTransposed();
    const QPoint size = m_inset.GetSize();
    const Wide across = s ? image.y : image.x;
    const Wide down = s ? image.x : image.y;
    // An empty image would divide by zero below.
    if (across <= 0 || down <= 0)
        return QPoint(m_inset.left, m_inset.top);
    // For an image 1000 wide and an inset at left 600 with size 200, pixel 500 gives 600 + 200 *
    // 500.499999 / 1000, about 700.1, so 700.
    return QPoint(
        NearestInt(m_inset.left + size.x * (Wide(s ? point.y : point.x) + kPixelCentre) / across),
        NearestInt(m_inset.top + size.y * (Wide(s ? point.x : point.y) + kPixelCentre) / down));
}

QPoint OverviewInset::InsetToImage(const QPoint& point) const
{
    QPoint image = m_pane.GetGel().GetImageRect().GetSize();
    const bool s = m_pane.IsTransposed();
    if (s)
        std::swap(image.x, image.y);
    const QPoint size = m_inset.GetSize();
    if (size.x <= 0 || size.y <= 0)
        return QPoint(0, 0);
    // The inverse of ImageToInset: with the same numbers, inset x 700 gives 100 * 1000 / 200 -
    // 0.499999 = 499.500001, so 500.
    const QPoint result(NearestInt(Wide(point.x - m_inset.left) * image.x / size.x - kPixelCentre),
                        NearestInt(Wide(point.y - m_inset.top) * image.y / size.y - kPixelCentre));
    return s ? QPoint(result.y, result.x) : result;
}

bool OverviewInset::Contains(const QPoint& point) const
{
    // m_inset keeps its last rectangle when the overview is switched off, so the switch has to be
    // tested as well.
    return GelPaneHost::Get().ShowsOverview() && m_inset.Contains(point);
}

// Size is in view order. The members are replaced only once the new pixmap has been built, so a
// failure changes none of them.
bool OverviewInset::BuildPixmap(const QPoint& size, bool swapped)
{
    Gel& gel = m_pane.GetGel();
    const QRect image = gel.GetImageRect();
    MSDataAccess* access = gel.GetDataAccess();
    const MappingImageToPixmap* mapping = gel.GetContrastMapping();
    if (access == nullptr || mapping == nullptr)
        return false;
    NImage<std::int32_t> read;
    try
    {
        // The region is read in image order, hence the swapped size; CopyTransposed then turns the
        // pixels to view order.
        if (!access->ReadRegion(image.left, image.top, image.right, image.bottom,
                                swapped ? QPoint(size.y, size.x) : size, read, nullptr))
            return false;
    }
    catch (const NException&)
    {
        return false; // a damaged file: the next paint tries again
    }
    NImage<std::uint16_t> levels;
    NImage<std::int32_t>::CopyTransposed(read, levels, swapped);
    auto pixmap = std::make_unique<QGrayPixmap>();
    if (!pixmap->Build(levels, *mapping, kEmptyRect))
        return false;
    const QPoint built = pixmap->GetSize();
    if (built.x <= 0 || built.y <= 0)
        return false;
    m_pixmap = std::move(pixmap);
    m_builtSwapped = swapped;
    // A copy, so that Draw can tell when the gel's contrast has changed since.
    m_builtMapping = std::make_unique<MappingImageToPixmap>(*mapping);
    ++m_builds;
    // The pixmap can come out smaller than asked; 200 asked and 100 built gives a scale of 2.
    m_scale[0] = float(size.x) / float(built.x);
    m_scale[1] = float(size.y) / float(built.y);
    return true;
}

void OverviewInset::Draw()
{
    NBaseView* clip = GetClippingPane();
    if (clip == nullptr)
        return;
    // Tested before a context is made, so the pixmap is freed even when none can be had.
    if (!GelPaneHost::Get().ShowsOverview())
    {
        ReleasePixmap();
        return;
    }
    if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(*clip))
        Draw(*context);
}

void OverviewInset::Draw(QDrawContext& context)
{
    if (!GelPaneHost::Get().ShowsOverview())
    {
        ReleasePixmap();
        return;
    }
    NBaseView* clip = GetClippingPane();
    if (clip == nullptr)
        return;
    const QRect bounds = clip->GetLocalBounds();
    const QPoint extent = bounds.GetSize();
    // A quarter of the clipping pane each way: 1000 by 600 gives 250 by 150.
    QPoint t(NearestInt(0.25L * extent.x), NearestInt(0.25L * extent.y));
    if (const GelPaneGridRuler* ruler = m_pane.GetGridRuler())
        t = ClearOfLabels(t, QPoint(bounds.right, bounds.bottom),
                          m_pane.MapRectTo(ruler->GetLabelBand(true), clip),
                          m_pane.MapRectTo(ruler->GetLabelBand(false), clip));
    // A cell too small for a thumbnail shows none and takes no presses.
    if (t.x < kMinThumbnail || t.y < kMinThumbnail)
    {
        m_inset = kEmptyRect;
        return;
    }
    if (m_pane.IsFrameExtractionPending())
        return;
    const bool swapped = m_pane.IsTransposed();
    QPoint image = m_pane.GetGel().GetImageRect().GetSize();
    if (image.x <= 0 || image.y <= 0)
        return;
    if (swapped)
        std::swap(image.x, image.y); // in view order, as the pixmap is
    if (m_pixmap != nullptr)
    {
        const QPoint size = m_pixmap->GetSize();
        // A pixmap holding the whole extent of an axis is kept however the cell is resized.
        // The thumbnail shows the run as its pane does: through the run's current contrast.
        const MappingImageToPixmap* mapping = m_pane.GetGel().GetContrastMapping();
        // Without a current contrast the pixmap counts as stale; BuildPixmap then fails too, and
        // no thumbnail is drawn until there is one.
        const bool sameMapping =
            mapping != nullptr && m_builtMapping != nullptr && m_builtMapping->IsEqual(*mapping);
        if ((t.x != size.x && size.x < image.x) || (t.y != size.y && size.y < image.y) ||
            m_builtSwapped != swapped || !sameMapping)
            ReleasePixmap();
    }
    if (m_pixmap == nullptr && !BuildPixmap(t, swapped))
        return;

    // Must stand before ClipToView, which changes the state it saves for the caller.
    const ContextState saved(context);
    context.ClipToView(*clip);
    const QPoint at(bounds.right - (t.x - 2), bounds.bottom - (t.y - 2));
    const QPoint size = m_pixmap->GetSize();
    context.DrawPixmap(*m_pixmap, QRect(0, 0, size.x - 1, size.y - 1), m_scale[0], m_scale[1], at);
    // With bounds.right 999 and t.x 250, at.x is 751 and the inset ends at 1000, one past
    // bounds.right.
    m_inset = QRect(at.x, at.y, at.x + t.x - 1, at.y + t.y - 1);

    // During a drag the pane still has its old view; computing the frame from it would snap the
    // frame back.
    if (!m_dragging)
    {
        // The image area the clipping pane shows at the pane's zoom and offset.
        const QRect visible =
            m_pane.ComputeFrameGeometry(m_pane.GetPaneZoom(), m_pane.GetOffset()).visible;
        m_frame.SetFromPoints(ImageToInset(QPoint(visible.left, visible.top)),
                              ImageToInset(QPoint(visible.right, visible.bottom)));
        m_center = m_frame.GetCenter();
    }

    QRect border = m_inset;
    // A negative inset grows the rectangle, which puts the border around the thumbnail.
    border.Inset(-1, -1);
    context.SetPen(kBorderColor, 2);
    context.DrawRectangle(border);
    context.SetPen(kFrameColor, 1);
    context.DrawRectangle(m_frame.Intersected(m_inset));
    // The long cross goes first and the short one over its middle, so the centre shows in
    // kCrossColor.
    DrawCross(context, m_center, 10, 11, m_inset);
    context.SetPen(kCrossColor, 1);
    DrawCross(context, m_center, 2, 3, m_inset);

    if (m_pane.HasSelectionBox())
    {
        const QRect box = m_pane.GetSelectionBox().GetRect();
        QRect outline;
        outline.SetFromPoints(ImageToInset(QPoint(box.left, box.top)),
                              ImageToInset(QPoint(box.right, box.bottom)));
        context.SetPen(kSelectionColor, 2);
        context.DrawRectangle(outline);
    }
}

void OverviewInset::MoveFrame(const QPoint& offset)
{
    m_frame.Translate(offset);
    m_frame.MoveInto(m_inset);
    // Taken after MoveInto, which may have shifted the frame. The drag measures its next step from
    // this centre, so a frame held at the edge meets the pointer again when it returns.
    m_center = m_frame.GetCenter();
}

bool OverviewInset::OnMouseDown(int keys, const QPoint& point)
{
    if (!GelPaneHost::Get().ShowsOverview())
        return false;
    QRect grab = m_frame;
    // A copy is widened, so a frame only a few pixels across can still be grabbed.
    grab.Inset(-kGrabMargin, -kGrabMargin);
    if (!grab.Contains(point))
        return false;
    NBaseView* clipBase = GetClippingPane();
    NView* clip = clipBase != nullptr
                      ? static_cast<NView*>(clipBase->RuntimeCast(NView::s_runtimeInfo))
                      : nullptr;
    if (clip == nullptr)
        return false;

    NCmd* command = NCommandManager::Instance().FindCommand(GelPane::kMoveImageCommand);
    const NCommandManager::Record record(command);
    // Pushed before the drag, because the release changes the pane's view without recording it.
    m_pane.GetUndoList().Push(GelMoveZoomUndo::Create(command));
    // The other panes are scrolled by this origin and the one after the drag, so it has to be read
    // before Run.
    const QPoint before = m_pane.MapPointTo(QPoint(0, 0), clip);

    MoveVisibleAreaTask task(*this, clip);
    task.Run(point);

    // Records the image point that now lies under the press point. A press without movement drops
    // its undo batch instead, leaving no step that undoes nothing.
    if (task.HasMoved())
        MoveGelParam::Record(ImageUnder(m_pane, point), point);
    else
        m_pane.GetUndoList().DropBatch(NUndoList::GetBatchNumber());

    if (keys != 0)
    {
        NDynamicArray<GelPane*> others;
        const GelPaneHost::SheetState state = GelPaneHost::Get().GetSheetState(m_pane);
        if (state.sheet != nullptr)
            GelPaneHost::Get().GetSheetPanes(*state.sheet, others);
        // This pane has already moved, so it is taken out of the panes to scroll.
        const int self = others.IndexOf(&m_pane);
        if (self >= 0)
            (void)others.RemoveAt(self);
        for (int i = others.GetCount() - 1; i >= 0; --i)
            others[i]->GetUndoList().Push(GelMoveZoomUndo::Create(command));
        if (task.HasMoved())
        {
            const QBusyState busy;
            // Where the pane stands once its new frame is in.
            const QPoint after =
                m_pane.ComputeFrameGeometry(m_pane.GetPaneZoom(), m_pane.GetOffset()).origin;
            for (int i = others.GetCount() - 1; i >= 0; --i)
                others[i]->ScrollBy(before, after);
        }
    }
    // A press on the frame is used up even when nothing moved.
    return true;
}
