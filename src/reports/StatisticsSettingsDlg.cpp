/*
 * Moves a StatisticSettings value into the dialog's controls and back, and connects the tool bar
 * to the templates kept in the user preferences. SetSettings writes the controls and GetSettings
 * reads them, both treating a measure's number as the distance from the first radio of its group.
 * User actions arrive in OnControlAction, which refreshes sliders, asks for a reference run or
 * keeps the two classes apart; tool bar commands arrive in DoCommand. The flag m_settingUp marks
 * changes made by the code itself, so that checking the reference radio then opens no chooser. The
 * names in m_loadNames must stay as the Load menu was filled until its command arrives.
 */
#include "reports/StatisticsSettingsDlg.h"

#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "prefs/NUserPreferences.h"
#include "prefs/PreferenceTemplates.h"
#include "project/NClass.h"
#include "reports/SettingsTemplateActions.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "ui/CommandWithDynamicPopup.h"
#include "ui/NDialogSelector.h"
#include "ui/QApplication.h"
#include "ui/QMessage.h"
#include "ui/QPopUpList.h"
#include "ui/QRadioControl.h"
#include "ui/QResource.h"
#include "ui/QTrackBar.h"
#include "ui/QTextControl.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

#include <strings.h>

namespace
{
// The label while no reference is chosen. SetSettings appends the run's name to it, while
// ChooseReference spells the same words out in its own literal, so a change of wording concerns
// both.
constexpr char kReferenceLabel[] = "Reference...";

// Lets the shared save and remove dialogs work on the statistics templates of one dialog. It asks
// the dialog for its kind at each call and owns neither object, so both must outlive it; DoCommand
// creates it on the stack for a single command.
class StatisticTemplates : public SettingsTemplateStore
{
public:
    StatisticTemplates(StatisticsSettingsDlg& dialog, PreferenceTemplates& templates)
        : m_dialog(dialog), m_templates(templates)
    {
    }
    void ListStored(NStringArray& names) const override
    {
        // Both flags are false here but true in ListLoadNames, because this list serves saving and
        // removing while the other one fills the Load menu.
        m_templates.ListStatisticsTemplateNames(m_dialog.GetKind(), false, false, names, nullptr);
    }
    bool IsReserved(const NBaseString& name) const override
    {
        return PreferenceTemplates::IsReservedStatisticsTemplateName(m_dialog.GetKind(), name);
    }
    void Store(const NBaseString& name) override
    {
        // What gets stored is read from the controls at this moment, so changes made since the
        // last loaded template are included.
        StatisticSettings settings;
        m_dialog.GetSettings(settings);
        m_templates.StoreStatisticsTemplate(m_dialog.GetKind(), name, settings);
    }
    void Remove(const NBaseString& name) override
    {
        m_templates.RemoveStatisticsTemplate(m_dialog.GetKind(), name);
    }

private:
    StatisticsSettingsDlg& m_dialog;
    PreferenceTemplates& m_templates;
};

// Compares the lengths first, so a name that is merely the beginning of another does not match:
// "Ab" equals "aB", but "A" and "AB" differ before any text is compared.
bool SameIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}
} // namespace

// Prepares the controls before any settings are shown: the sliders need their range and the class
// lists their entries before SetSettings can place positions and selections. m_settingUp starts as
// true from its member initializer and stays so until the last line, so no reference chooser can
// open during construction.
StatisticsSettingsDlg::StatisticsSettingsDlg(int kind, Sheet* sheet, const NBaseString& title)
    : QDialog(QWindowResource(kind == 0 ? kRunResourceId : kClassResourceId), nullptr,
              QApplication::Get(), true, nullptr),
      m_kind(kind), m_sheet(sheet)
{
    SetTitle(title);
    // Without a tool bar of this type the dialog still works, just without its template commands.
    // The Load menu gets this dialog as the data pointer that FillLoadMenu casts back.
    if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
    {
        (void)bar->AddDynamicPopup(ToolBarButton(kLoadCommand, NStr("Load"), 307), this,
                                   &StatisticsSettingsDlg::FillLoadMenu, false);
        bar->AddButton(ToolBarButton(kSaveCommand, NStr("Save..."), 306), false);
        bar->AddButton(ToolBarButton(kRemoveCommand, NStr("Remove..."), 311), false);
    }
    // Runs over identifiers 1700 (1600 + 100) to 1707. Identifiers without a control are skipped,
    // which lets the same loop serve both resources although only one of them has the ratio
    // slider.
    for (int id = kMeanRadio + kSliderOffset; id <= kRatioSlider; ++id)
        if (FindControl(id) != nullptr)
        {
            QTrackBar* slider = GetTrackBar(id);
            slider->SetRange(0, 100);
            slider->SetPosition(100);
            // The callback takes the identifier from the slider that moved, so one lambda body
            // serves every slider.
            slider->SetMoveCallback([this](QTrackBar& moved)
                                    { ShowSliderValue(moved.GetIdentifier()); });
            // The callback was set after SetPosition, so it cannot have written the text for the
            // starting position; it is written here.
            ShowSliderValue(id);
        }
    if (m_kind == 1)
    {
        NStringArray classes;
        // Only an AnalysisSetSheet supplies classes. With no sheet, or one of another type, the
        // cast gives null and both lists stay empty, which SelectClasses handles.
        if (auto* analysis = m_sheet != nullptr
                                 ? static_cast<AnalysisSetSheet*>(
                                       m_sheet->RuntimeCast(AnalysisSetSheet::s_runtimeInfo))
                                 : nullptr)
            for (const NClass* cls : analysis->GetClasses())
                (void)classes.Add(cls->GetName());
        // Both lists receive the same names in the same order, so an index means the same class in
        // either. SelectClasses relies on this when it compares indexes.
        for (const int id : {kClass1List, kClass2List})
            if (QPopUpList* list = GetPopUpList(id))
            {
                list->Clear();
                list->AddItems(classes);
            }
    }
    // SetSettings puts back the m_settingUp value it found, here true, so the flag has to be
    // cleared separately afterwards.
    SetSettings(StatisticSettings());
    m_settingUp = false;
}

// Returns the lowest checked identifier in the inclusive range and skips identifiers without a
// radio, such as the reference radio where the resource has none. The result is -1 when none is
// checked; GetSettings then takes the first measure of the group.
int StatisticsSettingsDlg::CheckedRadio(int first, int last) const
{
    for (int id = first; id <= last; ++id)
        if (QRadioControl* radio = GetRadioControl(id); radio != nullptr && radio->IsChecked())
            return id;
    return -1;
}

// Does nothing when the resource lacks the radio. Callers run UpdateSliders themselves afterwards,
// since the enabled sliders depend on the checked radios.
void StatisticsSettingsDlg::CheckRadio(int identifier)
{
    if (QRadioControl* radio = GetRadioControl(identifier))
        radio->Check(false);
}

// Sets position and value text together so that the two agree without depending on the move
// callback. A slider the resource lacks is ignored.
void StatisticsSettingsDlg::SetSlider(int identifier, int position)
{
    if (FindControl(identifier) == nullptr)
        return;
    GetTrackBar(identifier)->SetPosition(position);
    ShowSliderValue(identifier);
}

// A missing slider counts as 100, the same position the constructor gives the existing ones, so
// GetSettings obtains a percentage in either case.
int StatisticsSettingsDlg::GetSliderPosition(int identifier) const
{
    return FindControl(identifier) != nullptr ? GetTrackBar(identifier)->GetPosition() : 100;
}

// The text belonging to slider 1700 is control 1800. A missing slider or text is skipped.
void StatisticsSettingsDlg::ShowSliderValue(int identifier)
{
    if (FindControl(identifier) == nullptr)
        return;
    if (QTextControl* text = GetTextControl(identifier + kSliderOffset))
        text->SetText(NNumberStr(GetTrackBar(identifier)->GetPosition(), 0));
}

// Visits the radios 1600 to 1605 and the controls 100, 200 and 300 above each: for 1600 these are
// 1700, 1800 and 1900. The ratio slider 1707 belongs to no radio in this range, so its state is
// left alone. Call this after any change of the checked radio.
void StatisticsSettingsDlg::UpdateSliders()
{
    for (int radio = kMeanRadio; radio <= kRangeRadio; ++radio)
    {
        QRadioControl* control = GetRadioControl(radio);
        const bool on = control != nullptr && control->IsChecked();
        for (int offset = kSliderOffset; offset <= 3 * kSliderOffset; offset += kSliderOffset)
            if (QControl* part = FindControl(radio + offset))
                part->SetState(on ? 2 : 3);
    }
}

// Shows settings in the controls, replacing measures outside the known range by the first of their
// group. The radios must keep consecutive identifiers in the order of the measures' numbers,
// because a number is simply added to the group's first identifier, as in 1600 + 1 for the
// midrange.
void StatisticsSettingsDlg::SetSettings(const StatisticSettings& settings)
{
    // The old value is kept rather than assuming false, because the constructor calls this with
    // the flag already set and needs it to remain set.
    const bool settingUp = m_settingUp;
    m_settingUp = true;
    int location = kMeanRadio + settings.location;
    // A reference is accepted only where the dialog has the radio for it. Otherwise the other
    // branch treats the value as out of range and falls back to the mean.
    if (settings.location == StatisticSettings::kReference && GetRadioControl(kReferenceRadio))
    {
        // Only the pointer is taken over, so the run must outlive its use here. It may be null, in
        // which case the label carries no name.
        m_reference = settings.GetReference();
        if (QTextControl* label = GetTextControl(kReferenceRadio))
        {
            NString text(kReferenceLabel);
            if (m_reference != nullptr)
                text.Append(NStr(" '"), m_reference->GetName(), NStr("'"));
            label->SetText(text);
        }
    }
    else
    {
        // This also catches kReference itself when the dialog has no reference radio.
        if (settings.location < 0 || settings.location >= StatisticSettings::kReference)
            location = kMeanRadio;
        // Any reference from earlier settings is dropped, so pointer and label do not survive a
        // change to another measure.
        ClearReference();
        SetSlider(location + kSliderOffset, settings.locationPercentage);
    }
    CheckRadio(location);
    int dispersion = kMsdRadio + settings.dispersion;
    // Dispersion numbers run from 0 to kRange; anything else becomes the first measure, kMsdRadio,
    // while the percentage is still used as given.
    if (settings.dispersion < 0 || settings.dispersion > StatisticSettings::kRange)
        dispersion = kMsdRadio;
    CheckRadio(dispersion);
    SetSlider(dispersion + kSliderOffset, settings.dispersionPercentage);
    // The last part depends on the kind: the ratio for kind 0, the two classes for the other.
    if (m_kind == 0)
        SetSlider(kRatioSlider, settings.ratioPercentage);
    else
        SelectClasses(settings.class1, settings.class2);
    // Has to follow both CheckRadio calls, since it reads which radios are checked. The flag is
    // restored last.
    UpdateSliders();
    m_settingUp = settingUp;
}

// Selects two different entries whatever names are given. A name that is not found counts as entry
// 0. With three classes and two unknown names, both start at 0 and the second moves to 1; if both
// names are entry 2, the second moves to 0.
void StatisticsSettingsDlg::SelectClasses(const NBaseString& class1, const NBaseString& class2)
{
    QPopUpList* first = GetPopUpList(kClass1List);
    QPopUpList* second = GetPopUpList(kClass2List);
    if (first == nullptr || second == nullptr)
        return;
    const int count = first->GetCount();
    int one = first->FindItem(class1);
    int two = second->FindItem(class2);
    one = one < 0 ? 0 : one;
    two = two < 0 ? 0 : two;
    // With at most one class there is no second choice, so -1 leaves the second list without a
    // selection.
    if (one == two)
        two = count <= 1 ? -1 : (one == 0 ? 1 : 0);
    // In an empty list the fallback index 0 does not exist, so -1 is used instead.
    first->SetSelection(count > 0 ? one : -1);
    second->SetSelection(two);
}

// The reverse of SetSettings: a radio's distance from the first of its group becomes the measure's
// number, so 1604 - 1603 gives dispersion 1. It serves StatisticTemplates when a template is
// saved.
void StatisticsSettingsDlg::GetSettings(StatisticSettings& out)
{
    const int location = CheckedRadio(kMeanRadio, kReferenceRadio);
    // The reference measure takes no percentage from a slider; 100 is stored for it.
    if (location == kReferenceRadio)
    {
        out.SetLocation(StatisticSettings::kReference, 100);
        out.SetReference(m_reference);
    }
    else
    {
        // With no radio checked, the mean is assumed, matching the fallback in SetSettings.
        const int radio = location < 0 ? kMeanRadio : location;
        out.SetLocation(radio - kMeanRadio, GetSliderPosition(radio + kSliderOffset));
        // Clears a reference that the caller's object may still hold from earlier use.
        out.SetReference(nullptr);
    }
    const int dispersion = CheckedRadio(kMsdRadio, kRangeRadio);
    const int radio = dispersion < 0 ? kMsdRadio : dispersion;
    out.SetDispersion(radio - kMsdRadio, GetSliderPosition(radio + kSliderOffset));
    if (m_kind == 0)
        out.SetRatioPercentage(GetSliderPosition(kRatioSlider));
    else
    {
        // A list that is missing or has no selection leaves its name empty. This happens for the
        // second class when the sheet has just one.
        NString names[2];
        const int lists[2] = {kClass1List, kClass2List};
        for (int i = 0; i < 2; ++i)
            if (QPopUpList* list = GetPopUpList(lists[i]); list != nullptr &&
                                                           list->GetSelection() >= 0)
                list->GetItemText(list->GetSelection(), names[i]);
        out.SetClassNames(names[0], names[1]);
    }
}

// Resets pointer and label together, so the label never names a run that is no longer the
// reference.
void StatisticsSettingsDlg::ClearReference()
{
    m_reference = nullptr;
    if (QTextControl* label = GetTextControl(kReferenceRadio))
        label->SetText(NStr(kReferenceLabel));
}

// Reacts to a click on one of the location radios. Another measure drops the reference; the
// reference radio asks for a run.
void StatisticsSettingsDlg::OnCentralRadio(int identifier)
{
    if (identifier != kReferenceRadio)
    {
        if (m_reference != nullptr)
            ClearReference();
        return;
    }
    // The chooser is meant for a user's click, so it stays closed while the code is setting
    // controls and while the dialog is hidden or minimized.
    if (!m_settingUp && IsVisible() && !IsMinimized())
        ChooseReference();
}

// Offers the selected runs when there are at least two of them, otherwise all runs of the sheet. A
// cancelled choice does not bring back an earlier reference: it is cleared and the mean is checked
// instead.
void StatisticsSettingsDlg::ChooseReference()
{
    NDynamicArray<Gel*> runs;
    if (m_sheet != nullptr)
    {
        m_sheet->GetSelectedGels(runs);
        // One selected run leaves nothing to choose from, so the whole sheet is offered. The
        // single entry is removed first, which keeps it from being listed twice.
        if (runs.GetCount() <= 1)
        {
            runs.RemoveLast(runs.GetCount());
            m_sheet->GetAllGels(runs);
        }
    }
    // The names are added in the order of runs, because the row the user picks is used as an index
    // into runs below.
    NStringArray names;
    for (const Gel* run : runs)
        (void)names.Add(run->GetName());
    NString title;
    GetTitle(title);
    NDialogSelector selector(title, NStr("Specify a reference MS-Run for statistical comparison."),
                             names, false, nullptr);
    if (names.GetCount() > 0)
        selector.SetRowSelected(0, true);
    int index = -1;
    // Also covers an empty list, as there is then no valid index.
    if (!selector.SelectOne(index, nullptr) || index < 0 || index >= runs.GetCount())
    {
        ClearReference();
        // The flag can simply be set back to false, since OnCentralRadio, the caller, gets here
        // only when it is false.
        m_settingUp = true;
        CheckRadio(kMeanRadio);
        m_settingUp = false;
        // OnControlAction updated the sliders while the reference radio was still checked, so they
        // must be brought in line with the mean now.
        UpdateSliders();
        return;
    }
    m_reference = runs[index];
    if (QTextControl* label = GetTextControl(kReferenceRadio))
        label->SetText(NString(NStr("Reference... '"), m_reference->GetName(), NStr("'")));
}

// Keeps the two class lists apart after the user picks in one of them: the list just used keeps
// its choice and the other one gives way. Nothing happens while either has no selection.
void StatisticsSettingsDlg::OnClassList(int list)
{
    QPopUpList* chosen = GetPopUpList(list);
    QPopUpList* other = GetPopUpList(list == kClass1List ? kClass2List : kClass1List);
    if (chosen == nullptr || other == nullptr || chosen->GetSelection() < 0 ||
        other->GetSelection() < 0)
        return;
    NString mine;
    NString theirs;
    chosen->GetItemText(chosen->GetSelection(), mine);
    other->GetItemText(other->GetSelection(), theirs);
    // The names are compared, not the indexes. The other list goes to entry 0, or to entry 1 if it
    // was already at 0: a clash at entry 2 moves it to 0.
    if (SameIgnoringCase(mine, theirs))
        other->SetSelection(other->GetSelection() == 0 ? 1 : 0);
}

// Sorts actions by identifier range: 1600 to 1605 are radios, 1700 to 1707 sliders, 1350 and 1351
// the class lists. Everything else goes to the base class.
void StatisticsSettingsDlg::OnControlAction(QControl* control)
{
    const int id = control->GetIdentifier();
    if (id >= kMeanRadio && id <= kRangeRadio)
    {
        // Runs before OnCentralRadio, whose chooser may check the mean again and then updates the
        // sliders itself.
        UpdateSliders();
        if (id <= kReferenceRadio)
            OnCentralRadio(id);
        return;
    }
    if (id >= kMeanRadio + kSliderOffset && id <= kRatioSlider)
    {
        ShowSliderValue(id);
        return;
    }
    if (id == kClass1List || id == kClass2List)
    {
        OnClassList(id);
        return;
    }
    QDialog::OnControlAction(control);
}

// Looks the template up and shows it through SetSettings. If the name is unknown or there are no
// preferences, it returns false and the controls keep their values.
bool StatisticsSettingsDlg::LoadTemplate(const NBaseString& name)
{
    StatisticSettings settings;
    // The default template is not looked up: it is a freshly constructed StatisticSettings, so it
    // can be loaded without preferences.
    if (!PreferenceTemplates::IsDefaultStatisticsTemplateName(m_kind, name))
    {
        NUserPreferences* preferences = Sheet::GetUserPreferences();
        StatisticsPreferencesForType* stored =
            preferences != nullptr ? preferences->templates.GetStatisticsForType(m_kind) : nullptr;
        const StatisticSettings* found = stored != nullptr ? stored->Get(name) : nullptr;
        if (found == nullptr)
            return false;
        settings = *found;
    }
    SetSettings(settings);
    return true;
}

// Empties the array first, as FillLoadMenu passes the same member each time the menu is filled.
// Without preferences the one name left is the default, which LoadTemplate can supply on its own.
void StatisticsSettingsDlg::ListLoadNames(NStringArray& out) const
{
    out.DeleteAll();
    if (NUserPreferences* preferences = Sheet::GetUserPreferences())
        preferences->templates.ListStatisticsTemplateNames(m_kind, true, true, out, nullptr);
    else
        (void)out.Add(NStr("Default"));
}

// Numbers the menu entries by their position in m_loadNames, so the third name gets 55555 + 2 =
// 55557. DoCommand turns the number back into an index, so the names are kept in the dialog. The
// data pointer must be the dialog given to AddDynamicPopup.
void StatisticsSettingsDlg::FillLoadMenu(void* data, CommandWithDynamicPopup& popup)
{
    auto* dialog = static_cast<StatisticsSettingsDlg*>(data);
    dialog->ListLoadNames(dialog->m_loadNames);
    for (int i = 0; i < dialog->m_loadNames.GetCount(); ++i)
        (void)popup.AddButton(*dialog->m_loadNames[i], kFirstTemplateCommand + i, false);
}

// Handles saving, removing and the entries of the Load menu; other numbers go to the base class.
bool StatisticsSettingsDlg::DoCommand(QMessage& message)
{
    const int number = message.number;
    NString title;
    GetTitle(title);
    if (number == kSaveCommand || number == kRemoveCommand)
    {
        NUserPreferences* preferences = Sheet::GetUserPreferences();
        // Without preferences there is nowhere to keep templates, yet the command counts as
        // handled and does not reach the base class.
        if (preferences == nullptr)
            return true;
        StatisticTemplates store(*this, preferences->templates);
        if (number == kSaveCommand)
            (void)SaveSettingsTemplate(
                title, NStr("Choose a template name to save the statistics."), store, this);
        else
            (void)RemoveSettingsTemplate(title, store, true, this);
        return true;
    }
    const int entry = number - kFirstTemplateCommand;
    // Accepts only numbers that FillLoadMenu could have given out. Before the menu is first filled
    // m_loadNames is empty, so no number matches.
    if (entry >= 0 && entry < m_loadNames.GetCount())
    {
        (void)LoadTemplate(*m_loadNames[entry]);
        return true;
    }
    return QDialog::DoCommand(message);
}
