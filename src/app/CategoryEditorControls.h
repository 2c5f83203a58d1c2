#pragma once

#include "prefs/AnnotationCategoryDataManager.h"

class QControl;
class QControlsSupervisor;

/// The shared part of the annotation category editors over their window's controls: the type
/// list 1350, "Is Unique" 1600, the external engine 1301 with its label 1203, the colour picker
/// 10, "Hide labels" 1601 and the category list 1100, the working list and the current record.
/// The window forwards the actions of 1100 and 1350 to OnListAction and OnTypeAction.
class CategoryEditorControls
{
public:
    /// Fills the type list and names the controls; no current record.
    explicit CategoryEditorControls(QControlsSupervisor& window);

    /// Delete and Rename buttons whose state follows the current record (not owned).
    void SetDeleteRename(QControl* deleteButton, QControl* renameButton);
    /// The controls into the current record; nothing without one.
    void StoreControls();
    /// The current record into the controls, and which controls are shown and enabled.
    void UpdateControls();
    /// Fills list 1100, selects entry 0 and runs OnListAction.
    void InitList();
    /// List 1100 emptied and filled with the working list's names.
    void FillList();
    /// Selects index of list 1100 (when valid) and runs OnListAction.
    void SelectAndUpdate(int index);
    /// Stores the record being left, takes the record of the list's selection, updates.
    void OnListAction();
    /// The type list changed: stores and updates.
    void OnTypeAction();

    [[nodiscard]] AnnotationCategoryDataManager& GetList() { return m_list; }
    /// The current record: one of the list, a caller's record, or null.
    [[nodiscard]] CategoryData* GetCurrent() const { return m_current; }
    void SetCurrent(CategoryData* record) { m_current = record; }
    /// The selected index of list 1100; -1 when none.
    [[nodiscard]] int GetSelectedIndex() const;

private:
    QControlsSupervisor& m_window;
    AnnotationCategoryDataManager m_list;
    CategoryData* m_current = nullptr; // not owned
    QControl* m_delete = nullptr;      // not owned
    QControl* m_rename = nullptr;      // not owned
};
