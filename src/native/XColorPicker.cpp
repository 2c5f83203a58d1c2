/*
 * Shows a colour button and reports the user's choice as the control's action. A choice made in
 * the widget and one made through Press both arrive at OnColourChanged as the same event, which
 * then notifies the control. That notification may delete the peer, so it comes last on both
 * paths.
 */
#include "native/XColorPicker.h"

#include "native/XApplication.h"
#include "native/XBindContext.h"
#include "ui/QColorPicker.h"

#include <wx/colordlg.h>
#include <wx/weakref.h>

QControl* XColorPicker::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    auto* picker = new wxColourPickerCtrl(context.parent, wxID_ANY, *wxBLACK, rect.GetPosition(),
                                          rect.GetSize());
    return new QColorPicker(new XColorPicker(picker), context.supervisor, control.id);
}

XColorPicker::XColorPicker(wxColourPickerCtrl* picker) : XWidgetPeer(picker)
{
    picker->Bind(wxEVT_COLOURPICKER_CHANGED, &XColorPicker::OnColourChanged, this);
}

QColor XColorPicker::GetColor()
{
    wxColourPickerCtrl* picker = GetWidget();
    // With the widget gone, the result is a default QColor.
    if (picker == nullptr)
        return QColor();
    const wxColour colour = picker->GetColour();
    return QColor(colour.Red(), colour.Green(), colour.Blue());
}

void XColorPicker::SetColor(const QColor& color)
{
    if (wxColourPickerCtrl* picker = GetWidget())
        picker->SetColour(wxColour(color.red, color.green, color.blue));
}

void XColorPicker::Press()
{
    // The dialog runs a nested loop, in which the window and this peer may go.
    const wxWeakRef<wxColourPickerCtrl> picker(GetWidget());
    if (!picker)
        return;
    wxColourData data;
    data.SetColour(picker->GetColour());
    wxColourDialog dialog(wxGetTopLevelParent(picker), &data);
    // The weak reference is tested again because the picker may have been destroyed while the
    // dialog was open.
    if (dialog.ShowModal() != wxID_OK || !picker)
        return;
    const wxColour colour = dialog.GetColourData().GetColour();
    picker->SetColour(colour);
    // SetColour changes the shown colour without sending an event, so one is built here. Naming
    // the picker as its source lets it pass the check in OnColourChanged.
    wxColourPickerEvent event(picker, picker->GetId(), colour);
    (void)picker->ProcessWindowEvent(event); // may delete this peer
}

void XColorPicker::OnColourChanged(wxColourPickerEvent& event)
{
    if (event.GetEventObject() != GetWidget())
    {
        event.Skip();
        return;
    }
    // An exception must not travel up through the toolkit's event dispatch, so it is reported
    // here.
    try
    {
        if (QControl* control = GetControl())
            control->NotifyAction(false); // may delete this peer
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
}
