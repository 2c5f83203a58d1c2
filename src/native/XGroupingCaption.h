#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QStaticTextPeer.h"

class QControl;
struct ControlTemplate;
struct XBindContext;

/// The peer of a group box (QGroupingCaption): a wxStaticBox.
class XGroupingCaption : public XWidgetPeer<QStaticTextPeer, wxWindow>
{
public:
    /// A QGroupingCaption over a new static box for control (button style 7), anchors read
    /// from its text.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    explicit XGroupingCaption(wxWindow* box);

    void UpdateNow() override { Repaint(); }
};
