/*
 * Runs two modal dialogs over the shared category editor. One edits copies of the definitions of
 * the runs' categories, which are written back only after OK; the other edits a caller's record in
 * place. Both constructors bind the actions before they show a record. Leaving a record in the
 * list stores it, and OK stores the one still shown.
 */
#include "app/CategoryEditorDialogs.h"

#include "app/CategoryEditing.h"
#include "app/OptionsRefresh.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "prefs/SharedCategoriesDataUndo.h"
#include "prefs/SharedCategoryData.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QResource.h"
#include "view/GlobalColorTable.h"

#include <string>

namespace
{
constexpr int kNewCategoryColorEntry = 17;

// The callbacks cast the supervisor back to Dialog and use the result unchecked, so the bound
// controls must belong to a window of exactly that kind or one derived from it.
template <class Dialog> void BindEditorActions(Dialog& dialog)
{
    if (QControl* types = dialog.FindControl(1350))
        types->SetActionCallback(
            [](QControlsSupervisor* supervisor, QControl*)
            { dynamic_cast<Dialog*>(supervisor)->GetEditor().OnTypeAction(); });
    if (QControl* list = dialog.FindControl(1100))
        list->SetActionCallback([](QControlsSupervisor* supervisor, QControl*)
                                { dynamic_cast<Dialog*>(supervisor)->GetEditor().OnListAction(); });
    // The record on show has not been left through the list, so its last edits are still only in
    // the controls.
    dialog.SetOkCallback(
        [&dialog](QDialog&)
        {
            dialog.GetEditor().StoreControls();
            return true;
        });
}
} // namespace

EditAnnotationCategoryAttributeDlg::EditAnnotationCategoryAttributeDlg(
    const NDynamicArray<Gel*>& runs)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr),
      m_editor(*this)
{
    SetTitle(NStr("Edit Categories Attributes"));
    SetMessageText(NStr("Define the annotation categories."));
    BindEditorActions(*this);
    // Loading comes first because InitList fills the visible list from these records and makes
    // entry 0 current.
    LoadRunCategories(runs, m_editor.GetList());
    m_editor.InitList();
}

CreateAnnotationCategoryDlg::CreateAnnotationCategoryDlg(const NBaseString& name,
                                                         CategoryData& record)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr),
      m_editor(*this)
{
    SetTitle(NStr("Create Category"));
    const std::string message = "Define constraints for category: '" +
                                std::string(name.GetText(), std::size_t(name.GetLength())) + "'";
    SetMessageText(NStr(message.c_str()));
    BindEditorActions(*this);
    // The defaults must be in the record before UpdateControls below copies it into the controls.
    record.SetNameAndType(name, CategoryDataBase::kText);
    record.unique = false;
    record.color = GlobalColorTable::Get(kNewCategoryColorEntry);
    record.hiddenByDefault = false;
    m_editor.SetCurrent(&record);
    m_editor.UpdateControls();
}

void EditAnnotationCategoryAttributes(const NDynamicArray<Gel*>& runs, NCmd* command,
                                      OptionsRefresh& refresh)
{
    EditAnnotationCategoryAttributeDlg dialog(runs);
    // The constructor has already loaded the records, so an empty list is noticed before the
    // dialog is run.
    if (dialog.GetEditor().GetList().GetCount() == 0)
    {
        ShowMessage(nullptr, NMessageKind::Information, NStr("Edit Categories Attributes"),
                    NStr("No category available"),
                    NStr("No category allows to edit its attributes."), -1);
        return;
    }
    // Cancel drops the copies and leaves the definitions alone. After OK the undo is recorded
    // before ApplyCategoryRecords, since it has to hold the definitions as they were.
    if (!dialog.RunModal())
        return;
    (void)SharedCategoriesDataUndo::Record(command);
    NDynamicArray<Gel*> openRuns;
    refresh.GetOpenRuns(openRuns);
    // The edited runs need not be among the open ones, so the missing ones are added once each:
    // open A, B and edited B, C give A, B, C.
    for (int i = 0; i < runs.GetCount(); ++i)
        if (openRuns.IndexOf(runs[i]) < 0)
            (void)openRuns.Add(runs[i]);
    ApplyCategoryRecords(dialog.GetEditor().GetList(), openRuns, refresh);
}

bool CreateCategoryWithConstraints(const NBaseString& title,
                                   const std::vector<CategoryData*>& candidates,
                                   const CategoryFilter& filter, const NStringArray& refused,
                                   const NBaseString& noun, CategoryData& record, bool checkTypes)
{
    // The report tables' reserved names are refused by the category name check itself.
    if (!ValidateNewCategoryName(title, candidates, filter, refused, noun, record, checkTypes))
        return false;
    // An existing definition was already copied into record by the validation, so its constraints
    // are not asked for again.
    if (SharedCategoryData::Find(record.GetName()) != nullptr)
        return true;
    // A separate copy, because the dialog's constructor renames record from this name.
    const NString name = record.GetName();
    CreateAnnotationCategoryDlg dialog(name, record);
    // On cancel record already carries the new name and defaults, so the caller must go by the
    // result.
    return dialog.RunModal();
}
