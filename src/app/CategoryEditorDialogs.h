#pragma once

#include "app/CategoryEditorControls.h"
#include "base/NDynamicArray.h"
#include "ui/QDialog.h"

#include <vector>

class CategoryFilter;
class Gel;
class NCmd;
class NStringArray;
class OptionsRefresh;

/// "Edit Categories Attributes" (resource 10161): the attributes of the non-persistent
/// categories of some MS-Runs.
class EditAnnotationCategoryAttributeDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10161;
    /// The working list: copies of the definitions of the runs' categories.
    explicit EditAnnotationCategoryAttributeDlg(const NDynamicArray<Gel*>& runs);
    [[nodiscard]] CategoryEditorControls& GetEditor() { return m_editor; }

private:
    CategoryEditorControls m_editor;
};

/// "Create Category" (resource 10083): the constraints of a new category, edited in record.
class CreateAnnotationCategoryDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10083;
    /// record is renamed to name, type "Text", not unique, the colour of colour-table entry 17,
    /// shown by default; it must outlive the dialog. OK stores the controls into it.
    CreateAnnotationCategoryDlg(const NBaseString& name, CategoryData& record);
    [[nodiscard]] CategoryEditorControls& GetEditor() { return m_editor; }

private:
    CategoryEditorControls m_editor;
};

/// Runs "Edit Categories Attributes" for runs; on OK an undo of all definitions is recorded for
/// command (null: none) and the definitions are written. "No category available" when the
/// runs have no editable category.
void EditAnnotationCategoryAttributes(const NDynamicArray<Gel*>& runs, NCmd* command,
                                      OptionsRefresh& refresh);

/// A name through ValidateNewCategoryName (refusing the report tables' reserved names too);
/// for a name without definition the "Create Category" dialog then edits record. False when
/// cancelled.
bool CreateCategoryWithConstraints(const NBaseString& title,
                                   const std::vector<CategoryData*>& candidates,
                                   const CategoryFilter& filter, const NStringArray& refused,
                                   const NBaseString& noun, CategoryData& record, bool checkTypes);
