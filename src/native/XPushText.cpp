#include "native/XPushText.h"

#include "native/XBindContext.h"
#include "ui/QPushText.h"

#include <wx/button.h>

QControl* XPushText::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    auto* button = new wxButton(context.parent, wxID_ANY, wxString::FromUTF8(control.text),
                                rect.GetPosition(), rect.GetSize());
    auto* push = new QPushText(new XPushText(button), context.supervisor, control.id);
    push->ReadAnchors();
    return push;
}

XPushText::XPushText(wxWindow* button) : XToolTipButton(button, Style::Push) {}

void XPushText::OnClicked()
{
    if (QControl* control = GetControl())
        control->NotifyAction(false);
}
