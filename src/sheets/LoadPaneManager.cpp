/*
 * Collects MS-Runs to show and then opens them in a sheet in one go. The Add methods wrap a file,
 * an id, a leaf or a class member in an entry of the owned queue, and LoadAll hands each entry to
 * the loader for its kind. m_panes gathers the panes that stand for the queue, including file
 * panes that were open before, while the local list of new panes decides which ones get the
 * follow-up work. Some failures leave the queue filled until Clear or the destructor frees it.
 */
#include "sheets/LoadPaneManager.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NHashString.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/GelPtr.h"
#include "project/NPopulationLeaf.h"
#include "sheets/GelStackPane.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsManager.h"
#include "ui/ShowProgress.h"

LoadPaneManager::LoadParam::LoadParam(NPopulationLeaf* owner) : id(owner->GetDataID()), leaf(owner)
{
}

// leaf is set here as well, so LoadAll has to test classGel to tell this entry from a plain leaf.
LoadPaneManager::LoadParam::LoadParam(NClass::ClassGel* member)
    : id(member->GetLeaf()->GetDataID()), leaf(member->GetLeaf()), classGel(member)
{
}

LoadPaneManager::~LoadPaneManager()
{
    Clear();
}

// Takes ownership of entry, also on failure: when the queue cannot grow, the entry is deleted
// before the exception leaves.
void LoadPaneManager::Queue(LoadParam* entry, const NBaseString& stackName,
                            const NBaseString& paneTitle)
{
    entry->stackName = stackName;
    entry->paneTitle = paneTitle;
    if (!m_queue.Add(entry))
    {
        delete entry;
        throw QMemoryException();
    }
}

void LoadPaneManager::AddFile(const NFilePath& path, const NBaseString& stackName,
                              const NBaseString& paneTitle)
{
    Queue(new LoadParam(path), stackName, paneTitle);
}

void LoadPaneManager::AddGelID(const GelID& id, const NBaseString& stackName,
                               const NBaseString& paneTitle)
{
    auto* entry = new LoadParam(NFilePath());
    // An id whose entry number is 1 or more is used as it stands at load time, without registering
    // the path.
    entry->id = id;
    Queue(entry, stackName, paneTitle);
}

void LoadPaneManager::AddLeaf(NPopulationLeaf* leaf)
{
    // Both names stay empty: the stack's name is found at load time from the leaf's place in its
    // tree, and an empty pane title keeps the pane's own name.
    Queue(new LoadParam(leaf), NStr(""), NStr(""));
}

void LoadPaneManager::AddClassGel(NClass::ClassGel* member)
{
    Queue(new LoadParam(member), NStr(""), NStr(""));
}

void LoadPaneManager::AddFileGroups(const std::vector<FileGroup>& groups)
{
    // Files of one group share its name as stack name, which brings them together in one stack.
    for (const FileGroup& group : groups)
        for (const NFilePath& path : group.paths)
            AddFile(path, group.name, NStr(""));
}

// Deletes the entries but only forgets the panes, which are not owned here.
void LoadPaneManager::Clear()
{
    for (int i = m_queue.GetCount() - 1; i >= 0; --i)
        delete m_queue[i];
    m_queue.RemoveLast(m_queue.GetCount());
    m_panes.RemoveLast(m_panes.GetCount());
}

void LoadPaneManager::TakeNewPane(GelPane& pane, const LoadParam& entry,
                                  NDynamicArray<GelPane*>& made)
{
    if (!entry.paneTitle.IsEmpty())
    {
        pane.SetName(entry.paneTitle);
        pane.UpdateTitle();
    }
    // m_panes also takes reused panes, made only new ones; a pane entered only in the first would
    // miss the display defaults and the constraints check.
    if (!m_panes.Add(&pane) || !made.Add(&pane))
        throw QMemoryException();
}

// Panes that already show the file are reused instead of opening it twice. When the entry names a
// stack, only panes in that stack count, so a file shown elsewhere still gets a pane in the named
// one.
bool LoadPaneManager::LoadFileEntry(Sheet& sheet, LoadParam& entry,
                                    NDynamicArray<GelPane*>& made)
{
    NDynamicArray<GelPane*> shown;
    sheet.FindPanesOfFile(entry.path, shown);
    bool counted = false;
    for (int i = shown.GetCount() - 1; i >= 0; --i)
    {
        GelPane* pane = shown[i];
        GelStackPane* stack = SheetPaneHost::StackOf(*pane);
        if (!entry.stackName.IsEmpty() &&
            (stack == nullptr || !NHashString(stack->GetTitle()).IsEqual(NHashString(entry.stackName))))
            continue;
        if (!m_panes.Add(pane))
            throw QMemoryException();
        counted = true;
    }
    if (counted)
        return true;
    if (entry.id.GetEntry() < 1)
        (void)entry.id.Register(entry.path);
    Ptr<Gel> gel;
    if (!OpenGel(entry.id, gel))
        return false;
    GelPane* pane = sheet.AddPane(*gel, entry.stackName, 0);
    if (pane == nullptr)
        return false;
    TakeNewPane(*pane, entry, made);
    return true;
}

bool LoadPaneManager::LoadClassEntry(Sheet& sheet, LoadParam& entry, NDynamicArray<GelPane*>& made)
{
    // The entry goes into the stack of the nearest class of its member that the sheet shows;
    // a sheet that shows none of them cannot take it.
    auto* analysis =
        static_cast<AnalysisSetSheet*>(sheet.RuntimeCast(AnalysisSetSheet::s_runtimeInfo));
    NClass* shown =
        analysis != nullptr ? analysis->FindShownClass(entry.classGel->GetOwner()) : nullptr;
    // Tested before the MS-Run is opened, so that nothing is loaded for a sheet that cannot show
    // it. A sheet of another kind ends here too, as its cast gives null.
    if (shown == nullptr)
        return false;
    Ptr<Gel> gel;
    if (!NPopulationLeaf::OpenGel(*entry.leaf, gel))
        return false;
    // Each entry gets a pane of its own, also a member of two classes under the shown one.
    GelPane* pane = sheet.AddPane(*gel, shown->GetName(), shown->GetColour(analysis).ToRGB());
    if (pane == nullptr)
        return false;
    TakeNewPane(*pane, entry, made);
    return true;
}

// The stack takes the name and colour of the leaf's parent. A fusion leaf uses the node one level
// higher, if there is one.
bool LoadPaneManager::LoadLeafEntry(Sheet& sheet, LoadParam& entry,
                                    NDynamicArray<GelPane*>& made, bool& allOpened)
{
    NPopulation* node = entry.leaf->GetParent();
    if (entry.leaf->IsFusionLeaf() && node != nullptr && node->GetParent() != nullptr)
        node = node->GetParent();
    Ptr<Gel> gel;
    if (!NPopulationLeaf::OpenGel(*entry.leaf, gel))
    {
        // A fusion that cannot be opened is told at the end; the load goes on.
        if (!entry.leaf->IsFusionLeaf())
            return false;
        allOpened = false;
        // True keeps LoadAll going; allOpened carries the failure to the message at the end.
        return true;
    }
    const NString name = node != nullptr ? node->GetName() : NString();
    const std::uint32_t colour = node != nullptr ? node->GetDisplayColour().ToRGB() : 0;
    GelPane* pane = sheet.AddPane(*gel, name, colour);
    if (pane == nullptr)
        return false;
    TakeNewPane(*pane, entry, made);
    return true;
}

namespace
{
// Kept in a function so that it exists before its first use, whichever source file installs the
// check.
LoadPaneManager::ConstraintsCheck& Check()
{
    static LoadPaneManager::ConstraintsCheck check = nullptr;
    return check;
}
} // namespace

LoadPaneManager::ConstraintsCheck LoadPaneManager::InstallConstraintsCheck(ConstraintsCheck check)
{
    const ConstraintsCheck previous = Check();
    Check() = check;
    return previous;
}

// Opens the queue in order, then empties it and finishes the new panes together. False means an
// empty queue, a failed entry or no pane at all after failed fusions. A stop by Escape is not a
// failure: the panes made so far are finished and the entries not reached are dropped.
bool LoadPaneManager::LoadAll(Sheet& sheet, bool allowEscape, bool redraw)
{
    m_panes.RemoveLast(m_panes.GetCount());
    if (!m_panes.SetCapacity(m_queue.GetCount(), false))
        throw QMemoryException();
    if (m_queue.GetCount() == 0)
        return false;
    ShowProgress progress(NStr("Load MS-Runs"), NStr("Loading MS-Runs. Please wait..."),
                          m_queue.GetCount(), allowEscape, 0.1, true, false, -1,
                          ShowProgress::kStatusBar);
    bool allOpened = true;
    NDynamicArray<GelPane*> made;
    if (!made.SetCapacity(m_queue.GetCount(), false))
        throw QMemoryException();
    for (int i = 0; i < m_queue.GetCount(); ++i)
    {
        LoadParam& entry = *m_queue[i];
        bool loaded = false;
        if (entry.leaf == nullptr)
            loaded = LoadFileEntry(sheet, entry, made);
        else if (entry.classGel != nullptr)
            loaded = LoadClassEntry(sheet, entry, made);
        else
            loaded = LoadLeafEntry(sheet, entry, made, allOpened);
        progress.Step();
        // Looked at before the entry's result, so that Escape pressed during an entry that failed
        // still ends the load normally.
        if (allowEscape && progress.EscapePressed())
            break;
        // Leaves at once with the queue intact; panes already added stay in the sheet without the
        // steps below.
        if (!loaded)
            return false;
    }
    progress.End();
    if (!allOpened)
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Open"), NStr("Open uncompleted"),
                    NStr("Some or all images have not been opened successfully."), -1);
        // With at least one pane the load counts as done despite the message.
        if (m_panes.GetCount() == 0)
        {
            Clear();
            return false;
        }
    }
    for (int i = m_queue.GetCount() - 1; i >= 0; --i)
        delete m_queue[i];
    // The entries are gone from here on, but m_panes keeps its content until the next load or
    // Clear.
    m_queue.RemoveLast(m_queue.GetCount());

    // The frames are read later by the refresh thread.
    for (int i = made.GetCount() - 1; i >= 0; --i)
        made[i]->ExtractWholeImage(false);
    if (ConstraintsCheck check = Check())
    {
        // Only MS-Runs of new panes are checked; reused ones are left out.
        std::vector<Gel*> gels;
        for (int i = 0; i < made.GetCount(); ++i)
            gels.push_back(&made[i]->GetGel());
        check(gels, true);
    }
    // The overlays' display state of the current sheet: peak shape and visibility, annotations
    // and their categories.
    ApplyDisplayDefaultsToPanes(made);
    sheet.UpdateDualColorCodes(false);
    sheet.ApplyBlinkAlpha();
    // Comes last, so that the panes are drawn with the colours and display state set above.
    if (redraw)
        for (int i = 0; i < made.GetCount(); ++i)
            made[i]->InvalidateRect(made[i]->GetRectIn(made[i]), true);
    return true;
}
