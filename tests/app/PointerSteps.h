#pragma once

// Pointer and key steps for tests that drive their own windows with the toolkit's simulator:
// each step waits until the program has taken the one before it, however long a loaded machine
// takes, instead of counting on the events' timing.

#include "GuiLoop.h"

#include "base/NStr.h"
#include "base/QBusyState.h"
#include "native/XToolkitFunction.h"
#include "ui/QApplication.h"
#include "ui/QTreeCtrl.h"
#include "ui/QTreeItem.h"
#include "view/QMouseTrack.h"

#include <wx/gdicmn.h>
#include <wx/mousestate.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/// True while no mouse task runs and nothing holds the pointer.
inline bool NoMouseTask()
{
    const QApplication* application = QApplication::Get();
    return wxWindow::GetCapture() == nullptr &&
           (application == nullptr || application->GetMouseTask() == nullptr);
}

/// True while a mouse task runs (a drag's loop, past a press's wait for a double click).
inline bool MouseTaskRuns()
{
    const QApplication* application = QApplication::Get();
    return application != nullptr && application->GetMouseTask() != nullptr;
}

/// True once the running mouse task has taken the pointer at the screen point as its last step.
inline bool PointerTakenAt(const wxPoint& point)
{
    const QApplication* application = QApplication::Get();
    const QMouseTrack* task = application != nullptr ? application->GetMouseTask() : nullptr;
    QPoint at;
    return task != nullptr && task->GetTrackedScreenPoint(at) && at.x == point.x && at.y == point.y;
}

/// Runs the steps as RunSteps does, then the loop until no mouse task runs and settled answers
/// true; false when that did not come within limit. The steps begin with DoubleClickPause, over
/// once no mouse task runs either: a task a press runs is the press's own.
inline bool RunPointerSteps(
    std::vector<PointerStep> steps, const std::function<bool()>& settled = [] { return true; },
    std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    PointerStep pause = DoubleClickPause();
    pause.taken = [over = pause.taken] { return over() && NoMouseTask(); };
    steps.insert(steps.begin(), std::move(pause));
    return RunSteps(
        steps, [&] { return NoMouseTask() && settled(); }, limit);
}

/// A move of the pointer to a screen point, taken once a pointer event of the program's has
/// come from there (at once when the pointer was there already).
inline PointerStep MoveTo(const wxPoint& point)
{
    const auto witness = std::make_shared<EventWitness>();
    PointerStep move = MoveStep(*witness, point);
    return {[witness, act = move.act] { act(); },
            [witness, taken = move.taken] { return taken(); }};
}

/// A move of the pointer to a screen point, taken once the running mouse task has tracked it
/// there.
inline PointerStep TrackedMoveTo(const wxPoint& point)
{
    return {[point] { (void)wxUIActionSimulator().MouseMove(point); },
            [point] { return PointerTakenAt(point); }};
}

/// A press of button, taken once the program has seen it where the pointer stood and a window
/// holds the pointer (a drag has begun).
inline PointerStep Press(int button = wxMOUSE_BTN_LEFT)
{
    const auto witness = std::make_shared<EventWitness>();
    PointerStep down = DownStep(*witness, button);
    return {[witness, act = down.act] { act(); },
            [witness, taken = down.taken] { return taken() && PointerHeld(); }};
}

/// A press of the left button, taken once the program has seen it where the pointer stood and a
/// mouse task runs (past the press's wait for a double click).
inline PointerStep PressIntoTask()
{
    const auto witness = std::make_shared<EventWitness>();
    PointerStep down = DownStep(*witness);
    return {[witness, act = down.act] { act(); },
            [witness, taken = down.taken] { return taken() && MouseTaskRuns(); }};
}

/// While it lives, the toolkit's double-click time is ms (as a user may set it), then the one
/// before.
class DoubleClickTime
{
public:
    explicit DoubleClickTime(int ms) : m_settings(Settings())
    {
        if (m_settings == nullptr)
            return;
        ToolkitFunction<void (*)(void*, const char*, ...)>("g_object_get")(m_settings, kName,
                                                                           &m_saved, nullptr);
        ToolkitFunction<void (*)(void*, const char*, ...)>("g_object_set")(m_settings, kName, ms,
                                                                           nullptr);
    }
    DoubleClickTime(const DoubleClickTime&) = delete;
    DoubleClickTime& operator=(const DoubleClickTime&) = delete;
    ~DoubleClickTime()
    {
        if (m_settings != nullptr)
            ToolkitFunction<void (*)(void*, const char*, ...)>("g_object_set")(m_settings, kName,
                                                                               m_saved, nullptr);
    }

private:
    static constexpr const char* kName = "gtk-double-click-time";
    static void* Settings()
    {
        const auto settings = ToolkitFunction<void* (*)()>("gtk_settings_get_default");
        return settings != nullptr ? settings() : nullptr;
    }

    void* m_settings;
    int m_saved = 0;
};

/// A double click of the left button where the pointer is, as a slow hand makes it: the
/// double-click time is made long first (after a deliberate pause as long, so that the first
/// press pairs with no press before it); the second click comes once the program has taken the
/// first and gone idle (a press it takes while busy it drops, as a user's).
inline std::vector<PointerStep> DoubleClick()
{
    static constexpr int kLongMs = 3000;
    const auto witness = std::make_shared<EventWitness>();
    const auto time = std::make_shared<std::unique_ptr<DoubleClickTime>>();
    const auto begun = std::make_shared<std::chrono::steady_clock::time_point>();
    const auto downs = std::make_shared<int>(0);
    const auto idles = std::make_shared<int>(-1);
    return {{[time, begun]
             {
                 *time = std::make_unique<DoubleClickTime>(kLongMs);
                 *begun = std::chrono::steady_clock::now();
             },
             [begun] {
                 return std::chrono::steady_clock::now() - *begun >=
                        std::chrono::milliseconds(kLongMs + 100);
             }},
            {[witness, downs]
             {
                 witness->ToFront();
                 *downs = witness->leftDowns;
                 (void)wxUIActionSimulator().MouseClick();
             },
             [witness, downs, idles]
             {
                 // The release may go to a wait for the second click, out of the witness's
                 // sight: the server shows it.
                 if (witness->leftDowns <= *downs || wxGetMouseState().LeftIsDown() ||
                     !NoMouseTask() || QBusyState::IsBusy())
                     return false;
                 // An idle pass after this look: the program has handled the click.
                 if (*idles < 0)
                     *idles = witness->idles;
                 return witness->idles > *idles;
             }},
            {[witness, downs]
             {
                 witness->ToFront();
                 *downs = witness->leftDowns;
                 (void)wxUIActionSimulator().MouseClick();
             },
             [witness, downs] { return witness->leftDowns > *downs; }},
            {[time] { time->reset(); }}};
}

/// A release of button.
inline PointerStep Release(int button = wxMOUSE_BTN_LEFT)
{
    return {[button] { (void)wxUIActionSimulator().MouseUp(button); }};
}

/// A drag with button: a press at from, moves through the screen points, each tracked by the
/// drag before the next, and the release.
inline std::vector<PointerStep>
DragThrough(const wxPoint& from, const std::vector<wxPoint>& through, int button = wxMOUSE_BTN_LEFT)
{
    std::vector<PointerStep> steps{MoveTo(from), Press(button)};
    for (const wxPoint& at : through)
        steps.push_back(TrackedMoveTo(at));
    steps.push_back(Release(button));
    return steps;
}

/// The item reached from the tree's top through labels, one a level; nullptr when one is missing.
inline QTreeItem* FindTreeItem(const QTreeCtrl& tree, const std::vector<std::string>& labels)
{
    QTreeItem* found = nullptr;
    for (const std::string& label : labels)
        if ((found = tree.FindItem(found, NStr(label.c_str()), 0, 0)) == nullptr)
            return nullptr;
    return found;
}

/// Scrolls item into the tree's view and waits until the tree shows it; false when it did not
/// within the limit.
inline bool ShowTreeItem(const wxTreeCtrl& native, QTreeItem& item)
{
    item.EnsureVisible();
    const wxTreeItemId id(item.GetHandle());
    return RunLoopUntil(
        [&]
        {
            wxRect rect;
            return native.IsVisible(id) && native.GetBoundingRect(id, rect, true);
        });
}

/// The screen point x pixels into item's label, halfway down; (-1, -1) while the tree shows no
/// label for it.
inline wxPoint TreeItemPoint(const wxTreeCtrl& native, const QTreeItem& item, int x = 4)
{
    wxRect rect;
    if (!native.GetBoundingRect(wxTreeItemId(item.GetHandle()), rect, true))
        return {-1, -1};
    return native.ClientToScreen(rect.GetPosition() + wxSize(x, rect.height / 2));
}
