#include "native/XGroupingCaption.h"

#include "native/XBindContext.h"
#include "ui/QGroupingCaption.h"

#include <wx/statbox.h>

QControl* XGroupingCaption::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    auto* box = new wxStaticBox(context.parent, wxID_ANY, wxString::FromUTF8(control.text),
                                rect.GetPosition(), rect.GetSize());
    auto* caption = new QGroupingCaption(new XGroupingCaption(box), context.supervisor, control.id);
    caption->ReadAnchors();
    return caption;
}

XGroupingCaption::XGroupingCaption(wxWindow* box) : XWidgetPeer<QStaticTextPeer, wxWindow>(box) {}
