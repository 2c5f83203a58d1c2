#pragma once

#include "base/NString.h"

#include <vector>

class NFilePath;
class NFilePathArray;
class NPopulation;
class NPopulationLeaf;
class NProject;

/// Paths of the MS-Run files of a copy: the MS-Run at old path i of the source is at new path
/// i in the copy (the same lists inside one project).
struct CopyPaths
{
    std::vector<NFilePath> oldPaths;
    std::vector<NFilePath> newPaths;
};

/// The leaves of source and of all its descendants with their MS-Run files; into another
/// project the files are copied there first (title "Copy MatchSet", asking about files that
/// exist when ask). False when that copy failed or was refused.
bool CollectFilesForCopy(NPopulation* source, NProject& target, CopyPaths& paths, bool ask);

/// The name of a copy of source among the project's match sets, and the ending every copied
/// sub-match set takes: the source's name when neither it nor a sub-match-set name is taken,
/// else the first "_n" free for all of them.
void MakeCopyName(NPopulation* source, NProject& project, NString& name, NString& suffix);

/// Copies the tree below source into the new node, its stored matches and, for a root source,
/// its classes, and writes the new root's match-set file. A copy that cannot complete leaves
/// nothing behind: the new node goes with its folder (newNode is then null), the pair tables
/// made for the copy are always dropped, and the answer is false with a message.
bool CopyMatchSetContent(NPopulation* source, NPopulation*& newNode, const CopyPaths& paths,
                         const NBaseString& suffix, bool landmarksNotCopied);

/// A root copy of source in project at position (NPopulationContainer positions) after the
/// files were collected; null when it could not be made.
NPopulation* CreateRootCopy(NProject& project, NPopulation* source, const CopyPaths& paths,
                            int position);
/// A copy of source as a child of target at position; null when it could not be made.
NPopulation* CreateChildCopy(NPopulation* target, NPopulation* source, const CopyPaths& paths,
                             int position, bool landmarksNotCopied);

/// derived, a copy made by the sheets of source's MS-Run, takes the matches of source's peaks
/// in source's root and source's matched flag; both MS-Runs are open and both roots' matches
/// loaded.
void CopyRunMatches(NPopulationLeaf& source, NPopulationLeaf& derived);

/// Test hook: when set and answering true, the copy fails at its pair-table step.
using CopyFailureHook = bool (*)();
CopyFailureHook InstallCopyFailureHook(CopyFailureHook hook);
