/*
 * Disables the program's windows while a modal scope is open and brings them back as scopes close.
 * The constructor notes the focus, disables the main frame, the other windows and the listed modal
 * dialogs, then counts the scope. The destructor uses that count and the dialog list to choose
 * what to enable again.
 */
#include "ui/ModalPopUpContext.h"

namespace
{
ModalPopUpContext::Windows* s_windows = nullptr; // not owned
int s_depth = 0;                                 // scopes open

void EnableAll(ModalPopUpContext::Windows& windows)
{
    windows.EnableAllWindows(true);
    windows.EnableMainFrame(true);
}
} // namespace

ModalPopUpContext::ModalPopUpContext()
{
    if (s_windows != nullptr)
    {
        m_focus = s_windows->GetFocus();
        try
        {
            s_windows->EnableMainFrame(false);
            s_windows->EnableAllWindows(false);
            for (QDialog* dialog : GetModalDialogs())
                s_windows->EnableDialog(*dialog, false);
        }
        catch (...)
        {
            // The destructor will not run: leave nothing disabled behind.
            if (s_depth == 0)
                EnableAll(*s_windows);
            throw;
        }
    }
    // Counted only after the disabling succeeded, so a depth of 0 in the handler above means that
    // no outer scope needs the windows disabled.
    ++s_depth;
}

ModalPopUpContext::~ModalPopUpContext()
{
    --s_depth;
    if (s_windows == nullptr)
        return;
    NDynamicArray<QDialog*>& dialogs = GetModalDialogs();
    // With dialogs A and B listed in that order, B alone is enabled and A stays disabled beneath
    // it.
    if (dialogs.GetCount() > 0)
        s_windows->EnableDialog(*dialogs.GetLast(), true);
    else if (s_depth == 0)
        EnableAll(*s_windows);
    // Comes after the enabling, since a disabled window normally cannot take the focus.
    if (m_focus)
        m_focus->Restore();
}

NDynamicArray<QDialog*>& ModalPopUpContext::GetModalDialogs()
{
    static NDynamicArray<QDialog*> dialogs;
    return dialogs;
}

ModalPopUpContext::Windows* ModalPopUpContext::Install(Windows* windows)
{
    Windows* previous = s_windows;
    s_windows = windows;
    return previous;
}
