#pragma once

#include "base/QColor.h"

#include <array>
#include <memory>
#include <vector>

class Data1d;
class Data1dPlotReport;
class Gel;
class OverlayAnnotation;

/// The curves of one plot window, in display order, with their units and the palette that
/// colours each new curve.
class Data1dManager
{
public:
    static constexpr int kIntensityUnit = 11;
    static constexpr std::array<QColor, 9> kPalette = {
        QColor(0, 0, 255),   QColor(0, 128, 0),   QColor(128, 64, 0),
        QColor(255, 0, 255), QColor(255, 128, 0), QColor(128, 128, 255),
        QColor(0, 255, 255), QColor(128, 255, 0), QColor(192, 192, 0)};

    Data1dManager(int kind, Data1dPlotReport* report, int abscissaUnit, int ordinateUnit,
                  int mergedUnit);
    Data1dManager(const Data1dManager&) = delete;
    Data1dManager& operator=(const Data1dManager&) = delete;
    virtual ~Data1dManager();

    void CopyFrom(const Data1dManager& other, bool withReport, bool withCurves);
    /// Deletes every curve.
    void Clear();
    void AddCurve(std::unique_ptr<Data1d> curve);
    /// Makes the overlay's annotation a plot object (a "Plot1d" label "0" unless it has one)
    /// and adds its curve in the next palette colour; function may be asked for.
    Data1d& AddCurveForOverlay(OverlayAnnotation& object, int function);
    /// The units of msRun's axes by the kind and the "AxisInverted" preference (all 0 without
    /// an MS-Run).
    void SetUnitsFromMSRun(const Gel* msRun);

    void SelectAllPeaks(bool on);
    void SelectAllAnnotations(bool on);
    /// Deletes what the plot shows selected: every other annotation selected in the selected
    /// panes of the current sheet is unselected, then "Delete Labels" (40084) runs there.
    void DeleteSelectedAnnotations();

    [[nodiscard]] int CountCurves(bool visibleOnly) const;
    [[nodiscard]] bool IsEmpty(bool visibleOnly) const { return CountCurves(visibleOnly) < 1; }
    /// The smallest step of the curves, never above 1.
    [[nodiscard]] double GetMinimumStep() const;
    void GetFullRange(double& low, double& high) const;

    [[nodiscard]] int GetCount() const { return int(m_curves.size()); }
    [[nodiscard]] Data1d& GetCurve(int index) const { return *m_curves[std::size_t(index)]; }
    /// Deletes the curve at index.
    void RemoveCurve(int index);
    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] int GetAbscissaUnit() const { return m_abscissaUnit; }
    [[nodiscard]] int GetOrdinateUnit() const { return m_ordinateUnit; }
    [[nodiscard]] int GetMergedUnit() const { return m_mergedUnit; }
    [[nodiscard]] int GetAddedCount() const { return m_addedCount; }
    /// The palette colour of the next curve continues from count.
    void SetAddedCount(int count) { m_addedCount = count; }
    [[nodiscard]] bool IsModified() const { return m_modified != 0; }
    void ClearModified() { m_modified = 0; }
    /// The layers are rebuilt at the next interval.
    void SetModified() { m_modified = 1; }
    [[nodiscard]] Data1dPlotReport* GetReport() const { return m_report; }
    void SetReport(Data1dPlotReport* report) { m_report = report; }

private:
    std::vector<std::unique_ptr<Data1d>> m_curves;
    Data1dPlotReport* m_report;
    int m_abscissaUnit;
    int m_ordinateUnit;
    int m_mergedUnit;
    unsigned char m_kind;
    int m_addedCount = 0;
    unsigned char m_modified = 1;
};
