#pragma once

#include "base/NDynamicArray.h"
#include "reports/PaneWithGrid.h"
#include "reports/PlotReport.h"
#include "view/NGridPane.h"

#include <memory>
#include <vector>

class RatioHistogramData;
class RatioHistoPlotter;
class SpotsManager;
template <class T> class ReportModificationListener;

/// The grid of the ratio histograms: one cell per compared MS-Run; it owns their data.
class RatioHistoGrid : public NGridPane
{
public:
    using RuntimeClass = TRuntimeClass<RatioHistoGrid, NGridPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    RatioHistoGrid(NBaseView* parent, NGridPageControl* pageControl);
    ~RatioHistoGrid() override;

    /// The cells, then the data.
    void DeleteAllCells() override;
    /// Takes data (owned with its elements).
    void SetData(std::vector<std::unique_ptr<RatioHistogramData>> data);
    [[nodiscard]] const std::vector<std::unique_ptr<RatioHistogramData>>& GetData() const
    {
        return m_data;
    }

private:
    std::vector<std::unique_ptr<RatioHistogramData>> m_data;
};

class RatioHistogramReport;

/// The root pane of a ratio histogram report: one cell at a time; Up and Down step the current
/// point; "Nothing to draw" where the shown cell has no bin.
class RatioHistoPane : public PaneWithGrid
{
public:
    explicit RatioHistoPane(RatioHistogramReport& report);

    [[nodiscard]] RatioHistoGrid* GetHistoGrid() const;
    /// The grid's cells go, it takes data and makes one cell per element.
    void SetData(std::vector<std::unique_ptr<RatioHistogramData>> data);
    [[nodiscard]] RatioHistoPlotter* GetCurrentPlotter() const;
    /// "Nothing to draw" and what follows it when the shown cell has no bin; empty otherwise.
    [[nodiscard]] NString GetEmptyText() const;

    bool OnKeyDown(int key) override;
    void Draw(QDrawContext& context, const QRect& rect) override;

private:
    RatioHistogramReport& m_report;
};

/// The ratio histograms of a sheet: every MS-Run but the reference of its match set, one per
/// page, against that reference. User-interface thread only.
class RatioHistogramReport : public PlotReport
{
public:
    using RuntimeClass = TRuntimeClass<RatioHistogramReport, PlotReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10040;
    static constexpr int kBackgroundEntry = 64;

    RatioHistogramReport(Sheet* sheet, const NBaseString& title);
    ~RatioHistogramReport() override;

    void GetReportObjects(bool selectedOnly, GelObjects& out) override;
    /// The pairs of all cells.
    [[nodiscard]] int GetItemCount() override;
    [[nodiscard]] int GetAnalysisKind() const override;
    bool GetCurrentObjects(GelObjects& out) override;
    /// One histogram per MS-Run of the sheet that is not its match set's reference.
    void Rebuild() override;
    void GoToSelection(bool previous) override;
    [[nodiscard]] PaneWithGrid* GetPane() const override;

    [[nodiscard]] virtual std::unique_ptr<RatioHistogramData> CreateHistogramData() = 0;
    [[nodiscard]] virtual int GetMeasureIndex() const = 0;
    virtual void SetMeasureIndex(int index) = 0;
    [[nodiscard]] virtual NString GetMeasureName() const = 0;

    [[nodiscard]] RatioHistoPane& GetHistoPane() const { return *m_pane; }

private:
    RatioHistoPane* m_pane = nullptr; // owned by the window as its root pane
    std::vector<std::unique_ptr<ReportModificationListener<SpotsManager>>> m_listeners;
};

/// The "Ratio Histogram" report over the peaks' measures "Max Intensity", "Max Volume" and
/// "Max Area"; the chosen measure is shared by every such report while the program runs.
class SpotHistogramReport : public RatioHistogramReport
{
public:
    using RuntimeClass = TRuntimeClass<SpotHistogramReport, RatioHistogramReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kTitle[] = "Ratio Histogram";
    static constexpr int kMeasureCommand = 39008;
    /// 44000 "Max Intensity", 44001 "Max Volume", 44002 "Max Area".
    static constexpr int kFirstMeasureCommand = 44000;

    SpotHistogramReport(Sheet* sheet, const NBaseString& title);

    /// 44000 ... 44002 choose the measure (also in an empty report); others go to the plot
    /// report.
    bool DoCommand(QMessage& message) override;
    [[nodiscard]] std::unique_ptr<RatioHistogramData> CreateHistogramData() override;
    [[nodiscard]] int GetMeasureIndex() const override;
    void SetMeasureIndex(int index) override;
    [[nodiscard]] NString GetMeasureName() const override;

    /// Checks the measure's entry, stores it program-wide and gives it to every plotter.
    void SetMeasure(int index);
};

/// Command 40559: the current sheet's most recent ratio histogram report, or a new one, docked
/// and shown; null without a current sheet.
SpotHistogramReport* OpenRatioHistogramReport();
/// A new "Ratio Histogram" report of sheet with empty data and the program-wide measure.
SpotHistogramReport* CreateRatioHistogramReport(Sheet* sheet);
