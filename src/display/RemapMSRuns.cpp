/*
 * Applies one contrast mapping to a list of gels under a single command record, with an undo entry
 * for each and a progress display.
 */
#include "display/RemapMSRuns.h"

#include "base/NStr.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/ConstrastMappingParam.h"
#include "display/GrayMappingUndo.h"
#include "msrun/Gel.h"
#include "numeric/MappingImageToPixmap.h"
#include "ui/ShowProgress.h"

void RemapMSRuns(const NDynamicArray<Gel*>& gels, const MappingImageToPixmap& mapping,
                 NCmd* command)
{
    const NCommandManager::Record record(command);
    ConstrastMappingParam::RecordParameters(mapping);
    ShowProgress progress(NStr("Remap Image"), NStr("Remapping images. Please wait..."),
                          gels.GetCount(), true, 0.1, false, false, -1,
                          ShowProgress::kStatusBar);
    for (int i = gels.GetCount() - 1; i >= 0; --i)
    {
        // Asked before the undo entry is made, so the gel at which the loop stops gets neither
        // entry nor mapping.
        if (progress.EscapePressed())
            break;
        // Must precede SetContrastMapping, which replaces the state to be undone.
        RecordUndoForGel(gels[i], command, GrayMappingUndo::Create);
        (void)gels[i]->SetContrastMapping(mapping, true);
        progress.Step();
    }
}
