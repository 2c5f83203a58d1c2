/*
 * Builds the tree items that show match sets and their runs, and keeps their text and images in
 * step with the model. Rebuild empties an item and walks its node's children, making a nested
 * match set item for an inner node and a run item for a leaf that is not a fusion leaf. A root set
 * shows its children below an extra "Match" item that shares its node, and GetChildContainer hides
 * that difference from callers. Match set and run items record themselves in their model object's
 * view, which is how the item is later found from the node.
 */
#include "workspace/WorkspaceItems.h"

#include "base/NStr.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "sheets/MatchSetSheet.h"
#include "ui/QTreeCtrl.h"
#include "workspace/FileExistenceCache.h"

namespace
{
/// The item of node as a place among siblings: a root is placed by its match-set item, the
/// parent of the "Match" item it records.
QTreeItem* PlacedItemOf(NPopulation* node)
{
    QTreeItem* item = node != nullptr ? TreeItemOf(node->GetView()) : nullptr;
    if (dynamic_cast<QMatchManagerItem*>(item) != nullptr)
        return item->GetParentItem();
    return item;
}

// The leaf's own parent decides the class, not the parent item: runs of a DIGE set get the DIGE
// item. A null after puts the run last.
QGelMatchSetItem* NewRunItem(QMatchSetItem* parent, NPopulationLeaf* leaf, QTreeItem* after)
{
    QGelMatchSetItem* run = nullptr;
    if (leaf->GetParent() != nullptr && leaf->GetParent()->IsDige())
        run = new QDigeGelMatchSetItem(parent, leaf, after);
    else
        run = new QGelMatchSetItem(parent, leaf, QGelMatchSetItem::kType, after);
    run->SetParentManager(parent);
    return run;
}

/// Fetches the handlers of a run item's parent and grandparent again.
void RefreshRunParents(QTreeItem& parent)
{
    RefreshHandler(parent);
    if (QTreeItem* grandparent = parent.GetParentItem())
        RefreshHandler(*grandparent);
}

// The cases are tried in order: series, reference, plain. A reference leaf inside a series
// therefore gets a series image, and a leaf both matched and detected counts as matched.
int RunImage(const NPopulationLeaf& leaf)
{
    const NPopulation* set = leaf.GetParent();
    const bool matched = leaf.HasMatches();
    const bool detected = leaf.IsDetected();
    if (set != nullptr && set->IsSeries())
        return matched    ? WorkspaceImage::kSeriesRunMatched
               : detected ? WorkspaceImage::kSeriesRunDetected
                          : WorkspaceImage::kSeriesRun;
    // The reference has one marked image for both states, so matched and detected look the same
    // here.
    if (set != nullptr && set->GetReference() == &leaf)
        return matched || detected ? WorkspaceImage::kReferenceRunMarked
                                   : WorkspaceImage::kReferenceRun;
    return matched    ? WorkspaceImage::kRunMatched
           : detected ? WorkspaceImage::kRunDetected
                      : WorkspaceImage::kRun;
}
} // namespace

QMatchSetItem::QMatchSetItem(QTreeItem* parent, NPopulation* node, QTreeItem* after)
    : QBaseContainerItem(parent, kType, node->GetName(), after), m_node(node)
{
    SetOwner(this);
    // Named with its class because a virtual call from a constructor would not reach a derived
    // override. QDigeItem and QMatchManagerItem set their own image once this constructor is done.
    SetImage(QMatchSetItem::GetImage());
    RefreshHandler(*this);
    // The last item made for a node holds the record. For a root that is the "Match" item, whose
    // base constructor runs this line again with the same node.
    m_node->GetView().SetItem(this);
}

// A root's own item and its "Match" item share one node, so the record is cleared only by the item
// it names. Otherwise deleting one would make the other impossible to find.
QMatchSetItem::~QMatchSetItem()
{
    if (m_node->GetView().GetItem() == this)
        m_node->GetView().SetItem(nullptr);
}

// Makes the item of node below container and fills it, nested sets included, since Rebuild comes
// back here for inner children. A root's item is swapped for its "Match" item as the parent. The
// position is the node's index in the model: 0 or less means first, kLast means last.
QMatchSetItem* QMatchSetItem::MakeMatchSetItem(QTreeItem* container, NPopulation* node,
                                               int position)
{
    QTreeItem* parent = container;
    if (auto* matchSet = dynamic_cast<QMatchSetItem*>(container))
        parent = matchSet->GetChildContainer();
    QTreeItem* after = nullptr;
    if (position <= 0)
        after = parent;
    else if (position != Tree<NPopulation>::kLast)
    {
        // The new item follows the sibling one place before it: position 3 looks up index 2. An
        // index past the end gives no sibling, and the item then goes last.
        NPopulation* sibling = nullptr;
        if (NPopulation* model = node->GetParent())
            sibling =
                position - 1 < model->GetChildCount() ? model->GetChild(position - 1) : nullptr;
        else if (NProject* project = node->GetProject())
            sibling = position - 1 < project->GetContainer().GetCount()
                          ? project->GetContainer().GetAt(position - 1)
                          : nullptr;
        after = PlacedItemOf(sibling);
        // A sibling shown under another parent cannot mark a place here, so the item goes last
        // instead.
        if (after != nullptr && after->GetParentItem() != parent)
            after = nullptr;
    }
    QMatchSetItem* item = node->IsDige() ? new QDigeItem(parent, node, after)
                                         : new QMatchSetItem(parent, node, after);
    item->Rebuild();
    return item;
}

QGelMatchSetItem* QMatchSetItem::MakeRunItem(QMatchSetItem* item, NPopulationLeaf* leaf)
{
    QMatchSetItem* parent = item->GetChildContainer();
    // The parent itself as after stands for the first place, used when no earlier sibling has an
    // item here.
    QTreeItem* after = parent;
    if (NPopulation* model = leaf->GetParent())
    {
        // Searches backwards for the nearest earlier sibling with an item under this parent,
        // because a fusion leaf has none. For a leaf at index 4 with a fusion leaf at 3, the run
        // follows the item of index 2.
        for (int i = model->IndexOfChild(leaf) - 1; i >= 0; --i)
        {
            QTreeItem* previous = PlacedItemOf(model->GetChild(i));
            if (previous != nullptr && previous->GetParentItem() == parent)
            {
                after = previous;
                break;
            }
        }
    }
    QGelMatchSetItem* run = NewRunItem(parent, leaf, after);
    RefreshRunParents(*parent);
    RefreshHandler(*item);
    parent->UpdateChildImages();
    return run;
}

// The item that holds the child nodes: "Match" for a root, the item itself for a nested set.
// Calling it on the "Match" item gives that item again, as it has none of its own.
QMatchSetItem* QMatchSetItem::GetChildContainer()
{
    return m_matchItem != nullptr ? static_cast<QMatchSetItem*>(m_matchItem) : this;
}

NProject* QMatchSetItem::GetProject()
{
    return m_node->GetProject();
}

// Picks one of the caller's five images, so match sets and DIGE sets share the same order of
// cases. Series comes before reference, and a reference keeps its image whether or not it has
// matches.
int QMatchSetItem::GetNodeImage(int series, int seriesMatched, int reference, int plain,
                                int matched) const
{
    const NPopulation* parent = m_node->GetParent();
    if (parent != nullptr && parent->IsSeries())
        return m_node->HasMatches() ? seriesMatched : series;
    if (parent != nullptr && parent->GetReference() == m_node)
        return reference;
    return m_node->HasMatches() ? matched : plain;
}

int QMatchSetItem::GetImage()
{
    return GetNodeImage(WorkspaceImage::kSeriesMatchSet, WorkspaceImage::kSeriesMatchSetMatched,
                        WorkspaceImage::kReferenceMatchSet, WorkspaceImage::kMatchSet,
                        WorkspaceImage::kMatchSetMatched);
}

void QMatchSetItem::SetName(const NBaseString& name)
{
    if (!m_node->Rename(name))
        return;
    // Read back from the node, so the item shows the name the node really holds. A refused rename
    // has already returned and leaves the text alone.
    SetText(m_node->GetName());
    PropagateLabel();
}

bool QMatchSetItem::Open(bool /*flag*/)
{
    (void)OpenMatchSetSheet(m_node);
    return true;
}

NString QMatchSetItem::GetKindName()
{
    return NString(NStr("MatchSet"));
}

void QMatchSetItem::Rebuild()
{
    (void)RemoveChildren();
    // Only a root carries the "Match" and class entries; a nested set holds its children directly.
    if (m_node->GetParent() != nullptr)
    {
        MakeChildItems(this);
        return;
    }
    // The "Match" item comes first: the class entries refer to the MS-Run items below it.
    new QMatchManagerItem(this, m_node);
    // The pointer was set by the QMatchManagerItem constructor one line above, so this call must
    // come after it.
    m_matchItem->Rebuild();
    new QClassManagerItem(this);
    m_classItem->Rebuild();
}

// Appends in model order, so the items stand in the same order as the node's children. It does not
// clear parent first; both Rebuild methods do that before calling it.
void QMatchSetItem::MakeChildItems(QMatchSetItem* parent)
{
    bool runs = false;
    for (NPopulation* child : m_node->GetChildren())
    {
        if (!child->IsLeaf())
            (void)MakeMatchSetItem(parent, child, Tree<NPopulation>::kLast);
        else if (!child->IsFusionLeaf())
        {
            (void)NewRunItem(parent, static_cast<NPopulationLeaf*>(child), nullptr);
            runs = true;
        }
    }
    // Once for all the runs made here.
    if (runs)
        RefreshRunParents(*parent);
}

void QMatchSetItem::Refresh()
{
    SetText(m_node->GetName());
    UpdateImage();
}

// Climbs to the nearest item that has a "Match" child, which is the root set's own item, and
// rebuilds the class entry there. Called on a nested set it thus refreshes the root's classes.
void QMatchSetItem::RefreshClassTree()
{
    for (QTreeItem* item = this; item != nullptr; item = item->GetParentItem())
    {
        auto* matchSet = dynamic_cast<QMatchSetItem*>(item);
        if (matchSet != nullptr && matchSet->m_matchItem != nullptr)
        {
            if (matchSet->m_classItem != nullptr)
                matchSet->m_classItem->Rebuild();
            return;
        }
    }
}

QDigeItem::QDigeItem(QTreeItem* parent, NPopulation* node, QTreeItem* after)
    : QMatchSetItem(parent, node, after)
{
    // Replaces the plain match set image that the base constructor has just set.
    SetImage(QDigeItem::GetImage());
}

int QDigeItem::GetImage()
{
    return GetNodeImage(WorkspaceImage::kSeriesDige, WorkspaceImage::kSeriesDigeMatched,
                        WorkspaceImage::kReferenceDige, WorkspaceImage::kDige,
                        WorkspaceImage::kDigeMatched);
}

// The base constructor has set the node's name, the match set type and the matching handler. Text,
// image and type are replaced here, and the handler is fetched again after SetType because the
// type has changed.
QMatchManagerItem::QMatchManagerItem(QMatchSetItem* rootItem, NPopulation* root)
    : QMatchSetItem(rootItem, root, nullptr)
{
    SetText(NStr("Match"));
    SetImage(WorkspaceImage::kMatchNode);
    SetType(kType);
    RefreshHandler(*this);
    rootItem->m_matchItem = this;
}

QMatchManagerItem::~QMatchManagerItem()
{
    // A torn-down tree may have destroyed the parent already.
    if (GetTreeCtrl() == nullptr || GetTreeCtrl()->IsDetached())
        return;
    // With the pointer cleared, GetChildContainer falls back to the root's own item instead of
    // returning a deleted one. The comparison keeps a newer "Match" item registered.
    if (auto* root = dynamic_cast<QMatchSetItem*>(GetParentItem());
        root != nullptr && root->m_matchItem == this)
        root->m_matchItem = nullptr;
}

int QMatchManagerItem::GetImage()
{
    return WorkspaceImage::kMatchNode;
}

void QMatchManagerItem::SetName(const NBaseString& name)
{
    // The root's own item shows the name; this one stays "Match".
    if (auto* root = dynamic_cast<QMatchSetItem*>(GetParentItem()))
        root->SetName(name);
}

// The inherited Rebuild must not run here: this item has the root's node, which has no parent, so
// it would put another "Match" item inside this one.
void QMatchManagerItem::Rebuild()
{
    (void)RemoveChildren();
    MakeChildItems(this);
}

// The inherited Refresh would replace the text "Match" with the node's name, so the call goes to
// the root's item.
void QMatchManagerItem::Refresh()
{
    if (auto* root = dynamic_cast<QMatchSetItem*>(GetParentItem()))
        root->Refresh();
}

QBaseGelItem::QBaseGelItem(QTreeItem* parent, const NFilePath& path, int kind, QTreeItem* after)
    : QPathItem(parent, path, kind, after)
{
    SetOwner(this);
}

QGelMatchSetItem::QGelMatchSetItem(QTreeItem* parent, NPopulationLeaf* leaf, int kind,
                                   QTreeItem* after)
    : QBaseGelItem(parent, leaf->GetImageID().GetPath(), kind, after), m_leaf(leaf)
{
    RefreshHandler(*this);
    m_leaf->GetView().SetItem(this);
    // A DIGE run sets its own image.
    if (kind != QDigeGelMatchSetItem::kType)
        SetImage(QGelMatchSetItem::GetImage());
}

// Clears the record only while it names this item, so a newer item of the same leaf stays
// findable.
QGelMatchSetItem::~QGelMatchSetItem()
{
    if (m_leaf->GetView().GetItem() == this)
        m_leaf->GetView().SetItem(nullptr);
}

// One missing file of the two, image or data, is enough.
bool QGelMatchSetItem::FilesMissing() const
{
    return !FileExists(m_leaf->GetImageID().GetPath()) ||
           !FileExists(m_leaf->GetDataID().GetPath());
}

void QGelMatchSetItem::UpdateImage()
{
    // The parent goes first: its own image depends on whether its node has matches, which may have
    // changed along with this run.
    if (QTreeItem* parent = GetParentItem())
        parent->UpdateImage();
    QTreeItem::UpdateImage();
    NotifyLinked();
}

void QGelMatchSetItem::RefreshImage()
{
    SetImage(GetImage());
}

// Missing files take priority over the match state, so a matched run whose data file is gone shows
// the missing image.
int QGelMatchSetItem::GetImage()
{
    return FilesMissing() ? GetMissingImage() : RunImage(*m_leaf);
}

NString QGelMatchSetItem::GetKindName()
{
    return NString(NStr("MS-Run"));
}


// A run has no view of its own: its set is opened instead. Below "Match" that is the root set,
// since both items share the node. Without a parent the result is false.
bool QGelMatchSetItem::OpenFile()
{
    QTreeItem* parent = GetParentItem();
    return parent != nullptr && parent->Open(false);
}

void QGelMatchSetItem::RefreshText()
{
    // Taken from the leaf again, because the path given to the constructor is stale once the leaf
    // has another image.
    SetPath(m_leaf->GetImageID().GetPath());
    ShowPathLabel();
    NotifyLinked();
}

void QGelMatchSetItem::OnManagerChanged(QTreeItem* /*item*/)
{
    UpdateImage();
    RefreshText();
}

void QGelMatchSetItem::Refresh()
{
    RefreshText();
    UpdateImage();
}

// Passing this class's kType makes the base constructor leave the image alone, so it is set once,
// here.
QDigeGelMatchSetItem::QDigeGelMatchSetItem(QTreeItem* parent, NPopulationLeaf* leaf,
                                           QTreeItem* after)
    : QGelMatchSetItem(parent, leaf, kType, after)
{
    SetImage(QDigeGelMatchSetItem::GetImage());
}

// Looks at detection but not at matches, and has no series case, unlike RunImage. Missing files
// still come first.
int QDigeGelMatchSetItem::GetImage()
{
    if (FilesMissing())
        return WorkspaceImage::kDigeRunMissing;
    const NPopulationLeaf& leaf = *GetLeaf();
    const bool detected = leaf.IsDetected();
    if (leaf.GetParent() != nullptr && leaf.GetParent()->GetReference() == &leaf)
        return detected ? WorkspaceImage::kReferenceRunMarked : WorkspaceImage::kReferenceRun;
    return detected ? WorkspaceImage::kRunDetected : WorkspaceImage::kRun;
}

NString QDigeGelMatchSetItem::GetKindName()
{
    return NString(NStr("DIGE MS-Runs"));
}
