/*
 * Presents a wxChoice or a wxComboBox through one list interface. Bind picks the widget from the
 * template's flags, and m_combo, null for a wxChoice, later decides how text is read and set.
 * Changes made by code run under a DisableControlCallback, while the two event handlers pass on
 * what the user does to the live control. Without a widget, the methods act as on an empty list.
 */
#include "native/XPopUpList.h"

#include "native/XBindContext.h"
#include "native/XEditedList.h"
#include "ui/DisableControlCallback.h"
#include "ui/QPopUpList.h"

#include <wx/choice.h>
#include <wx/combobox.h>

QControl* XPopUpList::Bind(XBindContext& context, const ControlTemplate& control)
{
    // Tested first, so a simple list goes to XEditedList even if the drop-down flag is set as
    // well.
    if ((control.flags & ControlFlag::kSimpleList) != 0)
        return XEditedList::Bind(context, control);
    const wxRect rect = context.PixelRect(control);
    wxControlWithItems* list = nullptr;
    wxComboBox* combo = nullptr;
    if ((control.flags & ControlFlag::kDropDownList) != 0)
        list = new wxChoice(context.parent, wxID_ANY, rect.GetPosition(),
                            wxSize(rect.width, wxDefaultCoord));
    else
    {
        // Only the template's position and width are used; the default height lets the toolkit
        // size the closed control.
        combo = new wxComboBox(context.parent, wxID_ANY, wxEmptyString, rect.GetPosition(),
                               wxSize(rect.width, wxDefaultCoord));
        list = combo;
    }
    return new QPopUpList(new XPopUpList(list, combo), context.supervisor, control.id);
}

XPopUpList::XPopUpList(wxControlWithItems* list, wxComboBox* combo)
    : XWidgetPeer(list), m_combo(combo)
{
    // The two widgets report a selection with different events, so the one matching the widget
    // must be bound.
    list->Bind(combo != nullptr ? wxEVT_COMBOBOX : wxEVT_CHOICE, &XPopUpList::OnSelect, this);
    if (combo != nullptr)
        combo->Bind(wxEVT_TEXT, &XPopUpList::OnText, this);
}

XPopUpList::~XPopUpList()
{
    DestroyWidget();
}

int XPopUpList::GetCount()
{
    return GetWidget() != nullptr ? int(GetWidget()->GetCount()) : 0;
}

void XPopUpList::Clear()
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        GetWidget()->Clear();
}

void XPopUpList::InsertItem(const NBaseString& text, int index)
{
    DisableControlCallback noCallback;
    // The index must lie in 0 to GetCount(), where the count itself appends; the cast would turn a
    // negative index into a huge position.
    if (GetWidget() != nullptr)
        (void)GetWidget()->Insert(ToWxString(text), unsigned(index));
}

void XPopUpList::DeleteItem(int index)
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        GetWidget()->Delete(unsigned(index));
}

void XPopUpList::GetItemText(int index, NString& out)
{
    out =
        GetWidget() != nullptr ? FromWxString(GetWidget()->GetString(unsigned(index))) : NString();
}

int XPopUpList::GetSelection()
{
    if (GetWidget() == nullptr)
        return -1;
    const int selection = GetWidget()->GetSelection();
    return selection == wxNOT_FOUND ? -1 : selection;
}

void XPopUpList::SetSelection(int index)
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        GetWidget()->SetSelection(index < 0 ? wxNOT_FOUND : index);
}

bool XPopUpList::IsSelected(int index)
{
    // Without the first test, -1 would count as selected whenever nothing is, because GetSelection
    // returns -1 then.
    return index >= 0 && GetSelection() == index;
}

void XPopUpList::SetSelected(int index, bool select)
{
    if (select)
        SetSelection(index);
    else if (IsSelected(index))
        SetSelection(-1);
}

void XPopUpList::GetText(NString& out)
{
    if (GetWidget() == nullptr)
        out.Clear();
    else if (m_combo != nullptr)
        out = FromWxString(m_combo->GetValue());
    else
        out = FromWxString(GetWidget()->GetStringSelection());
}

void XPopUpList::SetText(const NBaseString& text)
{
    DisableControlCallback noCallback;
    if (GetWidget() == nullptr)
        return;
    if (m_combo != nullptr)
        m_combo->ChangeValue(ToWxString(text));
    else
    {
        // The match is case-sensitive, and a text that is not in the list leaves the present
        // selection alone.
        const int index = GetWidget()->FindString(ToWxString(text), true);
        if (index != wxNOT_FOUND)
            GetWidget()->SetSelection(index);
    }
}

void XPopUpList::OnSelect(wxCommandEvent& event)
{
    event.Skip();
    if (QControl* control = GetLiveControl())
        control->NotifyAction(false);
}

void XPopUpList::OnText(wxCommandEvent& event)
{
    event.Skip();
    QControl* control = GetLiveControl();
    if (control == nullptr)
        return;
    // Picking an entry puts its text into the edit part too; that is reported as the selection.
    const int selection = m_combo->GetSelection();
    // With "Low" selected and "Low" in the edit part this returns; once the user has typed "Lower"
    // the texts differ and the edit is reported.
    if (selection != wxNOT_FOUND && m_combo->GetString(unsigned(selection)) == m_combo->GetValue())
        return;
    control->NotifyEdit();
}
