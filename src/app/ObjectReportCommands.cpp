#include "app/ObjectReportCommands.h"

#include "app/CommandExecutes.h"
#include "reports/FactorialTables.h"
#include "reports/NClassReport.h"
#include "reports/NGelReport.h"
#include "reports/NGroupReport.h"
#include "reports/OpenTableReport.h"
#include "reports/NSpotReport.h"
#include "reports/HistogramsReport.h"
#include "reports/ReportSettings.h"
#include "statistics/DisplayedValueParam.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "ui/QWindow.h"

namespace
{
// An opening outside a script goes into the history with its window, so that a replay opens
// the window under the same identifier and the later records find it.
bool RecordOpened(NCmd& command, QWindow* window)
{
    if (window == nullptr || NCommandManager::Instance().IsScriptRunning())
        return true;
    RecordWindow(*window);
    (void)EmptyUndo::Create(&command);
    return true;
}

// Each opens the current sheet's report or brings it forward; false without a sheet.
bool MSRunTable(NCmd&, CommandContext&)
{
    return OpenMSRunTable() != nullptr;
}

bool PeakTable(NCmd&, CommandContext&)
{
    return OpenPeakTable() != nullptr;
}

bool IsotopeTable(NCmd&, CommandContext&)
{
    return OpenIsotopeTable() != nullptr;
}

// Done without a current sheet too, as the other report commands.
bool MSRunAnalysisTable(NCmd& command, CommandContext&)
{
    return RecordOpened(command, OpenReportOfSheet(NGroupReport::s_runtimeInfo));
}

bool ClassAnalysisTable(NCmd& command, CommandContext&)
{
    return RecordOpened(command, OpenReportOfSheet(NClassReport::s_runtimeInfo));
}

// A script's displayed value for the analysis table it names; nothing outside a script or for
// another window.
bool SetDisplayedValue(NCmd&, CommandContext&)
{
    QWindow* window = nullptr;
    int value = 0;
    if (!ReadScriptSetDisplayedValue(window, value))
        return false;
    if (auto* group = dynamic_cast<NGroupReport*>(window))
        (void)group->SetDisplayedValue(value);
    else if (auto* classes = dynamic_cast<NClassReport*>(window))
        (void)classes->SetDisplayedValue(value);
    else if (auto* histograms = dynamic_cast<HistogramsReport*>(window))
        histograms->SetValueKind(value);
    else
        return false;
    return true;
}

// The opening, then the new report's display mode, go into the history in that order.
bool OpenHistograms(NCmd& command, bool msRunKind)
{
    HistogramsReport* report = HistogramsReport::Open(msRunKind);
    (void)RecordOpened(command, report);
    if (report != nullptr && !NCommandManager::Instance().IsScriptRunning())
        report->RecordCurrentDisplayMode();
    return true;
}

bool MSRunAnalysisHistograms(NCmd& command, CommandContext&)
{
    return OpenHistograms(command, true);
}

bool ClassAnalysisHistograms(NCmd& command, CommandContext&)
{
    return OpenHistograms(command, false);
}

// Only a script's display mode is applied; the user's choices are recorded by the report.
bool SetHistogramDisplayMode(NCmd&, CommandContext&)
{
    return SetHistogramDisplayModeFromScript();
}

// A script's projection of a factor analysis table; refused outside a script.
bool FactorAnalysisTable(NCmd&, CommandContext&)
{
    return ExecuteFactorProjectionFromScript();
}

bool SetReportColumns(NCmd&, CommandContext&)
{
    return SetReportColumnsFromScript();
}

bool SetReportStatistics(NCmd&, CommandContext&)
{
    return SetReportStatisticsFromScript();
}
} // namespace

void InstallObjectReportExecutes()
{
    CommandExecutes::Set(40854, MSRunTable);
    CommandExecutes::Set(5715, PeakTable);
    CommandExecutes::Set(40883, IsotopeTable);
    CommandExecutes::Set(kSetReportColumnsCommand, SetReportColumns);
    CommandExecutes::Set(kSetReportStatisticsCommand, SetReportStatistics);
    CommandExecutes::Set(5954, MSRunAnalysisTable);
    CommandExecutes::Set(40135, ClassAnalysisTable);
    CommandExecutes::Set(kSetDisplayedValueCommand, SetDisplayedValue);
    CommandExecutes::Set(5955, MSRunAnalysisHistograms);
    CommandExecutes::Set(40136, ClassAnalysisHistograms);
    CommandExecutes::Set(kSetHistogramDisplayModeCommand, SetHistogramDisplayMode);
    CommandExecutes::Set(39114, FactorAnalysisTable);
}
