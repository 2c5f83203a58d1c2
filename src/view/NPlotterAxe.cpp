/*
 * Computes a tick scale for a plot axis, places the axis around its pane and draws line, ticks and
 * labels. Layout takes the length from the pane, ComputeScale derives step, scale and pixels per
 * unit, and PlaceAroundPane then measures the resulting labels to size the view. Draw and
 * GetLabelRects both rely on ChooseLabels and LabelBox, so the reported boxes match the labels
 * drawn. An axis with a linked axis takes its ticks and pixels from that one, which must therefore
 * be computed first.
 */
#include "view/NPlotterAxe.h"

#include "base/NNumberStr.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"
#include "view/NPlotterPane.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Colour-table entries of the axis.
constexpr int kLineColor = 1;
constexpr int kLabelBackgroundEntry = 64;
constexpr int kTransparentEntry = 44;
// LabelBox starts the labels under a horizontal axis 4 pixels down, just where a major tick ends,
// so a longer tick would run into them.
constexpr int kMajorTick = 4;
constexpr int kMinorTick = 2;

/// The smallest tick step; vertical axes take it negative.
constexpr double kSmallestStep = 0.001;
/// Ticks within this part of a step of a range end count as on it.
constexpr double kTickTolerance = 0.001;
/// Pixels kept free between two labels side by side.
constexpr int kLabelGap = 4;

QPoint MeasureLabel(const NBaseString& text)
{
    int width = 0;
    int height = 0;
    NPlotterAxe::GetLabelFont().GetTextSize(width, height, text);
    return QPoint(width, height);
}

/// Whether a and b meet or come closer than gap pixels.
bool Near(const QRect& a, const QRect& b, int gap)
{
    return a.left <= b.right + gap && b.left <= a.right + gap && a.top <= b.bottom + gap &&
           b.top <= a.bottom + gap;
}
} // namespace

const NRuntimeInfo NPlotterAxe::s_runtimeInfo("NPlotterAxe");

int NPlotterAxe::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NPlotterAxe::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NPlotterAxe::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NPlotterAxe::NPlotterAxe(NPlotterPane* pane, bool horizontal, bool farSide)
    : NView(pane), m_pane(pane), m_horizontal(horizontal), m_farSide(farSide)
{
    m_labelBackground = GlobalColorTable::Get(kLabelBackgroundEntry);
    m_labelBackground.flags = 0;
    SetRange(0, 1, 0);
}

const QFont& NPlotterAxe::GetLabelFont()
{
    static const QFont font;
    return font;
}

void NPlotterAxe::SetRange(double start, double end, double minimumStep)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    m_minimumStep = std::fabs(minimumStep);
}

void NPlotterAxe::SetTickSpacing(int minorTicks, int minimumSpacing)
{
    m_minorTicks = std::max(0, minorTicks);
    if (minimumSpacing > 0)
        m_minimumSpacing = minimumSpacing;
}

void NPlotterAxe::SetLength(int length)
{
    // A pane smaller than the offsets gives a negative length here; ComputeScale then works out
    // the step as if for one pixel.
    m_length = length < 0 ? -1 : length;
}

bool NPlotterAxe::PaneFirstHorizontal() const
{
    return m_pane != nullptr && m_pane->IsFirstAxisHorizontal();
}

void NPlotterAxe::Layout()
{
    // An axis without a pane has no size to read, so its user must call SetLength and
    // ComputeScale.
    if (m_pane == nullptr)
        return;
    const QPoint size = m_pane->GetSize();
    if (m_horizontal)
        SetLength(size.x - m_offset - (PaneFirstHorizontal() ? 0 : m_secondOffset));
    else
        SetLength(size.y - (PaneFirstHorizontal() ? m_secondOffset : 0));
    ComputeScale();
}

double NPlotterAxe::NiceStep(double rawStep) const
{
    // Zero has no logarithm, so a step this small is replaced before the exponent is taken.
    if (std::fabs(rawStep) < kSmallestStep)
        rawStep = m_horizontal ? kSmallestStep : -kSmallestStep;
    // Doubling the step lets one rounded digit choose the mantissa: a raw step of 3 gives 6 and so
    // 5, while 2.5 gives 5 and so 2. The result can thus be smaller than the raw step.
    const double doubled = std::fabs(2 * rawStep);
    int exponent = int(std::floor(std::log10(doubled)));
    double power = std::pow(10.0, exponent);
    int digit = int(std::lround(doubled / power));
    // A digit rounded up to 10 belongs to the next power: a raw step of 4.9 doubles to 9.8, rounds
    // to 10 and becomes a step of 10.
    if (digit >= 10)
    {
        digit = 1;
        ++exponent;
        power = std::pow(10.0, exponent);
    }
    const int mantissa = digit > 5 ? 5 : digit > 2 ? 2 : 1;
    const double step = mantissa * power;
    return rawStep < 0 ? -step : step;
}

void NPlotterAxe::ComputeScale()
{
    // A range that is not finite would make the tick count undefined and the drawing endless.
    if (!std::isfinite(m_rangeStart) || !std::isfinite(m_rangeEnd) ||
        !std::isfinite(m_rangeEnd - m_rangeStart))
    {
        m_rangeStart = 0;
        m_rangeEnd = 1;
    }
    if (!std::isfinite(m_minimumStep))
        m_minimumStep = 0;
    const double c = centred ? 1 : 0;
    const double length = m_length > 1 ? m_length : 1;
    const double spacing = m_minimumSpacing > 1 ? m_minimumSpacing : 1;
    // The value range covered by the minimum spacing in pixels. A range of 0 to 10 over 101 pixels
    // with a spacing of 10 gives 0.99, which NiceStep turns into 1.
    double raw = (m_rangeEnd - m_rangeStart + c) / length * spacing;
    if (std::fabs(raw) < m_minimumStep)
        raw = raw < 0 ? -m_minimumStep : m_minimumStep;
    const double step = NiceStep(raw);
    const double tolerance = kTickTolerance * step;
    m_tickStep = step;
    const double origin = std::isfinite(m_valueOrigin) ? m_valueOrigin : 0;
    // The scale widens outwards to whole steps from the origin: a range of 0.4 to 9.6 with step 1
    // becomes 0 to 10. The tolerance keeps an end such as 10.0005 from adding another tick at 11.
    // For a falling range the step and tolerance are negative, and the same formulas still widen
    // outwards.
    m_scaleStart = origin + std::floor((m_rangeStart - origin + tolerance) / step) * step;
    m_scaleEnd = origin + std::ceil((m_rangeEnd - origin - tolerance) / step) * step;
    // Both ends carry a tick, hence the one added: 0 to 10 by 1 has 11 ticks.
    m_tickCount = int(std::lround((m_scaleEnd - m_scaleStart) / step)) + 1;
    const double span = m_scaleEnd - m_scaleStart;
    // A centred axis of one value still has that value's unit to show.
    const double units = c + span;
    // The first and last pixels are length - 1 apart, so 101 pixels over 10 units give 10 pixels
    // per unit. A falling range gives a negative factor. An uncentred range of one value, such as
    // 5 to 5, has no span and is divided by 1 instead.
    m_pixelsPerUnit = (m_length - 1) / (units == 0 ? 1 : units);
    // Placement measures the label texts, so the scale and tick count must be final by now.
    if (m_tickCount != 0)
        PlaceAroundPane();
}

// Sizes and moves the view so that, along the axis, the label offset and the view's position
// cancel out. A pixel from ValueToPixel is then the same pixel in the pane, whatever room the
// labels need.
void NPlotterAxe::PlaceAroundPane()
{
    if (m_pane == nullptr)
        return;
    const QPoint label = GetMaxLabelSize();
    const int w = label.x;
    const int h = label.y;
    const int lengthShown = m_linked != nullptr ? m_linked->m_length : m_length;
    const bool first = PaneFirstHorizontal();
    const bool inside = labelsInside;
    const QPoint paneSize = m_pane->GetSize();
    QPoint size;
    QPoint position;
    if (m_horizontal)
    {
        // The view starts at m_offset in the pane, and shifting the drawing back by as much keeps
        // the ticks on their pane pixels.
        m_labelOffset = QPoint(inside ? 0 : -m_offset, 0);
        size = QPoint(lengthShown, (inside ? 0 : h) + 4);
        position = QPoint(inside ? 0 : m_offset, paneSize.y);
    }
    else
    {
        // One label height more than the line leaves about half a label beyond each end, where the
        // end labels stick out.
        const int height = lengthShown + h + (first ? m_secondOffset : 0) - 1;
        if (!m_farSide)
        {
            m_labelOffset = QPoint(inside ? 0 : w + 3, h / 2);
            size = QPoint(inside ? 1 : w + m_offset + 4, height);
            position = QPoint((first && !inside ? m_offset : 0) - size.x, -(h / 2));
        }
        else
        {
            // Taking the vertical shift of the linked axis keeps both on the same rows even if
            // their label heights differ.
            m_labelOffset =
                QPoint(inside ? 0 : 4, m_linked != nullptr ? m_linked->m_labelOffset.y : h / 2);
            // The line lies 4 pixels in, its labels 5 pixels beyond the line.
            size = QPoint(inside ? 1 : w + 9, height);
            position = QPoint(paneSize.x - (inside ? size.x : 4), -m_labelOffset.y);
        }
    }
    MoveTo(position);
    SetSize(size);
}

// Follows the links until an axis without one, as the conversions below do, so links must not form
// a circle.
int NPlotterAxe::GetTickCount() const
{
    return m_linked != nullptr ? m_linked->GetTickCount() : m_tickCount;
}

double NPlotterAxe::ToLinked(double value) const
{
    const double span = m_rangeEnd - m_rangeStart;
    // A range without extent has no proportion to map, so the start of the other range stands for
    // every value.
    if (span == 0)
        return m_linked->m_rangeStart;
    // Maps by proportion between the data ranges, not the widened scales: 50 in 0 to 100 becomes 5
    // in a linked 0 to 10.
    return m_linked->m_rangeStart +
           (value - m_rangeStart) * (m_linked->m_rangeEnd - m_linked->m_rangeStart) / span;
}

double NPlotterAxe::FromLinked(double value) const
{
    const double span = m_linked->m_rangeEnd - m_linked->m_rangeStart;
    if (span == 0)
        return m_rangeStart;
    return m_rangeStart + (value - m_linked->m_rangeStart) * (m_rangeEnd - m_rangeStart) / span;
}

double NPlotterAxe::TickValue(int i) const
{
    if (m_linked != nullptr)
        return FromLinked(m_linked->TickValue(i));
    // Multiplying from the start, and not adding step by step, keeps rounding errors from building
    // up along the axis.
    return m_scaleStart + i * m_tickStep;
}

int NPlotterAxe::TickPixel(int i) const
{
    return ValueToPixel(TickValue(i));
}

double NPlotterAxe::MinorStep() const
{
    if (m_linked != nullptr)
    {
        const double span = m_linked->m_rangeEnd - m_linked->m_rangeStart;
        return span == 0 ? 0 : m_linked->MinorStep() * (m_rangeEnd - m_rangeStart) / span;
    }
    // With n minor ticks the major step falls into n + 1 parts: a step of 1 with one minor tick
    // gives 0.5.
    return m_tickStep / (m_minorTicks + 1);
}

int NPlotterAxe::ValueToPixel(double value) const
{
    if (m_linked != nullptr)
        return m_linked->ValueToPixel(ToLinked(value));
    // On a scale of 0 to 10 with 10 pixels per unit, value 3 falls on pixel 30 before the offsets
    // are added.
    int p = int(std::lround((value - m_scaleStart) * m_pixelsPerUnit));
    // A centred axis puts each value in the middle of its unit. The half is cut to whole pixels,
    // and PixelToValue must cut it the same way to undo it.
    if (centred)
        p += int(m_pixelsPerUnit / 2);
    if (m_horizontal)
        return p + m_offset;
    return p + (PaneFirstHorizontal() ? m_secondOffset : 0);
}

double NPlotterAxe::PixelToValue(int pixel) const
{
    if (m_linked != nullptr)
        return FromLinked(m_linked->PixelToValue(pixel));
    pixel -= m_horizontal ? m_offset : (PaneFirstHorizontal() ? m_secondOffset : 0);
    if (centred)
        pixel -= int(m_pixelsPerUnit / 2);
    return m_scaleStart + pixel / m_pixelsPerUnit;
}

// Labels drawn inside lie over the plot, outside the axis view, so the clip grows towards the
// pane: up for a horizontal axis, left for the far side and right for the near side.
QRect NPlotterAxe::GetLabelClip(const QRect& clip)
{
    const QPoint label = GetMaxLabelSize();
    QRect wide = clip;
    if (m_horizontal)
        wide.top -= label.y + 4;
    else if (m_farSide)
        wide.left -= label.x + 4;
    else
        wide.right += m_offset + label.x + 4;
    return wide;
}

void NPlotterAxe::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    if (!shown)
        return;
    // Clip and origin are saved before being changed, because both are put back at the end for
    // whatever is drawn next.
    const QRect clip = context.GetClip();
    const QPoint origin = context.GetOrigin();
    if (labelsInside)
        context.SetClip(GetLabelClip(clip));
    context.SetOrigin(origin + m_labelOffset);
    context.SetPen(kLineColor, 1);
    const int length = m_linked != nullptr ? m_linked->m_length : m_length;
    if (m_horizontal)
        context.DrawLine(QPoint(m_offset, 0), QPoint(m_offset + length - 1, 0));
    else
    {
        const int s = PaneFirstHorizontal() ? m_secondOffset : 0;
        context.DrawLine(QPoint(m_offset, s), QPoint(m_offset, s + length));
    }
    const std::vector<bool> kept = ChooseLabels();
    for (int i = GetTickCount() - 1; i >= 0; --i)
    {
        double value = TickValue(i);
        DrawTick(context, value, true);
        // Minor ticks are laid backwards from tick i towards tick i - 1, so the first tick has
        // none before it.
        if (i > 0)
            for (int k = 0; k < m_minorTicks; ++k)
            {
                value -= MinorStep();
                DrawTick(context, value, false);
            }
        // ChooseLabels returns one entry per tick of the same GetTickCount, which makes this index
        // valid.
        if (kept[std::size_t(i)])
            DrawLabel(context, i, GetLabel(i));
    }
    context.SetOrigin(origin);
    context.SetClip(clip);
}

void NPlotterAxe::DrawTick(QDrawContext& context, double value, bool major)
{
    const int length = major ? kMajorTick : kMinorTick;
    const int p = ValueToPixel(value);
    if (m_horizontal)
        context.DrawLine(QPoint(p, 0), QPoint(p, length));
    else if (LabelsOnLeft())
        context.DrawLine(QPoint(m_offset - length, p), QPoint(m_offset, p));
    else
        context.DrawLine(QPoint(m_offset + length, p), QPoint(m_offset, p));
}

QRect NPlotterAxe::LabelBox(int i, const NBaseString& text) const
{
    // A linked axis asks for the pixel of the tick directly, without mapping the value to this
    // range and back.
    const int p = m_linked != nullptr ? m_linked->TickPixel(i) : TickPixel(i);
    const QPoint size = MeasureLabel(text);
    const int w = size.x;
    const int h = size.y;
    const QRect inPane = m_pane != nullptr ? GetRectIn(m_pane) : GetRectIn(this);
    QPoint at;
    if (m_horizontal)
    {
        at.y = labelsInside ? -h : 4;
        at.x = p - (w - 3) / 2;
        // The left limit is applied last, so a label wider than the pane keeps its beginning in
        // view.
        at.x = std::max(std::min(at.x, inPane.right - (w - 3)), inPane.left);
    }
    else
    {
        // Either way 5 pixels lie between the line and the nearest label edge, which clears the 4
        // pixels of a major tick.
        at.x = m_offset + (LabelsOnLeft() ? -w - 4 : 5);
        at.y = p - h / 2;
        if (labelsInside)
            at.y = std::min(at.y, inPane.bottom - 4 - h - 1);
    }
    // Right and bottom are the last pixels inside the box, which is why DrawLabel adds 1 to get
    // the size back.
    return QRect(at.x, at.y, at.x + w - 1, at.y + h - 1);
}

void NPlotterAxe::DrawLabel(QDrawContext& context, int i, const NBaseString& text)
{
    const QRect box = LabelBox(i, text);
    context.SetFont(GetLabelFont());
    context.DrawTextRGB(
        QPoint(box.left, box.top), QPoint(box.right - box.left + 1, box.bottom - box.top + 1), text,
        GlobalColorTable::Get(kLineColor),
        labelsInside ? m_labelBackground : GlobalColorTable::Get(kTransparentEntry), 0);
}

QPoint NPlotterAxe::LabelShift() const
{
    // Draw writes the labels from the label offset within the axis, itself placed in the pane.
    if (m_pane == nullptr)
        return m_labelOffset;
    const QRect at = GetRectIn(m_pane);
    return m_labelOffset + QPoint(at.left, at.top);
}

// Boxes are shifted to the pane's coordinates first, because the keep-out rectangles are given in
// those. Labels too near one are barred, then strides are tried from 1 upwards until the remaining
// labels stand apart.
std::vector<bool> NPlotterAxe::ChooseLabels()
{
    const int count = std::max(0, GetTickCount());
    std::vector<bool> kept(std::size_t(count), false);
    // Draw writes the labels from the label offset within the axis, itself placed in the pane.
    const QPoint shift = LabelShift();
    std::vector<QRect> boxes;
    boxes.reserve(std::size_t(count));
    std::vector<bool> free(std::size_t(count), true);
    for (int i = 0; i < count; ++i)
    {
        boxes.push_back(QRect::Translated(LabelBox(i, GetLabel(i)), shift));
        for (const QRect& out : m_keepOut)
            if (Near(boxes.back(), out, 1))
                free[std::size_t(i)] = false;
    }
    const int gap = m_horizontal ? kLabelGap : 1;
    // Every stride-th label from the first, the smallest stride whose labels stand apart.
    for (int stride = 1; stride <= count; ++stride)
    {
        bool clash = false;
        int last = -1;
        for (int i = 0; i < count && !clash; i += stride)
        {
            // Barred labels are passed over without changing the stride, and the next free one is
            // compared with the last free one.
            if (!free[std::size_t(i)])
                continue;
            clash = last >= 0 && Near(boxes[std::size_t(last)], boxes[std::size_t(i)], gap);
            last = i;
        }
        if (clash)
            continue;
        for (int i = 0; i < count; i += stride)
            kept[std::size_t(i)] = free[std::size_t(i)];
        break;
    }
    return kept;
}

std::vector<QRect> NPlotterAxe::GetLabelRects()
{
    std::vector<QRect> rects;
    if (!shown)
        return rects;
    const std::vector<bool> kept = ChooseLabels();
    const QPoint shift = LabelShift();
    for (int i = 0; i < int(kept.size()); ++i)
        if (kept[std::size_t(i)])
            rects.push_back(QRect::Translated(LabelBox(i, GetLabel(i)), shift));
    return rects;
}

// The text lives in one string shared by all axes. Callers must measure or draw it before asking
// for another label.
const NBaseString& NPlotterAxe::GetLabel(int i)
{
    static NNumberStr label;
    double value = TickValue(i);
    if (m_valueOrigin != 0 && std::isfinite(m_valueOrigin))
    {
        value -= m_valueOrigin;
        // The tick on the origin reads 0, not the rounding left by the subtraction.
        if (std::fabs(value) < std::fabs(GetTickStep()) * 1e-6)
            value = 0;
    }
    label.SetDouble(value, labelDigits, 3);
    return label;
}

QPoint NPlotterAxe::GetMaxLabelSize()
{
    QPoint largest;
    const int count = GetTickCount();
    // With a single tick both indices are 0 and the same label is measured twice, which does no
    // harm.
    for (int i : {0, count - 1})
        if (i >= 0)
        {
            const QPoint size = MeasureLabel(GetLabel(i));
            largest = QPoint(std::max(largest.x, size.x), std::max(largest.y, size.y));
        }
    // The inner labels must be measured too, since one of them can be wider than both end labels.
    for (int i = count - 2; i >= 1; --i)
    {
        const QPoint size = MeasureLabel(GetLabel(i));
        largest = QPoint(std::max(largest.x, size.x), std::max(largest.y, size.y));
    }
    return largest;
}
