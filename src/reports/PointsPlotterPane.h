#pragma once

#include "base/NDynamicArray.h"
#include "view/NPlotterPane.h"

#include <memory>

class GelObjects;
class NSelectableObjectsContainer;

/// A plotter pane with one layer of selectable points, keyed 0 .. GetPointCount() - 1, whose
/// selection and current point follow the sheet both ways. User-interface thread only.
class PointsPlotterPane : public NPlotterPane
{
public:
    [[nodiscard]] NSelectableObjectsContainer& GetPoints() const { return *m_points; }
    /// Appends the peaks of the points keys to out, with their tags.
    void AppendPointObjects(const NDynamicArray<int>& keys, GelObjects& out) const;

    bool SelectFromRequest(NSelectionRequest& request) override;
    bool FillRequestFromSelection(NSelectionRequest& request) override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    bool OnMouseDown(const NMouseEvent& event) override;

protected:
    /// Points of shape (NSelectableObjectsContainer::kSquare, kCircle) and radius.
    PointsPlotterPane(NGridCell* host, AxisFactory first, AxisFactory second, bool firstHorizontal,
                      int shape, int radius);
    PointsPlotterPane(NGridCell* host, AxisFactory first, AxisFactory second, AxisFactory third,
                      int shape, int radius);
    ~PointsPlotterPane() override;

    [[nodiscard]] virtual int GetPointCount() const = 0;
    /// Where point i goes (own coordinates).
    [[nodiscard]] virtual QPoint GetPointAt(int i) const = 0;
    /// The peaks of the points keys into the empty out.
    virtual void GetPointObjects(const NDynamicArray<int>& keys, GelObjects& out) const = 0;

    /// The points at their pixels, keeping selection and current point.
    void PlacePoints();

private:
    [[nodiscard]] std::unique_ptr<NSelectableObjectsContainer> NewPoints();
    static void OnSelectionChanged(NPlotterPane* pane);
    static void OnCurrentChanged(NPlotterPane* pane, NSelectableObjectsContainer* container);

    int m_shape;
    int m_radius;
    std::unique_ptr<NSelectableObjectsContainer> m_points;
};
