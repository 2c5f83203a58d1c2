/*
 * Lays out a row of text panes whose widths follow their texts, and swaps the bar's single tooltip
 * as the pointer crosses from pane to pane. SetPane stores text and visibility, and ApplyWidths
 * turns both into field widths. OnMotion asks PaneAt for the pane under the pointer and remembers
 * it in m_hoverPane, which SetPaneTooltip also reads. The per-pane vectors share one index and
 * keep the size given at construction.
 */
#include "native/XMainStatusBar.h"

#include "base/NBaseString.h"
#include "native/XRects.h"

namespace
{
/// The pane's inner margins, left and right.
constexpr int kMargins = 10;

wxString ToWx(const NBaseString& text)
{
    return wxString::FromUTF8(text.GetText(), std::size_t(text.GetLength()));
}
} // namespace

XMainStatusBar::XMainStatusBar(wxWindow& parent, int paneCount)
    // Without the toolkit's own tips: each pane's tip is set here, which that style forbids.
    : wxStatusBar(&parent, wxID_ANY, wxSTB_DEFAULT_STYLE & ~wxSTB_SHOW_TIPS),
      m_texts(std::size_t(paneCount)),
      m_tips(std::size_t(paneCount)), m_visible(std::size_t(paneCount), false),
      m_widths(std::size_t(paneCount), 0)
{
    SetFieldsCount(paneCount);
    // Needs at least one pane. The last counts as visible from the start, before any SetPane,
    // because it fills the remaining width even without text.
    m_visible.back() = true;
    ApplyWidths();
    Bind(wxEVT_MOTION, &XMainStatusBar::OnMotion, this);
}

void XMainStatusBar::SetPane(int index, const NBaseString& text, bool visible)
{
    if (index < 0 || index >= GetPaneCount())
        return;
    m_texts[std::size_t(index)] = ToWx(text);
    m_visible[std::size_t(index)] = visible;
    // The toolkit repaints a field as its text changes: never while it is 0 wide.
    if (!visible)
        SetStatusText(m_texts[std::size_t(index)], index);
    ApplyWidths();
    if (visible)
        SetStatusText(m_texts[std::size_t(index)], index);
}

void XMainStatusBar::SetPaneTooltip(int index, const NBaseString& text)
{
    if (index < 0 || index >= GetPaneCount())
        return;
    m_tips[std::size_t(index)] = ToWx(text);
    // OnMotion does nothing while the pointer stays within one pane, so a new tip for that pane
    // must be put up here.
    if (index == m_hoverPane)
        SetToolTip(m_tips[std::size_t(index)]);
}

int XMainStatusBar::PaneAt(int x) const
{
    for (int i = 0; i < GetPaneCount(); ++i)
    {
        wxRect rect;
        // Left edge in, right edge out: a pane at 0 with width 50 takes 0 to 49. Hidden panes are
        // skipped.
        if (m_visible[std::size_t(i)] && GetFieldRect(i, rect) && x >= rect.x &&
            x < rect.x + rect.width)
            return i;
    }
    return -1;
}

bool XMainStatusBar::GetFieldRect(int i, wxRect& rect) const
{
    if (!wxStatusBar::GetFieldRect(i, rect))
        return false;
    rect = XRects::Clamped(rect);
    return true;
}

void XMainStatusBar::ApplyWidths()
{
    const int count = GetPaneCount();
    for (int i = 0; i < count; ++i)
    {
        const std::size_t at = std::size_t(i);
        // A negative width means a share of the remaining space in wx. The last pane gets it
        // whatever its visible flag says.
        if (i == count - 1)
            m_widths[at] = -1;
        else
            m_widths[at] = m_visible[at] ? GetTextExtent(m_texts[at]).x + kMargins : 0;
    }
    SetStatusWidths(count, m_widths.data());
    Refresh();
}

void XMainStatusBar::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const int pane = PaneAt(event.GetX());
    if (pane == m_hoverPane)
        return;
    // Set before the handler runs, so that a SetPaneTooltip call from it for this pane counts as
    // the hovered one.
    m_hoverPane = pane;
    if (pane >= 0 && m_hover)
        m_hover();
    // Read after the handler, so a tip it has just set is the one shown. Between panes the tip is
    // emptied.
    SetToolTip(pane >= 0 ? m_tips[std::size_t(pane)] : wxString());
}
