/*
 * Edits match-set trees and keeps their files in step: it renames and moves nodes with their
 * folders, guards series whose matches a change would cost, and asks for references and the
 * detection type. Renames and moves change the disk first, then the tree, and then call
 * RebindFiles so that the leaves point to the new places. A move loads the landmarks and matches
 * of both trees beforehand, while the old structure still stands. SeriesManager brackets a change
 * to a series: it notes the child count when made and deals with the matches when it goes.
 */
#include "base/MessageBox.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "msrun/Gel.h"
#include "project/MatchSet.h"
#include "project/NClass.h"
#include "project/LandmarkModel.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NameRules.h"
#include "project/NodePairTable.h"
#include "project/PopulationLoader.h"
#include "project/SelectionPresenter.h"
#include "project/SeriesManager.h"
#include "project/SheetCloser.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr NFileType::Type kDataFileType = 19;

/// What a move loads of the trees it changes: the landmarks, and the matches as text when no
/// match storage makes pair tables.
int MoveLoadParts()
{
    return PopulationLoader::kLandmarks | PopulationLoader::kReleaseMatches |
           (NodePairTable::Get() == nullptr ? PopulationLoader::kMatches : 0);
}

NFolder FolderAt(const NFilePath& path)
{
    NFolder folder;
    // Assigning through the base class sets the path alone; the rest stays as the default
    // constructor made it.
    static_cast<NFilePath&>(folder) = path;
    return folder;
}

/// Both trees of a copy hold the same files with the same sizes.
bool IsCompleteCopy(const NFilePathArray& sources, const NFilePathArray& copies)
{
    if (sources.GetCount() != copies.GetCount())
        return false;
    for (int i = 0; i < sources.GetCount(); ++i)
    {
        // Files are paired by position, so both lists must have the same order. A negative size
        // fails at once; otherwise two equal negative answers would pass as matching files.
        const std::int64_t size = NFile::GetSize(*sources[i]);
        if (size < 0 || size != NFile::GetSize(*copies[i]))
            return false;
    }
    return true;
}

/// Gives the file at path the name (keeping its extension) and records it; false when it exists
/// and cannot take it.
bool RenameKept(const NFilePath& path, const NBaseString& name, std::vector<NFilePath>& renamed,
                std::vector<NString>& oldNames)
{
    // A missing file counts as success but is not recorded, so that an undo touches only files
    // that were really renamed. The two lists grow together, and the caller pairs them by index.
    NFile file(path);
    if (!file.Exists())
        return true;
    NString oldName;
    path.GetBaseNameAndExtension(oldName);
    if (!file.Rename(name, true))
        return false;
    renamed.push_back(file.GetPath());
    oldNames.push_back(oldName);
    return true;
}
} // namespace

// Renaming.

bool NPopulation::Rename(const NBaseString& newName)
{
    const NStr title("Rename matchSet");
    if (!IsValidFileName(newName))
    {
        NString text;
        GetInvalidNameText(newName, text);
        ShowMessage(nullptr, NMessageKind::Error, title, text, NStr(""), -1);
        return false;
    }
    // An unchanged name also answers false, so false does not always mean an error.
    if (m_name.IsEqual(newName))
        return false;
    // Both paths are fetched while the node still has its old name.
    NFilePath folder;
    GetFolder(folder);
    NFilePath file;
    GetFilePath(file);
    if (FolderAt(folder).Exists() || file.Exists())
    {
        std::vector<NFilePath> renamed;
        std::vector<NString> oldNames;
        // The files are renamed before the folder. Should a later step fail, the folder still has
        // its old name, and the recorded paths can be used to rename the files back.
        bool done = RenameKept(file, newName, renamed, oldNames);
        if (done && m_fusionLeaf != nullptr)
            done = RenameKept(m_fusionLeaf->GetDataID().GetPath(), newName, renamed, oldNames) &&
                   RenameKept(m_fusionLeaf->GetImageID().GetPath(), newName, renamed, oldNames);
        NFolder dir = FolderAt(folder);
        if (done && dir.Exists())
            done = dir.Rename(newName);
        if (!done)
        {
            // The node keeps its name: its folder and files are found by it.
            for (std::size_t i = renamed.size(); i-- > 0;)
                (void)NFile(renamed[i]).Rename(oldNames[i], true);
            return false;
        }
    }
    // The name is set first, because RebindFiles asks the nodes for their folders and must get the
    // new ones.
    SetName(newName);
    RebindFiles(this);
    return true;
}

bool NPopulationLeaf::Rename(const NBaseString& newName)
{
    return RenameMSRun(*this, newName);
}

// Points the leaves and fusions under node to where their files now lie; it moves no file itself,
// so the disk must have changed already. A leaf's data file keeps its name and takes the folder of
// the leaf's parent, while its image is placed in the project's raw-images folder. Without a
// project the image paths of the leaves stay as they are.
void NPopulation::RebindFiles(NPopulation* node)
{
    NFolder rawImages;
    if (node->m_project != nullptr)
        node->m_project->GetRawImagesFolder(rawImages);
    std::vector<NPopulationLeaf*> leaves;
    node->CollectAllLeaves(leaves, true);
    for (NPopulationLeaf* leaf : leaves)
    {
        NFilePath folder;
        leaf->GetParent()->GetFolder(folder);
        NString name;
        leaf->GetDataID().GetPath().GetNameOf(name);
        const NFilePath data(folder, name);
        // An open MS-Run keeps its entry, so that the leaf still finds it and saves it there.
        if (Gel* gel = leaf->GetOpenGel())
            gel->Rename(data);
        else
            NPopulationLeaf::RebindDataFile(*leaf, data, leaf->GetDataID().GetIdentifier());
        if (node->m_project != nullptr)
        {
            leaf->GetImageID().GetPath().GetNameOf(name);
            NPopulationLeaf::RebindImageFile(*leaf, NFilePath(rawImages, name));
        }
        leaf->SetModified(true);
    }
    // The fusions of the sub match sets moved with their folders too.
    std::vector<NPopulationLeaf*> fusions;
    CollectFusionLeaves(node, fusions, true);
    for (NPopulationLeaf* fusion : fusions)
    {
        NFilePath image;
        fusion->GetParent()->GetFusionImagePath(image);
        // A fusion's data file lies beside its image under the same name; only the extension
        // differs.
        NFilePath data = image;
        data.SetExtension(NFileType::GetInfo(kDataFileType).extension);
        NPopulationLeaf::RebindImageFile(*fusion, image);
        if (Gel* gel = fusion->GetOpenGel())
            gel->Rename(data);
        else
            NPopulationLeaf::RebindDataFile(*fusion, data, fusion->GetDataID().GetIdentifier());
        fusion->SetModified(true);
    }
}

// Moving.

bool NPopulation::MoveNodeFiles(NPopulation* node, const NFilePath& target)
{
    // A leaf moves as a single data file: it is copied, the sizes are compared, and only then is
    // the original deleted. Its image is not touched.
    if (node->IsLeaf())
    {
        auto* leaf = static_cast<NPopulationLeaf*>(node);
        const NFilePath source = leaf->GetDataID().GetPath();
        NString name;
        source.GetNameOf(name);
        const NFilePath copy(target, name);
        // The file is already in place. Going on would end in deleting the only copy.
        if (copy.IsEqual(source))
            return true;
        // An MS-Run of the same name already there is not replaced.
        if (copy.Exists() || !NFile(source).Copy(copy))
            return false;
        if (NFile::GetSize(copy) != NFile::GetSize(source))
        {
            (void)NFile::Delete(copy);
            return false;
        }
        (void)NFile::Delete(source);
        return true;
    }
    NFilePath folder;
    node->GetFolder(folder);
    NFilePath parent;
    folder.GetFolder(parent);
    // The folder already lies in target, so there is nothing to move.
    if (parent.IsEqual(target))
        return true;
    NFolder targetFolder = FolderAt(target);
    if (!targetFolder.Exists() && !targetFolder.Create())
        return false;
    NString name;
    folder.GetNameOf(name);
    NFolder copy(target, name);
    // A folder of that name is not merged into: removing a partial copy would take its files.
    if (copy.Exists() || NFile(copy).Exists())
        return false;
    NFolder source = FolderAt(folder);
    NFilePathArray sources;
    NFilePathArray copies;
    // The original folder is deleted only when each file of the copy has the size of its source;
    // before that, a failure leaves the node's files where they were.
    if (!source.CopyTo(target, true, &sources, &copies) || !IsCompleteCopy(sources, copies))
    {
        (void)copy.Delete(true);
        return false;
    }
    return source.Delete(true);
}

// Moves the node with its files under newParent. The order is confirm, load, build pair tables,
// move files, move the node, re-point paths, and write the trees. Nothing is changed on disk or in
// the tree until the loading and the tables have succeeded.
bool NPopulation::MoveTo(NPopulation* newParent, int& index)
{
    QBusyState busy;
    // Made before the child count can change and destroyed after the work is done, so that its
    // destructor compares the two states.
    SeriesManager series(newParent);
    if (newParent->IsSeries() && !ConfirmSeriesModification(newParent, NStr("")))
        return false;
    // Under the same parent this is only a change of order: no file moves and no table is needed.
    if (newParent == GetParent())
        return Tree<NPopulation>::MoveTo(newParent, index);
    // A node cannot go below a leaf or into its own subtree. IsAncestorOf counts the node itself,
    // so newParent being this node is refused too.
    if (newParent->IsLeaf() || IsAncestorOf(newParent))
        return false;
    NPopulation* oldRoot = GetRoot();
    NPopulation* newRoot = newParent->GetRoot();
    // The matches of both trees are read, so that each file keeps what it held: into pair
    // tables, or kept as text where no match storage makes tables.
    PopulationLoader loader;
    const int parts = MoveLoadParts();
    // When both ends lie in one tree, a single load serves.
    if (!loader.Load(oldRoot, parts) || (newRoot != oldRoot && !loader.Load(newRoot, parts)))
        return false;
    std::vector<NPopulation*> builtForNode;
    std::vector<NPopulation*> builtForParent;
    if (!EnsurePairTables(this, newParent, builtForNode, builtForParent))
    {
        DeletePairTables(builtForNode);
        return false;
    }
    // Read before the move; afterwards GetParent answers the new parent.
    const bool wasRoot = GetParent() == nullptr;
    NPopulation* oldParent = GetParent();
    NFilePath target;
    newParent->GetFolder(target);
    // The node changes its place only when its files have moved, so a refused file move leaves the
    // tree as it was.
    if (!MoveNodeFiles(this, target) || !Tree<NPopulation>::MoveTo(newParent, index))
    {
        DeletePairTables(builtForNode);
        DeletePairTables(builtForParent);
        return false;
    }
    // A former root brings its own class tree, which is merged into that of its new tree. It must
    // also leave the project's list, or it would be listed as a match set and be a child at once;
    // the object itself is still used below.
    if (wasRoot)
    {
        MergeClassTree(newParent, this);
        if (m_project != nullptr)
            (void)m_project->GetContainer().Remove(this, false);
    }
    RebindFiles(this);
    LandmarkModel::MoveLandmarks(oldRoot, this, newParent);
    // The old parent's table loses the node's column, the new parent's gets one.
    if (oldParent != nullptr && oldParent->GetMatchTable() != nullptr)
        oldParent->GetMatchTable()->FollowChildren();
    // These tables date from before the node arrived, so they are dropped and loaded anew with the
    // node among the children.
    DeletePairTables(builtForParent);
    std::vector<NPopulation*> rebuilt;
    if (!newParent->IsLeaf() && !IsDigeOfEachRunTree(newParent))
        (void)LoadPairTables(newParent, rebuilt);
    (void)newRoot->WriteFile();
    // The tree the node left is written too, so that no file on disk lists it twice.
    if (!wasRoot && oldRoot != newRoot)
        (void)oldRoot->WriteFile();
    // Deleted only after the trees are written, so that the tables still exist while the files are
    // made.
    DeletePairTables(builtForNode);
    DeletePairTables(rebuilt);
    if (wasRoot)
    {
        // Its former match-set file moved with its folder.
        NFilePath former;
        MatchSetFilePath(target, m_name, former);
        (void)NFile::Delete(former);
    }
    // ConfirmSeriesModification reads this flag from the children, so the newly placed node does
    // not count as matched under its new parent.
    m_hasMatches = false;
    return true;
}

// True for the node itself as well, and false for null.
bool NPopulation::IsAncestorOf(const NPopulation* node) const
{
    for (; node != nullptr; node = node->GetParent())
        if (node == this)
            return true;
    return false;
}

// Deleting.

bool NPopulation::IsOwnFolderDeletable(const NFilePath& folder) const
{
    // Names up to the root go into the folder's path, so a single invalid one is enough to refuse.
    for (const NPopulation* node = this; node != nullptr; node = node->GetParent())
        if (!IsValidFileName(node->m_name))
            return false;
    if (m_project == nullptr)
        return false;
    NFolder matchSets;
    m_project->GetMatchSetFolder(matchSets);
    NFilePath own;
    NFilePath top;
    // Normalizing lets different spellings of one folder compare equal: /p/MatchSet/a/.. is
    // /p/MatchSet. The "MatchSet" folder itself is refused; only something below it qualifies.
    NormalizeLexically(folder, own);
    NormalizeLexically(matchSets, top);
    return !own.IsEqual(top) && IsPathInside(folder, matchSets);
}

// Guards.

bool NPopulation::ConfirmSeriesModification(NPopulation* node, const NBaseString& question)
{
    // The user is asked only when there is something to lose: the node is a series and at least
    // one child has matches.
    if (!node->m_series || node->m_children.empty())
        return true;
    const bool matched = std::any_of(node->m_children.begin(), node->m_children.end(),
                                     [](const NPopulation* child) { return child->m_hasMatches; });
    if (!matched)
        return true;
    return AskQuestion(nullptr, QuestionKey::NoKey, NStr("Modify MatchSet"),
                       question.IsEmpty()
                           ? NString(NStr("Are you sure you want to modify series ?"))
                           : NString(question),
                       NString(NStr("All matches of '"), node->m_name, NStr("' will be deleted.")),
                       NStr(""), true, NStr("Yes"), NStr("No"), false, false);
}

void NPopulation::DeleteSeriesMatches(NPopulation* node)
{
    if (!node->m_series)
        return;
    bool matched = false;
    for (NPopulation* child : node->m_children)
        matched = matched || child->m_hasMatches;
    if (!matched)
        return;
    // No root data, no match set and no library part all come to the same thing here: the matches
    // are not loaded.
    const RootData* data = node->GetTreeRootData();
    if (LoadedMatches* loaded = data != nullptr && data->GetMatchSet() != nullptr
                                    ? data->GetMatchSet()->GetLoaded()
                                    : nullptr)
    {
        // The pair table follows the children first, so that the scheduled rebuild of the flat
        // table starts from the current columns.
        loaded->UpdatePairTable(node);
        loaded->ClearAndScheduleUpdate();
        return;
    }
    // The matches are not loaded: the stored pair tables stay as the file holds them and the
    // children no longer count as matched.
    for (NPopulation* child : node->m_children)
        child->m_hasMatches = false;
    node->m_modified = true;
}

// Looks for open panes in the whole tree, not only below node; with none open the answer is true
// and message stays untouched. Without ask, message carries the reason for the refusal. With ask,
// the user decides, message comes back empty, and the answer tells whether every sheet concerned
// was closed.
bool NPopulation::CanModify(NPopulation* node, const NBaseString& title, NString& message, bool ask)
{
    NDynamicArray<GelPane*> panes;
    node->GetRoot()->CollectPanes(panes);
    if (panes.GetCount() == 0)
        return true;
    message = NString(NStr("The matchSet '"), node->GetName(),
                      NStr("' cannot be modified because it, or one of its components, is open "
                           "in a sheet.\n"));
    if (!ask)
        return false;
    static const QuestionKey key;
    const bool yes =
        AskQuestion(nullptr, key, title,
                    NString(NStr("Do you want to close matchSet '"), node->GetName(), NStr("' ?")),
                    message, NStr(""), true, NStr("Yes"), NStr("No"), false, false);
    message.Clear();
    if (!yes)
        return false;
    SheetCloser* closer = SheetCloser::Get();
    // Without an installed closer the sheets cannot be closed, so the answer is false even after a
    // yes.
    if (closer == nullptr)
        return false;
    std::vector<Sheet*> sheets;
    // Several panes may lie in one sheet; each sheet is listed once so that it is not closed
    // twice.
    for (int i = 0; i < panes.GetCount(); ++i)
        if (Sheet* sheet = closer->GetSheetOf(*panes[i]);
            sheet != nullptr && std::find(sheets.begin(), sheets.end(), sheet) == sheets.end())
            sheets.push_back(sheet);
    bool closed = true;
    // The call stands left of &&, so every sheet is tried even after a refusal: with the results
    // true, false, true, all three are called and the answer is false.
    for (Sheet* sheet : sheets)
        closed = closer->CloseSheet(*sheet) && closed;
    return closed;
}

// Choices.

bool NPopulation::ChooseReference(NPopulation* node, const char* title)
{
    // The two lists grow together, so the chosen index applies to children and not to m_children.
    // With the children A, fusion, B, the fusion is left out and choice 1 means B.
    NStringArray names;
    std::vector<NPopulation*> children;
    for (NPopulation* child : node->m_children)
    {
        if (child == node->m_fusionLeaf)
            continue;
        NString name;
        child->GetFileName(name);
        (void)names.Add(name);
        children.push_back(child);
    }
    // With nothing to choose from, the node needs no reference, and this counts as success.
    if (children.empty())
        return true;
    int chosen = -1;
    const NString question(NStr("Choose Reference for matchSet '"), node->m_name, NStr("'."));
    const bool titled = title != nullptr;
    if (!SelectionPresenter::Get().SelectOne(titled ? NString(NStr(title)) : question,
                                             titled ? question : NString(), names, 0, chosen) ||
        chosen < 0 || chosen >= int(children.size()))
        return false;
    node->SetReference(children[std::size_t(chosen)]);
    return true;
}

// Goes through the children before node itself, so that the choices are made from the bottom up; a
// leaf needs no reference.
bool NPopulation::EnsureReferences(NPopulation* node, bool alwaysAsk, const char* title)
{
    if (node->IsLeaf())
        return true;
    for (NPopulation* child : node->m_children)
        if (!EnsureReferences(child, alwaysAsk, title))
            break;
    // A node that has a reference is asked again only with alwaysAsk, and a DIGE node not even
    // then.
    if (node->GetReference() == nullptr || (alwaysAsk && !node->IsDige()))
        return ChooseReference(node, title);
    return true;
}

bool NPopulation::ChooseDetectionType(NPopulation* node, bool offerPerMSRun)
{
    if (node->IsEmpty())
    {
        ShowMessage(nullptr, NMessageKind::Warning, NStr("Detection"),
                    NStr("Detection type can not be initialize on empty MatchSet"), NStr(""), -1);
        return false;
    }
    struct Offer
    {
        std::int32_t type;
        const char* text;
    };
    std::vector<Offer> offers;
    if (offerPerMSRun)
        offers.push_back({kDetectEachRun, "MS-Run by MS-Run Detection"});
    offers.push_back({kFlat, "Flat MS-Runs Pairvection"});
    offers.push_back({kHierarchical, "Hierarchical Pairvection"});
    offers.push_back({kHierarchicalFusion, "Hierarchical Pairvection Using Fusion"});
    RootData* data = node->GetTreeRootData();
    std::int32_t current = data != nullptr ? data->detectionType : kHierarchicalFusion;
    // An unknown stored type falls back to the fusion entry. Without the per-run offer the entries
    // are flat 0, hierarchical 1 and fusion 2, so a stored kHierarchical preselects 1, while a
    // stored kDetectEachRun finds no entry and leaves the selection at -1.
    if (current != kDetectEachRun && current != kHierarchical && current != kFlat)
        current = kHierarchicalFusion;
    NStringArray texts;
    int selected = -1;
    for (std::size_t i = 0; i < offers.size(); ++i)
    {
        (void)texts.Add(NStr(offers[i].text));
        if (offers[i].type == current)
            selected = int(i);
    }
    int chosen = -1;
    // Cancelling keeps the stored type and still answers true; only an empty match set gives
    // false.
    if (SelectionPresenter::Get().SelectOne(NStr("Detection"),
                                            NStr("Which detection algorithm do you want to use?"),
                                            texts, selected, chosen) &&
        chosen >= 0 && chosen < int(offers.size()))
        SetDetectionType(node->GetRoot(), offers[std::size_t(chosen)].type);
    return true;
}

void NPopulation::SetDetectionType(NPopulation* root, std::int32_t type)
{
    RootData* data = root->GetRootData();
    // Setting the same type again returns here, so that the tree is not marked modified without a
    // change.
    if (data == nullptr || data->detectionType == type)
        return;
    data->detectionType = type;
    root->m_modified = true;
}

// The series guard.

SeriesManager::SeriesManager(NPopulation* node)
    : m_node(node), m_childCount(node != nullptr && node->IsSeries() ? node->GetChildCount() : -1)
{
}

// Acts only for a node that is a series now and whose change was not refused. A count taken as 3
// that is now 4 counts as a change, and so does the modified flag alone. A node that was no series
// at the start holds -1, which no child count equals, so becoming one counts too.
SeriesManager::~SeriesManager()
{
    if (m_node == nullptr || !m_node->IsSeries() || !m_allowed)
        return;
    if (m_node->GetChildCount() != m_childCount || m_node->IsModified())
    {
        NPopulation::DeleteSeriesMatches(m_node);
        for (NPopulation* child : m_node->GetChildren())
            child->GetView().Refresh();
    }
}

bool SeriesManager::CanModify(NString* message)
{
    // A node that is no series is not asked about, and m_allowed is answered as it stands.
    if (m_node == nullptr || !m_node->IsSeries())
        return m_allowed;
    // The answer is kept, so that after a refusal the destructor leaves the matches alone.
    m_allowed = NPopulation::ConfirmSeriesModification(m_node, NStr(""));
    if (!m_allowed && message != nullptr)
        message->Clear();
    return m_allowed;
}
