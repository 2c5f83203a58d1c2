#pragma once

#include "native/XToolTipButton.h"

class QControl;
struct ControlTemplate;
struct XBindContext;

/// The peer of a push button (QPushText): a wxButton; a click fires the control's action.
class XPushText : public XToolTipButton
{
public:
    /// A QPushText over a new button for control (push button styles 0 and 1; 1 makes it the
    /// window's default button), anchors read from its text.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// Follows button, a wxButton.
    explicit XPushText(wxWindow* button);

protected:
    void OnClicked() override;
};
