/*
 * Builds a check box from a control template and settles who changes its tick on a click. Bind
 * makes the native box, its peer and the control over them; OnClicked undoes the box's own change
 * unless it is automatic, then fires the action.
 */
#include "native/XToggleText.h"

#include "native/XBindContext.h"
#include "ui/QToggleText.h"

#include <wx/checkbox.h>

QControl* XToggleText::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    auto* box = new wxCheckBox(context.parent, wxID_ANY, ShownResourceText(control.text),
                               rect.GetPosition(), rect.GetSize());
    // The low four bits are the button style: 0x13 gives 3, automatic; 0x12 gives 2, not.
    const bool automatic = (control.kind & 0x0F) == 3;
    auto* peer = new XToggleText(box, automatic);
    peer->KeepResourceText(control.text);
    auto* toggle = new QToggleText(peer, context.supervisor, control.id);
    toggle->ReadAnchors();
    return toggle;
}

XToggleText::XToggleText(wxWindow* box, bool automatic)
    : XToolTipButton(box, Style::Check), m_automatic(automatic)
{
}

void XToggleText::OnClicked()
{
    // The native box has ticked or unticked itself already.
    if (!m_automatic)
        SetChecked(!IsChecked());
    if (QControl* control = GetControl())
        control->NotifyAction(false);
}
