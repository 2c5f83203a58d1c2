#pragma once

#include <functional>

/// The executes of "New Project", "Open Project" (true when projects were chosen) and "Remove
/// Project"; false without the workspace window. Each records its choices (the new project's
/// name, comment and file; the chosen projects by name); run from a script it takes them from
/// the script instead of asking, and answers false, doing nothing, when the script does not
/// give them, names a project the workspace does not offer, or would make a project over an
/// existing file or name.
bool RunNewProjectCommand();
bool RunOpenProjectCommand();
bool RunRemoveProjectCommand();

/// The "Open Files" dialog the start-up offer shows after a new project; the application sets
/// it (empty: none).
void SetStartupOpenFiles(std::function<void()> openFiles);
void RunStartupOpenFiles();

/// A project rename sees the sheets that show the project.
void InstallProjectSheetsGuard();
