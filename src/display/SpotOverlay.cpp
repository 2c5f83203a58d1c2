/*
 * Draws peaks, their groups and their number labels over a pane, and keeps their selection state.
 * A state event enters through ChangeState and the virtual ApplyEvent, where a group hands it to
 * its members before taking it itself; OnStateChanged reports a selection flip to the layer and
 * the listeners. Drawing maps image coordinates through the layer's draw mapping while there is
 * one, and through the pane otherwise. The layer counts the labels, so creating or dropping one
 * has to go with a CountLabel call.
 */
#include "display/SpotOverlay.h"

#include "base/NNumberStr.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneMatchTable.h"
#include "display/SpotOverlayManager.h"
#include "display/UnionOutlineMask.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{
/// Narrows the context's clip to area (pane coordinates) while it lives.
class ClipScope
{
public:
    // Holds the context by reference, so it must end before the context does. A clip of 0 to 50
    // and an area of 60 to 90 give the inverted span 60 to 50.
    ClipScope(QDrawContext& context, const QRect& area)
        : m_context(context), m_saved(context.GetClip())
    {
        // The area moved by the origin and cut by the clip, worked out in place.
        const QPoint& origin = context.GetOrigin();
        // The clip includes the origin and the area does not: with origin 100, an area starting at
        // 10 starts at 110 here.
        context.SetClip(QRect(std::max(m_saved.left, area.left + origin.x),
                              std::max(m_saved.top, area.top + origin.y),
                              std::min(m_saved.right, area.right + origin.x),
                              std::min(m_saved.bottom, area.bottom + origin.y)));
    }
    // A copy would put the saved clip back a second time, possibly over a later one.
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
    ~ClipScope() { m_context.SetClip(m_saved); }

private:
    QDrawContext& m_context;
    QRect m_saved;
};

/// The inclusive pixel run from a to b drawn as one line.
void DrawRun(QDrawContext& context, const QPoint& a, const QPoint& b)
{
    const QDrawContext::PixelRun run{a, b};
    context.DrawPixelRuns(&run, 1);
}

// Half 3 gives arms of 7 pixels in all; the centre pixel belongs to both runs.
void PixelCross(QDrawContext& context, const QPoint& c, int half)
{
    const QDrawContext::PixelRun runs[2] = {{QPoint(c.x - half, c.y), QPoint(c.x + half, c.y)},
                                            {QPoint(c.x, c.y - half), QPoint(c.x, c.y + half)}};
    context.DrawPixelRuns(runs, 2);
}

using Run = std::pair<int, int>;

/// Removes [from, to] from count runs into out (room for count + 1); answers out's count.
int CutRuns(const Run* runs, int count, Run* out, int from, int to)
{
    // Cutting 3 to 5 out of the run 0 to 9 leaves 0 to 2 and 6 to 9. The runs are disjoint, so one
    // cut can split at most one of them, hence the room for one more. The two buffers must differ,
    // because a split writes ahead of the reading.
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto [a, b] = runs[i];
        if (to < a || from > b)
        {
            out[kept++] = runs[i];
            continue;
        }
        if (from > a)
            out[kept++] = {a, from - 1};
        if (to < b)
            out[kept++] = {to + 1, b};
    }
    return kept;
}

/// The extent of an inclusive span; 0 when negative.
int Extent(int first, int last)
{
    // Both ends count: 4 to 4 is 1 pixel, 5 to 4 is none.
    return last >= first ? last - first + 1 : 0;
}

} // namespace

// BaseSpotOverlay

const NRuntimeInfo BaseSpotOverlay::s_runtimeInfo("BaseSpotOverlay");

int BaseSpotOverlay::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* BaseSpotOverlay::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& BaseSpotOverlay::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

BaseSpotOverlay::BaseSpotOverlay(SpotOverlayManager& layer, BaseSpot& spot)
    : NOverlay(&layer), m_layer(layer), m_spot(spot)
{
}

// The labels are given back to the layer's counts before the overlay detaches from it.
BaseSpotOverlay::~BaseSpotOverlay()
{
    for (int i = 0; i < 2; ++i)
        if (m_labels[std::size_t(i)] != nullptr)
            m_layer.CountLabel(*this, i, -1);
    m_layer.ForgetLabelled(*this);
    Detach();
}

void BaseSpotOverlay::ChangeState(int event)
{
    ApplyEvent(event, true);
}

void BaseSpotOverlay::ApplyEvent(int event, bool /*syncLinks*/)
{
    ApplyOwnEvent(event);
}

// An event that leaves the own state as it was stops here, without recomputing or redrawing.
void BaseSpotOverlay::ApplyOwnEvent(int event)
{
    const int own = NVisualObject::OwnStateAfter(event, GetOwnState());
    if (own == GetOwnState())
        return;
    // The own state is set first because the effective state is worked out from it, and the redraw
    // is asked for once both are up to date.
    SetOwnState(own);
    (void)UpdateFromParent();
    InvalidateArea();
}

void BaseSpotOverlay::OnStateChanged(int previousState)
{
    const int state = GetState();
    m_layer.OnChildStateChanged(*this, previousState, state);
    // The XOR leaves the bits that changed, so a change of visibility alone reaches the layer but
    // not the selection listeners.
    if (((previousState ^ state) & kSelected) == 0)
        return;
    // The layer takes note of the flip before the listeners are told.
    m_layer.NoteSelectionFlip(*this, (state & kSelected) != 0);
    m_layer.OnSelectionChanged();
    m_notifier.Notify();
}

bool BaseSpotOverlay::UpdateFromParent()
{
    return ComputeState(kVisible | kSelected);
}

QRect BaseSpotOverlay::GetBounds() const
{
    return ToPane(m_spot.GetBounds());
}

void BaseSpotOverlay::DrawShape(QDrawContext& /*context*/, int /*mode*/, int /*colour*/) {}

namespace
{
/// Widens rows to the pane rows of area.
void AddRows(std::pair<int, int>& rows, const QRect& area)
{
    // Callers start from (INT_MAX, INT_MIN), so the first area replaces both ends: rows 20 to 30
    // give (20, 30).
    rows.first = std::min(rows.first, area.top);
    rows.second = std::max(rows.second, area.bottom);
}

/// Rows widened by the shapes' reach, or none.
std::pair<int, int> Reached(const std::pair<int, int>& rows)
{
    // The untouched start value means no rows and is passed on as it is; widening it would lose
    // that meaning.
    if (rows.first > rows.second)
        return rows;
    constexpr int kReach = BaseSpotOverlay::kShapeRowReach;
    // The comparison comes before the sum, so rows near the ends of int stop at the limit instead
    // of overflowing.
    return {rows.first > INT_MIN + kReach ? rows.first - kReach : INT_MIN,
            rows.second < INT_MAX - kReach ? rows.second + kReach : INT_MAX};
}
} // namespace

std::pair<int, int> BaseSpotOverlay::GetShapeRows() const
{
    // An isotope draws in its rectangles (all within its bounds) and about its position, each
    // where the frame shows it.
    std::pair<int, int> rows(INT_MAX, INT_MIN);
    const QRect& box = m_spot.GetBounds();
    if (!box.IsEmpty() && IsFramed(box))
        AddRows(rows, ToPane(box));
    // The position is tested apart from the bounds, since a frame can show one and not the other.
    const QPoint at = m_spot.GetPosition();
    if (IsFramed(QRect(at.x, at.y, at.x, at.y)))
    {
        const QPoint p = ToPane(at);
        AddRows(rows, QRect(p.x, p.y, p.x, p.y));
    }
    return Reached(rows);
}

bool BaseSpotOverlay::ContainsPoint(const QPoint& point, int mode) const
{
    const bool byPosition = mode == SpotOverlayManager::kModeCrossed;
    if (!byPosition)
    {
        // Shapes and group links lie in the peak's rectangle; a group is hit 3 pixels around.
        const QRect& box = m_spot.GetBounds();
        // A cheap rejection before the exact test: with a left edge at 100, x = 97 goes on to
        // Contains and 96 does not.
        if (point.x < box.left - 3 || point.x > box.right + 3 || point.y < box.top - 3 ||
            point.y > box.bottom + 3)
            return false;
    }
    return m_spot.Contains(point, byPosition);
}

bool BaseSpotOverlay::IntersectsRect(const QRect& rect, int mode) const
{
    const bool byPosition = mode == SpotOverlayManager::kModeCrossed;
    // Unlike the point test there is no margin here, and in crossed mode the position alone
    // decides.
    if (!byPosition && m_spot.GetBounds().Intersected(rect).IsEmpty())
        return false;
    return m_spot.IsInRegion(rect, byPosition);
}

// The order sets the precedence: selected hides disabled, and disabled hides flagged.
int BaseSpotOverlay::GetColour() const
{
    if (IsSelected())
        return kSelectedColor;
    if (!m_spot.IsEnabled())
        return kDisabledColor;
    return m_spot.GetFirstStatus() != 0 ? kFlaggedColor : kEnabledColor;
}

void BaseSpotOverlay::InvalidateArea()
{
    // The layer can decline the redraw, and then no area is worked out.
    if (!m_layer.AdmitOverlayRedraw())
        return;
    QRect area = GetBounds();
    if (area.IsEmpty())
    {
        area.Inset(-5, -5);
    }
    else
    {
        // A cross on a tiny peak reaches up to 4 pixels from the centre, past the peak's own
        // bounds, so short sides grow to 10 pixels. Columns 100 to 103 become 100 + 1 - 5 = 96 to
        // 105.
        const QPoint size = area.GetSize();
        if (size.x < 10)
        {
            const int left = area.left + (area.right - area.left) / 2 - 5;
            area.left = left;
            area.right = left + 9;
        }
        if (size.y < 10)
        {
            const int top = area.top + (area.bottom - area.top) / 2 - 5;
            area.top = top;
            area.bottom = top + 9;
        }
    }
    // Labels are drawn beside the peak's position and can lie outside its bounds, so their boxes
    // are added.
    area.Unite(GetLabelRect(kPeakLabel));
    area.Unite(GetLabelRect(kMatchLabel));
    m_layer.GetPane().InvalidateRect(area, false);
}

int BaseSpotOverlay::GetLabelValue(int index) const
{
    if (index != kMatchLabel)
        return m_spot.GetId();
    // Without a match table the answer is -1, which MakeLabel takes as no label.
    PaneMatchTable* table = GelPaneHost::Get().GetMatchTable(m_layer.GetPane());
    return table != nullptr ? table->GetMatchIndex(m_spot) : -1;
}

// On false, out is unchanged; callers then drop the label or never store it. A negative number
// rules out the match label but not the peak label.
bool BaseSpotOverlay::MakeLabel(int index, Label& out) const
{
    const int value = GetLabelValue(index);
    if (index == kMatchLabel && value < 0)
        return false;
    out.value = value;
    out.text = NNumberStr(value, 0);
    SpotOverlayManager::GetLabelFont().GetTextSize(out.width, out.height, out.text);
    return true;
}

void BaseSpotOverlay::SetLabel(int index, bool shown)
{
    std::unique_ptr<Label>& label = m_labels[std::size_t(index)];
    if (shown == (label != nullptr))
        return;
    if (shown)
    {
        auto made = std::make_unique<Label>();
        // A peak without a match stays unlabelled and uncounted, even though the label was asked
        // for.
        if (!MakeLabel(index, *made))
            return;
        // The label is stored before its area is invalidated, because GetLabelRect gives an empty
        // rectangle until it is in place.
        label = std::move(made);
        m_layer.CountLabel(*this, index, 1);
        m_layer.GetPane().InvalidateRect(GetLabelRect(index), false);
        return;
    }
    // The area has to be taken while the label still exists, as its box comes from the label's
    // size.
    m_layer.GetPane().InvalidateRect(GetLabelRect(index), false);
    label.reset();
    m_layer.CountLabel(*this, index, -1);
}

void BaseSpotOverlay::RefreshLabel(int index)
{
    std::unique_ptr<Label>& label = m_labels[std::size_t(index)];
    if (label == nullptr)
        return;
    // The same number keeps its text and box: a refresh over many peaks measures no text.
    if (GetLabelValue(index) == label->value)
        return;
    // The old box is invalidated before the text changes and the new one after it, since a change
    // from 9 to 10 also changes the width.
    m_layer.GetPane().InvalidateRect(GetLabelRect(index), false);
    m_layer.TouchKeptLabels();
    if (!MakeLabel(index, *label))
    {
        // The match is gone, so the label goes too and the layer's count follows.
        label.reset();
        m_layer.CountLabel(*this, index, -1);
        return;
    }
    m_layer.GetPane().InvalidateRect(GetLabelRect(index), false);
}

QRect BaseSpotOverlay::GetLabelRect(int index) const
{
    const Label* label = m_labels[std::size_t(index)].get();
    if (label == nullptr)
        return kEmptyRect;
    const QPoint p = ToPane(m_spot.GetPosition());
    // A position that is not shown gives the label no box, yet the label stays stored and counted.
    if (p.x == kNotShown && p.y == kNotShown)
        return kEmptyRect;
    const int left = p.x + 2;
    // Index 1 stands above index 0 and shares one row with it: for height 12 at y = 100, index 0
    // covers rows 100 to 111 and index 1 covers 89 to 100.
    const int top = p.y - index * (label->height - 1);
    return QRect(left, top, left + label->width - 1, top + label->height - 1);
}

void BaseSpotOverlay::DrawLabels(QDrawContext& context, const QRect& rect)
{
    if (m_labels[0] == nullptr && m_labels[1] == nullptr)
        return;
    for (const int index : {kPeakLabel, kMatchLabel})
    {
        const QRect box = GetLabelRect(index);
        // A missing label has an empty box, so getting past this test also means that the pointer
        // below is not null.
        if (box.IsEmpty() || box.Intersected(rect).IsEmpty())
            continue;
        const Label& label = *m_labels[std::size_t(index)];
        context.DrawTextInBox(QPoint(box.left, box.top), QPoint(label.width, label.height),
                              label.text, index == kPeakLabel ? kPeakLabelColor : kMatchLabelColor,
                              kLabelBoxColor, 0);
    }
}

void BaseSpotOverlay::FollowAnnotationSelection(bool selected)
{
    // Going through ChangeState lets a group pass the change on to its members.
    ChangeState(selected ? kSetSelected : kClearSelected);
}

// The draw mapping's quick path goes inline: a draw maps every peak's rectangles.
[[gnu::flatten]] QRect BaseSpotOverlay::ToPane(const QRect& imageRect) const
{
    // An empty rectangle is returned unmapped, so that scaling cannot turn it into something
    // visible.
    if (imageRect.IsEmpty())
        return imageRect;
    if (const GelPaneDrawMapping* mapping = m_layer.GetDrawMapping())
        return mapping->Area(imageRect);
    return m_layer.GetPane().ModelToViewArea(imageRect);
}

QPoint BaseSpotOverlay::ToPane(const QPoint& imagePoint) const
{
    if (const GelPaneDrawMapping* mapping = m_layer.GetDrawMapping())
        return mapping->Point(imagePoint);
    return m_layer.GetPane().ModelToViewPoint(imagePoint);
}

[[gnu::flatten]] QRect BaseSpotOverlay::PixelToPane(const QPoint& imagePixel) const
{
    if (const GelPaneDrawMapping* mapping = m_layer.GetDrawMapping())
        return mapping->PixelArea(imagePixel);
    // Rectangles include both ends, so equal corners describe exactly one pixel.
    return m_layer.GetPane().ModelToViewArea(
        QRect(imagePixel.x, imagePixel.y, imagePixel.x, imagePixel.y));
}

bool BaseSpotOverlay::IsFramed(const QRect& imageRect) const
{
    if (const GelPaneDrawMapping* mapping = m_layer.GetDrawMapping())
        return mapping->Frames(imageRect);
    const GelPane& pane = m_layer.GetPane();
    // Without a frame mapper everything counts as framed; with one, an overlap with the extraction
    // rectangle is enough.
    return pane.GetFrameMapper() == nullptr ||
           !imageRect.Intersected(pane.GetExtractionRect()).IsEmpty();
}

QRect BaseSpotOverlay::ImageArea() const
{
    // While the layer holds the area for a draw, the shapes reuse it instead of mapping the whole
    // image again.
    if (m_layer.GetDrawImageArea().has_value())
        return *m_layer.GetDrawImageArea();
    GelPane& pane = m_layer.GetPane();
    return pane.ModelToViewArea(pane.GetGel().GetImageRect());
}

// ChargeOverlay

const NRuntimeInfo ChargeOverlay::s_runtimeInfo("ChargeOverlay");

int ChargeOverlay::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ChargeOverlay::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ChargeOverlay::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ChargeOverlay::ChargeOverlay(SpotOverlayManager& layer, Charge& charge)
    : BaseSpotOverlay(layer, charge)
{
}

Charge& ChargeOverlay::GetCharge() const
{
    // The cast holds because the constructor accepts nothing but a Charge.
    return static_cast<Charge&>(GetSpot());
}

void ChargeOverlay::ApplyEvent(int event, bool syncLinks)
{
    // A toggle stays with the group. Passed on, it would flip members that differ in opposite
    // directions, selecting some and unselecting others.
    if (event != kToggleSelected)
    {
        const NDynamicArray<BaseSpot*>& members = GetSpot().GetChildren();
        for (int i = members.GetCount() - 1; i >= 0; --i)
            if (BaseSpotOverlay* member = GetLayer().GetOverlayOf(*members[i]))
                member->ApplyEvent(event, syncLinks);
    }
    BaseSpotOverlay::ApplyEvent(event, syncLinks);
}

void ChargeOverlay::DrawLink(QDrawContext& context, int k, int mode, int colour)
{
    // With the row unknown, LinkRun works out the centre row itself when it needs one.
    int row = kUnknownRow;
    QDrawContext::PixelRun run;
    if (!LinkRun(k, mode, row, run.a, run.b))
        return;
    context.SetStyledPen(colour, kTransparentColor, QDrawContext::kPenDot);
    context.DrawPixelRuns(&run, 1);
}

bool ChargeOverlay::LinkRun(int k, int mode, int& row, QPoint& a, QPoint& b) const
{
    const NDynamicArray<BaseSpot*>& members = GetSpot().GetChildren();
    // Link k joins members k and k + 1, so three members have links 0 and 1, and k = 2 is refused.
    if (k < 0 || k + 1 >= members.GetCount())
        return false;
    const bool byPosition =
        mode == SpotOverlayManager::kModeCrossed || mode == SpotOverlayManager::kModeSmallCross;
    return LinkRun(MakeLinkEnd(*members[k], byPosition), MakeLinkEnd(*members[k + 1], byPosition),
                   byPosition, row, a, b);
}

[[gnu::flatten]] ChargeOverlay::LinkEnd ChargeOverlay::MakeLinkEnd(const BaseSpot& member,
                                                                   bool byPosition) const
{
    LinkEnd end;
    // The end borrows the member by pointer and must not outlive it.
    end.spot = &member;
    end.bounds = member.GetBounds();
    // An end the frame does not show has no pane position.
    if (byPosition)
    {
        const QPoint p = member.GetPosition();
        end.framed = IsFramed(QRect(p.x, p.y, p.x, p.y));
    }
    else
    {
        end.framed = IsFramed(end.bounds);
    }
    return end;
}

bool ChargeOverlay::LinkRun(const LinkEnd& lower, const LinkEnd& upper, bool byPosition, int& row,
                            QPoint& a, QPoint& b) const
{
    // One hidden end is enough to drop the link.
    if (!lower.framed || !upper.framed)
        return false;
    if (byPosition)
    {
        a = ToPane(lower.spot->GetPosition());
        b = ToPane(upper.spot->GetPosition());
        return true;
    }
    // The facing edges' outer pixels at the centre row.
    if (row == kUnknownRow)
        row = GetCharge().CentreRow();
    // If the lower member's last pixel covers columns 40 to 43 and the upper's first covers 60 to
    // 63, the link runs from 43 to 60.
    const QRect lowerArea = PixelToPane(QPoint(lower.bounds.right, row));
    const QRect upperArea = PixelToPane(QPoint(upper.bounds.left, row));
    a = QPoint(lowerArea.right, lowerArea.top + (lowerArea.bottom - lowerArea.top) / 2);
    // Taking the row from a keeps the link level even if the two pixels map differently.
    b = QPoint(upperArea.left, a.y);
    return true;
}

std::pair<int, int> ChargeOverlay::GetShapeRows() const
{
    // Links run at rows within the group's bounds, or between its members' positions.
    std::pair<int, int> rows(INT_MAX, INT_MIN);
    const QRect& box = GetSpot().GetBounds();
    if (!box.IsEmpty() && IsFramed(box))
        AddRows(rows, ToPane(box));
    // In the position modes links end at the members' positions, so these widen the rows as well.
    for (const BaseSpot* member : GetSpot().GetChildren())
    {
        const QPoint at = member->GetPosition();
        if (!IsFramed(QRect(at.x, at.y, at.x, at.y)))
            continue;
        const QPoint p = ToPane(at);
        AddRows(rows, QRect(p.x, p.y, p.x, p.y));
    }
    return Reached(rows);
}

void ChargeOverlay::PrefetchShape() const
{
    // A hint that loads the member array DrawShape walks; it changes no result.
    __builtin_prefetch(GetSpot().GetChildren().begin());
}

// The links' mapping goes inline: a draw links most groups this way.
[[gnu::flatten]] void ChargeOverlay::DrawShape(QDrawContext& context, int mode, int colour)
{
    const NDynamicArray<BaseSpot*>& members = GetSpot().GetChildren();
    ClipScope clip(context, ImageArea());
    int row = kUnknownRow;
    // Links of one colour in a row are drawn together, in the same order.
    constexpr int kBatch = 16;
    QDrawContext::PixelRun batch[kBatch];
    int batched = 0;
    int batchColour = 0;
    const QColor gaps = GlobalColorTable::Get(kTransparentColor);
    // Draws the waiting links in the colour they were gathered under, so it has to run before
    // batchColour changes.
    const auto flush = [&]
    {
        if (batched == 0)
            return;
        context.SetStyledPenRGB(GlobalColorTable::Get(batchColour), gaps, QDrawContext::kPenDot);
        context.DrawPixelRuns(batch, batched);
        batched = 0;
    };
    const bool byPosition =
        mode == SpotOverlayManager::kModeCrossed || mode == SpotOverlayManager::kModeSmallCross;
    // A member's end serves the links on both sides of it.
    LinkEnd upper;
    // With fewer than two members the loop below does not start and this end stays unused.
    if (members.GetCount() >= 2)
        upper = MakeLinkEnd(*members[members.GetCount() - 1], byPosition);
    for (int k = members.GetCount() - 2; k >= 0; --k)
    {
        const bool matched =
            members[k]->GetSecondStatus() != 0 || members[k + 1]->GetSecondStatus() != 0;
        // One matched member is enough to colour the link, but a selected group keeps the colour
        // it was given.
        const int linkColour = !IsSelected() && matched ? kMatchedLinkColor : colour;
        const LinkEnd lower = MakeLinkEnd(*members[k], byPosition);
        QDrawContext::PixelRun run;
        const bool drawn = LinkRun(lower, upper, byPosition, row, run.a, run.b);
        // This comes before the early continue, so the next link gets its proper upper end even
        // when this one is not drawn.
        upper = lower;
        if (!drawn)
            continue;
        // Links coloured A, A, B go out as a batch of two and a batch of one; a full batch also
        // goes out before the next link is stored.
        if (batched == kBatch || (batched > 0 && linkColour != batchColour))
            flush();
        batchColour = linkColour;
        batch[batched++] = run;
    }
    // Draws what is left while the clip is still narrowed.
    flush();
}

// IsotopeOverlay

const NRuntimeInfo IsotopeOverlay::s_runtimeInfo("IsotopeOverlay");

int IsotopeOverlay::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* IsotopeOverlay::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& IsotopeOverlay::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

IsotopeOverlay::IsotopeOverlay(SpotOverlayManager& layer, Isotope& isotope)
    : BaseSpotOverlay(layer, isotope)
{
}

Isotope& IsotopeOverlay::GetIsotope() const
{
    return static_cast<Isotope&>(GetSpot());
}

void IsotopeOverlay::PrefetchShape() const
{
    // Hints for the two things DrawShape reads early, the rectangles and the parent group.
    __builtin_prefetch(GetIsotope().GetRects().data());
    __builtin_prefetch(GetSpot().GetParent());
}

// The mapping goes inline: a draw maps every peak's rectangles.
[[gnu::flatten]] void IsotopeOverlay::DrawShape(QDrawContext& context, int mode, int colour)
{
    const bool crossed =
        mode == SpotOverlayManager::kModeCrossed || mode == SpotOverlayManager::kModeSmallCross;
    // The parent is tested at run time, as it may be absent or no Charge. An isotope without a
    // group is neither main nor dotted.
    const auto* group = static_cast<const Charge*>(
        GetSpot().GetParent() != nullptr ? GetSpot().GetParent()->RuntimeCast(Charge::s_runtimeInfo)
                                         : nullptr);
    const bool isMain = group != nullptr && group->GetMainIsotope() == &GetSpot();
    const bool dotted = !crossed && group != nullptr && !isMain;
    const QRect imageArea = ImageArea();
    ClipScope clip(context, imageArea);
    // The pen's colours looked up once for the shape.
    const QColor penColour = GlobalColorTable::Get(colour);
    const QColor gaps = dotted ? GlobalColorTable::Get(kTransparentColor) : QColor();
    if (dotted)
        context.SetStyledPenRGB(penColour, gaps, QDrawContext::kPenDot);
    else
        context.SetPenRGB(penColour, 1);

    bool done = false;
    if (!crossed)
    {
        const std::vector<QRect>& rects = GetIsotope().GetRects();
        // In the outlined-or-filled mode, being selected is what turns the outline into a fill.
        const bool fill = mode == SpotOverlayManager::kModeFilled ||
                          (mode == SpotOverlayManager::kModeOutlinedOrFilled && IsSelected());
        if (rects.size() == 1 && !IsFramed(rects[0]))
        {
            // Nothing is drawn, but it counts as done, so the position cross below does not stand
            // in for a rectangle outside the frame.
            done = true;
        }
        else if (rects.size() == 1)
        {
            const QRect r = ToPane(rects[0]);
            if (fill)
                context.FillRect(r, colour);
            else
                context.DrawRectangle(r);
            done = true;
        }
        else if (rects.size() > 1 && fill)
        {
            for (const QRect& rect : rects)
            {
                if (!IsFramed(rect))
                    continue;
                const QRect r = ToPane(rect);
                const QPoint size = r.GetSize();
                // A fill of a single pixel would be easy to miss, so a cross with arms of 4 pixels
                // marks it.
                if (size.x * size.y <= 1)
                    PixelCross(context, r.GetCenter(), 4);
                else
                    context.FillRect(r, colour);
            }
            done = true;
        }
        else if (rects.size() > 1)
        {
            // When no outline comes out, false leads on to the cross at the position.
            done = DrawUnionOutline(context, colour, dotted, gaps.IsTransparent());
        }
    }

    // The cross modes, isotopes without rectangles and outlines that drew nothing go on to the
    // cross.
    if (!crossed && done)
        return;
    const QPoint at = GetSpot().GetPosition();
    const QPoint position = ToPane(at);
    if (IsFramed(QRect(at.x, at.y, at.x, at.y)) && imageArea.Contains(position))
    {
        // The cross is drawn solid, since dots would break up its short arms.
        if (dotted)
            context.SetPenRGB(penColour, 1);
        if (mode == SpotOverlayManager::kModeSmallCross)
        {
            PixelCross(context, position, 1);
        }
        else
        {
            PixelCross(context, position, 3);
            if (isMain)
                context.DrawEllipse(
                    QRect(position.x - 3, position.y - 3, position.x + 3, position.y + 3));
        }
    }
}

// The mapping and the mask's quick paths go inline: a draw outlines most peaks this way.
[[gnu::flatten]] bool IsotopeOverlay::DrawUnionOutline(QDrawContext& context, int colour,
                                                       bool dotted, bool transparentGaps)
{
    // Outlines the union of the rectangles. Each edge starts as one whole run, the other
    // rectangles cut away what they cover, and what remains is the contour. Small cases can go
    // through a bit mask instead. The caller takes false as the sign to draw a cross.
    const std::vector<QRect>& rects = GetIsotope().GetRects();
    const std::size_t n = rects.size();
    // Scratch buffers kept between calls, one set per drawing thread.
    struct Scratch
    {
        std::vector<QRect> panes;
        std::vector<int> indexes;
        // Two halves of room for an edge's runs: each cut adds at most one run.
        std::vector<Run> runs;
        // Each edge of a rectangle gives at most n pieces.
        std::vector<QDrawContext::PixelRun> pieces;
    };
    thread_local Scratch scratch;
    // The buffers grow and never shrink, so old entries stay behind; those below the current
    // counts are the valid ones.
    if (scratch.panes.size() < n)
    {
        scratch.panes.resize(n);
        scratch.indexes.resize(n);
        // An edge starts as one run and each of n cuts can add one, so a half holds n + 1: for n =
        // 3, two halves of 4.
        scratch.runs.resize(2 * (n + 1));
        // Four edges for each of n rectangles, with up to n pieces an edge: 36 for n = 3.
        scratch.pieces.resize(4 * n * n);
    }
    // The cutters: a rectangle of 2 x 2 or more cuts the others' edges (its pane rectangle and
    // its index).
    QRect* const panes = scratch.panes.data();
    int* const indexes = scratch.indexes.data();
    Run* const runBuffer = scratch.runs.data();
    QDrawContext::PixelRun* const pieces = scratch.pieces.data();
    int pieceCount = 0; // edge pieces wait and are drawn together until the pen changes
    // Rectangles the pane's frame shows part of, in order; those of 2 x 2 or more cut the
    // others' edges. One the frame does not show lies outside the pane: it neither draws nor
    // cuts. A bar draws only within the image.
    const GelPaneDrawMapping* const mapping = GetLayer().GetDrawMapping();
    const auto framed = [&](const QRect& rect)
    { return mapping != nullptr ? mapping->Frames(rect) : IsFramed(rect); };
    QRect image = kEmptyRect;
    bool imageKnown = false;
    const auto inImage = [&](const QRect& rect)
    {
        // The image is looked up when the first bar asks for it; most often there is none to ask.
        // A spot without a gel sets no limit.
        if (!imageKnown)
        {
            image = GetSpot().GetGel() != nullptr ? GetSpot().GetGel()->GetImageRect()
                                                  : kMaximalRect;
            imageKnown = true;
        }
        return rect.Intersected(image) == rect;
    };
    int cutterCount = 0;
    bool bars = false;
    for (std::size_t i = 0; i < n; ++i)
    {
        const QRect& rect = rects[i];
        const int width = Extent(rect.left, rect.right);
        const int height = Extent(rect.top, rect.bottom);
        if (width >= 2 && height >= 2)
        {
            if (mapping != nullptr)
            {
                // A slot is claimed by the increment below, so a rectangle the frame rejects
                // leaves it to the next one.
                if (!mapping->FramedArea(rect, panes[cutterCount]))
                    continue;
            }
            else if (IsFramed(rect))
            {
                panes[cutterCount] = ToPane(rect);
            }
            else
            {
                continue;
            }
            // Indexes are stored in rising order, which lets the second pass keep in step with a
            // single counter.
            indexes[cutterCount++] = int(i);
        }
        else if (width >= 1 && height >= 1 && framed(rect) && inImage(rect))
        {
            bars = true;
        }
    }
    // Without bars the outline is of one colour: painted as one mask unless the dots' gaps
    // paint too (then the order of the pieces tells which colour a pixel keeps).
    QRect box;
    // MaskBox has to accept the rectangles and gives the box the mask is laid over.
    if (!bars && GetLayer().AreQuickShapesEnabled() &&
        (!dotted || transparentGaps) &&
        outline::MaskBox(panes, cutterCount, box))
    {
        // With neither cutters nor bars there is nothing to outline.
        if (cutterCount == 0)
            return false;
        std::uint64_t mask[outline::kMaskSide];
        const bool any = outline::Outline(panes, cutterCount, box, dotted, mask);
        context.DrawPixelMask(QPoint(box.left, box.top), mask, box.bottom - box.top + 1);
        return any;
    }
    bool done = false;
    int next = 0; // the next cutter in order
    for (std::size_t i = 0; i < n; ++i)
    {
        const QRect& own = rects[i];
        // With rectangles 0, 1, 2 where 1 is a bar, the indexes are 0 and 2: i = 1 does not match,
        // and i = 2 takes the second cutter.
        const bool cutting = next < cutterCount && indexes[next] == int(i);
        if (!cutting)
        {
            // Not framed, or a bar.
            const QPoint size(Extent(own.left, own.right), Extent(own.top, own.bottom));
            // The first pass noted just that bars exist, so each one is tested again here.
            if (size.x < 1 || size.y < 1 || !inImage(own) || !framed(own))
                continue;
            // A bar: dotted middle row, end ticks, and a cross at its centre.
            const QRect r = ToPane(own);
            const int row = r.top + (r.bottom - r.top) / 2;
            // The waiting pieces belong to the current pen and have to be drawn before it changes.
            if (pieceCount > 0)
                context.DrawPixelRuns(pieces, pieceCount);
            pieceCount = 0;
            context.SetStyledPen(kBarColor, kTransparentColor, QDrawContext::kPenDot);
            // The row leaves out both end pixels, so a bar over columns 10 to 12 gets one pixel at
            // 11 and a narrower one gets none.
            if (r.right - 1 >= r.left + 1)
                DrawRun(context, QPoint(r.left + 1, row), QPoint(r.right - 1, row));
            if (r.GetSize().x > 3)
            {
                DrawRun(context, QPoint(r.left, row - 1), QPoint(r.left, row - 1));
                DrawRun(context, QPoint(r.right, row + 1), QPoint(r.right, row + 1));
            }
            // The cross needs the solid pen; the dotted one is set again afterwards for the edges
            // still to come.
            context.SetPen(colour, 1);
            PixelCross(context, r.GetCenter(), 3);
            if (dotted)
                context.SetStyledPen(colour, kTransparentColor, QDrawContext::kPenDot);
            done = false;
            continue;
        }
        const int self = next++;
        const QRect r = panes[self];
        // An edge at a fixed row (horizontal) or column, from its run's start to end, cut where
        // another rectangle covers it, unless on the same side of both (outer: bottom or right).
        const auto edge = [&](auto horizontal, auto outer, int at, int from, int to)
        {
            Run* runs = runBuffer;
            Run* spare = runs + (n + 1);
            int count = 1;
            runs[0] = {from, to};
            for (int j = 0; j < cutterCount; ++j)
            {
                const QRect& o = panes[j];
                const int lo = horizontal ? o.top : o.left;
                const int hi = horizontal ? o.bottom : o.right;
                // For another rectangle on rows 10 to 20, a top edge is cut on rows 11 to 20 and a
                // bottom edge on rows 10 to 19. Edges that coincide on the same side therefore
                // survive in both rectangles and the contour keeps no gap.
                if (outer ? (at < lo || at >= hi) : (at <= lo || at > hi))
                    continue;
                if (j == self)
                    continue;
                count = horizontal ? CutRuns(runs, count, spare, o.left, o.right)
                                   : CutRuns(runs, count, spare, o.top, o.bottom);
                // The buffers trade places after each cut, so runs holds the latest result.
                std::swap(runs, spare);
                // A wholly covered edge adds no piece and leaves done as it was.
                if (count == 0)
                    return;
            }
            for (int k = 0; k < count; ++k)
                pieces[pieceCount++] = horizontal
                                           ? QDrawContext::PixelRun{QPoint(runs[k].first, at),
                                                                    QPoint(runs[k].second, at)}
                                           : QDrawContext::PixelRun{QPoint(at, runs[k].first),
                                                                    QPoint(at, runs[k].second)};
            done = true;
        };
        using Yes = std::true_type;
        using No = std::false_type;
        // The first tag means horizontal, the second bottom or right. For squares 0 to 9 and 5 to
        // 14 on both axes, the first one's right edge at column 9 loses rows 5 to 9 and keeps 0 to
        // 4, and the second one's top edge at row 5 keeps columns 10 to 14.
        edge(Yes(), No(), r.top, r.left, r.right);
        edge(Yes(), Yes(), r.bottom, r.left, r.right);
        edge(No(), No(), r.left, r.top, r.bottom);
        edge(No(), Yes(), r.right, r.top, r.bottom);
    }
    // The pieces gathered since the last change of pen are still waiting.
    if (pieceCount > 0)
        context.DrawPixelRuns(pieces, pieceCount);
    return done;
}
