/*
 * Hosts one grid of cells in a root pane, keeps its layout in step with the pane's size and
 * answers commands on its cells. The three arranging methods set the grid's cell size or its
 * columns and rows, choose whether it is anchored to the pane, and end in OnResized, which does
 * the scroll extent, the page and the layout. SetGrid must come first, as the arranging methods do
 * nothing without a grid. The pane owns the grid until RemoveChild takes it away.
 */
#include "reports/PaneWithGrid.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/ReportAssertion.h"
#include "reports/NBaseReport.h"
#include "ui/QMenuBar.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/WindowCommand.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int kCopyCommand = 39006;

// The window behind the parent's root pane, or null when there is no root pane or the window is
// not an NBaseReport; m_owner can therefore be null.
NBaseReport* ReportOf(NBaseView& parent)
{
    QRootPane* root = parent.GetRootPane();
    return root != nullptr ? dynamic_cast<NBaseReport*>(root->GetWindow()) : nullptr;
}

QBaseWindow& WindowOf(NBaseView& parent)
{
    QRootPane* root = parent.GetRootPane();
    QBaseWindow* window = root != nullptr ? root->GetWindow() : nullptr;
    if (window == nullptr)
        ReportAssertion("pWindow != NULL", "reports/PaneWithGrid.cpp", __DATE__, __LINE__);
    return *window;
}
} // namespace

const NRuntimeInfo PaneWithGrid::s_runtimeInfo("PaneWithGrid");

int PaneWithGrid::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* PaneWithGrid::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& PaneWithGrid::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

PaneWithGrid::PaneWithGrid(NBaseReport& report)
    : QRootPane(report, QResource(kPlaceholderId), false), m_owner(&report)
{
}

PaneWithGrid::PaneWithGrid(NBaseView& parent, const QPoint& origin, const QPoint& size)
    : QRootPane(WindowOf(parent), origin, size, false, false), m_owner(ReportOf(parent))
{
}

PaneWithGrid::~PaneWithGrid()
{
    // Both pointers are cleared before the grid's destructor runs, so a RemoveChild call made from
    // there finds no matching child and returns.
    m_gridLink = nullptr;
    delete std::exchange(m_grid, nullptr);
}

void PaneWithGrid::SetGrid(NGridPane* grid)
{
    m_grid = grid;
    // The same grid under its base type. The two pointers must change together: GetChildren and
    // RemoveChild go by the link, the rest by m_grid.
    m_gridLink = grid;
    if (grid == nullptr)
        return;
    grid->SetParent(this);
    grid->SetSelectionCallback(&NBaseReport::SynchronizeSheetSelectionCB, m_owner);
}

void PaneWithGrid::GetSelectedCells(NDynamicArray<int>& out, bool allWhenNone) const
{
    // Emptied before the grid test, so that a caller's old indices do not survive when there is no
    // grid.
    out.SetCount(0);
    if (m_grid == nullptr)
        return;
    m_grid->GetSelectedIndices(out);
    if (out.GetCount() == 0 && allWhenNone)
        for (int i = 0; i < m_grid->GetCount(); ++i)
            (void)out.Add(i);
}

void PaneWithGrid::FitCellsToContent()
{
    if (m_grid == nullptr)
        return;
    // With the anchor off, OnResized gives the grid the pane's rectangle only if the grid itself
    // reports one of the two cell-size modes asked there.
    m_gridAnchored = false;
    m_grid->SetCellSize(m_grid->GetPreferredCellSize(), 0);
    OnResized();
}

// The rows are rounded up: 7 cells in 3 columns give (7 - 1) / 3 + 1 = 3 rows. With no cells and n
// = 1 the sum is 0, which the maximum raises to 1. An n below 1 changes nothing.
void PaneWithGrid::SetColumns(int n)
{
    if (m_grid == nullptr || n < 1)
        return;
    // At least one row: a grid without cells keeps a fixed size instead of automatic rows.
    const int rows = std::max(1, (m_grid->GetCount() - 1) / n + 1);
    m_grid->SetRect(GetLocalBounds());
    m_grid->SetGridSize(n, rows);
    m_gridAnchored = true;
    OnResized();
}

void PaneWithGrid::SetSingleCell(bool anchored)
{
    if (m_grid == nullptr)
        return;
    m_grid->SetRect(GetLocalBounds());
    m_grid->SetGridSize(1, 1);
    m_gridAnchored = anchored;
    OnResized();
}

void PaneWithGrid::WarnEmpty()
{
    NString title;
    if (m_owner != nullptr)
        m_owner->GetTitle(title);
    ShowMessage(m_owner, NMessageKind::Information, title, NStr("No action can be performed"),
                NStr("The report is empty."), -1);
}

bool PaneWithGrid::DoCommand(QMessage& message)
{
    const int count = m_grid != nullptr ? m_grid->GetCount() : 0;
    // A missing grid counts as 0 cells too, so the code below can use m_grid without a null test.
    if (count == 0)
    {
        WarnEmpty();
        return true;
    }
    if (message.number == kCopyCommand)
    {
        // The cell to copy is the sole cell, else the shown one when a page holds one cell, else
        // the first listed selected cell that is not before the first shown. With cell 6 shown
        // first and cells 2 and 7 selected, 7 is copied; with 2 alone selected the message
        // appears.
        int index = -1;
        if (count == 1)
            index = 0;
        else if (m_grid->GetCellsPerPage() == 1)
            index = m_grid->GetFirstShown();
        else
        {
            NDynamicArray<int> selected;
            m_grid->GetSelectedIndices(selected);
            for (int i : selected)
                if (i >= m_grid->GetFirstShown())
                {
                    index = i;
                    break;
                }
        }
        if (index < 0)
        {
            ShowMessage(m_owner, NMessageKind::Information, NStr("Copy"),
                        NStr("Not possible to copy to clipboard"),
                        NStr("There is no selected cell."), -1);
            return true;
        }
        // The cell gets a message of its own. Its answer is ignored: the copy is recorded when
        // there is an owner, and the command counts as consumed.
        QMessage copy(kCopyCommand);
        (void)m_grid->GetCell(index)->HandleCommand(copy);
        if (m_owner != nullptr)
            WindowCommand::Record(*m_owner, kCopyCommand, NStr("Copy to clipboard"));
        return true;
    }
    // The grid acts, but the result stays false, so PlotReport::DoCommand goes on to offer the
    // command to its base class.
    if (message.number == kActOnSelectedCommand)
    {
        NDynamicArray<int> selected;
        m_grid->GetSelectedIndices(selected);
        m_grid->ActOnSelectedCells(selected);
    }
    return false;
}

void PaneWithGrid::UpdateCommand(QMenuBar& menuBar)
{
    if (m_grid != nullptr && m_grid->GetSelectedCount() > 0)
        menuBar.SetEnabled(kActOnSelectedCommand, true);
}

void PaneWithGrid::GetChildren(RBaseArray& children) const
{
    // The array is given the address of an NVisualObject pointer, which m_grid, an NGridPane
    // pointer, cannot supply; this is what m_gridLink is for.
    children.Init(m_gridLink != nullptr ? &m_gridLink : nullptr, m_gridLink != nullptr ? 1 : 0);
}

void PaneWithGrid::AddChild(NVisualObject* /*child*/) {}

void PaneWithGrid::RemoveChild(NVisualObject* child)
{
    // The grid is let go without being deleted; from here on the destructor no longer frees it,
    // and the caller has to see to it.
    if (child == nullptr || child != m_gridLink)
        return;
    m_grid = nullptr;
    m_gridLink = nullptr;
}

void PaneWithGrid::ScrollChild(NBaseView& child, const QPoint& offset)
{
    if (&child != m_grid)
    {
        QRootPane::ScrollChild(child, offset);
        return;
    }
    // The grid is not moved inside the pane; the offset is added to the pane's own scroll origin.
    ScrollTo(GetScrollOrigin() + offset);
}

void PaneWithGrid::Draw(QDrawContext& context, const QRect& rect)
{
    if (m_grid != nullptr && m_grid->GetCount() > 0)
        return;
    context.FillRectRGB(rect, GetBackgroundColor());
}

void PaneWithGrid::OnResized()
{
    if (m_grid == nullptr)
        return;
    // A cell is remembered, not a page number, because the new layout can change the cells per
    // page: cell 6 is on page 2 with 3 cells per page, but on page 1 with 4, counting from 0. It
    // must be read before the rectangle changes.
    int anchor = m_grid->GetFirstShown();
    if (m_grid->GetSelectedCount() > 0)
    {
        NDynamicArray<int> selected;
        m_grid->GetSelectedIndices(selected);
        if (selected.GetCount() > 0 && selected[0] > m_grid->GetLastShownIndex())
            anchor = selected[0];
    }
    const QRect bounds = GetLocalBounds();
    if (m_gridAnchored || m_grid->TakesCellSizeFromGrid() || m_grid->ArrangesFromCellSize())
        m_grid->SetRect(bounds);
    // Taken after SetRect, since the extent is the grid's size and would otherwise be the one from
    // before the resize.
    SetScrollExtent(m_grid->GetSize());
    (void)m_grid->GoToPage(m_grid->GetPageOf(anchor));
    m_grid->SetRootPane(this, bounds);
    m_grid->Layout();
}

void PaneWithGrid::NotifyHostFocus(bool focused)
{
    QRootPane::NotifyHostFocus(focused);
    if (m_grid != nullptr)
        m_grid->Invalidate();
}
