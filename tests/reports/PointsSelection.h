#pragma once

#include "ScriptedCapture.h"
#include "reports/PointsPlotterPane.h"
#include "view/NMouseEvent.h"
#include "view/NSelectableObjectsContainer.h"

#include <utility>

/// The pointer on a point plot: a band pressed at its top left corner and released beyond its
/// bottom right, then a click in that corner. Answers the selected points after each, and
/// whether both presses were taken.
inline std::pair<int, int> BandThenClickInTheCorner(PointsPlotterPane& plot, bool& taken)
{
    const auto selected = [&]
    {
        NDynamicArray<int> keys;
        plot.GetPoints().GetSelectedKeys(keys, false);
        return keys.GetCount();
    };
    const QRect window = plot.GetRect();
    const QRect screen = plot.MapRectToScreen(plot.GetLocalBounds());
    const NMouseEvent press(QPoint(window.left, window.top), 0, &plot, NMouseEvent::kLeft, false);
    ScriptedCapture pointer;
    pointer.current = {QPoint(screen.left, screen.top), true, 0};
    pointer.MoveTo(QPoint(screen.right + 40, screen.bottom + 40));
    pointer.Release();
    taken = plot.OnMouseDown(press);
    const int afterBand = selected();
    pointer.steps.clear();
    pointer.current = {QPoint(screen.left, screen.top), true, 0};
    pointer.Release();
    taken = plot.OnMouseDown(press) && taken && pointer.runs == 2;
    return {afterBand, selected()};
}
