/*
 * Runs one sheet of the workspace: a grid of stacks whose panes show MS-Runs, plus the report
 * windows attached to the sheet. Pane lists are gathered afresh from the grid, so the order of
 * stacks in the grid decides the order of panes. Changes are marked on channels and delivered
 * together by one delayed callback, which settles the current objects first, then informs the
 * reports, then the listeners. Alignment and dual colours relate the panes to one reference pane
 * and are applied again when it changes. Closing asks and saves before it deletes anything, and
 * deletes the sheet itself when all its panes go.
 */
#include "sheets/Sheet.h"

#include "project/MatchSet.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/NTime.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/GelObjectsHost.h"
#include "msrun/SelectableAnnotation.h"
#include "prefs/NUserPreferences.h"
#include "project/DetectPeaksWindow.h"
#include "project/NPopulationLeaf.h"
#include "project/SelectionPresenter.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetsManager.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetReport.h"
#include "sheets/WorkspaceView.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/ShowProgress.h"
#include "ui/QDockingManager_HiddenDockingState.h"
#include "view/GlobalColorTable.h"
#include "view/NGridPane.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace
{
// Not owned here. While it is null the readers below fall back to the defaults, so a sheet can be
// made before any preferences are set.
NUserPreferences* s_preferences = nullptr; // user-interface thread only
Sheet::MassStepRefresh s_massStepRefresh = nullptr; // user-interface thread only

/// The modifier keys with which an action covers all panes of the sheet: Shift, Ctrl.
constexpr int kAllPanesKeys = 1 | 2;

NLCMSPreferences DefaultLCMS()
{
    return NLCMSPreferences();
}

/// The preferred display mass step; the default where the preference holds none above 0, as
/// the sheet's own setter refuses such a step.
double PreferredDisplayMassStep()
{
    const double step = s_preferences != nullptr ? s_preferences->lcms.displayMassStep : 0.0;
    return step > 0.0 && std::isfinite(step) ? step : DefaultLCMS().displayMassStep;
}

bool AxisInverted()
{
    return s_preferences != nullptr ? s_preferences->lcms.axisInverted
                                     : DefaultLCMS().axisInverted;
}

int DualColorPair()
{
    // The preference's default pair is "Red + Cyan".
    return s_preferences != nullptr ? s_preferences->dualColor : 1;
}

/// Appends the MS-Run of each pane, in pane order, each once.
void CollectDistinctGels(const NDynamicArray<GelPane*>& panes, NDynamicArray<Gel*>& out)
{
    for (int i = 0; i < panes.GetCount(); ++i)
        (void)out.AddUnique(&panes[i]->GetGel());
}

// Fits the callback that MakeUniqueSheetTitle expects; data is the manager SetName passes on. A
// null manager gives 0, which adds no number to the title.
int NextNumberOfManager(const NBaseString& base, void* data)
{
    const auto* manager = static_cast<const SheetsManager*>(data);
    return manager != nullptr ? manager->NextSheetNumber(base) : 0;
}

/// The text of a path for messages.
/// The details of the questions about an MS-Run whose file changed: its path, then question.
NString FileDetails(const Gel& gel, const char* question)
{
    NString text;
    text.AssignConcat(NStr("The MS-Run has changes that are not saved:\n '"),
                      gel.GetId().GetPath().GetString(), NStr("'\n"), NStr(question));
    return text;
}
} // namespace

// Splits a trailing number in parentheses off the name and takes the larger of that number and the
// next one free for the base. "Gel(3)" has the base "Gel"; where nextNumber gives 5 the title
// becomes "Gel(5)", where it gives 2 it stays "Gel(3)". A plain "Gel" with next number 0 keeps its
// title without a suffix.
SheetTitle MakeUniqueSheetTitle(const NBaseString& name,
                                int (*nextNumber)(const NBaseString& base, void* data), void* data)
{
    SheetTitle out;
    out.title.Assign(name);
    out.base.Assign(name);
    int parsed = 0;
    const int length = name.GetLength();
    int open = -1;
    int close = -1;
    (void)name.FindChar('(', open, TRange<int>::All(), true);
    (void)name.FindChar(')', close, TRange<int>::All(), true);
    // The closing parenthesis has to be the very last character and the opening one has to come
    // before it, so "Gel(3) old" is taken whole as the base.
    if (length > 0 && name[length - 1] == ')' && close == length - 1 && open >= 0 && open < close)
    {
        int value = 0;
        // Text in the parentheses that does not read as a number, as in "Gel(new)", leaves the
        // parentheses in the base.
        if (name.ToInt(open + 1, value))
        {
            parsed = value;
            // The range includes both its ends: for "Gel(3)" open is 3, and 0 to 2 gives "Gel".
            out.base.AssignRange(name, TRange<int>(0, open - 1));
            out.title.Assign(out.base);
        }
    }
    const int next = nextNumber(out.base, data);
    out.number = std::max(parsed, next);
    if (out.number > 0)
    {
        const std::string number = std::to_string(out.number);
        out.title.AssignConcat(out.base, NStr("("), NStr(number.c_str()), NStr(")"));
    }
    return out;
}

// Compares the file's write time with the one the MS-Run holds. The test is for equality, so an
// older file put in place of the one that was read counts as changed too.
DiskState GetDiskState(const Gel& gel)
{
    const NFilePath& path = gel.GetId().GetPath();
    if (!path.Exists())
        return DiskState::Deleted;
    // Starts as null, so a time that could not be read does not leave an arbitrary value to
    // compare.
    NTime written = NTime::MakeNull();
    path.GetLastWriteTime(written);
    return written == gel.GetFileTime() ? DiskState::Unchanged : DiskState::Changed;
}

/// The transparent blink: a delayed callback that reschedules itself and advances the phase
/// by the time elapsed since its last tick.
class Sheet::BlinkPaneThread
{
public:
    // Aims at one phase step per tick. Where that would tick faster than the minimum interval, it
    // ticks at the minimum and each tick covers several phases. As an example, a period of 2.55 s
    // gives 0.01 s a step; with a minimum of 0.04 s the step becomes 0.04 * 255 / 2.55 = 4.
    BlinkPaneThread(Sheet& sheet, double period) : m_sheet(sheet)
    {
        m_lastTick = QClock::GetNow();
        m_interval = period / 255.0;
        if (!(m_interval > kMinBlinkInterval))
        {
            m_interval = kMinBlinkInterval;
            m_step = std::max(1, int(std::lround(kMinBlinkInterval * 255.0 / period)));
        }
        QDelayedCallbackManager::Get().Schedule(m_interval, &OnTick, this);
        m_lastTick = QClock::GetNow();
    }
    BlinkPaneThread(const BlinkPaneThread&) = delete;
    BlinkPaneThread& operator=(const BlinkPaneThread&) = delete;
    // The manager holds a bare pointer to this object, so the pending tick has to go before the
    // object does.
    ~BlinkPaneThread() { QDelayedCallbackManager::Get().RemoveAll(this); }

    [[nodiscard]] int GetPhase() const { return m_phase; }

private:
    static void OnTick(void* data) { static_cast<BlinkPaneThread*>(data)->Tick(); }

    void Tick()
    {
        // Callbacks fire once, so each tick queues the next one first; the early return below
        // therefore does not stop the blinking.
        QDelayedCallbackManager::Get().Schedule(m_interval, &OnTick, this);
        const QClock::TimePoint now = QClock::GetNow();
        const double elapsed = std::chrono::duration<double>(now - m_lastTick).count();
        // Goes by the time that really passed, so late ticks do not slow the blink: with interval
        // 0.04 s and step 4, a tick after 0.08 s advances 8 phases. A negative elapsed time counts
        // as 0.
        const long long advance = std::llround(std::max(elapsed, 0.0) * m_step / m_interval);
        // The sum is formed as long long and reduced before the cast, so a long pause cannot
        // overflow the phase.
        const int phase = int((m_phase + advance) % kBlinkCycle);
        m_lastTick = now;
        if (phase == m_phase)
            return;
        m_phase = phase;
        m_sheet.ApplyBlinkAlpha();
    }

    Sheet& m_sheet;
    int m_step = 1;
    int m_phase = 0;
    double m_interval = 0;
    QClock::TimePoint m_lastTick;
};

/// The selection of matched peaks in the other panes, queued after a change of peak selection.
class Sheet::GroupSelectionCB : public DelayedCallback
{
public:
    explicit GroupSelectionCB(Sheet& sheet) : m_sheet(sheet) {}

    void Run() override
    {
        // Only a sheet with a match table has matched peaks to select.
        if (m_sheet.GetMatchSet() == nullptr)
            return;
    }

private:
    Sheet& m_sheet;
};

const NRuntimeInfo Sheet::s_runtimeInfo("Sheet");

int Sheet::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Sheet::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Sheet::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// Stores the pointer without taking ownership, so the preferences must outlive their use here.
// Sheets copy the display mass step when they are made and do not take up a later change from
// here; axis direction and dual colour pair are read at each use.
void Sheet::SetUserPreferences(NUserPreferences* preferences)
{
    s_preferences = preferences;
}

NUserPreferences* Sheet::GetUserPreferences()
{
    return s_preferences;
}

// Appends without looking for an equal id, so the entries keep the order of the calls and may
// repeat.
void Sheet::StackData::AddGel(const GelID& id, const GlobalID& gelIdentifier,
                              const GlobalID& projectIdentifier)
{
    auto gel = std::make_unique<GelData>();
    gel->id = id;
    gel->gelIdentifier = gelIdentifier;
    gel->projectIdentifier = projectIdentifier;
    m_gels.push_back(std::move(gel));
}

// The stack grid becomes the sheet's content, and the destructor deletes it through GetContent.
// The mass step settings are copied from the preferences here and belong to this sheet from then
// on. The manager may be null.
Sheet::Sheet(SheetsManager* manager, const NBaseString& name, int kind)
    : NGridCell(0, true), m_kind(kind), m_manager(manager),
      m_stackGrid(new NGridPane(nullptr, nullptr)),
      m_displayMassStep(PreferredDisplayMassStep()),
      m_useDisplayMassStep(s_preferences != nullptr ? s_preferences->lcms.useDisplayMassStep
                                                    : DefaultLCMS().useDisplayMassStep),
      m_windows(*this)
{
    SheetPaneHost::Ensure();
    SetName(name);
    m_undoList = std::make_unique<NUndoList>(nullptr, nullptr);
    m_groupSelection = std::make_unique<GroupSelectionCB>(*this);
    // Callbacks are found by their data pointer, so anything still queued under this address is
    // dropped before the sheet starts scheduling its own.
    QDelayedCallbackManager::Get().RemoveAll(this);
    // Hiding the sheet's docked report windows keeps their tab groups for showing them again.
    m_windows.SetDockingState(std::make_unique<QDockingManager_HiddenDockingState>(
        QDockingManager::GetDockingManager()));
    m_stackGrid->SetSelectionRoot(true);
    SetContent(m_stackGrid);
    m_stackGrid->SetGridSize(0, 0);
}

// The order matters: the manager forgets the sheet first, queued callbacks and the blink stop
// next, the report windows go while the panes still exist, and the grid with its stacks goes last.
Sheet::~Sheet()
{
    if (m_manager != nullptr)
        m_manager->OnSheetDeleted(*this);
    QDelayedCallbackManager::Get().RemoveAll(this);
    m_blink.reset();
    m_groupSelection.reset();
    m_undoList.reset();
    // These name an MS-Run by pointer, so they are emptied before the panes are deleted.
    m_currentPeak = CurrentObject();
    m_currentAnnotation = CurrentObject();
    m_windows.DeleteAll();
    // The stacks, their cells and panes go with the content; the reference goes first so that
    // no stack chooses another one on the way.
    m_reference = nullptr;
    delete GetContent();
    m_stacks.RemoveLast(m_stacks.GetCount());
    // Repeated because deleting windows and panes can schedule callbacks for the sheet again after
    // the first removal.
    QDelayedCallbackManager::Get().RemoveAll(this);
    // The table reports' redraw a pane scheduled for the windows.
    QDelayedCallbackManager::Get().RemoveAll(&m_windows);
    std::fill(std::begin(m_pending), std::end(m_pending), false);
}

// The title shown and the stored base differ when a number is added; the base is kept apart so
// that the next sheet of that name can be numbered from it.
void Sheet::SetName(const NBaseString& name)
{
    // Without a manager no other sheet is open.
    const SheetTitle title = MakeUniqueSheetTitle(name, &NextNumberOfManager, m_manager);
    SetTexts(title.title, title.title, title.base, title.number);
}

bool Sheet::CanBeDeleted()
{
    return true;
}

// Fills out with the panes that agree to close. For part of the sheet one agreeing pane is enough:
// of 2 panes out of 3, one refusal still gives true with 1 pane in out. For the whole sheet all
// have to agree, and then the report windows are asked as well. An empty list gives true with an
// empty out.
bool Sheet::CanClose(const NDynamicArray<GelPane*>& panes, NDynamicArray<GelPane*>& out)
{
    out.RemoveLast(out.GetCount());
    DetectPeaksWindowFinder* finder = DetectPeaksWindowFinder::Get();
    if (finder != nullptr && finder->IsOpenFor(this))
    {
        ShowDetectingPeaksRefusal();
        return false;
    }
    if (panes.GetCount() == 0)
        return true;
    for (int i = 0; i < panes.GetCount(); ++i)
        if (panes[i]->CanClose())
            (void)out.Add(panes[i]);
    NDynamicArray<GelPane*> own;
    FilterOwnPanes(panes, own);
    NDynamicArray<GelPane*> all;
    GetAllPanes(all);
    if (own.GetCount() != all.GetCount())
        return out.GetCount() > 0;
    if (out.GetCount() != panes.GetCount())
        return false;
    return m_windows.CanCloseAll();
}

bool Sheet::CanLeaveFor(Sheet* /*other*/)
{
    if (!IsDetectPeaksWindowOpen())
        return true;
    ShowDetectingPeaksRefusal();
    return false;
}

// Returns whether closing may go on; save tells whether the file is to be written first. An
// unchanged file gives true and save true. Dropping the changes gives true with save false, and
// cancelling gives false.
bool Sheet::ConfirmOverwrite(Gel& gel, bool& save)
{
    save = true;
    const DiskState state = GetDiskState(gel);
    if (state == DiskState::Unchanged)
        return true;
    static const QuestionKey changedKey;
    static const QuestionKey deletedKey;
    NString text;
    if (state == DiskState::Changed)
    {
        text.AssignConcat(NStr("The file of the MS-Run '"), gel.GetName(),
                          NStr("' was changed on the disk"));
        // True stands for the first answer, keeping the version in memory; save is still true from
        // above, so the file is overwritten.
        const bool keep = AskQuestion(
            nullptr, changedKey, NStr("MS-Runs"), text,
            FileDetails(gel, "Keep the version in memory and write it over the file, or take "
                             "the version on the disk and drop the changes?"),
            NStr(""), false, NStr("Keep the version in memory"),
            NStr("Take the version on the disk"), true, true);
        if (keep)
            return true;
        // A false answer covers both the second button and a cancelled question, so the dialog
        // manager is asked which it was. Without this, cancelling would drop the changes.
        if (NPopUpDialogManager::Get().IsQuestionCancelled())
            return false;
        save = false;
        return true;
    }
    text.AssignConcat(NStr("The file of the MS-Run '"), gel.GetName(),
                      NStr("' was deleted from the disk"));
    const bool drop = AskQuestion(
        nullptr, deletedKey, NStr("MS-Runs"), text,
        FileDetails(gel, "Close it without saving the changes, or keep it open?"),
        NStr(""), false, NStr("Close without saving"), NStr("Keep it open"), true, true);
    // In neither answer is the file written again: either the changes are dropped or the MS-Run
    // stays open.
    save = false;
    return drop;
}

// Works from the last MS-Run to the first and stops at the first refusal or failed write. MS-Runs
// written before that stay saved; those not reached are untouched. Unmodified ones are passed over
// without a question.
bool Sheet::Save(const NDynamicArray<Gel*>& gels)
{
    QBusyState busy;
    for (int i = gels.GetCount() - 1; i >= 0; --i)
    {
        Gel& gel = *gels[i];
        if (!gel.IsModified())
            continue;
        bool save = true;
        if (!ConfirmOverwrite(gel, save))
            return false;
        if (save && !gel.Save(kSaveParts))
            return false;
    }
    return true;
}

bool Sheet::IsModified()
{
    NDynamicArray<Gel*> gels;
    GetAllGels(gels);
    for (int i = 0; i < gels.GetCount(); ++i)
        if (gels[i]->IsModified())
            return true;
    return false;
}

MatchSet* Sheet::GetMatchSet()
{
    return nullptr;
}

NPopulation* Sheet::GetPopulation()
{
    return nullptr;
}

// The reference colour goes to the pane whose leaf is the reference leaf of its direct parent. An
// MS-Run without a leaf or without a parent node gets the other colour.
QColor Sheet::GetPaneTagColor(const GelPane& pane)
{
    NPopulationLeaf* leaf = pane.GetGel().GetLeaf();
    NPopulation* node = leaf != nullptr ? leaf->GetParent() : nullptr;
    if (node != nullptr && node->GetReferenceLeaf() == leaf)
        return GlobalColorTable::Get(kReferenceTagColor);
    return QColor(0, 0, 0, 1);
}

// Hands back the callback installed before, so that the caller can restore it. Null switches the
// refresh off.
Sheet::MassStepRefresh Sheet::InstallMassStepRefresh(MassStepRefresh refresh)
{
    return std::exchange(s_massStepRefresh, refresh);
}

// Returns whether anything changed. Written as a negated comparison, the test refuses NaN as well
// as 0 and negative steps.
bool Sheet::SetDisplayMassStep(double step, bool active)
{
    // The display binning divides by the step.
    if (!(step > 0.0) || (step == m_displayMassStep && active == m_useDisplayMassStep))
        return false;
    const bool wasActive = m_useDisplayMassStep;
    m_displayMassStep = step;
    m_useDisplayMassStep = active;
    // A new step matters to the images only if it was in use before or is now. Changing it while
    // it stays switched off requests no frames but still schedules the refresh below.
    if (wasActive || active)
    {
        NDynamicArray<GelPane*> panes;
        GetAllPanes(panes);
        for (int i = 0; i < panes.GetCount(); ++i)
            if (panes[i]->GetGel().GetDataAccess() != nullptr)
                panes[i]->RequestFrame();
    }
    if (s_massStepRefresh != nullptr)
        QDelayedCallbackManager::Get().Schedule(0.0, s_massStepRefresh, nullptr);
    return true;
}

// Lists the stacks in the grid's present order, which can differ from m_stacks, where they stand
// in the order they were added. Cells of another class are left out.
void Sheet::GetStacks(NDynamicArray<GelStackPane*>& out) const
{
    out.RemoveLast(out.GetCount());
    for (int i = 0; i < m_stackGrid->GetCount(); ++i)
    {
        NGridCell* cell = m_stackGrid->GetCell(i);
        // RuntimeCast returns a void pointer, so the static_cast has to name the same class as the
        // runtime info passed in.
        auto* stack = static_cast<GelStackPane*>(cell->RuntimeCast(GelStackPane::s_runtimeInfo));
        if (stack != nullptr)
            (void)out.Add(stack);
    }
}

// Goes stack by stack in grid order and then by the panes of each stack. ResetReference relies on
// this order when it takes the first pane.
void Sheet::GetAllPanes(NDynamicArray<GelPane*>& out) const
{
    out.RemoveLast(out.GetCount());
    NDynamicArray<GelStackPane*> stacks;
    GetStacks(stacks);
    NDynamicArray<GelPane*> panes;
    for (int s = 0; s < stacks.GetCount(); ++s)
    {
        (void)stacks[s]->GetPanes(panes);
        (void)out.Append(panes);
    }
}

void Sheet::GetSelectedPanes(NDynamicArray<GelPane*>& out) const
{
    GetAllPanes(out);
    // Runs backwards because RemoveAt shifts the later entries down; the indices still to be
    // visited stay valid.
    for (int i = out.GetCount() - 1; i >= 0; --i)
        if (!out[i]->IsSelected())
            (void)out.RemoveAt(i);
}

void Sheet::GetAllGels(NDynamicArray<Gel*>& out) const
{
    out.RemoveLast(out.GetCount());
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    CollectDistinctGels(panes, out);
}

void Sheet::GetSelectedGels(NDynamicArray<Gel*>& out) const
{
    out.RemoveLast(out.GetCount());
    NDynamicArray<GelPane*> panes;
    GetSelectedPanes(panes);
    CollectDistinctGels(panes, out);
}

GelPane* Sheet::FindPaneOfGel(const Gel& gel) const
{
    NDynamicArray<GelPane*> panes;
    FindPanesOfGel(gel, panes);
    return panes.GetCount() > 0 ? panes[0] : nullptr;
}

// Compares addresses, so two Gel objects read from the same file count as different here;
// FindPanesOfFile goes by the path.
void Sheet::FindPanesOfGel(const Gel& gel, NDynamicArray<GelPane*>& out) const
{
    GetAllPanes(out);
    for (int i = out.GetCount() - 1; i >= 0; --i)
        if (&out[i]->GetGel() != &gel)
            (void)out.RemoveAt(i);
}

GelPane* Sheet::FindPaneOfFile(const NFilePath& path) const
{
    NDynamicArray<GelPane*> panes;
    FindPanesOfFile(path, panes);
    return panes.GetCount() > 0 ? panes[0] : nullptr;
}

void Sheet::FindPanesOfFile(const NFilePath& path, NDynamicArray<GelPane*>& out) const
{
    GetAllPanes(out);
    for (int i = out.GetCount() - 1; i >= 0; --i)
    {
        const NFilePath& own = out[i]->GetGel().GetId().GetPath();
        if (own.GetString().GetLength() != path.GetString().GetLength() ||
            !own.GetString().Matches(path.GetString(), false))
            (void)out.RemoveAt(i);
    }
}

// Compares pointers without following them and keeps the order of the given list, not that of the
// sheet.
void Sheet::FilterOwnPanes(const NDynamicArray<GelPane*>& panes,
                           NDynamicArray<GelPane*>& out) const
{
    NDynamicArray<GelPane*> all;
    GetAllPanes(all);
    out.RemoveLast(out.GetCount());
    for (int i = 0; i < panes.GetCount(); ++i)
        if (all.IndexOf(panes[i]) >= 0)
            (void)out.Add(panes[i]);
}

// An MS-Run can have panes in several sheets, so its own pane list is filtered by this sheet's.
// The result follows the order of gels.
void Sheet::CollectPanesOfGels(const NDynamicArray<Gel*>& gels,
                               NDynamicArray<GelPane*>& out) const
{
    NDynamicArray<GelPane*> all;
    GetAllPanes(all);
    out.RemoveLast(out.GetCount());
    for (int g = 0; g < gels.GetCount(); ++g)
    {
        const NDynamicArray<GelPane*>& panes = gels[g]->GetPanes();
        for (int i = 0; i < panes.GetCount(); ++i)
            if (all.IndexOf(panes[i]) >= 0)
                (void)out.Add(panes[i]);
    }
}

// Searches from the end, so of several stacks with a matching title the one added last is found.
GelStackPane* Sheet::FindStackByName(const NBaseString& name) const
{
    for (int i = m_stacks.GetCount() - 1; i >= 0; --i)
    {
        const NString& title = m_stacks[i]->GetTitle();
        if (title.GetLength() == name.GetLength() && title.Matches(name, false))
            return m_stacks[i];
    }
    return nullptr;
}

// The sheet's own list comes first. The match set's list follows only when the sheet has a match
// set and its matches are loaded.
void Sheet::GetUndoLists(NDynamicArray<NUndoList*>& out) const
{
    out.RemoveLast(out.GetCount());
    (void)out.Add(m_undoList.get());
    // The match-set records of a command undo with its peak records.
    // The sheet kinds answer GetMatchSet without changing the sheet.
    if (const MatchSet* set = const_cast<Sheet*>(this)->GetMatchSet())
        if (LoadedMatches* loaded = set->GetLoaded())
            (void)out.Add(&loaded->GetUndoList());
}

// One of the keys is enough: keys 2 or 3 give true, keys 4 gives false.
bool Sheet::ActsOnAllPanes(int keys)
{
    return (keys & kAllPanesKeys) != 0;
}

// A stack already bearing the name is returned as it is, and the colour given is then ignored. A
// new one is entered twice, in the grid for display and in m_stacks for lookup and original order;
// RemoveStack undoes the second entry.
GelStackPane& Sheet::AddStack(const NBaseString& name, std::uint32_t colour)
{
    GelStackPane* stack = FindStackByName(name);
    if (stack != nullptr)
        return *stack;
    stack = new GelStackPane(this, name, colour, GetNewStackLayout());
    m_stackGrid->AddCell(stack);
    (void)m_stacks.Add(stack);
    return *stack;
}

// Returns null, with the sheet unchanged, when the MS-Run makes no pane. Otherwise the pane goes
// into the stack of that name, which is made if needed.
GelPane* Sheet::AddPane(Gel& gel, const NBaseString& stackName, std::uint32_t colour)
{
    GelPane* pane = gel.CreatePane(this);
    if (pane == nullptr)
        return nullptr;
    GelStackPane* stack = FindStackByName(stackName);
    // Has to be read before AddStack puts a cell into the grid; afterwards the first stack could
    // no longer be told from later ones.
    const bool hadStacks = m_stackGrid->GetCount() > 0;
    const bool newStack = stack == nullptr;
    if (newStack)
        stack = &AddStack(stackName, colour);
    (void)stack->AddPane(*pane);
    const bool inverted = AxisInverted();
    // Only the first stack sets the grid's shape, so a grid size chosen since then survives
    // further panes.
    if (!hadStacks)
    {
        if (inverted)
            SetGridSize(0, 1);
        else
            SetGridSize(1, 0);
    }
    if (newStack)
    {
        if (inverted)
            stack->SetLayout(-1, 1);
        else
            stack->SetLayout(1, -1);
    }
    // A pane joining an aligned sheet is aligned at once, since SetAligned returns early while the
    // flag is already set.
    if (m_aligned && pane != m_reference)
        (void)pane->AlignImages(m_reference, false);
    RaiseChannel(kPanesChannel);
    return pane;
}

QPoint Sheet::GetGridSize() const
{
    return m_stackGrid->GetGridSize();
}

void Sheet::SetGridSize(int columns, int rows)
{
    m_stackGrid->SetGridSize(std::clamp(columns, GelStackPane::kMinLayoutCount,
                                        GelStackPane::kMaxLayoutCount),
                             std::clamp(rows, GelStackPane::kMinLayoutCount,
                                        GelStackPane::kMaxLayoutCount));
}

// Sends the present size through SetGridSize again, which brings both counts back into the
// permitted range.
void Sheet::ReapplyGridSize()
{
    const QPoint size = GetGridSize();
    SetGridSize(size.x, size.y);
}

QPoint Sheet::GetNewStackLayout() const
{
    return QPoint(-1, -1);
}

// Moves the stacks back to the order in which they were added. With stacks A, B, C and a grid
// showing C, A, B, the first pass takes A from 1 to 0, and the following passes settle B and C.
// Stacks that are not in the grid are passed over.
void Sheet::RestoreStackOrder()
{
    for (int i = 0; i < m_stacks.GetCount(); ++i)
    {
        const int from = m_stackGrid->IndexOf(m_stacks[i]);
        if (from >= 0 && from != i)
            (void)m_stackGrid->MoveCell(from, i, false);
    }
}

void Sheet::SelectAllPanes(bool selected)
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        panes[i]->SetSelected(selected);
}

void Sheet::SelectPanes(const NDynamicArray<GelPane*>& panes, bool exclusive)
{
    if (exclusive)
        SelectAllPanes(false);
    for (int i = 0; i < panes.GetCount(); ++i)
        panes[i]->SetSelected(true);
}

void Sheet::FitWholeImages(const NDynamicArray<GelPane*>& panes)
{
    for (int i = 0; i < panes.GetCount(); ++i)
        panes[i]->ExtractWholeImage(false);
}

// Aligns the other panes on the reference, or undoes it for all of them, then centres the others
// on the reference. On a sheet without panes only the flag changes, and AddPane then follows it
// for panes added later.
void Sheet::SetAligned(bool aligned)
{
    if (aligned == m_aligned)
        return;
    m_aligned = aligned;
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    if (panes.GetCount() == 0)
        return;
    NString message(NStr(aligned ? "Aligning" : "Unaligning"));
    message.Append(NStr(". Please wait..."));
    ShowProgress progress(NStr("Align Images"), message, panes.GetCount(), false, 0.1, true, false,
                          -1, ShowProgress::kStatusBar);
    for (int i = 0; i < panes.GetCount(); ++i)
    {
        GelPane* pane = panes[i];
        // While aligning, the reference itself takes the other branch: it is what the rest are
        // aligned on, so an alignment left from an earlier reference is removed.
        if (aligned && pane != m_reference)
            (void)pane->AlignImages(m_reference, false);
        else
            (void)pane->UnalignImages(false);
        // The panes' labels show whether they are aligned on the reference.
        pane->UpdateTitle();
        progress.Step();
    }
    if (m_reference != nullptr)
    {
        NDynamicArray<GelPaneMS*> others;
        for (GelPane* pane : panes)
            if (pane != m_reference)
                (void)others.Add(pane);
        m_reference->SynchronizeOnCenter(others);
    }
}

// Changes the reference and applies again what depends on it: alignment, dual colours and blink
// alpha. Null leaves the sheet without one.
void Sheet::SetReference(GelPane* pane)
{
    if (pane == m_reference)
        return;
    const bool wasAligned = m_aligned;
    if (wasAligned)
    {
        // The flag is cleared so that SetAligned(true) below does not return early and really
        // aligns the panes on the new reference.
        m_aligned = false;
        if (pane != nullptr)
            pane->RequestFrame();
    }
    m_reference = pane;
    if (wasAligned)
        SetAligned(true);
    RaiseChannel(kReferenceChannel);
    Invalidate();
    // Codes are set in any case, but pixmaps are redrawn only while dual colour is on; otherwise
    // the new codes do not show yet.
    UpdateDualColorCodes(m_dualColor);
    ApplyBlinkAlpha();
}

void Sheet::ResetReference()
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    SetReference(panes.GetCount() > 0 ? panes[0] : nullptr);
}

// The names stand in pane order, so the chosen index is also the pane's index. It is checked
// against the list before use, and false means that the reference stayed as it was.
bool Sheet::ChooseReference()
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    NStringArray names;
    for (int i = 0; i < panes.GetCount(); ++i)
        (void)names.Add(panes[i]->GetGel().GetName());
    int chosen = -1;
    if (!SelectionPresenter::Get().SelectOne(NStr("Set Reference"),
                                             NStr("Select a display reference"), names,
                                             panes.IndexOf(m_reference), chosen) ||
        chosen < 0 || chosen >= panes.GetCount())
        return false;
    SetReference(panes[chosen]);
    return true;
}

void Sheet::SetDualColor(bool on)
{
    if (on == m_dualColor)
        return;
    m_dualColor = on;
    UpdateDualColorCodes(true);
}

// Each pair of rows holds the same two codes swapped. Pair 1 gives the reference 2 and the others
// 5; pair 2 gives 5 and 2. A pair outside 1 to 6 gives 0.
int Sheet::DualColorCode(int pair, bool reference)
{
    static constexpr int kCodes[6][2] = {{2, 5}, {5, 2}, {3, 4}, {4, 3}, {1, 6}, {6, 1}};
    if (pair < 1 || pair > 6)
        return 0;
    return kCodes[pair - 1][reference ? 0 : 1];
}

void Sheet::UpdateDualColorCodes(bool redraw)
{
    QBusyState busy;
    const int pair = DualColorPair();
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (int i = 0; i < panes.GetCount(); ++i)
    {
        GelPane& pane = *panes[i];
        pane.SetDualColorKind(DualColorCode(pair, &pane == m_reference));
        if (redraw && pane.IsVisible())
        {
            (void)pane.RefreshPixmap();
            pane.UpdateTitle();
        }
    }
}

// An earlier blink is stopped before a new one starts, so two never run together. Switching off
// needs ApplyBlinkAlpha to bring the panes back to 255; switching on leaves the first change to
// the first tick.
void Sheet::SetTransparentBlink(bool on)
{
    if (on == m_transparentBlink)
        return;
    m_transparentBlink = on;
    m_blink.reset();
    if (on)
        m_blink = std::make_unique<BlinkPaneThread>(*this, kBlinkPeriod);
    else
        ApplyBlinkAlpha();
}

int Sheet::GetBlinkPhase() const
{
    return m_blink != nullptr ? m_blink->GetPhase() : 0;
}

void Sheet::ApplyBlinkAlpha()
{
    int alpha = 255;
    if (m_transparentBlink)
    {
        const int phase = GetBlinkPhase();
        // The alpha rises with the phase up to 255 and then falls: phase 100 gives 100, and so
        // does the phase 100 before the end of the cycle.
        alpha = phase <= 255 ? phase : kBlinkCycle - phase;
    }
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (int i = 0; i < panes.GetCount(); ++i)
    {
        GelPane& pane = *panes[i];
        // Skips panes that already have the value, which saves redrawing their cells.
        if (pane.GetBlinkAlpha() == alpha)
            continue;
        pane.SetBlinkAlpha(std::uint8_t(alpha));
        if (GelGridCell* cell = pane.GetGridCell())
            cell->Invalidate();
    }
}

void Sheet::SetOverlappedShape(int shape)
{
    if (shape == m_overlappedShape)
        return;
    m_overlappedShape = shape;
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    for (int i = 0; i < panes.GetCount(); ++i)
    {
        panes[i]->UpdateTitle();
        panes[i]->Invalidate();
    }
}

void Sheet::SetShowVectors(bool on)
{
    if (on == m_showVectors)
        return;
    m_showVectors = on;
    // The panes' match vectors come from the match table, which only match-set sheets have;
    // without one the panes hold none.
    Invalidate();
}

// Closes those of the given panes that belong here and agree, and takes them out of the caller's
// list. False means that no pane was deleted, though some MS-Runs may already be saved. True does
// not tell whether the sheet still exists: when all its panes close, it has deleted itself.
bool Sheet::ClosePanes(NDynamicArray<GelPane*>& panes)
{
    QBusyState busy;
    // Panes of other sheets in the list are not this sheet's to close.
    NDynamicArray<GelPane*> own;
    FilterOwnPanes(panes, own);
    NDynamicArray<GelPane*> closable;
    if (!CanClose(own, closable))
        return false;
    NDynamicArray<GelPane*> all;
    GetAllPanes(all);
    // Also true for a sheet without panes, where both counts are 0; closing an empty sheet
    // therefore deletes it.
    const bool deleteSheet = closable.GetCount() == all.GetCount();
    if (closable.GetCount() == 0 && !deleteSheet)
        return true;
    NDynamicArray<Gel*> gels;
    CollectDistinctGels(closable, gels);
    // Questions and writing come before the first deletion, so a cancelled question or failed
    // write leaves panes and windows in place.
    if (!Save(gels))
        return false;
    if (deleteSheet && !CanBeDeleted())
        return false;
    if (deleteSheet)
        m_windows.DeleteAll();
    // All panes leave the refresh before the first is deleted, so none is refreshed while the
    // others go.
    for (int i = 0; i < closable.GetCount(); ++i)
        closable[i]->ReleaseFromRefresh();
    const int referenceIndex = closable.IndexOf(m_reference);
    // Moved to the front because the loop below deletes from the back: the reference goes last,
    // after the panes that may be aligned on it. At index 0 it is already in place.
    if (referenceIndex > 0)
    {
        (void)closable.RemoveAt(referenceIndex);
        (void)closable.InsertAt(0, m_reference);
    }
    // A closed reference leaves the sheet without one: no stack chooses another.
    if (referenceIndex >= 0)
        m_reference = nullptr;
    for (int i = closable.GetCount() - 1; i >= 0; --i)
    {
        GelPane* pane = closable[i];
        // The caller's list is cleared of the pane before the deletion, so it does not keep a
        // dangling pointer; the inner loop also catches repeated entries.
        for (int j = panes.GetCount() - 1; j >= 0; --j)
            if (panes[j] == pane)
                (void)panes.RemoveAt(j);
        delete pane;
    }
    if (deleteSheet)
    {
        // Copied to a local because no member may be read once the sheet has deleted itself.
        SheetsManager* manager = m_manager;
        delete this;
        if (manager != nullptr)
            UpdateWorkspaceHighlights();
        return true;
    }
    // The current objects of MS-Runs no longer shown here are dropped before their runs go.
    NDynamicArray<Gel*> shown;
    GetAllGels(shown);
    const bool peakGone = m_currentPeak.gel != nullptr && shown.IndexOf(m_currentPeak.gel) < 0;
    const bool annotationGone =
        m_currentAnnotation.gel != nullptr && shown.IndexOf(m_currentAnnotation.gel) < 0;
    if (peakGone)
        m_currentPeak = CurrentObject();
    if (annotationGone)
        m_currentAnnotation = CurrentObject();
    if (peakGone || annotationGone)
        RaiseChannel(kCurrentObjectChannel);
    RaiseChannel(kPanesChannel);
    RequestCommandStateRefresh();
    return true;
}

// After true the caller must not use the sheet again unless it knows that the sheet still exists.
bool Sheet::Close()
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    return ClosePanes(panes);
}

bool Sheet::ClosePanesOfFile(const NFilePath& path)
{
    NDynamicArray<GelPane*> panes;
    FindPanesOfFile(path, panes);
    return ClosePanes(panes);
}

void Sheet::AttachWindow(QBaseWindow& window)
{
    // A window already attached here is neither registered twice nor refreshed again.
    if (window.GetContainer() == &m_windows)
        return;
    m_windows.Register(&window);
    if (auto* report = dynamic_cast<SheetReport*>(&window))
        report->RequestRefresh();
}

// Leads from a window's container back to its sheet. Null, or a container that is not a sheet's,
// gives null.
Sheet* Sheet::FromContainer(const QWindowContainer* container)
{
    const auto* windows = dynamic_cast<const Windows*>(container);
    return windows != nullptr ? &windows->GetSheet() : nullptr;
}

// Lists the reports from the end of the window list, so the last one in it is asked first in
// SyncCurrentObjectsFromReports.
void Sheet::GetReports(NDynamicArray<SheetReport*>& out) const
{
    out.SetCount(0);
    const NDynamicArray<QBaseWindow*>& windows = m_windows.GetWindows();
    for (int i = windows.GetCount() - 1; i >= 0; --i)
    {
        auto* report = dynamic_cast<SheetReport*>(windows[i]);
        if (report != nullptr && !out.Add(report))
            throw std::bad_alloc();
    }
}

// Put off to a later callback, so that a report that is closing has gone by the time the rest are
// asked. The destructor removes the request if the sheet goes first.
void Sheet::RequestCurrentObjectsFromReports()
{
    QDelayedCallbackManager::Get().Schedule(0, &OnReportClosedDue, this);
}

void Sheet::OnReportClosedDue(void* data)
{
    static_cast<Sheet*>(data)->SyncCurrentObjectsFromReports();
}

// The first report that has current objects decides and the rest are not asked. If none has any,
// the sheet keeps its own.
void Sheet::SyncCurrentObjectsFromReports()
{
    NDynamicArray<SheetReport*> reports;
    GetReports(reports);
    for (SheetReport* report : reports)
    {
        GelObjects objects;
        if (report->GetCurrentObjects(objects))
        {
            UpdateCurrentObjects(objects);
            return;
        }
    }
}

// Hands the sheet's selection, its current objects or both to the reports that are not suspended.
// Each set is gathered once and shared by all reports.
void Sheet::PropagateToReports(bool selection, bool currentObjects)
{
    NDynamicArray<SheetReport*> all;
    GetReports(all);
    NDynamicArray<SheetReport*> reports;
    long long items = 0;
    for (SheetReport* report : all)
    {
        if (report->IsSynchronizationSuspended())
            continue;
        if (!reports.Add(report))
            throw std::bad_alloc();
        items += report->GetItemCount();
    }
    if (reports.GetCount() == 0)
        return;
    std::optional<ShowProgress> progress;
    // Only a large total of items brings up the progress display. Its length counts one step per
    // report and kind: 3 reports with both kinds make 6 steps.
    if (items > kReportProgressItems)
        progress.emplace(NStr("Synchronize reports"), NStr("Synchronizing reports. Please wait..."),
                         reports.GetCount() * ((selection ? 1 : 0) + (currentObjects ? 1 : 0)),
                         false, 0.1, true, false, -1, ShowProgress::kStatusBar);
    if (selection)
    {
        GelObjects objects;
        GetImageSelection(objects);
        for (SheetReport* report : reports)
        {
            (void)report->FollowSheetSelection(objects);
            if (progress)
                progress->Step();
        }
    }
    if (currentObjects)
    {
        GelObjects objects;
        objects.AddCurrentObjectsOfSheet(*this);
        for (SheetReport* report : reports)
        {
            (void)report->FollowCurrentObjects(objects);
            if (progress)
                progress->Step();
        }
    }
}

void Sheet::NotifySelectionChanged()
{
    RaiseChannel(kSelectionChannel);
    RequestCommandStateRefresh();
}

void Sheet::PostGroupSelection()
{
    DelayedCallback::Post(m_groupSelection.get());
}

void Sheet::CancelGroupSelection()
{
    // Deleting a queued callback takes it out of the queue; a new one waits unqueued.
    m_groupSelection = std::make_unique<GroupSelectionCB>(*this);
}

// Gathers the selected peaks and annotations of all panes by MS-Run. The entry is requested before
// looking at what is selected, so an MS-Run without a selection is entered too; readers have to
// cope with empty entries.
void Sheet::GetImageSelection(GelObjects& out) const
{
    GelObjectsHost& host = GelObjectsHost::Get();
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    NDynamicArray<BaseSpot*> peaks;
    NDynamicArray<SelectableAnnotation*> annotations;
    for (GelPane* pane : panes)
    {
        host.GetSelectionOfPane(*pane, peaks, annotations);
        GelObjects::GelObject& entry = out.FindOrAddGel(pane->GetGel(), -1);
        for (BaseSpot* peak : peaks)
            (void)entry.AddObject(*peak, -1);
        for (SelectableAnnotation* annotation : annotations)
            (void)entry.AddAnnotation(*annotation, -1);
    }
}

// Takes the first peak and the first annotation found, each on its own, so they can come from
// different MS-Runs. If entry 0 has only an annotation and entry 1 has peaks 7 and 9, the
// annotation comes from entry 0 and peak 7 from entry 1. A kind that is missing is cleared.
void Sheet::UpdateCurrentObjects(const GelObjects& selection)
{
    CurrentObject peak;
    CurrentObject annotation;
    NDynamicArray<BaseSpot*> peaks;
    for (int i = 0; i < selection.GetCount(); ++i)
    {
        const GelObjects::GelObject& entry = selection.GetEntry(i);
        if (peak.gel == nullptr)
        {
            entry.GetPeaks(peaks, nullptr);
            if (peaks.GetCount() > 0)
                peak = CurrentObject{&entry.GetGel(), peaks[0]->GetId()};
        }
        if (annotation.gel == nullptr && !entry.GetAnnotations().empty())
            annotation = CurrentObject{&entry.GetGel(), entry.GetAnnotations()[0]->GetIndex()};
        if (peak.gel != nullptr && annotation.gel != nullptr)
            break;
    }
    // Without a real change nothing is raised, which keeps sheet and reports from setting each
    // other off again.
    if (peak == m_currentPeak && annotation == m_currentAnnotation)
        return;
    m_currentPeak = peak;
    m_currentAnnotation = annotation;
    RaiseChannel(kCurrentObjectChannel);
}

// Leaves the current objects alone while they share an entry with the image selection. Otherwise
// the first selected objects take their place, or none if nothing is selected.
void Sheet::SyncCurrentObjectsFromImages()
{
    GelObjects images;
    GetImageSelection(images);
    GelObjects current;
    current.AddCurrentObjectsOfSheet(*this);
    NDynamicArray<int> common;
    current.CollectCommonIndices(images, common);
    if (images.GetCount() > 0 && common.GetCount() > 0)
        return;
    UpdateCurrentObjects(images);
}

// An index out of range is brought to the nearest channel, so a reference can be returned in any
// case; RaiseChannel ignores such an index instead.
NModificationNotifier::Object& Sheet::GetNotifier(int channel)
{
    return m_notifiers[std::clamp(channel, 0, kChannelCount - 1)];
}

// Marks the channel and queues at most one callback. Raising the selection channel five times and
// the pane channel once before it runs leads to one Synchronize and one notification for each of
// the two.
void Sheet::RaiseChannel(int channel)
{
    if (channel < 0 || channel >= kChannelCount)
        return;
    m_pending[channel] = true;
    if (m_syncScheduled)
        return;
    m_syncScheduled = true;
    QDelayedCallbackManager::Get().Schedule(kSyncDelay, &OnSyncDue, this);
}

void Sheet::OnSyncDue(void* data)
{
    static_cast<Sheet*>(data)->Synchronize();
}

// Delivers everything pending: current objects, then reports, then listeners. It can also be
// called directly, ahead of the queued callback.
void Sheet::Synchronize()
{
    // Comes first because it can raise the current object channel itself; the flags read below
    // then include that change.
    SyncCurrentObjectsFromImages();
    m_syncScheduled = false;
    // Takes out a callback still waiting, whether queued earlier or by the line above, since its
    // work is done here.
    QDelayedCallbackManager::Get().Remove(&OnSyncDue, this);
    PropagateToReports(m_pending[kSelectionChannel], m_pending[kCurrentObjectChannel]);
    for (int channel = 0; channel < kChannelCount; ++channel)
    {
        if (!m_pending[channel])
            continue;
        // Cleared before the listeners are told: one that raises the same channel again then marks
        // it anew and gets another round, instead of having its mark wiped out.
        m_pending[channel] = false;
        m_notifiers[channel].NotifyKind(channel);
    }
}

int Sheet::GetReferenceKindCode() const
{
    switch (m_kind)
    {
    case kImagePoolSheet:
        return 1;
    case kMatchSetSheet:
        return 2;
    case kAnalysisSetSheet:
        return 3;
    default:
        return 0;
    }
}

// Passes the state on to the selectable views inside before the sheet takes it itself.
void Sheet::SetSelected(bool selected)
{
    NDynamicArray<NBaseView*> views;
    CollectSelectableViews(false, 0, views);
    for (int i = views.GetCount() - 1; i >= 0; --i)
        views[i]->SetSelected(selected);
    NGridCell::SetSelected(selected);
}

void Sheet::SetEnabled(bool enabled)
{
    m_stackGrid->SetSelectionMode(enabled ? NGridPane::kSelectExtended
                                          : NGridPane::kSelectMultiple);
}

// Only the manager's current sheet can be visible and selected; for the others both flags are
// masked out.
bool Sheet::UpdateFromParent()
{
    // A sheet without a manager is its own current sheet.
    if (m_manager == nullptr || m_manager->GetCurrentSheet() == this)
        return ComputeState(kVisible | kSelected);
    return ComputeState(0);
}

void Sheet::OnStateChanged(int previousState)
{
    NGridCell::OnStateChanged(previousState);
    // The exclusive or leaves the bits that differ, so changes of selection alone do not touch the
    // report windows.
    if (((previousState ^ GetState()) & kVisible) == 0)
        return;
    m_windows.ShowAll(IsVisible());
    if (IsVisible())
        QDelayedCallbackManager::Get().Schedule(0, &OnShownDue, this);
    RequestCommandStateRefresh();
}

void Sheet::OnShownDue(void* data)
{
    auto* sheet = static_cast<Sheet*>(data);
    // The sheet may have been hidden again between the scheduling and this call; frames are then
    // not needed.
    if (!sheet->IsVisible())
        return;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    for (int i = 0; i < panes.GetCount(); ++i)
        panes[i]->RequestFrame();
}

// Fits the stack grid into the sheet, inside the frame if there is one. A sheet smaller than its
// frame gives an empty rectangle, and the grid then gets size 0 by 0 instead of a negative one.
void Sheet::OnResized()
{
    QRect rect = GetRectIn(this);
    if (IsFramed())
        rect.Inset(kFrameWidth, kFrameWidth);
    m_stackGrid->MoveTo(QPoint(rect.left, rect.top));
    m_stackGrid->SetSize(rect.IsEmpty() ? QPoint(0, 0) : rect.GetSize());
}

bool Sheet::IsSelectable() const
{
    return true;
}

void Sheet::OnMoved(NBaseView* view)
{
    // The null test is needed because m_reference can be null as well, and two null pointers would
    // compare equal.
    if (view == nullptr || view != static_cast<NBaseView*>(m_reference))
        return;
    // Only these display modes draw other panes in relation to the reference, so in plain display
    // its move needs no redraw of the sheet.
    if (m_dualColor || m_transparentBlink || m_overlappedShape != -1)
        Invalidate();
}

bool Sheet::IsEmpty() const
{
    NDynamicArray<GelPane*> panes;
    GetAllPanes(panes);
    return panes.GetCount() == 0;
}

void Sheet::RemoveStack(GelStackPane& stack)
{
    (void)m_stacks.Remove(&stack);
}

void Sheet::RequestCommandStateRefresh()
{
    if (m_manager != nullptr)
        m_manager->RequestCommandStateRefresh();
}

ImagePoolSheet::ImagePoolSheet(SheetsManager* manager)
    : Sheet(manager, NStr(kName), kImagePoolSheet)
{
}

// Returns null for an unknown kind. The image pool sheet ignores the given name and uses its own.
Sheet* NewSheetOfKind(SheetsManager* manager, const NBaseString& name, int kind)
{
    switch (kind)
    {
    case Sheet::kRawDataSheet:
        return new RawDataSheet(manager, name);
    case Sheet::kMatchSetSheet:
        return new MatchSetSheet(manager, name);
    case Sheet::kAnalysisSetSheet:
        return new AnalysisSetSheet(manager, name);
    case Sheet::kImagePoolSheet:
        return new ImagePoolSheet(manager);
    default:
        return nullptr;
    }
}

// Turns each sheet's grid so that one of the given stacks shows, and changes the current sheet
// only if it holds none of them. Stacks without a sheet are skipped.
void ShowStacksInSheets(const NDynamicArray<GelStackPane*>& stacks)
{
    NDynamicArray<Sheet*> sheets;
    // Collected from the end, so sheets[0] belongs to the last stack. For stack A in sheet 1 and B
    // in sheet 2 the list is 2, 1, and sheet 2 comes to the front.
    for (int i = stacks.GetCount() - 1; i >= 0; --i)
    {
        Sheet* sheet = stacks[i]->GetSheet();
        if (sheet != nullptr)
            (void)sheets.AddUnique(sheet);
    }
    for (int s = 0; s < sheets.GetCount(); ++s)
    {
        NDynamicArray<int> indices;
        NGridPane& grid = sheets[s]->GetStackGrid();
        for (int i = 0; i < stacks.GetCount(); ++i)
            if (stacks[i]->GetSheet() == sheets[s])
                (void)indices.Add(grid.IndexOf(stacks[i]));
        RotateToShowOne(grid, indices);
    }
    // The sheet of the last given stack comes to the front unless one of them is current.
    if (sheets.GetCount() == 0)
        return;
    SheetsManager* manager = sheets[0]->GetManager();
    if (manager != nullptr && sheets.IndexOf(manager->GetCurrentSheet()) < 0)
        (void)manager->SetCurrentSheet(sheets[0]);
}

void ShowPaneInStack(GelPane& pane)
{
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(&pane);
    ShowPanesInStacks(panes);
}
