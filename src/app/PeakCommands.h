#pragma once

#include "base/NDynamicArray.h"

class GelPane;

/// Installs the executes of the peak display, selection and deletion commands and of the two
/// peptide commands. Each answers false when it did nothing.
void InstallPeakCommandExecutes();

/// The check state of a peak shape command (mode 0, 1, 2, 3 or 5): the first pane has a shown
/// peak layer in that stored mode.
[[nodiscard]] bool IsPeakShapeShown(const NDynamicArray<GelPane*>& panes, int mode);
/// The check mark of the peak commands that are toggles ("Show only Enabled Peaks" and the
/// shape commands); false for any other number.
[[nodiscard]] bool IsPeakToggleChecked(int number, bool& handled);
