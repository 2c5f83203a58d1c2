/*
 * Runs a dialog that sets which columns a report type shows and in what order, and that loads,
 * saves and removes named column templates. m_columns holds the full column data, while a selector
 * row carries a check and an index into it; SetColumns fills both and GetColumns joins them again.
 * Save and Remove reach the stored templates through ColumnTemplates. The Load menu numbers its
 * entries so that DoCommand can turn a command back into a position in m_loadNames.
 */
#include "reports/ColumnsSettingsDlg.h"

#include "base/NStr.h"
#include "prefs/NUserPreferences.h"
#include "prefs/PreferenceTemplates.h"
#include "reports/SettingsTemplateActions.h"
#include "sheets/Sheet.h"
#include "ui/CommandWithDynamicPopup.h"
#include "ui/CtrlCheckSelector.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

namespace
{
// Gives the shared save and remove actions access to the column templates of the dialog's report
// type. It holds only references, so the dialog and the templates must outlive it; DoCommand makes
// one for a single command.
class ColumnTemplates : public SettingsTemplateStore
{
public:
    ColumnTemplates(const ColumnsSettingsDlg& dialog, PreferenceTemplates& templates)
        : m_dialog(dialog), m_templates(templates)
    {
    }
    void ListStored(NStringArray& names) const override
    {
        m_templates.ListColumnsTemplateNames(m_dialog.GetReportType(), false, false, names,
                                             nullptr);
    }
    bool IsReserved(const NBaseString& name) const override
    {
        return PreferenceTemplates::IsReservedColumnsTemplateName(m_dialog.GetReportType(), name);
    }
    void Store(const NBaseString& name) override
    {
        // Read from the dialog at the moment of storing, so the template gets the checks and row
        // order the user sees now.
        NColumnArray columns;
        m_dialog.GetColumns(columns);
        m_templates.StoreReportColumnsTemplate(m_dialog.GetReportType(), name, columns);
    }
    void Remove(const NBaseString& name) override
    {
        m_templates.RemoveColumnsTemplate(m_dialog.GetReportType(), name);
    }

private:
    const ColumnsSettingsDlg& m_dialog;
    PreferenceTemplates& m_templates;
};
} // namespace

ColumnsSettingsDlg::ColumnsSettingsDlg(const NBaseString& title, int reportType,
                                       QBaseWindow* parent)
    : NDlgCheckSelector(title, parent, true, true), m_type(reportType)
{
    // With another kind of toolbar, or none, the dialog still edits columns but offers no template
    // commands.
    if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
    {
        (void)bar->AddDynamicPopup(ToolBarButton(kLoadCommand, NStr("Load"), kLoadImage), this,
                                   &ColumnsSettingsDlg::FillLoadMenu, false);
        bar->AddButton(ToolBarButton(kSaveCommand, NStr("Save..."), kSaveImage), false);
        bar->AddButton(ToolBarButton(kRemoveCommand, NStr("Remove..."), kRemoveImage), false);
    }
    // The dialog starts with the first template that the Load menu would offer. If there is none
    // or it can't be loaded, the rows stay empty until SetColumns is called.
    NStringArray names;
    ListLoadNames(names);
    if (names.GetCount() > 0)
        (void)LoadTemplate(*names[0]);
}

void ColumnsSettingsDlg::SetColumns(const NColumnArray& columns)
{
    m_columns = columns;
    NStringArray names;
    NDynamicArray<bool> checks;
    // Each column adds one name and one check, so entry i of both lists describes m_columns[i]. A
    // column without a caption is listed by its name.
    for (const NColumn& column : m_columns)
    {
        (void)names.Add(column.caption.GetLength() > 0 ? column.caption : column.name);
        (void)checks.Add(column.visible);
    }
    // The old rows must go first: their indexes belong to the columns that were just replaced.
    GetSelector().ResetContent();
    AddRows(names, checks);
}

void ColumnsSettingsDlg::GetColumns(NColumnArray& out) const
{
    out.clear();
    const CtrlCheckSelector& selector = GetSelector();
    for (int row = 0; row < selector.GetCount(); ++row)
    {
        bool checked = false;
        int index = -1;
        // index is a position in m_columns, not the row number: rows with the indexes 2, 0, 1 give
        // columns 2, 0 and 1 in that order. A row without a valid index is left out.
        if (!selector.GetRow(row, &checked, &index, nullptr) || index < 0 ||
            index >= int(m_columns.size()))
            continue;
        // The whole column is copied and only its visibility comes from the row, so its other
        // settings pass through unchanged.
        out.push_back(m_columns[std::size_t(index)]);
        out.back().visible = checked;
    }
}

bool ColumnsSettingsDlg::LoadTemplate(const NBaseString& name)
{
    NUserPreferences* preferences = Sheet::GetUserPreferences();
    NColumnArray columns;
    // Default names are tested first, so they load without user preferences, and a stored template
    // of the same name is not consulted.
    if (PreferenceTemplates::IsDefaultColumnsTemplateName(m_type, name))
        PreferenceTemplates::GetDefaultReportColumns(m_type, name, columns);
    else
    {
        ReportPreferences* stored =
            preferences != nullptr ? preferences->templates.GetReportPreferences(m_type) : nullptr;
        const NColumnArray* found = stored != nullptr ? stored->Get(name) : nullptr;
        // Returning before SetColumns leaves the rows as they were when the name is unknown.
        if (found == nullptr)
            return false;
        columns = *found;
    }
    SetColumns(columns);
    return true;
}

void ColumnsSettingsDlg::ListLoadNames(NStringArray& out) const
{
    out.DeleteAll();
    // Without preferences there are no stored templates to list, so only fixed names are offered.
    if (NUserPreferences* preferences = Sheet::GetUserPreferences())
        preferences->templates.ListColumnsTemplateNames(m_type, true, true, out, nullptr);
    else if (m_type == 1)
        for (const char* name : {"Properties", "Files", "Descriptions"})
            (void)out.Add(NStr(name));
    else
        (void)out.Add(NStr("Default"));
}

void ColumnsSettingsDlg::FillLoadMenu(void* data, CommandWithDynamicPopup& popup)
{
    auto* dialog = static_cast<ColumnsSettingsDlg*>(data);
    // The list is renewed together with the menu, because DoCommand looks up the chosen entry in
    // it by position.
    dialog->ListLoadNames(dialog->m_loadNames);
    for (int i = 0; i < dialog->m_loadNames.GetCount(); ++i)
        (void)popup.AddButton(*dialog->m_loadNames[i], kFirstTemplateCommand + i, false);
}

bool ColumnsSettingsDlg::DoCommand(QMessage& message)
{
    const int number = message.number;
    NUserPreferences* preferences = Sheet::GetUserPreferences();
    NString title;
    GetTitle(title);
    if (number == kSaveCommand || number == kRemoveCommand)
    {
        // The command counts as handled even though there is no place to store or remove a
        // template.
        if (preferences == nullptr)
            return true;
        ColumnTemplates store(*this, preferences->templates);
        if (number == kSaveCommand)
            (void)SaveSettingsTemplate(title, NStr("Choose a template name to save the settings."),
                                       store, this);
        else
            (void)RemoveSettingsTemplate(title, store, false, this);
        return true;
    }
    // The reverse of the numbering in FillLoadMenu: kFirstTemplateCommand + 2 gives entry 2, the
    // third name. Until the menu has been filled once the list is empty, and such numbers go on to
    // the base class.
    const int entry = number - kFirstTemplateCommand;
    if (entry >= 0 && entry < m_loadNames.GetCount())
    {
        (void)LoadTemplate(*m_loadNames[entry]);
        return true;
    }
    return NDlgCheckSelector::DoCommand(message);
}
