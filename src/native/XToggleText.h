#pragma once

#include "native/XToolTipButton.h"

class QControl;
struct ControlTemplate;
struct XBindContext;

/// The peer of a check box (QToggleText): a wxCheckBox; a click fires the control's action.
/// An automatic box changes its tick on a click; any other keeps it and leaves the change to
/// the action.
class XToggleText : public XToolTipButton
{
public:
    /// An unticked QToggleText over a new check box for control (button style 2, or 3 for an
    /// automatic box), anchors read from its text.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// Follows box, a wxCheckBox.
    XToggleText(wxWindow* box, bool automatic);

protected:
    void OnClicked() override;

private:
    bool m_automatic;
};
