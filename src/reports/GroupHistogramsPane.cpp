/*
 * Shows group histograms in two settings: a report pane with one grid cell per analysis row, and a
 * small view with which a table draws the histogram of a single row. In the report pane, SetData
 * hands the value set to the grid and builds cells that point into it, so cells and values are
 * replaced together; SelectRows later finds those cells by key. Draw paints the background and,
 * when there are no rows, the text that GetEmptyText builds from the value set. The one-cell view
 * reuses one grid and one cell, and SetValues swaps the values behind them.
 */
#include "reports/GroupHistogramsPane.h"

#include "base/QBusyState.h"
#include "msrun/Gel.h"
#include "reports/GroupHistoGrid.h"
#include "statistics/ClassData.h"
#include "statistics/ClassDatas.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int kTextColour = 1;
constexpr int kTextBackground = 44;
} // namespace

const NRuntimeInfo GroupHistogramsPane::s_runtimeInfo("GroupHistogramsPane");

int GroupHistogramsPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GroupHistogramsPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GroupHistogramsPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

GroupHistogramsPane::GroupHistogramsPane(NBaseReport& report, NGridPageControl* pageControl,
                                         bool msRunKind)
    : PaneWithGrid(report)
{
    SetGrid(new GroupHistoGrid(this, pageControl, msRunKind));
}

GroupHistoGrid& GroupHistogramsPane::GetHistoGrid() const
{
    // The cast is unchecked: it relies on the grid being the GroupHistoGrid that the constructor
    // installed.
    return *static_cast<GroupHistoGrid*>(GetGrid());
}

void GroupHistogramsPane::SetData(std::unique_ptr<ClassDatas> data)
{
    const QBusyState busy;
    GroupHistoGrid& grid = GetHistoGrid();
    // The old cells go before TakeData replaces the value set, because they hold pointers to its
    // rows.
    grid.DeleteAllCells();
    grid.TakeData(std::move(data));
    // With null data the grid stays empty. Otherwise a cell gets the address of its row, not
    // ownership of it, so the value set has to stay in the grid as long as the cells do.
    if (ClassDatas* values = grid.GetData())
        for (int r = 0; r < values->GetRowCount(); ++r)
            grid.AddCell(new GroupHistoCell(r, &values->GetRow(r)));
    grid.ApplyValueKind();
}

// Matches by cell key, not by position. Rows without a cell are ignored, duplicates have no effect
// and an empty list just clears the selection. With rows {7, 2} and cells keyed 2, 5, 7 the
// indices become 0 and 2, and cell 0 is scrolled into view: the first in grid order, not in the
// order of rows.
void GroupHistogramsPane::SelectRows(const std::vector<int>& rows)
{
    GroupHistoGrid& grid = GetHistoGrid();
    NDynamicArray<int> indices;
    for (int i = 0; i < grid.GetCount(); ++i)
        if (std::find(rows.begin(), rows.end(), grid.GetCell(i)->GetKey()) != rows.end())
            (void)indices.Add(i);
    grid.DeselectAll(nullptr);
    grid.SelectIndices(indices);
    if (indices.GetCount() > 0)
        grid.ScrollCellIntoView(indices[0]);
    grid.Invalidate();
}

// The sentence ends with a plain full stop when there is no value set, or when the set has no
// MS-Runs or classes to name. In the class form the MS-Runs follow their class, indented two
// spaces deeper.
NString GroupHistogramsPane::GetEmptyText() const
{
    NString text("Nothing to draw");
    const GroupHistoGrid& grid = GetHistoGrid();
    const ClassDatas* data = grid.GetData();
    if (data == nullptr)
    {
        text.Append(NStr("."));
        return text;
    }
    if (grid.IsMSRunKind())
    {
        const NDynamicArray<Gel*>& gels = data->GetGels();
        if (gels.GetCount() == 0)
        {
            text.Append(NStr("."));
            return text;
        }
        text.Append(NStr(" between these MS-Runs:\n"));
        for (int i = 0; i < gels.GetCount(); ++i)
            text.Append(NStr("\n  '"), gels[i]->GetName(), NStr("'"));
        return text;
    }
    if (data->GetClassCount() == 0)
    {
        text.Append(NStr("."));
        return text;
    }
    text.Append(NStr(" between these classes:"));
    for (int c = 0; c < data->GetClassCount(); ++c)
    {
        text.Append(NStr("\n\n  '"), data->GetClassName(c), NStr("'"));
        // A new array for each class, so that MS-Runs collected for one class cannot show up under
        // the next.
        NDynamicArray<Gel*> gels;
        data->GetClassMSRuns(c, gels);
        for (int i = 0; i < gels.GetCount(); ++i)
            text.Append(NStr("\n    '"), gels[i]->GetName(), NStr("'"));
    }
    return text;
}

void GroupHistogramsPane::Draw(QDrawContext& context, const QRect& rect)
{
    context.FillRectRGB(rect, GetBackgroundColor());
    if (m_updating)
    {
        context.DrawText(QPoint(0, 0), NStr(" Updating..."), kTextColour, kTextBackground, 0);
        return;
    }
    const ClassDatas* data = GetHistoGrid().GetData();
    if (data != nullptr && data->GetRowCount() > 0)
        return;
    context.DrawText(QPoint(10, 10), GetEmptyText(), kTextColour, kTextBackground, 0);
}

// OneCellGroupHistogramsPane

const NRuntimeInfo OneCellGroupHistogramsPane::s_runtimeInfo("OneCellGroupHistogramsPane");

int OneCellGroupHistogramsPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* OneCellGroupHistogramsPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& OneCellGroupHistogramsPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

OneCellGroupHistogramsPane::OneCellGroupHistogramsPane() : NView(nullptr)
{
    SetSize(QPoint(50, 50));
    // The grid has no page control, and its single cell has null values until SetValues supplies a
    // row.
    m_grid = new GroupHistoGrid(this, nullptr, true);
    m_gridLink = m_grid;
    m_grid->SetParent(this);
    m_grid->SetShowNumbers(false);
    m_cell = new GroupHistoCell(0, nullptr);
    m_cell->PlaceContent(false);
    m_grid->AddCell(m_cell);
    m_grid->SetRect(GetLocalBounds());
    m_grid->SetGridSize(1, 1);
    ChangeState(kSetVisible);
    UpdateSubtree();
}

OneCellGroupHistogramsPane::~OneCellGroupHistogramsPane()
{
    // The link is cleared first, so that a RemoveChild call arriving while the grid is being
    // deleted finds no match and returns. If the grid was removed earlier, m_grid is already null
    // and the delete does nothing.
    m_gridLink = nullptr;
    delete std::exchange(m_grid, nullptr);
}

QPoint OneCellGroupHistogramsPane::SetValues(GroupHistoData* values, const QColor& background)
{
    GroupHistoPlotter* plotter = m_cell->GetPlotter();
    plotter->SetData(values);
    plotter->SetBackgroundColor(background);
    m_cell->SetBackgroundColor(background);
    m_cell->PlaceContent(false);
    ExtentTriple widths;
    ExtentTriple heights;
    m_cell->GetPreferredExtents(widths, heights);
    // The bounds are read again on each call, so a pane resized since the last one lays its cell
    // out at the new size.
    m_grid->SetRect(GetLocalBounds());
    m_grid->SetGridSize(1, 1);
    m_grid->Layout();
    UpdateSubtree();
    return QPoint(widths.values[0], heights.values[0]);
}

void OneCellGroupHistogramsPane::GetChildren(RBaseArray& children) const
{
    // The array takes the address of an NVisualObject pointer, which m_grid cannot provide because
    // of its type; m_gridLink holds the same object for this purpose. Without a grid the list is
    // empty.
    children.Init(m_gridLink != nullptr ? &m_gridLink : nullptr, m_gridLink != nullptr ? 1 : 0);
}

void OneCellGroupHistogramsPane::AddChild(NVisualObject* /*child*/) {}

// Forgets the grid without deleting it. The destructor then has nothing left to delete, so
// ownership passes to whoever removed the grid.
void OneCellGroupHistogramsPane::RemoveChild(NVisualObject* child)
{
    if (child == nullptr || child != m_gridLink)
        return;
    m_grid = nullptr;
    m_gridLink = nullptr;
}

bool OneCellGroupHistogramsPane::UpdateFromParent()
{
    if (GetParent() != nullptr)
        return NView::UpdateFromParent();
    return ComputeState(kVisible | kSelected);
}

void OneCellGroupHistogramsPane::Draw(QDrawContext& context, const QRect& rect)
{
    context.FillRectRGB(rect, GetBackgroundColor());
}
