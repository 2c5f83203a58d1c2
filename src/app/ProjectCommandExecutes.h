#pragma once

/// Installs the executes of "New Project", "Open Project" and "Remove Project", the project
/// properties dialog, the sheets' guard of project renames and the files the start-up offer
/// opens after a new project.
void InstallProjectCommandExecutes();
