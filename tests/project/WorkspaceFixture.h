#pragma once

#include "MatchSetTestTree.h"
#include "MessageRecorder.h"
#include "base/NFile.h"
#include "base/NOutputXML.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"
#include "ui/QSetFolderDialog.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

/// A workspace installed for one test, its projects folder, default workspace and imported
/// files in a temporary folder.
class WorkspaceFixture
{
public:
    WorkspaceFixture() : workspace(projects, Locations(temp)) { InstallWorkspace(&workspace); }
    ~WorkspaceFixture() { InstallWorkspace(nullptr); }

    static WorkspaceLocations Locations(const TempFolder& temp)
    {
        WorkspaceLocations locations;
        locations.projectsFolder = NFolder(PathOf(temp.Path()), NStr("Projects"));
        locations.defaultWorkspace = PathOf(temp / "Projects/Experiment3.mws");
        locations.importedFiles = NFolder(PathOf(temp.Path()), NStr("Imported"));
        return locations;
    }

    [[nodiscard]] std::string ProjectsFolder() const { return temp / "Projects"; }
    [[nodiscard]] std::string ProjectFile(const std::string& name) const
    {
        return ProjectsFolder() + "/" + name + "/" + name + ".prj";
    }

    /// A project created at the usual place of name.
    NProject* Create(const std::string& name, bool withImport = false)
    {
        return projects.CreateProject(withImport, NStr(name.c_str()), NStr(""),
                                      PathOf(ProjectFile(name)));
    }

    TempFolder temp;
    ProjectsManager projects;
    NWorkspace workspace;
};

/// A root match set of project, with new root data.
inline NPopulation* AddRootTo(NProject& project, const char* name,
                              std::uint32_t kind = NPopulation::kNode)
{
    NPopulation* root = NPopulation::NewNode(&project, NStr(name), kind, NStr(""), false);
    root->CreateRootData();
    project.GetContainer().Append(root);
    return root;
}

/// A leaf of parent for an image "<name>.ims" of the project's "Raw Images" (created), with a
/// data file whose slot 10 names the image path.
inline NPopulationLeaf* AddLeafTo(NProject& project, NPopulation* parent, const std::string& name)
{
    NFolder rawImages;
    project.GetRawImagesFolder(rawImages);
    const std::string imagePath = std::string(rawImages.GetText()) + "/" + name + ".ims";
    TempFolder::WriteBytes(imagePath, "image " + name);
    GelID image;
    GlobalID imageId;
    imageId.Generate();
    image.Bind(imageId, PathOf(imagePath), 1);
    NFilePath dataPath;
    NPopulation::GetDataFilePathFor(parent, PathOf(imagePath), dataPath);
    std::filesystem::create_directories(std::filesystem::path(dataPath.GetText()).parent_path());
    GelID data;
    GlobalID dataId;
    dataId.Generate();
    data.Bind(dataId, dataPath, 1);
    TagParts tags;
    const std::string record = "run record of " + imagePath + " end";
    char* text = new char[record.size() + 1];
    std::memcpy(text, record.c_str(), record.size() + 1);
    (void)tags.Set(10, text);
    (void)WriteMSRunDataFile(dataPath, PathOf(imagePath), imageId, 1, tags);
    NPopulationLeaf* leaf = NPopulation::AddLeaf(parent, data, image, Tree<NPopulation>::kLast);
    leaf->SetName(NStr(name.c_str()));
    return leaf;
}

/// Answers folder dialogs with the queued folders; cancels when none is left.
class FolderAnswers : public QSetFolderDialog::Presenter
{
public:
    FolderAnswers() : m_previous(QSetFolderDialog::Install(this)) {}
    ~FolderAnswers() override { QSetFolderDialog::Install(m_previous); }
    bool RunFolderDialog(const QSetFolderDialog::Request& request, NFilePath& folder) override
    {
        titles.push_back(request.title.GetText());
        prompts.push_back(request.prompt.GetText());
        if (answers.empty())
            return false;
        folder = PathOf(answers.front());
        answers.erase(answers.begin());
        return true;
    }
    std::vector<std::string> answers;
    std::vector<std::string> titles;
    std::vector<std::string> prompts;

private:
    QSetFolderDialog::Presenter* m_previous;
};

/// Every regular file below folder with a digest of its bytes, by path relative to folder.
inline std::map<std::string, std::size_t> Snapshot(const std::string& folder)
{
    std::map<std::string, std::size_t> out;
    if (!std::filesystem::exists(folder))
        return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out[std::filesystem::relative(entry.path(), folder).string()] =
                std::hash<std::string>()(TempFolder::ReadBytes(entry.path().string()));
    return out;
}

inline bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}
