#pragma once

#include "base/QColor.h"
#include "reports/BasePlotReport.h"

#include <memory>

class PagesCtrlContainer;
class PaneWithGrid;

/// A report made of a grid of plot cells (PaneWithGrid), printed page by page, following the
/// sheet's selection and current objects through the cells' contents, with an optional page
/// browser in its tool bar.
class PlotReport : public BasePlotReport
{
public:
    using RuntimeClass = TRuntimeClass<PlotReport, BasePlotReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Size 300 x 250; the placeholder 1200 follows the four window sides.
    PlotReport(Sheet* sheet, const NBaseString& title, bool withPageBrowser,
               const QWindowResource& resource);
    /// Deletes the page browser first.
    ~PlotReport() override;

    /// Every command of an empty report shows the empty-report message; 39004 prints page by
    /// page; others go to the pane, then to the report window.
    bool DoCommand(QMessage& message) override;
    void UpdateCommand(QMenuBar& menuBar) override;
    /// ShowCellOfObjects in select mode.
    bool FollowSheetSelection(GelObjects& objects) override;
    /// True at once while a refresh is queued; otherwise ShowCellOfObjects in current mode.
    bool FollowCurrentObjects(GelObjects& objects) override;
    /// The objects of the items the cells' contents have selected.
    void GetReportObjects(bool selectedOnly, GelObjects& out) override;
    /// No cell.
    [[nodiscard]] bool IsEmpty() override;
    /// The number of cells.
    [[nodiscard]] int GetItemCount() override;
    /// Shows the selected cell (any cell when none is selected) nearest to the current page;
    /// the lower index on a tie.
    void ShowSelection(bool flag) override;
    /// The pane's grid.
    [[nodiscard]] NBaseView* GetPlotView() override;

    [[nodiscard]] virtual PaneWithGrid* GetPane() const = 0;
    /// The pane's background (hides the window's own), then ApplyBackgroundToCells.
    virtual void SetBackgroundColor(const QColor& color);
    /// Every cell takes the pane's background, the last first; the window is refreshed.
    virtual void ApplyBackgroundToCells();

    /// Asks each non-empty cell's content to select (or make current) its items of objects and
    /// shows one cell (see the source for grids of several cells per page); true when any
    /// content answered.
    bool ShowCellOfObjects(GelObjects& objects, bool currentMode);

    /// Null when the report was made without one.
    [[nodiscard]] PagesCtrlContainer* GetPageBrowser() const { return m_pageBrowser.get(); }

protected:
    /// The browser's text and slider into the tool bar, once the subclass built its bar.
    void AddPageBrowserToToolBar();

private:
    /// 39004: pages of the print dialog's range, the header on the first printed page only,
    /// then back to the page shown before.
    void PrintPages();

    std::unique_ptr<PagesCtrlContainer> m_pageBrowser;
};
