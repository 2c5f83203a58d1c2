#pragma once

#include "base/QRect.h"
#include "view/QMouseTrack.h"

class GelPane;

/// The zone the user drags in an MS-Run pane to zoom onto: an XOR outline of colour 10 with
/// its extent in the measure status pane. User-interface thread only.
class MagnifyZoneSelectionMouseTask : public QMouseTrack
{
public:
    static constexpr double kHoldPeriod = 0.25;
    /// A zone wider or higher than this (view pixels) is a zone; smaller ones are clicks.
    static constexpr int kClickExtent = 5;
    static constexpr int kOutlineColor = 10;

    explicit MagnifyZoneSelectionMouseTask(GelPane& pane);

    /// Whether the zone is more than kClickExtent pixels wide or high.
    [[nodiscard]] bool IsLarge() const;
    /// In pane coordinates; empty before the first Track.
    [[nodiscard]] const QRect& GetZone() const { return m_zone; }

protected:
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;
    void Erase() override;

private:
    void DrawOutline();

    GelPane& m_pane;
    QRect m_zone = kEmptyRect;
};
