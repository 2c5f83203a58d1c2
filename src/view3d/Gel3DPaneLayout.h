#pragma once

#include "base/QRect.h"

#include <vector>

class Gel3DPane;
class RenderImage3D;

/// Where the runs of the 3D pane lie side by side: the cells of a grid that follows the sheet's
/// stacks, one cell per run.
class Gel3DPaneLayout
{
public:
    /// Lays out the pane's runs for its current size.
    void Compute(const Gel3DPane& pane);
    /// The lines between the cells, in black over the whole pane (scene context current).
    void DrawSeparators(RenderImage3D& scene) const;

    /// The width of the vertical and of the horizontal separator lines.
    [[nodiscard]] int GetVerticalLineWidth() const;
    [[nodiscard]] int GetHorizontalLineWidth() const;

    int groups = 0;
    bool transposed = false;
    int columns = 0;
    int rows = 0;
    int width = 0; // of the pane
    int height = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    std::vector<QRect> cells; // one per run; empty for a run whose pane is gone
};
