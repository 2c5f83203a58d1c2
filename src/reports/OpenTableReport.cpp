/*
 * Brings a sheet's table report to the front, or makes it when the sheet has none open.
 * OpenReportOfSheet picks the maker for a kind from a fixed table and hands it, with the current
 * sheet, to OpenReportInSheet, which does the search, the docking and the showing. A new report
 * command needs its kind and maker in that table.
 */
#include "reports/OpenTableReport.h"

#include "base/NDynamicArray.h"
#include "reports/NBaseReport.h"
#include "reports/NClassReport.h"
#include "reports/NGroupReport.h"
#include "reports/NMatchReport.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDockingManager.h"
#include "ui/QWindowContainer.h"

NBaseReport* OpenReportInSheet(Sheet* sheet, const NRuntimeInfo& kind, ReportCreator create)
{
    if (sheet == nullptr)
        return nullptr;
    NDynamicArray<QBaseWindow*> found;
    sheet->GetWindows().FindWindows(kind, found);
    // The maker runs only when no window of the kind was found. A found window that is not an
    // NBaseReport gives null, not a second report.
    NBaseReport* report =
        found.GetCount() > 0 ? dynamic_cast<NBaseReport*>(found[0]) : create(sheet);
    if (report == nullptr)
        return nullptr;
    // The report already belongs to its sheet's windows; another sheet must not take it.
    QDockingManager::GetDockingManager().DockWindow(*report, sheet == GetCurrentSheet(), false);
    report->Show();
    return report;
}

namespace
{
struct SheetReportKind
{
    const NRuntimeInfo* kind;
    ReportCreator create;
};

/// The report kinds of the report commands that exist so far.
const SheetReportKind kSheetReportKinds[] = {
    {&NMatchReport::s_runtimeInfo,
     [](Sheet* sheet) -> NBaseReport* { return CreateMatchStatisticsTable(sheet); }},
    {&NGroupReport::s_runtimeInfo,
     [](Sheet* sheet) -> NBaseReport* { return CreateMSRunAnalysisTable(sheet); }},
    {&NClassReport::s_runtimeInfo,
     [](Sheet* sheet) -> NBaseReport* { return CreateClassAnalysisTable(sheet); }},
};
} // namespace

NBaseReport* OpenReportOfSheet(const NRuntimeInfo& kind)
{
    // Kinds are compared by address, so the caller must pass the static s_runtimeInfo object of
    // the class itself; a kind derived from a listed one does not match.
    for (const SheetReportKind& entry : kSheetReportKinds)
        if (entry.kind == &kind)
            return OpenReportInSheet(GetCurrentSheet(), kind, entry.create);
    return nullptr;
}
