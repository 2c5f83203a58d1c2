#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "command/NParameterList.h"
#include "ui/QClock.h"
#include "ui/QWindow.h"
#include "view/QRootPane.h"

#include <cstdint>

class GelPane;
class ZoomWindow;

/// The arithmetic of zoom windows: the factor buttons, the factor text and the visible area.
namespace ZoomRules
{
/// The buttons walk 1/32 .. 32.
constexpr int kMaxFactor = 32;
/// f after a press of minus or plus; never above 32 (a scripted factor just below 1 included).
[[nodiscard]] double StepFactor(double f, bool plus);
/// "x n" for f >= 1, else "/ n" with n = 1 / f, halves rounded away from zero.
[[nodiscard]] NString FactorText(double f);
/// The image area shown around pixel c of an image of size (0 x 0: none) in an area of
/// (width, height) pixels at factor f: centred, moved into the image and cut to it.
[[nodiscard]] QRect VisibleArea(const QPoint& c, const QPoint& areaSize, double f,
                                const QPoint& imageSize);
} // namespace ZoomRules

/// The strip above the zoomed area: minus and plus buttons and the factor text.
class ControlPane : public QRootPane
{
public:
    ControlPane(ZoomWindow& owner, const QResource& placeholder);

    /// Stores f, redraws, and records "Zoom Window Factor" unless a command record is open.
    void SetZoomFactor(double f);
    [[nodiscard]] double GetZoomFactor() const { return m_factor; }
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// A press in minus or plus steps the factor; every press sets it (and records it).
    bool OnMouseDown(const NMouseEvent& event) override;
    /// The press at point (strip coordinates).
    void Press(const QPoint& point);

    [[nodiscard]] const QRect& GetMinusButton() const { return m_minus; }
    [[nodiscard]] const QRect& GetPlusButton() const { return m_plus; }

private:
    ZoomWindow& m_owner;
    QPoint m_textPosition;
    QRect m_minus;
    QRect m_plus;
    double m_factor = 1.0;
};

/// The magnified pixels of the MS-Run pane under the pointer, with a cross-hair at the pointer
/// and the pane's own visible rectangle outlined. Every zoomed area is in a registry that the
/// panes feed. User-interface thread only.
class ZoomedAreaPane : public QRootPane
{
public:
    /// The cross-hair's colours and half sizes.
    static constexpr int kOuterCrossColor = 19;
    static constexpr int kInnerCrossColor = 11;
    static constexpr int kOuterCross = 11;
    static constexpr int kInnerCross = 3;
    /// Seconds of rest before the overlays are drawn.
    static constexpr double kSettle = 0.1;

    ZoomedAreaPane(QBaseWindow& owner, const QResource& placeholder);
    /// Leaves the registry and cancels its delayed redraws.
    ~ZoomedAreaPane() override;

    void SetZoomFactor(double f);
    /// The pane under the pointer (null: none) and the MS-Run pixel there.
    void Follow(GelPane* pane, const QPoint& point);
    void Draw(QDrawContext& context, const QRect& rect) override;

    // Image (MS-Run) coordinates to this pane's pixels and back.
    [[nodiscard]] QRect ModelToViewRect(const QRect& rect) const override;
    [[nodiscard]] QPoint ModelToViewPoint(const QPoint& point) const override;
    [[nodiscard]] QRect ModelToViewArea(const QRect& rect) const override;
    [[nodiscard]] QRect ViewToModelRect(const QRect& rect) const override;
    [[nodiscard]] QPoint ViewToModelPoint(const QPoint& point) const override;
    [[nodiscard]] QRect ViewToModelArea(const QRect& rect) const override;

    [[nodiscard]] GelPane* GetSourcePane() const { return m_source; }
    [[nodiscard]] const QRect& GetVisibleArea() const { return m_visible; }
    [[nodiscard]] const QPoint& GetCursorPoint() const { return m_cursor; }
    [[nodiscard]] float GetFactor() const { return m_factor[0]; }
    /// The source pane went: the pane forgets it.
    void ForgetPane(const GelPane* pane);

    /// Every zoomed area, in the order they were made.
    [[nodiscard]] static const NDynamicArray<ZoomedAreaPane*>& GetRegistry();

private:
    static void RedrawLater(void* pane);
    /// A source-pane image point to this pane's pixels (the pixel's centre) and back.
    [[nodiscard]] QPoint PanePixelToView(const QPoint& p) const;

    float m_factor[2] = {0.0f, 0.0f};
    GelPane* m_source = nullptr; // not owned
    QRect m_visible{0, 0, 0, 0};
    QPoint m_cursor{0, 0};
    QClock::TimePoint m_due{}; // when the overlays are drawn
};

/// The zoom window (resource 2501): a control strip above a zoomed area. Closing deletes it.
class ZoomWindow : public QWindow
{
public:
    using RuntimeClass = TRuntimeClass<ZoomWindow, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 2501;
    static constexpr int kAreaId = 1200;
    static constexpr int kStripId = 1201;
    static constexpr int kHiddenTextId = 1202;
    static constexpr int kOpenCommand = 6221;
    static constexpr int kFactorCommand = 39902;
    static constexpr int kMinimumSize = 128;
    static constexpr int kOuterSize = 200;
    static constexpr float kStartFactor = 2.0f;

    ZoomWindow();
    ~ZoomWindow() override;

    /// A new zoom window, shown.
    static ZoomWindow* Open();
    /// Nothing when f <= 0; else the strip, then the area.
    void SetZoomFactor(float f);
    [[nodiscard]] float GetZoomFactor() const;

    [[nodiscard]] ControlPane* GetControlPane() const { return m_strip; }
    [[nodiscard]] ZoomedAreaPane* GetZoomedArea() const { return m_area; }

private:
    ZoomedAreaPane* m_area = nullptr; // owned as a root pane of the window
    ControlPane* m_strip = nullptr;   // owned likewise
};

/// The parameters of "Zoom Window Factor": the window and "Zoom Factor".
class ZoomParam : public NParameterList::Def
{
public:
    ZoomParam();
    [[nodiscard]] static const ZoomParam& Instance();
    /// One "Zoom Window Factor" entry with the window's factor, undone by an empty record.
    static void Record(const ZoomWindow& window);
    /// The window and factor a replayed script names; false when none is read or found.
    [[nodiscard]] static bool ReadFromScript(ZoomWindow*& window, float& factor);
};

/// Every zoomed area follows the pointer in pane (null: none) at the MS-Run pixel, the last
/// made first.
void UpdateZoomWindows(GelPane* pane, const QPoint& point);
/// The zoomed areas showing pane redraw now.
void RedrawZoomWindowsOf(const GelPane& pane);
/// The zoomed areas forget pane (it goes).
void ForgetPaneInZoomWindows(const GelPane& pane);
