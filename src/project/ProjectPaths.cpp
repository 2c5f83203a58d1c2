#include "project/ProjectPaths.h"

#include "base/MessageBox.h"
#include "base/NFileType.h"
#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelHistoryArray.h"
#include "msrun/GelID.h"
#include "project/FilePathConvert.h"
#include "project/ImportFileManager.h"
#include "project/LandmarkModel.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "ui/ShowProgress.h"

#include <cstdio>
#include <optional>
#include <string>

namespace
{
constexpr NFileType::Type kImageFileType = 10;

/// Every leaf below root, fusion leaves included, in tree order.
std::vector<NPopulationLeaf*> AllLeaves(NPopulation& root)
{
    std::vector<NPopulationLeaf*> leaves;
    root.CollectAllLeaves(leaves, false);
    return leaves;
}

/// folder/name of path.
NFilePath InFolder(const NFilePath& folder, const NFilePath& path)
{
    NString name;
    path.GetNameOf(name);
    return NFilePath(folder, name);
}

/// The path lies somewhere below a folder named "MatchSet", judged from its text alone (the
/// folder may have moved since).
bool LiesBelowMatchSetFolder(const NFilePath& path)
{
    NFilePath folder;
    path.GetFolder(folder);
    while (!folder.IsEmpty())
    {
        NString name;
        folder.GetNameOf(name);
        if (name.IsEqual(NStr("MatchSet")))
            return true;
        NFilePath parent;
        folder.GetFolder(parent);
        if (parent.IsEqual(folder))
            break;
        folder = parent;
    }
    return false;
}

/// The leaf's files follow its parent's folder and the project's "Raw Images"; true when one
/// of them moved.
bool RebindLeaf(NPopulationLeaf& leaf)
{
    NPopulation* parent = leaf.GetParent();
    NProject* project = leaf.GetProject();
    if (parent == nullptr || project == nullptr)
        return false;
    bool moved = false;
    NFilePath folder;
    parent->GetFolder(folder);
    const NFilePath dataPath = leaf.GetDataID().GetPath();
    NFilePath found;
    if (LiesBelowMatchSetFolder(dataPath))
    {
        const NFilePath target = InFolder(folder, dataPath);
        if (!target.IsEqual(dataPath))
        {
            NPopulationLeaf::RebindDataFile(leaf, target, leaf.GetDataID().GetIdentifier());
            moved = true;
        }
    }
    const NFilePath imagePath = leaf.GetImageID().GetPath();
    NFilePath imageTarget;
    if (leaf.IsFusionLeaf())
    {
        if (LiesBelowMatchSetFolder(imagePath))
            imageTarget = InFolder(folder, imagePath);
    }
    else if (FindProjectFolderOfImage(imagePath, found))
    {
        NFolder rawImages;
        project->GetRawImagesFolder(rawImages);
        imageTarget = InFolder(rawImages, imagePath);
    }
    if (!imageTarget.IsEmpty() && !imageTarget.IsEqual(imagePath))
    {
        const GlobalID identifier = leaf.GetImageID().GetIdentifier();
        leaf.GetImageID().Bind(identifier, imageTarget, leaf.GetImageID().GetKind());
        leaf.GetImageID().SetPath(imageTarget);
        moved = true;
    }
    if (moved)
        leaf.SetModified(true);
    return moved;
}

/// The image path inside the leaf's data file follows the leaf's image.
void UpdateDataFileImage(NPopulationLeaf& leaf)
{
    const NFilePath dataPath = leaf.GetDataID().GetPath();
    if (!dataPath.Exists() || leaf.IsFusionLeaf() || !leaf.IsInMatchSetFolder(dataPath))
        return;
    (void)NPopulationLeaf::UpdateImagePath(leaf, leaf.GetImageID().GetPath());
}

/// Adds path and each folder above it up to (without) top.
void AddFoldersUpTo(const NFilePath& path, const NFilePath& top, NFilePathArray& folders)
{
    NFilePath folder;
    path.GetFolder(folder);
    while (!folder.IsEmpty() && folder.StartsWith(top) && !folder.IsEqual(top))
    {
        (void)folders.AddUnique(folder);
        NFilePath parent;
        folder.GetFolder(parent);
        if (parent.IsEqual(folder))
            break;
        folder = parent;
    }
}

void CollectNodeFolders(const NPopulation& node, NFilePathArray& out)
{
    if (node.IsLeaf())
        return;
    NFilePath folder;
    node.GetFolder(folder);
    (void)out.AddUnique(folder);
    for (const NPopulation* child : node.GetChildren())
        CollectNodeFolders(*child, out);
}

/// Every MS-Run leaf (fusions aside) of the container has its data and image files.
bool HasAllLeafFiles(NPopulationContainer& container)
{
    for (int i = 0; i < container.GetCount(); ++i)
    {
        std::vector<NPopulationLeaf*> leaves;
        container.GetAt(i)->CollectAllLeaves(leaves, true);
        for (const NPopulationLeaf* leaf : leaves)
            if (!leaf->GetDataID().GetPath().Exists() || !leaf->GetImageID().GetPath().Exists())
                return false;
    }
    return true;
}

void AddLeafFiles(const NPopulationLeaf& leaf, NFilePathArray& out)
{
    if (!leaf.GetDataID().GetPath().IsEmpty())
        (void)out.AddUnique(leaf.GetDataID().GetPath());
    if (!leaf.GetImageID().GetPath().IsEmpty())
        (void)out.AddUnique(leaf.GetImageID().GetPath());
}
} // namespace

void ApplyPathConverter(const FilePathConvert& converter, NProject& project)
{
    if (!converter.IsActive())
        return;
    // The project's path is where its file was read, never a stored path: converting it again
    // would follow the move twice when the new folder lies below the old one.
    ConvertProjectMatchSets(converter, project.GetContainer());
}

namespace
{
void RelinkLandmarks(NPopulation& root)
{
    if (const NPopulation::RootData* data = root.GetRootData();
        data != nullptr && data->landmarkManager != nullptr)
        data->landmarkManager->RelinkFilePaths();
}
} // namespace

void ConvertProjectMatchSets(const FilePathConvert& converter, NPopulationContainer& container)
{
    NProject& project = container.GetProject();
    bool loaded = true;
    for (int i = 0; i < container.GetCount(); ++i)
    {
        NPopulation* root = container.GetAt(i);
        ConvertMatchSetRuns(converter, *root);
        loaded = root->Load() && loaded;
        NPopulation::RebindFiles(root);
        RelinkLandmarks(*root);
    }
    // A project with a file that did not read keeps its files as they are on disk.
    if (loaded && !project.HasReadFailure())
        (void)project.Save();
    for (int i = 0; i < container.GetCount(); ++i)
        container.GetAt(i)->Unload();
}

void ConvertMatchSetRuns(const FilePathConvert& converter, NPopulation& matchSet)
{
    std::vector<NPopulationLeaf*> leaves;
    matchSet.CollectLeaves(leaves, true);
    for (NPopulationLeaf* leaf : leaves)
        ConvertRunFiles(converter, *leaf);
}

void ConvertRunFiles(const FilePathConvert& converter, NPopulationLeaf& leaf)
{
    const NFilePath dataPath = leaf.GetDataID().GetPath();
    // Data files live in their project's "MatchSet" folder: a path already there was converted
    // when it was read, and converting it again would follow the move twice.
    NFilePath converted;
    if (!leaf.IsInMatchSetFolder(dataPath) && converter.Convert(dataPath, converted) &&
        !converted.IsEqual(dataPath))
        NPopulationLeaf::RebindDataFile(leaf, converted, leaf.GetDataID().GetIdentifier());
    if (leaf.GetProject() != nullptr && leaf.GetProject()->HasReadFailure())
        return;
    UpdateDataFileImage(leaf);
}

bool ReloadAndSave(NProject& project)
{
    if (project.HasReadFailure())
        return false;
    NPopulationContainer& container = project.GetContainer();
    bool loaded = true;
    for (int i = 0; i < container.GetCount(); ++i)
    {
        NPopulation* root = container.GetAt(i);
        for (NPopulationLeaf* leaf : AllLeaves(*root))
            if (RebindLeaf(*leaf))
                UpdateDataFileImage(*leaf);
        // The match-set file is written again at its new place, with what it held.
        loaded = root->Load() && loaded;
        RelinkLandmarks(*root);
        root->SetModified(true);
    }
    const bool saved = loaded && project.Save();
    for (int i = 0; i < container.GetCount(); ++i)
        container.GetAt(i)->Unload();
    return saved;
}

void CollectProjectFiles(const NProject& project, NFilePathArray& out)
{
    (void)out.AddUnique(project.GetFileIdentity().GetPath());
    const NPopulationContainer& container = project.GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
        CollectMatchSetFiles(*container.GetAt(i), out);
}

void CollectMatchSetFiles(const NPopulation& matchSet, NFilePathArray& out)
{
    if (matchSet.GetRootData() != nullptr)
    {
        NFilePath path;
        matchSet.GetFilePath(path);
        (void)out.AddUnique(path);
    }
    for (const NPopulation* child : matchSet.GetChildren())
        if (child->IsLeaf() && !child->IsFusionLeaf())
            AddLeafFiles(static_cast<const NPopulationLeaf&>(*child), out);
    for (const NPopulation* child : matchSet.GetChildren())
        if (!child->IsLeaf())
            CollectMatchSetFiles(*child, out);
    if (const NPopulationLeaf* fusion = matchSet.GetFusionLeaf())
        AddLeafFiles(*fusion, out);
}

void CollectProjectFolders(const NProject& project, NFilePathArray& out)
{
    (void)out.AddUnique(project.GetFileIdentity().GetPath());
    const NPopulationContainer& container = project.GetContainer();
    for (int i = 0; i < container.GetCount(); ++i)
        CollectNodeFolders(*container.GetAt(i), out);
}

const char* UnusedFilesFolderName()
{
    return "Unused Files";
}

bool MoveToUnusedFiles(const NFilePath& root, const NFilePath& path)
{
    if (!path.StartsWith(root) || path.IsEqual(root))
        return false;
    const NFolder unused(root, NStr(UnusedFilesFolderName()));
    const int skip = root.GetLength() + 1;
    NFilePath target(unused, NString(path.GetString(), TRange<int>(skip, path.GetLength() - 1)));
    NFilePath folder;
    target.GetFolder(folder);
    NFolder parent;
    static_cast<NFilePath&>(parent) = folder;
    if (!parent.Create())
        return false;
    // A name taken by an earlier clean-up gets a number.
    NString base;
    NString extension;
    target.GetBaseNameAndExtension(base, &extension);
    for (int n = 1; target.ExistsAny(); ++n)
    {
        target = NFilePath(folder, NString(base, NStr(" ("), NStr(std::to_string(n).c_str()),
                                           NStr(")")));
        if (!extension.IsEmpty())
            target.AddExtension(extension);
    }
    return std::rename(path.GetText(), target.GetText()) == 0;
}

void NProject::RemoveUnusedFiles()
{
    // Only what a complete read tells to be unused is moved, and only when the disk holds what
    // the project names: after a failed save, or with an MS-Run file missing, a file judged
    // unused could be the one a leaf means.
    if (!m_read || m_readFailed || m_saveFailed || !HasAllLeafFiles(m_container))
        return;
    NFilePathArray usedFiles;
    CollectProjectFiles(*this, usedFiles);
    NFilePathArray usedFolders;
    CollectProjectFolders(*this, usedFolders);
    NFolder projectFolder;
    GetProjectFolder(projectFolder);
    for (int i = usedFiles.GetCount() - 1; i >= 0; --i)
        AddFoldersUpTo(*usedFiles[i], projectFolder, usedFolders);
    NStringArray extensions;
    for (const NFileType::Type type : {10, 19, 20})
        (void)extensions.Add(NStr(NFileType::GetInfo(type).extension));
    std::vector<NFolder> searched;
    if (m_imports != nullptr)
    {
        NFilePathArray imported;
        m_imports->GetAllPaths(imported);
        (void)usedFiles.AddAll(imported, true);
        NFolder folder;
        GetImportFolder(folder);
        searched.push_back(folder);
    }
    NFolder folder;
    GetMatchSetFolder(folder);
    searched.push_back(folder);
    GetRawImagesFolder(folder);
    searched.push_back(folder);
    NFilePathArray unusedFiles;
    NFilePathArray unusedFolders;
    for (const NFolder& root : searched)
        if (root.Exists())
            root.CollectNew(usedFiles, usedFolders, extensions, unusedFiles, unusedFolders);
    // Folders first, with what they hold; an inner folder has gone with its outer one.
    for (const NFilePath* path : unusedFolders)
        if (path->IsFolder())
            (void)MoveToUnusedFiles(projectFolder, *path);
    for (const NFilePath* path : unusedFiles)
        if (path->Exists())
            (void)MoveToUnusedFiles(projectFolder, *path);
}

namespace
{
/// candidate's history is source's followed by the record of source itself, the one a copy of
/// source takes: one record more, each equal (GelHistoryInfo::IsEqual: creator, date, data
/// version, path, identifier and kind) to the record at the same place.
bool ContinuesHistory(const GelHistoryArray& candidate, const Gel& source)
{
    const GelHistoryArray& history = source.GetHistory();
    if (candidate.GetCount() != history.GetCount() + 1)
        return false;
    for (int i = 0; i < history.GetCount(); ++i)
        if (!history[i]->IsEqual(*candidate[i]))
            return false;
    GelHistoryInfo own;
    own.SetFrom(source.GetId(), source.GetInfo());
    return own.IsEqual(*candidate[history.GetCount()]);
}
} // namespace

bool NProject::FindExistingImages(const NBaseString& title, const NFilePathArray& sources,
                                  bool ask, NFilePathArray& reusable)
{
    NFolder rawImages;
    GetRawImagesFolder(rawImages);
    NString conflicts;
    for (const NFilePath* source : sources)
    {
        NFilePath candidate = InFolder(rawImages, *source);
        std::vector<NPopulationLeaf*> users;
        m_container.FindLeavesWithFile(candidate, users);
        if (!candidate.Exists() || users.empty())
            continue;
        GelID sourceId;
        Ptr<Gel> sourceGel;
        Ptr<Gel> leafGel;
        if (!sourceId.Register(*source) || !OpenGel(sourceId, sourceGel) ||
            !NPopulationLeaf::OpenGel(*users.front(), leafGel))
            continue;
        // The MS-Run whose data the leaf's shows; without one there is no history to compare,
        // and the file counts as another MS-Run of the same name.
        const Gel* main = leafGel->GetBase();
        if (main != nullptr && ContinuesHistory(main->GetHistory(), *sourceGel))
        {
            (void)reusable.Add(main->GetId().GetPath());
            continue;
        }
        NString name;
        candidate.GetNameOf(name);
        conflicts.Append(NStr("  - "), name, NStr("\n"));
    }
    static const QuestionKey key;
    return conflicts.IsEmpty() || !ask ||
           AskQuestion(nullptr, key, title,
                       NStr("Do you want to insert renamed copies of the image files?"),
                       NString(NStr("The following image files already exist in the project '"),
                               GetName(), NStr("':\n"), conflicts),
                       NString(), true, NStr("Yes"), NStr("Cancel"), false, false);
}

bool NProject::CopyImagesIn(const NBaseString& title, const NFilePathArray& sources,
                            NFilePathArray& copiedSources, NFilePathArray& newPaths, bool ask,
                            ShowProgress* progress)
{
    NFilePathArray reusable;
    if (!FindExistingImages(title, sources, ask, reusable))
        return false;
    // Large runs take a while each: the window says so rather than freeze without a word.
    std::optional<ShowProgress> own;
    if (progress == nullptr && sources.GetCount() > 0)
        progress = &own.emplace(title, NStr("Creating images. Please wait..."), sources.GetCount(),
                                false, 0.1, false, false, -1, ShowProgress::kStatusBar);
    NFolder rawImages;
    GetRawImagesFolder(rawImages);
    if (!rawImages.Create())
        return false;
    bool all = true;
    for (const NFilePath* source : sources)
    {
        NString base;
        source->GetBaseNameAndExtension(base);
        NFilePath target(rawImages, base);
        target.AddExtension(NStr(NFileType::GetInfo(kImageFileType).extension));
        for (int n = 1;; ++n)
        {
            std::vector<NPopulationLeaf*> users;
            m_container.FindLeavesWithFile(target, users);
            if (!target.ExistsAny() || users.empty())
                break;
            target = NFilePath(rawImages, NString(NStr("Copy ("), NStr(std::to_string(n).c_str()),
                                                  NStr(") of "), base));
            target.AddExtension(NStr(NFileType::GetInfo(kImageFileType).extension));
        }
        if (SaveFileCopy(*source, target, nullptr, false))
        {
            (void)copiedSources.Add(*source);
            (void)newPaths.Add(target);
        }
        else
            all = false;
        if (progress != nullptr)
            progress->Step();
    }
    return all;
}
