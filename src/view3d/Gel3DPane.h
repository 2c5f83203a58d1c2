#pragma once

#include "base/Listener.h"
#include "base/NModificationNotifier.h"
#include "base/QRect.h"
#include "ui/DelayedCallback.h"
#include "view/QRootPane.h"
#include "view3d/Gel3DPaneReport.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class BaseSpotOverlay;
class Gel3DPaneLayout;
class Gel3DPane_Gel;
class GelPane;
class NGridPane;
class QBaseWindow;
class QDrawContext;
class RenderImage3D;
class RenderImage3D_Image;
template <class T> class NImage;

/// The pane of the "3D View": one height field per MS-Run of the sheet, side by side in the
/// arrangement of the sheet's stacks or one at a time, with the view operations that keys, the
/// wheel and the mouse tools drive. The scene draws through the pane's OpenGL window.
class Gel3DPane : public QRootPane
{
public:
    using RuntimeClass = TRuntimeClass<Gel3DPane, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The pane's placeholder in the report window's resource.
    static constexpr int kPlaceholderId = 1200;

    /// Mouse tools.
    static constexpr int kRotation = 0;
    static constexpr int kZoomContrast = 1;
    static constexpr int kTranslateXY = 3;
    static constexpr int kTranslateX = 4;
    static constexpr int kTranslateY = 5;
    static constexpr int kTranslateZ = 6;
    static constexpr int kPeakSelection = 7;

    /// Which runs a view operation changes.
    static constexpr int kAllRuns = 0;
    static constexpr int kCurrentRun = 1;
    static constexpr int kReferenceRun = 2;

    /// Peak shapes.
    static constexpr int kNoShape = -1;
    static constexpr int kFilled = 1;
    static constexpr int kCrossed = 2;
    static constexpr int kOutlined = 3;

    /// Watches the sheet's grid or one of its stacks: reorders the runs when the one stack's
    /// panes moved, and redraws.
    class SheetDisplayChangeListener : public NModificationNotifier::Listener
    {
    public:
        SheetDisplayChangeListener(Gel3DPane& pane, NGridPane& grid);
        void OnNotify() override;

    private:
        Gel3DPane& m_pane;
        NGridPane& m_grid; // not owned
    };

    /// In the place of the report window's placeholder 1200, on the GL peer.
    Gel3DPane(QBaseWindow& window, Gel3DPaneReport& report);
    /// Over the main view window (tests, no placeholder).
    explicit Gel3DPane(Gel3DPaneReport& report);
    ~Gel3DPane() override;

    // Runs.
    /// Replaces every run by the regions of data, under the progress scope "3D View".
    void LoadRuns(const std::vector<Gel3DPaneReport::Data>& data);
    void RemoveAllRuns();
    /// Takes image; false (image deleted) when it has fewer than 2 x 2 pixels.
    bool AddRun(GelPane* gelPane, const QRect& region,
                std::unique_ptr<NImage<std::uint16_t>> image);
    [[nodiscard]] int GetRunCount() const { return int(m_runs.size()); }
    [[nodiscard]] Gel3DPane_Gel* GetRun(int index) const
    {
        return m_runs[std::size_t(index)].get();
    }
    [[nodiscard]] int IndexOfRun(const Gel3DPane_Gel* run) const;
    /// The size a region is read at among count regions: regions whose longer side exceeds
    /// 645 / sqrt(count) shrink to it, the height following the displayed aspect.
    [[nodiscard]] static QPoint ReducedSize(const QRect& region, const QRect& displayed, int count);
    /// The region as the pane shows it, in view pixels (frame, warp, then zoom); a rectangle
    /// with a coordinate -32000 when the frame or the warp cannot map it.
    [[nodiscard]] static QRect DisplayedRect(const GelPane& gelPane, const QRect& region);
    /// Puts the runs into the order of the sheet's panes; runs of panes gone drop out.
    void ReorderRuns();

    // Current and reference run, stacked display and transparency.
    /// The run of gelPane unless it is the reference; else the first run (the second when the
    /// first is the reference).
    void SetCurrentRun(GelPane* gelPane);
    /// The run of gelPane; else the second run when there are two or more.
    void SetReferenceRun(GelPane* gelPane);
    [[nodiscard]] Gel3DPane_Gel* GetCurrentRun() const { return m_currentRun; }
    [[nodiscard]] Gel3DPane_Gel* GetReferenceRun() const { return m_referenceRun; }
    void NextRun();
    void PreviousRun();
    void SetStacked(bool on);
    [[nodiscard]] bool IsStacked() const { return m_stacked; }
    void SetTransparentMode(bool on);
    [[nodiscard]] bool IsTransparent() const { return m_transparent; }
    /// 0 to 5: red, green, blue, yellow, pink, no colour.
    void SetTransparencyColour(int index);
    [[nodiscard]] int GetTransparencyColour() const;
    /// alpha in [0, 1].
    void SetOpacity(float alpha);
    [[nodiscard]] float GetOpacity() const;
    /// alpha + steps x 0.1, in [0, 1].
    void ChangeOpacity(int steps);

    // View operations.
    void SetViewAngles(int azimuth, int elevation);
    /// Whole degrees, the azimuth in [0, 359].
    void GetViewAngles(int& azimuth, int& elevation) const;
    /// Elevation in [0, 90], azimuth modulo 360.
    void Rotate(int elevationDelta, int azimuthDelta);
    /// x 1.005 per step, in [0.1, 100].
    void Zoom(int steps);
    void SetZoom(float zoom);
    [[nodiscard]] float GetZoom() const;
    /// x 1.01 per step up, x 0.99 per step down, on the target runs.
    void ChangeContrast(int steps);
    void SetContrast(float value);
    /// Moves the target runs' focus by a displacement in pane pixels for the translation tool.
    void Translate(const QPoint& displacement);
    /// Angles (25, 45), zoom 1, contrast 1 on the target runs, every focus (0.5, 0, 0.5).
    void ShowDefaultView();
    void NormaliseHeights();
    /// Each run's scale from the size of its plane (Gel3DPane_Gel::GetPlaneSize), square or
    /// normalised to the largest plane as set.
    void UpdateSizeMode();

    // Tools and cursor.
    void SetTool(int tool);
    [[nodiscard]] int GetTool() const { return m_tool; }
    /// kAllRuns, kCurrentRun or kReferenceRun from the modifier keys.
    [[nodiscard]] int GetTargetRuns() const;
    void UpdateCursor();
    /// The cursor-table entry of the tool for the modifier keys.
    [[nodiscard]] int GetToolCursor() const;
    /// (virtual key, command) of the keys that send commands; Esc stops the animations.
    [[nodiscard]] static const std::vector<std::pair<int, int>>& GetKeyTable();
    /// The modifier keys (1 Shift, 2 Ctrl, 4 Alt): the running mouse task's, else the input
    /// device's.
    [[nodiscard]] int GetModifierKeys() const;
    void SetMouseTaskActive(bool active, int keys = 0);
    [[nodiscard]] bool IsMouseTaskActive() const { return m_mouseTaskActive; }

    // Display switches, passed to the scene.
    void SetShowAxes(bool show);
    [[nodiscard]] bool GetShowAxes() const;
    void SetShowGrid(bool show);
    [[nodiscard]] bool GetShowGrid() const;
    /// kNoShape, kFilled, kCrossed or kOutlined.
    void SetPeakShape(int shape);
    [[nodiscard]] int GetPeakShape() const;
    void SetWireframe(bool on);
    [[nodiscard]] bool GetWireframe() const;
    void SetSmooth(bool on);
    [[nodiscard]] bool GetSmooth() const;
    void SetLights(bool on);
    [[nodiscard]] bool GetLights() const;
    void SetPixels(bool on);
    [[nodiscard]] bool GetPixels() const;
    /// 0 to 12.
    void SetPalette(int index);
    void SetShowCoordinates(bool show);
    [[nodiscard]] bool GetShowCoordinates() const { return m_showCoordinates; }
    void SetSquareSize(bool on);
    [[nodiscard]] bool GetSquareSize() const { return m_squareSize; }
    void SetNormalizedSize(bool on);
    [[nodiscard]] bool GetNormalizedSize() const { return m_normalizedSize; }

    /// Whether the scene made the shared context current last.
    [[nodiscard]] bool IsCurrentScene() const;
    [[nodiscard]] RenderImage3D& GetScene() const { return *m_scene; }
    [[nodiscard]] const Gel3DPaneLayout& GetLayout() const { return *m_layout; }
    [[nodiscard]] Gel3DPaneReport& GetReport() const { return m_report; }
    [[nodiscard]] float GetMaxRange() const { return m_maxRange; }
    [[nodiscard]] float GetMinBase() const { return m_minBase; }
    [[nodiscard]] int GetMaxSize() const { return m_maxSize; }
    /// The text shown without runs.
    [[nodiscard]] NString GetEmptyText() const;
    /// While set, the pane shows " Updating..." in place of anything else; the next load of
    /// runs clears it.
    void SetUpdating(bool updating);
    [[nodiscard]] bool IsUpdating() const { return m_updating; }

    // Peak selection.
    /// Selects the peak under point with the peak tool.
    void SelectPeakAt(const QPoint& point, bool modifierHeld);
    /// Selects overlay's peak (none: unselects) in the current sheet and, without modifier,
    /// brings every image to it.
    void SelectAndSynchronize(const BaseSpotOverlay* overlay, bool modifierHeld);

    // Views.
    void Draw(QDrawContext& context, const QRect& rect) override;
    void DrawOpenGL() override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    void OnMouseLeave() override;
    bool OnMouseDown(const NMouseEvent& event) override;
    bool OnMouseWheel(const NMouseEvent& event) override;
    bool OnKeyDown(int key) override;
    void NotifyHostFocus(bool focused) override;

    /// A frame at once: the scene renders on the pane's window (its layout first).
    void RenderFrame();
    /// Sets every run's mouse position: point for image, the undefined point for the others;
    /// whether one changed.
    bool SetMousePosition(const RenderImage3D_Image* image, const QPoint& point);

protected:
    /// The hover pick of a pane point (the scene's pick); tests replace it.
    virtual bool PickForHover(const QPoint& point, RenderImage3D_Image*& image, QPoint& runPoint);
    /// The pick of a peak-selection click (the scene's pick); tests replace it.
    virtual bool PickForSelection(const QPoint& point, RenderImage3D_Image*& image,
                                  QPoint& runPoint);
    /// The tool menu at a screen point; the chosen command, 0 for none.
    virtual int ShowToolMenu(const QPoint& screenPoint);
    /// The mouse task of a left press with the rotation, translation or zoom tool.
    virtual void RunMouseTask(const QPoint& point);

private:
    class HoverPick;
    friend class Gel3DPane_Gel;

    void Construct();
    void RegisterSheetListeners();
    void StepRun(int direction);
    /// The background and the empty-view text, or " Updating..." while updating.
    void DrawEmpty(QDrawContext& context);
    /// The pending hover point is picked (and each one that comes meanwhile).
    void RunHoverPick();
    /// The run whose scene image is image; null when none.
    [[nodiscard]] Gel3DPane_Gel* FindRun(const RenderImage3D_Image* image) const;
    [[nodiscard]] Gel3DPane_Gel* FindRunOfPane(const GelPane* gelPane) const;
    /// The runs a view operation changes.
    [[nodiscard]] std::vector<Gel3DPane_Gel*> TargetRuns() const;
    /// The viewports of the runs for the pane's size.
    void PlaceViewports();
    static void RestoreCursor(void* pane);

    Gel3DPaneReport& m_report;
    std::vector<std::unique_ptr<Gel3DPane_Gel>> m_runs;
    // Runs dropped by a reorder: their scene images live until the next load.
    std::vector<std::unique_ptr<Gel3DPane_Gel>> m_droppedRuns;
    Gel3DPane_Gel* m_currentRun = nullptr;
    Gel3DPane_Gel* m_referenceRun = nullptr;
    // The panes of the current and reference run at the last removal; valid while watched.
    GelPane* m_rememberedCurrent = nullptr;
    GelPane* m_rememberedReference = nullptr;
    Listener::Node m_currentWatch;
    Listener::Node m_referenceWatch;
    std::unique_ptr<RenderImage3D> m_scene;
    std::unique_ptr<Gel3DPaneLayout> m_layout;
    std::vector<std::unique_ptr<SheetDisplayChangeListener>> m_sheetListeners;
    float m_maxRange = 0.0f;
    float m_minBase = 0.0f;
    int m_maxSize = 0;
    bool m_showCoordinates = false;
    bool m_squareSize = false;
    bool m_normalizedSize = true;
    bool m_mouseTaskActive = false;
    bool m_updating = false;
    int m_taskKeys = 0;
    bool m_stacked = false;
    bool m_transparent = false;
    int m_tool = kRotation;
    int m_palette = 0;
    std::unique_ptr<HoverPick> m_hoverPick;
};
