/*
 * Keeps a project's root match sets in one vector, whose order is the display order, and works on
 * the trees below them. Lookups walk the roots from the front and search each tree before going
 * on, so an earlier root wins. A node deep in a tree can also be made a root, which moves its
 * files and landmarks as well as its place in the tree. Creating, moving and removing mark the
 * project modified; Append and DeleteAll leave that to the caller.
 */
#include "project/NPopulationContainer.h"

#include "base/NFolder.h"
#include "base/QBusyState.h"
#include "msrun/GlobalID.h"
#include "project/LandmarkModel.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NodePairTable.h"
#include "project/PopulationLoader.h"
#include "project/Tree.h"

#include <algorithm>

namespace
{
// The untyped data must point to an NBaseString, since the cast cannot check it; FindByName passes
// the address of its name.
bool HasNameIgnoringCase(const NPopulation& node, const void* data)
{
    return node.GetName().Matches(*static_cast<const NBaseString*>(data), false);
}
} // namespace

NPopulationContainer::~NPopulationContainer()
{
    DeleteAll();
}

int NPopulationContainer::IndexOf(const NPopulation* root) const
{
    auto it = std::find(m_roots.begin(), m_roots.end(), root);
    return it == m_roots.end() ? -1 : int(it - m_roots.begin());
}

void NPopulationContainer::Append(NPopulation* root)
{
    m_roots.push_back(root);
}

void NPopulationContainer::DeleteAll()
{
    // Each root leaves the vector before it is destroyed, so a lookup made while its destructor
    // runs cannot return it.
    while (!m_roots.empty())
    {
        NPopulation* root = m_roots.back();
        m_roots.pop_back();
        delete root;
    }
}

NPopulation* NPopulationContainer::FindByName(const NBaseString& name) const
{
    for (NPopulation* root : m_roots)
    {
        // The root is tested before its tree, and the whole tree before the next root: a nested
        // node under the first root wins over a second root of the same name.
        if (HasNameIgnoringCase(*root, &name))
            return root;
        if (NPopulation* found = root->FindNode(HasNameIgnoringCase, &name, true))
            return found;
    }
    return nullptr;
}

NPopulation* NPopulationContainer::CreateMatchSet(const NBaseString& name, std::uint32_t kind,
                                                  bool writeFiles, const NBaseString& comment,
                                                  bool series, int position)
{
    NPopulation* root = NPopulation::NewNode(&m_project, name, kind, comment, series);
    if (root == nullptr)
        return nullptr;
    root->CreateRootData();
    root->SetModified(true);
    // The root must be in the vector before Reorder, which looks it up and does nothing for a root
    // it cannot find.
    m_roots.push_back(root);
    if (position != Tree<NPopulation>::kLast)
        Reorder(root, position);
    // The results of creating the folder and saving are not passed on: the new root is returned
    // either way, and null means only that no node was made.
    if (writeFiles)
    {
        NFilePath path;
        root->GetFolder(path);
        NFolder folder;
        static_cast<NFilePath&>(folder) = path;
        if (root->IsOwnFolderDeletable(path) && !folder.Exists())
            (void)folder.Create();
        (void)root->Save();
    }
    m_project.SetModified(true);
    return root;
}

void NPopulationContainer::Reorder(NPopulation* root, int position)
{
    const int at = IndexOf(root);
    if (at < 0)
        return;
    m_roots.erase(m_roots.begin() + at);
    const int count = int(m_roots.size());
    // The index counts the roots that remain. With A, B, C and D, taking out A and asking for 2
    // gives B, C, A, D; anything above the count goes to the end.
    const int to = position == -1 ? 0 : std::clamp(position, 0, count);
    m_roots.insert(m_roots.begin() + to, root);
}

bool NPopulationContainer::Move(NPopulation* matchSet, int position)
{
    if (matchSet == nullptr || matchSet->GetProject() != &m_project || matchSet->IsLeaf())
        return false;
    const int at = IndexOf(matchSet);
    // With A, B, C and D, moving A to 2 means before C. Taking A out shifts C to 1, so 1 is passed
    // on and the order becomes B, A, C, D.
    if (at >= 0)
    {
        // Before the root that held the index: one less once this one is out ahead of it.
        Reorder(matchSet, position > at && position != Tree<NPopulation>::kLast ? position - 1
                                                                                 : position);
        m_project.SetModified(true);
        return true;
    }
    NPopulation* oldRoot = matchSet->GetRoot();
    NPopulation* parent = matchSet->GetParent();
    if (parent == nullptr || IndexOf(oldRoot) < 0)
        return false;
    QBusyState busy;
    // The old tree's matches and landmarks are read, so that its file keeps what it held:
    // into pair tables, or kept as text where no match storage makes tables.
    PopulationLoader loader;
    const int parts = PopulationLoader::kLandmarks | PopulationLoader::kReleaseMatches |
                      (NodePairTable::Get() == nullptr ? PopulationLoader::kMatches : 0);
    std::vector<NPopulation*> built;
    if (!loader.Load(oldRoot, parts) || !NPopulation::LoadPairTables(oldRoot, built))
        return false;
    NFolder matchSets;
    m_project.GetMatchSetFolder(matchSets);
    // The files move before the tree is touched, so a failure here needs no more than dropping the
    // pair tables built above.
    if (!NPopulation::MoveNodeFiles(matchSet, matchSets))
    {
        NPopulation::DeletePairTables(built);
        return false;
    }
    (void)parent->RemoveChild(matchSet, false, true);
    if (NodePairTable* table = parent->GetMatchTable())
        table->FollowChildren();
    // No index correction is needed here, as the node was no root before: with roots A and B,
    // position 1 gives A, the new root, B.
    m_roots.push_back(matchSet);
    Reorder(matchSet, position);
    matchSet->CreateRootData();
    matchSet->SetHasMatches(false);
    matchSet->SetModified(true);
    NPopulation::RebindFiles(matchSet);
    // Its own file does not exist yet: the new root starts with empty tables.
    PopulationLoader own;
    (void)own.Load(matchSet, parts);
    // Landmarks change trees before either file is written, so both files record the result.
    LandmarkModel::MoveLandmarks(oldRoot, matchSet, matchSet);
    (void)oldRoot->Save();
    (void)matchSet->WriteFile();
    // The tables made for this move go; what they hold stays as the nodes' stored elements.
    NPopulation::DeletePairTables(built);
    m_project.SetModified(true);
    return true;
}

bool NPopulationContainer::MoveAfter(NPopulation* matchSet, NPopulation* other)
{
    // The index is the one before the move, as Move expects. With A, B and C, putting A after C
    // asks for 3, which Move turns into 2, giving B, C, A.
    const int at = IndexOf(other);
    return Move(matchSet, at < 0 ? -1 : at + 1);
}

bool NPopulationContainer::Remove(NPopulation* root, bool destroy)
{
    const int at = IndexOf(root);
    if (at < 0)
        return false;
    m_roots.erase(m_roots.begin() + at);
    if (destroy)
    {
        // Folder and permission are read while root still exists, because both come from it.
        // Without destroy the caller keeps the pointer and must delete it.
        NFilePath folder;
        root->GetFolder(folder);
        const bool inside = root->IsOwnFolderDeletable(folder);
        delete root;
        // A name from a received file never leads the deletion out of the project.
        if (inside)
        {
            NFolder dir;
            static_cast<NFilePath&>(dir) = folder;
            (void)dir.Delete(true);
        }
    }
    m_project.SetModified(true);
    return true;
}

bool NPopulationContainer::IsModified() const
{
    return std::any_of(m_roots.begin(), m_roots.end(),
                       [](const NPopulation* root) { return root->IsModified(); });
}

void NPopulationContainer::FindLeavesWithFile(const NFilePath& path,
                                              std::vector<NPopulationLeaf*>& out) const
{
    for (NPopulation* root : m_roots)
    {
        std::vector<NPopulationLeaf*> leaves;
        root->CollectAllLeaves(leaves, false);
        for (NPopulationLeaf* leaf : leaves)
            if (leaf->GetImageID().GetPath().IsEqual(path))
                out.push_back(leaf);
    }
}

void NPopulationContainer::GetAllMatchSets(std::vector<NPopulation*>& out) const
{
    for (NPopulation* root : m_roots)
    {
        out.push_back(root);
        root->CollectSubMatchSets(out);
    }
}

NPopulationLeaf* NPopulationContainer::FindLeafByIdentifier(const GlobalID& identifier) const
{
    for (NPopulation* root : m_roots)
    {
        std::vector<NPopulationLeaf*> leaves;
        root->CollectAllLeaves(leaves, false);
        // A data identity with entry 0 is not in the registry and is passed over before its
        // identifier is compared.
        for (NPopulationLeaf* leaf : leaves)
            if (leaf->GetDataID().GetEntry() != 0 && leaf->GetDataID().GetIdentifier() == identifier)
                return leaf;
    }
    return nullptr;
}
