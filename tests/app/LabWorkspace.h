#pragma once

// A workspace of project "Lab" in a home folder: match set "M" of the MS-Runs r1, r2, r3 (random
// 30 x 20 MS images, r1 the reference) with the classes C1 (r1, r2) and C2 (r3).

#include "MSImageReference.h"
#include "TempFolder.h"

#include "base/NFolder.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QWindowContainer.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lab_workspace
{
using msimage_test::PathOf;

/// A fresh home with the workspace "W" and project "Lab" holding the root match set "M", which
/// fill gives its MS-Runs (raw: the project's "Raw Images" folder); then the project and the
/// workspace are saved. False when a step fails.
inline bool
BuildLabProject(const TempFolder& home,
                const std::function<bool(NPopulation& root, const std::string& raw)>& fill)
{
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(home / "Spexia"), NStr("Projects"));
    locations.defaultWorkspace = PathOf(home / "Spexia/Projects/Experiment3.mws");
    locations.importedFiles = NFolder(PathOf(home / "config/Spexia"), NStr("Imported Files"));
    std::filesystem::create_directories(home / "config/Spexia/Imported Files");
    ProjectsManager projects;
    NWorkspace workspace(projects, locations);
    InstallWorkspace(&workspace);
    const auto build = [&]
    {
        if (!workspace.CreateNew(locations.defaultWorkspace, NStr("W")))
            return false;
        NProject* project = projects.CreateProject(false, NStr("Lab"), NStr(""),
                                                   PathOf(home / "Spexia/Projects/Lab/Lab.prj"));
        if (project == nullptr)
            return false;
        NPopulation* root =
            NPopulation::NewNode(project, NStr("M"), NPopulation::kNode, NStr(""), false);
        root->CreateRootData();
        project->GetContainer().Append(root);
        NFolder raw;
        project->GetRawImagesFolder(raw);
        if (!fill(*root, raw.GetText()))
            return false;
        workspace.AddVisibleProject(project, nullptr);
        return project->Save() && workspace.Save();
    };
    const bool built = build();
    InstallWorkspace(nullptr);
    return built;
}

/// "M" of three random 30 x 20 MS-Runs r1 (the reference), r2, r3, with classes C1 (r1, r2)
/// and C2 (r3).
inline bool BuildWorkspace(const TempFolder& home)
{
    return BuildLabProject(
        home,
        [](NPopulation& node, const std::string& raw)
        {
            NPopulation* root = &node;
            std::vector<NPopulationLeaf*> leaves;
            for (int i = 1; i <= 3; ++i)
            {
                const std::string path = raw + "/r" + std::to_string(i) + ".ims";
                if (!msimage_test::WriteImage(path,
                                              msimage_test::RandomImage(30, 20, 5u + i, false)))
                    return false;
                Ptr<Gel> gel;
                CreateGelForNewFile(PathOf(path), gel);
                if (!gel->EnsureImage() || !gel->Save(Gel::kDefaultParts))
                    return false;
                leaves.push_back(
                    NPopulation::AddMSRun(root, gel->GetId(), Tree<NPopulation>::kLast, false));
                if (leaves.back() == nullptr)
                    return false;
            }
            root->SetReference(leaves[0]);
            NClassRoot& classes = root->GetRootData()->GetClassRoot();
            NClass* c1 = classes.CreateChild(NStr("C1"), NStr(""), Tree<NClass>::kLast, false);
            NClass* c2 = classes.CreateChild(NStr("C2"), NStr(""), Tree<NClass>::kLast, false);
            (void)c1->AddGel(leaves[0], Tree<NClass>::kLast);
            (void)c1->AddGel(leaves[1], Tree<NClass>::kLast);
            (void)c2->AddGel(leaves[2], Tree<NClass>::kLast);
            return true;
        });
}

inline NPopulation* FindRoot(const char* name)
{
    ProjectsManager* projects = GetProjectsManager();
    NProject* project = projects != nullptr ? projects->FindByName(NStr("Lab")) : nullptr;
    if (project == nullptr)
        return nullptr;
    const NPopulationContainer& roots = project->GetContainer();
    for (int i = 0; i < roots.GetCount(); ++i)
        if (roots.GetAt(i)->GetName().IsEqual(NStr(name)))
            return roots.GetAt(i);
    return nullptr;
}

/// The classes of root, in their order.
inline NDynamicArray<NClass*> ClassesOf(const NPopulation& root)
{
    NDynamicArray<NClass*> classes;
    for (NClass* cls : root.GetRootData()->GetClassRoot().GetChildren())
        (void)classes.Add(cls);
    return classes;
}

inline Sheet* FindSheet(const char* title)
{
    SheetsManager* manager = GetSheetsManager();
    return manager != nullptr ? manager->FindSheetByName(NStr(title)) : nullptr;
}

/// The first window of sheet that is a Report; null when there is none.
template <class Report> Report* FindReport(Sheet& sheet)
{
    NDynamicArray<QBaseWindow*> found;
    sheet.GetWindows().FindWindows(Report::s_runtimeInfo, found);
    return found.GetCount() > 0 ? dynamic_cast<Report*>(found[0]) : nullptr;
}
} // namespace lab_workspace
