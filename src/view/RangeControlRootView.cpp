/*
 * Puts one range bar into a window's pane and converts its fractions into values between two
 * limits. New ranges come either from callers through SetRange or from the bar through
 * OnRangeChanged, which calls a hook for derived views on commit. RebuildControl must run before
 * anything else here, since the other methods use the control without a null test. Refreshes of
 * the owner go through a delayed callback that carries a raw pointer to the view.
 */
#include "view/RangeControlRootView.h"

#include "ui/QDelayedCallbackManager.h"

#include <algorithm>

const NRuntimeInfo RangeControlRootView::s_runtimeInfo("RangeControlRootView");

int RangeControlRootView::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* RangeControlRootView::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& RangeControlRootView::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

RangeControlRootView::RangeControlRootView(QBaseWindow& owner, const QResource& placeholder,
                                           bool horizontal)
    : QRootPane(owner, placeholder, false), m_owner(owner)
{
    RebuildControl(horizontal);
    // Deactivate sets the limits to 0 and 1 and schedules the owner's refresh; Activate then turns
    // input back on and leaves both in place.
    Deactivate();
    Activate();
}

void RangeControlRootView::RebuildControl(bool horizontal)
{
    const QPoint size = GetSize();
    // The raw child pointer is cleared before its control is destroyed, and set again once the
    // replacement is ready.
    m_children[0] = nullptr;
    m_control.reset();
    if (horizontal)
        m_control = std::make_unique<HorizontalRangeRectControl>(
            this, QPoint(0, 0), QPoint(size.x, kThickness), this);
    else
        m_control = std::make_unique<VerticalRangeRectControl>(
            this, QPoint(0, 0), QPoint(kThickness, size.y), this);
    m_control->OnResized();
    m_control->SetActive(m_active);
    m_children[0] = m_control.get();
}

RangeControlRootView::~RangeControlRootView()
{
    // A callback still pending would otherwise run RefreshOwner on a destroyed view.
    QDelayedCallbackManager::Get().RemoveAll(this);
    m_control.reset();
}

void RangeControlRootView::RefreshOwner(void* view)
{
    static_cast<RangeControlRootView*>(view)->m_owner.Refresh();
}

void RangeControlRootView::SetRange(double start, double end, bool redrawNow)
{
    const bool moved = m_control->SetRange(start, end);
    // -1 for both ends stands for no range: it can move the bar but leaves m_rangeSet as it was.
    const bool unset = start == -1.0 && end == -1.0;
    if (moved)
    {
        if (redrawNow)
            RedrawNow();
        else
            Invalidate();
        if (!unset)
            m_rangeSet = true;
    }
    else if (redrawNow)
    {
        RedrawNow();
        if (!unset)
            m_rangeSet = true;
    }
}

void RangeControlRootView::GetRange(double& start, double& end) const
{
    m_control->GetRange(start, end);
}

void RangeControlRootView::GetValues(double& first, double& second) const
{
    double s = 0.0;
    double e = 0.0;
    GetRange(s, e);
    // Linear mapping: limits 10 and 20 with fractions 0.25 and 0.5 give 12.5 and 15.
    first = m_low + (m_high - m_low) * s;
    second = m_low + (m_high - m_low) * e;
}

void RangeControlRootView::SetLimits(double low, double high)
{
    m_low = low;
    m_high = high;
}

bool RangeControlRootView::GetLimits(double& low, double& high) const
{
    low = m_low;
    high = m_high;
    return true;
}

void RangeControlRootView::Activate()
{
    m_control->SetActive(true);
    m_active = true;
}

void RangeControlRootView::Deactivate()
{
    m_control->SetActive(false);
    m_active = false;
    SetLimits(0.0, 1.0);
    QDelayedCallbackManager::Get().Schedule(0.1, RefreshOwner, this);
}

void RangeControlRootView::GetChildren(RBaseArray& children) const
{
    children.Init(m_children, 1);
}

void RangeControlRootView::OnRangeChanged(int phase, int /*keys*/)
{
    if (!m_active || !m_owner.IsVisible() || m_owner.IsMinimized())
        return;
    double s = 0.0;
    double e = 0.0;
    // The ends may arrive crossed; 0.7 and 0.3 are set back as 0.3 and 0.7.
    m_control->GetRange(s, e);
    (void)m_control->SetRange(std::min(s, e), std::max(s, e));
    RedrawNow();
    if (!(s == -1.0 && e == -1.0))
        m_rangeSet = true;
    if (phase == kCommitted)
        OnRangeCommitted();
}

void RangeControlRootView::OnRangeCommitted() {}
