#pragma once

#include "base/QColor.h"
#include "view/NView.h"

class NGridCell;
class NPlotterAxe;
class NSelectionRequest;

/// The plot area of 2D plots: up to three axes (owned child views placed around it), the value
/// to pixel mapping through them, its background and optional dotted grid lines at the ticks.
/// It is normally the content of a grid cell. User-interface thread only.
class NPlotterPane : public NView
{
public:
    using RuntimeClass = TRuntimeClass<NPlotterPane, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Makes an axis of pane.
    using AxisFactory = NPlotterAxe* (*)(NPlotterPane* pane);

    /// Grid colours: dots and the gaps between them.
    static constexpr QColor kGridDotColor{205, 205, 205, 0};
    static constexpr QColor kGridGapColor{225, 225, 225, 0};
    /// Colour-table entry of the background.
    static constexpr int kBackgroundEntry = 12;

    /// firstHorizontal (inverted when vertical mass spectra are preferred) decides whether the
    /// first axis comes from first and the second from second, or the reverse. With host, the
    /// pane becomes its content.
    NPlotterPane(NGridCell* host, AxisFactory first, AxisFactory second, bool firstHorizontal);
    /// First axis horizontal, and a third axis.
    NPlotterPane(NGridCell* host, AxisFactory first, AxisFactory second, AxisFactory third);
    /// Deletes the axes.
    ~NPlotterPane() override;

    [[nodiscard]] static NPlotterAxe* NewHorizontalAxis(NPlotterPane* pane);
    [[nodiscard]] static NPlotterAxe* NewVerticalAxis(NPlotterPane* pane);
    [[nodiscard]] static NPlotterAxe* NewFarVerticalAxis(NPlotterPane* pane);

    /// The parent's size, less what the host's middle preferred extents exceed it by.
    void FitToParent();
    void SetLeftRoom(int room);
    void SetTopRoom(int room);
    /// New default axes in exchanged directions where there were axes.
    void ExchangeAxes();
    /// The rectangle inside the rooms (own coordinates).
    [[nodiscard]] QRect GetPlotArea() const;
    virtual void DrawGrid(QDrawContext& context, const QRect& plotArea);
    /// x from the first axis, y from the second; -32000 for a missing axis.
    [[nodiscard]] QPoint ValueToPoint(double x, double y) const;
    /// 0 for a missing axis.
    void PointToValue(int x, int y, double& xValue, double& yValue) const;

    /// Nothing to plot: true in the base.
    [[nodiscard]] virtual bool IsEmpty() const;
    /// The plot's selection from a request, and into one; false in the base.
    virtual bool SelectFromRequest(NSelectionRequest& request);
    virtual bool FillRequestFromSelection(NSelectionRequest& request);

    void GetChildren(RBaseArray& children) const override;
    void RemoveChild(NVisualObject* child) override;
    /// False: the axes lie outside the pane's rectangle.
    [[nodiscard]] bool ClipsChildren() const override;
    /// The plot area in the background colour, then the grid when on.
    void Draw(QDrawContext& context, const QRect& rect) override;
    [[nodiscard]] QColor GetBackgroundColor() const override;
    void SetBackgroundColor(const QColor& color) override;

    [[nodiscard]] NPlotterAxe* GetFirstAxis() const { return m_axes[0]; }
    [[nodiscard]] NPlotterAxe* GetSecondAxis() const { return m_axes[1]; }
    [[nodiscard]] NPlotterAxe* GetThirdAxis() const { return m_axes[2]; }
    [[nodiscard]] bool IsFirstAxisHorizontal() const { return m_firstHorizontal; }
    [[nodiscard]] NGridCell* GetHost() const { return m_host; }
    [[nodiscard]] int GetLeftRoom() const { return m_leftRoom; }
    [[nodiscard]] int GetTopRoom() const { return m_topRoom; }
    void SetGridShown(bool shown) { m_grid = shown; }

private:
    void UpdateChildren();

    NPlotterAxe* m_axes[3] = {}; // owned; any may be null
    NVisualObject* m_children[3] = {}; // the existing axes, third first
    int m_childCount = 0;
    NGridCell* m_host; // not owned
    QColor m_background;
    int m_leftRoom = 0;
    int m_topRoom = 0;
    bool m_firstHorizontal;
    bool m_grid = false;
};
