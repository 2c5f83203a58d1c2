/*
 * Turns mouse drags in a 3D pane into view changes: one task rotates or translates, the other
 * zooms or changes contrast. Each remembers the last point it acted on, hands the pane the
 * distance from there and asks for a new frame. Begin sets that point, so it has to run before the
 * first Track.
 */
#include "view3d/ContrastZoom3DTask.h"
#include "view3d/TranslateRotate3DTask.h"

#include "view3d/Gel3DPane.h"

#include <cstdlib>

namespace
{
constexpr double kHoldPeriod = 0.25;
QPoint s_lastHold{0, 0}; // one for the whole program
} // namespace

// The tool is read once, here; changing it during a drag does not change what the drag does.
TranslateRotate3DTask::TranslateRotate3DTask(Gel3DPane& pane)
    : QMouseTrack(&pane, false, kHoldPeriod), m_pane(pane),
      m_rotating(pane.GetTool() == Gel3DPane::kRotation)
{
}

void TranslateRotate3DTask::Begin(const QPoint& pressPoint)
{
    m_last = pressPoint;
    m_pane.SetMouseTaskActive(true, GetKeys());
}

void TranslateRotate3DTask::End()
{
    m_last = QPoint(0, 0);
    m_pane.SetMouseTaskActive(false);
}

void TranslateRotate3DTask::Track(const QPoint& point)
{
    if (point == m_last)
        return;
    m_pane.SetMouseTaskActive(true, GetKeys());
    if (m_rotating)
        m_pane.Rotate(point.y - m_last.y, m_last.x - point.x);
    else
        m_pane.Translate(QPoint(m_last.x - point.x, point.y - m_last.y));
    m_pane.RenderFrame();
    m_last = point;
}

ContrastZoom3DTask::ContrastZoom3DTask(Gel3DPane& pane)
    : QMouseTrack(&pane, false, kHoldPeriod), m_pane(pane)
{
}

void ContrastZoom3DTask::Begin(const QPoint& pressPoint)
{
    m_last = pressPoint;
    m_pane.SetMouseTaskActive(true, GetKeys());
}

void ContrastZoom3DTask::End()
{
    m_last = QPoint(0, 0);
    m_pane.SetMouseTaskActive(false);
}

void ContrastZoom3DTask::Track(const QPoint& point)
{
    const int dx = point.x - m_last.x;
    const int dy = m_last.y - point.y;
    // Smaller moves leave m_last alone, so a slow drag adds up until it counts.
    if (std::abs(dx) < 2 && std::abs(dy) < 2)
        return;
    m_pane.SetMouseTaskActive(true, GetKeys());
    // The larger axis wins and a tie goes to contrast: dx 5, dy -3 zooms by 5; dx 3, dy 3 changes
    // contrast by 3.
    if (std::abs(dx) >= 2 && std::abs(dx) > std::abs(dy))
    {
        m_pane.Zoom(dx);
        m_pane.RenderFrame();
    }
    else if (std::abs(dy) >= 2)
    {
        m_pane.ChangeContrast(dy);
        m_pane.RenderFrame();
    }
    m_last = point;
}

void ContrastZoom3DTask::Hold(const QPoint& point)
{
    if (point == s_lastHold)
        m_pane.UpdateCursor();
    s_lastHold = point;
}
