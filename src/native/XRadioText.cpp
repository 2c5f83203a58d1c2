/*
 * A radio button here is a pair of wxRadioButtons in one native group: the hidden partner opens
 * the group and the visible button joins it. Bind ties the pair to a peer, a QRadioText and the
 * context's radio group. Clicks go up from the peer to the control's Check, and the checked state
 * comes back down through SetNativeChecked.
 */
#include "native/XRadioText.h"

#include "native/XBindContext.h"
#include "ui/QRadioText.h"
#include "ui/XRadioGroup.h"

QControl* XRadioText::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    // wxRB_GROUP opens a new native group and the next button made without it joins. Made the
    // other way round, the visible button would join whatever group came before.
    auto* partner = new wxRadioButton(context.parent, wxID_ANY, wxString(), rect.GetPosition(),
                                      wxDefaultSize, wxRB_GROUP);
    partner->Hide();
    auto* button = new wxRadioButton(context.parent, wxID_ANY, ShownResourceText(control.text),
                                     rect.GetPosition(), rect.GetSize());
    auto* peer = new XRadioText(button, partner);
    peer->KeepResourceText(control.text);
    auto* radio = new QRadioText(peer, context.supervisor, control.id);
    radio->ReadAnchors();
    if (context.radioGroup == nullptr)
        context.radioGroup = new XRadioGroup;
    context.radioGroup->Add(radio);
    return radio;
}

XRadioText::XRadioText(wxRadioButton* button, wxRadioButton* partner)
    : XToolTipButton(button, Style::Radio), m_partner(partner)
{
}

XRadioText::~XRadioText()
{
    DestroyWidget();
    if (wxRadioButton* partner = m_partner.get())
        partner->Destroy();
}

void XRadioText::OnClicked()
{
    if (QControl* control = GetControl())
        static_cast<QRadioText*>(control)->Check(true);
}

void XRadioText::SetNativeChecked(bool checked)
{
    if (checked)
        static_cast<wxRadioButton*>(GetWidget())->SetValue(true);
    else if (wxRadioButton* partner = m_partner.get())
        partner->SetValue(true);
}
