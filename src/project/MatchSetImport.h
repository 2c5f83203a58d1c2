#pragma once

#include <string>
#include <vector>

class NBaseString;
class NFilePath;
class NPopulation;
class NProject;

// Reading match sets out of match-set and project archives into a project.

/// Lets the user choose the match sets of the archive and adds them to target.
void ImportMatchSetArchive(const NBaseString& title, const NFilePath& archive, NProject& target);
/// Restores the archive into a work folder, reads each chosen match set there into a temporary
/// project with its paths converted, and hands it to the workspace's adding of match sets; true
/// when every chosen match set arrived.
bool ImportMatchSetsFromArchive(NProject& target, const NFilePath& archive,
                                const NBaseString& title, const std::vector<std::string>& paths,
                                const std::vector<std::string>& entryNames);
/// The match-set file read as a new root of project, its paths converted; null when it does not
/// read (told).
NPopulation* LoadMatchSetIntoProject(NProject& project, const NBaseString& title,
                                     const NFilePath& path);
