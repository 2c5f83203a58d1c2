/*
 * Stretches a rubber band over the pane in image pixels. Begin fixes the pressed pixel, Track
 * spans, clips and draws the band, and Erase repeats the XOR outline to remove it. A band that is
 * too small becomes empty and is neither drawn nor erased, which keeps the XOR strokes paired. The
 * last band stays readable after End.
 */
#include "display/SelectionBoxMouseTask.h"

#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "view/QDrawContext.h"

SelectionBoxMouseTask::SelectionBoxMouseTask(GelPane& pane, const QRect& start,
                                             const QPoint& minimumSize)
    : QMouseTrack(&pane, true, kHoldPeriod), m_pane(pane), m_box(start),
      m_minimumSize(minimumSize)
{
    const Margins margins{kScrollMargin, kScrollMargin, kScrollMargin, kScrollMargin};
    SetProportionalAutoScroll(QPoint(kScrollStep, kScrollStep), kScrollPeriod, margins);
}

void SelectionBoxMouseTask::Begin(const QPoint& pressPoint)
{
    m_pressImage = m_pane.ViewToModelPoint(pressPoint);
    // Snaps the band to the image's pixels.
    SetPressPoint(m_pane.ModelToViewPoint(m_pressImage));
    m_box = kEmptyRect;
}

void SelectionBoxMouseTask::Track(const QPoint& point)
{
    m_box.SetFromPoints(m_pressImage, m_pane.ViewToModelPoint(point));
    // The extent is shown before the clip, so it follows the pointer beyond the image.
    m_pane.ShowDelta(m_box);
    m_box = m_box.Intersected(m_pane.GetGel().GetImageRect());
    const QPoint size = m_pane.ModelToViewRect(m_box).GetSize();
    // Both sides must fall short: with a minimum of 5 by 5, a band of 40 by 2 stays.
    if (m_box.IsEmpty() || (size.x < m_minimumSize.x && size.y < m_minimumSize.y))
    {
        m_box = kEmptyRect;
        return;
    }
    m_drawn = true;
    DrawOutline();
}

void SelectionBoxMouseTask::Erase()
{
    if (!m_box.IsEmpty())
        DrawOutline();
}

void SelectionBoxMouseTask::End()
{
    GelPane::ClearDeltaStatus();
    if (m_drawn)
        m_pane.Invalidate();
}

void SelectionBoxMouseTask::DrawOutline()
{
    QDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return;
    const QRect shown = m_box.Intersected(m_pane.GetSpotOverlays().GetVisibleImageRect());
    if (shown.IsEmpty())
        return;
    const QRect view = m_pane.ModelToViewRect(shown);
    context->SetXorPen(kOutlineColor, 1);
    if (view.left == view.right || view.top == view.bottom)
        context->DrawLine(QPoint(view.left, view.top), QPoint(view.right, view.bottom));
    else
        context->DrawRectangle(view);
}
