/*
 * Shows one gel with its peaks, annotations, grid and selection box, and carries out the moves,
 * zooms and fits asked of it. Changes are not drawn at once: InvalidateRect gathers an image area
 * or an overlay area, refresh requests are linked, and Redraw later draws what is pending, image
 * first. Draw paints the pixmap and then the overlays in a fixed stacking order. What depends on
 * the sheet, such as the reference, dual colour or blinking, is asked of GelPaneHost at each use
 * and not stored here. The functions at the end apply an action to a list of panes.
 */
#include "display/GelPane.h"

#include "command/ClickCmd.h"
#include "command/NUndoList.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPaneGridRuler.h"
#include "display/GelPaneHost.h"
#include "display/ZoomWindow.h"
#include "display/PaneAnnotationLayer.h"
#include "display/OverviewInset.h"
#include "display/PairsDisplay.h"
#include "display/SelectionBox.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/GalvImage.h"
#include "msrun/Gel.h"
#include "project/NPopulationLeaf.h"
#include "native/QPixmap.h"
#include "numeric/MappingImageToPixmap.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/QDrawContext.h"
#include "view/QRootPane.h"

#include <algorithm>

namespace
{
/// The stack title of the image pool's file list, whose panes do not follow each other.
constexpr char kFilesStack[] = "Files";
/// The sheet kind of the image pool.
constexpr int kImagePoolSheet = 3;
/// Modifier keys with which an action covers every pane of the sheet: Shift, Ctrl.
constexpr int kAllPanesKeys = 1 | 2;

// Edges are inclusive, so a rectangle lies inside itself.
bool LiesInside(const QRect& inner, const QRect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Counts both ends: 0 to 9 gives 10. A reversed range gives 0, not a negative size.
int Extent(int first, int last)
{
    return last >= first ? last - first + 1 : 0;
}

/// The view's position within its parent.
QPoint PlaceInParent(const NBaseView& view)
{
    const NBaseView* parent = view.GetParentView();
    return parent != nullptr ? view.GetOrigin() - parent->GetOrigin() : view.GetOrigin();
}

GelPane* MakePane(Gel& gel, Sheet* sheet)
{
    return new GelPane(gel, sheet);
}
} // namespace

const NRuntimeInfo GelPane::s_runtimeInfo("GelPane");

int GelPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GelPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GelPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The parts are built before the gel learns of the pane, so whatever the gel reaches through it
// already exists.
GelPane::GelPane(Gel& gel, Sheet* sheet) : GelPaneMS(nullptr, gel)
{
    m_spotOverlays = std::make_unique<SpotOverlayManager>(*this);
    m_annotationOverlays = PaneAnnotationLayer::Create(sheet, *this);
    m_pairs = std::make_unique<PairsDisplay>(*this);
    m_selectionBox = std::make_unique<SelectionBox>(*this);
    m_overview = std::make_unique<OverviewInset>(*this);
    m_undo = std::make_unique<NUndoList>(this, &gel);
    gel.AddPane(this);
    if (GelPaneHost::Get().ShowsGridLines())
        ShowGrid(true);
}

GelPane::~GelPane()
{
    // The refresh thread may still read the pane through its virtual operations until then.
    ReleaseFromRefresh();
    // Callbacks and other places that remember the pane are cleared first, while the pane is still
    // complete.
    QDelayedCallbackManager::Get().RemoveAll(this);
    ForgetPointerPane(*this);
    ForgetProfilePane(*this);
    ForgetPaneInZoomWindows(*this);
    ForgetPeakEditingPane(*this);
    if (GetGridCell() != nullptr)
        GelPaneHost::Get().RemoveFromStack(*this);
    // The gel lets go of the pane before its parts are destroyed below.
    GetGel().RemovePane(this);
    Detach();
    m_annotationOverlays.reset();
    m_spotOverlays.reset();
    // The pane owns the delegates: AddDelegateDrawing took them over, so they are deleted here
    // before the list is emptied.
    for (int i = m_delegates.GetCount() - 1; i >= 0; --i)
        delete m_delegates[i];
    m_delegates.RemoveLast(m_delegates.GetCount());
    m_gridRuler.reset();
    m_overview->ReleasePixmap();
    m_overview.reset();
    m_pairs.reset();
    m_undo.reset();
    m_selectionBox.reset();
    m_requests.Clear();
}

// Hands GelMS the function that creates panes, so that code can make one without knowing this
// class.
void GelPane::InstallFactory()
{
    (void)GelMS::SetPaneFactory(&MakePane);
}

namespace
{
GelPane::PeakDisplayHook s_peakDisplayHook = nullptr;
} // namespace

// Returns the hook replaced, so that a caller can put it back. Null switches the call off.
GelPane::PeakDisplayHook GelPane::InstallPeakDisplayHook(PeakDisplayHook hook)
{
    const PeakDisplayHook previous = s_peakDisplayHook;
    s_peakDisplayHook = hook;
    return previous;
}

void GelPane::OnPeakDisplayChanged()
{
    if (s_peakDisplayHook != nullptr)
        s_peakDisplayHook(*this);
}

void GelPane::SetSelected(bool selected)
{
    ChangeState(selected ? kSetSelected : kClearSelected);
}

void GelPane::OnStateChanged(int previousState)
{
    GelPaneMS::OnStateChanged(previousState);
    // The XOR leaves a 1 for each bit that changed, so changes of other state bits stop here.
    if (((previousState ^ NVisualObject::GetState()) & kSelected) == 0)
        return;
    m_spotOverlays->FlagOutlineForRedraw();
    // A pane that stands in no sheet changes its state without telling the host.
    if (GetSheet() != nullptr)
        GelPaneHost::Get().OnPaneSelectionChanged(*this);
}

bool GelPane::IsSelectable() const
{
    return true;
}

// Only the sheet's reference pane has colours of its own; for it the alternate flag has no effect.
int GelPane::GetStateColor(bool alternate) const
{
    if (GetDisplayReference() != this)
        return GelPaneMS::GetStateColor(alternate);
    return IsSelected() ? kReferenceSelectedColor : kReferenceColor;
}

void GelPane::OnMoved(NBaseView* view)
{
    if (NBaseView* parent = GetParentView())
        parent->OnMoved(view);
    // The image may have moved under a resting pointer, so the pointer's location is worked out
    // anew.
    PostMouseLocationUpdate();
    m_viewNotifier.Notify();
}

void GelPane::InvalidateRect(const QRect& rect)
{
    InvalidateRect(rect, true);
}

// full marks the image and all above it for drawing; otherwise only the overlays are drawn again.
// The area is cut to the pane and added to what is pending. A hidden pane records nothing.
void GelPane::InvalidateRect(const QRect& rect, bool full)
{
    if (!IsVisible())
        return;
    const QRect area = rect.Intersected(GetLocalBounds());
    if (area.IsEmpty())
        return;
    (full ? m_pendingImage : m_pendingOverlay).Unite(area);
    QueueRedraw(this);
    // A window shows what its paint handler draws: the area is handed on to it as well.
    NBaseView::InvalidateRect(area);
}

// After this call the caller must not use a request owned by the ring, since for a hidden pane it
// may be gone already.
void GelPane::QueueRefreshRequest(DelayedRefreshRequest& request)
{
    if (IsVisible())
    {
        m_requests.Link(&request);
        QueueRedraw(this);
        NBaseView::InvalidateRect(request.GetRefreshRect().Intersected(GetLocalBounds()));
        return;
    }
    // A hidden pane drops the request at once, an owned one even when it was never linked.
    if (request.IsLinked())
        DelayedRefreshRequest::Ring::Release(&request);
    else if (request.IsOwnedByRing())
        delete &request;
}

// Draws one pending area with the clip narrowed to it and puts the clip back. The area is in pane
// coordinates and the clip in the context's, hence the translation by the origin. Returns whether
// anything was drawn.
template <class DrawPart>
bool GelPane::DrawPending(QDrawContext& context, QRect& pending, DrawPart draw)
{
    if (pending.IsEmpty())
        return false;
    const QRect rect = pending.Intersected(GetLocalBounds());
    // Emptied before drawing, so that an area added by the drawing itself stays pending for the
    // next round.
    pending = kEmptyRect;
    if (rect.IsEmpty())
        return false;
    const QRect saved = context.GetClip();
    context.SetClip(saved.Intersected(QRect::Translated(rect, context.GetOrigin())));
    draw(rect);
    context.SetClip(saved);
    return true;
}

void GelPane::Redraw(QDrawContext& context)
{
    if (!IsVisible())
        return;
    // The areas of the linked requests become part of the image area.
    m_pendingImage.Unite(m_requests.TakeAll());
    const bool image =
        DrawPending(context, m_pendingImage, [&](const QRect& rect) { Draw(context, rect); });
    // Draw empties the overlay area when it lies within what it has just painted, so the overlays
    // are not drawn twice.
    const bool overlays = DrawPending(context, m_pendingOverlay,
                                      [&](const QRect& rect)
                                      {
                                          m_selectionBox->Draw(context);
                                          DrawOverlays(context, rect);
                                      });
    if (!image && !overlays)
        return;
    // The inset and the cell's label lie above the image, so they are renewed after either kind of
    // drawing, and not when nothing was drawn.
    m_overview->Draw(context);
    if (GetGridCell() != nullptr)
        GelPaneHost::Get().RedrawCellLabel(*this, context);
}

void GelPane::Draw(QDrawContext& context, const QRect& rect)
{
    // What this drawing covers is no longer pending.
    if (LiesInside(m_pendingImage, rect))
        m_pendingImage = kEmptyRect;
    if (LiesInside(m_pendingOverlay, rect))
        m_pendingOverlay = kEmptyRect;
    // Requests that lie within the area are served by this drawing.
    m_requests.ReleaseInside(rect);
    if (GetDisplayImage() != nullptr)
        DrawPixmapIn(context, rect, false, nullptr);
    else
        context.FillRectRGB(GetLocalBounds(), GetBackgroundColor());
    DrawOverlays(context, rect);
}

void GelPane::DrawPixmap(QDrawContext& context, const QRect& rect, bool inImage,
                         const ZoomScale& scale, const QPoint& offset, QRect* drawn)
{
    QRect area = kEmptyRect;
    // The base class reports the area it really painted, and the reference is blended over just
    // that area.
    GelPaneMS::DrawPixmap(context, rect, inImage, scale, offset, &area);
    if (drawn != nullptr)
        *drawn = area;
    const GelPaneHost::SheetState sheet = GelPaneHost::Get().GetSheetState(*this);
    GelPane* reference = sheet.reference;
    // The blend needs a reference other than this pane, with a pixmap, in dual colour or blink
    // mode. A context that belongs to another view gets the plain image.
    if (!(sheet.dualColor || sheet.blink) || reference == nullptr || reference == this ||
        reference->GetPixmap() == nullptr || context.GetView() != this || area.IsEmpty())
        return;
    // The reference's image lands where the reference stands within its own parent.
    const QPoint shift = PlaceInParent(*reference) - PlaceInParent(*this);
    const QRect savedClip = context.GetClip();
    const QPoint savedOrigin = context.GetOrigin();
    // Must be set while the origin is still the pane's own, because area is in this pane's
    // coordinates.
    context.SetClip(savedClip.Intersected(QRect::Translated(area, savedOrigin)));
    context.SetOrigin(savedOrigin + shift);
    if (sheet.blink)
    {
        reference->SetPixmapBlend(QPixmap::kAlphaBlend, reference->GetBlinkAlpha());
    }
    else
    {
        // An inverted reference is combined by OR, a normal one by AND. RefreshPixmap picks the
        // dual colour table by the same flag, so the two must change together.
        const MappingImageToPixmap* mapping = reference->GetGel().GetContrastMapping();
        const bool inverted = mapping != nullptr && mapping->invert;
        reference->SetPixmapBlend(inverted ? QPixmap::kSrcPaint : QPixmap::kSrcAnd, 255);
    }
    // Moving the area back by the shift cancels the moved origin. With a shift of 10, a left edge
    // of 50 becomes 40 and lands at 50 again.
    reference->DrawPixmapIn(context, QRect::Translated(area, QPoint(0, 0) - shift), false, nullptr);
    // The blend belongs to the reference's own pixmap, so it must be a plain copy again before
    // that pane next draws itself.
    reference->SetPixmapBlend(QPixmap::kSrcCopy, 255);
    context.SetOrigin(savedOrigin);
    context.SetClip(savedClip);
}

void GelPane::DrawDelegates(QDrawContext& context, const QRect& rect)
{
    NDelegateDrawing::DrawAll(m_delegates, context, rect);
}

void GelPane::DrawOverlays(QDrawContext& context, const QRect& rect)
{
    GelPaneHost& host = GelPaneHost::Get();
    const GelPaneHost::SheetState sheet = host.GetSheetState(*this);
    // The region mask follows the layers, so it darkens peaks and labels too, while the selection
    // box is drawn over it and keeps its colours.
    DrawOverlayLayers(context, rect, *this);
    if (sheet.showRegion)
        DrawRegionMask(context);
    m_selectionBox->Draw(context);
    host.RedrawZoomWindowsOf(*this);
    // Profiles belong to the pane that is the mouse target; the others draw none.
    if (GetMouseTarget() == this && host.ShowsProfiles())
        host.DrawProfiles(*this, context);
}

void GelPane::DrawOverlayLayers(QDrawContext& context, const QRect& rect, const NBaseView& mapping)
{
    GelPaneHost& host = GelPaneHost::Get();
    const GelPaneHost::SheetState sheet = host.GetSheetState(*this);
    const bool detecting = host.IsDetectPeaksWindowOpen();
    // False when the layers are drawn through another view's mapping. Frame edges, grid, the
    // reference's peaks, vectors and the warp are then left out; peaks, labels, annotations,
    // delegates and landmarks remain.
    const bool own = &mapping == this;
    // The peaks' passes and labels share one fixed mapping of this pane.
    const SpotOverlayManager::DrawScope peakScope(*m_spotOverlays);
    // Kept drawings of the peaks are written together until something else draws.
    KeptReplayBatch replays;
    if (own)
    {
        DrawFrameEdges(context);
        if (m_gridRuler != nullptr)
            m_gridRuler->Draw(context, rect);
    }
    if (GelPane* reference = sheet.reference; reference != nullptr && own)
    {
        // The reference's peaks through its own mapping, where its image stands.
        const QPoint shift = reference->GetOrigin() - GetOrigin();
        // The origin and the mapping view must both return to this pane afterwards, or all later
        // layers would land in the reference's place.
        const QPoint savedOrigin = context.GetOrigin();
        context.SetOrigin(savedOrigin + shift);
        context.SetMappingView(reference);
        reference->GetSpotOverlays().DrawPeaks(context,
                                               QRect::Translated(rect, QPoint(0, 0) - shift),
                                               *reference, true, true, &replays);
        context.SetMappingView(this);
        context.SetOrigin(savedOrigin);
    }
    if (sheet.showVectors && own)
    {
        // Peaks still held in the batch must reach the screen first, or they would come out above
        // the vectors. Each flush below keeps the stacking order in the same way.
        replays.Flush();
        m_pairs->Rebuild();
        m_pairs->Draw(context, rect);
    }
    // The delegates lie beneath the peaks while the detection window is open and above the
    // annotations otherwise, so exactly one of the two calls runs.
    if (detecting)
    {
        replays.Flush();
        DrawDelegates(context, rect);
    }
    m_spotOverlays->DrawPeaks(context, rect, mapping, false, true, &replays);
    if (GetWarp() != nullptr && sheet.reference != this && own)
    {
        replays.Flush();
        host.DrawWarp(*this, context, rect);
    }
    m_spotOverlays->DrawLabels(context, rect, &replays);
    // The last flush, needed before the annotations, which do not go through the batch.
    replays.Flush();
    m_annotationOverlays->Draw(context, rect);
    if (!detecting)
        DrawDelegates(context, rect);
    host.DrawLandmarks(*this, context, rect);
}

// Darkens the image outside the gel's selected region. Nothing is drawn when the region is empty
// or covers the whole image.
void GelPane::DrawRegionMask(QDrawContext& context)
{
    const QRect image = GetGel().GetImageRect();
    const QRect region = GetGel().GetSelectionBox().Intersected(image);
    if (image.IsEmpty() || region.IsEmpty() || region == image)
        return;
    const QRect outer = ModelToViewArea(image);
    const QRect inner = ModelToViewArea(region);
    // The top and bottom bands take the full width and the side bands only the region's height, so
    // they do not overlap. At a scale of 1, an image of 0..99 both ways with a region of 20..59 by
    // 30..69 gives rows 0..29 and 70..99, and columns 0..19 and 60..99 between them.
    QRect bands[4] = {kEmptyRect, kEmptyRect, kEmptyRect, kEmptyRect};
    if (region.top > image.top)
        bands[0] = QRect(outer.left, outer.top, outer.right, inner.top - 1);
    if (region.bottom < image.bottom)
        bands[1] = QRect(outer.left, inner.bottom + 1, outer.right, outer.bottom);
    if (region.left > image.left)
        bands[2] = QRect(outer.left, inner.top, inner.left - 1, inner.bottom);
    if (region.right < image.right)
        bands[3] = QRect(inner.right + 1, inner.top, outer.right, inner.bottom);
    const QColor mask(0x64, 0x64, 0x64);
    context.ReleasePen();
    // The AND keeps only the mask's bits: a white channel of 0xFF becomes 0x64 and black stays
    // black.
    for (const QRect& band : bands)
        if (!band.IsEmpty())
            context.FillRectRop(QPoint(band.left, band.top), QPoint(band.right, band.bottom), mask,
                                QDrawContext::kModeAnd);
    // Later layers count on plain copying, so the AND mode must not outlast the mask.
    context.SetRasterMode(QDrawContext::kModeCopy);
}

void GelPane::SetZoom(const ZoomScale& zoom)
{
    if (zoom == GetZoom())
        return;
    // Taken before the zoom changes, since the mapping from pane to image depends on it. The same
    // image point is then brought back to the middle.
    const QPoint centre = GetVisibleCenter();
    GelPaneMS::SetZoom(zoom);
    CenterOn(centre);
}

// The middle of the pane's local bounds as an image point: bounds of 0..99 have an extent of 100
// and give pane pixel 50.
QPoint GelPane::GetVisibleCenter() const
{
    const QRect bounds = GetLocalBounds();
    const int w = Extent(bounds.left, bounds.right);
    const int h = Extent(bounds.top, bounds.bottom);
    return ViewToModelPoint(QPoint(bounds.left + w / 2, bounds.top + h / 2));
}

void GelPane::CenterOn(const QPoint& point)
{
    const QPoint v = ModelToViewPoint(point);
    const NBaseView* parent = GetParentView();
    const QPoint size = parent != nullptr ? parent->GetSize() : QPoint(0, 0);
    // In a parent of 800 x 600 a point at (1000, 700) in the pane moves the pane to (-600, -400),
    // which puts the point at (400, 300). Without a parent the size counts as 0.
    MoveTo(QPoint(size.x / 2 - v.x, size.y / 2 - v.y));
}

void GelPane::ShowPoint(const QPoint& point, int margin)
{
    ScrollToShow(QRect(point.x, point.y, point.x, point.y), margin);
}

// Rebuilds the pixmap from the frame, its warp and the contrast mapping, then asks for a redraw.
bool GelPane::RefreshPixmap()
{
    // The frame being read rebuilds the pixmap when it is installed.
    if (TestState(kExtracting))
        return true;
    Gel& gel = GetGel();
    m_warpFailed = false;
    const GalvImage* frame = GetDisplayImage();
    const MappingImageToPixmap* own = gel.GetContrastMapping();
    const GelPaneHost::SheetState sheet = GelPaneHost::Get().GetSheetState(*this);
    const NImage<std::uint16_t>* image = nullptr;
    // Declared out here because image may point to it until SetImage is called at the end.
    NImage<std::uint16_t> warped;
    if (frame != nullptr && frame->GetWidth() > 0 && frame->GetHeight() > 0 && own != nullptr)
    {
        image = frame;
        if (WarpingManager* warp = GetWarp())
        {
            // A failed warp gives a blank image instead of the unwarped frame, which would show
            // peaks in the wrong places. m_warpFailed records the reason.
            image = warp->WarpImage(*frame, warped) ? &warped : nullptr;
            m_warpFailed = image == nullptr;
        }
    }
    if (image == nullptr)
    {
        // No frame, an empty one, no contrast mapping or a failed warp all end here. The blank
        // image keeps the size of the gel.
        SetBlankImage(gel.GetImageRect().GetSize());
    }
    else if (sheet.dualColor && m_dualColorKind >= 1 && m_dualColorKind <= 6 &&
             sheet.reference != nullptr)
    {
        const MappingImageToPixmap* reference = sheet.reference->GetGel().GetContrastMapping();
        MappingImageToPixmap dual;
        dual.Assign(*own);
        // Kinds 1 to 6 select entries 0 to 5, so kind 3 uses the third. An inverted reference
        // takes the number after it.
        dual.colorTable = kDualColorTables[m_dualColorKind - 1] +
                          (reference != nullptr && reference->invert ? 1 : 0);
        // The reference's inversion is already in the table's number, so the flag copied from the
        // own mapping is dropped.
        dual.invert = false;
        // A pixmap that cannot be rendered leaves the old one.
        (void)SetImage(*image, dual);
    }
    else
    {
        (void)SetImage(*image, *own);
    }
    // The reference drawn over this pane shows through the parent in dual colour.
    NBaseView* parent = GetParentView();
    if (sheet.dualColor && sheet.reference != this && parent != nullptr)
        parent->Invalidate();
    else
        InvalidateRect(GetLocalBounds(), true);
    m_viewNotifier.Notify();
    return true;
}

// With run labels switched off the subtitle is just "...", and the loading mark is not shown
// either.
void GelPane::GetTitleTexts(NString& title, NString& subtitle) const
{
    title = GetGel().GetName();
    if (!GelPaneHost::Get().ShowsRunLabels())
    {
        subtitle = "...";
        return;
    }
    subtitle = GetName();
    if (IsFrameExtractionPending())
        subtitle.Append(NStr(" [loading]"));
}

// Without an installed maker, switching the grid on changes nothing. The maker takes over the
// former ruler, which may be null, and returns the one to use.
void GelPane::ShowGrid(bool show)
{
    if (!show)
        m_gridRuler.reset();
    else if (const GelPaneGridRuler::Maker maker = GelPaneGridRuler::GetMaker())
        m_gridRuler = maker(*this, std::move(m_gridRuler));
    Invalidate();
}

// Only a pane in a grid cell has a title to update.
void GelPane::UpdateTitle()
{
    if (GetGridCell() == nullptr)
        return;
    NString title;
    NString subtitle;
    GetTitleTexts(title, subtitle);
    GelPaneHost::Get().SetCellTexts(*this, title, subtitle, IsAlignedToReference());
}

bool GelPane::GetImagePixelSize(float& width, float& height) const
{
    const GelImageInfo* info = GetGel().GetImageSize();
    // On false the caller's width and height stay as they were.
    if (info == nullptr)
        return false;
    width = info->pixelWidth;
    height = info->pixelHeight;
    return true;
}

NPopulation* GelPane::GetPopulation() const
{
    return GetGel().GetLeaf();
}

std::int32_t GelPane::GetFileEntry() const
{
    return GetGel().GetId().GetEntry();
}

Sheet* GelPane::GetSheet() const
{
    return GelPaneHost::Get().GetSheetState(*this).sheet;
}

GelPane* GelPane::GetDisplayReference() const
{
    return GelPaneHost::Get().GetSheetState(*this).reference;
}

// The reference itself does not count as aligned, even when its sheet is.
bool GelPane::IsAlignedToReference() const
{
    const GelPaneHost::SheetState sheet = GelPaneHost::Get().GetSheetState(*this);
    return sheet.aligned && sheet.reference != this;
}

// A DIGE gel follows its stack in every sheet. Other gels do so only in the image pool, and not in
// the stack that is the plain file list.
bool GelPane::FollowsStack() const
{
    if (GetGel().IsDige())
        return true;
    GelPaneHost& host = GelPaneHost::Get();
    if (host.GetSheetState(*this).kind != kImagePoolSheet)
        return false;
    NString title;
    host.GetStackTitle(*this, title);
    return !title.IsEqual(NStr(kFilesStack));
}

// Lists the other panes that an action on this one should also cover: the whole sheet with all or
// with Shift or Ctrl, the stack when FollowsStack says so, otherwise none. The list is emptied
// first, so a pane without a sheet yields no followers.
void GelPane::GetFollowers(NDynamicArray<GelPane*>& out, int keys, bool all) const
{
    GelPaneHost& host = GelPaneHost::Get();
    out.RemoveLast(out.GetCount());
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    if (all || (keys & kAllPanesKeys) != 0)
        host.GetSheetPanes(*sheet, out);
    else if (FollowsStack())
        host.GetStackPanes(*this, out);
    // The host's lists may contain this pane; it is taken out so that callers do not act on it
    // twice.
    const int self = out.IndexOf(const_cast<GelPane*>(this));
    if (self >= 0)
        out.RemoveAt(self);
}

bool GelPane::HasSelectionBox() const
{
    return m_selectionBox->IsProper();
}

void GelPane::SetSelectionBox(const QRect& wantedRect, const QPoint& wantedAnchor)
{
    // Copies: the caller may pass the box's own rectangle, which Clear empties.
    const QRect rect = wantedRect;
    const QPoint anchor = wantedAnchor;
    if (rect == m_selectionBox->GetRect() && anchor == m_selectionBox->GetAnchor())
        return;
    // The old box's area must be queued before Clear, which empties the rectangle it comes from.
    // Only the overlays need drawing, as the image beneath is unchanged.
    if (!m_selectionBox->IsCleared())
    {
        InvalidateRect(m_selectionBox->GetRedrawRect(), false);
        m_selectionBox->Clear();
    }
    m_selectionBox->Set(ClipToImage(rect), anchor);
    InvalidateRect(m_selectionBox->GetRedrawRect(), false);
    // Replacing a box sends one notice, after the new one is in place; the clearing above sends
    // none.
    m_selectionBoxNotifier.Changed();
}

void GelPane::SetSelectionBoxEditing(bool editing)
{
    m_selectionBox->SetEditing(editing);
}

// With notify false the box goes without telling the listeners. An already cleared box causes
// neither a redraw nor a notice.
void GelPane::ClearSelectionBox(bool notify)
{
    if (m_selectionBox->IsCleared())
        return;
    InvalidateRect(m_selectionBox->GetRedrawRect(), false);
    m_selectionBox->Clear();
    if (notify)
        m_selectionBoxNotifier.Changed();
}

QRect GelPane::ClipToImage(const QRect& rect) const
{
    // The image's limits go through pane pixels and back, so the cut uses the edges as the pane
    // can show them at the present zoom.
    const QRect cut = PaneToGelRect(GelToPaneRect(GetGel().GetImageRect())).Intersected(rect);
    return cut.IsEmpty() ? kEmptyRect : cut;
}

// Brings the selected peak nearest to the visible area into view; exact searches from the centre
// pixel alone. Returns false and leaves the view alone when no selected peak is found.
bool GelPane::ShowPeakAtCenter(bool exact)
{
    QRect area = ViewToModelRect(GetLocalBounds());
    int margin = 50;
    if (exact)
    {
        const QPoint centre = area.GetCenter();
        area = QRect(centre.x, centre.y, centre.x, centre.y);
        margin = 10000;
    }
    const BaseSpotOverlay* overlay = m_spotOverlays->FindSelectedOverlayNear(area);
    if (overlay == nullptr)
        return false;
    ShowPoint(overlay->GetSpot().GetPosition(), margin);
    return true;
}

// Fits the view to the area that encloses all selected peaks, each with its margin. Without a
// selected peak the view stays and the answer is false.
bool GelPane::FitSelectedPeaks(int margin)
{
    NDynamicArray<BaseSpot*> peaks;
    m_spotOverlays->GetSelectedPeaks(peaks);
    QRect area = kEmptyRect;
    for (const BaseSpot* peak : peaks)
    {
        QRect rect = peak->GetBounds();
        // A peak without a shape is represented by the one pixel at its position.
        if (rect.IsEmpty())
            rect = QRect(peak->GetX(), peak->GetY(), peak->GetX(), peak->GetY());
        const QPoint size = rect.GetSize();
        // A single pixel would give a useless zoom, so it grows by at least 10 each way: a peak at
        // (100, 50) with margin 0 becomes 90..110 by 40..60.
        if (size.x == 1 && size.y == 1)
            rect.Inset(-std::max(margin, 10), -std::max(margin, 10));
        else if (margin > 0)
            rect.Inset(-margin, -margin);
        area.Unite(rect);
    }
    if (area.IsEmpty())
        return false;
    FitRect(area, true);
    return true;
}

// Works like ShowPeakAtCenter, but the annotation layer returns a point and not an overlay.
bool GelPane::ShowAnnotationAtCenter(bool exact)
{
    QRect area = ViewToModelRect(GetLocalBounds());
    int margin = 50;
    if (exact)
    {
        const QPoint centre = area.GetCenter();
        area = QRect(centre.x, centre.y, centre.x, centre.y);
        margin = 10000;
    }
    QPoint point;
    if (!m_annotationOverlays->FindNearestSelected(area, point))
        return false;
    ShowPoint(point, margin);
    return true;
}

bool GelPane::FitSelectedAnnotations(int margin)
{
    const QRect area = GetSelectedAnnotationsArea(margin);
    if (area.IsEmpty())
        return false;
    FitRect(area, true);
    return true;
}

// The fit, the selection box and ShowSelectedAnnotations share this area, so a change here affects
// all three. An empty result means that nothing is selected.
QRect GelPane::GetSelectedAnnotationsArea(int margin) const
{
    NDynamicArray<QRect> rects;
    m_annotationOverlays->GetSelectedRects(rects);
    QRect area = kEmptyRect;
    // Each rectangle is a copy, because the margin is added to it in place.
    for (QRect rect : rects)
    {
        const QPoint size = rect.GetSize();
        if (size.x == 1 && size.y == 1)
            rect.Inset(-std::max(margin, 10), -std::max(margin, 10));
        else if (margin > 0)
            rect.Inset(-margin, -margin);
        area.Unite(rect);
    }
    return area;
}

// The box is anchored at the top left corner of the area. With nothing selected, an existing box
// is left as it is.
bool GelPane::SetSelectionBoxAroundSelection(int margin)
{
    const QRect area = GetSelectedAnnotationsArea(margin);
    if (area.IsEmpty())
        return false;
    SetSelectionBox(area, QPoint(area.left, area.top));
    return true;
}

bool GelPane::HasSelectedObjects() const
{
    return m_spotOverlays->HasSelectedOverlays() || m_annotationOverlays->HasSelectedAnnotations();
}

void GelPane::UnselectAllObjects()
{
    m_annotationOverlays->UnselectAll();
    m_spotOverlays->UnselectAll();
}

// Ownership passes to the list only when Add succeeds; otherwise the unique_ptr still holds the
// object and deletes it.
void GelPane::AddDelegateDrawing(std::unique_ptr<NDelegateDrawing::Object> object)
{
    if (m_delegates.Add(object.get()))
        (void)object.release();
}

void GelPane::GetUndoLists(NDynamicArray<NUndoList*>& out) const
{
    // The pane's own list comes first, followed by those of the delegates. Earlier contents of out
    // are dropped, and the lists stay owned by their holders.
    out.RemoveLast(out.GetCount());
    (void)out.SetCapacity(16, false);
    (void)out.Add(m_undo.get());
    NDelegateDrawing::CollectUndoLists(m_delegates, out);
}

NString GelPane::GetName() const
{
    // A name given to the pane wins; without one the gel's name is shown.
    return m_name.GetLength() != 0 ? m_name : NString(GetGel().GetName());
}

// Call this before the view is changed, since the record stands for the view to return to.
void GelPane::RecordMoveAndZoomUndo()
{
    m_undo->Push(GelMoveZoomUndo::Create(&GetClickCommand(ClickAction::MoveZoomMSRun)));
}

bool AnyPaneHasSelectionBox(const NDynamicArray<GelPane*>& panes)
{
    for (const GelPane* pane : panes)
        if (pane->HasSelectionBox())
            return true;
    return false;
}

void ShowPeakAtCenterOfPanes(const NDynamicArray<GelPane*>& panes, bool exact)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        (void)panes[i]->ShowPeakAtCenter(exact);
    // Every pane given is shown in its stack, even one where no selected peak was found.
    GelPaneHost::Get().ShowPanesInStacks(panes);
}

void FitSelectedPeaksOfPanes(const NDynamicArray<GelPane*>& panes, int margin)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        (void)panes[i]->FitSelectedPeaks(margin);
    GelPaneHost::Get().ShowPanesInStacks(panes);
}

void ShowAnnotationAtCenterOfPanes(const NDynamicArray<GelPane*>& panes, bool exact)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        (void)panes[i]->ShowAnnotationAtCenter(exact);
    GelPaneHost::Get().ShowPanesInStacks(panes);
}

void FitSelectedAnnotationsOfPanes(const NDynamicArray<GelPane*>& panes, int margin)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        (void)panes[i]->FitSelectedAnnotations(margin);
    GelPaneHost::Get().ShowPanesInStacks(panes);
}

// Centres or scrolls to the selected annotations of each pane without changing its zoom, unlike
// the fit above.
void ShowSelectedAnnotations(const NDynamicArray<GelPane*>& panes, bool centred)
{
    NDynamicArray<GelPane*> shown;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        const QRect area = panes[i]->GetSelectedAnnotationsArea(0);
        if (area.IsEmpty())
            continue;
        if (centred)
            panes[i]->CenterOn(area.GetCenter());
        else
            panes[i]->ScrollToShow(area, 0);
        (void)shown.Add(panes[i]);
    }
    // Only panes with a selected annotation come up in their stacks; with none the stacks stay
    // untouched.
    if (shown.GetCount() > 0)
        GelPaneHost::Get().ShowPanesInStacks(shown);
}

void SetSelectionBoxToAnnotations(const NDynamicArray<GelPane*>& panes, int margin)
{
    NDynamicArray<GelPane*> boxed;
    // Collects just the panes that got a box, so those without selected annotations keep their
    // place in the stack.
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (panes[i]->SetSelectionBoxAroundSelection(margin))
            (void)boxed.Add(panes[i]);
    if (boxed.GetCount() > 0)
        GelPaneHost::Get().ShowPanesInStacks(boxed);
}

void UnselectAllObjectsOfPanes(const NDynamicArray<GelPane*>& panes)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        panes[i]->UnselectAllObjects();
}
