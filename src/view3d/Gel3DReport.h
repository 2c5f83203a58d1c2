#pragma once

#include "base/Listener.h"
#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "reports/BasePlotReport.h"
#include "ui/QDockedMinimum.h"
#include "ui/QTrackBar.h"
#include "view3d/Gel3DPaneReport.h"
#include "view3d/Gel3DTimers.h"

#include <memory>
#include <vector>

class Gel3DPane;
class Gel3DReport;
class GelPane;
class NStringArray;

/// The speed slider of the run animation and the auto rotation, on a red ground; its moves go to
/// the running timer.
class CTrackBar : public QTrackBar
{
public:
    using RuntimeClass = TRuntimeClass<CTrackBar, QTrackBar>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kIdentifier = 1300;
    static constexpr int kMaximum = 9;
    static constexpr int kStartPosition = 7;

    /// A native slider of report's window (none without a peer), range 0 to 9, position 7.
    explicit CTrackBar(Gel3DReport& report);

private:
    Gel3DReport& m_report; // not owned; owns the slider
};

/// The "3D View" of a sheet: the selected region or the selected peaks of the sheet's MS-Runs as
/// height fields in one OpenGL pane, with the toolbar of its tools, views and display switches,
/// the stacked display with transparency, the run animation and the auto rotation.
/// User-interface thread only.
class Gel3DReport : public BasePlotReport,
                    public Gel3DPaneReport,
                    public QDockedMinimum,
                    private Gel3DAnimated
{
public:
    using RuntimeClass = TRuntimeClass<Gel3DReport, BasePlotReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10147;
    static constexpr char kTitle[] = "3D View";
    /// The command that opens it.
    static constexpr int kOpenCommand = 40373;

    /// Refreshes the report when a pane's selection box changes in the Region mode.
    class RegionListener : public NModificationNotifier::Listener
    {
    public:
        RegionListener(Gel3DReport& report, GelPane& pane);
        void OnNotify() override;
        void OnNotifyKind(int kind) override;

    private:
        Gel3DReport& m_report; // not owned; owns the listener
    };

    /// Command 40373: the current sheet's report, made when there is none, docked and shown;
    /// nothing without a current sheet. True.
    static bool ShowForCurrentSheet();
    /// A report of sheet titled "3D View" with its first refresh asked for.
    static Gel3DReport* Create(Sheet* sheet);

    Gel3DReport(Sheet* sheet, const NBaseString& title);
    /// Stops the timers and drops the listeners.
    ~Gel3DReport() override;

    bool DoCommand(QMessage& message) override;
    /// 2: docked as the graphical reports are.
    [[nodiscard]] int GetDockingKind() const override;
    /// The enable and check states of the toolbar.
    void UpdateToolBar();
    [[nodiscard]] NBaseView* GetPlotView() override;
    [[nodiscard]] Gel3DPane& GetPane() const { return *m_pane; }

    // Refresh cycle.
    /// The pane drops its runs when no refresh is queued yet; then the base queues one.
    void RequestRefresh() override;
    void ShowUpdating() override;
    void Rebuild() override;
    [[nodiscard]] bool IsEmpty() override;
    [[nodiscard]] int GetItemCount() override;

    // Regions and objects.
    /// The regions into the pane; false when they could not be collected.
    bool UpdateData();
    /// The regions to show for the mode; false without a sheet or while a pane waits for its
    /// frame (a refresh is asked for again).
    bool CollectData(std::vector<Data>& out);
    void SetSynchronisationMode(int mode);
    [[nodiscard]] bool IsHidden(const GelPane* pane) const;
    /// The panes to leave out from now on (the visibility dialog's answer); asks for a refresh.
    void SetHiddenPanes(const std::vector<GelPane*>& panes);
    /// "3D View Visibility".
    void ChooseVisibleViews();
    void GetReportObjects(bool shownOnly, GelObjects& out) override;
    bool FollowSheetSelection(GelObjects& objects) override;
    /// In the Peaks mode the regions are collected again; false when they could not be or when
    /// the pane has no run.
    bool SelectObjects();
    void FocusOnSelection();

    // Display settings, tools and palettes.
    /// The display setting of a toggle command (39215, 39225-39230, 39241, 39242) flips.
    void ToggleDisplaySetting(int command);
    void SetPeakShape(int shape);
    void SelectTool(int command);
    void SelectPalette(int command);

    // Stacked display, transparency and animation.
    void ToggleStack();
    void ToggleTransparentMode();
    /// The pane's reference, or one the user chooses; false when cancelled.
    bool EnsureReference();
    /// "Select a MS-Run for transparency mode."; false when cancelled.
    bool ChooseReference();
    /// 0 to 5.
    void SetTransparencyColour(int index);
    void ToggleAnimation();
    void ToggleAutoRotation();
    void StopAnimations() override;
    void ShowSpeedSlider(bool show);
    /// The slider moved: the running timer takes its speed.
    void OnSpeedChanged();

    [[nodiscard]] bool IsStacked() const { return m_stacked; }
    [[nodiscard]] bool IsTransparent() const { return m_transparent; }
    [[nodiscard]] bool IsAnimating() const { return m_animating; }
    [[nodiscard]] bool IsAutoRotating() const { return m_autoRotating; }
    [[nodiscard]] int GetToolCommand() const { return m_toolCommand; }
    [[nodiscard]] int GetPaletteCommand() const { return m_paletteCommand; }
    [[nodiscard]] CTrackBar& GetSpeedSlider() const { return *m_speedSlider; }
    [[nodiscard]] SequenceThread* GetSequenceTimer() const { return m_sequenceTimer.get(); }
    [[nodiscard]] Rotate3DThread* GetRotateTimer() const { return m_rotateTimer.get(); }

    // What the pane asks.
    [[nodiscard]] Sheet* GetReportSheet() const override { return GetSheet(); }
    [[nodiscard]] int GetSynchronizationMode() const override { return m_synchronisationMode; }
    [[nodiscard]] bool HasHiddenViews() const override;
    [[nodiscard]] bool IsSynchronizationSuspended() const override
    {
        return NBaseReport::IsSynchronizationSuspended();
    }
    [[nodiscard]] QFont GetReportFont() const override;
    /// The toolbar and a drawing area to see a surface in, wherever the view is docked.
    [[nodiscard]] QPoint GetDockedMinSize() const override;
    bool HandlePaneCommand(QMessage& message) override;

    /// The reference chooser of ChooseReference: gets the runs' names and the preselected index,
    /// answers the chosen index or -1; tests replace the dialog.
    using ReferenceChooser = int (*)(const std::vector<NString>& names, int preselected);
    static ReferenceChooser InstallReferenceChooser(ReferenceChooser chooser);
    /// The views chooser of ChooseVisibleViews: gets the panes' names and whether each is shown,
    /// answers false when cancelled, else the shown flags as the user left them; tests replace
    /// the dialog.
    using VisibilityChooser = bool (*)(QBaseWindow* parent, const NStringArray& names,
                                       NDynamicArray<bool>& shown);
    static VisibilityChooser InstallVisibilityChooser(VisibilityChooser chooser);

private:
    struct Hidden;

    // The timers' view of the report.
    bool IsCurrentScene() override;
    void NextRun() override;
    void AdvanceNextIcon() override;
    void GetViewAngles(double& azimuth, double& elevation) override;
    void Rotate(double elevation, double azimuth) override;

    /// The mode from the sheet's selection: peaks or a box alone decide; the image pool is Region.
    void ChooseSynchronisationMode();
    void BuildToolBar();

    Gel3DPane* m_pane = nullptr; // owned by the window
    std::vector<std::unique_ptr<Hidden>> m_hiddenPanes;
    std::vector<std::unique_ptr<RegionListener>> m_regionListeners;
    std::vector<std::unique_ptr<NModificationNotifier::Listener>> m_modelListeners;
    std::unique_ptr<NModificationNotifier::Listener> m_openClosePaneListener;
    bool m_autoRotating = false;
    bool m_animating = false;
    bool m_transparent = false;
    bool m_stacked = false;
    bool m_nextIconCycling = false;
    int m_synchronisationMode = kPeaks;
    int m_paletteCommand = 39258;
    int m_toolCommand = 39216;
    int m_transparencyColourCommand = 39251;
    std::unique_ptr<Rotate3DThread> m_rotateTimer;
    std::unique_ptr<SequenceThread> m_sequenceTimer;
    std::unique_ptr<CTrackBar> m_speedSlider;
};
