/*
 * Renames or deletes a category in the selected MS-Runs. A command first settles its names, taken
 * from a running script's parameters or asked in dialogs, and returns false before any run is
 * changed if that fails. It then records undo and goes through the runs from last to first,
 * passing over those without an annotation manager. Script names go through the same category
 * filter as the dialog's offer, so a script cannot rename or delete what the user could not
 * choose. A new name is also checked against the selected runs and the program-wide definitions,
 * and asked again until it is free or the user cancels.
 */
#include "annotation/CategoryCommands.h"

#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryCommandRoutines.h"
#include "annotation/CategoryName.h"
#include "annotation/CategoryParams.h"
#include "base/MessageBox.h"
#include "base/Vocabulary.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "msrun/Gel.h"
#include "prefs/CategoryDataBase.h"
#include "prefs/CategoryFilter.h"
#include "prefs/SharedCategoryData.h"
#include "ui/AskTextValue.h"

#include <strings.h>

#include <memory>
#include <string>

namespace
{
// Returned by reference, so Install writes the same pointer that AskNewCategoryName reads. It
// starts as null, which means the real dialog.
CategoryNamePresenter*& Presenter()
{
    static CategoryNamePresenter* presenter = nullptr;
    return presenter;
}

// The lengths are compared first because strncasecmp looks at no more than a's length: "Peak"
// against "Peaks" would otherwise match on the first four characters. "Peak" and "PEAK" do match.
bool SameTextIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}

std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// Categories that allow the operation of bit and whose definition is not persistent.
CategoryFilter AllowingFilter(std::uint32_t bit)
{
    CategoryFilter filter;
    filter.Require(bit, true);
    filter.Require(CategoryDataBase::kPersistentBit, false);
    return filter;
}

/// Whether a name read from a script names a category the user could choose by hand; a refusal
/// is told. A name without definition has nothing to change and passes.
bool ScriptNameAllowed(const NBaseString& title, const NBaseString& name,
                       const CategoryFilter& filter, const char* word)
{
    const CategoryData* definition = SharedCategoryData::Find(name);
    if (definition == nullptr || filter.Matches(*definition))
        return true;
    const std::string text = std::string("Not possible to ") + word + " the category";
    // The word is used twice, the second time with a "d" added: "rename" gives "renamed". A new
    // caller must therefore pass a verb ending in "e".
    const std::string detail = "The category '" + Std(name) + "' may not be " + word + "d.";
    ShowMessage(nullptr, NMessageKind::Error, title, NStr(text.c_str()), NStr(detail.c_str()),
                -1);
    return false;
}

/// Why newName cannot be given to oldName's definition in runs; empty when it can.
std::string FindNameClash(const NBaseString& newName, const NDynamicArray<Gel*>& runs)
{
    // The search starts at the last run and stops at the first clash, so the message names one run
    // even when several have the category.
    for (int r = runs.GetCount() - 1; r >= 0; --r)
    {
        AnnotationManager* manager = runs[r]->GetAnnotationManager();
        if (manager != nullptr && manager->FindCategory(newName) != nullptr)
        {
            const NStr term = GetRunTerm();
            return "This category already exists for the " + Std(term) + " " +
                   Std(runs[r]->GetName()) + ".";
        }
    }
    // The definitions are program-wide: two of one name cannot be told apart.
    if (SharedCategoryData::Find(newName) != nullptr)
        return "The category '" + Std(newName) + "' already exists.";
    return std::string();
}
} // namespace

// The order of these calls fixes the indexes AskCategoryRename uses: GetAt(0) is the nested
// category list, whose own item 0 holds the old name, and GetAt(1) is the new name. Changing the
// order breaks both reading and recording.
RenameCategoryParam::RenameCategoryParam()
{
    AddDef(SetCategoryParam::Create);
    AddString(NStr("New name"), NString(), true);
}

const RenameCategoryParam& RenameCategoryParam::Get()
{
    static const RenameCategoryParam instance;
    return instance;
}

// The category is nested as in RenameCategoryParam, so its name is also reached through
// GetAt(0)->GetAt(0).
DeleteCategoryParam::DeleteCategoryParam()
{
    AddDef(SetCategoryParam::Create);
}

const DeleteCategoryParam& DeleteCategoryParam::Get()
{
    static const DeleteCategoryParam instance;
    return instance;
}

RenameCategoryUndo::RenameCategoryUndo(NCmd* command, const NBaseString& oldName,
                                       const NBaseString& newName)
    : NUndo(command), m_first(oldName), m_second(newName)
{
}

// After renaming A to B the record holds A, B. The first Apply renames B to A and leaves B, A; the
// second renames A to B again. The swap also happens when the run or its manager is absent, so the
// record keeps alternating.
void RenameCategoryUndo::Apply()
{
    if (Gel* gel = GetFileData())
        if (AnnotationManager* manager = gel->GetAnnotationManager())
            manager->RenameCategory(m_second, m_first);
    std::swap(m_first, m_second);
}

// Passing the returned pointer to a later Install restores the earlier state; passing null brings
// back the real dialog.
CategoryNamePresenter* CategoryNamePresenter::Install(CategoryNamePresenter* presenter)
{
    CategoryNamePresenter* previous = Presenter();
    Presenter() = presenter;
    return previous;
}

// The answer is kept in a local until it has passed the tests, so newName keeps its former value
// whenever this returns false.
bool AskNewCategoryName(NString& newName, const NBaseString& oldName)
{
    const NStr title("Rename Category");
    const NStr label("Category Name");
    NString answer;
    if (CategoryNamePresenter* presenter = Presenter())
    {
        // An empty answer from the presenter counts as a cancel.
        if (!presenter->AskText(title, label, oldName, answer) || answer.IsEmpty())
            return false;
    }
    else if (!AskTextValue(title, label, oldName, answer, false, nullptr))
        return false;
    if (SameTextIgnoringCase(answer, oldName))
        return false;
    newName = answer;
    return true;
}

bool AskCategoryRename(const NParameterList::Def& definition, NString& oldName, NString& newName,
                       const NDynamicArray<Gel*>& runs)
{
    const NStr title("Rename Category");
    const CategoryFilter filter = AllowingFilter(CategoryDataBase::kRenameBit);
    // The list is owned here. A script fills it below; otherwise it stays as created until the
    // final names are written into it for recording.
    const std::unique_ptr<NParameterList> list = definition.NewList();
    NCommandManager& commands = NCommandManager::Instance();
    if (commands.GetScriptParameters(*list))
    {
        oldName = list->GetAt(0)->GetAt(0)->GetString();
        newName = list->GetAt(1)->GetString();
        if (!ScriptNameAllowed(title, oldName, filter, "rename"))
            return false;
        // An empty name, or one differing just in letter case, ends a script's command here
        // without a message, before the loop could open a dialog.
        if (newName.IsEmpty() || SameTextIgnoringCase(newName, oldName))
            return false;
    }
    else
    {
        if (!ChooseCategory(SetCategoryParam::Get(), oldName, title, NString(), runs, filter))
            return false;
        if (!AskNewCategoryName(newName, oldName))
            return false;
    }
    // Shown also while a script runs: a script's name may clash too.
    for (;;)
    {
        std::string clash;
        // "-" marks a name refused by CheckCategoryName: the loop asks again but skips the clash
        // box. Any other non-empty text is the reason shown to the user.
        if (!CheckCategoryName(title, newName, true))
            clash = "-";
        else
            clash = FindNameClash(newName, runs);
        if (clash.empty())
            break;
        if (clash != "-")
            ShowMessage(nullptr, NMessageKind::Error, title, NStr("Please choose another name"),
                        NStr(clash.c_str()), -1);
        // The box starts again from the old name, not from the refused one. Cancelling here gives
        // up the whole renaming, also for a script.
        if (!AskNewCategoryName(newName, oldName))
            return false;
    }
    // Written after the loop, so the recorded parameters hold the name finally accepted and not
    // one refused on the way.
    list->GetAt(0)->GetAt(0)->SetString(oldName);
    list->GetAt(1)->SetString(newName);
    commands.RecordParameters(*list);
    return true;
}

bool AskCategoryToDelete(const NParameterList::Def& definition, NString& name,
                         const NDynamicArray<Gel*>& runs)
{
    const NStr title("Delete Category");
    const CategoryFilter filter = AllowingFilter(CategoryDataBase::kDeleteBit);
    const std::unique_ptr<NParameterList> list = definition.NewList();
    if (NCommandManager::Instance().GetScriptParameters(*list))
    {
        name = list->GetAt(0)->GetAt(0)->GetString();
        return ScriptNameAllowed(title, name, filter, "delete");
    }
    // By hand the filter narrows what is offered, whereas a script's name is tested after it has
    // been read.
    return ChooseCategory(SetCategoryParam::Get(), name, title, NString(), runs, filter);
}

bool RenameCategoryCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<Gel*>& runs = context.GetSelectedGels();
    NString oldName;
    NString newName;
    if (!AskCategoryRename(RenameCategoryParam::Get(), oldName, newName, runs))
        return false;
    for (int r = runs.GetCount() - 1; r >= 0; --r)
    {
        // Each run gets its own record, even one without a manager, since Apply copes with that.
        // The record needs nothing but the two names.
        CommandHost::Get().GetGelUndoList(*runs[r]).Push(
            std::make_unique<RenameCategoryUndo>(&command, oldName, newName));
        if (AnnotationManager* manager = runs[r]->GetAnnotationManager())
            manager->RenameCategory(oldName, newName);
    }
    return true;
}

bool DeleteCategoryCommand(NCmd& command, CommandContext& context)
{
    const NDynamicArray<Gel*>& runs = context.GetSelectedGels();
    NString name;
    if (!AskCategoryToDelete(DeleteCategoryParam::Get(), name, runs))
        return false;
    // Must come before the first deletion: unlike a renaming, a deletion cannot be reversed from
    // the name alone.
    RecordUndoForEachGel(runs, &command, &AllAnnotationsUndo::Create);
    for (int r = runs.GetCount() - 1; r >= 0; --r)
        if (AnnotationManager* manager = runs[r]->GetAnnotationManager())
            manager->DeleteCategory(name);
    return true;
}
