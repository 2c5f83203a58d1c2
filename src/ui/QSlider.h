#pragma once

#include "ui/QControl.h"
#include "ui/ScrollCode.h"

class QSliderPeer;

/// A scroll-bar slider: a position between a minimum and a maximum, moved by line steps of 1 and
/// page steps of a page count's share of the range. A caption whose identifier is the slider's
/// plus 100 shows its position. User-interface thread only.
class QSlider : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QSlider, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The identifier of the companion caption is the slider's plus this.
    static constexpr int kCompanionOffset = 100;
    static constexpr int kDefaultPageCount = 10;

    /// Kind 7; the range is the peer's, the page count 10, no companion caption.
    QSlider(QSliderPeer* peer, QControlsSupervisor* supervisor, int identifier);

    /// The native position and range.
    [[nodiscard]] int GetPosition() const;
    [[nodiscard]] int GetMinimum() const;
    [[nodiscard]] int GetMaximum() const;
    /// Clamped to the minimum and maximum last set, then set on the peer, which shows it in the
    /// companion caption.
    void SetPosition(int position);
    /// Stores the range and sets it on the peer; a page size other than 0 becomes the page (the
    /// thumb's size). Then the position is clamped into the range and set again.
    void SetRange(int minimum, int maximum, int pageSize);
    [[nodiscard]] int GetPageCount() const { return m_pageCount; }
    /// (maximum - minimum) / page count, at least 1.
    [[nodiscard]] int GetPageStep() const;

    /// The caption of identifier + 100, when there is one, becomes the companion.
    void OnControlsBound(QControlsSupervisor* supervisor) override;
    /// The position.
    [[nodiscard]] int GetValue() override;
    /// A user's scroll, as OnScrollBarScroll describes; sliders that follow scrolling override
    /// it and call it first.
    virtual void OnScroll(ScrollCode code, int thumbPosition);

private:
    [[nodiscard]] QSliderPeer* GetSliderPeer() const;

    int m_minimum;
    int m_maximum;
    int m_pageCount = kDefaultPageCount;
};

/// A user's scroll on slider: line steps of 1 and page steps of QSlider::GetPageStep move it
/// from its position (clamped); ThumbTrack and ThumbPosition put it at thumbPosition; EndScroll
/// fires its action (QControl::NotifyAction). Other codes do nothing. So dragging and stepping
/// move the slider without its action, which fires once when the scrolling ends. Runs the
/// slider's OnScroll.
void OnScrollBarScroll(QSlider& slider, ScrollCode code, int thumbPosition);
