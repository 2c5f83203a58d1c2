#pragma once

#include "view/NGridCell.h"

class Data1dPlotPlotter;
class Data1dPlotReport;

/// The cell of a 1D plot: it frames the plotter and paints what lies around it (the rooms of
/// the markers and labels included) and the axes' unit names.
class Data1dPlotCell : public NGridCell
{
public:
    using RuntimeClass = TRuntimeClass<Data1dPlotCell, NGridCell>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Key 0, with its plotter.
    explicit Data1dPlotCell(Data1dPlotReport& report);
    /// The shared read-out forgets a cell that goes.
    ~Data1dPlotCell() override;

    /// The whole cell in its background, then the unit names.
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// The plotter takes the cell's size less the axes' room and lays its axes out.
    void OnResized() override;
    /// The visible size, wider by 5, higher by the plotter's room.
    void GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights) override;
    /// The plotter's full extent (its axes included) starts at the cell's origin.
    void PlaceContent(bool framed) override;
    /// Never the frame of the current cell.
    void Redraw(QDrawContext& context) override;

    /// Erases the last read-out (of any plot cell) and draws text under the plot, shown at
    /// once; an empty text only erases.
    void ShowCursorText(const NBaseString& text);
    /// The rectangle of the read-out on screen, shared by every plot cell; empty when none.
    [[nodiscard]] static const QRect& GetCursorTextRect();

    void SetDataRange(double from, double to);
    [[nodiscard]] Data1dPlotPlotter* GetPlotter() const;
    /// The plotter's rectangle and its axes' (own coordinates).
    [[nodiscard]] QRect GetFullExtent() const;
    /// The boxes of the unit names (own coordinates): along the bottom, and turned at the
    /// left; both empty without curves.
    void GetTitleRects(QRect& across, QRect& down) const;

private:
    /// The axes leave out the labels that would meet a unit name.
    void KeepLabelsOffTitles();
};
