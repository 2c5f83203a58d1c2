/*
 * Builds the static control behind a caption and keeps its text and picture up to date. Bind picks
 * the widget from the low four bits of the template's kind, wraps it in a peer, and hands the peer
 * to a new QCaption. Later SetText and ShowPixmap calls act on that same widget, whichever kind it
 * is.
 */
#include "native/XCaption.h"

#include "native/QPixmap.h"
#include "native/QResourcePixmap.h"
#include "native/XBindContext.h"
#include "native/XLabelWidth.h"
#include "native/XWxBitmap.h"
#include "ui/QCaption.h"
#include "ui/QControl.h"
#include "ui/QResource.h"

#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cstdlib>

namespace
{
constexpr std::uint8_t kIcon = 3;
constexpr std::uint8_t kBlackFrame = 7;
constexpr std::uint8_t kBitmap = 14;
} // namespace

QControl* XCaption::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    wxWindow* window = nullptr;
    // Only the low four bits count here: a kind of 0x53 gives 3, an icon, whatever its higher bits
    // say.
    const std::uint8_t style = control.kind & 0x0F;
    switch (style)
    {
    case kIcon:
    case kBitmap:
    {
        // A picture whose text is a number shows that bitmap resource from the start.
        QResourcePixmap pixmap;
        const int bitmap = control.text != nullptr ? std::atoi(control.text) : 0;
        // The tests run left to right, so nothing is loaded for an icon or for a number below 1.
        // The text "12" loads resource 12, while a text that doesn't start with a number gives 0
        // and leaves the control blank.
        const bool shown = style == kBitmap && bitmap > 0 && pixmap.Load(QResource(bitmap), true);
        window =
            new wxStaticBitmap(context.parent, wxID_ANY, shown ? ToWxBitmap(pixmap) : wxNullBitmap,
                               rect.GetPosition(), rect.GetSize());
        break;
    }
    case kBlackFrame:
        window = new wxPanel(context.parent, wxID_ANY, rect.GetPosition(), rect.GetSize(),
                             wxBORDER_SIMPLE);
        break;
    default:
        // The resource fixes the size; a new text must not resize the control.
        window = new wxStaticText(context.parent, wxID_ANY, ShownResourceText(control.text),
                                  rect.GetPosition(), rect.GetSize(), wxST_NO_AUTORESIZE);
        break;
    }
    // True for just the styles that take the default branch above, so a new case there must be
    // excluded here too.
    const bool text = style != kIcon && style != kBlackFrame && style != kBitmap;
    auto* peer = new XCaption(window);
    if (text)
        peer->KeepResourceText(control.text);
    auto* caption = new QCaption(peer, context.supervisor, control.id);
    if (text)
        caption->ReadAnchors();
    return caption;
}

XCaption::XCaption(wxWindow* window) : XWidgetPeer<QCaptionPeer, wxWindow>(window) {}

void XCaption::SetText(const NBaseString& text)
{
    XWidgetPeer<QCaptionPeer, wxWindow>::SetText(text);
    const QControl* control = GetControl();
    // Without a widget or a control the width stays as it is, because the right anchor comes from
    // the control.
    if (wxWindow* widget = GetWidget(); widget != nullptr && control != nullptr)
        FitLabelWidth(*widget, control->GetAnchors().right);
}

void XCaption::ShowPixmap(const QPixmap& pixmap)
{
    // The cast gives null for a text or a frame, so a picture sent to those is ignored.
    auto* bitmap = dynamic_cast<wxStaticBitmap*>(GetWidget());
    if (bitmap == nullptr || !pixmap.HasBitmap())
        return;
    // The control keeps its own copy; the one shown before is released by the control.
    bitmap->SetBitmap(ToWxBitmap(pixmap));
    UpdateNow();
}
