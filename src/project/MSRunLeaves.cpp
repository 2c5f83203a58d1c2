/*
 * Makes MS-Run leaves below a match-set node, from an image or from another leaf's data file, and
 * finds or re-points leaves by their paths. Both ways of making a leaf derive the data file's path
 * from the parent and the image, refuse a path outside the "MatchSet" folder, write the file and
 * then bind a leaf to the identifier obtained on the way. The leaf joins the tree only after its
 * file is written, so a failed write adds no leaf.
 */
#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/GelIdentifiers.h"
#include "msrun/MSRunDataFile.h"
#include "msrun/TagParts.h"
#include "numeric/MappingImageToPixmap.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"

namespace
{
/// The key under which "Create MS-Runs" remembers that its notice is not wanted.
const QuestionKey& CreateMSRunsKey()
{
    // Made on the first call and shared by later ones, so the notice is remembered under one key.
    static const QuestionKey key;
    return key;
}

/// Data files are made only inside the project's "MatchSet" folder.
bool CheckInMatchSetFolder(const NPopulation& node, const NFilePath& path,
                           const NBaseString& title)
{
    if (node.IsInMatchSetFolder(path))
        return true;
    ShowMessage(nullptr, NMessageKind::Error, title,
                NStr("The MS-Run data file would lie outside the project."), path.GetString(),
                -1);
    return false;
}

/// A leaf of image whose data identity is bound to identifier and dataPath.
NPopulationLeaf* AddBoundLeaf(NPopulation* parent, const GlobalID& identifier,
                              const NFilePath& dataPath, const GelID& image, int index,
                              bool detected)
{
    GelID data;
    data.Bind(identifier, dataPath, image.GetKind());
    NPopulationLeaf* leaf = NPopulation::AddLeaf(parent, data, image, index);
    leaf->GetDataID().Bind(identifier, dataPath, image.GetKind());
    leaf->GetDataID().SetPath(dataPath);
    leaf->SetDetected(detected);
    return leaf;
}

/// path lies below a folder named "MatchSet" (ignoring case) of project.
bool HasMatchSetFolderIn(const NFilePath& path, const NFilePath& project)
{
    // Climbs one folder at a time. With project /p and path /p/MatchSet/a/x, the first folder
    // tested is /p/MatchSet/a, which fails on its name; the next, /p/MatchSet, has the right name
    // and the parent /p, so the answer is true.
    NFilePath current;
    path.GetFolder(current);
    while (!current.IsEmpty())
    {
        NFilePath parent;
        current.GetFolder(parent);
        NString name;
        current.GetNameOf(name);
        if (name.Matches(NStr("MatchSet"), false) && parent.IsEqual(project))
            return true;
        // A topmost folder may answer itself as its parent; without this test the climb would not
        // end.
        if (parent.IsEqual(current))
            return false;
        current = parent;
    }
    return false;
}
} // namespace

NPopulationLeaf* NPopulation::AddLeaf(NPopulation* parent, const GelID& data, const GelID& image,
                                      int index)
{
    auto* leaf = new NPopulationLeaf(data, image, parent->m_project);
    (void)parent->AddChild(leaf, index);
    parent->m_modified = true;
    return leaf;
}

// Searches the trees of node's whole project, or only node's own tree when it has no project. out
// is emptied first, so a null node gives an empty result.
void NPopulation::FindLeavesOfImage(const NFilePath& imagePath, const NPopulation* node,
                                    std::vector<NPopulationLeaf*>& out)
{
    out.clear();
    const auto collect = [&imagePath, &out](NPopulation* root) {
        std::vector<NPopulationLeaf*> leaves;
        root->CollectAllLeaves(leaves, true);
        for (NPopulationLeaf* leaf : leaves)
            if (leaf->GetImageID().GetPath().IsEqual(imagePath))
                out.push_back(leaf);
    };
    NProject* project = node != nullptr ? node->m_project : nullptr;
    if (project == nullptr)
    {
        if (node != nullptr)
            collect(const_cast<NPopulation*>(node)->GetRoot());
        return;
    }
    const NPopulationContainer& container = project->GetContainer();
    // Notes whether node's own tree was among those searched, so that it is neither missed nor
    // collected twice.
    bool rootListed = false;
    NPopulation* ownRoot = const_cast<NPopulation*>(node)->GetRoot();
    for (int i = 0; i < container.GetCount(); ++i)
    {
        rootListed = rootListed || container.GetAt(i) == ownRoot;
        collect(container.GetAt(i));
    }
    // A match set being read is not yet among its project's.
    if (!rootListed)
        collect(ownRoot);
}

// Turns a leaf's stored paths into paths of parent's project. Both are left untouched unless the
// image path and the data path are each recognised as lying in a project. An image /old/Raw
// Images/a then becomes the file a in the raw-images folder of parent's project.
void NPopulation::RebaseLeafPaths(const NPopulation* parent, NFilePath& imagePath,
                                  NFilePath& dataPath)
{
    NFilePath imageProject;
    NFilePath dataProject;
    if (parent == nullptr || parent->m_project == nullptr ||
        !FindProjectFolderOfImage(imagePath, imageProject))
        return;
    // A project that moved as a whole no longer exists at its old place: its "Raw Images"
    // folder is then known from the image path itself.
    if (!FindProjectFolderAbove(dataPath, dataProject, nullptr) &&
        !HasMatchSetFolderIn(dataPath, imageProject))
        return;
    NFolder rawImages;
    parent->m_project->GetRawImagesFolder(rawImages);
    NFilePath imageFolder;
    imagePath.GetFolder(imageFolder);
    if (!imageFolder.IsEqual(rawImages))
    {
        NString name;
        imagePath.GetNameOf(name);
        imagePath = NFilePath(rawImages, name);
    }
    NFilePath rebased;
    // The data path is derived from the image path, so this must follow the rewriting of the image
    // path.
    GetDataFilePathFor(parent, imagePath, rebased);
    dataPath = rebased;
}

// Copies source's data file to the place that belongs to imagePath under parent, then adds a leaf
// for it with source's detected flag. The result is null, and parent gets no child, when the place
// is refused or the copying fails.
NPopulationLeaf* NPopulation::CopyLeafInto(NPopulation* parent, NPopulationLeaf& source,
                                           const NFilePath& imagePath, bool withoutPeaks,
                                           int index, NFileBatch* batch)
{
    NFilePath dataPath;
    GetDataFilePathFor(parent, imagePath, dataPath);
    GlobalID identifier;
    if (!CheckInMatchSetFolder(*parent, dataPath, NStr("Copy MS-Run")) ||
        !NPopulationLeaf::CopyMSRunData(source, dataPath, imagePath, withoutPeaks, identifier,
                                         batch))
        return nullptr;
    GelID image;
    (void)image.Register(imagePath);
    return AddBoundLeaf(parent, identifier, dataPath, image, index, source.IsDetected());
}

// Works in stages and answers null as soon as one fails: the sheets are closed when checkSheets
// asks for it, an outside image is copied in, the data file is written, and the leaf is added and
// its own MS-Run opened. A caller that passes opened receives that MS-Run, and the save at the end
// is skipped.
NPopulationLeaf* NPopulation::AddMSRun(NPopulation* parent, const GelID& image, int index,
                                       bool checkSheets, Ptr<Gel>* opened)
{
    const NStr title("Create MS-Runs");
    NString message;
    if (checkSheets && !CanModify(parent, title, message, true))
    {
        ShowMessage(nullptr, NMessageKind::Warning, title, message, NStr(""),
                    CreateMSRunsKey().GetNumber());
        return nullptr;
    }
    QBusyState busy;
    // A copy, because an image from outside is registered again below under its new path.
    GelID source = image;
    NFilePath imagePath = image.GetPath();
    if (parent->m_project == nullptr)
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NStr("The match set belongs to no project."), imagePath.GetString(), -1);
        return nullptr;
    }
    NFolder rawImages;
    parent->m_project->GetRawImagesFolder(rawImages);
    NFilePath imageFolder;
    imagePath.GetFolder(imageFolder);
    if (!imageFolder.IsEqual(rawImages))
    {
        // An image from elsewhere is copied into the project first.
        NFilePathArray sources;
        (void)sources.Add(imagePath);
        NFilePathArray copied;
        NFilePathArray newPaths;
        // One image goes in, so exactly one new path must come back. From here on source stands
        // for the project's copy, not for the outside file.
        if (!parent->m_project->CopyImagesIn(title, sources, copied, newPaths, checkSheets) ||
            newPaths.GetCount() != 1 || !source.Register(*newPaths[0]))
            return nullptr;
        imagePath = *newPaths[0];
        std::vector<NPopulationLeaf*> users;
        FindLeavesOfImage(imagePath, parent, users);
        // Leaves of the project that already use this image path switch to the entry just
        // registered, so that old and new users of the image refer to the same one.
        for (NPopulationLeaf* user : users)
        {
            user->GetImageID().SetEntry(source.GetEntry());
            user->SetModified(true);
        }
    }
    NFilePath dataPath;
    GetDataFilePathFor(parent, imagePath, dataPath);
    // Tested before the image is opened, so nothing is written to a refused path.
    if (!CheckInMatchSetFolder(*parent, dataPath, title))
        return nullptr;
    Ptr<Gel> gel;
    if (!::OpenGel(source, gel))
        return nullptr;
    TagParts tags;
    GlobalID identifier;
    const FileIDManager::Elem& entry = GetFileIDManager().GetElem(source.GetEntry());
    // The order matters: the tags are filled from the open image, their identifiers are then
    // rewritten for dataPath, which yields the identifier the leaf is bound to, and only the
    // finished tags go into the file. The first failure stops the chain.
    if (!NPopulationLeaf::FillTags(tags, *gel, parent->IsDige(), false) ||
        !RewriteIdentifiers(tags, gel->GetId(), dataPath, &identifier) ||
        !WriteMSRunDataFile(dataPath, entry.path, entry.identifier, entry.kind, tags))
        return nullptr;
    NPopulationLeaf* leaf = AddBoundLeaf(parent, identifier, dataPath, source, index, false);
    Ptr<Gel> own;
    // The new data file has to open as the leaf's own MS-Run; a leaf that cannot open it is taken
    // out of the tree again.
    if (!NPopulationLeaf::OpenGel(*leaf, own))
    {
        leaf->Delete();
        return nullptr;
    }
    // The contrast set on the image's MS-Run is passed on before the save below.
    if (const MappingImageToPixmap* mapping = gel->GetContrastMapping())
        (void)own->SetContrastMapping(*mapping, false);
    if (opened != nullptr)
    {
        *opened = own;
        return leaf;
    }
    (void)NPopulationLeaf::SaveMSRun(*leaf);
    return leaf;
}
