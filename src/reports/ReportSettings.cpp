/*
 * Runs the column and statistics settings of reports, either from a dialog or from the parameters
 * of a running script. Both ways end in the same steps: the choice is stored as the "Current"
 * template and then applied to the report. The dialog way also writes the choice into a parameter
 * list for the command recording, so that a script can later supply it through the other branch.
 * Statistics spread to the other reports of the sheet with the same analysis kind, while columns
 * change one report only. The cursor information window has its own shorter path, which stores the
 * template and records nothing.
 */
#include "reports/ReportSettings.h"

#include "base/NStr.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "prefs/NUserPreferences.h"
#include "prefs/PreferenceSchemas.h"
#include "prefs/PreferenceTemplates.h"
#include "reports/ColumnsSettingsDlg.h"
#include "reports/NTableReport.h"
#include "reports/StatisticsSettingsDlg.h"
#include "sheets/Sheet.h"
#include "ui/NTable.h"
#include "ui/QWindow.h"
#include "ui/QWindowContainer.h"

#include <memory>

namespace
{
/// Opens the recording of command number when asked; the caller's own recording otherwise.
std::unique_ptr<NCommandManager::Record> OpenRecord(bool record, int number, NCmd*& command)
{
    // The command stays null when no recording is wanted or the number finds no command. Callers
    // test it afterwards to decide whether an undo entry is made.
    command = nullptr;
    if (!record)
        return nullptr;
    command = NCommandManager::Instance().FindCommand(number);
    if (command == nullptr)
        return nullptr;
    return std::make_unique<NCommandManager::Record>(command);
}
} // namespace

bool RunColumnsSettings(NTableReport& report, bool record)
{
    const int type = report.GetReportType();
    NTable* table = report.GetTable();
    if (type < 0 || table == nullptr || table->GetColumns().empty())
        return false;
    NString title("Set columns visibility for ");
    title.Append(report.GetReportName());

    NCmd* command = nullptr;
    // Held until the function returns, so the parameters and the undo entry are both made while
    // the recording is open. A cancelled dialog returns early and ends it with neither.
    const std::unique_ptr<NCommandManager::Record> recording =
        OpenRecord(record, kSetReportColumnsCommand, command);
    NCommandManager& manager = NCommandManager::Instance();
    const std::unique_ptr<NParameterList> list = ReportScriptParam::Instance().NewList();
    NColumnArray columns;
    if (manager.GetScriptParameters(*list))
    {
        GetColumnsFromScriptParameters(*list, columns);
        // As the recorded run did: the report's next rebuild applies this template.
        if (NUserPreferences* preferences = Sheet::GetUserPreferences())
            preferences->templates.StoreReportColumnsTemplate(
                type, NStr(NTableReport::kCurrentTemplate), columns);
    }
    else
    {
        // The dialog gets the folded form of the columns, and its answer is stored and recorded in
        // that form. Only the table needs the expanded form, so ExpandColumns has to come after
        // the storing and before SetColumns.
        NColumnArray starting = report.GetAllColumns();
        report.FoldColumns(starting);
        ColumnsSettingsDlg dialog(title, type, nullptr);
        dialog.SetColumns(starting);
        if (!dialog.RunModal())
            return false;
        dialog.GetColumns(columns);
        if (NUserPreferences* preferences = Sheet::GetUserPreferences())
            preferences->templates.StoreReportColumnsTemplate(
                type, NStr(NTableReport::kCurrentTemplate), columns);
        // The first entry of the list names the window and is itself a parameter list, hence the
        // cast. Window and columns must both be filled in before RecordParameters takes the list.
        StoreWindowInParameters(report, static_cast<NParameterList&>(*list->GetAt(0)));
        StoreColumnsInScriptParameters(columns, *list);
        manager.RecordParameters(*list);
    }
    // Recorded columns are folded as well.
    report.ExpandColumns(columns);
    report.SetColumns(columns);
    if (command != nullptr)
        (void)EmptyUndo::Create(command);
    return true;
}

bool RunCursorInformationColumnsSettings(const NBaseString& title)
{
    constexpr int kCursorInformationType = 2;
    NUserPreferences* preferences = Sheet::GetUserPreferences();
    ReportPreferences* templates =
        preferences != nullptr ? preferences->templates.GetReportPreferences(kCursorInformationType)
                               : nullptr;
    // A non-null result implies that the preferences and their report templates exist, which is
    // why preferences is used further down without another test.
    const NColumnArray* current =
        templates != nullptr ? templates->Get(NStr(NTableReport::kCurrentTemplate)) : nullptr;
    if (current == nullptr)
        return false;
    // The window shows its built-in rows while the template is empty: so does the dialog.
    NColumnArray starting = *current;
    // The defaults are filled into the copy, so a cancelled dialog leaves the stored template
    // empty and the window on its built-in rows.
    if (starting.empty())
        PreferenceTemplates::GetDefaultReportColumns(kCursorInformationType,
                                                     NStr("Default"), starting);
    ColumnsSettingsDlg dialog(title, kCursorInformationType, nullptr);
    dialog.SetColumns(starting);
    if (!dialog.RunModal())
        return false;
    NColumnArray columns;
    dialog.GetColumns(columns);
    preferences->templates.StoreReportColumnsTemplate(
        kCursorInformationType, NStr(NTableReport::kCurrentTemplate), columns);
    return true;
}

bool SetReportColumnsFromScript()
{
    QWindow* window = GetScriptTarget();
    if (window == nullptr)
        return false;
    // With recording off, OpenRecord returns nothing and the command stays null, so this run adds
    // neither a recording nor an undo entry of its own.
    return RunColumnsSettings(*CheckedRuntimeCast<NTableReport>(window), false);
}

bool RunStatisticsSettings(NBaseReport& report, bool record)
{
    const int kind = report.GetAnalysisKind();
    if (kind < 0)
        return false;
    NCmd* command = nullptr;
    const std::unique_ptr<NCommandManager::Record> recording =
        OpenRecord(record, kSetReportStatisticsCommand, command);
    NCommandManager& manager = NCommandManager::Instance();
    const std::unique_ptr<NParameterList> list =
        StatisticsPreferencesScriptParam::Instance().NewList();
    StatisticSettings settings;
    // Read before the branch, so the dialog opens with the settings the report has now.
    report.GetStatisticSettings(settings);
    if (manager.GetScriptParameters(*list))
    {
        GetStatisticsFromScriptParameters(*list, settings, kind);
        // As the recorded run did: reports opened later start from this template.
        if (NUserPreferences* preferences = Sheet::GetUserPreferences())
            preferences->templates.StoreStatisticsTemplate(
                kind, NStr(NTableReport::kCurrentTemplate), settings);
    }
    else
    {
        StatisticsSettingsDlg dialog(kind, report.GetSheet(), report.GetReportName());
        dialog.SetSettings(settings);
        if (!dialog.RunModal())
            return false;
        dialog.GetSettings(settings);
        if (NUserPreferences* preferences = Sheet::GetUserPreferences())
            preferences->templates.StoreStatisticsTemplate(
                kind, NStr(NTableReport::kCurrentTemplate), settings);
        StoreWindowInParameters(report, static_cast<NParameterList&>(*list->GetAt(0)));
        StoreStatisticsInScriptParameters(settings, *list, kind);
        manager.RecordParameters(*list);
    }
    const auto take = [&settings](NBaseReport& target)
    {
        // A suspended report keeps its settings. This holds for the report the user started from
        // too, although the template has been stored by then.
        if (target.IsSynchronizationSuspended())
            return;
        target.SetStatisticSettings(settings);
        target.RequestRefresh();
    };
    // Without a sheet there are no other reports to reach, and only the report itself takes the
    // settings.
    if (Sheet* sheet = report.GetSheet())
    {
        const NDynamicArray<QBaseWindow*>& windows = sheet->GetWindows().GetWindows();
        for (int i = windows.GetCount() - 1; i >= 0; --i)
            if (auto* other =
                    static_cast<NBaseReport*>(windows[i]->RuntimeCast(NBaseReport::s_runtimeInfo));
                other != nullptr && other != &report && other->GetAnalysisKind() == kind)
                take(*other);
    }
    take(report);
    if (command != nullptr)
        (void)EmptyUndo::Create(command);
    return true;
}

bool SetReportStatisticsFromScript()
{
    QWindow* window = GetScriptTarget();
    if (window == nullptr)
        return false;
    return RunStatisticsSettings(*CheckedRuntimeCast<NBaseReport>(window), false);
}
