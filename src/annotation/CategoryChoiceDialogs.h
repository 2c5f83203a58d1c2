#pragma once

#include "base/NStringArray.h"
#include "ui/QDialog.h"

#include <vector>

class CategoryData;
class NBaseString;
class NString;
class QTableControl;

/// One or several categories among names (resource 10164): a table of "Name", "Type" and
/// "Permanent" rows in natural order, whole rows selected; a double click accepts.
class NSelectCategoryDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10164;
    static constexpr int kTableId = 1100;

    NSelectCategoryDlg(const NBaseString& title, const NBaseString& message,
                       const NStringArray& names, bool multiple);
    ~NSelectCategoryDlg() override;

    /// Exactly that row selected when it is one; nothing otherwise.
    void SelectRow(int index);
    /// Until a row is chosen or the dialog is cancelled; true with the chosen names in the
    /// order of selection.
    bool Run(NStringArray& out);

    [[nodiscard]] const NStringArray& GetNames() const { return m_names; }
    [[nodiscard]] QTableControl* GetTable() const { return m_table; }

protected:
    NSelectCategoryDlg(int resource, const NBaseString& title, const NBaseString& message,
                       const NStringArray& names, bool multiple, bool focusTable);

    QTableControl* m_table = nullptr; // owned by the dialog's controls
    NStringArray m_names;
};

/// A category among names or a typed new name (resource 10162, name field 1300).
class NSelectCreateCategoryDlg : public NSelectCategoryDlg
{
public:
    static constexpr int kResourceId = 10162;
    static constexpr int kNameId = 1300;

    NSelectCreateCategoryDlg(const NBaseString& title, const NBaseString& message,
                             const NStringArray& names);

    /// The first selected row's name into the name field; with accept, the default button.
    void TakeSelection(bool accept);
    /// The name field emptied, then given the selected row's name; true with the field's text.
    bool Run(NString& out);
};

/// The name chosen last in any of the routines below; empty at start.
[[nodiscard]] NString& RememberedCategory();

/// One category among definitions (sorted in natural order); an empty message becomes "Please
/// select a category.". True with the name, which is remembered.
bool SelectOneCategory(const NBaseString& title, const NBaseString& message,
                       const std::vector<CategoryData*>& definitions, NString& out);
/// An existing or a new category name, trimmed; true with the name, which is remembered.
bool SelectOrTypeCategory(const NBaseString& title, const NBaseString& message,
                          const std::vector<CategoryData*>& definitions, NString& out);
/// One or more categories among names; the first chosen is remembered.
bool SelectCategories(const NBaseString& title, const NBaseString& message,
                      const NStringArray& names, NStringArray& out);
