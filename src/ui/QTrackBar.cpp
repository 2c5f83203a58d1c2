/*
 * Keeps a track bar's thumb, its range and an optional value caption in step. The peer holds the
 * thumb position and the caption pointer, while the range is stored here and passed on to the
 * peer, so positions are read from the peer but clamped against the stored range. Code that sets a
 * position goes through SetPosition, which clamps, moves the thumb and then rewrites the caption.
 * User scrolls enter at OnTrackBarScroll. The constructor leaves the caption null; OnControlsBound
 * looks it up.
 */
#include "ui/QTrackBar.h"

#include "base/NNumberStr.h"
#include "base/NString.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QStaticText.h"
#include "ui/QTrackBarPeer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const NRuntimeInfo QTrackBar::s_runtimeInfo("QTrackBar");

int QTrackBar::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QTrackBar::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QTrackBar::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QTrackBar::QTrackBar(QTrackBarPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kTrackBar, identifier, peer),
      m_minimum(peer != nullptr ? peer->GetNativeMinimum() : 0),
      m_maximum(peer != nullptr ? peer->GetNativeMaximum() : 0)
{
    if (peer != nullptr)
        peer->SetValueCaption(nullptr);
}

QTrackBarPeer* QTrackBar::GetTrackBarPeer() const
{
    return static_cast<QTrackBarPeer*>(GetPeer()); // the constructor took a QTrackBarPeer
}

void QTrackBar::LinkValueCaption(QControlsSupervisor* supervisor)
{
    QTrackBarPeer* peer = GetTrackBarPeer();
    QControl* caption = supervisor->FindControl(GetIdentifier() + kCaptionOffset);
    // A failed lookup returns early and so keeps a caption linked before. A track bar with
    // identifier 100 looks for control 495.
    if (peer == nullptr || caption == nullptr || caption->GetKind() != kCaption)
        return;
    peer->SetValueCaption(
        static_cast<QStaticText*>(caption->RuntimeCast(QStaticText::s_runtimeInfo)));
}

void QTrackBar::OnControlsBound(QControlsSupervisor* supervisor)
{
    LinkValueCaption(supervisor);
}

void QTrackBar::SetState(int state)
{
    QControl::SetState(state);
    if (QTrackBarPeer* peer = GetTrackBarPeer())
        if (QStaticText* caption = peer->GetValueCaption())
            caption->SetState(state);
}

int QTrackBar::GetValue()
{
    return GetPosition();
}

int QTrackBar::GetPosition() const
{
    QTrackBarPeer* peer = GetTrackBarPeer();
    return peer != nullptr ? peer->GetThumbPosition() : 0;
}

void QTrackBar::SetPosition(int position)
{
    // Not std::clamp: a range set upside down must not be undefined behaviour.
    position = std::min(std::max(position, m_minimum), m_maximum);
    if (QTrackBarPeer* peer = GetTrackBarPeer())
        peer->SetThumbPosition(position, true);
    RefreshValueCaption();
}

void QTrackBar::SetRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    if (QTrackBarPeer* peer = GetTrackBarPeer())
        peer->SetNativeRange(minimum, maximum, false);
    // Pulls the thumb into the new range: at 80, a range of 0 to 50 gives 50. It also rewrites the
    // caption, whose power-of-two text depends on the range even if the thumb stays put.
    SetPosition(GetPosition());
}

void QTrackBar::SetPageSize(int size)
{
    if (QTrackBarPeer* peer = GetTrackBarPeer())
        peer->SetPageSize(size);
}

void QTrackBar::RefreshValueCaption()
{
    QTrackBarPeer* peer = GetTrackBarPeer();
    QStaticText* caption = peer != nullptr ? peer->GetValueCaption() : nullptr;
    if (caption == nullptr)
        return;
    NString text;
    FormatValue(GetPosition(), text);
    caption->SetTextAndRefresh(text);
}

void QTrackBar::FormatValue(int position, NString& out) const
{
    if (!m_powerOfTwo)
    {
        out = NNumberStr(position, 0);
        return;
    }
    // Widened first, because the difference of two int values can overflow int. With 0 to 10 the
    // middle is 5, so position 2 gives exponent -3 and "1/8", and position 8 gives "8".
    const long long middle = (static_cast<long long>(m_maximum) - m_minimum) / 2;
    const long long exponent = static_cast<long long>(position) - m_minimum - middle;
    // Powers of two are exact in a double and print as whole numbers, far beyond 64 bits.
    char buffer[400]; // 2^1023 has 308 digits; larger powers read "inf"
    // The cap keeps the conversion to int lossless and changes no text, since ldexp already yields
    // infinity from 1024 on.
    const double power = std::ldexp(1.0, static_cast<int>(std::min(std::llabs(exponent), 2000LL)));
    (void)std::snprintf(buffer, sizeof buffer, exponent < 0 ? "1/%.0f" : "%.0f", power);
    out = buffer;
}

void OnTrackBarScroll(QTrackBar& trackBar, ScrollCode code, int thumbPosition)
{
    switch (code)
    {
    case ScrollCode::ThumbTrack:
    case ScrollCode::ThumbPosition:
        trackBar.SetPosition(thumbPosition);
        // Runs after SetPosition, so the callback reads the clamped position and the caption is
        // already current.
        trackBar.NotifyMoved();
        break;
    case ScrollCode::EndScroll:
        trackBar.NotifyAction(false);
        break;
    default:
        // The native track bar moved its thumb itself: the caption follows it.
        trackBar.RefreshValueCaption();
        trackBar.NotifyMoved();
        break;
    }
}
