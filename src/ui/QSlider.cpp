/*
 * Keeps a slider's position within its range and turns scroll codes into moves. Changes of
 * position go through SetPosition, which clamps and passes the value to the peer, and the peer
 * then updates the companion caption. The caption is attached in OnControlsBound, since it is
 * looked up among the window's controls. The range is held both here, for clamping and page steps,
 * and in the peer, which the getters ask.
 */
#include "ui/QSlider.h"

#include "base/NNumberStr.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QSliderPeer.h"
#include "ui/QStaticText.h"

#include <algorithm>
#include <limits>

const NRuntimeInfo QSlider::s_runtimeInfo("QSlider");

int QSlider::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QSlider::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QSlider::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void QSliderPeer::SetScrollPosition(int position)
{
    SetNativePosition(position);
    // The position is read back because the native bar may have settled on another value than the
    // one requested.
    if (m_companion != nullptr)
        m_companion->SetTextAndRefresh(NNumberStr(GetScrollPosition(), 0));
}

QSlider::QSlider(QSliderPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kSlider, identifier, peer),
      m_minimum(peer != nullptr ? peer->GetMinimum() : 0),
      m_maximum(peer != nullptr ? peer->GetMaximum() : 0)
{
    if (peer != nullptr)
        peer->SetCompanionText(nullptr);
}

QSliderPeer* QSlider::GetSliderPeer() const
{
    return static_cast<QSliderPeer*>(GetPeer()); // the constructor took a QSliderPeer
}

int QSlider::GetPosition() const
{
    QSliderPeer* peer = GetSliderPeer();
    return peer != nullptr ? peer->GetScrollPosition() : 0;
}

int QSlider::GetMinimum() const
{
    QSliderPeer* peer = GetSliderPeer();
    return peer != nullptr ? peer->GetMinimum() : 0;
}

int QSlider::GetMaximum() const
{
    QSliderPeer* peer = GetSliderPeer();
    return peer != nullptr ? peer->GetMaximum() : 0;
}

// Clamping uses the stored range, not the peer's. With minimum 10 and maximum 0, position 5 is
// first raised to 10 and then lowered to 0, so an upside-down range yields its maximum.
void QSlider::SetPosition(int position)
{
    // Not std::clamp: a range set upside down must not be undefined behaviour.
    position = std::min(std::max(position, m_minimum), m_maximum);
    if (QSliderPeer* peer = GetSliderPeer())
        peer->SetScrollPosition(position);
}

void QSlider::SetRange(int minimum, int maximum, int pageSize)
{
    m_minimum = minimum;
    m_maximum = maximum;
    QSliderPeer* peer = GetSliderPeer();
    if (peer == nullptr)
        return;
    peer->SetNativeRange(minimum, maximum);
    if (pageSize != 0)
        peer->SetPageSize(pageSize);
    // Brings the old position into the new range and refreshes the caption: at 80, a new range of
    // 0 to 50 gives 50.
    SetPosition(peer->GetScrollPosition());
}

int QSlider::GetPageStep() const
{
    // The subtraction is done in 64 bits because the width of a full int range does not fit an
    // int. With 10 pages, 0 to 255 steps by 25; 0 to 5 gives 0, which is raised to 1 so that
    // paging still moves.
    const long long step = (static_cast<long long>(m_maximum) - m_minimum) / m_pageCount;
    return static_cast<int>(std::max<long long>(step, 1));
}

void QSlider::OnControlsBound(QControlsSupervisor* supervisor)
{
    QSliderPeer* peer = GetSliderPeer();
    QControl* caption = supervisor->FindControl(GetIdentifier() + kCompanionOffset);
    // The kind is checked before the cast, so another sort of control that happens to have that
    // identifier is not taken as the caption. Slider 12 looks for control 112.
    if (peer == nullptr || caption == nullptr || caption->GetKind() != kCaption)
        return;
    peer->SetCompanionText(
        static_cast<QStaticText*>(caption->RuntimeCast(QStaticText::s_runtimeInfo)));
}

int QSlider::GetValue()
{
    return GetPosition();
}

void OnScrollBarScroll(QSlider& slider, ScrollCode code, int thumbPosition)
{
    slider.OnScroll(code, thumbPosition);
}

void QSlider::OnScroll(ScrollCode code, int thumbPosition)
{
    QSlider& slider = *this;
    // Steps are taken in 64 bits: a slider at the end of an int range must not overflow.
    const auto stepTo = [&slider](long long step)
    {
        const long long target = slider.GetPosition() + step;
        // This clamp only makes the cast to int valid; SetPosition then applies the slider's own
        // range.
        slider.SetPosition(static_cast<int>(std::clamp<long long>(
            target, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    };
    switch (code)
    {
    case ScrollCode::LineUp:
        stepTo(-1);
        break;
    case ScrollCode::LineDown:
        stepTo(1);
        break;
    case ScrollCode::PageUp:
        stepTo(-static_cast<long long>(slider.GetPageStep()));
        break;
    case ScrollCode::PageDown:
        stepTo(slider.GetPageStep());
        break;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        slider.SetPosition(thumbPosition);
        break;
    case ScrollCode::EndScroll:
        slider.NotifyAction(false);
        break;
    default:
        break;
    }
}
