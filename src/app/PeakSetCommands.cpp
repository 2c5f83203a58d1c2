/*
 * Runs the commands on named peak sets and on the enabled state of peaks. Commands that need a
 * choice ask through PeakSetDialogs::Get first, so a cancelled dialog changes no peaks or sets. A
 * set is kept per gel under a shared name, which is why creating or deleting one visits the
 * sheet's gels in turn. Commands that change the enabled state or the selection record undo before
 * the change. InstallPeakSetExecutes ties the functions to their command numbers.
 */
#include "app/PeakSetCommands.h"

#include "annotation/CategoryName.h"
#include "app/CombineSpotsSetsDlg.h"
#include "app/CommandExecutes.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/PeakLists.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "project/EnabledPeaks.h"
#include "project/NPopulation.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetPeakSets.h"
#include "sheets/SheetPeaksUndo.h"
#include "sheets/SheetSelectionsUndo.h"
#include "ui/NDialogComboSelector.h"
#include "ui/NDialogSelector.h"
#include "ui/QResource.h"

#include <memory>

namespace
{
// These numbers are used in InstallPeakSetExecutes; a new command needs a constant here and a Set
// call there.
constexpr int kCreatePeakSet = 41036;
constexpr int kDeletePeakSet = 41037;
constexpr int kLoadEnabledPeaks = 41021;
constexpr int kSaveEnabledPeaks = 41022;
constexpr int kSetEnabledPeaks = 41023;
constexpr int kAddEnabledPeaks = 41017;
constexpr int kRemoveEnabledPeaks = 41018;
constexpr int kEnableAllPeaks = 41019;
constexpr int kSelectPeakSet = 41035;
constexpr int kCombinePeakSets = 41042;

const NStr kNewName("newName");

/// The program's dialogs.
class ProgramDialogs : public PeakSetDialogs
{
public:
    bool AskName(const NBaseString& title, const NBaseString& message, const NStringArray& names,
                 const NBaseString& proposed, NString& out) override
    {
        NDialogComboSelector dialog(title, message, names,
                                    QWindowResource(NDialogComboSelector::kResourceId));
        dialog.SetText(proposed);
        return dialog.RunAndGetText(out);
    }
    bool ChooseOne(const NBaseString& title, const NBaseString& message, const NStringArray& names,
                   int& out) override
    {
        NDialogSelector dialog(title, message, names, false, nullptr);
        return dialog.SelectOne(out, nullptr);
    }
    bool ChooseSeveral(const NBaseString& title, const NBaseString& message,
                       const NStringArray& names, std::vector<int>& out) override
    {
        // Cleared before the dialog runs, so a cancel leaves no rows from an earlier call.
        out.clear();
        NDialogSelector dialog(title, message, names, true, nullptr);
        NDynamicArray<int> rows;
        if (!dialog.SelectMany(rows))
            return false;
        out.assign(rows.begin(), rows.end());
        return true;
    }
    bool AskCombine(Sheet& sheet, const NBaseString& title, NString& first, NString& second,
                    NString& output, int& op) override
    {
        return CombineSpotsSetsDlg::Ask(sheet, title, first, second, output, op);
    }
};

ProgramDialogs g_programDialogs;
// Null stands for g_programDialogs. Get decides on each call, so an Install takes effect at the
// next dialog.
PeakSetDialogs* g_installed = nullptr;

NString TitleOf(const NCmd& command)
{
    return NString(command.GetName().GetName());
}

void Warn(const NCmd& command, const char* text, const NBaseString& detail)
{
    ShowMessage(nullptr, NMessageKind::Warning, TitleOf(command), NStr(text), detail, -1);
}

void Inform(const NCmd& command, const char* text, const char* detail)
{
    ShowMessage(nullptr, NMessageKind::Information, TitleOf(command), NStr(text), NStr(detail), -1);
}

bool AskReplace(const NCmd& command)
{
    return AskQuestion(nullptr, QuestionKey::NoKey, TitleOf(command),
                       NStr("Do you want to replace the existing Peak Set?"),
                       NStr("A Peak Set with the same name already exists."), NString::Empty(),
                       true, NStr("Yes"), NStr("No"), false, false);
}

NString ReservedDetail(const NBaseString& name)
{
    NString detail("'");
    detail.Append(name);
    detail.Append(NStr("' is a reserved name."));
    return detail;
}

// AskSaveName refuses this name for both save commands, whatever its checkCategoryName says.
bool IsReservedSetName(const NBaseString& name)
{
    return name.Matches(NStr(SpotsSetManager::kCurrentActivePeaks), false);
}

/// The save name of "Create Peak Set" and "Save Enabled Peaks": asked, then checked; false
/// after a refusal or "No" to the replace question (the command ends), cancelled set when the
/// dialog was cancelled.
bool AskSaveName(const NCmd& command, const char* label, const NStringArray& names,
                 bool checkCategoryName, NString& name, bool& cancelled)
{
    // Reset here so that a caller can tell a cancelled dialog from the other false results.
    cancelled = false;
    if (!PeakSetDialogs::Get().AskName(TitleOf(command), NStr(label), names, kNewName, name))
    {
        cancelled = true;
        return false;
    }
    if (name.IsEmpty())
    {
        Warn(command, "Please choose another name", NStr("Save name cannot be empty."));
        return false;
    }
    // CheckCategoryName runs just when the caller wants it and the name has passed the
    // reserved-name test.
    if (IsReservedSetName(name) ||
        (checkCategoryName && !CheckCategoryName(TitleOf(command), name, false)))
    {
        Warn(command, "Please choose another name", ReservedDetail(name));
        return false;
    }
    // With the existing names A and B, entering C returns true at once, while entering B returns
    // the answer to the replace question.
    return names.IndexOf(name, true) < 0 || AskReplace(command);
}

// A null sheet gives null, and so does a failed RuntimeCast; callers take null as nothing to do.
MatchSetSheet* AsMatchSetSheet(Sheet* sheet)
{
    return sheet != nullptr
               ? static_cast<MatchSetSheet*>(sheet->RuntimeCast(MatchSetSheet::s_runtimeInfo))
               : nullptr;
}

/// The root of the sheet's match-set tree; null without one.
NPopulation* MatchSetTreeOf(Sheet* sheet)
{
    NPopulation* node = sheet != nullptr ? sheet->GetPopulation() : nullptr;
    return node != nullptr ? node->GetRoot() : nullptr;
}

// Switches the tree's open gels one way through their spots managers. It records no undo, so
// callers do that beforehand.
void SetAllPeaksOfMatchSet(NPopulation& root, bool enabled)
{
    NDynamicArray<Gel*> gels;
    root.GetOpenGels(gels, false);
    for (int i = gels.GetCount() - 1; i >= 0; --i)
        gels[i]->GetSpotsManager()->SetAllEnabled(enabled);
}

/// Redraw batches of every pane of a sheet while it lives: a pane whose many overlays change is
/// invalidated once.
class SheetRedrawBatches
{
public:
    // Opens one batch per pane and holds them until destruction. The panes must stay alive that
    // long, since each batch is tied to its pane's overlays.
    explicit SheetRedrawBatches(Sheet& sheet)
    {
        NDynamicArray<GelPane*> panes;
        sheet.GetAllPanes(panes);
        m_batches.reserve(std::size_t(panes.GetCount()));
        for (GelPane* pane : panes)
            m_batches.push_back(
                std::make_unique<SpotOverlayManager::RedrawBatch>(pane->GetSpotOverlays()));
    }

private:
    std::vector<std::unique_ptr<SpotOverlayManager::RedrawBatch>> m_batches;
};

// Applies the filter again when the sheet shows only enabled peaks; otherwise peaks just enabled
// or disabled would keep their old visibility.
void RefreshEnabledDisplay(MatchSetSheet& sheet)
{
    if (sheet.ShowsOnlyEnabledPeaks())
        sheet.ApplyEnabledPeaksFilter();
}

// Stores the selected peaks under one name, gel by gel. SetSpotsSet is also called for a gel
// without selected peaks, then with an empty list.
bool CreatePeakSet(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return true;
    NStringArray names;
    CollectSheetSetNames(*sheet, names);
    NString name;
    bool cancelled = false;
    if (!AskSaveName(command, "Choose a name for the Peak Set", names, true, name, cancelled))
        return true;
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    NDynamicArray<BaseSpot*> peaks;
    for (int i = gels.GetCount() - 1; i >= 0; --i)
    {
        // Empties the reused list by removing as many entries as it holds. Without this, a gel's
        // set would also receive the peaks of the gels handled before it.
        peaks.RemoveLast(peaks.GetCount());
        CollectSelectedPeaksOfMSRun(context.GetAllPanes(), *gels[i], peaks);
        gels[i]->GetSpotsSetManager().SetSpotsSet(&command, name, peaks);
    }
    return true;
}

// Deletes by name on the sheet's gels: with 2 rows chosen and 3 gels, DeleteSet is called 6 times.
bool DeletePeakSet(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return true;
    NStringArray names;
    CollectSheetSetNames(*sheet, names);
    if (names.GetCount() == 0)
    {
        Inform(command, "No Peak Set available", "There are no Peak Sets to delete.");
        return true;
    }
    std::vector<int> rows;
    if (!PeakSetDialogs::Get().ChooseSeveral(TitleOf(command),
                                             NStr("Choose the Peak Set to delete"), names, rows) ||
        rows.empty())
        return true;
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    // The rows index the local names list, which the deletions leave unchanged, so each row still
    // finds its name.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        for (int i = gels.GetCount() - 1; i >= 0; --i)
            gels[i]->GetSpotsSetManager().DeleteSet(&command, *names[*row]);
    return true;
}

bool LoadEnabledPeaksCommand(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    // A root implies a sheet, since MatchSetTreeOf gives null for a null sheet. That is why sheet
    // is dereferenced below without its own test.
    NPopulation* root = MatchSetTreeOf(sheet);
    if (root == nullptr)
        return true;
    NStringArray names;
    CollectSheetSetNames(*sheet, names);
    if (names.GetCount() == 0)
    {
        Inform(command, "No Peak Set available", "There are no Peak Sets to enable.");
        return true;
    }
    int row = -1;
    // The row must index names: with 3 names, 0 to 2 pass, while the initial -1 or a 3 ends the
    // command before undo is recorded.
    if (!PeakSetDialogs::Get().ChooseOne(TitleOf(command), NStr("Choose a Peak Set to enable"),
                                         names, row) ||
        row < 0 || row >= names.GetCount())
        return false;
    RecordAllSpotsUndoOfSheet(*sheet, &command);
    LoadEnabledPeaks(*root, *names[row]);
    return true;
}

bool SaveEnabledPeaksCommand(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    NPopulation* root = MatchSetTreeOf(sheet);
    if (root == nullptr)
        return true;
    NStringArray names;
    CollectSheetSetNames(*sheet, names);
    NString name;
    bool cancelled = false;
    // The category check is off here. A cancel returns false, but an empty or reserved name or a
    // "No" to replacing returns true.
    if (!AskSaveName(command, "Choose a name to save enabled peaks", names, false, name, cancelled))
        return !cancelled;
    SaveEnabledPeaks(*root, name);
    return true;
}

// With A and B enabled and a matched selection of B and C, Set leaves B and C enabled, Add leaves
// A, B and C, and Remove leaves A.
enum class EnableMode
{
    Set,
    Add,
    Remove,
};

// Shared body of the three commands. The selection of the selected panes is widened through the
// matches, so a selected peak changes together with its match partners.
bool ChangeEnabledPeaks(NCmd& command, CommandContext& context, EnableMode mode)
{
    MatchSetSheet* sheet = AsMatchSetSheet(context.GetSheet());
    if (sheet == nullptr)
        return true;
    NDynamicArray<BaseSpot*> selected;
    CollectSelectedPeaksOfPanes(context.GetSelectedPanes(), selected);
    NDynamicArray<BaseSpot*> peaks;
    ExpandPeaksThroughMatches(*sheet, selected, peaks);
    // Has to come before the first change, so that undo returns to the earlier enabled state.
    RecordAllSpotsUndoOfSheet(*sheet, &command);
    {
        // The inner block ends the batches before the display refresh that follows it.
        const SheetRedrawBatches batches(*sheet);
        // Set disables the tree's peaks first and enables the chosen ones after; the reverse order
        // would switch the chosen ones off again.
        if (mode == EnableMode::Set)
            if (NPopulation* root = MatchSetTreeOf(sheet))
                SetAllPeaksOfMatchSet(*root, false);
        SetPeaksEnabled(peaks, mode != EnableMode::Remove);
    }
    RefreshEnabledDisplay(*sheet);
    return true;
}

bool SetEnabledPeaks(NCmd& command, CommandContext& context)
{
    return ChangeEnabledPeaks(command, context, EnableMode::Set);
}

bool AddEnabledPeaks(NCmd& command, CommandContext& context)
{
    return ChangeEnabledPeaks(command, context, EnableMode::Add);
}

bool RemoveEnabledPeaks(NCmd& command, CommandContext& context)
{
    return ChangeEnabledPeaks(command, context, EnableMode::Remove);
}

// Needs no selection. The one null test covers both pointers, as a null sheet also gives a null
// root.
bool EnableAllPeaks(NCmd& command, CommandContext& context)
{
    MatchSetSheet* sheet = AsMatchSetSheet(context.GetSheet());
    NPopulation* root = MatchSetTreeOf(sheet);
    if (root == nullptr)
        return true;
    RecordAllSpotsUndoOfSheet(*sheet, &command);
    {
        const SheetRedrawBatches batches(*sheet);
        SetAllPeaksOfMatchSet(*root, true);
    }
    RefreshEnabledDisplay(*sheet);
    return true;
}

bool SelectPeakSet(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return true;
    NStringArray names;
    CollectSheetSetNames(*sheet, names);
    if (names.GetCount() == 0)
    {
        Inform(command, "No Peak Set available", "There are no Peak Sets to choose.");
        return true;
    }
    std::vector<int> rows;
    // A cancelled dialog and an empty choice both return false, before any selection undo is
    // pushed.
    if (!PeakSetDialogs::Get().ChooseSeveral(TitleOf(command), NStr("Choose the Peak Set"), names,
                                             rows) ||
        rows.empty())
        return false;
    NDynamicArray<BaseSpot*> peaks;
    NDynamicArray<BaseSpot*> ofSet;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
    {
        CollectSheetSetPeaks(*sheet, *names[*row], ofSet);
        (void)peaks.Append(ofSet);
    }
    // Pushed after the peaks are collected but before the selection changes, so undo brings back
    // the old selection.
    PushSelectionsUndoOfSheet(sheet, &command, true, false);
    SelectPeaksInSheet(*sheet, peaks);
    return true;
}

bool CombinePeakSetsCommand(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return true;
    NString first;
    NString second;
    NString output;
    int op = 0;
    if (!PeakSetDialogs::Get().AskCombine(*sheet, TitleOf(command), first, second, output, op))
        return false;
    // The dialog answers a plain int, so its range is checked before the cast; a value below And
    // or above Exclude ends the command with nothing combined.
    if (op < int(PeakSetOperator::And) || op > int(PeakSetOperator::Exclude))
        return false;
    CombinePeakSets(command, context, first, second, output, PeakSetOperator(op));
    return true;
}
} // namespace

PeakSetDialogs& PeakSetDialogs::Get()
{
    return g_installed != nullptr ? *g_installed : g_programDialogs;
}

// To restore the earlier state, install the returned pointer again; it is null when the program's
// dialogs were in use. Only the pointer is stored, so the object must stay alive while installed.
PeakSetDialogs* PeakSetDialogs::Install(PeakSetDialogs* dialogs)
{
    PeakSetDialogs* previous = g_installed;
    g_installed = dialogs;
    return previous;
}

void InstallPeakSetExecutes()
{
    CommandExecutes::Set(kCreatePeakSet, CreatePeakSet);
    CommandExecutes::Set(kDeletePeakSet, DeletePeakSet);
    CommandExecutes::Set(kLoadEnabledPeaks, LoadEnabledPeaksCommand);
    CommandExecutes::Set(kSaveEnabledPeaks, SaveEnabledPeaksCommand);
    CommandExecutes::Set(kSetEnabledPeaks, SetEnabledPeaks);
    CommandExecutes::Set(kAddEnabledPeaks, AddEnabledPeaks);
    CommandExecutes::Set(kRemoveEnabledPeaks, RemoveEnabledPeaks);
    CommandExecutes::Set(kEnableAllPeaks, EnableAllPeaks);
    CommandExecutes::Set(kSelectPeakSet, SelectPeakSet);
    CommandExecutes::Set(kCombinePeakSets, CombinePeakSetsCommand);
}
