/*
 * Shows the tabbed Options dialog and moves values between the user preferences and its five
 * pages. Page constructors fill controls, addressed by numeric identifier, from the preferences;
 * the description categories arrive through a separate LoadCategories call. Pressing OK runs
 * ApplyOptions, where each page reads its controls back and stores them, handing most changes to
 * an OptionsRefresh as well. Button and list callbacks are captureless, so they find their page
 * again by casting the supervisor they receive. Two command handlers are installed at the end, one
 * for this dialog and one for editing annotation category attributes.
 */
#include "app/OptionsDialog.h"

#include "annotation/CategoryCommands.h"
#include "app/Application.h"
#include "app/CategoryEditing.h"
#include "app/CategoryEditorDialogs.h"
#include "app/CommandExecutes.h"
#include "app/OptionsRefresh.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "command/CommandContext.h"
#include "prefs/CategoryFilter.h"
#include "prefs/NUserPreferences.h"
#include "prefs/SharedCategoryData.h"
#include "prefs/UserParameterInformation.h"
#include "prefs/ValueTypes.h"
#include "ui/AskTextValue.h"
#include "ui/ParameterHandler.h"
#include "ui/QApplication.h"
#include "ui/QColorPicker.h"
#include "ui/QEditField.h"
#include "ui/QPopUpList.h"
#include "ui/QRadioText.h"
#include "ui/QResource.h"
#include "ui/QScrollList.h"
#include "ui/QSetFolderDialog.h"
#include "ui/QTabDialog.h"
#include "ui/QTextControl.h"
#include "ui/QToggleControl.h"
#include "workspace/NWorkspaceWindow.h"

#include <strings.h>

namespace
{
constexpr int kOptionsResource = 10050;
constexpr int kNameResource = 4000;
constexpr int kOptionsWidth = 420;
constexpr int kOptionsHeight = 530;
// This table, kLabelIds and kLabelTexts are parallel to the colors array of DisplayPageValues:
// index 2 is picker 7, label 1203 and the text "Selected". An entry moved in one table must move
// in the others, or a color is shown and stored under another label.
constexpr int kPickerIds[DisplayPageValues::kColorCount] = {5, 6, 7, 8, 9, 10};
constexpr int kLabelIds[DisplayPageValues::kColorCount] = {1201, 1202, 1203, 1204, 1205, 1206};
constexpr const char* kLabelTexts[DisplayPageValues::kColorCount] = {
    "Enabled", "Disabled", "Selected", "Overlapped", "Match Vector", "Plot Background"};

// An identifier the window does not know is passed over, so a page can be filled without testing
// each control first.
void SetText(QControlsSupervisor& window, int identifier, const char* text)
{
    if (QTextControl* control = window.GetTextControl(identifier))
        control->SetText(NStr(text));
}

void SetChecked(QControlsSupervisor& window, int identifier, bool checked)
{
    if (QToggleControl* control = window.GetToggleControl(identifier))
        control->SetChecked(checked);
}

/// The check box's or radio button's state; fallback when the control is missing.
bool IsChecked(const QControlsSupervisor& window, int identifier, bool fallback)
{
    QControl* control = window.FindControl(identifier);
    if (control == nullptr)
        return fallback;
    // The kind decides which typed getter is used, since radio buttons and check boxes are reached
    // by different ones. A control of another kind gives the fallback, as a missing one does.
    if (control->GetKind() == QControl::kRadioText)
        return window.GetRadioText(identifier)->IsChecked();
    if (control->GetKind() == QControl::kToggleText)
        return window.GetToggleControl(identifier)->IsChecked();
    return fallback;
}

void CheckRadio(QControlsSupervisor& window, int identifier)
{
    if (QRadioText* radio = window.GetRadioText(identifier))
        radio->Check(false);
}

// The control remains part of the window, and the pages' GetValues functions still ask for the
// hidden ones, so a hidden control must be filled with the stored value too.
void HideControl(QControlsSupervisor& window, int identifier)
{
    if (QControl* control = window.FindControl(identifier))
        control->SetState(1);
}

// The fallback stands in only for a missing list. A list that exists but has no selection gives an
// empty text.
NString SelectedText(const QControlsSupervisor& window, int identifier, const NString& fallback)
{
    QPopUpList* list = window.GetPopUpList(identifier);
    if (list == nullptr)
        return fallback;
    NString text;
    const int selection = list->GetSelection();
    if (selection >= 0)
        list->GetItemText(selection, text);
    return text;
}

// Selects the first name equal to the wanted one. With names A, B, C the text C selects index 2,
// while a text that is not among them selects index 0, and reading the list back then gives A.
void FillAndSelect(QPopUpList* list, const NStringArray& names, const NBaseString& selected)
{
    if (list == nullptr)
        return;
    list->AddItems(names);
    int index = 0;
    for (int i = 0; i < names.GetCount(); ++i)
        if (names[i]->IsEqual(selected))
        {
            index = i;
            break;
        }
    list->SetSelection(index);
}

// Gives null when the supervisor is a different kind of window. The callbacks use the result
// without a test, so each may be attached only to controls of the page type it names.
template <class Page> Page* PageOf(QControlsSupervisor* supervisor)
{
    return dynamic_cast<Page*>(supervisor);
}

bool SameTextIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    // The lengths are compared first because strncasecmp looks at no more than the given count:
    // "Age" and "Ages" would otherwise match over three characters.
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}

// Validation callback of the name dialog. It writes only to refuse, clearing the flag of field 0,
// the dialog's single field; with a non-empty name the flag is left as it came.
void RefuseEmptyName(const NStringArray& values, unsigned char* accepted, void*)
{
    if (values.GetCount() > 0 && !values[0]->IsEmpty())
        return;
    accepted[0] = 0;
    ShowMessage(nullptr, NMessageKind::Error, NStr("Error"), NStr("Please enter a valid name."),
                NString(), -1);
}
} // namespace

DlgPreference_TabGeneralSpexia::DlgPreference_TabGeneralSpexia(NUserPreferences& preferences)
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false),
      m_preferences(preferences)
{
    SetTitle(NStr("General"));
    const GeneralPageValues values = GeneralPageValues::Read(preferences);
    SetText(*this, 1200, "Image display");
    SetText(*this, 1201, "Mass Spectra orientation");
    SetText(*this, 1600, "Horizontal");
    SetText(*this, 1601, "Vertical");
    // The two orientation radios stand for one boolean: GetValues looks only at 1601, so 1600
    // needs no reading of its own.
    CheckRadio(*this, values.vertical ? 1601 : 1600);
    SetText(*this, 1202, "Import Data - Precision");
    SetText(*this, 1606, "Mass Step");
    // The hidden radio keeps precision mode 0: one radio of a group is always checked here.
    CheckRadio(*this, values.massStepMode ? 1606 : 1607);
    if (QTextControl* step = GetTextControl(1300))
        step->SetText(values.massStepText);
    HideControl(*this, 1607);
    HideControl(*this, 1301);
    SetText(*this, 1602, "Popup message when import is finished");
    SetChecked(*this, 1602, values.endImportMessage);
    SetText(*this, 1203, "Web Update");
    SetText(*this, 1603, "Check at startup");
    SetChecked(*this, 1603, values.checkUpdateAtStartup);
    SetText(*this, 1204, "MS Properties");
    SetText(*this, 1205, "Detection");
    HideControl(*this, 1350);
    HideControl(*this, 1204);
    HideControl(*this, 1205);
    // The selection comes from GetCurrentDetector and not from the values read above. The list is
    // hidden, yet GetValues takes its text, so it has to be set here.
    if (QPopUpList* detector = GetPopUpList(1350))
        detector->SetSelection(GetCurrentDetector());
}

GeneralPageValues DlgPreference_TabGeneralSpexia::GetValues() const
{
    // Starts from a fresh read of the preferences, so whatever has no control on this page, or
    // whose control is missing, keeps its stored value when the result is applied.
    GeneralPageValues values = GeneralPageValues::Read(m_preferences);
    values.vertical = IsChecked(*this, 1601, values.vertical);
    values.endImportMessage = IsChecked(*this, 1602, values.endImportMessage);
    values.checkUpdateAtStartup = IsChecked(*this, 1603, values.checkUpdateAtStartup);
    values.massStepMode = IsChecked(*this, 1606, values.massStepMode);
    if (QTextControl* step = GetTextControl(1300))
        step->GetText(values.massStepText);
    // Unlike the other fields, a missing detector list gives an empty text here and not the value
    // just read.
    values.detectorText = SelectedText(*this, 1350, NString());
    return values;
}

void DlgPreference_TabGeneralSpexia::Apply(OptionsRefresh& refresh)
{
    GetValues().Apply(m_preferences, refresh);
}

// m_before keeps the values the page opened with. They fill the controls now, and later serve as
// the base of GetValues and as the earlier state handed to Apply.
DlgPreference_TabDisplay::DlgPreference_TabDisplay(NUserPreferences& preferences)
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false),
      m_preferences(preferences), m_before(DisplayPageValues::Read(preferences))
{
    SetTitle(NStr("Display"));
    SetText(*this, 1200, "Colors");
    SetText(*this, 4, "Reset All");
    if (QControl* reset = FindControl(4))
        reset->SetActionCallback([](QControlsSupervisor* supervisor, QControl*)
                                 { PageOf<DlgPreference_TabDisplay>(supervisor)->ResetAll(); });
    for (int i = 0; i < DisplayPageValues::kColorCount; ++i)
    {
        SetText(*this, kLabelIds[i], kLabelTexts[i]);
        if (QColorPicker* picker = GetColorPicker(kPickerIds[i]))
            picker->SetColor(m_before.colors[i]);
    }
    SetText(*this, 1207, "Display");
    SetText(*this, 1208, "Coordinate Unit");
    if (QPopUpList* units = GetPopUpList(1350))
    {
        units->SetState(4);
        // Each choice is inserted at its own number, so the list's selection index is directly the
        // unitIndex that is stored. Reordering the choices would change the meaning of saved
        // values.
        for (int i = 0; i < 3; ++i)
            units->InsertItem(NStr(FillCoordinateUnitChoices(i)), i);
        units->SetSelection(m_before.unitIndex);
    }
    SetChecked(*this, 1600, m_before.selectionOutliner);
    SetText(*this, 1209, "Dual Color");
    if (QPopUpList* pairs = GetPopUpList(1351))
    {
        pairs->SetState(4);
        // As with the units, the position in the list is the stored dualColorIndex.
        for (int i = 0; i < 6; ++i)
            pairs->InsertItem(NStr(GetDualColorPairName(i)), i);
        pairs->SetSelection(m_before.dualColorIndex);
    }
}

// Changes only what the color pickers show; the unit, the outliner box and the dual colors stay as
// they are. Nothing reaches the preferences until Apply, and m_before keeps the opening colors.
void DlgPreference_TabDisplay::ResetAll()
{
    DisplayPageValues defaults;
    defaults.ResetColors();
    for (int i = 0; i < DisplayPageValues::kColorCount; ++i)
        if (QColorPicker* picker = GetColorPicker(kPickerIds[i]))
            picker->SetColor(defaults.colors[i]);
}

DisplayPageValues DlgPreference_TabDisplay::GetValues() const
{
    // Begins with the opening values and not with a new read of the preferences, so a missing
    // control yields what the page was opened with.
    DisplayPageValues values = m_before;
    for (int i = 0; i < DisplayPageValues::kColorCount; ++i)
        if (QColorPicker* picker = GetColorPicker(kPickerIds[i]))
            values.colors[i] = picker->GetColor();
    if (QPopUpList* units = GetPopUpList(1350))
        values.unitIndex = units->GetSelection();
    if (QPopUpList* pairs = GetPopUpList(1351))
        values.dualColorIndex = pairs->GetSelection();
    values.selectionOutliner = IsChecked(*this, 1600, values.selectionOutliner);
    return values;
}

void DlgPreference_TabDisplay::Apply(OptionsRefresh& refresh)
{
    // Both the opening values and the new ones are passed on. m_before is not renewed afterwards,
    // which fits a dialog that applies once and then closes.
    GetValues().Apply(m_before, m_preferences, refresh);
}

DlgPreference_TabQuantification::DlgPreference_TabQuantification(NUserPreferences& preferences)
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false),
      m_preferences(preferences)
{
    SetTitle(NStr("Quantification"));
    const QuantificationPageValues values = QuantificationPageValues::Read(preferences);
    NStringArray shortList;
    FillValueTypeNames(shortList, false, false);
    // The two lists are filled with different flags, so the same type name may sit at different
    // positions in them. Values therefore travel by name and not by index.
    FillAndSelect(GetPopUpList(1350), shortList, values.defaultTypeName);
    NStringArray fullList;
    FillValueTypeNames(fullList, false, true);
    FillAndSelect(GetPopUpList(1351), fullList, values.digeTypeName);
    SetText(*this, 1600, "Compute area and volume in mm2 (based on image resolution)");
    SetChecked(*this, 1600, values.areaInMm);
    // These controls are hidden only after they were filled: GetValues still reads 1351 and 1600,
    // so a stored type name found in the list goes back unchanged on Apply.
    HideControl(*this, 1351);
    HideControl(*this, 1202);
    HideControl(*this, 1600);
    HideControl(*this, 1203);
}

QuantificationPageValues DlgPreference_TabQuantification::GetValues() const
{
    QuantificationPageValues values = QuantificationPageValues::Read(m_preferences);
    values.defaultTypeName = SelectedText(*this, 1350, values.defaultTypeName);
    values.digeTypeName = SelectedText(*this, 1351, values.digeTypeName);
    values.areaInMm = IsChecked(*this, 1600, values.areaInMm);
    return values;
}

void DlgPreference_TabQuantification::Apply(OptionsRefresh& refresh)
{
    GetValues().Apply(m_preferences, refresh);
}

// Leaves the list empty. LoadCategories must follow before the dialog runs, as it fills the rows
// and gives the Delete button its first state.
DlgPreference_TabGelDescriptions::DlgPreference_TabGelDescriptions(NUserPreferences& preferences)
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false),
      m_preferences(preferences)
{
    SetTitle(NStr("MS-Run Descriptions"));
    SetMessageText(NStr("Define the permanent MS-Run Description categories."));
    if (QControl* list = FindControl(1100))
        list->SetActionCallback(
            [](QControlsSupervisor* supervisor, QControl*)
            { PageOf<DlgPreference_TabGelDescriptions>(supervisor)->OnSelection(); });
    SetText(*this, 4, "Delete");
    if (QControl* button = FindControl(4))
        button->SetActionCallback(
            [](QControlsSupervisor* supervisor, QControl*)
            { PageOf<DlgPreference_TabGelDescriptions>(supervisor)->DeleteCategory(); });
    SetText(*this, 5, "Add...");
    if (QControl* button = FindControl(5))
        button->SetActionCallback(
            [](QControlsSupervisor* supervisor, QControl*)
            { PageOf<DlgPreference_TabGelDescriptions>(supervisor)->AddCategory(); });
}

// Row i of the scroll list shows category i of m_list. Selection and deletion pass the row number
// straight to m_list, so both must change together and keep the same order.
void DlgPreference_TabGelDescriptions::LoadCategories(
    const GelDescriptionCategoryManager& categories)
{
    m_list.Load(categories);
    if (QScrollList* list = GetScrollList(1100))
    {
        list->Clear();
        for (int i = 0; i < m_list.GetCategories().GetCount(); ++i)
            list->InsertItem(m_list.GetCategories()[i].GetName(), -1);
    }
    UpdateDeleteButton();
}

void DlgPreference_TabGelDescriptions::OnSelection()
{
    QScrollList* list = GetScrollList(1100);
    // Without a list control, -1 is passed to stand for no selection.
    m_list.Select(list != nullptr ? list->GetValue() : -1);
    UpdateDeleteButton();
}

// Nothing else on this page sets the button's state, so this must be called after every change of
// the selection or of the list.
void DlgPreference_TabGelDescriptions::UpdateDeleteButton()
{
    if (QControl* button = FindControl(4))
        button->SetState(m_list.CanDelete() ? 2 : 3);
}

void DlgPreference_TabGelDescriptions::DeleteCategory()
{
    const int index = m_list.GetSelection();
    if (index < 0)
        return;
    // The row goes by the index read above, before DeleteSelected can change the selection, so the
    // control and m_list lose the same entry.
    if (QScrollList* list = GetScrollList(1100))
        list->DeleteItem(index);
    m_list.DeleteSelected();
    UpdateDeleteButton();
}

void DlgPreference_TabGelDescriptions::AddCategory()
{
    NStringArray refused;
    // All present names are refused, so a new category cannot repeat one of them, even in other
    // letter case. A cancelled question leaves both lists as they were.
    m_list.GetNames(refused);
    NString name;
    if (!AskNewDescriptionCategoryName(NStr("Add category"), NStr("Enter category name."), refused,
                                       name, this))
        return;
    (void)m_list.Add(name);
    if (QScrollList* list = GetScrollList(1100))
    {
        list->InsertItem(name, -1);
        // The new row was appended, so it is the last one: with four rows before, the count is now
        // five and row 4 is selected.
        list->SetSelected(list->GetCount() - 1, true);
    }
    UpdateDeleteButton();
}

// The page's only write to the preferences; additions and deletions stay in m_list until then.
void DlgPreference_TabGelDescriptions::Apply()
{
    m_list.StoreInto(m_preferences.gelCategories);
}

bool AskNewDescriptionCategoryName(const NBaseString& title, const NBaseString& prompt,
                                   const NStringArray& refused, NString& out, QBaseWindow* parent)
{
    static const ParameterHandler::Field kFields[] = {
        {"Name", ParameterHandler::kText, "", "", 0, 0}};
    ParameterHandler dialog(QWindowResource(kNameResource), parent, title, prompt, kFields, 1,
                            &RefuseEmptyName, nullptr);
    // Asks again until the name is new or the user cancels. With "Age" refused, typing "AGE"
    // brings the warning and another round, while "Ages" is accepted.
    for (;;)
    {
        NStringArray values;
        // On cancel out is left untouched, so callers must look at the result before using the
        // name.
        if (!dialog.RunAndGetValues(&values) || values.GetCount() == 0)
            return false;
        // This refers into values, which lives for one round only; the name is copied to out
        // before returning.
        const NString& name = *values[0];
        bool exists = false;
        for (int i = 0; i < refused.GetCount() && !exists; ++i)
            exists = SameTextIgnoringCase(*refused[i], name);
        if (!exists)
        {
            out = name;
            return true;
        }
        const std::string text =
            "The category \"" + std::string(name.GetText()) + "\" already exists.";
        ShowMessage(&dialog, NMessageKind::Warning, title, NStr(text.c_str()), NString(), -1);
    }
}

DlgPreference_TabAnnotations::DlgPreference_TabAnnotations(NUserPreferences& preferences)
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false),
      m_preferences(preferences), m_editor(*this)
{
    SetTitle(NStr("Annotations"));
    if (QControl* types = FindControl(1350))
        types->SetActionCallback(
            [](QControlsSupervisor* supervisor, QControl*)
            { PageOf<DlgPreference_TabAnnotations>(supervisor)->GetEditor().OnTypeAction(); });
    if (QEditField* folder = GetEditField(1300))
    {
        const NString& text = preferences.annotationLinkFolder.GetString();
        folder->SetText(text);
        // The end of a long path shows.
        const int last = text.GetLength() - 1;
        // Both ends are equal, so this places a caret and marks no text: ten characters give last
        // 9 and position 8. Texts of up to two characters, the empty one included, give position
        // 0.
        folder->SetSelection(last > 0 ? last - 1 : 0, last > 0 ? last - 1 : 0);
    }
    SetText(*this, 1206, "Annotations file link folder");
    const struct
    {
        int id;
        QControl::ActionCallback action;
    } buttons[] = {
        {6, [](QControlsSupervisor* s, QControl*)
         { PageOf<DlgPreference_TabAnnotations>(s)->AddPermanentCategory(); }},
        {7, [](QControlsSupervisor* s, QControl*)
         { PageOf<DlgPreference_TabAnnotations>(s)->DeleteCategory(); }},
        {9, [](QControlsSupervisor* s, QControl*)
         { PageOf<DlgPreference_TabAnnotations>(s)->RenameCategory(); }},
        {8, [](QControlsSupervisor* s, QControl*)
         { PageOf<DlgPreference_TabAnnotations>(s)->ChooseLinkFolder(); }},
    };
    // A button that is not in the window is skipped, and the others still get their actions.
    for (const auto& button : buttons)
        if (QControl* control = FindControl(button.id))
            control->SetActionCallback(button.action);
    SetText(*this, 8, "...");
    // The editor needs its buttons, its records and the list's callback in place before InitList,
    // which therefore comes last.
    m_editor.SetDeleteRename(FindControl(7), FindControl(9));
    LoadPermanentCategories(m_editor.GetList());
    if (QControl* list = FindControl(1100))
        list->SetActionCallback(
            [](QControlsSupervisor* supervisor, QControl*)
            { PageOf<DlgPreference_TabAnnotations>(supervisor)->GetEditor().OnListAction(); });
    m_editor.InitList();
}

void DlgPreference_TabAnnotations::AddPermanentCategory()
{
    std::vector<CategoryData*> candidates;
    GetPermanentCandidates(m_editor.GetList(), candidates);
    CategoryFilter filter;
    // Narrows the name check to categories that have this bit set; the candidates themselves come
    // from the page's own list and not from the preferences.
    filter.Require(CategoryDataBase::kAddLabelsBit, true);
    CategoryData record;
    if (!ValidateNewCategoryName(NStr("Add Permanent Category"), candidates, filter, NStringArray(),
                                 NStr("category"), record, true))
        return;
    // Pending control edits go into the current record first. The editor then lets go of that
    // record while the list changes, and is refilled before the new index is selected.
    m_editor.StoreControls();
    m_editor.SetCurrent(nullptr);
    const int index = AddPermanentRecord(m_editor.GetList(), record);
    m_editor.FillList();
    m_editor.SelectAndUpdate(index);
}

void DlgPreference_TabAnnotations::DeleteCategory()
{
    AnnotationCategoryDataManager& list = m_editor.GetList();
    const int index = m_editor.GetSelectedIndex();
    if (index < 0 || index >= list.GetCount())
        return;
    // The editor must drop the record before it is removed, or it would go on pointing at a
    // deleted entry. StoreControls is not called, as edits to this record end with it.
    m_editor.SetCurrent(nullptr);
    list.RemoveAt(index);
    m_editor.UpdateControls();
    m_editor.FillList();
    // The following record takes the freed index. Of three records, deleting index 1 selects 1
    // again, deleting index 2 selects 1, and deleting the only record of a list passes -1.
    m_editor.SelectAndUpdate(index < list.GetCount() ? index : list.GetCount() - 1);
}

void DlgPreference_TabAnnotations::RenameCategory()
{
    AnnotationCategoryDataManager& list = m_editor.GetList();
    const int index = m_editor.GetSelectedIndex();
    if (index < 0 || index >= list.GetCount())
        return;
    CategoryData& record = list[index];
    NString proposed = record.GetName();
    for (;;)
    {
        NString answer;
        // Cancelling, or answering with the record's present name, ends without a change. This
        // test must precede the IndexOf search, which would find the record itself and report a
        // clash.
        if (!AskNewCategoryName(answer, proposed) || record.HasName(answer))
            return;
        if (list.IndexOf(answer) < 0)
        {
            // Edits still in the controls are stored before the name changes and the list is
            // refilled. The type is passed back as it was, so only the name differs.
            m_editor.StoreControls();
            record.SetNameAndType(answer, record.GetType());
            m_editor.FillList();
            m_editor.SelectAndUpdate(index);
            return;
        }
        const std::string detail =
            "The category '" + std::string(answer.GetText()) + "' already exists.";
        ShowMessage(this, NMessageKind::Information, NStr("Rename Category"),
                    NStr("Please choose another name"), NStr(detail.c_str()), -1);
        // The refused name is offered again, so the user can correct it instead of retyping it.
        proposed = answer;
    }
}

void DlgPreference_TabAnnotations::ChooseLinkFolder()
{
    QEditField* field = GetEditField(1300);
    if (field == nullptr)
        return;
    NString start;
    // The dialog starts from the text now in the field, which may differ from the stored folder.
    // The choice changes only the field; Apply writes the preference.
    field->GetText(start);
    QSetFolderDialog dialog;
    NFilePath startFolder;
    startFolder.SetStoredText(start);
    if (dialog.Run(NStr("Annotations file link folder"),
                   NStr("Choose the folder where the file link are stored."), startFolder, true,
                   this))
        field->SetText(dialog.GetFolder().GetString());
}

void DlgPreference_TabAnnotations::Apply(OptionsRefresh& refresh)
{
    // The current record's controls may hold edits the list does not have yet, so they are stored
    // before the list is applied to the open runs.
    m_editor.StoreControls();
    NDynamicArray<Gel*> runs;
    refresh.GetOpenRuns(runs);
    ApplyPermanentCategories(m_editor.GetList(), runs, refresh);
    if (QEditField* folder = GetEditField(1300))
    {
        NString text;
        folder->GetText(text);
        m_preferences.annotationLinkFolder.SetStoredText(text);
    }
}

namespace
{
/// The Options dialog with its five pages in tab order.
class OptionsDialog : public QTabDialog
{
public:
    // The 2 is the number of entries in buttons and must follow the array passed in. The refresh
    // is kept by reference and has to outlive the dialog.
    OptionsDialog(const Button* buttons, OptionsRefresh& refresh)
        : QTabDialog(QWindowResource(kOptionsResource), nullptr, NStr("Options"),
                     NStr("Specify the application options."), buttons, 2),
          m_refresh(refresh)
    {
    }

    /// Every page applied in tab order, without validation; the run ends accepted.
    void ApplyOptions()
    {
        general->Apply(m_refresh);
        display->Apply(m_refresh);
        annotations->Apply(m_refresh);
        descriptions->Apply();
        quantification->Apply(m_refresh);
        Accept();
    }

    // These five pointers are null until ShowOptionsDialog sets them. ApplyOptions uses them
    // without a test, so all must be set before the dialog runs.
    DlgPreference_TabGeneralSpexia* general = nullptr;
    DlgPreference_TabDisplay* display = nullptr;
    DlgPreference_TabAnnotations* annotations = nullptr;
    DlgPreference_TabGelDescriptions* descriptions = nullptr;
    DlgPreference_TabQuantification* quantification = nullptr;

private:
    OptionsRefresh& m_refresh;
};

// Action of the OK button; a supervisor that is not an OptionsDialog is ignored.
void ApplyOptionsAction(QControlsSupervisor* supervisor, QControl*)
{
    if (auto* dialog = dynamic_cast<OptionsDialog*>(supervisor))
        dialog->ApplyOptions();
}
} // namespace

bool ShowOptionsDialog(NUserPreferences& preferences, OptionsRefresh& refresh)
{
    // Cancel has no action of its own here, so the pages are applied only through OK.
    static const QTabDialog::Button kButtons[] = {{"OK", &ApplyOptionsAction}, {"Cancel", nullptr}};
    OptionsDialog dialog(kButtons, refresh);
    dialog.SetSize(QPoint(kOptionsWidth, kOptionsHeight));
    dialog.annotations = new DlgPreference_TabAnnotations(preferences);
    dialog.descriptions = new DlgPreference_TabGelDescriptions(preferences);
    dialog.descriptions->LoadCategories(preferences.gelCategories);
    dialog.display = new DlgPreference_TabDisplay(preferences);
    dialog.quantification = new DlgPreference_TabQuantification(preferences);
    dialog.general = new DlgPreference_TabGeneralSpexia(preferences);
    // The order of these additions is the tab order, whatever order the pages were made in. The
    // dialog's own pointers name the same pages, so a new page needs both, and a call in
    // ApplyOptions.
    NDynamicArray<QBaseWindow*> pages;
    (void)pages.Add(dialog.general);
    (void)pages.Add(dialog.display);
    (void)pages.Add(dialog.annotations);
    (void)pages.Add(dialog.descriptions);
    (void)pages.Add(dialog.quantification);
    // True means that the preferences have already been written, since ApplyOptions applies the
    // pages before it accepts.
    return dialog.Run(pages) == QDialog::kAccepted;
}

void RunOptionsCommand()
{
    Application* application = Application::Get();
    if (application == nullptr)
        return;
    SheetsOptionsRefresh refresh(application->GetSheetsManager());
    if (!ShowOptionsDialog(application->GetUserPreferences(), refresh))
        return;
    // The options may have changed the rows' template: the window reloads them, and a shown
    // one starts again from the values for a pointer outside every pane.
    application->UpdateCursorInformationWindow(application->IsCursorInformationShown());
    // Any accepted run marks the workspace as modified, even when no value was changed.
    if (NWorkspaceWindow* workspace = application->GetWorkspaceWindow())
        workspace->SetModified(true);
}

// Both handlers answer true whatever the user did, so a cancelled dialog gives the same result as
// an accepted one.
void InstallOptionsExecutes()
{
    CommandExecutes::Set(40256,
                         [](NCmd&, CommandContext&)
                         {
                             RunOptionsCommand();
                             return true;
                         });
    CommandExecutes::Set(
        40860,
        [](NCmd& command, CommandContext& context)
        {
            Application* application = Application::Get();
            // Without an application the refresh gets a null sheets manager and the editing still
            // goes ahead, whereas RunOptionsCommand returns at once in that case.
            SheetsOptionsRefresh refresh(application != nullptr ? application->GetSheetsManager()
                                                                : nullptr);
            EditAnnotationCategoryAttributes(context.GetSelectedGels(), &command, refresh);
            return true;
        });
}
