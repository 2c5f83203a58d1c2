#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QCaptionPeer.h"

class QControl;
struct ControlTemplate;
struct XBindContext;

/// The peer of a caption (QCaption): a wxStaticText for a text, a wxStaticBitmap for an icon or
/// bitmap, a framed wxPanel for a black frame.
class XCaption : public XWidgetPeer<QCaptionPeer, wxWindow>
{
public:
    /// A QCaption over a new static control for control; the anchors are read from the text
    /// except for icons (3), black frames (7) and bitmaps (14).
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    explicit XCaption(wxWindow* window);

    /// A one-line text widens a caption made too narrow for it before its window shows
    /// (FitLabelWidth).
    void SetText(const NBaseString& text) override;
    void UpdateNow() override { Repaint(); }
    void ShowPixmap(const QPixmap& pixmap) override;
};
