/*
 * Gets work run once no modal dialog, pop-up menu or other nested event loop is active.
 * RunAtTopLevel runs it directly if nothing is nested; otherwise it stores the work, cancels what
 * is open and starts the timer, whose Notify repeats the check until the stack has unwound.
 * Polling is needed because cancelling only asks a loop to end, and it cannot return before the
 * code called from it does. The instance and the list of open pop-ups are static, shared by all
 * callers.
 */
#include "native/XNestedRuns.h"

#include "native/XTaskDialog.h"
#include "native/XToolkitFunction.h"
#include "ui/ModalPopUpContext.h"
#include "ui/QDialog.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <glib.h>

namespace
{
/// How often waiting work looks whether the nested loops have ended.
constexpr int kPollMs = 50;

/// Gives the cancel response to each modal dialog of the toolkit's own that shows (the file,
/// folder, colour and print choosers): the library keeps those out of its top-level windows.
void CancelToolkitDialogs()
{
    using ListToplevels = GList* (*)();
    using GetType = unsigned long (*)();
    using IsA = int (*)(void* instance, unsigned long type);
    using GetFlag = int (*)(void* widget);
    using Respond = void (*)(void* dialog, int response);
    // Looked up by name once and kept. If a single function is missing, no dialog is touched.
    static const auto list = ToolkitFunction<ListToplevels>("gtk_window_list_toplevels");
    static const auto dialogType = ToolkitFunction<GetType>("gtk_dialog_get_type");
    static const auto isA = ToolkitFunction<IsA>("g_type_check_instance_is_a");
    static const auto isModal = ToolkitFunction<GetFlag>("gtk_window_get_modal");
    static const auto isVisible = ToolkitFunction<GetFlag>("gtk_widget_get_visible");
    static const auto respond = ToolkitFunction<Respond>("gtk_dialog_response");
    if (list == nullptr || dialogType == nullptr || isA == nullptr || isModal == nullptr ||
        isVisible == nullptr || respond == nullptr)
        return;
    constexpr int kResponseCancel = -6; // GTK_RESPONSE_CANCEL
    GList* windows = list();
    for (GList* at = windows; at != nullptr; at = at->next)
        if (isA(at->data, dialogType()) != 0 && isModal(at->data) != 0 && isVisible(at->data) != 0)
            respond(at->data, kResponseCancel);
    // Frees the list's nodes only; the windows are not owned here.
    g_list_free(windows);
}
} // namespace

XNestedRuns* XNestedRuns::s_instance = nullptr;
std::vector<wxMenu*> XNestedRuns::s_popUps;

XNestedRuns::XNestedRuns()
{
    // The first instance serves until it is destroyed; later ones do not replace it.
    if (s_instance == nullptr)
        s_instance = this;
}

XNestedRuns::~XNestedRuns()
{
    if (s_instance == this)
        s_instance = nullptr;
}

XNestedRuns::PopUpScope::PopUpScope(wxMenu& menu) : m_menu(menu) { s_popUps.push_back(&menu); }

XNestedRuns::PopUpScope::~PopUpScope()
{
    // Searches from the innermost end, so a menu listed twice loses its latest entry. A reverse
    // iterator's base lies one past its element, hence the next: in {A, B, A} the last A goes,
    // leaving {A, B}.
    const auto at = std::find(s_popUps.rbegin(), s_popUps.rend(), &m_menu);
    if (at != s_popUps.rend())
        (void)s_popUps.erase(std::next(at).base());
}

bool XNestedRuns::IsNested()
{
    if (ModalPopUpContext::GetModalDialogs().GetCount() > 0 || !s_popUps.empty())
        return true;
    const wxEventLoopBase* active = wxEventLoopBase::GetActive();
    // A main loop that is yielding counts as nested too, since the code that called the yield is
    // still on the stack.
    if (active != nullptr && (!active->IsMain() || active->IsYielding()))
        return true;
    for (const wxWindow* window : wxTopLevelWindows)
        if (const auto* dialog = dynamic_cast<const wxDialog*>(window);
            dialog != nullptr && dialog->IsModal())
            return true;
    // Loops of the toolkit itself (pop-up menus, native dialogs) dispatch inside a dispatch.
    return g_main_depth() > 1;
}

void XNestedRuns::CancelAll()
{
    // Each run's own cancel; the innermost first, so that outer runs end as it returns.
    NDynamicArray<QDialog*>& runs = ModalPopUpContext::GetModalDialogs();
    for (int i = runs.GetCount() - 1; i >= 0; --i)
        runs[i]->EndDialog(QDialog::kCancelled);
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    XTaskDialog::CancelRunning();
    CancelToolkitDialogs();
    // A pop-up menu's loop ends when the menu hides.
    using Popdown = void (*)(void*);
    static const auto popdown = ToolkitFunction<Popdown>("gtk_menu_popdown");
    if (popdown != nullptr)
        for (auto at = s_popUps.rbegin(); at != s_popUps.rend(); ++at)
            if ((*at)->m_menu != nullptr)
                popdown((*at)->m_menu);
}

void XNestedRuns::RunAtTopLevel(std::function<void()> work)
{
    // Without an instance there is no timer to wait with, so the work runs at once even when
    // nested.
    if (s_instance == nullptr || !IsNested())
    {
        if (s_instance != nullptr)
        {
            // Work still waiting from an earlier call is dropped in favour of this one.
            s_instance->Stop();
            s_instance->m_work = nullptr;
        }
        work();
        return;
    }
    // There is one slot: of two calls made while nested, only the second one's work runs.
    s_instance->m_work = std::move(work);
    CancelAll();
    if (!s_instance->IsRunning())
        (void)s_instance->Start(kPollMs);
}

void XNestedRuns::Notify()
{
    if (IsNested())
    {
        // Repeated at each tick, so that a dialog or menu opened since the last one is cancelled
        // as well.
        CancelAll();
        return;
    }
    Stop();
    // Timer and slot are cleared before the call, so the work may itself call RunAtTopLevel and
    // have its new work kept.
    std::function<void()> work = std::move(m_work);
    m_work = nullptr;
    if (work)
        work();
}
