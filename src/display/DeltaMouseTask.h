#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"
#include "native/QPixmap.h"
#include "view/QMouseTrack.h"

class GelPane;

/// The measure of an MS-Run pane: two legs from the start to the pointer, XOR crosses at their
/// ends, ticks at the corner and the horizontal and vertical extents as labels beside the legs
/// (the screen under each label is kept and put back), with the whole extent in the measure
/// status pane. User-interface thread only.
class DeltaMouseTask : public QMouseTrack
{
public:
    static constexpr double kHoldPeriod = 0.25;
    static constexpr int kCrossHalfSize = 6;
    /// The legs keep this far from their ends.
    static constexpr int kLegGap = 8;
    static constexpr int kCrossColor = 10;
    static constexpr int kLegColor = 0;
    static constexpr int kLabelTextColor = 1;
    static constexpr int kLabelBackground = 0;

    explicit DeltaMouseTask(GelPane& pane);

    /// In MS-Run pixels.
    [[nodiscard]] const QPoint& GetStart() const { return m_start; }
    [[nodiscard]] const QPoint& GetCurrent() const { return m_current; }
    /// Where the labels were put, in pane coordinates; empty while not shown.
    [[nodiscard]] const QRect& GetLabelRect(int index) const { return m_labels[index].rect; }

protected:
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;
    void Erase() override;

private:
    /// The screen under a label while it is shown.
    struct Label
    {
        QRect rect = kEmptyRect;
        QPixmap saved;
    };

    /// The measure's lines and labels; erase puts the screen back under the labels first.
    void DrawMeasure(bool erase);

    GelPane& m_pane;
    QPoint m_start;
    QPoint m_current;
    Label m_labels[2]; // horizontal, vertical
};
