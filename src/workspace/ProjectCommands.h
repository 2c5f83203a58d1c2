#pragma once

#include <functional>

/// The executes of "New Project", "Open Project" (true when projects were chosen) and "Remove
/// Project"; false without the workspace window.
bool RunNewProjectCommand();
bool RunOpenProjectCommand();
bool RunRemoveProjectCommand();

/// The "Open Files" dialog the start-up offer shows after a new project; the application sets
/// it (empty: none).
void SetStartupOpenFiles(std::function<void()> openFiles);
void RunStartupOpenFiles();

/// A project rename sees the sheets that show the project.
void InstallProjectSheetsGuard();
