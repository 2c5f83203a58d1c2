#pragma once

#include "base/NString.h"
#include "reports/PaneWithGrid.h"
#include "reports/PlotReport.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"

#include <vector>

class CumulativeHistogramPlotter;
class NColumn;
class NTableControl;
class NTableReport;
class QTableControl;
class QTableColumn;

/// The one cell of a cumulative histogram: the plot with its captions around it and the
/// information line under it.
class CumulativeHistogramCell : public NGridCell
{
public:
    using RuntimeClass = TRuntimeClass<CumulativeHistogramCell, NGridCell>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Where the plot starts in the cell, and what the cell adds to its size.
    static constexpr int kLeft = 2;
    static constexpr int kTop = 17;
    static constexpr int kExtraHeight = 34;
    /// Room under the plot for the value axis's labels.
    static constexpr int kAxisRoom = 18;

    /// Framed, with its plotter.
    CumulativeHistogramCell();

    [[nodiscard]] CumulativeHistogramPlotter* GetPlotter() const;
    /// Draws the line at once (outside a paint), over the previous one; empty: erased.
    void ShowInformation(const NBaseString& text);
    [[nodiscard]] const NString& GetInformation() const { return m_information; }
    /// The line's rectangle (own coordinates) for text, or the last drawn one.
    [[nodiscard]] QRect GetInformationRect() const { return m_informationRect; }

    void Draw(QDrawContext& context, const QRect& rect) override;
    void OnResized() override;
    void GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights) override;
    void PlaceContent(bool framed) override;

private:
    /// The information line into context: the previous rectangle cleared, then the text.
    void DrawInformation(QDrawContext& context);

    NString m_information;
    QRect m_informationRect = kEmptyRect;
};

/// The grid of the single cell; commands go on to its parent.
class CumulativeHistogramGrid : public NGridPane
{
public:
    using RuntimeClass = TRuntimeClass<CumulativeHistogramGrid, NGridPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit CumulativeHistogramGrid(NBaseView* parent);
};

/// The root pane of the report: the grid with its one framed cell.
class CumulativeHistogramPane : public PaneWithGrid
{
public:
    using RuntimeClass = TRuntimeClass<CumulativeHistogramPane, PaneWithGrid>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit CumulativeHistogramPane(NBaseReport& report);

    [[nodiscard]] CumulativeHistogramCell* GetCell() const;
};

/// The "Cumulative Histogram" window of a sheet: the distribution of one numeric column of a
/// table report, following that table's selection and current row. Every table report that
/// showed a column here stays linked until either window closes. User-interface thread only.
class CumulativeHistogramReport : public PlotReport
{
public:
    using RuntimeClass = TRuntimeClass<CumulativeHistogramReport, PlotReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10040;
    static constexpr char kTitle[] = "Cumulative Histogram";
    static constexpr int kMeasureCommand = 39008;
    /// 39130 ... 39133: the display modes 0 ... 3.
    static constexpr int kFirstModeCommand = 39130;
    static constexpr int kMeanCommand = 39134;
    static constexpr int kMedianCommand = 39135;
    static constexpr int kBackgroundEntry = 64;

    CumulativeHistogramReport(Sheet* sheet, const NBaseString& title);
    /// Every linked table report forgets this one.
    ~CumulativeHistogramReport() override;

    /// The current sheet's report, made when there is none, docked and shown; null without a
    /// current sheet.
    static CumulativeHistogramReport* Open();
    /// The header menu's "Show Cumulative Histogram": Open, then SetColumn.
    static void ShowColumnHistogram(QTableControl& table, QTableColumn& column);
    /// Installs ShowColumnHistogram as the table controls' histogram handler.
    static void InstallHistogramHandler();

    /// The plot takes the column of table; the table's report is linked to this one.
    void SetColumn(NTableControl& table, const NColumn& column);
    /// A table report going away (or re-linked elsewhere) is forgotten.
    void Unlink(NTableReport& report);
    [[nodiscard]] const std::vector<NTableReport*>& GetLinkedReports() const { return m_linked; }

    /// 39130 ... 39135; others go to the plot report.
    bool DoCommand(QMessage& message) override;
    /// The table's selection changed: the selected values, then the current value.
    void SelectItems(const NDynamicArray<int>& items) override;
    /// The table's current row changed.
    void FocusItems(const NDynamicArray<int>& items) override;
    /// One cell.
    [[nodiscard]] int GetItemCount() override;
    [[nodiscard]] PaneWithGrid* GetPane() const override;

    /// The shared mode becomes mode (nothing when it is already).
    void SetMode(int mode);
    /// Checks the shared mode's entry; the plot's vertical axes and layout follow.
    void ApplyMode();

    [[nodiscard]] CumulativeHistogramPlotter* GetPlotter() const;
    [[nodiscard]] CumulativeHistogramCell* GetCell() const;

private:
    CumulativeHistogramPane* m_pane = nullptr; // owned by the window as its root pane
    std::vector<NTableReport*> m_linked;       // not owned; each links back here
};
