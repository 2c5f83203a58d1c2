/*
 * Keeps an edit line and a sorted list box in step on one panel and reports what the user does in
 * either. Text flows from the list to the edit line, while typing leaves the list's selection
 * alone. Changes made by the program run under a DisableControlCallback guard and use calls that
 * send no wx event, so they do not return through the handlers. The two children die with the
 * panel, so methods called from outside check GetWidget() before touching them.
 */
#include "native/XEditedList.h"

#include "native/XBindContext.h"
#include "ui/DisableControlCallback.h"
#include "ui/QPopUpList.h"

#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

QControl* XEditedList::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    auto* panel = new wxPanel(context.parent, wxID_ANY, rect.GetPosition(), rect.GetSize(),
                              wxTAB_TRAVERSAL | wxBORDER_NONE);
    return new QPopUpList(new XEditedList(panel), context.supervisor, control.id);
}

// The edit line is created before the list, which also puts it first in the Tab order.
XEditedList::XEditedList(wxPanel* panel)
    : XWidgetPeer(panel), m_edit(new wxTextCtrl(panel, wxID_ANY)),
      m_list(new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxLB_SINGLE | wxLB_SORT))
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 keeps the edit line at its own height and the list takes the rest: in a panel
    // 200 high with a 30 high edit line, the list gets 168 after the gap of 2.
    sizer->Add(m_edit, 0, wxEXPAND | wxBOTTOM, 2);
    sizer->Add(m_list, 1, wxEXPAND);
    panel->SetSizer(sizer);
    panel->Layout();
    // The panel is sized by the dialog's layout: its children follow.
    panel->Bind(wxEVT_SIZE,
                [panel](wxSizeEvent& event)
                {
                    event.Skip();
                    panel->Layout();
                });
    m_list->Bind(wxEVT_LISTBOX, &XEditedList::OnSelect, this);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, &XEditedList::OnDoubleClick, this);
    m_edit->Bind(wxEVT_TEXT, &XEditedList::OnText, this);
}

XEditedList::~XEditedList()
{
    DestroyWidget();
}

int XEditedList::GetCount()
{
    return GetWidget() != nullptr ? int(m_list->GetCount()) : 0;
}

void XEditedList::Clear()
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        m_list->Clear();
}

// The index is ignored because of the sorting: adding "b" and then "a" leaves "a" at 0 and "b" at
// 1. Callers must not count on an entry staying at the index they passed.
void XEditedList::InsertItem(const NBaseString& text, int /*index*/)
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        (void)m_list->Append(ToWxString(text));
}

// index must be an existing position in the sorted list. The edit line keeps its text even if that
// entry was the chosen one.
void XEditedList::DeleteItem(int index)
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        m_list->Delete(unsigned(index));
}

void XEditedList::GetItemText(int index, NString& out)
{
    out = GetWidget() != nullptr ? FromWxString(m_list->GetString(unsigned(index))) : NString();
}

int XEditedList::GetSelection()
{
    if (GetWidget() == nullptr)
        return -1;
    const int selection = m_list->GetSelection();
    return selection == wxNOT_FOUND ? -1 : selection;
}

void XEditedList::SetSelection(int index)
{
    DisableControlCallback noCallback;
    if (GetWidget() == nullptr)
        return;
    // Clearing the selection leaves the edit line's text as it is.
    if (index < 0)
    {
        m_list->SetSelection(wxNOT_FOUND);
        return;
    }
    // wx sends no selection event for a choice made by the program, so OnSelect does not run and
    // the text is copied here.
    m_list->SetSelection(index);
    m_edit->ChangeValue(m_list->GetString(unsigned(index)));
}

bool XEditedList::IsSelected(int index)
{
    return index >= 0 && GetSelection() == index;
}

// Deselecting an entry that is not selected does nothing; otherwise it would clear the selection
// of another one.
void XEditedList::SetSelected(int index, bool select)
{
    if (select)
        SetSelection(index);
    else if (IsSelected(index))
        SetSelection(-1);
}

void XEditedList::GetText(NString& out)
{
    out = GetWidget() != nullptr ? FromWxString(m_edit->GetValue()) : NString();
}

void XEditedList::SetText(const NBaseString& text)
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        m_edit->ChangeValue(ToWxString(text));
}

void XEditedList::SetFocus()
{
    if (GetWidget() != nullptr)
        (void)XKeyboardFocus::Give(*m_edit);
}

// The text is copied before the action fires, so a handler that calls GetText sees the new entry.
void XEditedList::OnSelect(wxCommandEvent& event)
{
    event.Skip();
    const int selection = m_list->GetSelection();
    if (selection != wxNOT_FOUND)
        m_edit->ChangeValue(m_list->GetString(unsigned(selection)));
    if (QControl* control = GetLiveControl())
        control->NotifyAction(false);
}

void XEditedList::OnDoubleClick(wxCommandEvent& event)
{
    event.Skip();
    const int selection = m_list->GetSelection();
    if (selection != wxNOT_FOUND)
        m_edit->ChangeValue(m_list->GetString(unsigned(selection)));
    QControl* control = GetLiveControl();
    if (control == nullptr)
        return;
    // The flag has to be set before NotifyAction, so that the action can tell a double click from
    // a plain choice.
    static_cast<QPopUpList*>(control)->SetDoubleClicked(true);
    control->NotifyAction(false);
}

void XEditedList::OnText(wxCommandEvent& event)
{
    event.Skip();
    if (QControl* control = GetLiveControl())
        control->NotifyEdit();
}
