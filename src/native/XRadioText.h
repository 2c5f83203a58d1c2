#pragma once

#include "native/XToolTipButton.h"

#include <wx/radiobut.h>
#include <wx/weakref.h>

class QControl;
struct ControlTemplate;
struct XBindContext;

/// The peer of a radio button (QRadioText): a wxRadioButton in a native group of its own with
/// a hidden partner, so that XRadioGroup alone decides which radio is checked (the partner is
/// checked to clear it). A click checks the radio through its control, which clears the rest
/// of its group and fires the action.
class XRadioText : public XToolTipButton
{
public:
    /// A QRadioText over a new radio button for control (button styles 4 and 9), anchors read
    /// from its text; it joins context.radioGroup, made first when there is none.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// Follows button; partner is the hidden radio button of its native group, created just
    /// before it with wxRB_GROUP.
    XRadioText(wxRadioButton* button, wxRadioButton* partner);
    /// Destroys the radio button, then the partner when it is still there.
    ~XRadioText() override;

protected:
    void OnClicked() override;
    void SetNativeChecked(bool checked) override;

private:
    wxWeakRef<wxRadioButton> m_partner; // owned by the wx parent, destroyed with this peer
};
