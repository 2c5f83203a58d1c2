#pragma once

class NCmd;
class Sheet;

/// Pushes an AllSpotsUndo on the undo list of every MS-Run the sheet works on: the open MS-Runs
/// of the root of its match set when it has one, else every MS-Run it shows.
void RecordAllSpotsUndoOfSheet(Sheet& sheet, NCmd* command);
