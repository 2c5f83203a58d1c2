/*
 * Keeps one category record and a window's controls in step. A change of selection or type first
 * writes the controls into the current record, then shows the record that is now current and
 * decides which controls are visible and enabled. The current record is a bare pointer, into the
 * working list or to a caller's record, so it must stay valid until it is replaced. Controls the
 * window lacks are passed over.
 */
#include "app/CategoryEditorControls.h"

#include "app/CategoryEditing.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "ui/QColorPicker.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QPopUpList.h"
#include "ui/QScrollList.h"
#include "ui/QTextControl.h"
#include "ui/QToggleControl.h"

namespace
{
constexpr int kTypeList = 1350;
constexpr int kUnique = 1600;
constexpr int kEngineLabel = 1203;
constexpr int kEngine = 1301;
constexpr int kUrlButton = 4;
constexpr int kExeButton = 5;
constexpr int kColorLabel = 1204;
constexpr int kColor = 10;
constexpr int kHideLabels = 1601;
constexpr int kList = 1100;

/// 0 shows, 1 hides, 2 enables, 3 disables (QControl::SetState).
void Apply(QControl* control, EditorControlState state)
{
    if (control == nullptr)
        return;
    if (state == EditorControlState::Hidden)
    {
        control->SetState(1);
        return;
    }
    // Visibility and enabling are set separately, so a control hidden for the previous record must
    // be shown again before it is enabled or disabled.
    control->SetState(0);
    control->SetState(state == EditorControlState::Enabled ? 2 : 3);
}

void SetText(QControlsSupervisor& window, int identifier, const char* text)
{
    if (QTextControl* control = window.GetTextControl(identifier))
        control->SetText(NStr(text));
}
} // namespace

CategoryEditorControls::CategoryEditorControls(QControlsSupervisor& window) : m_window(window)
{
    // The order of the entries matters: StoreControls and UpdateControls translate between a row
    // of this list and a type number.
    if (QPopUpList* types = m_window.GetPopUpList(kTypeList))
    {
        NStringArray names;
        FillCategoryTypeList(names);
        types->AddItems(names);
    }
    SetText(m_window, kHideLabels, "Hide labels");
    SetText(m_window, kColorLabel, "Color");
}

void CategoryEditorControls::SetDeleteRename(QControl* deleteButton, QControl* renameButton)
{
    m_delete = deleteButton;
    m_rename = renameButton;
}

void CategoryEditorControls::StoreControls()
{
    if (m_current == nullptr)
        return;
    CategoryData& record = *m_current;
    // The setter takes both values, so the record's own name is passed back and only the type
    // changes. A row outside the list stores type 2.
    if (QPopUpList* types = m_window.GetPopUpList(kTypeList))
        record.SetNameAndType(record.GetName(), CategoryTypeOfListIndex(types->GetSelection()));
    // Values are read from hidden and disabled controls too. This is harmless to the record only
    // because UpdateControls fills every control from it, whatever its state.
    if (QToggleControl* unique = m_window.GetToggleControl(kUnique))
        record.unique = unique->IsChecked();
    if (QTextControl* engine = m_window.GetTextControl(kEngine))
    {
        NString text;
        engine->GetText(text);
        record.externalEngine = text;
    }
    if (QToggleControl* hide = m_window.GetToggleControl(kHideLabels))
        record.hiddenByDefault = hide->IsChecked();
    if (QColorPicker* picker = m_window.GetColorPicker(kColor))
        record.color = picker->GetColor();
}

void CategoryEditorControls::UpdateControls()
{
    // Without a record the controls keep the values last shown and only their states change;
    // StoreControls then ignores those values.
    if (m_current != nullptr)
    {
        const CategoryData& record = *m_current;
        if (QPopUpList* types = m_window.GetPopUpList(kTypeList))
            types->SetSelection(CategoryListIndexOfType(record.GetType()));
        if (QToggleControl* unique = m_window.GetToggleControl(kUnique))
            unique->SetChecked(record.unique);
        if (QTextControl* engine = m_window.GetTextControl(kEngine))
            engine->SetText(record.externalEngine);
        if (QColorPicker* picker = m_window.GetColorPicker(kColor))
            picker->SetColor(record.color);
        if (QToggleControl* hide = m_window.GetToggleControl(kHideLabels))
            hide->SetChecked(record.hiddenByDefault);
    }
    const CategoryControlStates states = GetCategoryControlStates(m_current);
    Apply(m_window.FindControl(kTypeList), states.typeList);
    Apply(m_window.FindControl(kUnique), states.unique);
    // Both buttons are null until SetDeleteRename is called, and Apply skips them until then.
    Apply(m_delete, states.deleteRename);
    Apply(m_rename, states.deleteRename);
    Apply(m_window.FindControl(kEngine), states.engine);
    Apply(m_window.FindControl(kEngineLabel), states.engine);
    Apply(m_window.FindControl(kUrlButton), EditorControlState::Hidden);
    Apply(m_window.FindControl(kExeButton), EditorControlState::Hidden);
}

// The working list must be loaded first. The selection step stores the current record, so
// m_current must be null or still valid here.
void CategoryEditorControls::InitList()
{
    FillList();
    SelectAndUpdate(0);
}

void CategoryEditorControls::FillList()
{
    QScrollList* list = m_window.GetScrollList(kList);
    if (list == nullptr)
        return;
    // Row i must stand for record i, because OnListAction uses the selected row as an index into
    // m_list.
    list->Clear();
    for (int i = 0; i < m_list.GetCount(); ++i)
        list->InsertItem(m_list[i].GetName(), -1);
}

void CategoryEditorControls::SelectAndUpdate(int index)
{
    if (QScrollList* list = m_window.GetScrollList(kList))
        list->SetSelected(index, true);
    // Called directly, so the current record is settled even in a window without the list, where
    // the index is -1 and no record is current.
    OnListAction();
}

void CategoryEditorControls::OnListAction()
{
    // Must come before m_current changes, or the edits would go into the wrong record. Going from
    // row 0 to row 2 stores into record 0, then shows record 2.
    StoreControls();
    const int index = GetSelectedIndex();
    m_current = index >= 0 && index < m_list.GetCount() ? &m_list[index] : nullptr;
    UpdateControls();
}

void CategoryEditorControls::OnTypeAction()
{
    // The new type has to be in the record first: UpdateControls would otherwise set the list back
    // to the old type and choose the states for it.
    StoreControls();
    UpdateControls();
}

int CategoryEditorControls::GetSelectedIndex() const
{
    QScrollList* list = m_window.GetScrollList(kList);
    return list != nullptr ? list->GetValue() : -1;
}
