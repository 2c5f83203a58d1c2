#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QControlPeer.h"

#include <wx/textctrl.h>

struct XBindContext;

/// The native peer of a QRichEditCtrl: a multi-line rich wxTextCtrl, which the control's users
/// work on directly (GetWidget). It reports nothing. User-interface thread only.
class XRichEditCtrl : public XWidgetPeer<QControlPeer, wxTextCtrl>
{
public:
    /// Makes the rich edit of control in the context's parent and its QRichEditCtrl.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    explicit XRichEditCtrl(wxTextCtrl* edit);
    ~XRichEditCtrl() override;

    /// The edit's contents.
    void GetText(NString& out) override;
    /// Not a user action.
    void SetText(const NBaseString& text) override;
};
