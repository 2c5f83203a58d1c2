/*
 * Links the command library to the application through one installed host pointer. Get answers
 * that host, or a fallback that reports no sheet and no panes, so callers need no null test. The
 * base class answers optional questions with false or 0 until a host overrides them. Mouse mode
 * differs: the base class stores it itself.
 */
#include "command/CommandHost.h"

#include "command/CommandIcons.h"
#include "command/NUndoList.h"

namespace
{
/// No application: no sheet, hence no pane and no MS-Run is ever handed to it.
class NoApplicationHost : public CommandHost
{
public:
    int GetApplicationMode() override { return 1; }
    SheetsManager* GetSheetsManager() override { return nullptr; }
    Sheet* GetCurrentSheet() override { return nullptr; }
    int GetSheetKind(Sheet&) override { return 0; }
    // The contract is to replace out, so it is emptied; left alone, it would keep entries from an
    // earlier call.
    void GetSelectedPanes(Sheet&, NDynamicArray<GelPane*>& out) override { Empty(out); }
    void GetAllPanes(Sheet&, NDynamicArray<GelPane*>& out) override { Empty(out); }
    void CollectSheetUndoLists(Sheet&, NDynamicArray<NUndoList*>& out) override { Empty(out); }
    Gel* GetPaneGel(GelPane&) override { return nullptr; }
    bool HasSelectionBox(GelPane&) override { return false; }
    int GetPeakOverlayCount(GelPane&) override { return 0; }
    bool AnyPaneHasAnnotations(const NDynamicArray<GelPane*>&) override { return false; }
    // A reference has to be returned even here, so the global undo list fills the place.
    NUndoList& GetPaneUndoList(GelPane&) override { return NUndoList::GetGlobal(); }
    void CollectPaneUndoLists(GelPane&, NDynamicArray<NUndoList*>& out) override { Empty(out); }
    NUndoList& GetGelUndoList(Gel&) override { return NUndoList::GetGlobal(); }
    NAction::GelIdentity GetGelIdentity(Gel&) override { return {}; }
    Gel* GetOpenGel(const NAction::GelIdentity&) override { return nullptr; }

private:
    template <class T> static void Empty(NDynamicArray<T>& array)
    {
        array.RemoveLast(array.GetCount());
    }
};

// User-interface thread only.
constinit CommandHost* s_host = nullptr;
} // namespace

int CommandHost::GetMouseMode()
{
    return m_mouseMode;
}

int CommandHost::GetMouseModeKind()
{
    return m_mouseModeKind;
}

void CommandHost::SetMouseMode(int number, int kind)
{
    m_mouseMode = number;
    m_mouseModeKind = kind;
}

bool CommandHost::IsDisplaySwitchOn(int)
{
    return false;
}

bool CommandHost::IsToolWindowShown(int)
{
    return false;
}

int CommandHost::GetLabelClipboardCount()
{
    return 0;
}

bool CommandHost::HasUnsavedChanges()
{
    return false;
}

int CommandHost::GetClassCount(Sheet&)
{
    return 0;
}

int CommandHost::CountSelectedPeaks(const NDynamicArray<GelPane*>&)
{
    return 0;
}

int CommandHost::CountSelectedAnnotations(const NDynamicArray<GelPane*>&)
{
    return 0;
}

bool CommandHost::AnyPaneHasSelectedAnnotations(const NDynamicArray<GelPane*>& panes)
{
    // Calls the virtual count, so a host that overrides only CountSelectedAnnotations gets a
    // matching answer here too.
    return CountSelectedAnnotations(panes) > 0;
}

bool CommandHost::ShowsDigeMatchSet(Sheet&)
{
    return false;
}

bool CommandHost::IsSwitchedStackShown()
{
    return false;
}

bool CommandHost::HasSelectedMultiRunStack(Sheet&)
{
    return false;
}

bool CommandHost::IsDetectionWindowOpen()
{
    return false;
}

CommandHost& CommandHost::Get()
{
    if (s_host != nullptr)
        return *s_host;
    // Commands may be built during static initialisation, before any host is installed.
    static NoApplicationHost noApplication;
    // This one object lasts for the whole run and keeps a mouse mode set on it, but a host
    // installed later starts with its own.
    return noApplication;
}

void CommandHost::SetCommandIcon(int number, int icon)
{
    // The icon table is shared by all hosts, so icons recorded through the fallback are still
    // there after Install.
    CommandIcons::Set(number, icon);
}

CommandHost* CommandHost::Install(CommandHost* host)
{
    // Handing back the previous host lets the caller restore it later. Only the pointer is kept,
    // so a host must stay alive while it is installed.
    CommandHost* previous = s_host;
    s_host = host;
    return previous;
}
