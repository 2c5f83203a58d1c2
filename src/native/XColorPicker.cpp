#include "native/XColorPicker.h"

#include "native/XApplication.h"
#include "native/XBindContext.h"
#include "ui/QColorPicker.h"

#include <wx/clrpicker.h>
#include <wx/colordlg.h>

QControl* XColorPicker::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    auto* picker = new wxColourPickerCtrl(context.parent, wxID_ANY, *wxBLACK, rect.GetPosition(),
                                          rect.GetSize());
    auto* color = new QColorPicker(new XColorPicker(picker), context.supervisor, control.id);
    return color;
}

XColorPicker::XColorPicker(wxWindow* picker) : XWidgetPeer<QColorPickerPeer, wxWindow>(picker)
{
    picker->Bind(wxEVT_COLOURPICKER_CHANGED, &XColorPicker::OnColourChanged, this);
}

QColor XColorPicker::GetColor()
{
    auto* picker = static_cast<wxColourPickerCtrl*>(GetWindow());
    if (picker == nullptr)
        return QColor();
    const wxColour colour = picker->GetColour();
    return QColor(colour.Red(), colour.Green(), colour.Blue());
}

void XColorPicker::SetColor(const QColor& color)
{
    if (auto* picker = static_cast<wxColourPickerCtrl*>(GetWindow()))
        picker->SetColour(wxColour(color.red, color.green, color.blue));
}

void XColorPicker::Press()
{
    auto* picker = static_cast<wxColourPickerCtrl*>(GetWindow());
    if (picker == nullptr)
        return;
    wxColourData data;
    data.SetColour(picker->GetColour());
    wxColourDialog dialog(wxGetTopLevelParent(picker), &data);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxColour colour = dialog.GetColourData().GetColour();
    picker->SetColour(colour);
    wxColourPickerEvent event(picker, picker->GetId(), colour);
    (void)picker->ProcessWindowEvent(event); // may delete this peer
}

void XColorPicker::OnColourChanged(wxColourPickerEvent& event)
{
    if (event.GetEventObject() != GetWindow())
    {
        event.Skip();
        return;
    }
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
