#pragma once

#include "base/NDynamicArray.h"

class Gel;
class MappingImageToPixmap;
class NCmd;

/// Gives every MS-Run the mapping as one recorded run of command (its parameters recorded), under
/// the progress "Remap Image" that Esc stops before the next MS-Run: from the last MS-Run to the
/// first, a GrayMappingUndo on the MS-Run's undo list, then the mapping with its panes redrawn.
void RemapMSRuns(const NDynamicArray<Gel*>& gels, const MappingImageToPixmap& mapping,
                 NCmd* command);
