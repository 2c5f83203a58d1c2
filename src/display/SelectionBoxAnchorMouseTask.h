#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"
#include "display/SelectionBox.h"
#include "view/QMouseTrack.h"

class GelPane;

/// The drag that edits an MS-Run pane's selection box: draws a new box, moves it, resizes it by
/// an edge or corner, or sets its anchor, with XOR feedback of colour 11. The pane reads the
/// result code afterwards. User-interface thread only.
class SelectionBoxAnchorMouseTask : public QMouseTrack
{
public:
    static constexpr double kHoldPeriod = 0.25;
    /// Result codes; 1 to 10 are the edge codes of the resized edges.
    static constexpr int kNothing = 0;
    static constexpr int kNewBox = 16;
    static constexpr int kMoved = 32;
    static constexpr int kEmptied = 33;
    static constexpr int kAnchorSet = 34;

    /// tolerance: view pixels within which a drag counts as a click (the pane passes 10).
    SelectionBoxAnchorMouseTask(GelPane& pane, bool anchorMode, int tolerance);

    [[nodiscard]] int GetResult() const { return m_result; }
    [[nodiscard]] const SelectionBox& GetBox() const { return m_box; }

protected:
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;
    void Erase() override;

private:
    void DrawBox();
    /// Within the tolerance of target on both axes (view pixels).
    [[nodiscard]] bool IsNear(const QPoint& point, const QPoint& target) const;

    GelPane& m_pane;
    bool m_anchorMode;
    int m_tolerance;
    SelectionBox m_initial; // the pane's box before the drag
    SelectionBox m_box;     // the working box, drawn in XOR
    int m_result = kNothing;
    QPoint m_press;            // the press's image point
    QPoint m_moveOffset;       // press image point less the initial top-left
    QRect m_newRect = kEmptyRect;
    QPoint m_newAnchor = kUnsetPoint;
};
