/*
 * Places windows in dockable panes and remembers, for each docking kind, a side, a state and
 * whether the pane shared a group, so that the next window of that kind opens where the last one
 * stood. DockAsKind reads that table, picks a pane to join or a side, and has the layer (m_layer)
 * build and move the pane. Pane events come in through OnDockingNotify, which applies the
 * placement rules, updates the table and tells the window. WriteDockingState and ReadDockingState
 * carry the table to and from XML. Operations that move panes do nothing while no layer is set.
 */
#include "ui/QDockingManager.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/NParameterList.h"
#include "ui/DockingParam.h"
#include "ui/Menu.h"
#include "ui/PopUpMenu.h"
#include "ui/QApplication.h"
#include "ui/QWindowContainer.h"

#include <new>

namespace
{
struct KindDefault
{
    const char* name;
    DockingEntry entry;
};

// The row index is the docking kind, so the order of the rows matters: IsToolWindowKind and the
// saved XML both go by it. Being constexpr, the table is ready before any constructor reads it.
constexpr KindDefault kKinds[QDockingManager::kKindCount] = {
    {"Workspace Window", {QDockingManager::kLeft, QDockingManager::kDocked, true}},
    {"Text Report", {QDockingManager::kBottom, QDockingManager::kDocked, true}},
    {"Graphical Report", {QDockingManager::kRight, QDockingManager::kDocked, true}},
    {"Adjust Contrast", {QDockingManager::kLeft, QDockingManager::kDocked, true}},
    {"Chromatogram Report", {QDockingManager::kRight, QDockingManager::kDocked, true}},
    {"Mass Spectra Report", {QDockingManager::kBottom, QDockingManager::kDocked, true}},
    {"Cursor Information", {QDockingManager::kLeft, QDockingManager::kDocked, true}},
};

/// Whether the sub-list element at the reader's cursor holds each of the entry's values.
bool HoldsAllValues(const NInputXML& reader, const NParameterList::Def& info)
{
    // Looks only for the presence of each name; the values themselves are read afterwards by
    // ReadXML.
    for (int i = 0; i < info.GetItemCount(); ++i)
        if (!GoToNode(reader.GetNode(), info.GetItem(i).GetName(), nullptr, false))
            return false;
    return true;
}
} // namespace

QDockingManager::QDockingManager()
{
    // Every kind starts from its default row; ReadDockingState later replaces just the rows it can
    // read in full.
    for (int kind = 0; kind < kKindCount; ++kind)
        m_table[kind] = kKinds[kind].entry;
}

QDockingManager::~QDockingManager() = default;

QDockingManager& QDockingManager::GetDockingManager()
{
    static QDockingManager instance;
    return instance;
}

const char* QDockingManager::GetKindName(int kind)
{
    // No range check here: kind must lie from 0 to kKindCount - 1.
    return kKinds[kind].name;
}

bool QDockingManager::IsToolWindowKind(int kind)
{
    // Kinds 0, 3 and 6 are the rows of kKinds that default to kLeft, which agrees with
    // CanPlacePane: a tool window may dock alone only on the left. Moving a row means changing
    // these numbers too.
    return kind == 0 || kind == 3 || kind == 6 || kind == 8;
}

void QDockingManager::WriteDockingState(NOutputXML& writer) const
{
    std::unique_ptr<NParameterList> list = GetDockingParam().NewList();
    if (list == nullptr)
        throw std::bad_alloc();
    for (int kind = 0; kind < kKindCount; ++kind)
    {
        // The definition must hold one sub-list per kind, in table order, each with side, state
        // and attached at positions 0, 1 and 2. ReadDockingState relies on the same layout.
        NParameter* info = list->GetAt(kind);
        info->GetAt(0)->SetInt(m_table[kind].side);
        info->GetAt(1)->SetInt(m_table[kind].state);
        info->GetAt(2)->SetInt(m_table[kind].attached ? 1 : 0);
    }
    writer.WriteParameters(*list);
}

void QDockingManager::ReadDockingState(NInputXML& reader)
{
    const DockingParam& definition = GetDockingParam();
    if (!reader.EnterNode(definition.GetName(), false))
        return;
    for (int kind = 0; kind < kKindCount; ++kind)
    {
        const auto& infoDef = static_cast<const NParameterList::Def&>(definition.GetItem(kind));
        // A kind missing from the XML keeps its present row. The node was not entered, so this
        // path must skip LeaveNode; every entered node is left exactly once.
        if (!reader.EnterNode(infoDef.GetName(), false))
            continue;
        // An element with only some of its values is ignored whole, so a row never mixes a saved
        // side with a default state.
        if (HoldsAllValues(reader, infoDef))
        {
            std::unique_ptr<NParameterList> info = infoDef.NewList();
            if (info == nullptr)
                throw std::bad_alloc();
            if (info->ReadXML(reader.GetNode(), false))
                m_table[kind] = {info->GetAt(0)->GetInt(), info->GetAt(1)->GetInt(),
                                 info->GetAt(2)->GetInt() != 0};
        }
        reader.LeaveNode();
    }
    reader.LeaveNode();
}

namespace
{
/// The application's windows, the last registered first, with their open panes.
template <class Match> QDockingManager::Pane* FindOpenPane(Match match)
{
    QWindowContainer* windows = QWindowContainer::GetApplicationContainer();
    if (windows == nullptr)
        return nullptr;
    const NDynamicArray<QBaseWindow*>& list = windows->GetWindows();
    // Searching from the end makes the most recently registered window win when several match.
    // RecordPaneState depends on this choice to decide which pane speaks for its kind.
    for (int i = list.GetCount() - 1; i >= 0; --i)
    {
        // The cast gives null for a window without a pane as well as for a pane of another type,
        // so both are passed over.
        auto* pane = dynamic_cast<QDockingManager::Pane*>(list[i]->GetDockingPane());
        if (pane != nullptr && pane->IsOpen() && match(*list[i]))
            return pane;
    }
    return nullptr;
}

bool IsKindInTable(int kind)
{
    return kind >= 0 && kind < QDockingManager::kKindCount;
}

int KindOf(const QDockingManager::Pane& pane)
{
    return pane.GetWindow() != nullptr ? pane.GetWindow()->GetDockingKind()
                                       : QDockingManager::kNotDockedKind;
}
} // namespace

void QDockingManager::Pane::Undock(QBaseWindow& window)
{
    // UndockWindow may have the layer destroy this pane, so nothing of the pane may be used after
    // the call.
    if (m_manager != nullptr)
        m_manager->UndockWindow(window);
}

namespace
{
QDockingManager::SheetAdder s_sheetAdder = nullptr;
} // namespace

QDockingManager::SheetAdder QDockingManager::InstallSheetAdder(SheetAdder adder)
{
    // The caller gets the former adder back and can reinstall it later; null switches the step
    // off.
    const SheetAdder previous = s_sheetAdder;
    s_sheetAdder = adder;
    return previous;
}

void QDockingManager::DockWindow(QBaseWindow& window, bool addToSheet, bool besideImageArea)
{
    // The sheet comes first and does not depend on docking: the window is added even if DockAsKind
    // then finds nothing to do.
    if (addToSheet && s_sheetAdder != nullptr)
        s_sheetAdder(window);
    DockAsKind(window, window.GetDockingKind(), besideImageArea);
}

void QDockingManager::DockWindowAs(QBaseWindow& window, const QBaseWindow& other,
                                   bool addToSheet, bool besideImageArea)
{
    if (addToSheet && s_sheetAdder != nullptr)
        s_sheetAdder(window);
    // The other window's kind selects the table row and the pane to join, but the window keeps its
    // own kind, and later pane events are recorded under that one.
    DockAsKind(window, other.GetDockingKind(), besideImageArea);
}

void QDockingManager::DockAsKind(QBaseWindow& window, int kind, bool besideImageArea)
{
    // A window that is already docked, or whose kind has no row, is left as it is.
    if (m_layer == nullptr || window.IsDocked() || !IsKindInTable(kind))
        return;
    // A copy, because pane events raised while the pane is being placed can rewrite the row
    // through RecordPaneState, and the state is still needed below.
    const DockingEntry entry = m_table[kind];
    int code = entry.side;
    // An open pane of the same kind comes before the remembered place. Otherwise, a kind that last
    // shared a group joins any open pane at its place: with the defaults, a Text Report with no
    // pane of its kind open attaches to a pane at the bottom, and docks there by itself if none is
    // found.
    Pane* target = FindPaneOfKind(kind);
    if (target != nullptr)
    {
        code = kAttach;
    }
    else if (!besideImageArea && entry.attached)
    {
        target = FindPaneAtDirection(entry.state == kFloating ? kFloat : entry.side);
        if (target != nullptr)
            code = kAttach;
    }
    Pane* pane = CreateWindowPane(window, code, target, besideImageArea && target == nullptr);
    // A pane that joined another one shares the place of that group, so only a pane standing alone
    // is floated or hidden according to its row.
    if (target != nullptr || pane == nullptr)
        return;
    if (entry.state == kFloating)
        FloatPaneAt(*pane, pane->GetScreenRect());
    else if (entry.state != kDocked)
        m_layer->ToggleAutoHide(*pane);
}

QDockingManager::Pane* QDockingManager::CreateWindowPane(QBaseWindow& window, int code,
                                                         Pane* target, bool besideImageArea)
{
    // The side the pane is created for, which may differ from where it is docked below. Attaching
    // to a lone pane takes over that pane's creation side; attaching to a group of two or more
    // keeps kLeft.
    int side = kLeft;
    if (code >= kTop && code <= kBottom)
        side = code;
    else if (code == kAttach && target != nullptr && target->GetGroupCount() <= 1)
        side = target->GetCreationSide();
    Pane* pane = m_layer->CreatePane(window, side);
    if (pane == nullptr)
        return nullptr;
    // These links must be set before the layer moves the pane: RecordPaneState finds panes through
    // their windows and would ignore events from one not linked yet. The rectangle is likewise
    // taken before docking changes it, for FloatPaneAt to use.
    pane->m_manager = this;
    pane->rememberedRect = pane->GetScreenRect();
    window.SetDockingPane(pane);
    if (code == kAttach && target != nullptr)
        m_layer->AttachPane(*pane, *target);
    else if (code == kTop || code == kRight || code == kBottom)
        m_layer->DockPane(*pane, code, target, besideImageArea);
    else
        m_layer->DockPane(*pane, kLeft, target, besideImageArea);
    return pane;
}

void QDockingManager::UndockWindow(QBaseWindow& window)
{
    auto* pane = dynamic_cast<Pane*>(window.GetDockingPane());
    if (pane == nullptr)
        return;
    // An attach in progress must not keep a pointer to a pane that is about to go.
    if (m_attachTarget == pane)
        m_attachTarget = nullptr;
    // The layer releases the window while pane and window still know each other; then both links
    // are cut, and only then may the pane be destroyed. When the application is closing, the pane
    // is unlinked but not destroyed here.
    if (m_layer != nullptr)
        m_layer->ReleaseWindow(*pane, window);
    pane->ClearWindow();
    window.SetDockingPane(nullptr);
    const QApplication* application = QApplication::Get();
    const bool closing =
        application != nullptr && application->GetState() == QApplication::State::Closing;
    if (m_layer != nullptr && !closing)
        m_layer->DestroyPane(*pane);
}

int QDockingManager::GetPaneDirection(const QBaseWindow& window)
{
    auto* pane = dynamic_cast<Pane*>(window.GetDockingPane());
    if (pane == nullptr)
        return kNoSide;
    // Floating is tested first, so a floating pane answers kFloat whatever side it reports.
    if (pane->IsFloating())
        return kFloat;
    const int side = pane->GetSide();
    return side >= kTop && side <= kBottom ? side : kNoSide;
}

QDockingManager::Pane* QDockingManager::FindPaneOfKind(int kind)
{
    return FindOpenPane([kind](const QBaseWindow& window)
                        { return window.GetDockingKind() == kind; });
}

QDockingManager::Pane* QDockingManager::FindPaneAtDirection(int code)
{
    return FindOpenPane([code](const QBaseWindow& window)
                        { return GetPaneDirection(window) == code; });
}

bool QDockingManager::CanPlacePane(const Pane& pane, const Pane* target, int side)
{
    // With a target only the two sorts are compared and side is ignored: tool windows group with
    // tool windows, others with others. Without one, Cursor Information (kind 6) is accepted at
    // kLeft alone, while Text Report (kind 1) is accepted anywhere but there.
    const bool tool = IsToolWindowKind(KindOf(pane));
    if (target != nullptr)
        return tool == IsToolWindowKind(KindOf(*target));
    return tool ? side == kLeft : side != kLeft;
}

void QDockingManager::RecordPaneState(Pane& pane, int code, const Pane* target)
{
    const int kind = KindOf(pane);
    // When several panes of a kind are open, only the one a search would find may write the row;
    // the others would overwrite it with their own places.
    if (!IsKindInTable(kind) || FindPaneOfKind(kind) != &pane)
        return;
    // A pane that joins a target is where the target is, so the target's direction replaces the
    // code. Joining a floating pane therefore records kFloating.
    if (target != nullptr && target->GetWindow() != nullptr)
        code = GetPaneDirection(*target->GetWindow());
    DockingEntry& entry = m_table[kind];
    if (code == kFloat)
    {
        // The side is left alone, so the row still knows the last docked side while the pane
        // floats.
        entry.state = kFloating;
    }
    else
    {
        entry.state = kDocked;
        if (code >= kTop && code <= kBottom)
            entry.side = code;
    }
    // A count of 1 records a pane on its own, 2 or more a shared group; 0 tells nothing and leaves
    // the old value.
    const int groupCount = pane.GetGroupCount();
    if (groupCount > 0)
        entry.attached = groupCount > 1;
}

int QDockingManager::OnDockingNotify(int kind, PaneEvent& event)
{
    // Only notifications of kind 4 that name a pane are handled. The answer is 1 for a closed pane
    // and 0 otherwise; a refusal travels back in event.cancel.
    if (kind != 4 || event.pane == nullptr)
        return 0;
    Pane& pane = *event.pane;
    QBaseWindow* window = pane.GetWindow();
    const auto notify = [&pane] { TellWindow(pane); };
    // Changes the state alone, so hiding and pinning back keep the remembered side and grouping.
    const auto setState = [&](int state)
    {
        const int paneKind = KindOf(pane);
        if (IsKindInTable(paneKind))
            m_table[paneKind].state = state;
    };
    switch (event.action)
    {
    case 1: // floated
        // A repeated event for a pane already marked as floated neither records nor tells the
        // window again.
        if (pane.floated)
            return 0;
        pane.expanded = false;
        pane.floated = true;
        RecordPaneState(pane, kFloat, event.target);
        notify();
        return 0;
    case 2: // closing
        // The window may veto. The rectangle is remembered only if the close goes ahead.
        event.cancel = window != nullptr && !window->CanClose();
        pane.wasAutoHidden = pane.IsAutoHidden();
        if (!event.cancel)
            pane.rememberedRect = pane.GetScreenRect();
        return 0;
    case 3: // closed
        if (window != nullptr)
            (void)window->Close(false);
        return 1;
    case 4: // docking
        // Attaching is not judged here, since the target's sort matters then; action 6 does that.
        if (event.side != kAttach && !CanPlacePane(pane, nullptr, event.side))
            event.cancel = true;
        return 0;
    case 5: // docked
    {
        pane.expanded = false;
        pane.floated = false;
        const int side = event.side == kAttach ? pane.GetSide() : event.side;
        RecordPaneState(pane, side, event.target);
        notify();
        return 0;
    }
    case 6: // attaching
        // Actions 6 and 7 work as a pair: the target accepted here is the one action 7 records, as
        // that step does not look at event.target. Clearing it first keeps a refused attach from
        // using an earlier target.
        m_attachTarget = nullptr;
        if (event.target != nullptr)
        {
            if (CanPlacePane(pane, event.target, kAttach))
                m_attachTarget = event.target;
            else
                event.cancel = true;
        }
        return 0;
    case 7: // attached
        if (m_attachTarget != nullptr)
        {
            RecordPaneState(pane, kNoSide, m_attachTarget);
            notify();
        }
        return 0;
    case 9: // pinned back
        setState(kDocked);
        notify();
        return 0;
    case 11: // slid in
        pane.expanded = false;
        pane.floated = false;
        notify();
        return 0;
    case 13: // slid out
        pane.expanded = true;
        pane.floated = false;
        notify();
        return 0;
    case 19: // auto-hidden
        setState(kAutoHidden);
        notify();
        return 0;
    default:
        return 0;
    }
}

void QDockingManager::FloatPaneAt(Pane& pane, const QRect& rect)
{
    if (m_layer == nullptr)
        return;
    QRect at = rect;
    const QRect& remembered = pane.rememberedRect;
    // A pane alone in its group gets its remembered size at the new position; a group, or an
    // inverted remembered rectangle, keeps the given one. For example, rect (100, 50)-(400, 250)
    // with remembered (10, 10)-(210, 310) gives 200 by 300, so (100, 50)-(300, 350).
    if (pane.GetGroupCount() == 1 && remembered.right >= remembered.left &&
        remembered.bottom >= remembered.top)
    {
        at.right = at.left + (remembered.right - remembered.left);
        at.bottom = at.top + (remembered.bottom - remembered.top);
    }
    m_layer->FloatPane(pane, at);
}

bool QDockingManager::Pane::IsLocked()
{
    // Only the move possible from the present state counts: docking for a floating pane, floating
    // for a docked one. A pane that can still be closed is not locked.
    const bool cannotMove =
        IsFloating() ? (m_options & kCannotDock) != 0 : (m_options & kCannotFloat) != 0;
    return cannotMove && !CanClose();
}

void QDockingManager::SetPaneFlags(Pane& pane, int flags)
{
    // Replaces all the options rather than adding to them. Bits 2 and 4 have the same effect, so
    // flags 5 gives kCannotClose and kCannotFloat, and flags 9 gives kCannotClose and hides the
    // size buttons.
    pane.m_options = ((flags & 1) != 0 ? Pane::kCannotClose : 0) |
                     ((flags & 6) != 0 ? Pane::kCannotFloat : 0);
    pane.noSizeButtons = (flags & 8) != 0;
}

int QDockingManager::ShowPaneMenu(bool noCloseAll, Pane* pane, const QPoint& point)
{
    // -1 means that no menu was shown; otherwise the answer is what the menu returned.
    if (pane == nullptr || !pane->IsOpen() || pane->IsLocked() || m_layer == nullptr)
        return -1;
    constexpr int kUndock = 1;
    constexpr int kCloseAll = 2;
    constexpr int kDock = 3;
    Menu menu;
    const bool floating = pane->IsFloating();
    if (floating && (pane->GetOptions() & Pane::kCannotDock) == 0)
        menu.AddItem(kDock, NStr("Dock"));
    if (!floating && (pane->GetOptions() & Pane::kCannotFloat) == 0)
        menu.AddItem(kUndock, NStr("Undock"));
    if (!noCloseAll && pane->CanClose())
        menu.AddItem(kCloseAll, NStr("Close All"));
    PopUpMenu popUp(menu);
    const int chosen = popUp.Track(point);
    switch (chosen)
    {
    case kUndock:
        m_layer->FloatGroup(*pane);
        break;
    case kDock:
        m_layer->Redock(*pane);
        break;
    case kCloseAll:
    {
        NDynamicArray<Pane*> group;
        (void)pane->GetGroup(group);
        // A pane that reports no group is closed as a group of one.
        if (group.GetCount() == 0 && !group.Add(pane))
            throw std::bad_alloc();
        CloseAllPanes(group);
        break;
    }
    default:
        break;
    }
    return chosen;
}

void QDockingManager::CloseAllPanes(const NDynamicArray<Pane*>& panes)
{
    // The list may name panes that a closed window takes with it: copied first.
    const NDynamicArray<Pane*> list = panes;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        Pane* pane = list[i];
        if (!pane->CanClose() || pane->GetWindow() == nullptr)
            continue;
        // Sends the same closing and closed events as a pane closed singly, so the veto and the
        // remembered rectangle work alike. A window that refuses stays open, and the loop goes on
        // to the next pane.
        PaneEvent closing;
        closing.action = 2;
        closing.pane = pane;
        (void)OnDockingNotify(4, closing);
        if (closing.cancel)
            continue;
        PaneEvent closed;
        closed.action = 3;
        closed.pane = pane;
        (void)OnDockingNotify(4, closed);
    }
}

bool QDockingManager::GetCaptionButtonState(Pane& pane, int button)
{
    const bool floatingOrHidden = pane.IsFloating() || pane.IsAutoHidden();
    // Collapsed means hidden with only its tab left. Such a pane can be restored but not
    // minimised; a plainly docked one offers neither, only maximise.
    const bool collapsed = pane.IsAutoHidden() && !pane.IsSlidOut();
    switch (button)
    {
    case kMenuButton:
        return !pane.IsLocked();
    case kMinimizeButton:
        return !pane.noSizeButtons && floatingOrHidden && !collapsed;
    case kMaximizeButton:
        return !pane.noSizeButtons && !pane.IsMaximized();
    case kRestoreButton:
        return !pane.noSizeButtons && floatingOrHidden && (pane.IsMaximized() || collapsed);
    default:
        return false;
    }
}

bool QDockingManager::OnCaptionButton(Pane& pane, int button)
{
    if (m_layer == nullptr)
        return false;
    switch (button)
    {
    case kMinimizeButton:
        // Redock goes first so that a floating pane is back in the dock when auto-hide is toggled.
        m_layer->Redock(pane);
        m_layer->ToggleAutoHide(pane);
        return true;
    case kMaximizeButton:
        SetPaneMaximized(pane, true);
        return true;
    case kRestoreButton:
        SetPaneMaximized(pane, false);
        return true;
    default:
        return false;
    }
}

void QDockingManager::SetPaneMaximized(Pane& pane, bool maximize)
{
    if (m_layer == nullptr)
        return;
    MaximizePane(pane, maximize);
    TellWindow(pane);
}

void QDockingManager::MaximizePane(Pane& pane, bool maximize)
{
    if (pane.IsFloating())
    {
        m_layer->SetMaximized(pane, maximize);
        return;
    }
    // A docked pane cannot be maximised in place: it is made auto-hidden, slid out and then
    // enlarged. The flag records that it came from the docked state.
    if (!pane.IsAutoHidden())
    {
        m_layer->ToggleAutoHide(pane);
        m_layer->SlideOut(pane);
        if (maximize)
            pane.maximizedFromDocked = true;
    }
    m_layer->SetMaximized(pane, maximize);
    // Only a pane hidden for the sake of maximising is pinned back; one that the user had
    // auto-hidden stays so. Clearing the flag makes the toggle happen once.
    if (!maximize && pane.maximizedFromDocked)
    {
        pane.maximizedFromDocked = false;
        m_layer->ToggleAutoHide(pane);
    }
}

void QDockingManager::TellWindow(Pane& pane)
{
    if (QBaseWindow* window = pane.GetWindow())
        window->OnDockingStateChanged();
    // The first call may have undocked the window.
    if (QBaseWindow* window = pane.GetWindow())
        window->OnPaneStateChanged();
}

QDockingManager::Pane* QDockingManager::PaneOf(const QBaseWindow& window)
{
    return dynamic_cast<Pane*>(window.GetDockingPane());
}

bool QDockingManager::IsPaneExpanded(Pane& pane)
{
    // Expanded means maximised for a floating pane and slid out for an auto-hidden one; a plainly
    // docked pane is never expanded.
    if (pane.IsFloating())
        return pane.IsMaximized();
    return pane.IsAutoHidden() && pane.IsSlidOut();
}

bool QDockingManager::IsPaneExpanded(const QBaseWindow& window)
{
    Pane* pane = PaneOf(window);
    return pane != nullptr && IsPaneExpanded(*pane);
}

void QDockingManager::SetPaneExpanded(Pane& pane, bool expand)
{
    if (m_layer == nullptr)
        return;
    if (pane.IsFloating())
        m_layer->SetMaximized(pane, expand);
    else if (!pane.IsAutoHidden())
    {
        // Collapsing a pane that is simply docked changes nothing, though its window is still told
        // below.
        if (expand)
            MaximizePane(pane, true);
    }
    else if (expand)
        m_layer->SlideOut(pane);
    else if (pane.maximizedFromDocked)
        MaximizePane(pane, false);
    else
        m_layer->SlideIn(pane);
    TellWindow(pane);
}

void QDockingManager::SetPaneExpanded(QBaseWindow& window, bool expand)
{
    if (Pane* pane = PaneOf(window))
        SetPaneExpanded(*pane, expand);
}

void QDockingManager::SetPaneOptions(QBaseWindow& window, int options)
{
    // The options live in the pane: without one they are dropped, not kept for a later docking.
    if (Pane* pane = PaneOf(window))
        SetPaneFlags(*pane, options);
}
