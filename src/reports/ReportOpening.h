#pragma once

#include "reports/OpenTableReport.h"
#include "sheets/SheetsManager.h"

/// Open-or-activate of a table report in the current sheet through `OpenReportInSheet`, creating
/// it with Create for the sheet. Null without a current sheet or when Create gives none.
template <class Report, Report* (*Create)(Sheet* sheet)> Report* OpenOrActivateReport()
{
    NBaseReport* report =
        OpenReportInSheet(GetCurrentSheet(), Report::s_runtimeInfo,
                          [](Sheet* sheet) -> NBaseReport* { return Create(sheet); });
    return dynamic_cast<Report*>(report);
}

/// Runs the command of the table by number directly with a context of the current sheet, as
/// the report tool bars do; nothing when no such command exists.
void RunTableCommand(int number);
