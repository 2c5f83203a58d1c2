#pragma once

#include "base/NDynamicArray.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDockingManager.h"
#include "ui/QWindowContainer.h"

/// Open-or-activate of the table reports: the current sheet's most recent report of the class,
/// else a new one made by create for the sheet; docked as its kind and shown. Null without a
/// current sheet or when create gives none.
template <class Report> Report* OpenOrActivateReport(Report* (*create)(Sheet* sheet))
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return nullptr;
    NDynamicArray<QBaseWindow*> found;
    sheet->GetWindows().FindWindows(Report::s_runtimeInfo, found);
    Report* report = found.GetCount() == 0 ? create(sheet) : dynamic_cast<Report*>(found[0]);
    if (report == nullptr)
        return nullptr;
    QDockingManager::GetDockingManager().DockWindow(*report, true, false);
    report->Show();
    return report;
}

/// Runs the command of the table by number directly with a context of the current sheet, as
/// the report tool bars do; nothing when no such command exists.
void RunTableCommand(int number);
