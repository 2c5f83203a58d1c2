#pragma once

class NBaseReport;
class NBaseString;
class NTableReport;

/// "Set Report Columns".
constexpr int kSetReportColumnsCommand = 39110;
/// "Set Report Statistics".
constexpr int kSetReportStatisticsCommand = 39128;

/// The report's columns chosen in the column settings dialog (or taken from the running
/// script's parameters, without a dialog), stored as the type's "Current" template and applied.
/// With record the run is recorded as "Set Report Columns" with an empty undo entry. False for
/// a report without column templates or columns, or when the dialog was cancelled.
bool RunColumnsSettings(NTableReport& report, bool record);

/// The report's statistics chosen in the statistics dialog of its analysis kind (or taken from
/// the running script's parameters, without a dialog); accepted ones become the kind's
/// "Current" template. Every non-suspended report of the sheet with the same kind takes them,
/// last to first, and refreshes. With record the run is recorded as "Set Report Statistics"
/// with an empty undo entry. False for a report without statistics or when cancelled.
bool RunStatisticsSettings(NBaseReport& report, bool record);

/// The column settings of the cursor information window (report type 2), titled title, from
/// its "Current" template (false, nothing shown, without one); accepted columns become that
/// template. True when accepted; the caller rebuilds the window's rows.
bool RunCursorInformationColumnsSettings(const NBaseString& title);

/// The execute of "Set Report Columns": the script's "Window" (false without one), which must be
/// a table report, else the conversion error is raised; then RunColumnsSettings without
/// recording.
bool SetReportColumnsFromScript();
/// The same for "Set Report Statistics", whose window must be a report.
bool SetReportStatisticsFromScript();

