#pragma once

#include "view/QRootPane.h"
#include "view/RangeControl.h"

#include <memory>

/// A root pane on a window's placeholder holding one rectangular range control, 13 pixels
/// across, whose fractions map to a value range between two limits; the plot windows derive
/// their range bar from it. User-interface thread only.
class RangeControlRootView : public QRootPane, public RangeControlListener
{
public:
    using RuntimeClass = TRuntimeClass<RangeControlRootView, QRootPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The control's thickness.
    static constexpr int kThickness = 13;

    /// On owner's placeholder: a horizontal control (root width x 13) or a vertical one
    /// (13 x root height), both active, limits 0 and 1, the owner refreshed after 0.1 s.
    RangeControlRootView(QBaseWindow& owner, const QResource& placeholder, bool horizontal);
    /// Cancels its delayed callbacks; the control goes.
    ~RangeControlRootView() override;

    /// The control's SetRange; the view is redrawn now with redrawNow, else invalidated when the
    /// bar moved. The range-set flag is set unless both are -1 (when the bar did not move, only
    /// with redrawNow).
    void SetRange(double start, double end, bool redrawNow);
    void GetRange(double& start, double& end) const;
    /// low + (high - low) x each fraction.
    void GetValues(double& first, double& second) const;
    void SetLimits(double low, double high);
    bool GetLimits(double& low, double& high) const;
    /// Control and view take mouse input again.
    void Activate();
    /// No mouse input; limits 0 and 1; the owner refreshed after 0.1 s.
    void Deactivate();

    [[nodiscard]] RangeControl& GetControl() const { return *m_control; }
    [[nodiscard]] bool IsRangeShown() const { return m_rangeSet; }
    [[nodiscard]] bool IsActive() const { return m_active; }
    /// The option value of the listener part (1 unless given).
    void SetListenerOption(int option) { m_one = option; }
    [[nodiscard]] int GetListenerOption() const { return m_one; }

    /// The control.
    void GetChildren(RBaseArray& children) const override;
    /// While active and the owner shown: the fractions set again in order, the view redrawn,
    /// and in phase 0 the range-committed operation.
    void OnRangeChanged(int phase, int keys) override;

protected:
    /// A committed range; nothing here.
    virtual void OnRangeCommitted();
    /// A new control along the view's whole length (horizontal or vertical), 13 pixels across,
    /// listening through this view, with the view's active state; range unset.
    void RebuildControl(bool horizontal);

private:
    static void RefreshOwner(void* view);

    QBaseWindow& m_owner;
    int m_one = 1;
    std::unique_ptr<RangeControl> m_control;
    double m_low = 0.0;
    double m_high = 1.0;
    bool m_rangeSet = false;
    bool m_active = false; // takes mouse input
    NVisualObject* m_children[1];
};
