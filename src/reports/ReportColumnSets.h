#pragma once

#include "base/NString.h"
#include "ui/NColumn.h"

/// The default column sets of the report types, installed per type by the table types and
/// answered to the preferences through ReportColumnDefaults.
using ReportColumnSet = void (*)(const NBaseString& name, NColumnArray& out);

/// Installs set (null removes it) as the default columns of report type (0 ... 7), and makes
/// the report tables' ReportColumnDefaults the installed one.
void InstallReportColumnSet(int type, ReportColumnSet set);

/// The sets of the MS-Run (1), peak (0) and isotope (7) tables.
void InstallObjectTableColumnSets();
