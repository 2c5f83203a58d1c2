/*
 * Gives a source pane's selection box to a pane: the source takes it as it is, while another pane
 * gets the rectangle spanned by the two mapped corners. Only these two corners are mapped, so the
 * result stays an upright rectangle even where a warp bends the image between them.
 */
#include "display/CreateBoxCmd.h"

#include "display/GelPane.h"
#include "display/WarpingManager.h"

CreateBoxCmd::CreateBoxCmd(GelPane& sourcePane, const QRect& box, const QPoint& anchor)
    : BaseAlignCmd(sourcePane), m_box(box), m_anchor(anchor)
{
}

void CreateBoxCmd::Apply(GelPane& pane)
{
    if (&pane == &GetSourcePane())
    {
        pane.SetSelectionBox(m_box, m_anchor);
        return;
    }
    QPoint topLeft = MapPoint(QPoint(m_box.left, m_box.top), nullptr);
    QPoint bottomRight = MapPoint(QPoint(m_box.right, m_box.bottom), nullptr);
    // The corners are on the display reference's grid: back onto the pane's own image.
    if (const WarpingManager* warp = pane.GetWarp();
        warp != nullptr && pane.IsAlignedToReference())
    {
        topLeft = warp->ReferenceToImage(topLeft);
        bottomRight = warp->ReferenceToImage(bottomRight);
    }
    QRect box;
    box.SetFromPoints(topLeft, bottomRight);
    pane.SetSelectionBox(box, m_anchor);
}
