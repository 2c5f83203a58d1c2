#pragma once

#include "annotation/OverlayAnnotationManager.h"
#include "base/NString.h"
#include "view/QMouseTrack.h"

#include <vector>

class GelPane;

/// The drag of an annotation, one of its edges or its label block in an MS-Run pane: a dead zone
/// of 10 pixels, then the annotation is hidden and a rubber band in XOR shows where it goes.
/// Messages and the move itself (with its questions) wait for Finish, after the capture.
/// User-interface thread only.
class AnnotationMouseTask : public QMouseTrack
{
public:
    static constexpr double kHoldPeriod = 0.25;
    static constexpr int kDeadZone = 10;

    AnnotationMouseTask(GelPane& pane, OverlayAnnotation& overlay, int kind);

    /// After Run: the refusal message, or the move applied and the pane redrawn.
    void Finish();

    [[nodiscard]] bool IsMoving() const { return m_moving; }
    [[nodiscard]] const AnnotationMove& GetMove() const { return m_move; }
    [[nodiscard]] const NString& GetForbiddingCategory() const { return m_forbidding; }
    /// The cursor-table entry of a drag of kind (the single-axis entries swap with the axes
    /// exchanged); -1 for kind 0, which keeps the cursor.
    [[nodiscard]] static int GetCursorOfKind(int kind, bool axesSwapped);

protected:
    void Begin(const QPoint& pressPoint) override;
    void End() override;
    void Track(const QPoint& point) override;
    void Erase() override;

private:
    void DrawFeedback();

    GelPane& m_pane;
    OverlayAnnotation& m_overlay;
    AnnotationMove m_move;
    NString m_forbidding;
    bool m_forbidden = false;
    bool m_moving = false;
    bool m_feedback = false;
    bool m_ended = false;
    bool m_refused = false;
    std::vector<bool> m_savedVisible;
};
