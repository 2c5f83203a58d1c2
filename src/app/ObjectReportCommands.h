#pragma once

/// Installs the executes of "MS-Run Table", "Peak Table" and "Isotope Table".
void InstallObjectReportExecutes();
