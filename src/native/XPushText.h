#pragma once

#include "native/XToolTipButton.h"

class QControl;
struct ControlTemplate;
struct XBindContext;

class QBaseWindow;

/// The peer of a push button (QPushText): a wxButton; a click fires the control's action. A
/// drop-down button (template flag kDropDown, an arrow after its text) opens instead the menu
/// its window fills (QBaseWindow::FillButtonMenu) below itself, ending at its right edge with
/// kDropDownRight, and sends a chosen number to the window (DoCommand, propagate set).
class XPushText : public XToolTipButton
{
public:
    /// A QPushText over a new button for control (push button styles 0 and 1; the window
    /// makes its first style 1 button the default one), anchors read from its text.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// Follows button, a wxButton; with window, a drop-down button of that window.
    explicit XPushText(wxWindow* button, QBaseWindow* window = nullptr,
                       bool rightAligned = false);

protected:
    void OnClicked() override;

private:
    void DropDown();

    QBaseWindow* m_window; // not owned; null unless a drop-down button
    bool m_rightAligned;
};
