/*
 * Frames one content view inside a grid pane and turns the user's actions on it into requests to
 * that grid. OnMouseDown sorts a press into context menu, double click, selection or, on the
 * frame, a drag; DragCell and Drop both end in the grid's MoveCell. GetInnerRect separates frame
 * and interior for presses and copying, as DrawFrame does for painting. The grid is looked up
 * through the parent at each use, so a cell stores no grid pointer that could go stale.
 */
#include "view/NGridCell.h"

#include "ui/DragAndDrop.h"
#include "ui/PopUpMenu.h"
#include "ui/QMessage.h"
#include "view/DragMouseTask.h"
#include "view/NGridPane.h"
#include "view/QRootPane.h"
#include "view/NMouseEvent.h"
#include "view/QViewServices.h"

namespace
{
/// Colour-table numbers of the frame.
constexpr int kSelectedTopLeft = 35;
constexpr int kSelectedBottomRight = 36;
constexpr int kFocusedOuter = 0;
constexpr int kOuterTopLeft = 43;
constexpr int kOuterBottomRight = 1;
constexpr int kInnerTopLeft = 42;
constexpr int kInnerBottomRight = 43;

/// The cell of grid that holds view (or is it); null when none.
NGridCell* CellOfGridAt(NBaseView* view, const NGridPane& grid)
{
    // Climbs until a node is a direct child of this very grid. With nested grids, a view inside an
    // inner grid therefore resolves to the outer cell around that inner grid when the outer grid
    // asks.
    for (NVisualObject* node = view; node != nullptr; node = node->GetParent())
        if (node->GetParent() == &grid && grid.IndexOf(node) >= 0)
            return static_cast<NGridCell*>(node->RuntimeCast(NGridCell::s_runtimeInfo));
    return nullptr;
}

/// Whether every dragged item is a cell of grid.
bool AllCellsOf(const DragAndDrop::Objects& data, const NGridPane& grid)
{
    // IndexOf only compares addresses, so one object from elsewhere is enough to answer false. An
    // empty list also answers false.
    for (int i = 0; i < data.GetCount(); ++i)
        if (grid.IndexOf(static_cast<NVisualObject*>(data.GetAt(i).GetObject())) < 0)
            return false;
    return data.GetCount() > 0;
}
} // namespace

const NRuntimeInfo NGridCell::s_runtimeInfo("NGridCell");

int NGridCell::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NGridCell::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NGridCell::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NGridCell::NGridCell(int key, bool framed) : NView(nullptr), m_key(key), m_framed(framed) {}

NGridCell::~NGridCell()
{
    // The content leaves through RemoveChild while it is destroyed.
    delete m_content;
}

void NGridCell::SetContent(NView* view)
{
    m_content = view;
    m_contentLink = view;
    if (view == nullptr)
        return;
    // Both pointers are already set, so an AddChild call for this view returns at once; that is
    // why the content is placed here.
    view->SetParent(this);
    PlaceContent(m_framed);
}

void NGridCell::SetTexts(const NBaseString& title, const NBaseString& subtitle,
                         const NBaseString& tooltip, int value)
{
    m_title = title;
    m_subtitle = subtitle;
    m_tooltip = tooltip.GetLength() == 0 ? NString(title) : NString(tooltip);
    m_value = value;
    QueueRedraw(this);
}

void NGridCell::GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights)
{
    widths.SetAll(10);
    heights.SetAll(10);
}

void NGridCell::OnPlaced() {}

void* NGridCell::GetItem()
{
    return this;
}

bool NGridCell::IsEmpty() const
{
    return false;
}

bool NGridCell::CanDeleteWhenEmpty() const
{
    return true;
}

void NGridCell::PlaceContent(bool framed)
{
    // The flag is stored even without content, and SetContent and AddChild place a later content
    // by it.
    m_framed = framed;
    if (m_content != nullptr)
        m_content->MoveTo(framed ? QPoint(kFrameWidth, kFrameWidth) : QPoint(0, 0));
}

void NGridCell::GetChildren(RBaseArray& children) const
{
    children.Init(m_content != nullptr ? &m_contentLink : nullptr, m_content != nullptr ? 1 : 0);
}

void NGridCell::AddChild(NVisualObject* child)
{
    if (child != nullptr && child == m_contentLink)
        return;
    void* view = child != nullptr ? child->RuntimeCast(NView::s_runtimeInfo) : nullptr;
    if (view == nullptr)
        NRuntimeInfo::RaiseConversionError(NVisualObject::s_runtimeInfo, NView::s_runtimeInfo);
    m_content = static_cast<NView*>(view);
    m_contentLink = child;
    PlaceContent(m_framed);
}

void NGridCell::RemoveChild(NVisualObject* child)
{
    if (child == nullptr || child != m_contentLink)
        return;
    m_content = nullptr;
    m_contentLink = nullptr;
}

void NGridCell::OnStateChanged(int /*previousState*/)
{
    QueueRedraw(this);
}

void NGridCell::SetBackgroundColor(const QColor& color)
{
    if (m_content != nullptr)
        m_content->SetBackgroundColor(color);
}

void NGridCell::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    const QRect inner = DrawFrame(context);
    FillBackgroundExcept(context, inner, m_content);
}

void NGridCell::Redraw(QDrawContext& context)
{
    const NGridPane* grid = GetGrid();
    if (grid == nullptr)
        return;
    const int index = grid->IndexOf(this);
    if (index >= 0 && grid->GetPageOf(index) == grid->GetPageOf(grid->GetFirstShown()))
        (void)DrawFrame(context);
}

void NGridCell::UpdateContextMenu(PopUpMenu& menu)
{
    menu.EnableItem(kCopyCommand);
    NView::UpdateContextMenu(menu);
}

bool NGridCell::HandleCommand(QMessage& message)
{
    if (message.number != kCopyCommand)
        return NView::HandleCommand(message);
    // A failed copy leaves the clipboard as it was; the command is handled all the same.
    (void)CopyPaneArea(*this, GetInnerRect());
    return true;
}

bool NGridCell::OnMouseDown(const NMouseEvent& event)
{
    NGridPane* grid = GetGrid();
    const QPoint point = event.GetPositionIn(*this);
    if (event.button == NMouseEvent::kRight)
    {
        (void)ShowContextMenu(point);
        return true;
    }
    // The context menu above needs no grid; the remaining actions do, so without one the press is
    // taken and nothing happens.
    if (grid == nullptr)
        return true;
    if (event.doubleClick)
    {
        grid->OnCellDoubleClicked(this);
        return true;
    }
    // An unframed cell's inner rectangle is its whole area, so only a framed cell leaves a border
    // from which a drag can start.
    if (GetInnerRect().Contains(point))
    {
        NDynamicArray<NBaseView*> candidates;
        // A selectable cell stands for itself; otherwise the selectable views inside it are
        // collected. With none or several of them the press is ambiguous and the selection stays
        // as it is.
        if (IsSelectable())
            (void)candidates.Add(this);
        else
            CollectSelectableViews(true, 1, candidates);
        if (candidates.GetCount() == 1)
            (void)grid->SelectView(candidates[0], event.keys);
        return true;
    }
    if (grid->IndexOf(this) >= 0 && grid->IsDragEnabled() && event.keys == 0)
        DragCell(event);
    return true;
}

void NGridCell::DragCell(const NMouseEvent& /*event*/)
{
    NGridPane* grid = GetGrid();
    DragMouseTask task;
    NBaseView* over = task.Run(this, GetRootPane());
    // The task may run timers and repaints: the grid may have lost this cell meanwhile.
    const int from = grid->IndexOf(this);
    NGridCell* target = over != nullptr ? CellOfGridAt(over, *grid) : nullptr;
    // The moved cell takes the index its target had before the move. In A B C D, dropping B on D
    // gives A C D B, and dropping D on B gives A D B C.
    if (from < 0 || target == nullptr || target == this)
        return;
    (void)grid->MoveCell(from, grid->IndexOf(target), false);
}

NBaseView* NGridCell::GetDropTarget(const DragAndDrop::Objects& data, const QPoint& point)
{
    const NGridPane* grid = GetGrid();
    if (grid == nullptr || !AllCellsOf(data, *grid))
        return NView::GetDropTarget(data, point);
    const auto* source = static_cast<const NVisualObject*>(data.GetSource());
    // Answering null refuses the drop when this cell is an ancestor of a dragged cell or, below,
    // of the drag's source.
    for (int i = 0; i < data.GetCount(); ++i)
        if (IsAncestorOf(static_cast<NVisualObject*>(data.GetAt(i).GetObject())))
            return nullptr;
    if (source != nullptr && IsAncestorOf(source))
        return nullptr;
    return this;
}

void NGridCell::Drop(const DragAndDrop::Objects& data, const QPoint& /*point*/)
{
    NGridPane* grid = GetGrid();
    if (grid == nullptr)
        return;
    // Both indices are looked up again in each pass because the previous MoveCell shifted the
    // list. Dropping A and B on D in A B C D E first gives A C D B E, then C D A B E.
    for (int i = data.GetCount() - 1; i >= 0; --i)
    {
        const int from = grid->IndexOf(static_cast<NVisualObject*>(data.GetAt(i).GetObject()));
        const int to = grid->IndexOf(this);
        if (from >= 0 && to >= 0)
            (void)grid->MoveCell(from, to, false);
    }
}

QRect NGridCell::DrawFrame(QDrawContext& context)
{
    QRect rect = GetRectIn(this);
    if (!m_framed || rect.IsEmpty())
        return rect;
    // Selection takes precedence over focus. With the highlight switched off, a selected cell
    // falls through to the focus or ordinary lines.
    if (IsSelected() && m_highlightSelection)
    {
        Draw3DFrame(context, rect, kSelectedTopLeft, kSelectedBottomRight);
        rect.Inset(1, 1);
        Draw3DFrame(context, rect, kSelectedTopLeft, kSelectedBottomRight);
        rect.Inset(1, 1);
        return rect;
    }
    // The root pane is tested first, so the focus is asked for only while the cell has one.
    const bool focused = GetRootPane() != nullptr && FindFocusView() == this;
    if (focused)
        Draw3DFrame(context, rect, kFocusedOuter, kFocusedOuter);
    else
        Draw3DFrame(context, rect, kOuterTopLeft, kOuterBottomRight);
    rect.Inset(1, 1);
    Draw3DFrame(context, rect, kInnerTopLeft, kInnerBottomRight);
    rect.Inset(1, 1);
    return rect;
}

NGridPane* NGridCell::GetGrid() const
{
    NVisualObject* parent = GetParent();
    return parent != nullptr
               ? static_cast<NGridPane*>(parent->RuntimeCast(NGridPane::s_runtimeInfo))
               : nullptr;
}

QRect NGridCell::GetInnerRect() const
{
    QRect rect = GetRectIn(this);
    // kFrameWidth has to equal the two one-pixel insets of DrawFrame, or presses and copies would
    // use another interior than the painted one.
    if (m_framed)
        rect.Inset(kFrameWidth, kFrameWidth);
    return rect;
}
