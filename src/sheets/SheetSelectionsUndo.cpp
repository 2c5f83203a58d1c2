/*
 * Collects every pane of a sheet, selected or not, and passes the list with the command and flags
 * unchanged to the pane-level selection undo functions, which do the recording.
 */
#include "sheets/SheetSelectionsUndo.h"

#include "display/SelectionsUndo.h"
#include "sheets/Sheet.h"

void PushSelectionsUndosOfSheet(Sheet* sheet, NCmd* command, bool keep)
{
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    PushSelectionsUndos(panes, command, keep);
}

void PushSelectionsUndoOfSheet(Sheet* sheet, NCmd* command, bool forced, bool keep)
{
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    PushSelectionsUndoOfPanes(panes, command, forced, keep);
}
