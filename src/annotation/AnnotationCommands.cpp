/*
 * Carries out the user commands that show, hide, select, link, unlink and delete annotations and
 * their labels. Most commands run the same course: ask through a dialog, record undo, then change
 * the overlays of the panes or the annotations of the MS-Runs. Undo has to come before the change,
 * because it must hold the state to return to. Selection lives in the overlays of each pane while
 * annotations belong to the run, so the helpers gather from panes and remove duplicates before
 * they act on a run. Landmark labels take a path of their own, with an undo kept by the match
 * set's landmark model.
 */
#include "annotation/AnnotationCommands.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/AnnotationsVisibilityUndo.h"
#include "annotation/CategoryCommandRoutines.h"
#include "annotation/CategoryLabel.h"
#include "annotation/CategoryParams.h"
#include "annotation/LabelCommands.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NString.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "base/RegexSearchField.h"
#include "base/Vocabulary.h"
#include "command/CommandContext.h"
#include "command/EmptyUndo.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "prefs/CategoryDataBase.h"
#include "prefs/CategoryFilter.h"
#include "project/LandmarkModel.h"
#include "project/NPopulation.h"
#include "sheets/Sheet.h"
#include "sheets/SheetSelectionsUndo.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
// State events of the overlays.
constexpr int kSelect = 4;
constexpr int kShow = 6;
constexpr int kHide = 7;

const NString& NameOf(const NCmd& command)
{
    return command.GetName().GetName();
}

/// A question under the shared key: shown each time, also while a script runs; true for "Yes".
bool AskYesNo(const NCmd& command, const std::string& text, const std::string& detail)
{
    return AskQuestion(nullptr, QuestionKey::NoKey, NameOf(command), NStr(text.c_str()),
                       NStr(detail.c_str()), NString(), true, NStr("Yes"), NStr("No"), false,
                       false);
}

std::string RunsTerm()
{
    // The term is a local object, so its characters are copied out by length before it goes.
    const NStr term = GetRunsTerm();
    return std::string(term.GetText(), std::size_t(term.GetLength()));
}

/// The selected annotations of gel in the panes that show it, each once, the panes from the
/// last.
std::vector<Annotation*> GetSelectedAnnotationsOfRun(const Gel& gel,
                                                     const NDynamicArray<GelPane*>& panes)
{
    // The set decides whether an annotation is new and the vector keeps the order of finding. With
    // the run shown in panes 0 and 2, A selected in both and B only in pane 0, pane 2 gives A
    // first and pane 0 then adds just B: the result is A, B.
    std::vector<Annotation*> out;
    std::unordered_set<const Annotation*> seen;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        if (&panes[i]->GetGel() != &gel)
            continue;
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*panes[i]);
        OverlayAnnotationContainer* container = layer != nullptr ? layer->GetContainer() : nullptr;
        if (container == nullptr)
            continue;
        NDynamicArray<Annotation*> selected;
        container->CollectSelectedAnnotations(selected);
        for (Annotation* annotation : selected)
            if (seen.insert(annotation).second)
                out.push_back(annotation);
    }
    return out;
}

/// The number of distinct selected annotations of the panes.
int CountSelectedAnnotations(const NDynamicArray<GelPane*>& panes)
{
    // The gathered list may name an annotation once for each pane it is selected in; the set
    // brings it down to one.
    NDynamicArray<Annotation*> all;
    GetSelectedAnnotationsOfPanes(panes, all);
    std::unordered_set<const Annotation*> distinct(all.begin(), all.end());
    return int(distinct.size());
}

/// The landmarks of the tree whose root match set sheet shows; null for other sheets and for
/// sheets of sub-match sets.
LandmarkModel* LandmarksOfRootSheet(Sheet* sheet)
{
    // A node with a parent is a sub-match set and ends the search here, so
    // DeleteSelectedLandmarkLabels does nothing from such a sheet.
    NPopulation* node = sheet != nullptr ? sheet->GetPopulation() : nullptr;
    if (node == nullptr || node->GetParent() != nullptr)
        return nullptr;
    NPopulation::RootData* data = node->GetRootData();
    return data != nullptr ? data->landmarkManager : nullptr;
}

/// The landmarks of the root of the match set sheet shows, also from a sub-match set.
LandmarkModel* LandmarksOfSheetTree(Sheet* sheet)
{
    // Goes through the tree's root data instead of the node's own, which is why a parent is no
    // obstacle here as it is in LandmarksOfRootSheet.
    NPopulation* node = sheet != nullptr ? sheet->GetPopulation() : nullptr;
    NPopulation::RootData* data = node != nullptr ? node->GetTreeRootData() : nullptr;
    return data != nullptr ? data->landmarkManager : nullptr;
}

// Works on all panes, not only the selected ones. The categories' states are recorded before the
// event changes them; without a sheet the states still change, but no undo is recorded.
bool SetAllCategories(CommandContext& context, NCmd& command, int event)
{
    if (Sheet* sheet = context.GetSheet())
        CategoryUndo::RecordAll(*sheet, &command);
    SetAllCategoriesStateOfPanes(context.GetAllPanes(), event);
    return true;
}
} // namespace

// A pane without an annotation layer and a name its layer does not have are passed over, so names
// may come from other panes. When a name is repeated the event is simply sent again. Undo is left
// to the caller.
void SetCategoriesStateOfPanes(const NDynamicArray<GelPane*>& panes, const NStringArray& names,
                               int event)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*panes[i]);
        if (layer == nullptr)
            continue;
        for (int n = 0; n < names.GetCount(); ++n)
            if (OverlayAnnotationCategory* category = layer->FindOverlayCategory(*names[n]))
                category->SetState(event);
    }
}

namespace
{
/// A change batch of each pane's annotation layer while it lives.
class LayerBatches
{
public:
    // The batches are opened here and closed together when this object is destroyed, so it must be
    // a named variable that outlives the changes. Each batch refers to its layer, which therefore
    // has to stay alive as long. Panes without a layer get no batch.
    explicit LayerBatches(const NDynamicArray<GelPane*>& panes)
    {
        for (GelPane* pane : panes)
            if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane))
                m_batches.push_back(std::make_unique<OverlayAnnotationManager::ChangeBatch>(*layer));
    }

private:
    std::vector<std::unique_ptr<OverlayAnnotationManager::ChangeBatch>> m_batches;
};
} // namespace

// Works run by run: finds the matching values in the run's named categories, then selects their
// overlays in one call. The field must have been prepared and the undo pushed by the caller.
void SelectLabelsByContent(const NDynamicArray<GelPane*>& panes, const NStringArray& names,
                           const RegexSearchField& field)
{
    NDynamicArray<Gel*> runs;
    CollectDistinctGels(panes, runs);
    for (int r = runs.GetCount() - 1; r >= 0; --r)
    {
        AnnotationManager* manager = runs[r]->GetAnnotationManager();
        if (manager == nullptr)
            continue;
        // Only the panes of this MS-Run: the labels' overlays are looked up in each of them.
        NDynamicArray<GelPane*> shown;
        for (GelPane* pane : panes)
            if (&pane->GetGel() == runs[r])
                (void)shown.Add(pane);
        // Lives to the end of this pass over the run, so the selection below falls inside the
        // batch and the layers settle before the next run starts.
        const LayerBatches batches(shown);
        std::vector<CategoryLabel*> matched;
        for (int n = names.GetCount() - 1; n >= 0; --n)
        {
            AnnotationCategory* category = manager->FindCategory(*names[n]);
            if (category == nullptr)
                continue;
            // The list is copied, so the walk does not depend on the category's own vector staying
            // unchanged.
            const std::vector<CategoryLabel*> values = category->GetValues();
            for (auto it = values.rbegin(); it != values.rend(); ++it)
            {
                // FindIn reports where the match lies, but only whether there is one matters here.
                TRange<int> word;
                if (field.FindIn((*it)->GetText(), word))
                    matched.push_back(*it);
            }
        }
        CategoryLabel::SetOverlaysState(matched, shown, kSelect);
    }
    // Comes after the loop, when every run's batches have closed, and takes all the panes rather
    // than those of one run.
    ShowSelectedAnnotations(panes, true);
}

// Two panes that show the same run count as one, since the set holds runs and not panes.
int CountRunsWithSelectedAnnotations(const NDynamicArray<GelPane*>& panes)
{
    std::unordered_set<const Gel*> runs;
    for (GelPane* pane : panes)
    {
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
        if (layer != nullptr && layer->HasSelectedAnnotations())
            runs.insert(&pane->GetGel());
    }
    return int(runs.size());
}

// Finds the selected labels of the "Landmark" category and deletes them under the landmark model's
// undo. Without such a model, or without selected landmark labels, it returns before pushing undo,
// so no step is left behind for a deletion that did not happen.
void DeleteSelectedLandmarkLabels(Sheet* sheet, const NDynamicArray<GelPane*>& panes, NCmd& command)
{
    LandmarkModel* landmarks = LandmarksOfRootSheet(sheet);
    if (landmarks == nullptr)
        return;
    std::vector<AnnotationLabel*> selected;
    std::vector<CategoryLabel*> values;
    GetSelectedLabelsOfPanes(panes, CategoryFilter(), selected, values);
    // A label may be gathered from more than one pane; deleting it a second time would use a
    // pointer to a deleted label, so each is kept once.
    std::vector<AnnotationLabel*> labels;
    std::unordered_set<const AnnotationLabel*> seen;
    for (AnnotationLabel* label : selected)
        if (label->GetCategory().HasName(NStr("Landmark")) && seen.insert(label).second)
            labels.push_back(label);
    if (labels.empty())
        return;
    (void)landmarks->PushUndo(&command);
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        (void)(*it)->GetAnnotation().DeleteLabel(*it, true);
}

// Landmark labels go first under their own undo, then the annotation undo is recorded, and only
// then are the remaining labels deleted run by run. The filter governs this last part; the
// landmark step works without it.
void DeleteSelectedLabels(NCmd& command, CommandContext& context, const CategoryFilter& filter)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    DeleteSelectedLandmarkLabels(context.GetSheet(), panes, command);
    RecordAnnotationsUndoOfSelection(panes, &command);
    const NDynamicArray<Gel*>& runs = context.GetSelectedGels();
    for (int r = runs.GetCount() - 1; r >= 0; --r)
    {
        // Gathered anew for each run and after the landmark step, so labels deleted there are not
        // among them.
        std::vector<AnnotationLabel*> labels;
        std::vector<CategoryLabel*> values;
        GetSelectedLabelsOfPanes(panes, filter, labels, values, runs[r]);
        // Annotations that lose every label go in one pass of their container, which spares
        // a renumbering of the overlays per annotation.
        std::unordered_map<const Annotation*, int> counts;
        // Counts the chosen labels of each annotation, to be compared with all it has. For an
        // annotation with three labels, two chosen give 2 < 3 and both are deleted singly; three
        // chosen give 3, so the annotation itself is deleted.
        for (const AnnotationLabel* label : labels)
            ++counts[&label->GetAnnotation()];
        std::vector<Annotation*> emptied;
        std::vector<AnnotationLabel*> single;
        for (AnnotationLabel* label : labels)
        {
            Annotation& annotation = label->GetAnnotation();
            // A reference into the map, so that the -1 set below is seen by the annotation's later
            // labels. With three of three chosen, the first label puts the annotation in the
            // emptied list and the other two are skipped.
            int& count = counts[&annotation];
            if (count < 0)
                continue; // goes with its annotation
            if (count < annotation.GetLabelCount())
                single.push_back(label);
            else
            {
                emptied.push_back(&annotation);
                count = -1;
            }
        }
        // Deleting waits until all labels are sorted, because GetLabelCount would shrink in
        // between and spoil the comparison. An annotation's labels are either all single or all
        // covered by its deletion, so this loop touches no annotation in the emptied list.
        for (auto it = single.rbegin(); it != single.rend(); ++it)
            (void)(*it)->GetAnnotation().DeleteLabel(*it, true);
        // The labels were gathered for one run, so the first annotation's manager gives the
        // container for all of them; front() needs the list not to be empty.
        if (!emptied.empty())
            emptied.front()->GetManager().GetContainer().DeleteAnnotations(emptied);
    }
}

bool ShowAllAnnotationsCommand(NCmd& command, CommandContext& context)
{
    return SetAllCategories(context, command, kShow);
}

bool HideAllAnnotationsCommand(NCmd& command, CommandContext& context)
{
    return SetAllCategories(context, command, kHide);
}

// Groups the values of the selected labels by category, so that each category opens its links in
// one OpenLink call. With nothing selected no link opens and the command still succeeds.
bool ShowLinkedDataCommand(NCmd& command, CommandContext& context)
{
    std::vector<AnnotationLabel*> labels;
    std::vector<CategoryLabel*> values;
    GetSelectedLabelsOfPanes(context.GetSelectedPanes(), CategoryFilter(), labels, values);
    struct Group
    {
        AnnotationCategory* category;
        std::vector<CategoryLabel*> values;
    };
    std::vector<Group> groups;
    // Walks backwards, as do the loop over the groups and the base OpenLink. Values a1, b1, a2
    // give the groups A {a2, a1} and B {b1}; B is opened first, then A, where the base opens a1
    // before a2.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
    {
        AnnotationCategory* category = &(*it)->GetCategory();
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [category](const Group& g) { return g.category == category; });
        if (group == groups.end())
            groups.push_back({category, {*it}});
        else
            group->values.push_back(*it);
    }
    // Collects each run once, so that a run with several opened categories gets a single undo
    // entry.
    NDynamicArray<Gel*> owners;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
    {
        it->category->OpenLink(it->values);
        Gel* gel = &it->category->GetGel();
        if (owners.IndexOf(gel) < 0)
            (void)owners.Add(gel);
    }
    RecordUndoForEachGel(owners, &command, &EmptyUndo::CreateForCommand);
    return true;
}

// Cancelling the dialog returns false before anything is recorded or changed. Otherwise the chosen
// states go to all panes, not only the selected ones.
bool SetCategoryVisibilityCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetAllPanes();
    NStringArray shown;
    NStringArray hidden;
    if (!ChooseCategoriesVisibility(SetCheckCategoriesParam::Get(), NameOf(command), panes, shown,
                                    hidden, false))
        return false;
    if (Sheet* sheet = context.GetSheet())
    {
        // One undo has to cover both lists, since categories of either may change state below.
        NStringArray names;
        (void)names.Assign(shown);
        for (int i = 0; i < hidden.GetCount(); ++i)
            (void)names.Add(*hidden[i]);
        CategoryUndo::RecordNamed(*sheet, &command, names);
    }
    // Hidden first: a name listed both ways ends shown.
    SetCategoriesStateOfPanes(panes, hidden, kHide);
    SetCategoriesStateOfPanes(panes, shown, kShow);
    return true;
}

bool SelectLabelsByContentCommand(NCmd& command, CommandContext& context)
{
    RegexSearchField field;
    NStringArray names;
    if (!ChooseLabelPattern(SelectLabelByContentParam::Get(), field, names,
                            context.GetSelectedGels()))
        return false;
    // Must succeed before the field is searched with. It stands ahead of the undo, so a pattern
    // that cannot be prepared leaves neither an undo step nor a changed selection.
    if (!field.Prepare())
        return false;
    PushSelectionsUndoOfSheet(context.GetSheet(), &command, true, true);
    SelectLabelsByContent(context.GetSelectedPanes(), names, field);
    return true;
}

// Selects through the overlay categories of each selected pane, without looking at single values
// as the selection by content does. Names that a pane's layer does not have are passed over.
bool SelectLabelsByCategoryCommand(NCmd& command, CommandContext& context)
{
    NStringArray names;
    if (!ChooseCategories(SetCategoriesParam::Get(), names, NameOf(command), NString(),
                          context.GetSelectedGels(), CategoryFilter()))
        return false;
    PushSelectionsUndoOfSheet(context.GetSheet(), &command, true, true);
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*panes[i]);
        if (layer == nullptr)
            continue;
        for (int n = names.GetCount() - 1; n >= 0; --n)
            if (OverlayAnnotationCategory* category = layer->FindOverlayCategory(*names[n]))
                category->SetState(kSelect);
    }
    return true;
}

// What counts as common depends on the number of selected panes. With several, the categories of
// the same name are compared across panes; with one, a value is common when more than one label
// uses it. With none, nothing is compared.
bool SelectCommonLabelsCommand(NCmd& command, CommandContext& context)
{
    // A definition passes when one rule that is not "any" says so: "Set" and "Auto-Numbering"
    // fail both of these.
    CategoryFilter filter;
    filter.SetTypeRule(CategoryDataBase::kText, CategoryFilter::kAccept);
    filter.SetTypeRule(CategoryDataBase::kNumber, CategoryFilter::kAccept);
    NStringArray names;
    if (!ChooseCategories(SetCategoriesParam::Get(), names, NameOf(command), NString(),
                          context.GetSelectedGels(), filter))
        return false;
    PushSelectionsUndoOfSheet(context.GetSheet(), &command, true, true);
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    if (panes.GetCount() > 1)
    {
        for (int n = names.GetCount() - 1; n >= 0; --n)
        {
            // Gathered afresh for each name, so categories of different names are not compared
            // with each other. A name found in panes 0 and 2 of three gives two entries and is
            // compared; one found only in pane 1 gives a single entry and is skipped.
            std::vector<PaneCategory> gathered;
            for (int i = panes.GetCount() - 1; i >= 0; --i)
            {
                OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*panes[i]);
                if (layer == nullptr)
                    continue;
                if (OverlayAnnotationCategory* category = layer->FindOverlayCategory(*names[n]))
                    gathered.push_back({&category->GetCategory(), panes[i]});
            }
            if (gathered.size() >= 2)
                SelectCommonLabels(gathered);
        }
    }
    else if (panes.GetCount() == 1)
    {
        AnnotationManager* manager = panes[0]->GetGel().GetAnnotationManager();
        // A run without an annotation manager ends the loop at once through the condition.
        for (int n = names.GetCount() - 1; n >= 0 && manager != nullptr; --n)
        {
            AnnotationCategory* category = manager->FindCategory(*names[n]);
            if (category == nullptr)
                continue;
            const std::vector<CategoryLabel*> values = category->GetValues();
            // A value with one user has nothing to share and is skipped; from two users on, its
            // overlays in the pane are selected.
            for (CategoryLabel* value : values)
                if (value->GetUserCount() > 1)
                    value->SetOverlaysState(panes, kSelect);
        }
    }
    ShowSelectedAnnotations(panes, true);
    return true;
}

// Sends the select event to the whole annotation layers of the selected panes, so neither
// categories nor values are looked up.
bool SelectAllAnnotationsCommand(NCmd& command, CommandContext& context)
{
    PushSelectionsUndosOfSheet(context.GetSheet(), &command, true);
    SetAnnotationLayersState(context.GetSelectedPanes(), kSelect);
    return true;
}

bool UnselectAllCommand(NCmd& command, CommandContext& context)
{
    // This call is all the command does, so any unselecting happens inside it. The commands that
    // select by content, by category or by common labels make the same call before they select.
    PushSelectionsUndoOfSheet(context.GetSheet(), &command, true, true);
    return true;
}

// Asks nothing and records no undo here; the selected panes go straight to the routine that sets
// the box.
bool RegionFromAnnotationsCommand(NCmd&, CommandContext& context)
{
    SetSelectionBoxToAnnotations(context.GetSelectedPanes(), 0);
    return true;
}

bool LinkAnnotationsCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    // Only an interactive run asks. AskYesNo itself would also ask during a script, so the test
    // has to stand here.
    if (NCommandManager::Instance().IsInteractive())
    {
        const std::string detail = std::to_string(CountSelectedAnnotations(panes)) +
                                   " selected annotations in " +
                                   std::to_string(CountRunsWithSelectedAnnotations(panes)) + " " +
                                   RunsTerm() + ".";
        if (!AskYesNo(command, "Do you want to link the annotations located in a peak?", detail))
            return false;
    }
    const NDynamicArray<Gel*>& runs = context.GetSelectedGels();
    // Recorded for every selected run before the first link is made, including runs that turn out
    // to have no selected annotations.
    RecordUndoForEachGel(runs, &command, &AllAnnotationsUndo::Create);
    int failed = 0;
    int failedRuns = 0;
    for (int r = runs.GetCount() - 1; r >= 0; --r)
    {
        // The result is the number of annotations that could not be linked. Results of 2, 0 and 1
        // from three runs make failed 3 and failedRuns 2, so the warning speaks of 3 annotations
        // from 2 runs.
        const int f = LinkAnnotationsToPeaks(GetSelectedAnnotationsOfRun(*runs[r], panes));
        if (f > 0)
        {
            failed += f;
            ++failedRuns;
        }
    }
    if (failed > 0)
    {
        const std::string detail = std::to_string(failed) + " annotations from " +
                                   std::to_string(failedRuns) + " " + RunsTerm() +
                                   " could not be linked because they are not inside a peak.";
        ShowMessage(nullptr, NMessageKind::Warning, NStr("Link Annotations"),
                    NStr("Not possible to link annotations"), NStr(detail.c_str()), -1);
    }
    // Annotations outside a peak do not make the command fail: the others stay linked and the undo
    // is already recorded.
    return true;
}

bool UnlinkAnnotationsCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    if (NCommandManager::Instance().IsInteractive())
    {
        const std::string detail = std::to_string(CountSelectedAnnotations(panes)) +
                                   " selected annotations will be unlinked from its peak.";
        if (!AskYesNo(command, "Are you sure you want to unlink annotations?", detail))
            return false;
    }
    // Covers the selected annotations only, where linking records all annotations of the runs. It
    // comes after the question, so a refusal leaves no undo step.
    RecordAnnotationsUndoOfSelection(panes, &command);
    const NDynamicArray<Gel*>& runs = context.GetSelectedGels();
    for (int r = runs.GetCount() - 1; r >= 0; --r)
        UnlinkAnnotations(GetSelectedAnnotationsOfRun(*runs[r], panes));
    return true;
}

bool DeleteLabelsCommand(NCmd& command, CommandContext& context)
{
    CategoryFilter filter;
    // Limits the command to categories whose definition has the delete-labels bit set. The same
    // filter goes to the question and to the deletion, so the two must be kept in step.
    filter.Require(CategoryDataBase::kDeleteLabelsBit, true);
    if (NCommandManager::Instance().IsInteractive() &&
        !ConfirmLabelOperation(context.GetSelectedPanes(), NameOf(command), NStr("delete"), true,
                               filter))
        return false;
    DeleteSelectedLabels(command, context, filter);
    return true;
}

// Deletes annotations by way of their labels: it selects every label of the selected overlays and
// hands over to DeleteSelectedLabels, where an annotation that loses all its labels is deleted
// whole.
bool DeleteAnnotationsCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    NDynamicArray<OverlayAnnotation*> overlays;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*panes[i]);
        if (layer != nullptr && layer->GetContainer() != nullptr)
            layer->GetContainer()->CollectSelectedOverlays(overlays);
    }
    // Ends with a message before the question and before any undo; the command still counts as
    // done.
    if (overlays.GetCount() == 0)
    {
        ShowMessage(nullptr, NMessageKind::Warning, NameOf(command), NStr("Nothing to delete"),
                    NStr("No annotations are selected."), -1);
        return true;
    }
    int landmarks = 0;
    for (const OverlayAnnotation* overlay : overlays)
        if (overlay->FindLabelOfCategory(NStr("Landmark")) != nullptr)
            ++landmarks;
    // For three overlays, one of them with a landmark label, the question reads "Are you sure you
    // want to delete 3 annotations including 1 landmarks ?". Without landmarks both insertions are
    // left out.
    std::string text = "Are you sure you want to delete " + std::to_string(overlays.GetCount()) +
                       " annotations";
    std::string detail = "The selected annotations";
    if (landmarks > 0)
    {
        text += " including " + std::to_string(landmarks) + " landmarks";
        detail += " (including landmarks)";
    }
    text += " ?";
    detail += " on " + std::to_string(CountRunsWithSelectedAnnotations(panes)) + " " + RunsTerm() +
              " will be deleted.";
    // Asked without testing for an interactive run, so a script is stopped by it too. "No" returns
    // true with nothing changed, unlike the link commands, which return false.
    if (!AskYesNo(command, text, detail))
        return true;
    for (OverlayAnnotation* overlay : overlays)
    {
        overlay->ChangeState(kSelect);
        // An overlay selected already passes nothing on to its labels.
        for (int l = 0; l < overlay->GetLabelCount(); ++l)
            if (OverlayAnnotationLabel* label = overlay->GetLabel(l))
                label->ChangeState(kSelect);
    }
    // An empty filter, so that no category holds a label back; an annotation that kept one label
    // would not be deleted.
    DeleteSelectedLabels(command, context, CategoryFilter());
    return true;
}

// Goes through all runs, not only the selected ones, and empties the "Landmark" category of each.
// One landmark undo serves them all, pushed when the first run with such a category is met; if
// there is none, no undo is pushed.
bool DeleteAllLandmarksCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<Gel*>& runs = context.GetAllGels();
    bool recorded = false;
    for (int r = runs.GetCount() - 1; r >= 0; --r)
    {
        AnnotationManager* manager = runs[r]->GetAnnotationManager();
        AnnotationCategory* category =
            manager != nullptr ? manager->FindCategory(NStr("Landmark")) : nullptr;
        if (category == nullptr)
            continue;
        // Landmark labels are outside the annotation undo: without a match set to hold the
        // landmark undo they stay.
        if (!recorded)
        {
            // Looked up through the root of the tree, so the command also works from the sheet of
            // a sub-match set. A missing model or a refused undo ends the command at the first run
            // concerned, before anything is deleted.
            LandmarkModel* landmarks = LandmarksOfSheetTree(context.GetSheet());
            if (landmarks == nullptr || !landmarks->PushUndo(&command))
                return true;
            recorded = true;
        }
        // The category may delete itself once it has no values, so the pointer must not be used
        // after this call.
        category->DeleteAllValues();
    }
    return true;
}
