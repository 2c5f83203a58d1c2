/*
 * Keeps an image stack in step with its inner grid: each pane sits in a cell of its own, the
 * grid's order decides what is shown, and m_panes remembers the order of addition. Panes enter
 * through AddPane and leave through RemovePane, which also runs when a pane is re-parented out of
 * its cell, so both orders lose it together. Paging and bringing panes into view rotate the grid
 * and leave m_panes alone, which lets RestoreOrder return to it. The drag methods turn a point
 * over a strip into a target cell and keep the highlighted name in agreement with it.
 */
#include "sheets/GelStackPane.h"

#include "display/GelPane.h"
#include "sheets/GelGridCell.h"
#include "sheets/Sheet.h"
#include "sheets/StackControlPane.h"
#include "ui/DragAndDrop.h"
#include "ui/QFont.h"
#include "view/NGridPane.h"

#include <algorithm>
#include <cstdlib>

namespace
{
int ClampLayoutCount(int count)
{
    // For example 250 becomes 100 and -7 becomes -1, while 0 stays 0, so columns times rows cannot
    // exceed 10,000.
    return std::clamp(count, GelStackPane::kMinLayoutCount, GelStackPane::kMaxLayoutCount);
}

/// The drag carries selected panes (codes 2 or 4, nothing else).
bool IsSelectedPanesDrag(const DragAndDrop::Objects& data)
{
    // The codes are compared whole, not tested as bits: 3, a fixed layout pane, contains the bit
    // of 2 and would pass a mask test. The accepted values are 2, 4 and their union 6.
    return data.GetKinds() == GelGridCell::kDragSelectedPanes ||
           data.GetKinds() == GelGridCell::kDragDigePanes ||
           data.GetKinds() == (GelGridCell::kDragSelectedPanes | GelGridCell::kDragDigePanes);
}
} // namespace

const NRuntimeInfo GelStackPane::s_runtimeInfo("GelStackPane");

int GelStackPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GelStackPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GelStackPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

GelStackPane::GelStackPane(Sheet* sheet, const NBaseString& name, std::uint32_t colour,
                           const QPoint& layout)
    : NGridCell(0, true), m_sheet(sheet), m_grid(new NGridPane(nullptr, nullptr))
{
    SetHighlightSelection(false);
    SetTexts(name, name, NString(), 0);
    SetColour(colour);
    m_grid->SetDragEnabled(true);
    m_grid->SetWrap(true);
    // From here the base cell owns the grid; m_grid and the entry in m_children only refer to it.
    SetContent(m_grid);
    m_pageStrip = std::make_unique<StackControlPane>(*this, true);
    m_nameStrip = std::make_unique<StackControlPane>(*this, false);
    (void)m_children.Add(m_grid);
    (void)m_children.Add(m_nameStrip.get());
    (void)m_children.Add(m_pageStrip.get());
    SetLayout(layout.x, layout.y);
}

GelStackPane::~GelStackPane()
{
    // The cells delete the panes still in them without asking this stack to remove them.
    m_panes.RemoveLast(m_panes.GetCount());
    // m_children holds plain pointers to the strips and GetChildren hands them out, so it is
    // emptied before they are deleted.
    m_children.RemoveLast(m_children.GetCount());
    m_pageStrip.reset();
    m_nameStrip.reset();
    // Runs while this object is still a GelStackPane with its grid alive, but the strips are gone
    // by now, so RemoveStack must not use them.
    if (m_sheet != nullptr)
        m_sheet->RemoveStack(*this);
}

int GelStackPane::GetPaneCount() const
{
    return m_grid->GetCount();
}

GelPane* GelStackPane::GetPaneAt(int index) const
{
    NGridCell* cell = m_grid->GetCell(index);
    // The cast is unchecked: the inner grid may hold nothing but GelGridCell objects.
    return cell != nullptr ? static_cast<GelGridCell*>(cell)->GetPane() : nullptr;
}

int GelStackPane::IndexOfPane(const GelPane* pane) const
{
    // A cell can be without a pane, so the null test keeps a null argument from matching such a
    // cell.
    for (int i = m_grid->GetCount() - 1; i >= 0; --i)
        if (pane != nullptr && GetPaneAt(i) == pane)
            return i;
    return -1;
}

int GelStackPane::GetPanes(NDynamicArray<GelPane*>& out) const
{
    out.RemoveLast(out.GetCount());
    // A cell without a pane gives a null entry, which keeps positions in out equal to grid
    // indices.
    for (int i = 0; i < m_grid->GetCount(); ++i)
        (void)out.Add(GetPaneAt(i));
    return out.GetCount();
}

int GelStackPane::AddPane(GelPane& pane)
{
    const int present = IndexOfPane(&pane);
    if (present >= 0)
        return present;
    // Entering the new clipping pane takes the pane out of a former stack.
    auto* cell = new GelGridCell(&pane);
    // Taken after the cell is made, as its construction may have removed the pane from another
    // stack, and before BringLastIntoPage, which can move the new cell. Callers that need the
    // current place must ask IndexOfPane.
    const int index = m_grid->GetCount();
    m_grid->AddCell(cell);
    // Must follow the construction of the cell: a former stack's RemovePane resets the pane's cell
    // to null on the way out, and an earlier assignment would be lost.
    pane.SetGridCell(cell);
    m_grid->BringLastIntoPage();
    pane.UpdateTitle();
    (void)m_panes.Add(&pane);
    return index;
}

int GelStackPane::AddPanes(const NDynamicArray<GelPane*>& panes)
{
    for (int i = 0; i < panes.GetCount(); ++i)
        (void)AddPane(*panes[i]);
    return panes.GetCount();
}

void GelStackPane::RemovePane(GelPane& pane)
{
    const int index = IndexOfPane(&pane);
    if (index < 0)
        return;
    // The pane has to be out before the cell is deleted, because a cell deletes the pane still
    // inside it. The cell's index is then looked up again from its pointer, since IndexOfPane can
    // no longer find it.
    auto* cell = static_cast<GelGridCell*>(m_grid->GetCell(index));
    (void)cell->TakePane();
    (void)m_grid->DeleteCell(m_grid->IndexOf(cell));
    pane.SetGridCell(nullptr);
    if (m_grid->GetCount() == 0)
        ChangeState(kClearSelected);
    // Also when the stack is now empty: the sheet must not keep a reference that left it.
    if (m_sheet != nullptr && m_sheet->GetReference() == &pane)
        m_sheet->ResetReference();
    // Going backwards keeps the indices still to be visited valid after a removal.
    for (int i = m_panes.GetCount() - 1; i >= 0; --i)
        if (m_panes[i] == &pane)
            m_panes.RemoveAt(i);
}

void GelStackPane::SelectAllPanes(bool selected)
{
    for (int i = m_grid->GetCount() - 1; i >= 0; --i)
        if (GelPane* pane = GetPaneAt(i))
            pane->SetSelected(selected);
}

void GelStackPane::RestoreOrder()
{
    // After step i the first i + 1 places are final, so a later pane is only ever moved forward.
    // With addition order A, B, C and grid C, A, B, step 0 moves A from 1 to 0 (A, C, B) and step
    // 1 moves B from 2 to 1 (A, B, C).
    for (int i = 0; i < m_panes.GetCount(); ++i)
    {
        const int from = IndexOfPane(m_panes[i]);
        if (from >= 0 && from != i)
            (void)m_grid->MoveCell(from, i, false);
    }
}

void GelStackPane::SetLayout(int columns, int rows)
{
    m_grid->SetGridSize(ClampLayoutCount(columns), ClampLayoutCount(rows));
    if (m_nameStrip != nullptr)
        m_nameStrip->Invalidate();
}

QPoint GelStackPane::GetLayout() const
{
    return m_grid->GetGridSize();
}

void GelStackPane::ShowScrollBars(bool on)
{
    for (int i = 0; i < m_grid->GetCount(); ++i)
        if (auto* cell = CheckedRuntimeCast<GelGridCell>(m_grid->GetCell(i)))
            cell->ShowScrollBars(on);
}

void GelStackPane::TransposeLayout()
{
    const QPoint layout = GetLayout();
    SetLayout(layout.y, layout.x);
}

void GelStackPane::TurnPage(bool forward)
{
    const int perPage = m_grid->GetColumns() * m_grid->GetRows();
    if (perPage <= 0 || perPage >= m_grid->GetCount())
        return;
    // Moving one cell with rotation carries all the others along. With 4 places per page and 10
    // panes, forward sends index 0 to 4, so panes 6 to 9 come first; back sends index 4 to 0, so
    // panes 4 to 7 do.
    if (forward)
        (void)m_grid->MoveCell(0, perPage, true);
    else
        (void)m_grid->MoveCell(perPage, 0, true);
}

void GelStackPane::SetSelected(bool selected)
{
    // The views are gathered before any state changes; while the stack is disabled the list stays
    // empty and only the stack itself changes.
    NDynamicArray<NBaseView*> panes;
    if (m_enabled)
        CollectSelectableViews(false, 0, panes);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        panes[i]->SetSelected(selected);
    NGridCell::SetSelected(selected);
}

void GelStackPane::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    m_grid->SetSelectionMode(enabled ? NGridPane::kSelectExtended : NGridPane::kSelectMultiple);
}

void GelStackPane::OnStateChanged(int previousState)
{
    NGridCell::OnStateChanged(previousState);
    // The exclusive or leaves the bits that differ, so changes of other state bits do not reach
    // the sheet.
    if (((previousState ^ GetState()) & kSelected) != 0 && m_sheet != nullptr)
        m_sheet->NotifySelectionChanged();
}

void GelStackPane::OnMoved(NBaseView* view)
{
    if (m_sheet != nullptr)
        m_sheet->OnMoved(view);
}

void GelStackPane::GetChildren(RBaseArray& children) const
{
    children.Init(m_children.GetItems(), m_children.GetCount());
}

void GelStackPane::OnStripHeightChanged()
{
    if (!m_layingOut)
        OnResized();
}

void GelStackPane::OnResized()
{
    // Sizing a strip can change its preferred height and call OnStripHeightChanged; the flag stops
    // that from starting a second layout inside this one.
    m_layingOut = true;
    QRect rect = GetRectIn(this);
    if (IsFramed())
        rect.Inset(kFrameWidth, kFrameWidth);
    // With top 0, bottom 99, a name height of 16 and a page height of 12, the name strip takes
    // rows 0 to 16, the page strip 87 to 99 and the grid 17 to 86.
    const int nameHeight = m_nameStrip->GetPreferredHeight();
    m_nameStrip->SetRect(QRect(rect.left, rect.top, rect.right, rect.top + nameHeight));
    rect.top += nameHeight + 1;
    // The page strip's names depend on its size: it lays them out at the height it has with
    // names first.
    const int fullHeight = StackControlPane::GetFont().GetLineHeight() + 2;
    m_pageStrip->SetRect(QRect(rect.left, rect.bottom - fullHeight + 1, rect.right, rect.bottom));
    m_pageStrip->LayoutNames();
    // Asked only after LayoutNames, because the names found there decide the height; the strip
    // then gets its final rectangle.
    const int pageHeight = m_pageStrip->GetPreferredHeight();
    m_pageStrip->SetRect(QRect(rect.left, rect.bottom - pageHeight, rect.right, rect.bottom));
    rect.bottom -= pageHeight + 1;
    m_grid->MoveTo(QPoint(rect.left, rect.top));
    // In a small stack the strips can use up the whole height; the grid then gets size zero
    // instead of a negative one.
    m_grid->SetSize(rect.IsEmpty() ? QPoint(0, 0) : rect.GetSize());
    m_layingOut = false;
}

bool GelStackPane::IsEmpty() const
{
    return m_grid->GetCount() == 0;
}

bool GelStackPane::IsSelectable() const
{
    return true;
}

StackControlPane* GelStackPane::GetNameStripOwner() const
{
    NGridPane* grid = GetGrid();
    if (grid == nullptr)
        return nullptr;
    // Shown: on the grid's shown page, whether or not the sheet itself is shown now.
    const NDynamicArray<NVisualObject*>& shown = grid->GetShownList();
    if (shown.IndexOf(const_cast<GelStackPane*>(this)) >= 0)
        return m_nameStrip.get();
    // A stack off the shown page has no visible strip of its own, so the shown stacks are searched
    // for one that lists its index.
    const int index = grid->IndexOf(this);
    for (int i = 0; i < shown.GetCount(); ++i)
    {
        auto* stack =
            static_cast<GelStackPane*>(shown[i]->RuntimeCast(GelStackPane::s_runtimeInfo));
        if (stack != nullptr && stack->m_nameStrip->FindName(index) >= 0)
            return stack->m_nameStrip.get();
    }
    return nullptr;
}

void GelStackPane::ClearDropHighlights()
{
    if (NGridPane* grid = GetGrid())
        for (int i = 0; i < grid->GetCount(); ++i)
            if (auto* stack = static_cast<GelStackPane*>(
                    grid->GetCell(i)->RuntimeCast(GelStackPane::s_runtimeInfo)))
                stack->m_nameStrip->SetHighlightedIndex(-1);
    m_pageStrip->SetHighlightedIndex(-1);
}

NBaseView* GelStackPane::GetDropTarget(const DragAndDrop::Objects& data, const QPoint& point)
{
    const int kinds = data.GetKinds();
    if (kinds == kDragFixedStack)
    {
        StackControlPane* strip = GetNameStripOwner();
        NGridPane* grid = GetGrid();
        if (strip == nullptr || grid == nullptr)
            return nullptr;
        const QRect stripRect = strip->GetRect();
        const QPoint local(point.x - stripRect.left, point.y - stripRect.top);
        const int named = strip->NameAt(local);
        const bool inGrid = m_grid->GetRect().Contains(point);
        // A hit on a name before the strip's first index is raised to that index: with first index
        // 3, name 1 gives 3. Without a name, a point in the inner grid or on the strip gives the
        // first index, and any other point gives -1.
        int candidate = named >= 0
                            ? std::max(named, strip->GetFirstIndex())
                            : (inGrid || stripRect.Contains(point) ? strip->GetFirstIndex() : -1);
        NGridCell* target = candidate >= 0 ? grid->GetCell(candidate) : nullptr;
        if (target != nullptr && target == data.GetSource())
            target = nullptr;
        // Keeps highlight and answer alike: the dragged stack itself, or an index without a cell,
        // clears the highlight.
        if (target == nullptr)
            candidate = -1;
        // Other strips drop a highlight they show.
        for (int i = 0; i < grid->GetCount(); ++i)
            if (auto* stack = static_cast<GelStackPane*>(
                    grid->GetCell(i)->RuntimeCast(GelStackPane::s_runtimeInfo));
                stack != nullptr && stack->m_nameStrip.get() != strip)
                stack->m_nameStrip->SetHighlightedIndex(-1);
        strip->SetHighlightedIndex(candidate);
        return target;
    }
    if (kinds == GelGridCell::kDragFixedLayoutPane ||
        kinds == GelGridCell::kDragDigeFixedLayoutPane ||
        kinds == (GelGridCell::kDragFixedLayoutPane | GelGridCell::kDragDigeFixedLayoutPane))
    {
        const QRect stripRect = m_pageStrip->GetRect();
        const int named =
            m_pageStrip->NameAt(QPoint(point.x - stripRect.left, point.y - stripRect.top));
        NGridCell* cell = named >= m_pageStrip->GetFirstIndex() ? m_grid->GetCell(named) : nullptr;
        const auto* source = static_cast<const NVisualObject*>(data.GetSource());
        if (cell != nullptr && source != nullptr && (cell == source || cell->IsAncestorOf(source)))
            cell = nullptr;
        m_pageStrip->SetHighlightedIndex(cell != nullptr ? named : -1);
        // Without a usable name the drag goes on to the test below, where its codes fail and the
        // base rule decides.
        if (cell != nullptr)
            return cell;
    }
    if (!IsSelectedPanesDrag(data) || !AllDraggedPanesIn(data, *this))
        return NGridCell::GetDropTarget(data, point);
    const auto* source = static_cast<const NVisualObject*>(data.GetSource());
    return source != nullptr && IsAncestorOf(source) ? nullptr : this;
}

void GelStackPane::Drop(const DragAndDrop::Objects& data, const QPoint& point)
{
    if (!IsSelectedPanesDrag(data))
    {
        NGridCell::Drop(data, point);
        return;
    }
    // Each pane is rotated to index 0 in turn, so the first one of the payload, handled last, ends
    // up there.
    for (int i = data.GetCount() - 1; i >= 0; --i)
    {
        GelPane* pane = DraggedPaneOrNull(data.GetAt(i).GetObject());
        if (pane == nullptr)
            continue;
        // A new pane is placed on the shown page: its index is not the one it was appended at.
        (void)AddPane(*pane);
        (void)m_grid->MoveCell(IndexOfPane(pane), 0, true);
    }
}

void RotateToShowOne(NGridPane& grid, const NDynamicArray<int>& indices)
{
    // kFarAway stands for no candidate yet; if it survives the loop, nothing is moved.
    int shift = NGridPane::kFarAway;
    for (int i = indices.GetCount() - 1; i >= 0; --i)
    {
        if (indices[i] < 0)
            continue;
        const int distance = grid.GetDistanceToShown(indices[i]);
        // The strict comparison, run from the end, lets the later index win a tie. Distances -3
        // and 2 give shift 2 and move cell 0 to 2; -3 alone moves cell 3 to 0. A distance of 0
        // wins over the rest and leaves the grid as it is.
        if (std::abs(distance) < std::abs(shift))
            shift = distance;
    }
    if (shift < 0)
        (void)grid.MoveCell(-shift, 0, true);
    else if (shift > 0 && shift != NGridPane::kFarAway)
        (void)grid.MoveCell(0, shift, true);
}

void ShowPanesInStacks(const NDynamicArray<GelPane*>& panes)
{
    NDynamicArray<GelStackPane*> stacks;
    for (int i = 0; i < panes.GetCount(); ++i)
    {
        // A pane without a cell, or whose cell is in no stack, is passed over.
        GelGridCell* cell = panes[i]->GetGridCell();
        GelStackPane* stack = cell != nullptr ? cell->GetStackPane() : nullptr;
        if (stack != nullptr && stacks.IndexOf(stack) < 0)
            (void)stacks.Add(stack);
    }
    for (int s = 0; s < stacks.GetCount(); ++s)
    {
        NDynamicArray<int> indices;
        // Panes of other stacks give -1 here, which RotateToShowOne skips.
        for (int i = 0; i < panes.GetCount(); ++i)
            (void)indices.Add(stacks[s]->IndexOfPane(panes[i]));
        RotateToShowOne(stacks[s]->GetInnerGrid(), indices);
    }
    ShowStacksInSheets(stacks);
}
