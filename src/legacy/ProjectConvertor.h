#pragma once

#include "base/NFilePath.h"
#include "base/NString.h"
#include "msrun/GelID.h"
#include "msrun/GelPtr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BasePairTable;
class FilePathConvert;
class NPopulation;
class NPopulationLeaf;
class NProject;
class NSet;
class Project_V1;
class Project_V2;
class ShowProgress;

namespace deprecated
{
class NClass;
class NPop;
} // namespace deprecated

/// The user's choice among the file names of the MS-Runs ordered by pairs: the chosen index, -1
/// when cancelled. The default shows the selection dialog.
using ReferenceChooser =
    std::function<int(const NBaseString& title, const std::vector<std::string>& names)>;
/// Installs chooser (empty: the dialog) and answers the one it replaces.
ReferenceChooser InstallReferenceChooser(ReferenceChooser chooser);

/// Converts a first-generation project file (version 12 or lower) into a new project in
/// destination; true with newPath the saved project file. mapper, when given, maps the paths
/// the old file stores.
bool ConvertProjectV1(const NBaseString& title, const NFilePath& path,
                      const NFilePath& destination, NFilePath& newPath,
                      const FilePathConvert* mapper);
/// The same for a second-generation project file (versions 13 to 16).
bool ConvertProjectV2(const NBaseString& title, const NFilePath& path,
                      const NFilePath& destination, NFilePath& newPath,
                      const FilePathConvert* mapper);

/// A new, unsaved project named name in its own folder of destination. The folder name is one
/// path component (characters a file name may not hold become '_'). An existing folder (or
/// link) of the name brings the "Overwrite" / "Rename" question; Overwrite is never applied to
/// a folder that is, holds or lies inside one of keep (the old project's folder and its MS-Runs'
/// folders): Rename is used then. Null when cancelled or when the folder cannot be removed.
[[nodiscard]] std::unique_ptr<NProject>
CreateConvertedProject(const NBaseString& name, const NBaseString& title,
                       const NBaseString& comment, const NFilePath& destination,
                       const std::vector<std::string>& keep);

/// The user's choice among candidate project files (title on the list and confirm button "Add"):
/// the chosen indexes in list order; false when cancelled. The default shows the project list.
using ProjectsChooser = std::function<bool(const NBaseString& title,
                                           const std::vector<NFilePath>& candidates,
                                           std::vector<int>& chosen)>;
/// Installs chooser (empty: the dialog) and answers the one it replaces.
ProjectsChooser InstallProjectsChooser(ProjectsChooser chooser);

/// Installs the conversion of old projects for NProject::ConvertOldProject.
void InstallOldProjectConversion();
/// The "Batch Convert" command; true when the batch ran.
bool BatchConvertCommand();
/// The project files found under folder (the search folder of the dialog unless noDialog),
/// filtered by mode (1: needing conversion, 2: current) and chosen by the user; true when at
/// least one was chosen.
bool BatchConvertProjects(const NBaseString& title, int mode, bool noDialog, NFilePath& folder,
                          std::vector<NFilePath>& paths, std::vector<bool>& needsConversion);
/// Appends the files of folder with extension (without the dot), the last first, then those of
/// its sub-folders, the last first, recursively. False when progress was cancelled.
bool FindProjectFiles(const std::string& extension, const std::string& folder,
                      std::vector<NFilePath>& out, ShowProgress* progress);

namespace ProjectConvertor
{

/// What both conversions share: the copied MS-Runs, the MS-Runs opened during the run and the
/// destination project.
class Converter
{
public:
    Converter(const NBaseString& title, NProject& project, ShowProgress* progress);
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    virtual ~Converter();

    /// Copies each MS-Run file into the project's "Raw Images" under a name of its own; the
    /// paths of those that could not be copied go to failed. Each old path maps to its copy.
    void CopyRuns(const std::vector<GelID>& runs, bool openCopies, std::vector<NFilePath>* failed);
    /// The index of the old path among the copied ones, -1 when absent.
    [[nodiscard]] int FindOldPath(const NFilePath& path) const;
    /// A leaf of parent for the copy at index; its peaks from the old MS-Run. Null (no leaf
    /// left) on failure.
    NPopulationLeaf* PlaceRun(NPopulation* parent, int index, const GelID& oldRun);
    /// Replaces the peaks of leaf's MS-Run by clones of the old MS-Run's; the new file leaves
    /// the imported files and the image pool.
    bool TransferPeaks(NPopulationLeaf& leaf, const GelID& oldRun);
    /// Every copy that no leaf of the project uses goes into a new root "Converted Images";
    /// true when it was created. The old paths of copies it cannot place either go to the lost
    /// runs.
    bool GatherUnmatched(bool writeFile);
    /// The old paths of copied MS-Runs that ended in no match set.
    [[nodiscard]] const std::vector<NFilePath>& GetLostRuns() const { return m_lostRuns; }
    /// Takes the copies that CopyRuns listed in the workspace's imported files out of the list.
    void UnlistCopies();

    [[nodiscard]] NProject& GetProject() const { return m_project; }
    [[nodiscard]] const NString& GetTitle() const { return m_title; }
    [[nodiscard]] const std::vector<NFilePath>& GetOldPaths() const { return m_oldPaths; }
    [[nodiscard]] const std::vector<NFilePath>& GetNewPaths() const { return m_newPaths; }

protected:
    void Step();
    /// A leaf of parent for the copy, its MS-Run held open; TransferPeaks saves it.
    NPopulationLeaf* AddRunLeaf(NPopulation* parent, const GelID& copy);

    NString m_title;
    NProject& m_project;
    ShowProgress* m_progress; // not owned; may be null
    std::vector<NFilePath> m_oldPaths;
    std::vector<NFilePath> m_newPaths;
    std::vector<GelID> m_oldRuns; // index for index with the paths
    std::vector<NFilePath> m_lostRuns;
    std::vector<NFilePath> m_listed; // copies this conversion added to the imported files
    std::vector<Ptr<Gel>> m_opened;
};

/// The first generation: one match set around a reference chosen by pairs, classes from sets.
class From5ToCurrent : public Converter
{
public:
    using Converter::Converter;

    /// oldFile: the file old was read from.
    static bool Run(const NBaseString& title, Project_V1& old, const NFilePath& oldFile,
                    const NFilePath& destination, NFilePath& newPath);

    /// A node of the reference tree: an index into the collected MS-Runs (-1 for the root).
    struct Node
    {
        int run = -1;
        std::vector<Node> children;
    };

    /// For each MS-Run, the pairs files it shares with MS-Runs after it in runs; the indexes
    /// ordered by decreasing count, equal counts in list order.
    static std::vector<int> OrderByPairs(const std::vector<GelID>& runs);
    /// Orders, asks for the reference and fills root; false (root empty) when cancelled.
    static bool BuildReferenceTree(const std::vector<GelID>& runs, const NBaseString& title,
                                   Node& root);
    /// Match sets of the tree below root; each one counted.
    void CreateMatchSetsFromTree(const Node& root, const std::vector<GelID>& runs,
                                 const NSet& gels, int& count);

private:
    NPopulation* MakeNodeMatchSet(const Node& node, NPopulation* parent,
                                  const std::vector<GelID>& runs, int& count);
    void ConvertTreePairs(const Node& node, const Node* parent, const std::vector<GelID>& runs,
                          NPopulation* matchSet, BasePairTable* table);
    void CreateClassesFromSets(const NSet& gels, NPopulation* matchSet);
    [[nodiscard]] NPopulationLeaf* FindPlaced(const GelID& run) const;

    std::vector<GelID> m_placedRuns;
    std::vector<NPopulationLeaf*> m_placedLeaves;
};

/// The second generation: its match-set tree, masters, pairs and classes.
class From9ToCurrent : public Converter
{
public:
    using Converter::Converter;

    static bool Run(const NBaseString& title, Project_V2& old, const NFilePath& oldFile,
                    const NFilePath& destination, NFilePath& newPath);

    bool ConvertMatchSets(deprecated::NPop& root, deprecated::NClass& classes);

private:
    bool ConvertMatchSet(deprecated::NPop& old, NPopulation* target);
    bool PlaceEntries(deprecated::NPop& old, NPopulation* target);
    void ConvertMaster(deprecated::NPop& old, NPopulation* target, bool direct);
    void ConvertClass(const deprecated::NClass& old, NPopulation* root, void* parentClass,
                      int& count);
    void AddPairs(deprecated::NPop& old, NPopulation* target, BasePairTable* table);
    [[nodiscard]] NPopulationLeaf* FindConverted(const void* entry) const;
    [[nodiscard]] NPopulation* FindConvertedMatchSet(const deprecated::NPop* old) const;
    [[nodiscard]] int FindRun(const GelID& run) const;

    std::vector<const void*> m_entries; // deprecated::NPop::PopGel
    std::vector<NPopulationLeaf*> m_leaves;
    std::vector<const deprecated::NPop*> m_oldMatchSets;
    std::vector<NPopulation*> m_newMatchSets;
};

} // namespace ProjectConvertor
