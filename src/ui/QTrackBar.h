#pragma once

#include "ui/QControl.h"
#include "ui/ScrollCode.h"

#include <functional>
#include <utility>

class NString;
class QTrackBarPeer;

/// A track bar: a thumb between a minimum and a maximum. A caption whose identifier is the track
/// bar's plus 395 shows its value, in decimal or, with the power-of-two display, as a zoom
/// factor. User-interface thread only.
class QTrackBar : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QTrackBar, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The identifier of the value caption is the track bar's plus this.
    static constexpr int kCaptionOffset = 395;

    /// Kind 8; the range is the peer's, no value caption.
    QTrackBar(QTrackBarPeer* peer, QControlsSupervisor* supervisor, int identifier);

    /// The caption of identifier + 395, when there is one, becomes the value caption.
    void LinkValueCaption(QControlsSupervisor* supervisor);
    void OnControlsBound(QControlsSupervisor* supervisor) override;
    /// QControl::SetState, then the same on the value caption.
    void SetState(int state) override;
    /// The position.
    [[nodiscard]] int GetValue() override;

    [[nodiscard]] int GetPosition() const;
    /// Clamped to the minimum and maximum, the thumb moved (redrawn) and the value shown.
    void SetPosition(int position);
    /// Stores the range and sets it without redraw, then the position clamped into it is set as
    /// SetPosition does.
    void SetRange(int minimum, int maximum);
    void SetPageSize(int size);
    [[nodiscard]] int GetMinimum() const { return m_minimum; }
    [[nodiscard]] int GetMaximum() const { return m_maximum; }
    /// The value caption shows the current position.
    void RefreshValueCaption();
    /// The caption's text for position: the position in decimal; with the power-of-two display,
    /// m = (maximum - minimum) / 2, p = position - minimum and "1/" 2^(m - p) below m, else
    /// 2^(p - m).
    void FormatValue(int position, NString& out) const;

    /// The zoom windows show factors: 0 ... 10 reads 1/32 ... 1 ... 32.
    void SetPowerOfTwoDisplay(bool on) { m_powerOfTwo = on; }
    [[nodiscard]] bool HasPowerOfTwoDisplay() const { return m_powerOfTwo; }

    /// Run at each move of the thumb by the user, before the move's end fires the action.
    using MoveCallback = std::function<void(QTrackBar& trackBar)>;
    void SetMoveCallback(MoveCallback callback) { m_moveCallback = std::move(callback); }
    void NotifyMoved()
    {
        if (m_moveCallback)
            m_moveCallback(*this);
    }

private:
    [[nodiscard]] QTrackBarPeer* GetTrackBarPeer() const;

    int m_minimum;
    int m_maximum;
    bool m_powerOfTwo = false;
    MoveCallback m_moveCallback;
};

/// A user's scroll on trackBar: page and line steps and the keys to the ends, which the native
/// track bar has made itself, update the value caption; ThumbTrack and ThumbPosition set the
/// position to thumbPosition; each of these then runs the move callback. EndScroll fires its
/// action (QControl::NotifyAction).
void OnTrackBarScroll(QTrackBar& trackBar, ScrollCode code, int thumbPosition);
