#pragma once

class FilePathConvert;
class NFilePath;
class NFilePathArray;
class NPopulation;
class NPopulationContainer;
class NPopulationLeaf;
class NProject;

// Keeping the paths recorded in a project in line with where its files are.

/// Runs an active converter over the project: its path, the MS-Run files of every match set;
/// then the match sets are re-pointed into the project's folders and the project saved. A
/// project with a file that did not read is converted in memory only.
void ApplyPathConverter(const FilePathConvert& converter, NProject& project);
void ConvertProjectMatchSets(const FilePathConvert& converter, NPopulationContainer& container);
void ConvertMatchSetRuns(const FilePathConvert& converter, NPopulation& matchSet);
void ConvertRunFiles(const FilePathConvert& converter, NPopulationLeaf& leaf);
/// The match sets follow the project's current folders and are written with the project file;
/// nothing is written for a project with a file that did not read. False when a save fails.
bool ReloadAndSave(NProject& project);

/// The project file, then the files of every root match set.
void CollectProjectFiles(const NProject& project, NFilePathArray& out);
/// The root's match-set file, the data and image files of the leaves at every depth, and of
/// the fusion MS-Runs; paths already listed are skipped.
void CollectMatchSetFiles(const NPopulation& matchSet, NFilePathArray& out);
/// The project file, then the folder of every match-set node.
void CollectProjectFolders(const NProject& project, NFilePathArray& out);

/// Moves the file or folder at path, which lies in root, to the same place below root's
/// "Unused Files" folder (a free numbered name when taken). False when it cannot be moved.
bool MoveToUnusedFiles(const NFilePath& root, const NFilePath& path);
/// The name of that folder.
[[nodiscard]] const char* UnusedFilesFolderName();
