#pragma once

/// Installs "History" (a new History window over the selected panes) and "About" (the about
/// box).
void InstallHistoryCommandExecutes();
