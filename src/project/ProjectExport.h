#pragma once

#include <string>
#include <vector>

class NBaseString;
class NFilePath;
class NPopulation;
class NProject;
class ShowProgress;
class Zip;

// Writing project and match-set archives.

/// Asks, lets the user choose the archive and writes the projects into it ("Export Project").
void ExportProjects(const std::vector<NProject*>& projects);
/// Every file of the projects, each project's files once, in list order; true when every file
/// went in. An archive that does not list back leaves the path as it was.
bool ArchiveProjects(const NBaseString& title, const std::vector<NProject*>& projects,
                     const NFilePath& archivePath);
/// Reads the project when needed and adds its files; true when failed stays empty.
bool ArchiveProjectFiles(const NBaseString& title, Zip& archive, NProject& project,
                         std::vector<std::string>& failed, ShowProgress* progress);
/// Lets the user choose the archive and writes the match sets' files into it; true when the
/// archive was written without failure.
bool ExportMatchSets(const NBaseString& title, const std::vector<NPopulation*>& matchSets);
/// The files in order into a new archive; true when every file went in.
bool ArchiveFiles(const NBaseString& title, const NFilePath& archivePath,
                  const std::vector<std::string>& paths);
/// The error box listing files that did not go in; nothing for an empty list.
void ReportFilesNotArchived(const NBaseString& title, const std::vector<std::string>& failed);
