/*
 * Runs the menu commands that add, edit, copy, paste and duplicate labels on the selection in a
 * set of panes. Each command first gathers its targets, either as annotations through NCopyLabels
 * or as labels through the pane overlays, and stops if there are none. It then gets a category or
 * text from a dialog where one is needed, and leaves the change itself to NCopyLabels,
 * CopyPasteManager or CreateAnnotationWithLabel. Undo is tied to the NCmd passed in, whose name is
 * also the dialog title. Whether the program runs interactively decides if confirmations are
 * asked.
 */
#include "annotation/LabelCommands.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryCommandRoutines.h"
#include "annotation/CategoryLabel.h"
#include "annotation/CategoryName.h"
#include "annotation/CategoryParams.h"
#include "annotation/CopyPasteManager.h"
#include "annotation/LabelClicks.h"
#include "annotation/NCopyLabels.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/MessageBox.h"
#include "base/NPopUpDialogManager.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "command/CommandContext.h"
#include "command/EmptyUndo.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "display/SelectionsUndo.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "prefs/CategoryFilter.h"
#include "prefs/SharedCategoryData.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
// Attribute bits of a category's definition, given to CategoryFilter::Require: 16 for labels that
// may be edited, 64 for labels that may be duplicated.
constexpr std::uint32_t kEditBit = 1u << 4;
constexpr std::uint32_t kCopyBit = 1u << 6;

std::string Std(const NBaseString& s)
{
    // The length is passed along, so the copy does not depend on a terminating zero.
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

const NString& NameOf(const NCmd& command)
{
    return command.GetName().GetName();
}

// Has the form of a factory function, because RecordUndo and RecordUndoForEach are given its
// address and not a finished entry.
std::unique_ptr<NUndo> MakeEmptyUndo(NCmd* command)
{
    return std::make_unique<EmptyUndo>(command);
}

// Keeps the order of first appearance. The search is linear, so it suits short lists such as runs
// or categories; GetSelectedLabelsOfPanes uses a hash set instead.
template <class T> void AddOnce(std::vector<T*>& items, T* item)
{
    if (std::find(items.begin(), items.end(), item) == items.end())
        items.push_back(item);
}

// Several panes can show the same MS-Run; it is listed once, at the place of its first pane.
void SelectedRuns(const NDynamicArray<GelPane*>& panes, std::vector<Gel*>& runs)
{
    runs.clear();
    for (GelPane* pane : panes)
        AddOnce(runs, &pane->GetGel());
}
} // namespace

// Walks the overlays and not the annotations, because selection and visibility belong to a pane. A
// label selected in two panes is met twice but listed once. Both output lists are emptied first,
// so they can be passed in used.
void GetSelectedLabelsOfPanes(const NDynamicArray<GelPane*>& panes, const CategoryFilter& filter,
                              std::vector<AnnotationLabel*>& labels,
                              std::vector<CategoryLabel*>& values, const Gel* only)
{
    labels.clear();
    values.clear();
    // Sets beside the lists: a selection of every label of large runs stays linear.
    std::unordered_set<const void*> seen;
    for (GelPane* pane : panes)
    {
        if (only != nullptr && &pane->GetGel() != only)
            continue;
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
        if (layer == nullptr || layer->GetContainer() == nullptr)
            continue;
        const OverlayAnnotationContainer& container = *layer->GetContainer();
        // Annotations are taken from the last to the first, but the labels of one annotation in
        // their own order. Callers that use labels.front() or values depend on this order.
        for (int i = container.GetCount() - 1; i >= 0; --i)
        {
            const OverlayAnnotation* overlay = container.GetOverlay(i);
            if (overlay == nullptr)
                continue;
            for (int l = 0; l < overlay->GetLabelCount(); ++l)
            {
                const OverlayAnnotationLabel* labelOverlay = overlay->GetLabel(l);
                // The state of the label's own overlay counts; a selected annotation whose label
                // overlay is not selected adds nothing.
                if (labelOverlay == nullptr || !labelOverlay->IsSelected())
                    continue;
                const OverlayAnnotationCategory* shown = labelOverlay->GetOverlayCategory();
                AnnotationLabel& label = labelOverlay->GetLabel();
                // A label without a category overlay counts as visible. The filter comes before
                // the insertion into seen, so a label rejected in a pane where its category is
                // hidden can still enter through another pane.
                if (!filter.MatchesInPane(label.GetCategory().GetDefinition(),
                                          shown == nullptr || shown->IsVisible()))
                    continue;
                if (seen.insert(&label).second)
                    labels.push_back(&label);
                // Labels can share one value, so this list may be the shorter one: three labels
                // with the texts A, A and B of one category can give three labels and two values.
                // The set serves both lists, as it holds plain addresses.
                if (seen.insert(&label.GetValue()).second)
                    values.push_back(&label.GetValue());
            }
        }
    }
}

bool AddLabelToSelection(NCmd& command, CategoryData* category,
                         const NDynamicArray<GelPane*>& panes, bool interactive, bool add)
{
    NCopyLabels copy;
    copy.CollectSelection(panes, add);
    if (copy.GetSelections().empty())
    {
        ShowMessage(nullptr, NMessageKind::Information, NameOf(command),
                    NStr("No annotation selected"), NString(), -1);
        return false;
    }
    NString text;
    // category goes in as the preset, or null to let the user choose. After a true result it is
    // dereferenced without a check.
    if (!ChooseCategoryAndLabel(SetLabelParam::Get(), category, text, NameOf(command),
                                copy.GetPanes()))
        return false;
    // Apply receives a pointer to this local entry, so the entry has to outlive the call. Mode 2
    // asks before replacements and 0 does not.
    const PasteLabelStruct entry(category->GetName(), text);
    return copy.Apply(interactive ? 2 : 0, &command, {&entry},
                      add ? NStr("add") : NStr("edit"));
}

// Collects the selection twice, once with a default filter and once with the caller's, and
// describes the difference. The text has up to two paragraphs: what is left out, then what will be
// done. allowed and runs are set on every path.
std::string BuildLabelOperationDetail(const NDynamicArray<GelPane*>& panes,
                                      const NBaseString& word, bool countAnnotations,
                                      const CategoryFilter& filter, int& allowed, int& runs)
{
    std::vector<AnnotationLabel*> allLabels;
    std::vector<CategoryLabel*> allValues;
    GetSelectedLabelsOfPanes(panes, CategoryFilter(), allLabels, allValues);
    std::vector<AnnotationCategory*> categories;
    for (CategoryLabel* value : allValues)
        AddOnce(categories, &value->GetCategory());
    std::vector<AnnotationLabel*> labels;
    std::vector<CategoryLabel*> values;
    GetSelectedLabelsOfPanes(panes, filter, labels, values);
    std::vector<Gel*> gels;
    std::vector<CategoryData*> definitions;
    for (AnnotationLabel* label : labels)
    {
        AddOnce(gels, &label->GetAnnotation().GetManager().GetGel());
        AddOnce(definitions, &label->GetCategory().GetDefinition());
    }
    allowed = int(labels.size());
    runs = int(gels.size());
    std::vector<AnnotationCategory*> refused;
    // A category is refused when not one of its selected values passed the filter.
    for (AnnotationCategory* category : categories)
        if (std::none_of(values.begin(), values.end(),
                         [category](CategoryLabel* v) { return &v->GetCategory() == category; }))
            refused.push_back(category);
    std::string detail;
    if (!refused.empty())
    {
        detail += std::to_string(allValues.size() - values.size()) + " labels among " +
                  std::to_string(allValues.size()) +
                  " selected were ignored because following categories do not allowed to " +
                  Std(word) + " labels:";
        for (auto it = refused.rbegin(); it != refused.rend(); ++it)
            detail += "\n           '" + Std((*it)->GetName()) + "'";
        // The blank line is added only when the second paragraph follows.
        if (runs > 0)
            detail += "\n\n";
    }
    if (runs > 0)
    {
        // The past form is made by adding a "d", so word has to end in "e": "duplicate" gives "12
        // labels of 3 categories on 2 MS-Runs will be duplicated".
        detail += std::to_string(labels.size()) + " labels of " +
                  std::to_string(definitions.size()) + " categories on " + std::to_string(runs) +
                  " MS-Runs will be " + Std(word) + "d";
        if (countAnnotations)
        {
            std::vector<Annotation*> annotations;
            for (AnnotationLabel* label : labels)
                AddOnce(annotations, &label->GetAnnotation());
            int emptied = 0;
            // Counts the annotations that have all their labels in the list. One with three labels
            // of which two are listed does not count, and its scan stops at the first label
            // missing from the list. Each annotation here came from a listed label, so none is
            // counted merely for having no labels.
            for (const Annotation* annotation : annotations)
            {
                bool all = true;
                for (int l = 0; l < annotation->GetLabelCount() && all; ++l)
                    all = std::find(labels.begin(), labels.end(), annotation->GetLabel(l)) !=
                          labels.end();
                emptied += all ? 1 : 0;
            }
            detail += " (" + std::to_string(emptied) + " annotations).";
        }
        else
            detail += ".";
    }
    else if (allLabels.empty())
        detail = "No editable Labels are selected.";
    return detail;
}

bool ConfirmLabelOperation(const NDynamicArray<GelPane*>& panes, const NBaseString& title,
                           const NBaseString& word, bool countAnnotations,
                           const CategoryFilter& filter)
{
    int allowed = 0;
    int runs = 0;
    const std::string detail =
        BuildLabelOperationDetail(panes, word, countAnnotations, filter, allowed, runs);
    // Each allowed label brings in its MS-Run, so no runs means no allowed labels. The detail is
    // then either the list of refused categories or the sentence that nothing editable is
    // selected.
    if (runs == 0)
    {
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("Problem with some labels"),
                    NStr(detail.c_str()), -1);
        return false;
    }
    static const QuestionKey key;
    const std::string question =
        "Are you sure you want to " + Std(word) + " " + std::to_string(allowed) + " labels?";
    return AskQuestion(nullptr, key, title, NStr(question.c_str()), NStr(detail.c_str()),
                       NString(), true, NStr("Yes"), NStr("No"), false, false);
}

bool AddAnnotationCommand(NCmd& command, CommandContext& context)
{
    NCopyLabels copy;
    copy.CollectSelection(context.GetSelectedPanes(), true);
    // This collection only tests whether there is a target; the command called next collects the
    // selection again.
    if (!copy.GetSelections().empty())
    {
        // 41048 is the command that runs AddLabelsCommand. Executing it makes the work go under
        // that command; if it is not registered, the same function runs under this one.
        if (NCmd* addLabels = NCommandManager::Instance().FindCommand(41048))
            return addLabels->Execute(context);
        return AddLabelsCommand(command, context);
    }
    ShowMessage(nullptr, NMessageKind::Warning, NameOf(command),
                NStr("Cannot create an annotation"),
                NStr("Select some peaks or existing annotations on which you want to add a new "
                     "label. You can also double click with the selection tool to create a new "
                     "annotation."),
                -1);
    return true;
}

bool AddLabelsCommand(NCmd& command, CommandContext& context)
{
    // No preset category, so the dialog asks for one; the last argument also takes in selected
    // peaks, not just annotations.
    return AddLabelToSelection(command, nullptr, context.GetSelectedPanes(),
                               NCommandManager::Instance().IsInteractive(), true);
}

bool EditLabelsCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    CategoryFilter filter;
    filter.Require(kEditBit, true);
    std::vector<AnnotationLabel*> labels;
    std::vector<CategoryLabel*> values;
    GetSelectedLabelsOfPanes(panes, filter, labels, values);
    // "Set" and "Auto-Numbering" labels are never edited.
    std::erase_if(labels, [](AnnotationLabel* label) {
        const int type = label->GetCategory().GetDefinition().GetType();
        return type == CategoryDataBase::kSet || type == CategoryDataBase::kAutoNumbering;
    });
    // Both lists must lose the same categories: the number of values below picks the way to edit,
    // while labels gives the label to start from.
    std::erase_if(values, [](CategoryLabel* value) {
        const int type = value->GetCategory().GetDefinition().GetType();
        return type == CategoryDataBase::kSet || type == CategoryDataBase::kAutoNumbering;
    });
    if (labels.empty())
    {
        ShowMessage(nullptr, NMessageKind::Information, NameOf(command),
                    NStr("No labels to edit"),
                    NStr("There are no selected labels of editable categories."), -1);
        return false;
    }
    const bool interactive = NCommandManager::Instance().IsInteractive();
    // One value may stand on many annotations: five labels with the same text still count as a
    // single edit. EditLabel reads the category and the starting text from the first label, then
    // works on the selected annotations of panes itself.
    if (values.size() == 1)
    {
        (void)EditLabel(labels.front(), panes, interactive);
        return true;
    }
    std::vector<CategoryData*> definitions;
    for (CategoryLabel* value : values)
        AddOnce(definitions, &value->GetCategory().GetDefinition());
    // Several values of one category, say "A" and "B", can all be given one new text, so the
    // category is preset. With add false, selected peaks are not collected.
    if (definitions.size() == 1)
        return AddLabelToSelection(command, definitions.front(), panes, interactive, false);
    ShowMessage(nullptr, NMessageKind::Information, NameOf(command), NStr("Too many categories"),
                NStr("Labels of more than one category are selected."), -1);
    return false;
}

bool AddAnnotationFromBoxCommand(NCmd& command, CommandContext& context)
{
    return AddAnnotationFromBox(command, context.GetSelectedPanes());
}

bool AddAnnotationFromBox(NCmd& command, const NDynamicArray<GelPane*>& panes)
{
    // Panes without a box are dropped before the dialog, so neither the choice nor the undo
    // entries concern them.
    NDynamicArray<GelPane*> boxed;
    for (GelPane* pane : panes)
        if (pane->HasSelectionBox())
            (void)boxed.Add(pane);
    if (boxed.GetCount() == 0)
    {
        ShowMessage(nullptr, NMessageKind::Information, NameOf(command),
                    NStr("There is no selected image with box defined."), NString(), -1);
        return false;
    }
    CategoryData* category = nullptr;
    NString text;
    if (!ChooseCategoryAndLabel(SetLabelParam::Get(), category, text, NameOf(command), boxed))
        return false;
    // Each new annotation is recorded before its label, so that undo takes it away again.
    AnnotationsUndoCreator undo(&command);
    // A refused label makes CreateAnnotationWithLabel return null; that result is ignored and the
    // other panes still get their annotation.
    for (int i = boxed.GetCount() - 1; i >= 0; --i)
        (void)CreateAnnotationWithLabel(*boxed[i], *category, text,
                                        boxed[i]->GetSelectionBox().GetRect(), &undo);
    RecordUndoForEach(boxed, &command, &MakeEmptyUndo);
    return true;
}

bool CopyLabelsCommand(NCmd& command, CommandContext& context)
{
    GelPane* pane = nullptr;
    CopyPasteManager* copyPaste = CopyPasteManager::Get();
    // pane is used only after this search succeeded, which makes the dereference below valid.
    if (!FindOnlyPaneWithSelectedAnnotations(context.GetSelectedPanes(), pane) ||
        copyPaste == nullptr)
    {
        ShowMessage(nullptr, NMessageKind::Error, NameOf(command),
                    NStr("Impossible to copy labels"),
                    NStr("More than one MS-Run have selected annotations. Either select one "
                         "unique MS-Run or deselect some annotations."),
                    -1);
        return false;
    }
    copyPaste->Copy(*pane);
    // Copying changes no annotation, so the entry recorded for the pane is an EmptyUndo.
    RecordUndo(*pane, &command, &MakeEmptyUndo);
    return true;
}

bool PasteLabelsCommand(NCmd& command, CommandContext& context)
{
    CopyPasteManager* copyPaste = CopyPasteManager::Get();
    if (copyPaste == nullptr)
        return false;
    NCopyLabels copy;
    copy.CollectSelection(context.GetSelectedPanes(), true);
    if (copy.GetSelections().empty())
        return false;
    // These pointers are borrowed from the copy buffer, which must keep its entries until Apply
    // returns.
    std::vector<const PasteLabelStruct*> entries;
    for (const auto& entry : copyPaste->GetBuffer())
        entries.push_back(entry.get());
    return copy.Apply(NCommandManager::Instance().IsInteractive() ? 2 : 0, &command, entries,
                      NStr("add"));
}

bool DuplicateLabelsCommand(NCmd& command, CommandContext& context)
{
    return DuplicateLabels(command, context.GetSelectedPanes());
}

// Works one MS-Run at a time after a single choice of the output category. Outside interactive use
// neither confirmation is asked, and labels go straight into a category that already exists.
bool DuplicateLabels(NCmd& command, const NDynamicArray<GelPane*>& panes)
{
    CategoryFilter filter;
    filter.Require(kCopyBit, true);
    const bool interactive = NCommandManager::Instance().IsInteractive();
    if (interactive &&
        !ConfirmLabelOperation(panes, NameOf(command), NStr("duplicate"), false, filter))
        return false;
    NString output;
    const NDynamicArray<Gel*> noRuns;
    if (!ChooseOrCreateCategory(SetCategoryParam::Get(), output, NameOf(command),
                                NStr("Set the output category."), noRuns))
        return false;
    // The output name obeys the rules of every new category name.
    if (SharedCategoryData::Find(output) == nullptr &&
        !CheckCategoryName(NameOf(command), output, true))
        return false;
    // Comes before the loop, so that the selections are kept as they stood before any label is
    // copied.
    PushSelectionsUndos(panes, &command, true);
    std::vector<Gel*> runs;
    SelectedRuns(panes, runs);
    static const QuestionKey key(NStr("Allow copy inside existing category"));
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
    {
        std::vector<AnnotationLabel*> labels;
        std::vector<CategoryLabel*> values;
        // The run is passed as the last argument, so panes showing other runs are skipped and each
        // label is handled in its own run's turn.
        GetSelectedLabelsOfPanes(panes, filter, labels, values, *run);
        if (labels.empty())
            continue;
        AnnotationManager* manager = (*run)->GetAnnotationManager();
        if (manager == nullptr)
            continue;
        if (manager->FindCategory(output) == nullptr)
        {
            // Has to be read before FindOrCreate, after which the definition is always there. With
            // a new name and two MS-Runs, the first turn creates the definition and makes it text;
            // the second finds it and leaves its type alone.
            const bool existed = SharedCategoryData::Find(output) != nullptr;
            CategoryData& definition = SharedCategoryData::FindOrCreate(output);
            // Only a definition made here becomes "Text": an existing one keeps its type in
            // every MS-Run.
            if (!existed)
                definition.SetNameAndType(definition.GetName(), CategoryDataBase::kText);
        }
        else if (interactive)
        {
            const NString detail(NStr("The MS-Run "), (*run)->GetName(),
                                 NStr(" has already a category <"), output, NStr(">."));
            if (!AskQuestion(nullptr, key, NameOf(command),
                             NStr("Do you want to copy the labels inside the existing category?"),
                             detail, NString(), true, NStr("Yes"), NStr("No"), false, true))
            {
                // "No" skips this MS-Run and goes on with the next, while a cancelled question
                // ends the command. Runs handled earlier keep their new labels.
                if (NPopUpDialogManager::Get().IsQuestionCancelled())
                    return false;
                continue;
            }
        }
        AnnotationsUndoCreator undo(&command);
        // A manager of its own, separate from the one that CopyLabelsCommand fills and
        // PasteLabelsCommand reads.
        CopyPasteManager local;
        local.CopyLabelsToCategory(labels, output, &panes, &undo);
    }
    return true;
}
