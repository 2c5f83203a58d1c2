/*
 * Runs the drag that links two isotopes: it takes the peak under the press, follows the pointer to
 * a second one, judges the pair by its gap and its peptides, and draws an XOR line with the
 * verdict. Begin sets m_first, without which Track and Erase do nothing. Track updates m_second
 * and the verdict, then draws. Each link must be erased before the next is tracked, since the line
 * is undone by drawing it again and the label by putting saved pixels back. CheckLink is static
 * and uses no drag state.
 */
#include "display/EditSpotAddIsotopeTask.h"

#include "base/NNumberStr.h"
#include "command/ClickCmd.h"
#include "display/GelPane.h"
#include "display/PaneStatusHost.h"
#include "display/SheetPeakSelection.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "ui/QFont.h"
#include "view/QDrawContext.h"

#include <cmath>
#include <cstdint>

namespace
{
/// Image pixels around the point searched for a nearby peak.
constexpr int kSearchReach = 5;

const QFont& LabelFont()
{
    static const QFont font; // the default description
    return font;
}

// A peak without a gel counts as 0.0. Two free ones then lie 0 apart and match no charge tried, as
// even 1/5 = 0.2 is beyond the tolerance of 0.15.
double MassOf(const BaseSpot& spot)
{
    double values[2] = {0.0, 0.0};
    if (const Gel* gel = spot.GetGel())
        gel->PixelToValue(spot.GetPosition(), values);
    return values[0];
}

// RuntimeCast returns an untyped pointer, so the class asked for and the type of the static_cast
// must stay the same. Null means that the isotope is treated as free.
Charge* PeptideOf(const BaseSpot& spot)
{
    BaseSpot* parent = spot.GetParent();
    return parent != nullptr ? static_cast<Charge*>(parent->RuntimeCast(Charge::s_runtimeInfo))
                             : nullptr;
}

/// The end checks of one side: middle, first and last isotope.
bool FailsAtEnd(const Charge& peptide, const BaseSpot& isotope, double own, double other,
                const char* middleText, NString& text)
{
    const NDynamicArray<BaseSpot*>& members = peptide.GetChildren();
    // The const_cast only matches the element type of the list; the isotope is not changed.
    const int index = members.IndexOf(const_cast<BaseSpot*>(&isotope));
    const bool first = index == 0;
    const bool last = index == members.GetCount() - 1;
    // A peptide grows only outwards: its first isotope refuses a partner at a higher value, its
    // last one a partner at a lower value. A lone isotope is both ends and skips the second test,
    // so just a lower partner is refused.
    if (!first && !last)
        text = middleText;
    else if (first && !last && other > own)
        text = "Right of first isotope";
    else if (last && other < own)
        text = "Left of last isotope";
    else
        return false;
    return true;
}

NString WithNumber(const char* text, int number)
{
    NString out(text);
    out.Append(NNumberStr(number, 0));
    return out;
}
} // namespace

BaseSpot* FindPeakAt(GelPane& pane, const QPoint& viewPoint, int mask)
{
    return FindPeakAtImagePoint(pane, pane.ViewToModelPoint(viewPoint), mask);
}

BaseSpot* FindPeakAtImagePoint(GelPane& pane, const QPoint& point, int mask)
{
    // The peak under the point, else the nearest in the square around it.
    return pane.GetSpotOverlays().FindPeakNear(
        point,
        QRect(point.x - kSearchReach, point.y - kSearchReach, point.x + kSearchReach,
              point.y + kSearchReach),
        mask);
}

EditSpotAddIsotopeTask::EditSpotAddIsotopeTask(GelPane& pane)
    : QMouseTrack(&pane, true, kHoldPeriod), m_pane(pane)
{
}

EditSpotAddIsotopeTask::~EditSpotAddIsotopeTask() = default;

// The tests run from the peptides' ends to the spacing, and the first that fails decides the text.
bool EditSpotAddIsotopeTask::CheckLink(const BaseSpot& first, const BaseSpot* second,
                                       NString& text, int& charge)
{
    // Both results are reset first, so a refusal never leaves the charge of an earlier link. A
    // missing second peak leaves the text empty, and DrawLink then shows no label.
    charge = -1;
    text = "";
    if (second == nullptr)
        return false;
    const double x1 = MassOf(first);
    const double x2 = MassOf(*second);
    const double d = std::fabs(x1 - x2);
    const Charge* p1 = PeptideOf(first);
    const Charge* p2 = PeptideOf(*second);
    if (p1 != nullptr && FailsAtEnd(*p1, first, x1, x2, "Start on a middle isotope", text))
        return false;
    // The same test from the other side: the second isotope's own value comes first, so x2 and x1
    // change places.
    if (p2 != nullptr && FailsAtEnd(*p2, *second, x2, x1, "End on a middle isotope", text))
        return false;
    if (p1 != nullptr && p2 != nullptr)
    {
        if (p1 == p2)
        {
            text = "Same peptide";
            return false;
        }
        if (p1->GetCharge() != p2->GetCharge())
        {
            text = WithNumber("Different charges ", p1->GetCharge());
            text.Append(NStr(" and "), NNumberStr(p2->GetCharge(), 0));
            return false;
        }
    }
    int z = -1;
    if (p1 != nullptr || p2 != nullptr)
    {
        // Two peptides have equal charges by now, so p1's stands for both. For charge 2 the gap
        // must lie between 0.35 and 0.65.
        z = (p1 != nullptr ? p1 : p2)->GetCharge();
        // A charge not set yet (or 0) has no spacing to check against.
        if (z <= 0 || std::fabs(d - 1.0 / z) > kSpacingTolerance)
        {
            text = WithNumber("Not ok for charge ", z);
            return false;
        }
    }
    else
    {
        // The smallest charge that fits wins, as the loop ends once z is set. The ranges overlap:
        // a gap of 0.40 is within 0.15 of both 1/2 and 1/3 and gives 2.
        for (int tried = 1; tried <= kMaxCharge && z < 0; ++tried)
            if (std::fabs(d - 1.0 / tried) < kSpacingTolerance)
                z = tried;
        if (z < 0)
        {
            text = "No charge for dist";
            return false;
        }
    }
    text = WithNumber("Ok for charge ", z);
    charge = z;
    return true;
}

bool EditSpotAddIsotopeTask::CheckIsotopeLink()
{
    if (m_first == nullptr)
        return false;
    return CheckLink(*m_first, m_second, m_label, m_charge);
}

void EditSpotAddIsotopeTask::Begin(const QPoint& pressPoint)
{
    // The cursor changes even when the press hits no peak.
    PaneStatusHost::Get().ShowTableCursor(kCursor);
    m_first = FindPeakAt(m_pane, pressPoint, kKindMask);
    if (m_first == nullptr)
        return;
    m_start = m_first->GetPosition();
    m_end = m_start;
    // Comes before the ChangeState below, so that the new selection is not yet in place when the
    // undo is recorded.
    PushSelectionsUndoOfSheetOf(m_pane, &GetClickCommand(ClickAction::NewUserSelection), false,
                                true);
    if (BaseSpotOverlay* overlay = m_pane.GetSpotOverlays().GetOverlayOf(*m_first))
        overlay->ChangeState(NVisualObject::kSetSelected);
}

void EditSpotAddIsotopeTask::Track(const QPoint& point)
{
    if (m_first == nullptr)
        return;
    m_pane.UpdateCursorReadout(point);
    const QPoint imagePoint = m_pane.ViewToModelPoint(point);
    BaseSpot* found = FindPeakAtImagePoint(m_pane, imagePoint, kKindMask);
    // The check runs only when the second peak changes. Over empty ground found is null, which
    // clears the verdict; back over the first peak the former second one is kept.
    if (found != m_second && found != m_first)
    {
        m_second = found;
        m_accepted = CheckIsotopeLink();
    }
    // The line's end snaps to the second peak and follows the pointer only while there is none.
    m_end = m_second != nullptr ? m_second->GetPosition() : imagePoint;
    DrawLink(false);
}

void EditSpotAddIsotopeTask::Erase()
{
    if (m_first != nullptr)
        DrawLink(true);
}

void EditSpotAddIsotopeTask::End()
{
    // The second peak is selected whatever the verdict; IsLinkAccepted tells whether the link may
    // be made.
    if (m_second != nullptr)
        if (BaseSpotOverlay* overlay = m_pane.GetSpotOverlays().GetOverlayOf(*m_second))
            overlay->ChangeState(NVisualObject::kSetSelected);
    m_pane.Invalidate();
}

void EditSpotAddIsotopeTask::BeginAt(const QPoint& pressPoint)
{
    // DrawLink centres the label between the press point and the line's end, so the press point
    // must be set here too.
    SetPressPoint(pressPoint);
    Begin(pressPoint);
}

void EditSpotAddIsotopeTask::StepInto(QDrawContext& context, const QPoint& point)
{
    m_stepContext = &context;
    // The first step has no link on the screen yet, so there is nothing to erase.
    if (m_stepDrawn)
        Erase();
    Track(point);
    m_stepDrawn = true;
    m_stepContext = nullptr;
}

// The context of StepInto takes precedence over the one of the modal loop. With neither, DrawLink
// does nothing.
QDrawContext* EditSpotAddIsotopeTask::Context() const
{
    return m_stepContext != nullptr ? m_stepContext : GetDrawContext();
}

void EditSpotAddIsotopeTask::DrawLink(bool erase)
{
    QDrawContext* context = Context();
    if (context == nullptr)
        return;
    // Undoes the drawing in reverse order. The saved pixels already contain the line, so they must
    // go back before the second XOR removes it; otherwise a piece of the line would reappear under
    // the label.
    if (erase)
    {
        // The saved pixels' buffer is kept for the next label.
        if (!m_labelRect.IsEmpty() && m_saved.HasBitmap())
            context->RestoreArea(m_labelRect, m_saved);
        // Emptied so that a second erase does not put old pixels back over newer drawing.
        m_labelRect = kEmptyRect;
        // The line goes where it was drawn, whatever the pane maps since.
        if (m_lineShown)
        {
            context->SetXorPen(kLineColor, 1);
            context->DrawLine(m_lineFrom, m_lineTo);
            m_lineShown = false;
        }
        return;
    }
    const QPoint from = m_pane.ModelToViewPoint(m_start);
    const QPoint to = m_pane.ModelToViewPoint(m_end);
    m_lineFrom = from;
    m_lineTo = to;
    m_lineShown = true;
    context->SetXorPen(kLineColor, 1);
    context->DrawLine(from, to);
    if (m_label.IsEmpty())
        return;
    context->SetFont(LabelFont());
    // Text and acceptance must both match, since the colour depends on the latter. The last match
    // wins, so a later copy with an image replaces an earlier one without.
    const DrawnLabel* drawn = nullptr;
    for (const auto& label : m_drawnLabels)
        if (label->accepted == m_accepted && label->text.IsEqual(m_label))
            drawn = label.get();
    const QPoint size = drawn != nullptr ? drawn->size : context->GetTextSize(m_label);
    const QPoint press = GetPressPoint();
    // With the press at (100, 200), the end at (160, 240) and a text of 80 x 12, the middle is
    // (130, 220) and the label covers 90..169 by 208..219, edges included.
    const QPoint middle((press.x + to.x) / 2, (press.y + to.y) / 2);
    const QPoint at(middle.x - size.x / 2, middle.y - size.y);
    m_labelRect = QRect(at.x, at.y, at.x + size.x - 1, at.y + size.y - 1);
    // Must follow the line and precede the label, as the erase relies on these pixels showing the
    // line alone.
    context->SaveArea(m_labelRect, m_saved);
    if (drawn != nullptr && drawn->image.HasBitmap())
    {
        context->RestoreArea(m_labelRect, drawn->image);
        return;
    }
    context->DrawText(at, m_label, m_accepted ? kAcceptedColor : kRejectedColor,
                      kLabelBackground, 0);
    // Kept whole only when the label lay wholly inside the drawing area.
    auto label = std::make_unique<DrawnLabel>();
    label->text = m_label;
    label->accepted = m_accepted;
    label->size = size;
    if (m_pane.GetLocalBounds().Intersected(m_labelRect) == m_labelRect)
        context->SaveArea(m_labelRect, label->image);
    m_drawnLabels.push_back(std::move(label));
}
