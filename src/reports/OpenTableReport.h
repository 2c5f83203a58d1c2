#pragma once

class NBaseReport;
class NRuntimeInfo;
class Sheet;

/// Makes a report of a kind for a sheet.
using ReportCreator = NBaseReport* (*)(Sheet* sheet);

/// Open-or-activate in sheet: the most recent open report of kind in the sheet's windows, else
/// create(sheet); docked as its kind (joining the current sheet's windows when sheet is the
/// current one) and shown. Null, nothing made, without a sheet or when create answers none.
NBaseReport* OpenReportInSheet(Sheet* sheet, const NRuntimeInfo& kind, ReportCreator create);
