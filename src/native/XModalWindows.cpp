/*
 * Carries out on wx windows what a modal scope asks for: remembering the focus, and enabling or
 * disabling the main frame, all windows or one dialog. A frame or native window that does not
 * exist is passed over.
 */
#include "native/XModalWindows.h"

#include "native/XMainFrame.h"
#include "native/XWindowPeer.h"
#include "ui/QDialog.h"
#include "ui/QWindow.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace
{
class WindowFocus : public ModalPopUpContext::Focus
{
public:
    explicit WindowFocus(wxWindow* window) : m_window(window) {}
    void Restore() override
    {
        if (m_window)
            m_window->SetFocus();
    }

private:
    // Turns null when the window is destroyed during the modal run, and Restore then does nothing.
    wxWeakRef<wxWindow> m_window;
};
} // namespace

std::unique_ptr<ModalPopUpContext::Focus> XModalWindows::GetFocus()
{
    wxWindow* focus = wxWindow::FindFocus();
    if (focus == nullptr)
        return nullptr;
    return std::make_unique<WindowFocus>(focus);
}

void XModalWindows::EnableMainFrame(bool enable)
{
    if (XMainFrame* frame = XMainFrame::Get())
        (void)frame->Enable(enable);
}

void XModalWindows::EnableAllWindows(bool enable)
{
    ::EnableAllWindows(enable);
}

void XModalWindows::EnableDialog(QDialog& dialog, bool enable)
{
    if (wxWindow* window = XWindowPeer::GetNativeWindow(&dialog))
        (void)window->Enable(enable);
}
