/*
 * Wraps a multi-line wxTextCtrl as the peer of a QRichEditCtrl and passes text between the two
 * string types, as long as the widget exists.
 */
#include "native/XRichEditCtrl.h"

#include "native/XBindContext.h"
#include "ui/QRichEditCtrl.h"

QControl* XRichEditCtrl::Bind(XBindContext& context, const ControlTemplate& control)
{
    long style = wxTE_MULTILINE | wxTE_RICH2;
    if ((control.flags & ControlFlag::kReadOnly) != 0)
        style |= wxTE_READONLY;
    const wxRect rect = context.PixelRect(control);
    auto* edit = new wxTextCtrl(context.parent, wxID_ANY, wxEmptyString, rect.GetPosition(),
                                rect.GetSize(), style);
    return new QRichEditCtrl(new XRichEditCtrl(edit), context.supervisor, control.id);
}

XRichEditCtrl::XRichEditCtrl(wxTextCtrl* edit) : XWidgetPeer(edit) {}

XRichEditCtrl::~XRichEditCtrl()
{
    DestroyWidget();
}

void XRichEditCtrl::GetText(NString& out)
{
    // Once the widget is gone the text reads as empty, so out is overwritten in either case.
    out = GetWidget() != nullptr ? FromWxString(GetWidget()->GetValue()) : NString();
}

void XRichEditCtrl::SetText(const NBaseString& text)
{
    // ChangeValue sends no text event, unlike SetValue, so a change made by the program is not
    // taken for typing.
    if (GetWidget() != nullptr)
        GetWidget()->ChangeValue(ToWxString(text));
}
