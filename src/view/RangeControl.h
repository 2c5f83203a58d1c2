#pragma once

#include "base/QColor.h"
#include "base/QRect.h"
#include "view/NView.h"

#include <functional>

class NMouseEvent;

/// Told of every change of a range control's bar.
class RangeControlListener
{
public:
    /// Phases of a change.
    static constexpr int kCommitted = 0;
    static constexpr int kDragging = 1;

    virtual ~RangeControlListener() = default;
    /// phase 1 while the user drags (once per change), 0 once when the interaction ends; keys
    /// are those of the press (1 Shift, 2 Ctrl, 4 Alt).
    virtual void OnRangeChanged(int phase, int keys) = 0;
};

/// A small view showing a sub-range [start, end] of a whole as a bar on a track, which the user
/// drags: the ends are pixel positions along the control's axis. Either end unset means no bar
/// and no mouse input. User-interface thread only.
class RangeControl : public NView
{
public:
    using RuntimeClass = TRuntimeClass<RangeControl, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The unset end: the most negative float.
    static constexpr double kUnset = -3.4028235e38;
    /// Hover and drag states: 0 start end hot, 1 middle, 2 end hot, 3 both ends, 4 none.
    static constexpr int kStateStart = 0;
    static constexpr int kStateMiddle = 1;
    static constexpr int kStateEnd = 2;
    static constexpr int kStateBoth = 3;
    static constexpr int kStateNone = 4;

    /// Colours of the rectangular controls.
    static constexpr QColor kTrackColor{235, 255, 235};
    static constexpr QColor kBarColor{0, 200, 200};
    static constexpr QColor kHotColor{140, 140, 255};

    /// listener is not owned (may be null). Start and end are 0 until the first layout.
    RangeControl(NBaseView* parent, const QPoint& position, const QPoint& size,
                 RangeControlListener* listener);

    /// State 4 and an immediate redraw.
    void OnMouseLeave() override;

    /// The fractions of the bar's ends along the track; (0, 0) for a track shorter than 2.
    virtual void GetRange(double& start, double& end) const;
    /// (-1, -1) unsets the range; otherwise the control is laid out afresh and the ends placed
    /// at the fractions (start no greater than end). Whether an end changed.
    virtual bool SetRange(double start, double end);
    [[nodiscard]] virtual bool IsHorizontal() const;

    [[nodiscard]] bool IsRangeSet() const { return m_start != kUnset && m_end != kUnset; }
    [[nodiscard]] double GetStart() const { return m_start; }
    [[nodiscard]] double GetEnd() const { return m_end; }
    [[nodiscard]] const QRect& GetTrack() const { return m_track; }
    [[nodiscard]] int GetHoverState() const { return m_hover; }
    [[nodiscard]] RangeControlListener* GetListener() const { return m_listener; }
    void SetListener(RangeControlListener* listener) { m_listener = listener; }
    /// An inactive control stays shown but takes no mouse input (its owners' state events 6
    /// and 7).
    void SetActive(bool active) { m_active = active; }
    [[nodiscard]] bool IsActive() const { return m_active; }

protected:
    /// The pointer's position along the axis (floored).
    [[nodiscard]] int AxisOf(const QPoint& point) const;
    /// The track's low and high edge along the axis.
    [[nodiscard]] int TrackLow() const;
    [[nodiscard]] int TrackHigh() const;
    /// Whether the axis position lies inside the track along the axis and the point across it.
    [[nodiscard]] bool InTrack(const QPoint& point) const;
    void Notify(int phase, int keys);
    /// Stores the ends; whether they changed.
    bool StoreEnds(double start, double end);
    /// Runs the drag loop from the press: step gets each pointer position along the axis
    /// (the first is the press's own position) until all buttons are up.
    void RunDrag(const QPoint& press, const std::function<void(int)>& step);

    // The rectangular controls' behaviour along the axis.
    void LayoutRect();
    void DrawRect(QDrawContext& context);
    void HoverRect(const NMouseEvent& event, bool& handled);
    bool MouseDownRect(const NMouseEvent& event);
    /// SetRange of the rectangular controls: the layout runs, then the ends go to the fractions.
    bool SetRangeRect(double start, double end);
    /// Redraws now; the horizontal control redraws its parent when it is at most 26 high.
    virtual void RedrawAfterChange();

    RangeControlListener* m_listener; // not owned
    QRect m_track{0, 0, 0, 0};
    double m_start = 0.0;
    double m_end = 0.0;
    int m_hover = kStateNone;
    bool m_active = true;
};

/// Marks a horizontal control; no members.
class HorizontalRangeControl
{
public:
    static const NRuntimeInfo s_runtimeInfo;
};

/// Marks a vertical control; no members.
class VerticalRangeControl
{
public:
    static const NRuntimeInfo s_runtimeInfo;
};

/// The run-time walk of a control: its own record, then the marking class, then RangeControl's.
template <class Self, class Marker>
struct TRangeControlRuntime
{
    static const void* FindRuntimeClass(const Self* object, const NRuntimeInfo& info, int& depth)
    {
        if (info == Self::s_runtimeInfo)
            return object;
        ++depth;
        if (info == Marker::s_runtimeInfo)
            return static_cast<const Marker*>(object);
        ++depth;
        return RangeControl::RuntimeClass::FindRuntimeClass(
            static_cast<const RangeControl*>(object), info, depth);
    }
    static int Distance(const Self* object, const NRuntimeInfo& info)
    {
        int depth = 0;
        return FindRuntimeClass(object, info, depth) != nullptr ? depth : -1;
    }
    static void* Cast(Self* object, const NRuntimeInfo& info)
    {
        int depth = 0;
        return const_cast<void*>(FindRuntimeClass(object, info, depth));
    }
};

/// The rectangular horizontal bar: three parts, hover threshold 8, drags, double click resets.
class HorizontalRangeRectControl : public HorizontalRangeControl, public RangeControl
{
public:
    using RuntimeClass = TRangeControlRuntime<HorizontalRangeRectControl, HorizontalRangeControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    using RangeControl::RangeControl;

    void Draw(QDrawContext& context, const QRect& rect) override;
    /// The track fills the control; the ends are rescaled about the centre.
    void OnResized() override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    void OnMouseLeave() override;
    bool OnMouseDown(const NMouseEvent& event) override;
    void GetRange(double& start, double& end) const override;
    bool SetRange(double start, double end) override;
    [[nodiscard]] bool IsHorizontal() const override;
};

/// The rectangular vertical bar: the horizontal one along y.
class VerticalRangeRectControl : public VerticalRangeControl, public RangeControl
{
public:
    using RuntimeClass = TRangeControlRuntime<VerticalRangeRectControl, VerticalRangeControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    using RangeControl::RangeControl;

    void Draw(QDrawContext& context, const QRect& rect) override;
    void OnResized() override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    void OnMouseLeave() override;
    bool OnMouseDown(const NMouseEvent& event) override;
    void GetRange(double& start, double& end) const override;
    bool SetRange(double start, double end) override;
    [[nodiscard]] bool IsHorizontal() const override;

protected:
    void RedrawAfterChange() override;
};

/// The bracket-shaped horizontal bar of the text windows: track above an arm area, hover
/// threshold 6 (pointer shape only), ends and bar kept inside.
class HorizontalRangeUControl : public HorizontalRangeControl, public RangeControl
{
public:
    using RuntimeClass = TRangeControlRuntime<HorizontalRangeUControl, HorizontalRangeControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Cursor-table entries of the hover.
    static constexpr int kEndCursor = 11;
    static constexpr int kMoveCursor = 13;
    /// Makes a cursor-table entry current; the shell installs it.
    using CursorSetter = void (*)(int entry);
    static CursorSetter InstallCursorSetter(CursorSetter setter);

    using RangeControl::RangeControl;

    void Draw(QDrawContext& context, const QRect& rect) override;
    /// Track (1, 1, w - 2, h - 9), arm area below it; the range becomes the whole track.
    void OnResized() override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    void OnMouseLeave() override;
    bool OnMouseDown(const NMouseEvent& event) override;
    void GetRange(double& start, double& end) const override;
    bool SetRange(double start, double end) override;
    [[nodiscard]] bool IsHorizontal() const override;

    [[nodiscard]] const QRect& GetArm() const { return m_arm; }

protected:
    void RedrawAfterChange() override;

private:
    QRect m_arm{0, 0, 0, 0};
};
