/*
 * Builds push buttons from templates and turns a click into either the control's action or a
 * drop-down menu. The choice is fixed at construction: Bind passes a window only for a drop-down
 * button, and OnClicked branches on that pointer. For a menu, the window fills in the items and
 * gets the chosen number back as a command.
 */
#include "native/XPushText.h"

#include "native/XBindContext.h"
#include "native/XPopUpMenu.h"
#include "ui/Menu.h"
#include "ui/QBaseWindow.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"

#include <wx/button.h>

#include <memory>

QControl* XPushText::Bind(XBindContext& context, const ControlTemplate& control)
{
    const wxRect rect = context.PixelRect(control);
    const bool dropDown = (control.flags & ControlFlag::kDropDown) != 0;
    wxString label = ShownResourceText(control.text);
    if (dropDown)
        label << wxString::FromUTF8(" \u25BE");
    auto* button = new wxButton(context.parent, wxID_ANY, label, rect.GetPosition(), rect.GetSize());
    auto* peer = dropDown ? new XPushText(button, context.window,
                                          (control.flags & ControlFlag::kDropDownRight) != 0)
                          : new XPushText(button);
    // Takes the template's text, not label, which may carry the arrow.
    peer->KeepResourceText(control.text);
    auto* push = new QPushText(peer, context.supervisor, control.id);
    push->ReadAnchors();
    return push;
}

XPushText::XPushText(wxWindow* button, QBaseWindow* window, bool rightAligned)
    : XToolTipButton(button, Style::Push), m_window(window), m_rightAligned(rightAligned)
{
}

void XPushText::OnClicked()
{
    if (m_window != nullptr)
    {
        DropDown();
        return;
    }
    if (QControl* control = GetControl())
        control->NotifyAction(false);
}

void XPushText::DropDown()
{
    QControl* control = GetControl();
    wxWindow* button = GetWidget();
    if (control == nullptr || button == nullptr)
        return;
    Menu menu;
    m_window->FillButtonMenu(menu, control->GetIdentifier());
    // Owns the menu until the function returns; popUp merely points into it.
    std::unique_ptr<PopUpMenu::Native> native = CreateNativePopupMenu(menu.GetItems());
    auto* popUp = dynamic_cast<XPopUpMenu*>(native.get());
    if (popUp == nullptr || popUp->GetCount() == 0)
        return;
    const wxRect rect = button->GetScreenRect();
    // GetBottomLeft is still inside the button: at y 100 with height 24 it gives 123, so the menu
    // starts at 124.
    wxPoint corner = rect.GetBottomLeft() + wxPoint(0, 1);
    // A button at x 200, 80 wide, has its right edge at 279; a menu 120 wide then starts at 160
    // and ends at 279 too.
    if (m_rightAligned)
        corner.x = rect.GetRight() + 1 - popUp->EstimateSize(*button).x;
    const int chosen = popUp->TrackAt(*button, corner);
    // Zero or a negative result sends no command.
    if (chosen > 0)
    {
        QMessage message(chosen, true);
        (void)m_window->DoCommand(message);
    }
}
