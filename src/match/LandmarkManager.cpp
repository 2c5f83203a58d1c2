/*
 * Keeps the landmarks of a match set as rows with one anchor per MS-Run column, where an anchor is
 * absent, placed or predicted. Changes end in SetModified, which schedules UpdateAll; that drops
 * rows with fewer than two placed anchors, renumbers the rest and predicts missing positions
 * through warps between the reference MS-Runs of the tree. One manager per root is shared by
 * counted references and found through the root's data. The current row may lie outside the list,
 * which a negative index marks, and then the manager deletes it separately.
 */
#include "match/LandmarkManager.h"

#include "base/NStr.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "display/GelPane.h"
#include "match/LandmarkTransfers.h"
#include "match/Warp1D.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/GelImage.h"
#include "msrun/GlobalID.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/ShowProgress.h"

#include <algorithm>

namespace
{
// Half the side, in view pixels, of the square redrawn around an anchor: a centre of (100, 50)
// gives the corners (85, 35) and (115, 65).
constexpr int kBoxHalf = 15;

// User-interface thread only.
LandmarkManager::LabelHooks s_labelHooks;

std::vector<NPopulationLeaf*> LeavesOf(NPopulation* node)
{
    std::vector<NPopulationLeaf*> leaves;
    if (node != nullptr)
        node->CollectAllLeaves(leaves, false);
    return leaves;
}

NPopulation* RootOf(NPopulation* node)
{
    while (node != nullptr && node->GetParent() != nullptr)
        node = node->GetParent();
    return node;
}
} // namespace

// Each anchor points back to its row, and UnlinkAnnotation works out the column from the anchor's
// place in the vector, so neither the row nor its anchors may be moved elsewhere.
LandmarkManager::Row::Row(LandmarkManager& manager, int anchorCount) : manager(&manager)
{
    // A negative count would turn into a huge size without the max; the loop then adds nothing.
    anchors.reserve(std::size_t(std::max(anchorCount, 0)));
    for (int i = 0; i < anchorCount; ++i)
        anchors.emplace_back(this);
}

// Needs a live manager that still has its columns, because unlinking a label asks it for the
// anchor's MS-Run.
LandmarkManager::Row::~Row()
{
    for (auto it = anchors.rbegin(); it != anchors.rend(); ++it)
        UnlinkAnnotation(*it);
}

// Gives -1 for an anchor without a label and also while no hooks are installed.
int LandmarkManager::AnnotationIdOf(const LandmarkAnchor& anchor)
{
    if (anchor.annotation == nullptr || s_labelHooks.idOf == nullptr)
        return -1;
    return s_labelHooks.idOf(anchor.annotation);
}

void LandmarkManager::UnlinkAnnotation(LandmarkAnchor& anchor)
{
    if (Annotation* annotation = anchor.annotation)
    {
        // Unlinked first: the label's going finds no anchor.
        anchor.annotation = nullptr;
        const Row* row = anchor.row;
        // The anchor does not store its column, so it is taken from its distance to the first
        // anchor of the row.
        const auto column = row != nullptr ? &anchor - row->anchors.data() : -1;
        Gel* gel = column >= 0 && column < std::ptrdiff_t(row->anchors.size())
                       ? row->manager->GetGel(int(column))
                       : nullptr;
        // The hook has to accept a null gel, which it gets when the anchor has no row or its
        // MS-Run is not open.
        if (s_labelHooks.unlink != nullptr)
            s_labelHooks.unlink(gel, annotation);
    }
}

// Runs the label hook even when the number stays the same; UpdateAll relies on this to refresh the
// labels of all rows.
void LandmarkManager::Row::SetIndex(int i)
{
    index = i;
    if (s_labelHooks.label != nullptr)
        s_labelHooks.label(*this);
}

// The hooks are shared by all managers. The previous set is returned so that a caller can put it
// back.
LandmarkManager::LabelHooks LandmarkManager::InstallLabelHooks(const LabelHooks& hooks)
{
    const LabelHooks previous = s_labelHooks;
    s_labelHooks = hooks;
    return previous;
}

int LandmarkManager::Row::CountPlaced() const
{
    return int(std::count_if(anchors.begin(), anchors.end(),
                             [](const LandmarkAnchor& anchor) { return anchor.state == Placed; }));
}

// Predicts one anchor of this row straight away, without waiting for UpdateAll. It needs a placed
// anchor at from and leaves a placed one at to alone.
void LandmarkManager::Row::PredictAnchor(LandmarkManager& owner, NPopulation* from, NPopulation* to)
{
    const int a = owner.FindGelOfNode(from);
    const int b = owner.FindGelOfNode(to);
    if (a == b || a < 0 || b < 0)
        return;
    if (anchors[std::size_t(a)].state != Placed || anchors[std::size_t(b)].state == Placed)
        return;
    // Set before the warp is tried, so the anchor stays marked even when no warp can be computed.
    anchors[std::size_t(b)].shown = true;
    if (const std::unique_ptr<Warp1D> warp = owner.ComputeWarp(a, b))
        owner.PredictInto(*this, a, b, *warp);
}

LandmarkManager::LandmarkManager(NPopulation* node) : m_node(node)
{
    m_lastUpdate.SetNow();
}

LandmarkManager::~LandmarkManager()
{
    // Removes the root's pointer to this object, which Get and FromGel would otherwise go on
    // handing out. The comparison leaves another manager registered there untouched.
    if (m_node != nullptr)
        if (NPopulation::RootData* data = m_node->GetRootData();
            data != nullptr && data->landmarkManager == this)
            data->landmarkManager = nullptr;
    // Comes first because ClearRows deals only with listed rows; a current row outside the list is
    // deleted here. The columns go after the rows, since a dying row looks up its MS-Runs through
    // them.
    ReleaseCurrentRow();
    ClearRows();
    m_gels.clear();
    // Cancels a pending UpdateAll, which would run on the deleted object.
    QDelayedCallbackManager::Get().RemoveAll(this);
}

// Creates the manager on first use and adds a reference on each call, so every successful Get
// needs one Release. For a node below the root that has no root data it returns null.
LandmarkManager* LandmarkManager::Get(NPopulation* node)
{
    if (node == nullptr)
        return nullptr;
    if (node->GetRootData() == nullptr)
    {
        if (node->GetParent() != nullptr)
            return nullptr; // only a root holds the tree's data
        node->CreateRootData();
    }
    NPopulation::RootData& data = *node->GetRootData();
    auto* manager = static_cast<LandmarkManager*>(data.landmarkManager);
    if (manager == nullptr)
    {
        manager = new LandmarkManager(node);
        // Registered before UpdateAll runs, so FromGel already finds this manager while the warps
        // are computed.
        data.landmarkManager = manager;
        manager->RebuildGelList();
        (void)manager->UpdateAll(true);
    }
    ++manager->m_referenceCount;
    return manager;
}

// The last release deletes the manager, whose destructor clears the root's pointer; the next Get
// then builds a new one.
void LandmarkManager::Release(LandmarkManager* manager)
{
    if (manager == nullptr || --manager->m_referenceCount > 0)
        return;
    delete manager;
}

void LandmarkManager::InstallLoaderHolders()
{
    // The pair must stay matched: the first function takes a reference and the second gives it
    // back. The downcast holds because the models handed out here come from Get.
    LandmarkModel::InstallHolders([](NPopulation* root) -> LandmarkModel* { return Get(root); },
                                  [](LandmarkModel* model)
                                  { Release(static_cast<LandmarkManager*>(model)); });
    LandmarkModel::InstallMover(&::MoveLandmarks);
}

// Neither creates a manager nor takes a reference, so the pointer is good only while someone else
// holds one.
LandmarkManager* LandmarkManager::FromGel(const Gel& gel)
{
    NPopulationLeaf* leaf = gel.GetLeaf();
    if (leaf == nullptr || leaf->GetParent() == nullptr)
        return nullptr;
    NPopulation::RootData* data = RootOf(leaf)->GetRootData();
    return data != nullptr ? static_cast<LandmarkManager*>(data->landmarkManager) : nullptr;
}

LandmarkManager* LandmarkManager::FromSheet(Sheet* sheet)
{
    NPopulation* node = sheet != nullptr ? sheet->GetPopulation() : nullptr;
    // Only a sheet that shows the root of a tree has a manager; one of a subgroup gets null.
    if (node == nullptr || node->GetParent() != nullptr)
        return nullptr;
    NPopulation::RootData* data = node->GetRootData();
    return data != nullptr ? static_cast<LandmarkManager*>(data->landmarkManager) : nullptr;
}

int LandmarkManager::FindGel(const Gel& gel) const
{
    const std::int32_t entry = gel.GetId().GetEntry();
    // Entry 0 stands for no file here, so it must not match a column that has none either.
    if (entry == 0)
        return -1;
    for (std::size_t i = 0; i < m_gels.size(); ++i)
        if (m_gels[i]->GetEntry() == entry)
            return int(i);
    return -1;
}

// A group stands for the MS-Run of its reference leaf, so a group and that leaf give the same
// column. Without an open MS-Run the answer is -1, which makes the prediction methods skip the
// node.
int LandmarkManager::FindGelOfNode(NPopulation* node) const
{
    if (node == nullptr)
        return -1;
    NPopulationLeaf* leaf = node->GetReferenceLeaf();
    Gel* gel = leaf != nullptr ? leaf->GetOpenGel() : nullptr;
    return gel != nullptr ? FindGel(*gel) : -1;
}

int LandmarkManager::FindGelByIdentifier(const GlobalID& identifier) const
{
    for (std::size_t i = 0; i < m_gels.size(); ++i)
        if (m_gels[i]->GetEntry() != 0 && m_gels[i]->GetIdentifier() == identifier)
            return int(i);
    return -1;
}

int LandmarkManager::FindGelByFileID(const FileID& id) const
{
    for (std::size_t i = 0; i < m_gels.size(); ++i)
        if (m_gels[i]->GetEntry() == id.GetEntry())
            return int(i);
    return -1;
}

// Columns hold only identifiers, so the MS-Run is searched among the leaves on each call and is
// null while it is closed. For many columns GetGels is cheaper, as it collects the leaves once.
Gel* LandmarkManager::GetGel(int column) const
{
    if (column < 0 || column >= GetGelCount())
        return nullptr;
    const GelID& id = *m_gels[std::size_t(column)];
    if (m_node == nullptr || id.GetEntry() == 0)
        return nullptr;
    for (NPopulationLeaf* leaf : LeavesOf(m_node))
        if (leaf->GetDataID().GetEntry() == id.GetEntry())
            return leaf->GetOpenGel();
    return nullptr;
}

std::vector<Gel*> LandmarkManager::GetGels() const
{
    // Starts with a null for each column, so positions in the result remain column numbers when
    // some MS-Runs are not open.
    std::vector<Gel*> gels(m_gels.size(), nullptr);
    if (m_node == nullptr)
        return gels;
    const std::vector<NPopulationLeaf*> leaves = LeavesOf(m_node);
    for (std::size_t c = 0; c < m_gels.size(); ++c)
    {
        const auto entry = m_gels[c]->GetEntry();
        if (entry == 0)
            continue;
        const auto leaf = std::find_if(leaves.begin(), leaves.end(), [entry](const NPopulationLeaf* l)
                                       { return l->GetDataID().GetEntry() == entry; });
        if (leaf != leaves.end())
            gels[c] = (*leaf)->GetOpenGel();
    }
    return gels;
}

// Copies the positions whatever the state of the anchors; the caller has to check that both
// columns exist and both anchors are set.
void LandmarkManager::GetPointPair(const Row& row, int a, int b, int& xa, int& ya, int& xb,
                                   int& yb) const
{
    const LandmarkAnchor& first = row.anchors[std::size_t(a)];
    const LandmarkAnchor& second = row.anchors[std::size_t(b)];
    xa = first.x;
    ya = first.y;
    xb = second.x;
    yb = second.y;
}

void LandmarkManager::GetAnchorPairs(int a, int b, int mode, std::vector<Anchor>& out) const
{
    out.clear();
    out.reserve(m_rows.size());
    // Both bits of 5 must be set: modes 5 and 7 accept predicted sources, modes 1 and 4 only
    // placed ones. The second anchor must be placed in every mode.
    const bool anySource = (mode & 5) == 5;
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
    {
        const LandmarkAnchor& first = (*it)->anchors[std::size_t(a)];
        const LandmarkAnchor& second = (*it)->anchors[std::size_t(b)];
        const bool source = anySource ? first.state != None : first.state == Placed;
        if (source && second.state == Placed)
            out.push_back({float(first.x), float(first.y), float(second.x), float(second.y), 1.0f});
    }
}

void LandmarkManager::ClearRows()
{
    for (const auto& row : m_rows)
        if (row.get() == m_currentRow)
            m_currentRow = nullptr;
    // Out of the list first: a dying row's labels look rows up in it.
    std::vector<std::unique_ptr<Row>> gone;
    gone.swap(m_rows);
}

// Anchors are stored by column number, so the rows cannot outlast the old column list.
// SyncWithMatchSet takes them out beforehand to save them.
void LandmarkManager::RebuildGelList()
{
    ClearRows();
    m_gels.clear();
    for (NPopulationLeaf* leaf : LeavesOf(m_node))
    {
        // The identifier is a copy, so the column list still describes the old tree after leaves
        // change, which is what SyncWithMatchSet compares against.
        auto id = std::make_unique<GelID>();
        const GelID& source = leaf->GetDataID();
        id->SetEntry(source.GetEntry());
        id->SetFlag(0, source.GetFlag(0));
        id->SetFlag(1, source.GetFlag(1));
        m_gels.push_back(std::move(id));
    }
}

// Carries the landmarks over when leaves were added, removed or reordered. With the same entries
// in the same order it returns without marking anything as modified.
void LandmarkManager::SyncWithMatchSet()
{
    const std::vector<NPopulationLeaf*> leaves = LeavesOf(m_node);
    if (leaves.size() == m_gels.size() &&
        std::equal(leaves.begin(), leaves.end(), m_gels.begin(),
                   [](const NPopulationLeaf* leaf, const std::unique_ptr<GelID>& id)
                   { return leaf->GetDataID().GetEntry() == id->GetEntry(); }))
        return;
    std::vector<std::int32_t> oldEntries;
    for (const auto& id : m_gels)
        oldEntries.push_back(id->GetEntry());
    // Taken out before RebuildGelList, which would destroy them through ClearRows. They stay alive
    // to the end of the method, so the current row can still be read below.
    std::vector<std::unique_ptr<Row>> oldRows = std::move(m_rows);
    m_rows.clear();
    RebuildGelList();

    // For each new column its old number: old entries 4, 7, 9 and new entries 7, 9, 12 give 1, 2,
    // -1. If an entry occurs twice among the old ones, the last counts.
    std::vector<int> oldColumn(m_gels.size(), -1);
    for (std::size_t c = 0; c < m_gels.size(); ++c)
        for (std::size_t o = oldEntries.size(); o-- > 0;)
            if (oldEntries[o] == m_gels[c]->GetEntry())
            {
                oldColumn[c] = int(o);
                break;
            }
    for (const auto& old : oldRows)
    {
        auto row = std::make_unique<Row>(*this, GetGelCount());
        for (std::size_t c = 0; c < m_gels.size(); ++c)
        {
            if (oldColumn[c] < 0)
                continue;
            const LandmarkAnchor& source = old->anchors[std::size_t(oldColumn[c])];
            // Predictions are not carried over, because the update scheduled at the end computes
            // them anew for the new tree.
            if (source.state != Placed)
                continue;
            LandmarkAnchor& anchor = row->anchors[c];
            anchor.x = source.x;
            anchor.y = source.y;
            anchor.state = source.state;
            anchor.spotId = source.spotId;
        }
        // Losing columns can leave a row with fewer than two placed anchors, which UpdateAll would
        // drop anyway.
        if (row->CountPlaced() > 1)
            AppendRow(std::move(row));
    }
    // A listed current row belongs to oldRows and is freed with them; only one outside the list is
    // deleted here.
    if (m_currentRow != nullptr && m_currentRow->index < 0)
        delete m_currentRow;
    m_currentRow = nullptr;
    SetModified();
}

void LandmarkManager::AppendRow(std::unique_ptr<Row> row)
{
    // Set directly, so the label hook does not run yet; UpdateAll calls SetIndex later. An index
    // of 0 or more marks the row as owned by the list.
    row->index = int(m_rows.size());
    m_rows.push_back(std::move(row));
}

void LandmarkManager::SetModified()
{
    // Without this flag the scheduled UpdateAll would return at once. UpdateAll clears it again
    // but leaves m_modified set.
    m_needsUpdate = true;
    m_modified = true;
    QDelayedCallbackManager::Get().Schedule(0.0, &LandmarkManager::OnScheduledUpdate, this);
}

void LandmarkManager::OnScheduledUpdate(void* data)
{
    (void)static_cast<LandmarkManager*>(data)->UpdateAll(true);
}

bool LandmarkManager::UpdateAll(bool withProgress)
{
    if (!m_needsUpdate)
        return true;
    // This run covers whatever a pending call was scheduled for.
    QDelayedCallbackManager::Get().Remove(&LandmarkManager::OnScheduledUpdate, this);
    std::unique_ptr<ShowProgress> progress;
    if (withProgress)
        progress = std::make_unique<ShowProgress>(
            NStr("Update Landmarks"), NStr("Updating all landmarks. Please wait..."), 4, false, 0.1,
            false, false, -1, ShowProgress::kStatusBar);
    // Marks the old positions for redrawing before rows vanish and predictions move; the second
    // call near the end does the same for the new ones.
    InvalidateAll();
    // Runs from the end, so that erasing a row does not shift those still to be checked.
    for (std::size_t i = m_rows.size(); i-- > 0;)
        if (m_rows[i]->CountPlaced() < 2)
        {
            if (m_rows[i].get() == m_currentRow)
                m_currentRow = nullptr;
            // Destroyed once out of the list: its labels look rows up in it.
            const std::unique_ptr<Row> gone = std::move(m_rows[i]);
            m_rows.erase(m_rows.begin() + std::ptrdiff_t(i));
        }
    if (progress)
        progress->Step();
    // Follows the removal, so the numbers have no gaps: if row 1 of 0, 1, 2 is dropped, the former
    // row 2 becomes 1.
    for (std::size_t i = m_rows.size(); i-- > 0;)
        m_rows[i]->SetIndex(int(i));
    if (progress)
        progress->Step();

    std::vector<NPopulation*> nodes;
    if (m_node != nullptr)
        nodes.push_back(m_node);
    // The list grows while it is walked and ends up with every parent before its children, an
    // order both passes below depend on.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (NPopulation* child : nodes[i]->GetChildren())
            nodes.push_back(child);
    // From the lowest nodes up, each child fills gaps in its parent's reference. Mode 1 admits
    // only placed anchors as sources, so no prediction rests on another here.
    for (std::size_t i = nodes.size(); i-- > 0;)
        for (NPopulation* child : nodes[i]->GetChildren())
            PropagateAnchors(child, nodes[i]->GetReference(), 1);
    if (progress)
        progress->Step();
    // From the root down, the reference fills gaps in the children. Mode 5 also admits predicted
    // sources, so a position predicted for a group's reference can be passed on to the MS-Runs
    // below it.
    for (NPopulation* node : nodes)
        for (NPopulation* child : node->GetChildren())
            PropagateAnchors(node->GetReference(), child, 5);
    if (progress)
        progress->Step();

    InvalidateAll();
    m_lastUpdate.SetNow();
    // Cleared before the listeners run, so a change that one of them makes sets the flag again and
    // is not lost.
    m_needsUpdate = false;
    m_notifier.Notify();
    return true;
}

// Returns null when either MS-Run is not open or when their landmarks do not yield a warp; callers
// then predict nothing.
std::unique_ptr<Warp1D> LandmarkManager::ComputeWarp(int a, int b) const
{
    Gel* first = GetGel(a);
    Gel* second = GetGel(b);
    if (first == nullptr || second == nullptr)
        return nullptr;
    std::unique_ptr<Warp1D> warp(CreateWarp1D());
    if (!ComputeWarp1DFromLandmarks(first, second, warp.get(), nullptr, false, nullptr))
        return nullptr;
    return warp;
}

// Overwrites the target without looking at its state, so callers must have made sure that it is
// not placed. When the warp gives no position, the target stays as it was.
void LandmarkManager::PredictInto(Row& row, int a, int b, const Warp1D& warp) const
{
    const LandmarkAnchor& source = row.anchors[std::size_t(a)];
    LandmarkAnchor& target = row.anchors[std::size_t(b)];
    QPoint mapped;
    warp.Map(QPoint(source.x, source.y), mapped);
    // A position outside the warp's domain has no prediction (not one on the image edge).
    if (mapped.x == kNoPosition || mapped.y == kNoPosition)
        return;
    Gel* gel = GetGel(b);
    const GelImageInfo* info = gel != nullptr ? gel->GetImageSize() : nullptr;
    // Keeps the prediction on the image: at a width of 2000, x = 2003 becomes 1999 and x = -4
    // becomes 0. It must follow the test above, as clamping would turn a missing position into an
    // edge pixel. Without an image size the position is taken unclamped.
    if (info != nullptr && info->width > 0 && info->height > 0)
    {
        mapped.x = std::clamp(mapped.x, 0, info->width - 1);
        mapped.y = std::clamp(mapped.y, 0, info->height - 1);
    }
    target.state = Predicted;
    target.x = mapped.x;
    target.y = mapped.y;
}

// Collects the rows that need a prediction first, so that no warp is computed when there are none,
// and a single warp serves all of them.
void LandmarkManager::PropagateAnchors(NPopulation* from, NPopulation* to, int mode)
{
    const int a = FindGelOfNode(from);
    const int b = FindGelOfNode(to);
    // Equal columns are normal here: a child that is its parent's reference leads to the same
    // MS-Run.
    if (a == b || a < 0 || b < 0 || m_rows.empty())
        return;
    const bool anySource = (mode & 5) == 5;
    std::vector<Row*> collected;
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
    {
        const LandmarkAnchor& source = (*it)->anchors[std::size_t(a)];
        const LandmarkAnchor& target = (*it)->anchors[std::size_t(b)];
        if (target.state != Placed && (anySource ? source.state != None : source.state == Placed))
            collected.push_back(it->get());
    }
    if (collected.empty())
        return;
    const std::unique_ptr<Warp1D> warp = ComputeWarp(a, b);
    if (!warp)
        return;
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        PredictInto(**it, a, b, *warp);
}

// InvalidateRow does nothing while landmarks are hidden. Hiding therefore redraws before the flag
// is cleared, and showing redraws after it is set.
void LandmarkManager::SetVisible(bool show)
{
    if (show == m_visible)
        return;
    if (!show)
    {
        InvalidateAll();
        m_visible = false;
        return;
    }
    m_visible = true;
    InvalidateAll();
}

// A negative column means all of them: with 4 anchors, -1 runs from 3 down to 0, while column 2
// covers just 2. Only panes of the current sheet are reached, and a null row is accepted.
void LandmarkManager::InvalidateRow(const Row* row, int column)
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr || row == nullptr || !m_visible)
        return;
    const int first = column < 0 ? int(row->anchors.size()) - 1 : column;
    const int last = column < 0 ? 0 : column;
    for (int c = first; c >= last; --c)
    {
        const LandmarkAnchor& anchor = row->anchors[std::size_t(c)];
        Gel* gel = anchor.state != None ? GetGel(c) : nullptr;
        if (gel == nullptr)
            continue;
        NDynamicArray<GelPane*> panes;
        sheet->FindPanesOfGel(*gel, panes);
        for (GelPane* pane : panes)
        {
            const QPoint center = pane->ModelToViewPoint(QPoint(anchor.x, anchor.y));
            pane->InvalidateRect(QRect(center.x - kBoxHalf, center.y - kBoxHalf,
                                       center.x + kBoxHalf, center.y + kBoxHalf),
                                 true);
        }
    }
}

void LandmarkManager::InvalidateAll()
{
    // The current row may be outside the list, so it is handled on its own; if it is listed, it is
    // simply invalidated twice.
    InvalidateRow(m_currentRow, -1);
    for (const auto& row : m_rows)
        InvalidateRow(row.get(), -1);
}

// Must run before another row becomes current, since nothing else frees one outside the list. The
// redraw comes first because it reads the anchors that may be deleted just after.
void LandmarkManager::ReleaseCurrentRow()
{
    if (m_currentRow == nullptr)
        return;
    InvalidateRow(m_currentRow, -1);
    if (m_currentRow->index >= 0)
        for (LandmarkAnchor& anchor : m_currentRow->anchors)
            anchor.shown = false;
    else
        delete m_currentRow;
    m_currentRow = nullptr;
}
