/*
 * Implements the inner nodes of a match set tree: building, moving and deleting them, collecting
 * what lies below them, and working out their folders and files on disk. Data kept once per tree,
 * such as the class tree and the loader, hangs off the topmost node and is reached by climbing the
 * parents. A node may own a fusion leaf that sits among its children but is left out of their
 * count, and ancestors may list a leaf as a fusion source, so deletion has to undo those links
 * too. The path checks combine textual normalization with what the disk resolves.
 */
#include "project/NPopulation.h"

#include "base/NFilePath.h"
#include "base/NFileType.h"
#include "base/NFolder.h"
#include "base/NStringArray.h"
#include "msrun/FileIDManager.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/Dige.h"
#include "project/KeptXMLElement.h"
#include "project/LandmarkModel.h"
#include "project/MatchSet.h"
#include "project/NClass.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NameRules.h"
#include "project/NodePairTable.h"
#include "project/PopulationLoader.h"
#include "project/ProjectDescription.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

const NRuntimeInfo NPopulation::s_runtimeInfo("NPopulation");

namespace
{
constexpr NFileType::Type kGalvType = 0;
constexpr NFileType::Type kDataFileType = 19;
constexpr NFileType::Type kMatchSetFileType = 20;

/// The folder at path.
NFolder FolderAt(const NFilePath& path)
{
    NFolder folder;
    static_cast<NFilePath&>(folder) = path;
    return folder;
}

const NString& ExtensionOf(NFileType::Type type)
{
    return NFileType::GetInfo(type).extension;
}

} // namespace

// Root data.

NPopulation::RootData::RootData(NPopulation& root)
    : m_classRoot(std::make_unique<NClassRoot>(root, root.GetProject())),
      m_loader(std::make_unique<PopulationLoader>())
{
}

NPopulation::RootData::~RootData()
{
    // Its entries are this root's own, which goes with it.
    m_loader->Forget();
    if (landmarkManager != nullptr)
        landmarkManager->ForgetNode();
}

void NPopulation::RootData::SetLandmarks(std::unique_ptr<KeptXMLElement> landmarks)
{
    m_landmarks = std::move(landmarks);
}

void NPopulation::RootData::SetMatchSet(std::unique_ptr<MatchSet> matchSet)
{
    m_matchSet = std::move(matchSet);
}

// Construction.

NPopulation::NPopulation(NProject* project) : NPopulation(project, kNode) {}

// The visit mark starts one below the current traversal counter, so a new node does not look like
// one the current traversal has already visited.
NPopulation::NPopulation(NProject* project, std::uint32_t kind)
    : m_kind(kind), m_project(project), m_userInfo(std::make_unique<NUserInfo>()),
      m_visitMark(GetGelTraversalCounter() - 1)
{
    m_identifier.Generate();
}

NPopulation::~NPopulation()
{
    // The name has to be released while m_name still holds it, since Clear below empties the text
    // without telling the project. The project must therefore outlive its nodes.
    if (m_project != nullptr && !m_name.IsEmpty())
        (void)RemoveName(m_project->GetMatchSetNames(), m_name);
    m_pairTable.reset();
    m_matchTable.reset();
    m_userInfo.reset();
    // A fusion leaf that is still a child is destroyed with the other children further down; only
    // a detached one is deleted here, or it would be freed twice.
    if (m_fusionLeaf != nullptr && IndexOfChild(m_fusionLeaf) < 0)
        delete m_fusionLeaf;
    m_fusionLeaf = nullptr;
    NPopulation::Clear();
    NPopulation::DeleteChildren();
    m_rootData.reset();
}

// Tree operations.

void NPopulation::Delete()
{
    // Whatever the later steps need is read before the removal, because this node may be gone
    // after it. The folder in particular is built by climbing the parents, so it must be worked
    // out while the node is still attached.
    NPopulation* parent = GetParent();
    const bool wasReference = parent != nullptr && parent->GetReference() == this;
    const bool leaf = IsLeaf();
    const bool wasFusion = parent != nullptr && parent->m_fusionLeaf == this;
    NFilePath folder;
    GetFolder(folder);
    const bool folderInside = !leaf && IsOwnFolderDeletable(folder);
    if (leaf && parent != nullptr)
        RemoveFromFusionSources(parent, static_cast<NPopulationLeaf*>(this));
    if (parent != nullptr)
    {
        // Cleared before the leaf is destroyed, because CountChildren and GetReference compare the
        // children with this pointer.
        if (wasFusion)
            parent->m_fusionLeaf = nullptr;
        (void)parent->RemoveChild(this, true, true);
        // A table the parent holds drops the column of the node gone: it names the node.
        if (NodePairTable* table = parent->GetMatchTable())
            table->FollowChildren();
        if (wasReference)
            parent->SetReference(nullptr);
        // IsEmpty does not count the fusion leaf, so a parent whose last ordinary child has gone
        // loses its fusion as well.
        if (parent->IsEmpty() || wasFusion)
            RemoveFusion(parent);
    }
    else if (m_project != nullptr)
    {
        (void)m_project->GetContainer().Remove(this, true);
        return;
    }
    else
    {
        delete this;
    }
    if (folderInside)
        (void)FolderAt(folder).Delete(true);
}

bool NPopulation::MoveAfter(NPopulation* newParent, NPopulation* sibling)
{
    // Taken before the move: a sibling at position 2 gives index 3, and one that is not a child of
    // newParent gives -1.
    const int at = newParent->IndexOfChild(sibling);
    int index = at < 0 ? -1 : at + 1;
    return MoveTo(newParent, index);
}

bool NPopulation::MoveNextTo(NPopulation* sibling)
{
    if (sibling->GetParent() != nullptr)
        return MoveAfter(sibling->GetParent(), sibling);
    return m_project != nullptr && m_project->GetContainer().MoveAfter(this, sibling);
}

bool NPopulation::IsModified() const
{
    if (Tree<NPopulation>::IsModified())
        return true;
    if (m_fusionLeaf != nullptr)
        if (Gel* gel = m_fusionLeaf->GetOpenGel(); gel != nullptr && gel->IsModified())
            return true;
    // Below the root the answer ends here, with the base check and the node's own fusion gel. Only
    // a root with root data goes on to the open gels of all leaves, the classes and the pair
    // tables.
    if (GetParent() != nullptr || m_rootData == nullptr)
        return false;
    std::vector<NPopulationLeaf*> leaves;
    const_cast<NPopulation*>(this)->CollectAllLeaves(leaves, true);
    for (const NPopulationLeaf* leaf : leaves)
        if (Gel* gel = leaf->GetOpenGel(); gel != nullptr && gel->IsModified())
            return true;
    // The landmarks are kept as the file holds them: they never change here.
    return m_rootData->GetClassRoot().IsModified() || !NoPairTableModified();
}

bool NPopulation::NoPairTableModified() const
{
    std::vector<NPopulation*> nodes;
    CollectAllNodes(const_cast<NPopulation*>(this), nodes);
    for (const NPopulation* node : nodes)
    {
        // Leaf tables follow the peaks and are never written.
        if (node->m_matchTable != nullptr && !node->IsLeaf() && node->m_matchTable->IsModified())
            return false;
        if (m_pairTableLoaded && node->m_pairTableModified)
            return false;
    }
    return true;
}

void NPopulation::CollectAllNodes(NPopulation* node, std::vector<NPopulation*>& out)
{
    // The output vector doubles as the queue of a breadth-first walk. Starting at its old size
    // leaves earlier entries alone: with 3 already present, node lands at 3 and the walk starts
    // there. The loop uses an index because push_back may move the storage and would invalidate an
    // iterator.
    const std::size_t first = out.size();
    out.push_back(node);
    for (std::size_t i = first; i < out.size(); ++i)
        for (NPopulation* child : out[i]->GetChildren())
            out.push_back(child);
}

void NPopulation::Clear()
{
    m_name.Clear();
    m_comment.Clear();
}

void NPopulation::SetName(const NBaseString& name)
{
    // An unchanged name must not set the modified flag or touch the project's list of names.
    if (m_name.IsEqual(name))
        return;
    if (m_project != nullptr)
    {
        if (!m_name.IsEmpty())
            (void)RemoveName(m_project->GetMatchSetNames(), m_name);
        (void)m_project->GetMatchSetNames().Add(name);
    }
    // GetFolder builds paths from this name, so the folder of every inner node below changes with
    // it, while nothing is renamed on disk here.
    m_name = name;
    m_modified = true;
}

void NPopulation::CollectLeaves(std::vector<NPopulationLeaf*>& out, bool deep)
{
    // An inner node is no leaf itself, so a shallow request adds nothing.
    if (!deep)
        return;
    for (NPopulation* child : m_children)
        child->CollectLeaves(out, true);
}

void NPopulation::CollectAllLeaves(std::vector<NPopulationLeaf*>& out, bool skipFusion)
{
    for (NPopulation* child : m_children)
        child->CollectAllLeaves(out, skipFusion);
}

void NPopulation::SetReference(NPopulation* child)
{
    // The reference is simply the first child. Position 0 is already the reference and a negative
    // one means no child of this node, so both leave the order and the modified flag alone.
    const int at = IndexOfChild(child);
    if (at <= 0)
        return;
    MoveChildToFront(at);
    m_modified = true;
}

NPopulation* NPopulation::GetReference() const
{
    // A fusion leaf that is the only child does not count as a reference, so such a node answers
    // like one without children.
    if (m_children.empty() || (m_children.size() == 1 && m_children[0] == m_fusionLeaf))
        return nullptr;
    return m_children[0];
}

NPopulationLeaf* NPopulation::GetReferenceLeaf()
{
    NPopulation* reference = GetReference();
    return reference != nullptr ? reference->GetReferenceLeaf() : nullptr;
}

void NPopulation::CollectPanes(NDynamicArray<GelPane*>& out)
{
    for (NPopulation* child : m_children)
        child->CollectPanes(out);
}

void NPopulation::DeleteChildren()
{
    DestroyChildren();
}

bool NPopulation::ChildrenAreLeaves() const
{
    // Only the first child is asked, so the answer speaks for its siblings just as long as they
    // are of the same kind. A node without a reference counts as true.
    if (GetReference() == nullptr)
        return true;
    return m_children[0]->IsLeaf();
}

void NPopulation::GetFileName(NString& out) const
{
    out = m_name;
}

void NPopulation::AfterRead()
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        (*it)->AfterRead();
}

NPopulation::RootData* NPopulation::GetTreeRootData() const
{
    // The result is null when the topmost node has no root data, so callers have to test it.
    const NPopulation* node = this;
    while (node->GetParent() != nullptr)
        node = node->GetParent();
    return node->m_rootData.get();
}

void NPopulation::SetPairTable(std::unique_ptr<KeptXMLElement> table)
{
    // m_tableReadFromKept goes back to null whenever the kept table or the match table is replaced
    // or dropped; any new code that exchanges either must reset it too.
    m_pairTable = std::move(table);
    m_tableReadFromKept = nullptr;
}

void NPopulation::SetMatchTable(std::unique_ptr<NodePairTable> table)
{
    m_matchTable = std::move(table);
    m_tableReadFromKept = nullptr;
}

void NPopulation::SetPairTableLoaded(bool loaded)
{
    m_pairTableLoaded = loaded;
    if (!loaded)
    {
        m_pairTable.reset();
        m_tableReadFromKept = nullptr;
        m_pairTableModified = false;
    }
}

// Navigation.

int NPopulation::CountChildren() const
{
    // Four children with the fusion leaf among them count as 3; a fusion leaf that is not in the
    // list does not lower the count.
    const int count = GetChildCount();
    return m_fusionLeaf != nullptr && IndexOfChild(m_fusionLeaf) >= 0 ? count - 1 : count;
}

bool NPopulation::IsEmpty() const
{
    return CountChildren() == 0;
}

void NPopulation::CreateRootData()
{
    // Reset first, so that the old root data has run its destructor, with the loader's Forget and
    // the manager's ForgetNode, before the new data is built. The assignment alone would build the
    // new object while the old one still lived.
    m_rootData.reset();
    m_rootData = std::make_unique<RootData>(*this);
}

// Replaces what out held, whereas the methods that collect leaves and nodes append to it.
void NPopulation::GetOpenGels(NDynamicArray<Gel*>& out, bool skipFusion)
{
    (void)out.SetCount(0);
    std::vector<NPopulationLeaf*> leaves;
    CollectAllLeaves(leaves, skipFusion);
    for (const NPopulationLeaf* leaf : leaves)
        if (Gel* gel = leaf->GetOpenGel())
            (void)out.Add(gel);
}

void NPopulation::CollectSubMatchSets(std::vector<NPopulation*>& out)
{
    for (NPopulation* child : m_children)
    {
        if (child->IsLeaf())
            continue;
        // Added before its own descendants, so a match set comes ahead of those nested in it.
        out.push_back(child);
        child->CollectSubMatchSets(out);
    }
}

void NPopulation::NotifyRootChanged()
{
    if (m_rootData != nullptr)
        m_rootData->GetNotifier().Changed();
}

NPopulation* NPopulation::CommonAncestor(NPopulation* a, NPopulation* b)
{
    if (a == nullptr || b == nullptr || a->GetRoot() != b->GetRoot())
        return nullptr;
    std::vector<NPopulation*> ancestors;
    // A node counts as its own ancestor: if a is the parent of b, the result is a. Walking up from
    // b makes the first hit the deepest common node.
    for (NPopulation* node = a; node != nullptr; node = node->GetParent())
        ancestors.push_back(node);
    for (NPopulation* node = b; node != nullptr; node = node->GetParent())
        if (std::find(ancestors.begin(), ancestors.end(), node) != ancestors.end())
            return node;
    return nullptr;
}

NPopulation* NPopulation::FindCommonAncestor(const std::vector<NPopulation*>& nodes)
{
    if (nodes.empty())
        return nullptr;
    NPopulation* common = nodes[0];
    for (std::size_t i = 1; i < nodes.size() && common != nullptr; ++i)
        common = CommonAncestor(common, nodes[i]);
    return common;
}

void NPopulation::CollectLeavesOf(NPopulation* node, bool deep, std::vector<NPopulationLeaf*>& out)
{
    // For an inner node this call adds nothing and the loop over the children does the collecting,
    // so a shallow request on it finds no leaves.
    node->CollectLeaves(out, false);
    if (deep)
        for (NPopulation* child : node->GetChildren())
            child->CollectLeaves(out, true);
}

NPopulationLeaf* NPopulation::FindLeaf(NPopulation* node, bool deep, LeafPredicate predicate,
                                       const void* data)
{
    std::vector<NPopulationLeaf*> leaves;
    CollectLeavesOf(node, deep, leaves);
    for (NPopulationLeaf* leaf : leaves)
        if (predicate(*leaf, data))
            return leaf;
    return nullptr;
}

void CollectMatchingLeaves(NPopulation* node, bool deep, NPopulation::LeafPredicate test,
                           const void* data, std::vector<NPopulationLeaf*>& out)
{
    std::vector<NPopulationLeaf*> leaves;
    NPopulation::CollectLeavesOf(node, deep, leaves);
    for (NPopulationLeaf* leaf : leaves)
        if (test(*leaf, data))
            out.push_back(leaf);
}

bool LeafImagePathEquals(const NPopulationLeaf& leaf, const void* data)
{
    // data must point to an NFilePath. An empty path is refused, because it would otherwise match
    // a leaf whose image path is empty too.
    const NFilePath& path = *static_cast<const NFilePath*>(data);
    return !path.IsEmpty() && leaf.GetImageID().GetPath().IsEqual(path);
}

void NPopulation::GetPathName(const NPopulation* node, NString& out)
{
    std::vector<const NPopulation*> chain;
    for (; node != nullptr; node = node->GetParent())
        chain.push_back(node);
    out.Clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        NString name;
        (*it)->GetFileName(name);
        out = it == chain.rbegin() ? name : NString(out, NStr("\\"), name);
    }
}

void NPopulation::GetRelativeName(const NPopulation* node, NString& out)
{
    // The loop stops below the root: for a root A with child B and grandchild C this gives B\C,
    // where GetPathName gives A\B\C. The root itself gives an empty text.
    std::vector<const NPopulation*> chain;
    for (; node != nullptr && node->GetParent() != nullptr; node = node->GetParent())
        chain.push_back(node);
    out.Clear();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        out = it == chain.rbegin() ? (*it)->GetName() : NString(out, NStr("\\"), (*it)->GetName());
}

bool NPopulation::IsNormalized(const NPopulation* node)
{
    for (; node != nullptr; node = node->GetParent())
        if (node->m_normalize)
            return true;
    return false;
}

float NPopulation::NormalizeToRoot(NPopulation* node, float value)
{
    // Climbs one level at a time and applies the normalization of each level's reference leaf,
    // except where the node is itself the reference of its parent. A value of 10 with slope 2 and
    // offset 1 becomes 21, and a slope of 0.5 with offset 0 one level up makes it 10.5. The climb
    // ends at the root, or at the first level without a reference leaf or an open gel, with the
    // value reached so far.
    while (node != nullptr)
    {
        NPopulationLeaf* referenceLeaf = node->GetReferenceLeaf();
        if (referenceLeaf == nullptr)
            break;
        Gel* gel = referenceLeaf->GetOpenGel();
        NPopulation* parent = node->GetParent();
        if (gel == nullptr || parent == nullptr)
            break;
        if (parent->GetReference() != node)
        {
            float slope = 1;
            float offset = 0;
            gel->GetSpotsManager()->GetNormalization(slope, offset);
            value = slope * value + offset;
        }
        node = parent;
    }
    return value;
}

bool NPopulation::IsDigeOfEachRunTree(const NPopulation* node)
{
    if (!node->IsDige())
        return false;
    const RootData* data = node->GetTreeRootData();
    return data != nullptr && data->detectionType == kDetectEachRun;
}

bool NPopulation::IsIndividuallyDetected(const NPopulation* node)
{
    if (node->IsLeaf())
        return true;
    return IsDigeOfEachRunTree(node);
}

// Folders and files.

void NPopulation::GetFolder(NFilePath& out) const
{
    // The recursion puts the root's part first, and a leaf adds no part of its own. With a match
    // set folder /P, a root M and its child S get /P/M and /P/M/S, and a leaf directly under S
    // gets /P/M/S as well.
    if (GetParent() != nullptr)
        GetParent()->GetFolder(out);
    else if (m_project != nullptr)
    {
        NFolder folder;
        m_project->GetMatchSetFolder(folder);
        out = folder;
    }
    else
        out = NFilePath();
    if (!IsLeaf())
    {
        NString name;
        GetFileName(name);
        out.Append(name);
    }
}

void NPopulation::GetFilePath(NFilePath& out) const
{
    GetFolder(out);
    NString name;
    GetFileName(name);
    // The name is appended to a folder that for an inner node already ends in it, so node S in
    // /P/M/S has the file /P/M/S/S plus the extension. MatchSetFilePath repeats this layout
    // without a node, so the two must change together.
    out.Append(name);
    out.AddExtension(ExtensionOf(IsLeaf() ? kDataFileType : kMatchSetFileType));
}

void NPopulation::GetFusionImagePath(NFilePath& out) const
{
    GetFolder(out);
    out.Append(m_name);
    out.AddExtension(ExtensionOf(kGalvType));
}

void NPopulation::GetDataFilePathFor(const NPopulation* node, const NFilePath& imagePath,
                                     NFilePath& out)
{
    // Without a node the image path comes back as it is, with no change of extension.
    if (node == nullptr)
    {
        out = imagePath;
        return;
    }
    NString name;
    imagePath.GetNameOf(name);
    NFilePath folder;
    node->GetFolder(folder);
    out = NFilePath(folder, name);
    out.SetExtension(ExtensionOf(kDataFileType));
}

bool NPopulation::IsInMatchSetFolder(const NFilePath& path) const
{
    if (m_project == nullptr)
        return false;
    NFolder folder;
    m_project->GetMatchSetFolder(folder);
    return IsPathInside(path, folder);
}

void MatchSetFilePath(const NFilePath& folder, const NBaseString& name, NFilePath& out)
{
    out = NFilePath(folder, name);
    out.Append(name);
    out.AddExtension(ExtensionOf(kMatchSetFileType));
}

void NormalizeLexically(const NFilePath& path, NFilePath& out)
{
    // Works on the text alone, without asking the disk or following links. /a/./b/../c becomes
    // /a/c, /../x becomes /x, and the relative ../x keeps its leading part because nothing before
    // it can be removed.
    const NString& text = path.GetString();
    const bool absolute = text.GetLength() > 0 && text[0] == '/';
    std::vector<NString> parts;
    int start = 0;
    // Runs one step past the last character, so that the final part is taken although no slash
    // follows it.
    for (int i = 0; i <= text.GetLength(); ++i)
    {
        if (i < text.GetLength() && text[i] != '/')
            continue;
        const NString part = i > start ? NString(text, TRange<int>(start, i - 1)) : NString();
        start = i + 1;
        if (part.IsEmpty() || part.IsEqual(NStr(".")))
            continue;
        if (part.IsEqual(NStr("..")))
        {
            if (!parts.empty() && !parts.back().IsEqual(NStr("..")))
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    NString joined(absolute ? NStr("/") : NStr(""));
    for (std::size_t i = 0; i < parts.size(); ++i)
        joined = i == 0 ? NString(joined, parts[i]) : NString(joined, NStr("/"), parts[i]);
    out.SetStoredText(joined);
}

namespace
{
thread_local ResolvedFolders* t_resolvedFolders = nullptr;

bool RealPath(const std::string& path, std::string& out)
{
    // Given no buffer, realpath allocates the result, which has to be freed once copied. It fails
    // for a path that does not exist, and IsPathInside relies on that to find the part that does.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return false;
    out = real;
    std::free(real);
    return true;
}

/// What realpath gives for path, the checked path itself (folder false) or a folder of it;
/// with a current ResolvedFolders, folders are resolved once and a path that is no link
/// through its folder.
bool Resolve(const std::string& path, bool folder, std::string& out)
{
    ResolvedFolders* kept = ResolvedFolders::GetCurrent();
    if (kept == nullptr)
        return RealPath(path, out);
    if (folder)
        return kept->Resolve(path, out);
    struct stat status;
    // lstat does not follow a link in the last part, so the link itself can be recognized below.
    if (lstat(path.c_str(), &status) != 0)
        return false;
    const std::size_t slash = path.rfind('/');
    // A link has to be followed to its target, and a path without a slash or with nothing after
    // the last one cannot be split into folder and name, so these go to realpath whole. Otherwise
    // /a/b/f, with /a/b resolving to /d/b, becomes /d/b/f without another realpath call.
    if (S_ISLNK(status.st_mode) || slash == std::string::npos || slash + 1 == path.size())
        return RealPath(path, out);
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    if (name == "." || name == ".." || !kept->Resolve(parent, out))
        return RealPath(path, out);
    // Only a parent that resolves to the root already ends in a slash.
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return true;
}
} // namespace

// Instances form a stack for each thread: the newest is the current one and its destructor brings
// back the one before. They must therefore be destroyed in reverse order, on the thread that made
// them.
ResolvedFolders::ResolvedFolders() : m_previous(t_resolvedFolders)
{
    t_resolvedFolders = this;
}

ResolvedFolders::~ResolvedFolders()
{
    t_resolvedFolders = m_previous;
}

ResolvedFolders* ResolvedFolders::GetCurrent()
{
    return t_resolvedFolders;
}

bool ResolvedFolders::Resolve(const std::string& folder, std::string& out)
{
    // A hit is returned without asking the disk again, so an instance should live only as long as
    // the folders can be expected to stay put.
    const auto found = m_resolved.find(folder);
    if (found != m_resolved.end())
    {
        out = found->second;
        return true;
    }
    // Only what resolved is kept: a folder made later resolves then.
    if (!RealPath(folder, out))
        return false;
    m_resolved.emplace(folder, out);
    return true;
}

bool IsPathInside(const NFilePath& path, const NFilePath& folder)
{
    NFilePath p;
    NFilePath f;
    NormalizeLexically(path, p);
    NormalizeLexically(folder, f);
    // The textual test comes first; the disk can only turn its yes into a no.
    if (f.IsEmpty() || !p.StartsWith(f))
        return false;
    // A link inside the folder could still lead out: compare what exists on disk.
    std::string realFolder;
    // When the folder cannot be resolved there is nothing on disk to compare with, and the textual
    // answer stands.
    if (!Resolve(f.GetText(), true, realFolder))
        return true;
    NFilePath existing = p;
    std::string realExisting;
    bool resolved = false;
    // Climbs from the path to its nearest existing ancestor. For folder /P and a missing /P/new/x,
    // it tries /P/new/x, then /P/new, then /P, which is inside. Only the first try may be a file;
    // the later ones are folders and can use the kept results.
    for (bool first = true; !existing.IsEmpty(); first = false)
    {
        if ((resolved = Resolve(existing.GetText(), !first, realExisting)))
            break;
        NFilePath parent;
        existing.GetFolder(parent);
        // A path that is its own folder cannot be climbed further, and without this test the loop
        // would not end.
        if (parent.IsEqual(existing))
            break;
        existing = parent;
    }
    if (!resolved)
        return true;
    NFilePath real;
    real.SetStoredText(NStr(realExisting.c_str()));
    NFilePath realF;
    realF.SetStoredText(NStr(realFolder.c_str()));
    return real.StartsWith(realF);
}

bool ResolveStoredPath(const NFilePath& stored, const NFilePath& folder, NFilePath& out)
{
    // Only a path with a part that is exactly two dots is normalized and compared with folder; any
    // other comes back as stored, with true. Out is set even when the result is false, so callers
    // have to heed the result.
    out = stored;
    const NString& text = stored.GetString();
    bool climbs = false;
    for (int start = 0; start <= text.GetLength() && !climbs;)
    {
        int end = start;
        while (end < text.GetLength() && text[end] != '/')
            ++end;
        // x/../y climbs, but a..b does not, as its part is 4 characters long. The length is tested
        // first, which keeps an empty last part from being indexed past the end.
        climbs = end - start == 2 && text[start] == '.' && text[start + 1] == '.';
        start = end + 1;
    }
    if (!climbs)
        return true;
    NormalizeLexically(stored, out);
    return IsPathInside(out, folder);
}

// Node makers.

NPopulation* NPopulation::NewNode(NProject* project, const NBaseString& name, std::uint32_t kind,
                                  const NBaseString& comment, bool series)
{
    // The caller owns the node until it is added to a tree. A kind other than the two handled here
    // gives null, which CreateChild passes on.
    NPopulation* node = nullptr;
    if (kind == kNode)
        node = new NPopulation(project);
    else if (kind == kDige)
        node = new Dige(project);
    else
        return nullptr;
    node->SetName(name);
    node->m_comment = comment;
    node->m_series = series;
    return node;
}

NPopulation* NPopulation::CreateChild(const NBaseString& name, std::uint32_t kind,
                                      const NBaseString& comment, bool series, int index)
{
    NPopulation* node = NewNode(m_project, name, kind, comment, series);
    if (node == nullptr)
        return nullptr;
    (void)AddChild(node, index);
    // Asked for only after AddChild, because GetFolder climbs the parents. The folder is made on
    // disk only when it lies in the project's match set folder.
    NFilePath folder;
    node->GetFolder(folder);
    if (node->IsInMatchSetFolder(folder))
    {
        NFolder dir = FolderAt(folder);
        if (!dir.Exists())
            (void)dir.Create();
    }
    return node;
}

NPopulation* NPopulation::CreateLike(const NBaseString& name, const NPopulation& model, int index)
{
    // Takes over the kind, comment and series flag; the children of the model are not copied.
    return CreateChild(name, model.GetKind(), model.GetComment(), model.IsSeries(), index);
}

void NPopulation::SetFusionSimple(NPopulation* node, NPopulationLeaf* leaf,
                                  const std::vector<NPopulationLeaf*>& sources)
{
    if (node->m_fusionLeaf != nullptr)
    {
        NPopulationLeaf* old = node->m_fusionLeaf;
        node->m_fusionLeaf = nullptr;
        // RemoveChild destroys the old leaf if it is a child; when it fails, the leaf was detached
        // and has to be deleted here.
        if (!node->RemoveChild(old, true, true))
            delete old;
    }
    if (leaf != nullptr)
    {
        // Set before the leaf is added, so that it is already known as the fusion once it is among
        // the children. It goes in last because the first child serves as the reference.
        node->m_fusionLeaf = leaf;
        leaf->MarkAsFusion();
        node->m_fusionSources = sources;
        (void)node->AddChild(leaf, kLast);
    }
    else
    {
        // Without a new leaf the fusion is gone, so its sources are forgotten and the whole tree
        // is unlocked.
        node->m_fusionSources.clear();
        if (RootData* data = node->GetTreeRootData())
            data->locked = false;
    }
    node->m_modified = true;
}

void NPopulation::RemoveFromFusionSources(NPopulation* node, NPopulationLeaf* leaf)
{
    // The leaf may be a source for fusions at several levels, so the climb goes on up to the root.
    // Each list loses at most one entry, which relies on a leaf being listed once.
    for (; node != nullptr; node = node->GetParent())
    {
        auto& sources = node->m_fusionSources;
        for (int i = int(sources.size()) - 1; i >= 0; --i)
            if (sources[std::size_t(i)] == leaf)
            {
                sources.erase(sources.begin() + i);
                break;
            }
    }
}

void NPopulation::MergeClassTree(NPopulation* target, NPopulation* source)
{
    RootData* targetData = target->GetTreeRootData();
    // A former root keeps its own class tree until its root data goes.
    RootData* sourceData =
        source->GetRootData() != nullptr ? source->GetRootData() : source->GetTreeRootData();
    // Both nodes already in one tree share the same class root; moving its classes onto itself
    // would never empty it.
    if (targetData == nullptr || sourceData == nullptr || targetData == sourceData)
        return;
    NClassRoot& to = targetData->GetClassRoot();
    NClassRoot& from = sourceData->GetClassRoot();
    while (from.GetChildCount() > 0)
    {
        // The first child is taken each time because the list shrinks with every removal. The
        // class is removed without being destroyed, as the other root takes it over and adds it
        // after its own.
        NClass* cls = from.GetChild(0);
        (void)from.RemoveChild(cls, false, false);
        (void)to.AddChild(cls, kLast);
    }
    to.GetView().Refresh();
}
