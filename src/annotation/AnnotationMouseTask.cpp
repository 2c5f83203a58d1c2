/*
 * Drags an annotation or its labels with the mouse in a GelPane. Track waits until the pointer
 * leaves a dead zone, then clears the overlays from the pane and draws an outline instead; Erase
 * takes the outline away before the next step. End orders the rectangle and sets the labels'
 * states, and Finish either reports a refusal or hands the move to the overlay. m_move carries the
 * geometry through all these steps.
 */
#include "annotation/AnnotationMouseTask.h"

#include "annotation/Annotation.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "view/QDrawContext.h"
#include "view/QViewServices.h"

#include <cstdlib>
#include <utility>

AnnotationMouseTask::AnnotationMouseTask(GelPane& pane, OverlayAnnotation& overlay, int kind)
    : QMouseTrack(&pane, true, kHoldPeriod), m_pane(pane), m_overlay(overlay)
{
    SetProportionalAutoScroll(QPoint(1, 1), 0.05, Margins{});
    m_move.kind = kind;
    // Moving only the labels leaves the annotation in place, so no category is asked. Otherwise
    // m_forbidding receives the name that Finish shows.
    if (kind != AnnotationMove::kLabels)
        m_forbidden = overlay.FindForbiddingCategory(m_forbidding);
}

int AnnotationMouseTask::GetCursorOfKind(int kind, bool axesSwapped)
{
    constexpr int kMove = 14;
    constexpr int kHorizontal = 25;
    constexpr int kVertical = 26;
    constexpr int kFalling = 27; // top-left to bottom-right
    constexpr int kRising = 28;
    const bool top = (kind & AnnotationMove::kTop) != 0;
    const bool bottom = (kind & AnnotationMove::kBottom) != 0;
    const bool left = (kind & AnnotationMove::kLeft) != 0;
    const bool right = (kind & AnnotationMove::kRight) != 0;
    if ((kind & (AnnotationMove::kAnchor | AnnotationMove::kLabels)) != 0)
        return kMove;
    // Corners are tested before edges, since top with left also has the top bit. They ignore
    // axesSwapped: swapping the axes turns top-right into bottom-left, which lies on the same
    // diagonal.
    if ((top && left) || (bottom && right))
        return kFalling;
    if ((top && right) || (bottom && left))
        return kRising;
    // In a transposed pane a top or bottom edge stands upright and moves sideways, so cursor 25
    // replaces 26.
    if (top || bottom)
        return axesSwapped ? kHorizontal : kVertical;
    if (left || right)
        return axesSwapped ? kVertical : kHorizontal;
    return -1;
}

void AnnotationMouseTask::Begin(const QPoint& pressPoint)
{
    m_moving = false;
    m_feedback = false;
    m_ended = false;
    SetPressPoint(pressPoint);
    if (const int cursor = GetCursorOfKind(m_move.kind, m_pane.IsTransposed()); cursor >= 0)
        (void)SetViewCursor(cursor);
}

void AnnotationMouseTask::Track(const QPoint& point)
{
    if (!m_moving)
    {
        // Tested only until the move starts; coming back near the press point later does not stop
        // it.
        const QPoint press = GetPressPoint();
        if (std::abs(point.x - press.x) <= kDeadZone && std::abs(point.y - press.y) <= kDeadZone)
            return;
        if (m_forbidden)
        {
            // m_moving stays false, so End does nothing and Finish only shows the message.
            m_refused = true;
            return;
        }
        m_moving = true;
        m_overlay.CopyToMoveTask(m_move, press);
        // The visibility is saved before kClearBoth wipes it; End needs it to tell shown labels
        // from hidden ones.
        m_savedVisible.clear();
        for (int i = 0; i < m_overlay.GetLabelCount(); ++i)
            m_savedVisible.push_back(m_overlay.GetLabel(i)->IsVisible());
        for (int i = 0; i < m_overlay.GetLabelCount(); ++i)
            m_overlay.GetLabel(i)->ChangeState(NVisualObject::kClearBoth);
        m_overlay.ChangeState(NVisualObject::kClearBoth);
        // The pane must be repainted before the first outline. A later paint would cover the
        // outline, and drawing it again to erase it would leave marks.
        m_pane.RedrawNow();
    }
    m_overlay.TrackMove(m_move, point);
    DrawFeedback();
    m_feedback = true;
}

void AnnotationMouseTask::Erase()
{
    if (!m_feedback)
        return;
    // Drawing the same outline twice in XOR restores the pixels. This works only while m_move is
    // unchanged, so Erase must run before the next TrackMove.
    DrawFeedback();
    m_feedback = false;
}

void AnnotationMouseTask::End()
{
    if (!m_moving)
        return;
    // An edge dragged past its opposite leaves the sides reversed: left 40 and right 10 become 10
    // and 40.
    QRect& r = m_move.rect;
    if (r.right < r.left)
        std::swap(r.left, r.right);
    if (r.bottom < r.top)
        std::swap(r.top, r.bottom);
    // A label that was hidden, or has no saved entry, is only selected and not shown.
    for (int i = m_overlay.GetLabelCount() - 1; i >= 0; --i)
        m_overlay.GetLabel(i)->ChangeState(i < int(m_savedVisible.size()) &&
                                                   m_savedVisible[std::size_t(i)]
                                               ? NVisualObject::kSetBoth
                                               : NVisualObject::kSetSelected);
    m_ended = true;
}

void AnnotationMouseTask::Finish()
{
    if (m_refused)
    {
        NString text;
        text.Append(NStr("An annotation with a label of category '"), m_forbidding,
                    NStr("' cannot be moved."));
        ShowMessage(nullptr, NMessageKind::Information, NStr("Move Annotation"), text, NStr(""),
                    -1);
    }
    if (!m_ended)
        return;
    m_overlay.EndMove(m_move);
    m_pane.Invalidate();
}

void AnnotationMouseTask::DrawFeedback()
{
    QDrawContext* context = GetDrawContext();
    if (context == nullptr)
        return;
    context->SetDefaultXorPen();
    QPoint a;
    m_overlay.ComputeAnchor(m_move.rect, a, nullptr);
    const QRect b = m_pane.GetLocalBounds();
    const QRect& r = m_move.rect;
    // A landmark is drawn as a line across the whole pane through its anchor, upright when the
    // pane is transposed.
    if (m_overlay.GetAnnotation().IsLandmark())
    {
        if (m_pane.IsTransposed())
            context->DrawLine(QPoint(a.x, b.top), QPoint(a.x, b.bottom));
        else
            context->DrawLine(QPoint(b.left, a.y), QPoint(b.right, a.y));
    }
    else if (r.left == r.right && r.top == r.bottom)
    {
        context->DrawCross(a, 5);
    }
    else
    {
        const QRect mapped = m_pane.ModelToViewRect(r);
        if (r.left == r.right || r.top == r.bottom)
            context->DrawLine(QPoint(mapped.left, mapped.top), QPoint(mapped.right, mapped.bottom));
        else
            context->DrawRectangle(mapped);
    }
    // A block size of zero in both directions means there is no label block to draw. Otherwise the
    // far corner is inclusive: a block of 30 by 10 at 50, 20 ends at 79, 29.
    if (m_move.blockSize.x != 0 || m_move.blockSize.y != 0)
    {
        const QPoint origin = a + m_move.textOffset;
        context->DrawLine(a, origin);
        context->DrawRectangle(QRect(origin.x, origin.y, origin.x + m_move.blockSize.x - 1,
                                     origin.y + m_move.blockSize.y - 1));
    }
    // The window shows the buffer now, not at its next paint.
    context->Flush(b);
}
