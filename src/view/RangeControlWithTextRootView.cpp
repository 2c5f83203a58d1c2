/*
 * Keeps a range bar, two edit fields and two limit texts in step. While the bar is dragged, its
 * fractions are formatted into the fields. On a commit, from the bar or from an edited field, the
 * fields are the source: they are read, fitted to the limits shown and written back to fields and
 * bar. Derived views can replace FormatValues and ReadValues, which have to agree on the unit of
 * the texts.
 */
#include "view/RangeControlWithTextRootView.h"

#include "base/NNumberStr.h"
#include "base/NString.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QEditField.h"
#include "ui/QStaticText.h"

#include <cmath>
#include <utility>

namespace
{
/// The whole text read as a number; an empty text reads as 0 when emptyIsZero.
bool ReadNumber(QTextControl* control, double& value, bool emptyIsZero)
{
    // Zeroed first, so a missing control or a blank text leaves 0 even when the answer is false.
    value = 0.0;
    if (control == nullptr)
        return false;
    NString text;
    control->GetText(text);
    // A text of white space alone counts as empty.
    if (text.GetLength() == 0 || text.GetTrimmedRange().IsEmpty())
        return emptyIsZero;
    return text.ToDouble(0, value);
}

void SetTextOf(QTextControl* control, const NBaseString& text)
{
    if (control != nullptr)
        control->SetText(text);
}
} // namespace

const NRuntimeInfo RangeControlWithTextRootView::s_runtimeInfo("RangeControlWithTextRootView");

int RangeControlWithTextRootView::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* RangeControlWithTextRootView::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& RangeControlWithTextRootView::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

RangeControlWithTextRootView::RangeControlWithTextRootView(QBaseWindow& owner,
                                                           const QResource& placeholder,
                                                           QEditField* fromField,
                                                           QEditField* toField,
                                                           QStaticText* lowerText,
                                                           QStaticText* upperText)
    : QRootPane(owner, placeholder, false), m_owner(owner), m_from(fromField), m_to(toField),
      m_lower(lowerText), m_upper(upperText)
{
    for (QEditField* field : {m_from, m_to})
        if (field != nullptr)
            field->SetDataCallback(OnFieldEdited, this);
    // The control has to exist before Clear, which reaches it through SetActive.
    RebuildControl();
    Clear();
    SetActive(true);
}

RangeControlWithTextRootView::~RangeControlWithTextRootView()
{
    QDelayedCallbackManager::Get().RemoveAll(this);
    // The fields hold a raw pointer to this view, so it is withdrawn here; fields that are not
    // null must therefore still exist at this point.
    for (QEditField* field : {m_from, m_to})
        if (field != nullptr)
            field->SetDataCallback(nullptr, nullptr);
    m_control.reset();
}

void RangeControlWithTextRootView::RebuildControl()
{
    const QPoint size = GetSize();
    m_control.reset();
    // Centres the bar vertically: a pane 50 high puts it at y = (50 - 20) / 2 = 15.
    m_control = std::make_unique<HorizontalRangeUControl>(
        this, QPoint(0, (size.y - kControlHeight) / 2), QPoint(size.x, kControlHeight), this);
    m_control->OnResized();
    m_control->SetActive(m_active);
    m_children[0] = m_control.get();
}

void RangeControlWithTextRootView::RefreshOwner(void* view)
{
    static_cast<RangeControlWithTextRootView*>(view)->m_owner.Refresh();
}

void RangeControlWithTextRootView::OnFieldEdited(void* view, QControl* /*control*/)
{
    // An edited field takes the same path as a committed bar movement, including the test for an
    // active view.
    static_cast<RangeControlWithTextRootView*>(view)->OnRangeChanged(kCommitted, 0);
}

void RangeControlWithTextRootView::SetActive(bool active)
{
    m_active = active;
    m_control->SetActive(active);
}

void RangeControlWithTextRootView::Clear()
{
    for (QTextControl* control : {static_cast<QTextControl*>(m_from),
                                  static_cast<QTextControl*>(m_to),
                                  static_cast<QTextControl*>(m_lower),
                                  static_cast<QTextControl*>(m_upper)})
        SetTextOf(control, NString());
    SetActive(false);
    QDelayedCallbackManager::Get().Schedule(0.1, RefreshOwner, this);
}

void RangeControlWithTextRootView::SetRange(double s, double e, bool texts, bool control)
{
    bool changed = false;
    if (texts)
    {
        NString from;
        NString to;
        FormatValues(s, e, from, to);
        SetTextOf(m_from, from);
        SetTextOf(m_to, to);
        // Writing the texts counts as a change even if they read the same as before, so the view
        // is redrawn.
        changed = true;
    }
    if (control && m_control->SetRange(s, e))
        changed = true;
    if (!changed)
        return;
    RedrawNow();
    if (!(s == -1.0 && e == -1.0))
        m_modified = true;
}

void RangeControlWithTextRootView::ShowLimits()
{
    NString lower;
    NString upper;
    // Going through the virtual FormatValues gives the limits the same unit as the fields.
    FormatValues(0.0, 1.0, lower, upper);
    SetTextOf(m_lower, lower);
    SetTextOf(m_upper, upper);
}

bool RangeControlWithTextRootView::ReadTexts(double& a, double& b) const
{
    // Both reads are made before the results are combined, so b is set even when a fails.
    const bool first = ReadNumber(m_from, a, true);
    const bool second = ReadNumber(m_to, b, true);
    return first && second;
}

bool RangeControlWithTextRootView::ReadLimits(double& lower, double& upper) const
{
    // A blank limit is a failure, not 0, so after Clear the standard ReadValues fails until limits
    // are shown again.
    const bool first = ReadNumber(m_lower, lower, false);
    const bool second = ReadNumber(m_upper, upper, false);
    return first && second;
}

bool RangeControlWithTextRootView::Normalise(double& a, double& b) const
{
    double lo = 0.0;
    double hi = 0.0;
    if (!ReadLimits(lo, hi))
        return false;
    if (lo <= hi)
    {
        // A value outside goes to its own end, not the nearest: with limits 0 and 1, a = 5 becomes
        // 0, and b = -3 becomes 1.
        if (a < lo || a > hi)
            a = lo;
        if (b < lo || b > hi)
            b = hi;
        if (b < a)
            std::swap(a, b);
    }
    else
    {
        // The limits run downwards here, so the order is reversed too: with 10 and 2, a = 3 and b
        // = 8 become 8 and 3.
        if (a < hi || a > lo)
            a = lo;
        if (b < hi || b > lo)
            b = hi;
        if (b > a)
            std::swap(a, b);
    }
    return true;
}

void RangeControlWithTextRootView::FormatValues(double s, double e, NString& from, NString& to)
{
    // Rounds inwards to hundredths: 0.123 becomes 0.13 as the start, 0.678 becomes 0.67 as the
    // end.
    from = NNumberStr(std::ceil(s * 100.0) / 100.0, -2, 0);
    to = NNumberStr(std::floor(e * 100.0) / 100.0, -2, 0);
}

bool RangeControlWithTextRootView::ReadValues(double& s, double& e)
{
    (void)ReadTexts(s, e);
    // Only unreadable limits make this fail; the result of ReadTexts is ignored.
    return Normalise(s, e);
}

void RangeControlWithTextRootView::OnRangeChanged(int phase, int /*keys*/)
{
    if (!m_active || !m_owner.IsVisible() || m_owner.IsMinimized())
        return;
    double s = 0.0;
    double e = 0.0;
    if (phase == kDragging)
    {
        m_control->GetRange(s, e);
        // The bar already stands at these fractions, so only the fields are written.
        SetRange(s, e, true, false);
        return;
    }
    if (!ReadValues(s, e))
        return; // texts that give no fractions change nothing
    // Fields and bar are both updated before the hook runs, so an override finds them in step.
    SetRange(s, e, true, true);
    OnRangeCommitted();
}

void RangeControlWithTextRootView::GetChildren(RBaseArray& children) const
{
    children.Init(m_children, m_children[0] != nullptr ? 1 : 0);
}

void RangeControlWithTextRootView::OnRangeCommitted() {}
