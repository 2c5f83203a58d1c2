/*
 * Rubber-bands a zone from the press point to the pointer and shows its extent in model units.
 * Track sets m_zone before drawing it; Erase draws the same rectangle again, which under the XOR
 * pen removes it. So m_zone must not change between a draw and its erase.
 */
#include "display/MagnifyZoneSelectionMouseTask.h"

#include "display/GelPane.h"
#include "view/QDrawContext.h"

MagnifyZoneSelectionMouseTask::MagnifyZoneSelectionMouseTask(GelPane& pane)
    : QMouseTrack(&pane, true, kHoldPeriod), m_pane(pane)
{
}

bool MagnifyZoneSelectionMouseTask::IsLarge() const
{
    const QPoint size = m_zone.GetSize();
    // A size of (5, 5) is still a click; (6, 0) is a zone.
    return size.x > kClickExtent || size.y > kClickExtent;
}

void MagnifyZoneSelectionMouseTask::Begin(const QPoint& /*pressPoint*/)
{
    m_zone = kEmptyRect;
}

void MagnifyZoneSelectionMouseTask::End()
{
    GelPane::ClearDeltaStatus();
}

void MagnifyZoneSelectionMouseTask::Track(const QPoint& point)
{
    m_zone.SetFromPoints(GetPressPoint(), point);
    m_pane.ShowDelta(m_pane.ViewToModelRect(m_zone));
    DrawOutline();
}

void MagnifyZoneSelectionMouseTask::Erase()
{
    DrawOutline();
}

void MagnifyZoneSelectionMouseTask::DrawOutline()
{
    QDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return;
    context->SetXorPen(kOutlineColor, 1);
    context->DrawRectangle(m_zone);
}
