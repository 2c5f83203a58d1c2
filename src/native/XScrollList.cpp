/*
 * Connects a list control to a wxListBox. Bind creates the box, this peer and the control
 * together; afterwards the control's requests go down to the box, and the user's clicks come back
 * up through the two event handlers as control actions. The methods that change items or selection
 * hold a DisableControlCallback while they do so, and the list methods accept a box that no longer
 * exists.
 */
#include "native/XScrollList.h"

#include "native/XBindContext.h"
#include "ui/DisableControlCallback.h"
#include "ui/QScrollList.h"

QControl* XScrollList::Bind(XBindContext& context, const ControlTemplate& control)
{
    const long style =
        (control.flags & ControlFlag::kExtendedSel) != 0 ? wxLB_EXTENDED : wxLB_SINGLE;
    const wxRect rect = context.PixelRect(control);
    auto* list = new wxListBox(context.parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), 0,
                               nullptr, style);
    return new QScrollList(new XScrollList(list), context.supervisor, control.id);
}

XScrollList::XScrollList(wxListBox* list) : XWidgetPeer(list)
{
    list->Bind(wxEVT_LISTBOX, &XScrollList::OnSelect, this);
    list->Bind(wxEVT_LISTBOX_DCLICK, &XScrollList::OnDoubleClick, this);
}

XScrollList::~XScrollList()
{
    // Done in this destructor's body, while the handlers bound to this object still have a whole
    // XScrollList to run on.
    DestroyWidget();
}

int XScrollList::GetCount()
{
    // Without a box the list counts as empty.
    return GetWidget() != nullptr ? int(GetWidget()->GetCount()) : 0;
}

void XScrollList::Clear()
{
    // The guard lives until the method returns, so it spans the change to the box.
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        GetWidget()->Clear();
}

void XScrollList::InsertItem(const NBaseString& text, int index)
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        (void)GetWidget()->Insert(ToWxString(text), unsigned(index));
}

void XScrollList::DeleteItem(int index)
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        GetWidget()->Delete(unsigned(index));
}

void XScrollList::GetItemText(int index, NString& out)
{
    out =
        GetWidget() != nullptr ? FromWxString(GetWidget()->GetString(unsigned(index))) : NString();
}

bool XScrollList::IsMultipleSelection()
{
    return GetWidget() != nullptr && GetWidget()->HasMultipleSelection();
}

int XScrollList::GetSelection()
{
    if (GetWidget() == nullptr)
        return -1;
    const int selection = GetWidget()->GetSelection();
    return selection == wxNOT_FOUND ? -1 : selection;
}

void XScrollList::SetSelection(int index)
{
    DisableControlCallback noCallback;
    // Any negative index clears the selection.
    if (GetWidget() != nullptr)
        GetWidget()->SetSelection(index < 0 ? wxNOT_FOUND : index);
}

bool XScrollList::IsSelected(int index)
{
    return GetWidget() != nullptr && GetWidget()->IsSelected(index);
}

// Changes one item by index; in a multiple-selection box the other items keep their state.
void XScrollList::SetSelected(int index, bool select)
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        GetWidget()->SetSelection(index, select);
}

void XScrollList::OnSelect(wxCommandEvent& event)
{
    // Skipping lets the toolkit go on handling the event, and comes first so that nothing touches
    // the event after the action has run.
    event.Skip();
    if (QControl* control = GetLiveControl())
        control->NotifyAction(false);
}

void XScrollList::OnDoubleClick(wxCommandEvent& event)
{
    event.Skip();
    QControl* control = GetLiveControl();
    if (control == nullptr)
        return;
    // The cast relies on the pairing made in Bind, where this peer is given to a QScrollList; the
    // flag has to be set before the action that may read it.
    static_cast<QScrollList*>(control)->SetDoubleClicked(true);
    control->NotifyAction(false);
}
