/*
 * Records undo of all spots for the MS-Runs behind a sheet, each run once, under the given
 * command.
 */
#include "sheets/SheetPeaksUndo.h"

#include "base/NDynamicArray.h"
#include "command/NUndoList.h"
#include "msrun/SpotsDetectionUndo.h"
#include "project/NPopulation.h"
#include "sheets/Sheet.h"

#include <algorithm>

void RecordAllSpotsUndoOfSheet(Sheet& sheet, NCmd* command)
{
    NDynamicArray<Gel*> gels;
    // With a population, the open runs of its whole root are recorded, which can include runs the
    // sheet does not show.
    if (NPopulation* node = sheet.GetPopulation())
        node->GetRoot()->GetOpenGels(gels, false);
    else
        sheet.GetAllGels(gels);
    // An MS-Run shown in several panes is recorded once.
    NDynamicArray<Gel*> once;
    for (Gel* gel : gels)
        if (std::find(once.begin(), once.end(), gel) == once.end())
            once.Add(gel);
    RecordUndoForEachGel(once, command, AllSpotsUndo::Create);
}
