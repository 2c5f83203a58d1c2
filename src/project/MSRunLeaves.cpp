#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"

namespace
{
/// path lies below a folder named "MatchSet" (ignoring case) of project.
bool HasMatchSetFolderIn(const NFilePath& path, const NFilePath& project)
{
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
    GetDataFilePathFor(parent, imagePath, rebased);
    dataPath = rebased;
}
