#pragma once

#include "base/NDynamicArray.h"
#include "base/QPoint.h"
#include "view/QMouseTrack.h"

#include <vector>

class GelPane;
class NGridPane;
class NView;

/// Drags an MS-Run pane and the panes that follow it: the views move with the pointer while
/// the button is down, drawn at once from their pixmaps; the release invalidates them. While
/// the pointer rests with Ctrl and F down, it swaps the pane's cell with its neighbour in the
/// stack, once the program's last cell move was made in that stack. Task coordinates are those
/// of the stack. User-interface thread only.
class ScrollingMouseTask : public QMouseTrack
{
public:
    /// The virtual-key code of the page-flip key.
    static constexpr int kFlipKey = 70;
    static constexpr double kHoldPeriod = 0.25;

    /// The panes that move: pane's followers for the modifier keys down now, then pane itself.
    /// stack (not owned, outlives the task) is the view of the task, the pane's stack or its
    /// parent outside one.
    ScrollingMouseTask(GelPane& pane, NView* stack);

    /// Whether some Track moved the panes.
    [[nodiscard]] bool HasMoved() const { return m_moved; }

protected:
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;
    void Hold(const QPoint& point) override;

private:
    /// The grid of cells in which the pressed pane's cell lies, and the cell's index; false
    /// outside a grid.
    bool FindCell(NGridPane*& grid, int& index) const;

    GelPane& m_pane;
    NDynamicArray<GelPane*> m_panes;   // not owned; the pressed pane last
    std::vector<QPoint> m_positions;   // within each pane's parent, as at Begin
    bool m_moved = false;
    bool m_flipped = false;
    int m_flipFrom = 0; // the last flip's cell move
    int m_flipTo = 0;
};
