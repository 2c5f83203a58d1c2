#pragma once

#include "base/NDynamicArray.h"
#include "base/QColor.h"

class Gel;
class SheetsManager;

/// What the pages of the Options dialog refresh after they wrote a changed preference: the
/// image area, its sheets and stacks, the MS-Run panes and the report and plot windows.
/// User-interface thread only.
class OptionsRefresh
{
public:
    virtual ~OptionsRefresh() = default;

    /// The current sheet's view laid out again and the image area repainted; nothing without a
    /// current sheet.
    virtual void RelayoutCurrentSheet() = 0;
    /// Every image stack of every sheet laid out again.
    virtual void RelayoutAllStacks() = 0;
    /// Every MS-Run pane of every sheet takes the orientation and redraws.
    virtual void SetPaneOrientation(bool axisInverted) = 0;
    /// Every open spectrum or chromatogram plot window takes the orientation.
    virtual void SetPlotWindowsOrientation(bool axisInverted) = 0;
    virtual void InvalidateImageArea() = 0;
    /// Whether the image area shows its grid lines (their labels use the coordinate unit).
    [[nodiscard]] virtual bool GridLinesShown() const = 0;
    /// Every sheet's dual-colour display applied again with its own state; a sheet whose
    /// dual-colour display is off is also invalidated.
    virtual void ReapplyDualColor() = 0;
    /// Every plot report of every sheet: with backgroundChanged it takes background, else its
    /// plot grid is invalidated.
    virtual void RefreshPlotReports(bool backgroundChanged, const QColor& background) = 0;
    /// Every report window of every sheet asked to refresh.
    virtual void RefreshAllReports() = 0;
    /// Every annotation report and MS-Run table report of every sheet asked to refresh.
    virtual void RefreshAnnotationReports() = 0;
    /// The MS-Runs shown in the panes of every sheet, each once.
    virtual void GetOpenRuns(NDynamicArray<Gel*>& out) const = 0;
    /// Every MS-Run shown in a pane of any sheet recomputes the measures of its peaks.
    virtual void RecomputePeakMeasures() = 0;
};

/// The refresh of the program's image area (null manager: nothing to refresh). Report and plot
/// windows are found through the sheets' window lists; the program makes none of these kinds
/// yet, so those walks find nothing.
class SheetsOptionsRefresh : public OptionsRefresh
{
public:
    explicit SheetsOptionsRefresh(SheetsManager* manager) : m_manager(manager) {}

    void RelayoutCurrentSheet() override;
    void RelayoutAllStacks() override;
    void SetPaneOrientation(bool axisInverted) override;
    void SetPlotWindowsOrientation(bool axisInverted) override;
    void InvalidateImageArea() override;
    [[nodiscard]] bool GridLinesShown() const override;
    void ReapplyDualColor() override;
    void RefreshPlotReports(bool backgroundChanged, const QColor& background) override;
    void RefreshAllReports() override;
    void RecomputePeakMeasures() override;
    void RefreshAnnotationReports() override;
    void GetOpenRuns(NDynamicArray<Gel*>& out) const override;

private:
    SheetsManager* m_manager; // not owned; may be null
};
