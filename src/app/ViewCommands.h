#pragma once

/// Installs the executes of the image area's view, navigation and history commands: undo and
/// redo of moves and zooms, history markers and clearing, the grid lines, the moves by half a
/// view, the fixed and relative zooms, "Fit in Screen", dual colour, blink, the overlapped
/// peaks of the reference and "Set Reference". Each answers false when it did nothing.
void InstallViewCommandExecutes();
