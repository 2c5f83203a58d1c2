#pragma once

#include "base/NDynamicArray.h"

class CommandContext;
class Gel;
class GelPane;
class NCmd;
class PaneMatchTable;

/// "Copy Matched Annotations" (40141): the selected copyable labels of the one MS-Run with
/// selected annotations go onto the peaks matched with their peaks in the other selected
/// MS-Runs.
bool CopyMatchedAnnotationsCommand(NCmd& command, CommandContext& context);
/// The command over the selected panes, the selected MS-Runs and the match table (null: no
/// match set). Refusals and the final count are told; false when refused or declined.
bool CopyMatchedAnnotations(NCmd& command, const NDynamicArray<GelPane*>& panes,
                            const NDynamicArray<Gel*>& selectedRuns, PaneMatchTable* matches);
