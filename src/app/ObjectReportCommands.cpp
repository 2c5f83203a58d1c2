#include "app/ObjectReportCommands.h"

#include "app/CommandExecutes.h"
#include "reports/NGelReport.h"
#include "reports/NSpotReport.h"
#include "reports/ReportSettings.h"

namespace
{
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
}
