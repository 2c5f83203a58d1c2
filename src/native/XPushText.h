#pragma once

#include "native/XToolTipButton.h"

class QControl;
struct ControlTemplate;
struct XBindContext;

/// The peer of a push button (QPushText): a wxButton; a click fires the control's action.
class XPushText : public XToolTipButton
{
public:
    /// A QPushText over a new button for control (push button styles 0 and 1; the window
    /// makes its first style 1 button the default one), anchors read from its text.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// Follows button, a wxButton.
    explicit XPushText(wxWindow* button);

protected:
    void OnClicked() override;
};
