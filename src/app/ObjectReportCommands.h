#pragma once

/// Installs the executes of "MS-Run Table", "Peak Table", "Isotope Table", the two analysis
/// tables, "Set Report Columns", "Set Report Statistics" and "Set Displayed value" (for the
/// analysis tables).
void InstallObjectReportExecutes();
