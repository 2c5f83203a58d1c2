#pragma once

#include "base/NString.h"
#include "ui/NColumn.h"

/// The default column sets of the report types, installed per type by the table types and
/// answered to the preferences through ReportColumnDefaults.
using ReportColumnSet = void (*)(const NBaseString& name, NColumnArray& out);

/// Installs set (null removes it) as the default columns of report type (0 ... 7). The first
/// call puts these sets in front of the installed column defaults, which keep answering the
/// types without a set here; the templates' data-dependent columns then follow the current
/// sheet (peak sets for types 0, 4 to 7, categories for 0, 3, 6 and 7, descriptions for 1).
void InstallReportColumnSet(int type, ReportColumnSet set);

/// The sets of the MS-Run (1), peak (0) and isotope (7) tables.
void InstallObjectTableColumnSets();
/// The sets of the MS-Run analysis (4) and class analysis (5) tables.
void InstallAnalysisTableColumnSets();
