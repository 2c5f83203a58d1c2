#include "native/XNestedRuns.h"

#include "ui/ModalPopUpContext.h"
#include "ui/QDialog.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <dlfcn.h>
#include <glib.h>

namespace
{
/// How often waiting work looks whether the nested loops have ended.
constexpr int kPollMs = 50;
} // namespace

XNestedRuns* XNestedRuns::s_instance = nullptr;
std::vector<wxMenu*> XNestedRuns::s_popUps;

XNestedRuns::XNestedRuns()
{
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
    const auto at = std::find(s_popUps.rbegin(), s_popUps.rend(), &m_menu);
    if (at != s_popUps.rend())
        (void)s_popUps.erase(std::next(at).base());
}

bool XNestedRuns::IsNested()
{
    if (ModalPopUpContext::GetModalDialogs().GetCount() > 0 || !s_popUps.empty())
        return true;
    const wxEventLoopBase* active = wxEventLoopBase::GetActive();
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
    // A pop-up menu's loop ends when the menu hides.
    using Popdown = void (*)(void*);
    static const auto popdown = reinterpret_cast<Popdown>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown"));
    if (popdown != nullptr)
        for (auto at = s_popUps.rbegin(); at != s_popUps.rend(); ++at)
            if ((*at)->m_menu != nullptr)
                popdown((*at)->m_menu);
}

void XNestedRuns::RunAtTopLevel(std::function<void()> work)
{
    if (s_instance == nullptr || !IsNested())
    {
        if (s_instance != nullptr)
        {
            s_instance->Stop();
            s_instance->m_work = nullptr;
        }
        work();
        return;
    }
    s_instance->m_work = std::move(work);
    CancelAll();
    if (!s_instance->IsRunning())
        (void)s_instance->Start(kPollMs);
}

void XNestedRuns::Notify()
{
    if (IsNested())
    {
        CancelAll();
        return;
    }
    Stop();
    std::function<void()> work = std::move(m_work);
    m_work = nullptr;
    if (work)
        work();
}
