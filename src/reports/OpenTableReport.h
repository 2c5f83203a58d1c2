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

/// The report commands' open-or-activate: the current sheet's report of kind, else one made
/// for it by the maker of that kind; brought to the front and shown. Nothing without a current
/// sheet or for a kind that has no maker here.
NBaseReport* OpenReportOfSheet(const NRuntimeInfo& kind);
