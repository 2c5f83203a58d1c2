#pragma once

#include "GelWorld.h"
#include "MSImageReference.h"
#include "MatchSetTestTree.h"
#include "base/NFolder.h"
#include "msrun/Gel.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

/// One project of the fixture workspace, as built.
struct FixtureProject
{
    NProject* project = nullptr;
    NPopulation* root = nullptr;   // "M"
    NPopulation* s1 = nullptr;     // two MS-Runs, the reference of "M"
    NPopulation* s2 = nullptr;     // two MS-Runs, the second detected; marked matched
    NPopulation* series = nullptr; // a series match set holding the DIGE set
    NPopulation* dige = nullptr;   // two MS-Runs
    NClass* group = nullptr;       // "G": "C1" and "C2"
    NClass* c1 = nullptr;          // the MS-Runs of S1
    NClass* c2 = nullptr;          // the MS-Runs of S2
};

/// The workspace of the window's tests, built through the model in a temporary folder and saved:
/// projects "Alpha" and "Beta", each with a root match set "M" holding the sub-match sets "S1"
/// and "S2" of two MS-Runs each (small real MS image files), a series match set "Series" holding
/// the DIGE set "D" of two MS-Runs, and a class group "G" with the classes "C1" and "C2" of two
/// MS-Runs each; one imported file in the image pool. Installed while it lives.
class WorkspaceTreeFixture
{
public:
    /// Everything in the temporary folder.
    WorkspaceTreeFixture()
        : workspace(projects, Locations(temp)), m_projectsFolder(temp / "Projects"),
          m_importedFolder(temp / "Imported"), m_workspaceName("W.mws")
    {
        InstallWorkspace(&workspace);
    }
    /// The projects and the workspace file name in the projects folder of locations, the
    /// imported file in its imported-files folder.
    WorkspaceTreeFixture(const WorkspaceLocations& locations, const std::string& workspaceName)
        : workspace(projects, locations), m_projectsFolder(locations.projectsFolder.GetText()),
          m_importedFolder(locations.importedFiles.GetText()), m_workspaceName(workspaceName)
    {
        InstallWorkspace(&workspace);
    }
    WorkspaceTreeFixture(const WorkspaceTreeFixture&) = delete;
    WorkspaceTreeFixture& operator=(const WorkspaceTreeFixture&) = delete;
    ~WorkspaceTreeFixture() { InstallWorkspace(nullptr); }

    static WorkspaceLocations Locations(const TempFolder& temp)
    {
        WorkspaceLocations locations;
        locations.projectsFolder = NFolder(PathOf(temp.Path()), NStr("Projects"));
        locations.defaultWorkspace = PathOf(temp / "Projects/Experiment3.mws");
        locations.importedFiles = NFolder(PathOf(temp.Path()), NStr("Imported"));
        return locations;
    }

    [[nodiscard]] std::string WorkspacePath() const
    {
        return Folder(m_projectsFolder) + m_workspaceName;
    }
    [[nodiscard]] std::string ProjectFile(const std::string& name) const
    {
        return Folder(m_projectsFolder) + name + "/" + name + ".prj";
    }
    [[nodiscard]] std::string PoolFile() const { return Folder(m_importedFolder) + "pool.ims"; }

    /// Builds and saves everything; false when a step failed.
    bool Build()
    {
        if (!workspace.CreateNew(PathOf(WorkspacePath()), NStr("W")))
            return false;
        alpha = BuildProject("Alpha", 1);
        beta = BuildProject("Beta", 20);
        if (alpha.project == nullptr || beta.project == nullptr)
            return false;
        workspace.AddVisibleProject(alpha.project, nullptr);
        workspace.AddVisibleProject(beta.project, alpha.project);
        std::filesystem::create_directories(m_importedFolder);
        if (!msimage_test::WriteImage(PoolFile(), msimage_test::RandomImage(16, 12, 99, false)))
            return false;
        workspace.GetImportFileManager().AddFile(PathOf(PoolFile()), 0, NStr("Files"));
        return alpha.project->Save() && beta.project->Save() && workspace.Save();
    }

    TempFolder temp;
    ProjectsManager projects;
    NWorkspace workspace;
    FixtureProject alpha;
    FixtureProject beta;

private:
    std::string m_projectsFolder;
    std::string m_importedFolder;
    std::string m_workspaceName;

private:
    /// The folder's text with one '/' at its end.
    static std::string Folder(const std::string& folder)
    {
        return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
    }

    /// An MS-Run of parent on a new MS image file of the project's "Raw Images".
    NPopulationLeaf* AddRun(NProject& project, NPopulation* parent, const std::string& name,
                            std::uint32_t seed)
    {
        NFolder raw;
        project.GetRawImagesFolder(raw);
        const std::string path = std::string(raw.GetText()) + "/" + name + ".ims";
        if (!msimage_test::WriteImage(path, msimage_test::RandomImage(30, 20, seed, false)))
            return nullptr;
        Ptr<Gel> gel;
        CreateGelForNewFile(PathOf(path), gel);
        if (!gel->EnsureImage() || !gel->Save(Gel::kDefaultParts))
            return nullptr;
        return NPopulation::AddMSRun(parent, gel->GetId(), Tree<NPopulation>::kLast, false);
    }

    FixtureProject BuildProject(const std::string& name, std::uint32_t seed)
    {
        FixtureProject p;
        NProject* project = projects.CreateProject(false, NStr(name.c_str()), NStr(""),
                                                   PathOf(ProjectFile(name)));
        if (project == nullptr)
            return p;
        const std::string tag = name.substr(0, 1);
        p.root = NPopulation::NewNode(project, NStr("M"), NPopulation::kNode, NStr(""), false);
        p.root->CreateRootData();
        project->GetContainer().Append(p.root);
        p.s1 = p.root->CreateChild(NStr("S1"), NPopulation::kNode, NStr(""), false,
                                   Tree<NPopulation>::kLast);
        p.s2 = p.root->CreateChild(NStr("S2"), NPopulation::kNode, NStr(""), false,
                                   Tree<NPopulation>::kLast);
        p.series = p.root->CreateChild(NStr("Series"), NPopulation::kNode, NStr(""), true,
                                       Tree<NPopulation>::kLast);
        p.dige = p.series->CreateChild(NStr("D"), NPopulation::kDige, NStr(""), false,
                                       Tree<NPopulation>::kLast);
        NPopulationLeaf* a1 = AddRun(*project, p.s1, tag + "a1", seed);
        NPopulationLeaf* a2 = AddRun(*project, p.s1, tag + "a2", seed + 1);
        NPopulationLeaf* b1 = AddRun(*project, p.s2, tag + "b1", seed + 2);
        NPopulationLeaf* b2 = AddRun(*project, p.s2, tag + "b2", seed + 3);
        NPopulationLeaf* d1 = AddRun(*project, p.dige, tag + "d1", seed + 4);
        NPopulationLeaf* d2 = AddRun(*project, p.dige, tag + "d2", seed + 5);
        if (a1 == nullptr || a2 == nullptr || b1 == nullptr || b2 == nullptr || d1 == nullptr ||
            d2 == nullptr)
            return p;
        p.s2->SetHasMatches(true);
        b2->SetDetected(true);
        NClassRoot& classes = p.root->GetRootData()->GetClassRoot();
        p.group = classes.CreateChild(NStr("G"), NStr(""), Tree<NClass>::kLast, true);
        p.c1 = p.group->CreateChild(NStr("C1"), NStr(""), Tree<NClass>::kLast, false);
        p.c2 = p.group->CreateChild(NStr("C2"), NStr(""), Tree<NClass>::kLast, false);
        (void)p.c1->AddGel(a1, Tree<NClass>::kLast);
        (void)p.c1->AddGel(a2, Tree<NClass>::kLast);
        (void)p.c2->AddGel(b1, Tree<NClass>::kLast);
        (void)p.c2->AddGel(b2, Tree<NClass>::kLast);
        p.project = project;
        return p;
    }
};
