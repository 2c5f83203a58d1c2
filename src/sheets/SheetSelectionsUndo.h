#pragma once

class NCmd;
class Sheet;

/// Nothing without a sheet; else PushSelectionsUndos over every pane of the sheet.
void PushSelectionsUndosOfSheet(Sheet* sheet, NCmd* command, bool keep);
/// Nothing without a sheet; else PushSelectionsUndoOfPanes over every pane of the sheet (which
/// saves and clears each pane's selection).
void PushSelectionsUndoOfSheet(Sheet* sheet, NCmd* command, bool forced, bool keep);
