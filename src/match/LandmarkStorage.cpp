/*
 * Stores a match set's landmark rows as XML and reads them back, keeps them in step with cropping
 * and path changes, and snapshots, moves and copies them for undo and for transfers between match
 * sets. A row addresses its anchors by column, and column numbers differ between managers and over
 * time, so data passes from a source column to an MS-Run identity and from there to a target
 * column; an anchor whose run has no column there is skipped. The XML form and the transfers carry
 * placed anchors only, while snapshots keep predicted ones too. A new row is filled completely
 * before AppendRow, since setting its index also labels its placed anchors. The transfers
 * synchronise the target manager first, because new rows are sized by its column count.
 */
#include "match/LandmarkManager.h"

#include "base/NFilePath.h"
#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "base/QRect.h"
#include "base/XMLNode.h"
#include "command/NUndoList.h"
#include "match/LandmarkManagerSnapShot.h"
#include "match/LandmarkManagerUndo.h"
#include "match/LandmarkTransfers.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/GelImage.h"
#include "msrun/GlobalID.h"
#include "project/LoadedMatches.h"
#include "project/MatchSet.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <map>

namespace
{
// Element and attribute names shared by Read and Write, so both sides of the stored form stay in
// agreement. Read matches them without regard to case; changing a name here makes landmarks in
// existing files unreadable.
struct Tags
{
    NTagName landmarks{NStr("Landmarks")};
    NTagName landmark{NStr("Landmark")};
    NTagName anchor{NStr("Anchor")};
    NTagName x{NStr("X")};
    NTagName y{NStr("Y")};
    NTagName spotId{NStr("SpotId")};
    NTagName gel{NStr("Gel")};
    NTagName id{NStr("Id")};
};

const Tags& Tag()
{
    // Built at the first call, not at program start, so the names do not depend on the
    // initialisation order of other translation units.
    static const Tags tags;
    return tags;
}

// Doubles as the error value of ReadInteger, so a stored 2147483647 also counts as missing. Zero
// or -1 could not serve: 0 is a valid position and -1 is the default spot identifier.
constexpr int kMissing = INT_MAX;

/// The attribute as a decimal integer; kMissing when it is absent or no integer.
int ReadInteger(const XMLNode& element, const NTagName& tag)
{
    NString text;
    if (!element.GetAttributeIgnoringCase(tag, text))
        return kMissing;
    const char* first = text.GetText();
    const char* last = first + text.GetLength();
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text has to be consumed: "120" gives 120, while "120a", " 120", "+120", an empty
    // text and a number too large for int all give kMissing.
    return error == std::errc() && end == last ? value : kMissing;
}

// Collects the matching direct children in document order; deeper descendants are not searched. An
// empty element gives an empty list, so callers need no check of their own.
std::vector<XMLNode> ChildrenNamed(const XMLNode& element, const NTagName& tag)
{
    std::vector<XMLNode> out;
    XMLNode child;
    if (!element.IsEmpty() && element.GetFirstChild(child))
        for (; !child.IsEmpty(); child.GetNextSibling(child))
            if (HasNameIgnoringCase(child, tag))
                out.push_back(child);
    return out;
}

// Looks the manager up through the root of node's tree, so a node at any depth will do. Unlike
// LandmarkManager::Get it neither creates a manager nor adds a reference; null means there is no
// node, no root data or no manager yet.
LandmarkManager* ManagerOfRoot(NPopulation* node)
{
    NPopulation* root = node != nullptr ? node->GetRoot() : nullptr;
    NPopulation::RootData* data = root != nullptr ? root->GetRootData() : nullptr;
    return data != nullptr ? static_cast<LandmarkManager*>(data->landmarkManager) : nullptr;
}

// Copies position, state and spot, but not the annotation link or its identifier: an annotation
// belongs to one MS-Run, and the target anchor stands for another column. The target keeps
// whatever link it had.
void CopyPlaced(const LandmarkManager::LandmarkAnchor& source,
                LandmarkManager::LandmarkAnchor& target)
{
    target.x = source.x;
    target.y = source.y;
    target.state = source.state;
    target.spotId = source.spotId;
}
} // namespace

// Existing rows go first, so a root without stored landmarks leaves the manager empty and still
// counts as success. Anchors are matched to columns by the run's identifier alone; the path that
// Write stores beside it is not consulted.
bool LandmarkManager::Read(const XMLNode& root)
{
    ClearRows();
    XMLNode landmarks;
    // The columns' open MS-Runs, found at the first anchor that needs them.
    std::vector<Gel*> gels;
    bool gelsFound = false;
    // FindGelByIdentifier as an index: the first column of each identifier.
    std::map<std::array<std::uint8_t, GlobalID::kByteCount>, int> columnOf;
    // The index spares a scan over the columns for each stored anchor. Columns whose entry is 0
    // stay out, as they do in Write.
    for (int c = 0; c < GetGelCount(); ++c)
        if (const GelID& id = GetGelID(c); id.GetEntry() != 0)
        {
            const auto bytes = id.GetIdentifier().GetBytes();
            std::array<std::uint8_t, GlobalID::kByteCount> key;
            std::copy(bytes.begin(), bytes.end(), key.begin());
            (void)columnOf.emplace(key, c);
        }
    if (!root.IsEmpty() && GoToNodeIgnoringCase(root, Tag().landmarks, &landmarks, false))
        for (const XMLNode& element : ChildrenNamed(landmarks, Tag().landmark))
        {
            auto row = std::make_unique<Row>(*this, GetGelCount());
            for (const XMLNode& stored : ChildrenNamed(element, Tag().anchor))
            {
                const int x = ReadInteger(stored, Tag().x);
                const int y = ReadInteger(stored, Tag().y);
                const int spotId = ReadInteger(stored, Tag().spotId);
                // A negative spotId is accepted, because an anchor without a spot is stored with
                // -1; negative positions are not.
                if (x == kMissing || y == kMissing || spotId == kMissing || x < 0 || y < 0)
                    continue;
                XMLNode gelElement;
                XMLNode idElement;
                NString text;
                GlobalID identifier;
                if (GoToNodeIgnoringCase(stored, Tag().gel, &gelElement, false) &&
                    GoToNodeIgnoringCase(gelElement, Tag().id, &idElement, false) &&
                    idElement.GetText(text))
                    (void)identifier.FromString(text);
                std::array<std::uint8_t, GlobalID::kByteCount> key;
                std::copy(identifier.GetBytes().begin(), identifier.GetBytes().end(), key.begin());
                const auto found = columnOf.find(key);
                const int column = found != columnOf.end() ? found->second : -1;
                if (column < 0)
                    continue;
                // An anchor outside its open MS-Run's image (re-imported, cropped) is dropped.
                if (!gelsFound)
                {
                    gels = GetGels();
                    gelsFound = true;
                }
                // The check needs an open MS-Run with known image dimensions; without them the
                // anchor is kept as stored. Valid positions run from 0 to size minus 1: with a
                // width of 1000, x = 999 stays and x = 1000 is dropped.
                if (const Gel* gel = gels[std::size_t(column)])
                    if (const GelImageInfo* info = gel->GetImageSize();
                        info != nullptr && info->width > 0 && info->height > 0 &&
                        (x >= info->width || y >= info->height))
                        continue;
                // If a landmark names the same MS-Run twice, the later anchor in the document
                // overwrites the earlier one.
                LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
                anchor.x = x;
                anchor.y = y;
                anchor.spotId = spotId;
                anchor.state = Placed;
            }
            // A landmark relates at least two MS-Runs, so a row left with one usable anchor is
            // destroyed here instead of being appended. Indices therefore count the surviving
            // rows, not the stored elements.
            if (row->CountPlaced() > 1)
                AppendRow(std::move(row));
        }
    // Predicted anchors are not in the file, so an update has to be scheduled to work them out
    // again. SetModified does that but also marks the landmarks changed; the flag is reset
    // afterwards because the rows have just come from storage. Swapping the two lines would leave
    // a freshly read match set marked as modified.
    SetModified();
    m_modified = false;
    return true;
}

// Writes an element for each row, even one with fewer than two placed anchors; Read drops such a
// row when it loads the file. Clearing the modified flag covers only the transfer into the XML
// tree, as no file is written here.
bool LandmarkManager::Write(XMLNode& root)
{
    XMLNode landmarks = root.AddElement(Tag().landmarks);
    for (const auto& row : m_rows)
    {
        XMLNode element = landmarks.AddElement(Tag().landmark);
        for (int c = int(row->anchors.size()) - 1; c >= 0; --c)
        {
            const LandmarkAnchor& anchor = row->anchors[std::size_t(c)];
            const GelID& id = GetGelID(c);
            // Predicted anchors are left out because the update after Read derives them again. A
            // column whose entry is 0 is skipped, since Read finds columns by identifier and
            // leaves those out as well.
            if (anchor.state != Placed || id.GetEntry() == 0)
                continue;
            XMLNode stored = element.AddElement(Tag().anchor);
            (void)stored.SetAttributeInt(Tag().x, anchor.x);
            (void)stored.SetAttributeInt(Tag().y, anchor.y);
            (void)stored.SetAttributeInt(Tag().spotId, anchor.spotId);
            XMLNode gel = stored.AddElement(Tag().gel);
            (void)gel.AddElementWithText(Tag().id, id.GetIdentifier().GetText());
            (void)WritePathElement(gel, id.GetPath());
        }
    }
    m_modified = false;
    return true;
}

// The spot identifier is left as it was; code that reads spotId has to look at state first.
void LandmarkManager::ClearAnchor(LandmarkAnchor& anchor)
{
    anchor.x = kNoPosition;
    anchor.y = kNoPosition;
    anchor.state = None;
    UnlinkAnnotation(anchor);
}

// Rows beyond the end of drop are kept, so a shorter vector is allowed. The survivors are moved,
// not copied, so pointers to them remain valid.
void LandmarkManager::RemoveRows(const std::vector<bool>& drop)
{
    std::vector<std::unique_ptr<Row>> kept;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
    {
        if (i < drop.size() && drop[i])
        {
            // The dropped row is destroyed when m_rows is replaced below, so the current-row
            // pointer has to be cleared or it would dangle.
            if (m_rows[i].get() == m_currentRow)
                m_currentRow = nullptr;
            continue;
        }
        kept.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    // Closes the gaps so that index equals the position in the list again: after dropping row 1 of
    // 0, 1, 2, the old row 2 gets index 1.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->index = int(i);
}

// Shifts placed and predicted anchors alike into the coordinates of the cropped image. With a
// region starting at left 100 and top 40, an anchor at (150, 60) moves to (50, 20), while one at
// (90, 60) is cleared. Rows stay in the list even if they lose anchors here. A run without a
// column changes nothing.
void LandmarkManager::CropGel(const Gel& gel, const QRect& region)
{
    const int column = FindGel(gel);
    if (column < 0)
        return;
    for (const auto& row : m_rows)
    {
        LandmarkAnchor& anchor = row->anchors[std::size_t(column)];
        if (anchor.state != None && region.Contains(QPoint(anchor.x, anchor.y)))
        {
            anchor.x -= region.left;
            anchor.y -= region.top;
        }
        else
            ClearAnchor(anchor);
    }
}

// Source and destination are the same node, so CopyLandmarks works inside the existing rows: the
// copy's column receives the placed anchor of the source's column, and no new rows arise. Nothing
// is written to file.
void LandmarkManager::CopyAnchors(NPopulationLeaf& source, NPopulationLeaf& copy)
{
    if (m_node != nullptr)
        CopyLandmarks(m_node, m_node, {&source}, {&copy}, false);
}

// The columns keep their own copy of each run's path, which goes stale when the file behind a leaf
// changes place. The identifier is the stable key, so the leaf is found by it and its path taken
// over.
void LandmarkManager::RelinkFilePaths()
{
    for (const auto& column : m_gels)
    {
        if (column->GetEntry() == 0)
            continue;
        const GlobalID identifier = column->GetIdentifier();
        // The predicate is a plain function pointer, so the lambda cannot capture; the identifier
        // travels through the data pointer and must be a local that outlives the call. Without a
        // node the search gets null and finds nothing.
        NPopulationLeaf* leaf = FindMatchSetLeaf(
            m_node != nullptr ? m_node->GetRoot() : nullptr,
            [](const NPopulationLeaf& candidate, const void* data)
            {
                const GelID& id = candidate.GetDataID();
                return id.GetEntry() != 0 &&
                       id.GetIdentifier() == *static_cast<const GlobalID*>(data);
            },
            &identifier, true);
        if (leaf != nullptr && !leaf->GetDataID().GetPath().IsEqual(column->GetPath()))
            column->SetPath(leaf->GetDataID().GetPath());
    }
}

// The record takes its snapshot while it is constructed, so this has to run before the rows are
// altered; afterwards it would capture the new state.
bool LandmarkManager::PushUndo(NCmd* command)
{
    NPopulation* root = m_node != nullptr ? m_node->GetRoot() : nullptr;
    NPopulation::RootData* data = root != nullptr ? root->GetRootData() : nullptr;
    MatchSet* set = data != nullptr ? data->GetMatchSet() : nullptr;
    LoadedMatches* loaded = set != nullptr ? set->GetLoaded() : nullptr;
    if (loaded == nullptr)
        return false;
    loaded->GetUndoList().Push(std::make_unique<LandmarkManagerUndo>(command, *this));
    return true;
}

// Snapshots and the undo record.

LandmarkManagerSnapShot::LandmarkManagerSnapShot(const LandmarkManager* manager)
{
    if (manager == nullptr)
        return;
    // Rows are copied whatever their anchor count, so position r in the snapshot is row r of the
    // manager. RestoreLandmarks relies on this when it reuses rows.
    for (int r = 0; r < manager->GetRowCount(); ++r)
    {
        const LandmarkManager::Row& source = *manager->GetRow(r);
        auto row = std::make_unique<Row>();
        for (std::size_t c = 0; c < source.anchors.size(); ++c)
        {
            const LandmarkManager::LandmarkAnchor& anchor = source.anchors[c];
            LandmarkAnchor copy;
            copy.x = anchor.x;
            copy.y = anchor.y;
            copy.state = anchor.state;
            copy.spotId = anchor.spotId;
            // The pointer itself is not kept, as the annotation may be gone by the time of a
            // restore; its identifier lets a re-made annotation take the same one.
            copy.annotationId = LandmarkManager::AnnotationIdOf(anchor);
            const GelID& id = manager->GetGelID(int(c));
            // Entry and flags are enough to find the column again; the path is not carried over.
            copy.gel.SetEntry(id.GetEntry());
            copy.gel.SetFlag(0, id.GetFlag(0));
            copy.gel.SetFlag(1, id.GetFlag(1));
            row->anchors.push_back(copy);
        }
        m_rows.push_back(std::move(row));
    }
}

LandmarkManagerSnapShot::~LandmarkManagerSnapShot() = default;

void LandmarkManagerSnapShot::Restore(LandmarkManager& manager) const
{
    // The old boxes are invalidated while the rows still exist to say where they are. The current
    // row is released before the list is cleared, because it may be a row outside the list that is
    // held through the current-row field alone.
    manager.InvalidateAll();
    manager.ReleaseCurrentRow();
    manager.ClearRows();
    for (const auto& stored : m_rows)
    {
        // Sized by the manager's present columns, not by the snapshot's, since runs may have come
        // or gone in between.
        auto row = std::make_unique<LandmarkManager::Row>(manager, manager.GetGelCount());
        for (const LandmarkAnchor& anchor : stored->anchors)
        {
            const int column = anchor.gel.GetEntry() != 0 ? manager.FindGelByFileID(anchor.gel) : -1;
            if (column < 0)
                continue; // its MS-Run left the match set
            LandmarkManager::LandmarkAnchor& target = row->anchors[std::size_t(column)];
            target.x = anchor.x;
            target.y = anchor.y;
            target.state = anchor.state;
            target.spotId = anchor.spotId;
            // The link starts empty and the remembered identifier is set before AppendRow, because
            // labelling the row there may have to make the annotation anew.
            target.annotation = nullptr;
            target.annotationId = anchor.annotationId;
        }
        // Appended without a minimum anchor count, so even a row whose runs have all left keeps
        // its place and later rows keep their indices.
        manager.AppendRow(std::move(row));
    }
    manager.SetModified();
}

LandmarkManagerUndo::LandmarkManagerUndo(NCmd* command, LandmarkManager& manager)
    : NUndo(command), m_manager(manager),
      m_snapshot(std::make_unique<LandmarkManagerSnapShot>(&manager))
{
    // Balanced by the Release in the destructor; without it the manager could be deleted while the
    // undo list still refers to it.
    m_manager.AddReference();
}

LandmarkManagerUndo::~LandmarkManagerUndo()
{
    m_snapshot.reset();
    // May delete the manager when this was the last reference, so m_manager must not be touched
    // after it.
    LandmarkManager::Release(&m_manager);
}

void LandmarkManagerUndo::Apply()
{
    // The present rows have to be captured before Restore replaces them. The record then holds the
    // state just left, so the next Apply goes back the other way.
    auto current = std::make_unique<LandmarkManagerSnapShot>(&m_manager);
    m_snapshot->Restore(m_manager);
    m_snapshot = std::move(current);
}

// Transfers between match sets.

NPopulationLeaf* FindMatchSetLeaf(NPopulation* node,
                                  bool (*predicate)(const NPopulationLeaf& leaf, const void* data),
                                  const void* data, bool recursive)
{
    std::vector<NPopulationLeaf*> leaves;
    CollectMatchSetLeaves(node, leaves, recursive);
    // Leaves are tried in the order they were collected, and the first match wins.
    for (NPopulationLeaf* leaf : leaves)
        if (predicate(*leaf, data))
            return leaf;
    return nullptr;
}

// Appends to out without clearing it. A leaf yields itself in either mode; a group yields its
// leaves only when recursive, so a non-recursive call on a group adds nothing.
void CollectMatchSetLeaves(NPopulation* node, std::vector<NPopulationLeaf*>& out, bool recursive)
{
    if (node == nullptr)
        return;
    if (node->IsLeaf())
    {
        out.push_back(static_cast<NPopulationLeaf*>(node));
        return;
    }
    if (recursive)
        node->CollectAllLeaves(out, false);
}

// Takes anchors over by run identity: a placed anchor goes to the target if the target lists its
// MS-Run, otherwise it stays with the source. Nothing happens within one tree or when either side
// has no manager.
void MoveLandmarks(NPopulation* oldRoot, NPopulation* moved, NPopulation* destination)
{
    (void)moved;
    NPopulation* newRoot = destination != nullptr ? destination->GetRoot() : nullptr;
    if (oldRoot == nullptr || newRoot == nullptr || newRoot == oldRoot)
        return;
    // Read from oldRoot itself, not through ManagerOfRoot: by now it may have a parent, and
    // GetRoot would then lead to another tree. The GetParent test before writing allows for the
    // same case.
    NPopulation::RootData* oldData = oldRoot->GetRootData();
    auto* source =
        oldData != nullptr ? static_cast<LandmarkManager*>(oldData->landmarkManager) : nullptr;
    LandmarkManager* target = ManagerOfRoot(newRoot);
    if (source == nullptr || target == nullptr || source == target)
        return;
    target->SyncWithMatchSet();
    int movedRows = 0;
    std::vector<bool> drop(std::size_t(source->GetRowCount()), false);
    for (int r = 0; r < source->GetRowCount(); ++r)
    {
        LandmarkManager::Row& row = *source->GetRow(r);
        auto targetRow = std::make_unique<LandmarkManager::Row>(*target, target->GetGelCount());
        for (int c = int(row.anchors.size()) - 1; c >= 0; --c)
        {
            LandmarkManager::LandmarkAnchor& anchor = row.anchors[std::size_t(c)];
            if (anchor.state != LandmarkManager::Placed)
                continue;
            const int column = target->FindGelByIdentifier(source->GetGelID(c).GetIdentifier());
            if (column < 0)
                continue;
            CopyPlaced(anchor, targetRow->anchors[std::size_t(column)]);
            LandmarkManager::ClearAnchor(anchor);
        }
        // Each side keeps the row only with two placed anchors. If one of three anchors moves, the
        // source row survives with two and the target row is discarded; if two move, the target
        // gains the row and the source drops its remainder.
        if (targetRow->CountPlaced() > 1)
        {
            target->AppendRow(std::move(targetRow));
            ++movedRows;
        }
        drop[std::size_t(r)] = row.CountPlaced() < 2;
    }
    // Deferred until after the loop, because removing rows during it would shift the indices that
    // r and drop rely on.
    source->RemoveRows(drop);
    if (movedRows > 0)
    {
        if (oldRoot->GetParent() == nullptr)
            (void)oldRoot->WriteFile();
        (void)newRoot->WriteFile();
    }
}

// Leaves are paired by position: sourceLeaves[k] supplies the anchor for destinationLeaves[k], and
// surplus entries of the longer list are ignored. Source anchors stay in place, unlike in
// MoveLandmarks.
void CopyLandmarks(NPopulation* sourceNode, NPopulation* destinationNode,
                   const std::vector<NPopulationLeaf*>& sourceLeaves,
                   const std::vector<NPopulationLeaf*>& destinationLeaves, bool write)
{
    LandmarkManager* source = ManagerOfRoot(sourceNode);
    LandmarkManager* target = ManagerOfRoot(destinationNode);
    if (source == nullptr || target == nullptr)
        return;
    target->SyncWithMatchSet();
    const bool same = source == target;
    const std::size_t pairs = std::min(sourceLeaves.size(), destinationLeaves.size());
    int copied = 0;
    const int rows = source->GetRowCount();
    for (int r = 0; r < rows; ++r)
    {
        const LandmarkManager::Row& row = *source->GetRow(r);
        std::unique_ptr<LandmarkManager::Row> made;
        // Within one manager the copy belongs to the same landmark, so the row is extended in
        // place; between managers a new row is built.
        LandmarkManager::Row* targetRow = same ? source->GetRow(r) : nullptr;
        if (!same)
        {
            made = std::make_unique<LandmarkManager::Row>(*target, target->GetGelCount());
            targetRow = made.get();
        }
        // Pairs run from last to first, so if two of them lead to the same destination column, the
        // one with the lower k prevails.
        for (std::size_t k = pairs; k-- > 0;)
        {
            const int to = target->FindGelByFileID(destinationLeaves[k]->GetDataID());
            const int from = source->FindGelByFileID(sourceLeaves[k]->GetDataID());
            if (to < 0 || from < 0)
                continue;
            const LandmarkManager::LandmarkAnchor& anchor = row.anchors[std::size_t(from)];
            if (anchor.state != LandmarkManager::Placed)
                continue;
            CopyPlaced(anchor, targetRow->anchors[std::size_t(to)]);
            ++copied;
        }
        if (made && made->CountPlaced() > 1)
            target->AppendRow(std::move(made));
    }
    if (copied == 0)
        return;
    // The new placed anchors can change what is predicted for other columns. This only raises the
    // flag; unlike SetModified it does not schedule the update.
    target->MarkNeedsUpdate();
    if (write)
        (void)destinationNode->GetRoot()->WriteFile();
}

// Here identifiers[k] is the run identifier recorded in the snapshot and leaves[k] the leaf that
// now stands for it, so anchors can land on leaves whose own identity differs. With reuse,
// snapshot row i is merged into target row i, which presumes that the target's rows still have the
// snapshot's order.
void RestoreLandmarks(NPopulation* destination, const LandmarkManagerSnapShot& snapshot,
                      const NStringArray& identifiers, const std::vector<NPopulationLeaf*>& leaves,
                      bool reuse)
{
    LandmarkManager* target = ManagerOfRoot(destination);
    if (target == nullptr)
        return;
    // The new leaves become columns (a manager made before they came lacks them).
    target->SyncWithMatchSet();
    const auto& rows = snapshot.GetRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        std::unique_ptr<LandmarkManager::Row> made;
        LandmarkManager::Row* targetRow = nullptr;
        if (reuse && int(i) < target->GetRowCount())
            targetRow = target->GetRow(int(i));
        else
        {
            made = std::make_unique<LandmarkManager::Row>(*target, target->GetGelCount());
            targetRow = made.get();
        }
        for (const LandmarkManagerSnapShot::LandmarkAnchor& anchor : rows[i]->anchors)
        {
            if (anchor.state != LandmarkManager::Placed || anchor.gel.GetEntry() == 0)
                continue;
            const NString& text = anchor.gel.GetIdentifier().GetText();
            int k = identifiers.GetCount();
            // Searches from the end, so the last of several equal identifiers wins; k ends at -1
            // when none matches. An identifier without a leaf, or with a null one, is skipped.
            while (--k >= 0 && !identifiers[k]->IsEqual(text))
            {
            }
            if (k < 0 || std::size_t(k) >= leaves.size() || leaves[std::size_t(k)] == nullptr)
                continue;
            const int column = target->FindGelByFileID(leaves[std::size_t(k)]->GetDataID());
            if (column < 0)
                continue;
            LandmarkManager::LandmarkAnchor& placed = targetRow->anchors[std::size_t(column)];
            placed.x = anchor.x;
            placed.y = anchor.y;
            placed.state = anchor.state;
            placed.spotId = anchor.spotId;
        }
        // A reused row the target lacked is appended like a new one.
        if (made && made->CountPlaced() > 1)
            target->AppendRow(std::move(made));
    }
}
