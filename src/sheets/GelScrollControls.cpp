/*
 * Adapts the range controls to the part interface that a grid cell holds. Once the factory is
 * installed as the maker, a cell gets one part per kind from it, places the part's view and runs
 * its update at every move. A bar forwards that update to its container; the corner keeps the
 * empty one of the base.
 */
#include "sheets/GelScrollControls.h"

#include "display/ScrollImageRangeControlContainer.h"
#include "display/ViewFullImageRangeControl.h"

namespace
{
class ScrollBarPart : public GelGridCell::ScrollPart
{
public:
    ScrollBarPart(GelGridCell& cell, GelPane* pane, bool horizontal)
        : m_container(cell, pane, horizontal)
    {
    }
    NView& GetView() override { return m_container.GetControl(); }
    void UpdateFromPane() override { m_container.UpdateFromPane(); }

private:
    ScrollImageRangeControlContainer m_container;
};

class CornerPart : public GelGridCell::ScrollPart
{
public:
    // Both points start at zero, since the cell's own layout places the corner between the bars.
    CornerPart(GelGridCell& cell, GelPane* pane)
        : m_control(&cell, pane, QPoint(0, 0), QPoint(0, 0))
    {
    }
    NView& GetView() override { return m_control; }

private:
    ViewFullImageRangeControl m_control;
};
} // namespace

std::unique_ptr<GelGridCell::ScrollPart>
MakeGelScrollControl(GelGridCell& cell, GelPane* pane, GelGridCell::ScrollControl kind)
{
    switch (kind)
    {
    case GelGridCell::ScrollControl::Horizontal:
        return std::make_unique<ScrollBarPart>(cell, pane, true);
    case GelGridCell::ScrollControl::Vertical:
        return std::make_unique<ScrollBarPart>(cell, pane, false);
    case GelGridCell::ScrollControl::Corner:
        return std::make_unique<CornerPart>(cell, pane);
    }
    // Reached only by a value outside the enumeration; null means no control of that kind.
    return nullptr;
}

void InstallGelScrollControls()
{
    (void)GelGridCell::InstallScrollControlMaker(MakeGelScrollControl);
}
