/*
 * Converts between a pane's zoom and offset and a bar whose two ends are fractions of the image
 * extent. UpdateFromPane carries the pane's state to the bar, and OnRangeChanged carries a
 * committed range back to the pane and then to its followers. Both take their numbers from
 * ReadAxis and give up when it returns false, since they divide by what it delivers.
 */
#include "display/ScrollImageRangeControlContainer.h"

#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPane.h"
#include "display/ZoomGelParam.h"
#include "msrun/Gel.h"

#include <cmath>

ScrollImageRangeControlContainer::ScrollImageRangeControlContainer(NBaseView& cell,
                                                                   GelPane* pane, bool horizontal)
    : m_pane(pane), m_horizontal(horizontal)
{
    if (horizontal)
        m_control = std::make_unique<HorizontalRangeRectControl>(&cell, QPoint(0, 0),
                                                                 cell.GetSize(), this);
    else
        m_control =
            std::make_unique<VerticalRangeRectControl>(&cell, QPoint(0, 0), cell.GetSize(), this);
}

ScrollImageRangeControlContainer::~ScrollImageRangeControlContainer() = default;

bool ScrollImageRangeControlContainer::ReadAxis(double& n, double& zoom, double& offset,
                                                double& view) const
{
    if (m_pane == nullptr)
        return false;
    const QRect image = m_pane->GetGel().GetImageRect();
    // An empty image counts as extent 0, which makes the final test return false.
    const int w = image.IsEmpty() ? 0 : image.GetSize().x;
    const int h = image.IsEmpty() ? 0 : image.GetSize().y;
    // With exchanged axes the horizontal bar refers to the image's height.
    const bool alongWidth = m_horizontal != m_pane->IsAxisInverted();
    n = alongWidth ? w : h;
    zoom = m_horizontal ? m_pane->GetPaneZoom().x : m_pane->GetPaneZoom().y;
    offset = m_horizontal ? m_pane->GetOffset().x : m_pane->GetOffset().y;
    const NBaseView* clip = m_pane->GetParentView();
    const QPoint size = clip != nullptr ? clip->GetSize() : QPoint(0, 0);
    view = m_horizontal ? size.x : size.y;
    // An empty image or a zoom that is no scale leaves nothing to show as a fraction.
    return n > 0.0 && std::isfinite(zoom) && zoom > 0.0;
}

void ScrollImageRangeControlContainer::UpdateFromPane()
{
    double n = 0.0;
    double zoom = 0.0;
    double offset = 0.0;
    double view = 0.0;
    if (!ReadAxis(n, zoom, offset, view))
        return;
    // The offset is where the image's origin lies in the view, so it is negative once scrolled.
    // With n 1000, zoom 2, offset -200 and view 500, the bar runs from 200 / 2000 = 0.1 to 0.1 +
    // 500 / 2000 = 0.35.
    const double start = -offset / (n * zoom);
    const double end = start + view / (n * zoom);
    if (m_control->SetRange(start, end))
        m_control->Invalidate();
}

void ScrollImageRangeControlContainer::OnRangeChanged(int phase, int keys)
{
    if (phase != kCommitted)
    {
        m_control->RedrawNow();
        return;
    }
    double n = 0.0;
    double zoom = 0.0;
    double offset = 0.0;
    double view = 0.0;
    // A view without extent would give a zoom of zero, so the pane is left as it is and only the
    // bar is redrawn.
    if (!ReadAxis(n, zoom, offset, view) || view <= 0.0)
    {
        m_control->RedrawNow();
        return;
    }
    double s = 0.0;
    double e = 0.0;
    m_control->GetRange(s, e);
    // The bar never shows less than one image pixel: a shorter one grows about its centre.
    if ((e - s) * n < 1.0)
    {
        // With n 100, a bar from 0.500 to 0.504 covers 0.4 pixel; about the centre 0.502 it
        // becomes 0.497 to 0.507, exactly one pixel.
        const double c = (s + e) / 2.0;
        s = c - 0.5 / n;
        e = c + 0.5 / n;
    }
    NCmd* command = NCommandManager::Instance().FindCommand(kZoomImageCommand);
    const NCommandManager::Record record(command);
    // Pushed before SetZoomAndOffset, while the pane still has the zoom and offset to return to.
    m_pane->GetUndoList().Push(GelMoveZoomUndo::Create(command));
    // The inverse of UpdateFromPane: 0.1 to 0.35 of 1000 pixels in a view of 500 gives zoom 500 /
    // 250 = 2 and offset -(0.1 * 2 * 1000) = -200.
    const double newZoom = view / ((e - s) * n);
    const int newOffset = int(-(s * newZoom * n));
    ZoomScale z = m_pane->GetPaneZoom();
    QPoint o = m_pane->GetOffset();
    if (m_horizontal)
    {
        z.x = float(newZoom);
        o.x = newOffset;
    }
    else
    {
        z.y = float(newZoom);
        o.y = newOffset;
    }
    m_pane->SetZoomAndOffset(z, o);
    // Recorded as the image point at the clipping pane's centre, shown there at the new zoom.
    const NBaseView* clip = m_pane->GetParentView();
    const QPoint centre = clip != nullptr ? clip->GetRectIn(clip).GetCenter() : QPoint(0, 0);
    // floor keeps points left of or above the image's origin in their own pixel: -0.5 becomes -1,
    // where a plain cast would give 0.
    const QPoint inPane(int(std::floor((centre.x - o.x) / double(z.x))),
                        int(std::floor((centre.y - o.y) / double(z.y))));
    const QPoint imagePoint = m_pane->IsAxisInverted() ? QPoint(inPane.y, inPane.x) : inPane;
    ZoomGelParam::Record(imagePoint, centre, z.x, z.y);
    NDynamicArray<GelPane*> followers;
    m_pane->GetFollowers(followers, keys, false);
    NDynamicArray<GelPaneMS*> linked;
    for (int i = followers.GetCount() - 1; i >= 0; --i)
        followers[i]->GetUndoList().Push(GelMoveZoomUndo::Create(command));
    for (GelPane* follower : followers)
        (void)linked.Add(follower);
    // By now each follower has its undo entry, made before the linked panes are handed on.
    if (linked.GetCount() > 0)
        m_pane->AddLinkedPanes(linked);
    m_control->RedrawNow();
}
