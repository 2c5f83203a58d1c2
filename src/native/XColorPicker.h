#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QColorPickerPeer.h"

#include <wx/clrpicker.h>

class QControl;
struct ControlTemplate;
struct XBindContext;

/// The peer of a colour picker (QColorPicker): a wxColourPickerCtrl; a colour the user picks
/// fires the control's action.
class XColorPicker : public XWidgetPeer<QColorPickerPeer, wxColourPickerCtrl>
{
public:
    /// A QColorPicker over a new picker for control (a push button whose text begins with
    /// "ColorPicker"); no anchors.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    explicit XColorPicker(wxColourPickerCtrl* picker);

    [[nodiscard]] QColor GetColor() override;
    void SetColor(const QColor& color) override;
    /// Lets the user pick a colour in the colour dialog; a colour accepted there is shown and
    /// reported as the picker reports the user's choice.
    void Press() override;

private:
    void OnColourChanged(wxColourPickerEvent& event);
};
