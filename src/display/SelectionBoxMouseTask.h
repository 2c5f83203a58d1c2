#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"
#include "view/QMouseTrack.h"

class GelPane;

/// The rubber band of the "Selection" mode: a box in image pixels from the press to the
/// pointer, clipped to the image, empty while smaller than the minimum size in view pixels
/// both ways, drawn as a XOR outline of colour 10 with its extent in the measure status pane.
/// User-interface thread only.
class SelectionBoxMouseTask : public QMouseTrack
{
public:
    static constexpr double kHoldPeriod = 0.25;
    static constexpr int kScrollStep = 1;
    static constexpr double kScrollPeriod = 0.05;
    static constexpr int kScrollMargin = 10000;
    static constexpr int kOutlineColor = 10;

    /// start: the box before the first track (the pane passes the empty rectangle);
    /// minimumSize in view pixels.
    SelectionBoxMouseTask(GelPane& pane, const QRect& start, const QPoint& minimumSize);

    /// In image pixels; empty when the drag stayed too small.
    [[nodiscard]] const QRect& GetBox() const { return m_box; }

protected:
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;
    void Erase() override;

private:
    void DrawOutline();

    GelPane& m_pane;
    QRect m_box;
    QPoint m_pressImage;
    QPoint m_minimumSize;
    bool m_drawn = false;
};
