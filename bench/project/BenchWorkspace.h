#pragma once

// The benchmark workspaces: 50 projects, each with a root match set of two sub-match sets of
// MS-Runs bound to identities whose files need not exist, built once through the model into a
// folder beside the benchmark program and kept there between runs.
#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/Tree.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

inline NFilePath BenchPath(const std::string& text)
{
    NFilePath path;
    path.SetStoredText(NStr(text.c_str()));
    return path;
}

/// name, beside the running benchmark program.
inline std::string BenchDataFolder(const std::string& name)
{
    return std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/" + name;
}

inline WorkspaceLocations BenchLocations(const std::string& folder)
{
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(BenchPath(folder), NStr("Projects"));
    locations.defaultWorkspace = BenchPath(folder + "/Projects/Experiment3.mws");
    locations.importedFiles = NFolder(BenchPath(folder), NStr("Imported"));
    return locations;
}

inline std::string BenchWorkspacePath(const std::string& folder)
{
    return folder + "/Projects/Bench.mws";
}

/// A leaf of node bound to identities whose files need not exist, under projectFolder.
inline NPopulationLeaf* AddBenchRun(NPopulation* node, const std::string& projectFolder,
                                    const std::string& run)
{
    GelID image;
    GlobalID identifier;
    identifier.Generate();
    image.Bind(identifier, BenchPath(projectFolder + "/Raw Images/" + run + ".ims"), 1);
    NFilePath dataPath;
    NPopulation::GetDataFilePathFor(node, image.GetPath(), dataPath);
    GelID data;
    identifier.Generate();
    data.Bind(identifier, dataPath, 1);
    return NPopulation::AddLeaf(node, data, image, Tree<NPopulation>::kLast);
}

/// Builds the workspace in folder once (later runs find it in place): projects projects, each
/// with a root match set "Match" of two sub-match sets of runsPerSubSet MS-Runs; addMore adds
/// to each root, given the sub-match sets' leaves in order. With inOrder the projects are listed
/// in the order made, else each goes to the front of the workspace's list.
inline void EnsureBenchWorkspace(
    const std::string& folder, int projects, int runsPerSubSet, bool inOrder,
    const std::function<void(NPopulation* root, const std::string& projectFolder,
                             const std::vector<NPopulationLeaf*>& leaves)>& addMore = {})
{
    const std::string done = folder + "/complete";
    if (std::filesystem::exists(done))
        return;
    std::filesystem::remove_all(folder);
    ProjectsManager manager;
    NWorkspace workspace(manager, BenchLocations(folder));
    InstallWorkspace(&workspace);
    (void)workspace.CreateNew(BenchPath(BenchWorkspacePath(folder)), NStr("Bench"));
    NProject* previous = nullptr;
    for (int p = 0; p < projects; ++p)
    {
        const std::string name = "Project " + std::to_string(p);
        const std::string projectFolder = folder + "/Projects/" + name;
        NProject* project = manager.CreateProject(false, NStr(name.c_str()), NStr(""),
                                                  BenchPath(projectFolder + "/" + name + ".prj"));
        NPopulation* root =
            NPopulation::NewNode(project, NStr("Match"), NPopulation::kNode, NStr(""), false);
        root->CreateRootData();
        project->GetContainer().Append(root);
        std::vector<NPopulationLeaf*> leaves;
        for (int s = 0; s < 2; ++s)
        {
            const std::string subName = "Sub " + std::to_string(s);
            NPopulation* sub = root->CreateChild(NStr(subName.c_str()), NPopulation::kNode,
                                                 NStr(""), false, Tree<NPopulation>::kLast);
            for (int r = 0; r < runsPerSubSet; ++r)
                leaves.push_back(AddBenchRun(sub, projectFolder,
                                             "run " + std::to_string(s * runsPerSubSet + r)));
        }
        if (addMore)
            addMore(root, projectFolder, leaves);
        workspace.AddVisibleProject(project, inOrder ? previous : nullptr);
        previous = project;
    }
    (void)workspace.Save();
    InstallWorkspace(nullptr);
    std::ofstream(done) << "built\n";
}
