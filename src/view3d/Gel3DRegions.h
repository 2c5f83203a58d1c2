#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

#include <vector>

/// The MS-Run panes of a sheet as the 3D view chooses its regions from them, by index in the
/// sheet's pane order.
class Gel3DRegionSource
{
public:
    virtual ~Gel3DRegionSource() = default;
    [[nodiscard]] virtual int GetPaneCount() = 0;
    /// The pane of the sheet's display reference; -1 when none.
    [[nodiscard]] virtual int GetReferenceIndex() = 0;
    /// Left out through the visibility dialog.
    [[nodiscard]] virtual bool IsHidden(int pane) = 0;
    /// The pane still waits for its display frame.
    [[nodiscard]] virtual bool IsFramePending(int pane) = 0;
    /// The pane's region changes reach the view from now on.
    virtual void ListenToRegion(int pane) = 0;
    /// A proper selection box (more than one point) in MS-Run image coordinates.
    [[nodiscard]] virtual bool GetSelectionBox(int pane, QRect& out) = 0;
    /// The bounds of the selected peaks of the pane's MS-Run in the panes that show it.
    virtual void GetSelectedPeakBounds(int pane, std::vector<QRect>& out) = 0;
    /// Through the alignment, from the pane's MS-Run to the reference's and back; a coordinate
    /// without image is -32000.
    [[nodiscard]] virtual QPoint MapToReference(int pane, const QPoint& point) = 0;
    [[nodiscard]] virtual QPoint MapFromReference(int pane, const QPoint& point) = 0;
    [[nodiscard]] virtual QRect GetReferenceImageRect() = 0;
    /// From the pane's MS-Run image into the pane's view.
    [[nodiscard]] virtual QRect GelToPaneRect(int pane, const QRect& rect) = 0;
};

/// One region to show: a pane and an inclusive rectangle of its MS-Run image.
struct Gel3DRegion
{
    int pane;
    QRect rect;
};

/// The regions of the Region mode (regionMode) or of the Peaks mode; false, out empty, while a
/// pane waits for its frame. The Region mode listens to every pane's region.
[[nodiscard]] bool CollectGel3DRegions(Gel3DRegionSource& source, bool regionMode,
                                       std::vector<Gel3DRegion>& out);
