#include "display/DeltaMouseTask.h"

#include "base/NString.h"
#include "display/GelPane.h"
#include "display/PaneStatusHost.h"
#include "ui/QFont.h"
#include "view/QDrawContext.h"

#include <cstdlib>

namespace
{
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

/// The tick along a leg at the corner: full length from twice that leg length on, shorter
/// below, none for legs of 6 pixels or less.
int TickLength(int leg, int full)
{
    if (leg <= 6)
        return 0;
    return leg >= 2 * 6 ? full : leg - 6;
}

/// Whether a label of size at topLeft stays inside bounds.
bool Fits(const QPoint& topLeft, const QPoint& size, const QRect& bounds)
{
    return QRect(bounds.left, bounds.top, bounds.right - size.x, bounds.bottom - size.y)
        .Contains(topLeft);
}

const QFont& MeasureFont()
{
    static const QFont font; // the default description, size 14
    return font;
}
} // namespace

DeltaMouseTask::DeltaMouseTask(GelPane& pane)
    : QMouseTrack(&pane, true, kHoldPeriod), m_pane(pane)
{
}

void DeltaMouseTask::Begin(const QPoint& pressPoint)
{
    m_start = m_pane.ViewToModelPoint(pressPoint);
    m_current = m_start;
}

void DeltaMouseTask::End()
{
    GelPane::ClearDeltaStatus();
    m_pane.Invalidate();
}

void DeltaMouseTask::Track(const QPoint& point)
{
    m_current = m_pane.ViewToModelPoint(point);
    DrawMeasure(false);
}

void DeltaMouseTask::Erase()
{
    DrawMeasure(true);
}

void DeltaMouseTask::DrawMeasure(bool erase)
{
    QDrawContext* context = GetDrawContext();
    const QPoint p0 = m_pane.ModelToViewPoint(m_start);
    const QPoint p1 = m_pane.ModelToViewPoint(m_current);
    const QPoint corner(p1.x, p0.y);
    const int sx = Sign(p1.x - p0.x);
    const int sy = Sign(p1.y - p0.y);

    QRect extent;
    extent.SetFromPoints(m_start, m_current);
    NString xText;
    NString yText;
    NString text;
    m_pane.FormatDelta(extent, m_pane.IsAxisInverted(), xText, yText, text);
    PaneStatusHost::Get().SetStatusText(PaneStatusHost::kMeasurePane, text);
    if (context == nullptr)
        return;

    context->SetFont(MeasureFont());
    const QPoint xSize = context->GetTextSize(xText);
    const QPoint ySize = context->GetTextSize(yText);
    const QRect bounds = m_pane.GetLocalBounds();

    // The horizontal label on the far side of its leg from the vertical leg.
    const QPoint m((p0.x + corner.x) / 2, p0.y);
    QPoint xAt(m.x - xSize.x / 2, sy < 1 ? m.y + ySize.y / 2 : m.y - ySize.y / 2 - xSize.y);
    if (!Fits(xAt, xSize, bounds))
        xAt.y += sy < 1 ? -(xSize.y + ySize.y) : xSize.y + ySize.y;
    // The vertical label beside its leg, on the side away from the start.
    const QPoint n(corner.x, (corner.y + p1.y) / 2);
    QPoint yAt(sx >= 0 ? n.x + kLegGap : n.x - ySize.x - kLegGap, n.y - ySize.y / 2);
    if (!Fits(yAt, ySize, bounds))
        yAt.x += sx >= 0 ? -(ySize.x + 2 * kLegGap) : ySize.x + 2 * kLegGap;

    // The saved pixels' buffers are kept for the next labels; an empty rectangle marks a
    // label not shown.
    if (erase)
        for (Label& label : m_labels)
        {
            if (!label.rect.IsEmpty() && label.saved.HasBitmap())
                context->RestoreArea(label.rect, label.saved);
            label.rect = kEmptyRect;
        }

    context->SetXorPen(kCrossColor, 1);
    context->DrawCross(p0, kCrossHalfSize);
    if (p1 != p0)
        context->DrawCross(p1, kCrossHalfSize);
    if (sx != 0 && sy != 0)
    {
        const int horizontal = TickLength(std::abs(corner.x - p0.x), 7);
        const int vertical = TickLength(std::abs(p1.y - corner.y), 6);
        if (horizontal > 0)
            context->DrawLine(corner, QPoint(corner.x - sx * horizontal, corner.y));
        if (vertical > 0)
            context->DrawLine(corner, QPoint(corner.x, corner.y + sy * vertical));
    }
    context->SetXorPen(kLegColor, 1);
    if (std::abs(corner.x - p0.x) > 2 * kLegGap)
        context->DrawLine(QPoint(p0.x + sx * kLegGap, p0.y),
                          QPoint(corner.x - sx * kLegGap, corner.y));
    if (std::abs(p1.y - corner.y) > 2 * kLegGap)
        context->DrawLine(QPoint(corner.x, corner.y + sy * kLegGap),
                          QPoint(p1.x, p1.y - sy * kLegGap));

    if (erase)
        return;
    const auto show = [&](Label& label, const QPoint& at, const QPoint& size,
                          const NString& labelText) {
        label.rect = QRect(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1);
        context->SaveArea(label.rect, label.saved);
        context->DrawText(at, labelText, kLabelTextColor, kLabelBackground, 0);
    };
    if (sx != 0)
        show(m_labels[0], xAt, xSize, xText);
    if (sy != 0)
        show(m_labels[1], yAt, ySize, yText);
}
