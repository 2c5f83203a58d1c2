#pragma once

#include "TempFolder.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/TagParts.h"
#include "project/Dige.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

/// Runs program with args; its exit status, or -1 when it cannot run. stdout goes to output
/// when given.
inline int Spawn(const std::vector<std::string>& args, const std::string& output = "")
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

/// Runs a python3 script (Debian's) on file, the script written into folder; its exit status.
inline int RunPythonCheck(const TempFolder& folder, const std::string& script,
                          const std::string& file)
{
    TempFolder::WriteBytes(folder / "check.py", script);
    return Spawn({"/usr/bin/python3", folder / "check.py", file});
}

inline NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.SetStoredText(NStr(text.c_str()));
    return path;
}

inline std::string Str(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

/// A project "P" in a temporary folder with its "Raw Images" and "MatchSet" folders.
class ProjectInFolder
{
public:
    ProjectInFolder() : project(std::make_unique<NProject>(NStr("P"), NStr("")))
    {
        project->SetPathInFolder(PathOf(Folder()));
        (void)project->CreateFolders(false);
    }

    [[nodiscard]] std::string Folder() const { return temp / "P"; }
    [[nodiscard]] std::string RawImages() const { return Folder() + "/Raw Images"; }
    [[nodiscard]] std::string MatchSetFolder() const { return Folder() + "/MatchSet"; }

    /// A root match set of the project with new root data.
    NPopulation* AddRoot(const char* name, std::uint32_t kind = NPopulation::kNode)
    {
        NPopulation* root = NPopulation::NewNode(project.get(), NStr(name), kind, NStr(""), false);
        root->CreateRootData();
        project->GetContainer().Append(root);
        return root;
    }

    /// A leaf for an image file "<name>.ims" of "Raw Images" (created), with a data file in
    /// parent's folder whose slot 10 names the image path.
    NPopulationLeaf* AddLeaf(NPopulation* parent, const std::string& name)
    {
        const std::string imagePath = RawImages() + "/" + name + ".ims";
        TempFolder::WriteBytes(imagePath, "image " + name);
        GelID image;
        GlobalID imageId;
        imageId.Generate();
        image.Bind(imageId, PathOf(imagePath), 1);
        NFilePath dataPath;
        NPopulation::GetDataFilePathFor(parent, PathOf(imagePath), dataPath);
        GelID data;
        GlobalID dataId;
        dataId.Generate();
        data.Bind(dataId, dataPath, 1);
        TagParts tags;
        const std::string record = "run record of " + imagePath + " end";
        char* text = new char[record.size() + 1];
        std::memcpy(text, record.c_str(), record.size() + 1);
        (void)tags.Set(10, text);
        char* contrast = new char[16];
        std::strcpy(contrast, "0\t100\t1.0");
        (void)tags.Set(5, contrast);
        (void)WriteMSRunDataFile(dataPath, PathOf(imagePath), imageId, 1, tags);
        NPopulationLeaf* leaf = NPopulation::AddLeaf(parent, data, image, Tree<NPopulation>::kLast);
        leaf->SetName(NStr(name.c_str()));
        return leaf;
    }

    TempFolder temp;
    std::unique_ptr<NProject> project;
};

/// The tree of the round trips: root "A" (hierarchical) with a sub match set "S" of two
/// MS-Runs, a DIGE node "D" of two, two MS-Runs of its own fused into a fusion leaf, and
/// classes: a group "G" holding "C1" (three MS-Runs) and a class "C2".
struct SampleTree
{
    explicit SampleTree(ProjectInFolder& p)
    {
        root = p.AddRoot("A");
        root->GetRootData()->detectionType = NPopulation::kHierarchical;
        root->GetRootData()->massStep = 0.05f;
        root->SetComment(NStr("the <first> & \"only\""));
        sub = root->CreateChild(NStr("S"), NPopulation::kNode, NStr("sub"), true,
                                Tree<NPopulation>::kLast);
        s1 = p.AddLeaf(sub, "s1");
        s2 = p.AddLeaf(sub, "s2");
        sub->SetReference(s2);
        sub->SetNormalizeFlag(true);
        dige = root->CreateChild(NStr("D"), NPopulation::kDige, NStr(""), false,
                                 Tree<NPopulation>::kLast);
        d1 = p.AddLeaf(dige, "d1");
        d2 = p.AddLeaf(dige, "d2");
        r1 = p.AddLeaf(root, "r1");
        r2 = p.AddLeaf(root, "r2");
        r2->SetDetected(true);
        r2->SetPropagated(false);
        GelID fusionImage;
        GlobalID id;
        id.Generate();
        NFilePath fusionPath;
        root->GetFusionImagePath(fusionPath);
        fusionImage.Bind(id, fusionPath, 1);
        GelID fusionData;
        id.Generate();
        NFilePath fusionDataPath = fusionPath;
        fusionDataPath.SetExtension(NStr("gda"));
        fusionData.Bind(id, fusionDataPath, 1);
        fusion = new NPopulationLeaf(fusionData, fusionImage, p.project.get());
        NPopulation::SetFusionSimple(root, fusion, {r1, r2});
        NClassRoot& classes = root->GetRootData()->GetClassRoot();
        group = classes.CreateChild(NStr("G"), NStr("group"), Tree<NClass>::kLast, true);
        c1 = group->CreateChild(NStr("C1"), NStr(""), Tree<NClass>::kLast, false);
        c2 = classes.CreateChild(NStr("C2"), NStr("second"), Tree<NClass>::kLast, false);
        (void)c1->AddGel(s1, Tree<NClass>::kLast);
        (void)c1->AddGel(d1, Tree<NClass>::kLast);
        (void)c1->AddGel(r2, Tree<NClass>::kLast);
        (void)c2->AddGel(s2, Tree<NClass>::kLast);
    }

    NPopulation* root;
    NPopulation* sub;
    NPopulation* dige;
    NPopulationLeaf* s1;
    NPopulationLeaf* s2;
    NPopulationLeaf* d1;
    NPopulationLeaf* d2;
    NPopulationLeaf* r1;
    NPopulationLeaf* r2;
    NPopulationLeaf* fusion;
    NClass* group;
    NClass* c1;
    NClass* c2;
};
