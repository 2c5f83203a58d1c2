#include "native/XLabelWidth.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <vector>

namespace
{
/// The most of the gap to the next control, and of the margin at the client area's right edge,
/// that a widened label keeps.
constexpr int kGap = 4;
constexpr int kMargin = 8;

/// The width the text needs; 0 for a control whose width is none of this fitting's business.
int NeededWidth(wxWindow& label)
{
    if (dynamic_cast<wxCheckBox*>(&label) != nullptr ||
        dynamic_cast<wxRadioButton*>(&label) != nullptr)
        return label.GetBestSize().x;
    auto* text = dynamic_cast<wxStaticText*>(&label);
    if (text == nullptr || text->HasFlag(wxALIGN_RIGHT) || text->HasFlag(wxALIGN_CENTRE_HORIZONTAL))
        return 0;
    const wxString shown = text->GetLabelText();
    // A box of several lines wraps its text by design.
    if (shown.empty() || shown.Contains('\n') || text->GetSize().y >= 2 * text->GetCharHeight())
        return 0;
    return text->GetTextExtent(shown).x + 1;
}

bool SharesRow(const wxRect& a, const wxRect& b)
{
    return a.GetTop() <= b.GetBottom() && b.GetTop() <= a.GetBottom();
}

/// A control that may give up width at its left edge.
bool GivesUpWidth(const wxWindow& window)
{
    return dynamic_cast<const wxTextCtrl*>(&window) != nullptr ||
           dynamic_cast<const wxComboBox*>(&window) != nullptr ||
           dynamic_cast<const wxChoice*>(&window) != nullptr ||
           dynamic_cast<const wxListBox*>(&window) != nullptr ||
           dynamic_cast<const wxTreeCtrl*>(&window) != nullptr;
}
} // namespace

void FitLabelWidth(wxWindow& label, bool stretches)
{
    wxWindow* panel = label.GetParent();
    if (stretches || panel == nullptr || label.IsShownOnScreen())
        return;
    const int needed = NeededWidth(label);
    const wxRect was = label.GetRect();
    if (needed <= was.width)
        return;
    const int end = was.x + needed; // one past the widened label
    // What lies right of it in its row, nearest first; frames around others are no neighbours.
    std::vector<wxWindow*> after;
    for (wxWindow* sibling : panel->GetChildren())
    {
        if (sibling == &label || !sibling->IsShown() ||
            dynamic_cast<wxStaticBox*>(sibling) != nullptr)
            continue;
        const wxRect rect = sibling->GetRect();
        if (rect.x > was.GetRight() && SharesRow(rect, was))
            after.push_back(sibling);
    }
    std::sort(after.begin(), after.end(), [](const wxWindow* a, const wxWindow* b)
              { return a->GetPosition().x < b->GetPosition().x; });
    label.SetSize(was.x, was.y, needed, was.height);
    // The right edge of what moved, before and after.
    int before = was.GetRight() + 1;
    int now = end;
    if (!after.empty())
    {
        wxWindow& next = *after.front();
        const wxRect rect = next.GetRect();
        const int keep = std::min(rect.x - before, kGap);
        const int shift = end + keep - rect.x;
        if (shift <= 0)
            return;
        if (GivesUpWidth(next) && rect.width - shift >= rect.width / 2)
        {
            next.SetSize(rect.x + shift, rect.y, rect.width - shift, rect.height);
            return;
        }
        for (wxWindow* moved : after)
        {
            const wxRect r = moved->GetRect();
            moved->Move(r.x + shift, r.y);
            before = std::max(before, r.GetRight() + 1);
            now = std::max(now, r.GetRight() + 1 + shift);
        }
    }
    // Past the client area's right edge, the area grows, keeping what margin there was.
    auto* top = dynamic_cast<wxTopLevelWindow*>(panel->GetParent());
    if (top == nullptr)
        return;
    const int width = panel->GetClientSize().x;
    const int grow = now + std::clamp(width - before, 0, kMargin) - width;
    if (grow <= 0)
        return;
    top->SetClientSize(top->GetClientSize() + wxSize(grow, 0));
    panel->SetSize(top->GetClientSize());
}
