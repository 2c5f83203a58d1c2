#pragma once

/// Installs "History" (a new History window over the selected panes), "About" (the about box),
/// and the Undo dialog as the chooser of "Undo" and "Redo".
void InstallHistoryCommandExecutes();
