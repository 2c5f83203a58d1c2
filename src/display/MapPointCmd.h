#pragma once

#include "display/BaseAlignCmd.h"

/// Shows a source image point in every pane where the source pane shows it: the source pane's
/// zoom, the x zoom scaled by the m/z steps per pixel when both MS-Runs' x axes share a unit.
class MapPointCmd : public BaseAlignCmd
{
public:
    /// viewPoint: where sourcePoint stands in the source pane's parent view.
    MapPointCmd(GelPane& sourcePane, const QPoint& sourcePoint, const QPoint& viewPoint);

    void Apply(GelPane& pane) override;

private:
    QPoint m_sourcePoint;
    QPoint m_viewPoint;
};
