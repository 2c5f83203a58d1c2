/*
 * Manages the life of application windows, their window commands, the placement at which each kind
 * of window reopens, and the identifiers by which command scripts name windows. Two lists shared
 * by the whole program carry the state: the windows alive, and one placement record per window
 * kind. A window joins the first in its constructor and leaves it in its destructor; script
 * lookups search that list. Placement records must be created by RememberFirstPlacement before
 * updates have any effect. Showing and enabling go through the peer or, for a docked window, its
 * pane.
 */
#include "ui/QWindow.h"

#include "base/NInputXML.h"
#include "base/NString.h"
#include "command/BaseWindowParam.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "platform/SystemServices.h"
#include "ui/QControl.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QWindowContainer.h"
#include "ui/QWindowPeer.h"

#include <algorithm>
#include <new>

namespace
{
/// The remembered placement of one window kind.
struct QWindowDefaultParameters
{
    QRect rect;                         // screen, inclusive
    const NRuntimeInfo* kind = nullptr; // the window class it was made for
};

/// Only added to or updated, never removed.
NDynamicArray<QWindowDefaultParameters>& GetPlacements()
{
    // A function-local static is built on first use, so the list is ready whatever the order in
    // which other files initialise their statics.
    static NDynamicArray<QWindowDefaultParameters> placements;
    return placements;
}

// Read as inclusive corners like the records, this covers 201 by 201 pixels.
constexpr QRect kDefaultPlacement(100, 100, 300, 300);

/// The record of the nearest kind up the window's classes, the later one on a tie; -1 when none.
int FindWindowDefaultParameters(const QWindow& window)
{
    const NDynamicArray<QWindowDefaultParameters>& placements = GetPlacements();
    int found = -1;
    int nearest = 1000;
    for (int i = placements.GetCount() - 1; i >= 0; --i)
    {
        // A negative distance means the record's class is not among the window's classes. With
        // records at distance 2 and 0, the one at 0 wins; the strict comparison in a backward loop
        // makes the later record win a tie.
        const int distance = window.RuntimeDistance(*placements[i].kind);
        if (distance >= 0 && distance < nearest)
        {
            found = i;
            nearest = distance;
        }
    }
    return found;
}

NDynamicArray<QWindow*>& GetWindowList()
{
    static NDynamicArray<QWindow*> windows;
    return windows;
}

NParameter& GetItem(NParameterList& parameters, const char* name)
{
    // The name must be one of the list's parameters, as the result is used without a test.
    return *parameters.Get(NStr(name));
}
} // namespace

const NRuntimeInfo QWindow::s_runtimeInfo("QWindow");

int QWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QWindow::QWindow(const QWindowResource& resource, QCommander* superCommander,
                 QWindowContainer* container, bool withToolBar)
    : QBaseWindow(superCommander), m_scriptId(GetNumber())
{
    // Without a factory the window simply has no peer, which is why the methods below test GetPeer
    // before using it.
    if (QWindowPeer::Factory* factory = QWindowPeer::GetFactory())
        AttachPeer(factory->Create(*this, resource, nullptr).release(), true);
    if (container == nullptr)
        container = QWindowContainer::GetApplicationContainer();
    if (container != nullptr)
        container->Register(this);
    if (!GetWindowList().Add(this))
        throw std::bad_alloc();
    try
    {
        if (withToolBar)
            InstallToolBar();
        // A replayed script names the window by the identifier it had when it was recorded.
        int id = 0;
        // Overrides the window's own number, which stays the script identifier when no script
        // supplies one.
        if (GetScriptWindowId(id))
            m_scriptId = id;
    }
    catch (...)
    {
        // The destructor will not run: the list must not keep the window.
        GetWindowList().Remove(this);
        throw;
    }
}

QWindow::~QWindow()
{
    Hide();
    // Leaves the list before its panes are deleted, so code running during their destruction can
    // no longer find this window through the list.
    GetWindowList().Remove(this);
    if (QWindowContainer* container = GetContainer())
        container->Unregister(this);
    DeleteRootPanes();
}

bool QWindow::DoCommand(QMessage& message)
{
    // A window command acts on what the user typed, even within the edit delay.
    QControl::DeliverPendingEdit();
    switch (message.number)
    {
    case kCloseCommand:
        // Closing may delete the window: nothing of it is used afterwards.
        (void)Close(NCommandManager::Instance().IsInteractive());
        return true;
    case kMaximizeCommand:
        Maximize();
        return true;
    case kMinimizeCommand:
        Minimize();
        return true;
    case kRestoreCommand:
        Restore();
        return true;
    default:
        return QBaseWindow::DoCommand(message);
    }
}

void QWindow::SetTarget(QCommander* commander)
{
    SetFocusCommander(commander);
    QBaseWindow::SetTarget(commander);
}

std::unique_ptr<QBaseWindow::ToolBar> QWindow::CreateToolBar()
{
    return GetPeer() != nullptr ? GetPeer()->CreateToolBar() : nullptr;
}

void QWindow::CloseWindow()
{
    // The window must have been created with new, and the caller must not touch it after this
    // call.
    delete this;
}

void QWindow::Maximize()
{
    // A docked window has no frame of its own to enlarge, so its pane is shown instead; Restore
    // does the same.
    if (GetDockingPane() != nullptr)
        GetDockingPane()->Show();
    else if (GetPeer() != nullptr)
        GetPeer()->ShowMaximized();
}

void QWindow::Restore()
{
    if (GetDockingPane() != nullptr)
        GetDockingPane()->Show();
    else if (GetPeer() != nullptr)
        GetPeer()->ShowRestored();
}

QRect QWindow::GetRememberedPlacement() const
{
    const int index = FindWindowDefaultParameters(*this);
    return index >= 0 ? GetPlacements()[index].rect : kDefaultPlacement;
}

bool QWindow::RememberFirstPlacement(const QPoint& size)
{
    // The search climbs the class chain, so a record of a base class also counts and a derived
    // window then shares it instead of getting its own.
    if (FindWindowDefaultParameters(*this) >= 0)
        return false;
    // A zero size stands for keeping the current one.
    SetSize(size == QPoint() ? GetSize() : size);
    Center(true, true, nullptr);
    const QPoint position = GetPosition(false, nullptr);
    // Size and position are read back after being applied, so the record holds what the window
    // really got. At position 200, 150 with size 400 by 300 the inclusive rectangle is 200, 150,
    // 599, 449.
    const QPoint& applied = GetSize();
    QWindowDefaultParameters record;
    record.rect =
        QRect(position.x, position.y, position.x + applied.x - 1, position.y + applied.y - 1);
    // The virtual call yields the class of the actual object; a derived class that does not
    // override GetRuntimeInfo is recorded under its base.
    record.kind = &GetRuntimeInfo();
    if (!GetPlacements().Add(record))
        throw std::bad_alloc();
    KeepPlacement();
    return true;
}

void QWindow::RestorePlacement(const QPoint& defaultSize)
{
    // The first window of a kind is centred at defaultSize and is finished here; for later ones
    // defaultSize is ignored in favour of the record.
    if (RememberFirstPlacement(defaultSize))
        return;
    const QRect rect = GetRememberedPlacement();
    SetSize(rect.GetSize());
    MoveTo(QPoint(rect.left, rect.top), nullptr);
    // A place kept on a monitor that is gone comes back inside the work area.
    EnsureOnScreen();
}

void QWindow::UpdateRememberedPlacement(const QRect& rect)
{
    // The record found may belong to a base class, in which case the change affects all window
    // kinds sharing it. Without a record nothing is stored.
    const int index = FindWindowDefaultParameters(*this);
    if (index < 0)
        return;
    // A window stretched over the whole screen is not what the next window should open at.
    const QPoint size = rect.GetSize();
    const QPoint work = GetWorkAreaSize();
    // Both dimensions must come within 10 pixels of the work area. With a work area of 1920 by
    // 1040, a size of 1910 by 1030 is skipped, while 1920 by 900 is still remembered.
    if (size.x >= work.x - 10 && size.y >= work.y - 10)
        return;
    GetPlacements()[index].rect = rect;
}

const NDynamicArray<QWindow*>& QWindow::GetAllWindows()
{
    return GetWindowList();
}

QWindow* FindWindowByScriptId(int id)
{
    const NDynamicArray<QWindow*>& windows = GetWindowList();
    // Searched from the end, so if a recorded identifier equals another window's number, the one
    // later in the list is found.
    for (int i = windows.GetCount() - 1; i >= 0; --i)
        if (windows[i]->GetScriptId() == id)
            return windows[i];
    return nullptr;
}

void EnableAllWindows(bool enable)
{
    for (QWindow* window : GetWindowList())
        if (!window->IsDocked() && window->IsVisible() && !window->IsMinimized() &&
            window->GetPeer() != nullptr)
            window->GetPeer()->Enable(enable);
}

bool GetScriptWindowId(int& id)
{
    NCommandManager& manager = NCommandManager::Instance();
    // Without a reader no script is being replayed. On every false return id is left as the caller
    // set it.
    const NInputXML* reader = manager.GetScriptReader();
    // A command element without the list names no window; reading it would fail the script.
    if (reader == nullptr || !BaseWindowParam::ScriptInstance().IsPresentIn(*reader))
        return false;
    const std::unique_ptr<NParameterList> parameters =
        BaseWindowParam::ScriptInstance().NewList();
    if (!manager.GetScriptParameters(*parameters))
        return false;
    id = GetItem(*parameters, "Id").GetInt();
    return true;
}

QWindow* GetScriptTarget()
{
    int id = 0;
    if (!GetScriptWindowId(id))
        return nullptr;
    QWindow* window = FindWindowByScriptId(id);
    // Finding the target also records it for the current command, so this is more than a query.
    // Null means either that the script names no window or that no living window has the
    // identifier.
    if (window != nullptr)
        RecordWindow(*window);
    return window;
}

void RecordWindow(const QWindow& window)
{
    const std::unique_ptr<NParameterList> parameters = BaseWindowParam::Instance().NewList();
    StoreWindowInParameters(window, *parameters);
    NCommandManager::Instance().RecordParameters(*parameters);
}

void RecordNoWindow()
{
    // The list is recorded as newly made, with no window's title or identifier filled in.
    const std::unique_ptr<NParameterList> parameters = BaseWindowParam::Instance().NewList();
    NCommandManager::Instance().RecordParameters(*parameters);
}

QWindow* GetWindowFromParameters(NParameterList& parameters)
{
    return FindWindowByScriptId(GetItem(parameters, "Id").GetInt());
}

void StoreWindowInParameters(const QWindow& window, NParameterList& parameters)
{
    NString title;
    window.GetTitle(title);
    GetItem(parameters, "Title").SetString(title);
    // The script identifier is stored and not the window's number, since FindWindowByScriptId
    // compares the former. The title plays no part in the lookups here.
    GetItem(parameters, "Id").SetInt(window.GetScriptId());
}

void GetPlacementFromParameters(NParameterList& parameters, QPoint& position, QPoint& size)
{
    // Read by index: x, y, width, height. StorePlacementInParameters writes the same order, and
    // the two must change together.
    position = QPoint(parameters.GetAt(0)->GetInt(), parameters.GetAt(1)->GetInt());
    size = QPoint(parameters.GetAt(2)->GetInt(), parameters.GetAt(3)->GetInt());
}

void StorePlacementInParameters(NParameterList& parameters, const QPoint& position,
                                const QPoint& size)
{
    // Negative coordinates are stored as 0, so a window at -8, 20 comes back at 0, 20. The size is
    // stored unchanged.
    parameters.GetAt(0)->SetInt(std::max(position.x, 0));
    parameters.GetAt(1)->SetInt(std::max(position.y, 0));
    parameters.GetAt(2)->SetInt(size.x);
    parameters.GetAt(3)->SetInt(size.y);
}
