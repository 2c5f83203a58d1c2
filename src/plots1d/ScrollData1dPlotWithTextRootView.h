#pragma once

#include "base/NModificationNotifier.h"
#include "view/RangeControlRootView.h"

#include <memory>

class Data1dPlotReport;
class Gel;
class GelPane;

/// The range bar of a 1D plot window: the whole data-axis extent of the plotted MS-Run and the
/// part of it the plot shows, which the user drags. It keeps the shown interval exactly as it
/// was set; a drag gives the interval of the bar's new fractions.
class ScrollData1dPlotWithTextRootView : public RangeControlRootView
{
public:
    using RuntimeClass = TRuntimeClass<ScrollData1dPlotWithTextRootView, RangeControlRootView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Forgets the followed pane when the pane changes or goes.
    class Listener : public NModificationNotifier::Listener
    {
    public:
        Listener(ScrollData1dPlotWithTextRootView& view, GelPane& pane);
        void OnNotify() override;
        bool Agrees() override { return true; }

    private:
        ScrollData1dPlotWithTextRootView& m_view;
    };

    /// At the report's placeholder (1207 wide, 1208 tall); option goes to the listener part.
    /// Cleared, without a pane.
    ScrollData1dPlotWithTextRootView(Data1dPlotReport& report, int placeholder,
                                     bool horizontalLayout, int option);
    ~ScrollData1dPlotWithTextRootView() override;

    /// The full range becomes the data-axis extent of pane's MS-Run and the bar its visible
    /// part; nothing for a null pane or one without a displayed frame.
    void SetPane(GelPane* pane);
    [[nodiscard]] GelPane* GetFollowedPane() const { return m_pane; }

    /// Shown and active with [low, high] (ordered); a shown interval is kept inside it, a
    /// first one shows all of it.
    void SetFullRange(double low, double high);
    /// Clamped into the full range; the bar follows without an immediate redraw.
    void SetShown(double low, double high);
    /// (0, 0) while cleared.
    void GetInterval(double& low, double& high) const;
    void GetFullRange(double& low, double& high) const;
    /// Hidden and inactive, full range (0, 1), nothing shown.
    void Clear();
    [[nodiscard]] bool IsEmpty() const { return !m_set; }

    /// The bar's fractions for [from, to] within the full range: (0, 1) for an empty range.
    void UpdateRange(double from, double to);
    /// The user dragged the bar: the plot shows the interval of its fractions.
    virtual void RangeChanged();

    /// A new control along the bar's orientation; the pane and the fractions are restored.
    void OnResized() override;
    /// Also while dragging, so that the plot follows the bar.
    void OnRangeChanged(int phase, int keys) override;

    /// Whether the bar runs horizontally: along the plot's data axis.
    [[nodiscard]] bool IsBarHorizontal() const;

    /// The data-axis extent of run and the fractions of visible within it: along x for a mass
    /// spectrum (alongX), along y for a chromatogram. Fractions outside [0, 1] and an image one
    /// pixel long give (0, 1). False without an image.
    static bool ComputeFractions(const Gel& run, const QRect& visible, bool alongX, double& first,
                                 double& last, double& start, double& end);

protected:
    void OnRangeCommitted() override;

private:
    void ForgetPane() { m_pane = nullptr; }

    Data1dPlotReport& m_report;
    GelPane* m_pane = nullptr; // not owned
    std::unique_ptr<Listener> m_paneListener;
    bool m_horizontalLayout;
    bool m_invertedAtCreation; // "AxisInverted" when the window was made
    bool m_set = false;
    double m_fullLow = 0.0;
    double m_fullHigh = 1.0;
    double m_low = 0.0;
    double m_high = 0.0;
};
