#include "reports/OpenTableReport.h"

#include "base/NDynamicArray.h"
#include "reports/NBaseReport.h"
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
    NBaseReport* report =
        found.GetCount() > 0 ? dynamic_cast<NBaseReport*>(found[0]) : create(sheet);
    if (report == nullptr)
        return nullptr;
    // The report already belongs to its sheet's windows; another sheet must not take it.
    QDockingManager::GetDockingManager().DockWindow(*report, sheet == GetCurrentSheet(), false);
    report->Show();
    return report;
}
