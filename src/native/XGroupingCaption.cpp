/*
 * Makes the group box of a control template: a static box, its peer and the QGroupingCaption that
 * is returned to the caller.
 */
#include "native/XGroupingCaption.h"

#include "native/XBindContext.h"
#include "ui/QGroupingCaption.h"

#include <wx/statbox.h>

QControl* XGroupingCaption::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    auto* box = new wxStaticBox(context.parent, wxID_ANY, ShownResourceText(control.text),
                                rect.GetPosition(), rect.GetSize());
    auto* peer = new XGroupingCaption(box);
    // The peer keeps the template's own text, while the box shows what ShownResourceText made of
    // it.
    peer->KeepResourceText(control.text);
    auto* caption = new QGroupingCaption(peer, context.supervisor, control.id);
    caption->ReadAnchors();
    return caption;
}

XGroupingCaption::XGroupingCaption(wxWindow* box) : XWidgetPeer<QStaticTextPeer, wxWindow>(box) {}
