/*
 * Keeps up to three axes in fixed slots and derives the child list, plot rectangle, grid and value
 * mapping from them. One flag, m_firstHorizontal, says which way slot 0 runs, and the geometry and
 * grid code reads it instead of asking the axes. In a living pane, code that fills or empties a
 * slot must call UpdateChildren afterwards, because the child list is a separate packed copy. The
 * rooms shift the axes at once and later bound the area that Draw fills.
 */
#include "view/NPlotterPane.h"

#include "view/GlobalColorTable.h"
#include "view/NGridCell.h"
#include "view/NPlotterAxe.h"
#include "view/QDrawContext.h"
#include "view/QViewServices.h"

#include <algorithm>
#include <utility>

const NRuntimeInfo NPlotterPane::s_runtimeInfo("NPlotterPane");

int NPlotterPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NPlotterPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NPlotterPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NPlotterPane::NPlotterPane(NGridCell* host, AxisFactory first, AxisFactory second,
                           bool firstHorizontal)
    : NView(nullptr), m_host(host), m_background(GlobalColorTable::Get(kBackgroundEntry)),
      m_firstHorizontal(firstHorizontal != AreMassSpectraVertical())
{
    // The flag decides which factory fills which slot. With firstHorizontal true and vertical mass
    // spectra it is false, so slot 0 gets the axis made by second and slot 1 the one made by
    // first.
    m_axes[0] = m_firstHorizontal ? first(this) : second(this);
    m_axes[1] = m_firstHorizontal ? second(this) : first(this);
    UpdateChildren();
    if (host != nullptr)
        host->SetContent(this);
}

NPlotterPane::NPlotterPane(NGridCell* host, AxisFactory first, AxisFactory second,
                           AxisFactory third)
    : NView(nullptr), m_host(host), m_background(GlobalColorTable::Get(kBackgroundEntry)),
      m_firstHorizontal(true)
{
    m_axes[0] = first(this);
    m_axes[1] = second(this);
    m_axes[2] = third(this);
    UpdateChildren();
    if (host != nullptr)
        host->SetContent(this);
}

NPlotterPane::~NPlotterPane()
{
    // Each slot is nulled before its axis is deleted, so a RemoveChild call made during the
    // deletion finds no match.
    for (NPlotterAxe*& axis : m_axes)
        delete std::exchange(axis, nullptr);
}

NPlotterAxe* NPlotterPane::NewHorizontalAxis(NPlotterPane* pane)
{
    return new NPlotterAxe(pane, true, false);
}

NPlotterAxe* NPlotterPane::NewVerticalAxis(NPlotterPane* pane)
{
    return new NPlotterAxe(pane, false, false);
}

NPlotterAxe* NPlotterPane::NewFarVerticalAxis(NPlotterPane* pane)
{
    return new NPlotterAxe(pane, false, true);
}

void NPlotterPane::UpdateChildren()
{
    m_childCount = 0;
    // Empty slots are skipped so that the list has no gaps: with slots 0 and 1 filled it holds
    // axis 1, then axis 0, with a count of 2. Entries beyond the count are stale.
    for (int i = 2; i >= 0; --i)
        if (m_axes[i] != nullptr)
            m_children[m_childCount++] = m_axes[i];
}

void NPlotterPane::FitToParent()
{
    const NBaseView* parent = GetParentView();
    if (parent == nullptr)
        return;
    QPoint size = parent->GetSize();
    if (m_host != nullptr)
    {
        ExtentTriple widths;
        ExtentTriple heights;
        m_host->GetPreferredExtents(widths, heights);
        // Only an excess counts: with a parent 300 wide and a preferred width of 340 the pane gets
        // 300 - 40 = 260; with 200 it keeps 300.
        size.x -= std::max(0, widths.values[1] - size.x);
        size.y -= std::max(0, heights.values[1] - size.y);
    }
    SetSize(size);
}

void NPlotterPane::SetLeftRoom(int room)
{
    m_leftRoom = room;
    if (m_axes[0] != nullptr)
        m_axes[0]->SetOffset(room);
    if (m_firstHorizontal && m_axes[1] != nullptr)
        m_axes[1]->SetOffset(room);
}

void NPlotterPane::SetTopRoom(int room)
{
    m_topRoom = room;
    if (m_axes[1] != nullptr)
        m_axes[1]->SetSecondOffset(room);
}

void NPlotterPane::ExchangeAxes()
{
    // Noted before the deletions because axes change slots: a lone horizontal axis in slot 0 comes
    // back as a horizontal axis in slot 1, with the flag now false. A third axis is left alone.
    const bool hadFirst = m_axes[0] != nullptr;
    const bool hadSecond = m_axes[1] != nullptr;
    delete std::exchange(m_axes[0], nullptr);
    delete std::exchange(m_axes[1], nullptr);
    m_firstHorizontal = !m_firstHorizontal;
    if (hadSecond)
        m_axes[0] = m_firstHorizontal ? NewHorizontalAxis(this) : NewVerticalAxis(this);
    if (hadFirst)
        m_axes[1] = m_firstHorizontal ? NewVerticalAxis(this) : NewHorizontalAxis(this);
    UpdateChildren();
}

QRect NPlotterPane::GetPlotArea() const
{
    const QPoint size = GetSize();
    // The edges are inclusive, hence the - 1. A 200 by 100 pane with left room 40 and top room 10
    // gives (40, 10, 199, 99) when the first axis is horizontal. Otherwise the top room comes off
    // the right edge, giving (0, 0, 189, 99).
    QRect area(0, 0, size.x - 1, size.y - 1);
    if (m_firstHorizontal)
    {
        area.left = std::max(area.left, m_leftRoom);
        area.top = std::max(area.top, m_topRoom);
    }
    else
        area.right -= m_topRoom;
    return area;
}

void NPlotterPane::Draw(QDrawContext& context, const QRect& rect)
{
    const QRect area = GetPlotArea();
    const QRect part = area.Intersected(rect);
    if (!part.IsEmpty())
        context.FillRectRGB(part, m_background);
    if (m_grid)
        DrawGrid(context, area);
}

void NPlotterPane::DrawGrid(QDrawContext& context, const QRect& plotArea)
{
    // Slots are sorted by direction here, since the flag decides which one is horizontal. The
    // third axis gets no grid lines.
    NPlotterAxe* horizontal = m_firstHorizontal ? m_axes[0] : m_axes[1];
    NPlotterAxe* vertical = m_firstHorizontal ? m_axes[1] : m_axes[0];
    if (horizontal == nullptr && vertical == nullptr)
        return;
    context.SetStyledPenRGB(kGridDotColor, kGridGapColor, QDrawContext::kPenDot);
    if (horizontal != nullptr)
        for (int i = horizontal->GetTickCount() - 1; i >= 0; --i)
        {
            const int x = horizontal->TickPixel(i);
            context.DrawLine(QPoint(x, plotArea.top), QPoint(x, plotArea.bottom));
        }
    if (vertical != nullptr)
        for (int i = vertical->GetTickCount() - 1; i >= 0; --i)
        {
            const int y = vertical->TickPixel(i);
            context.DrawLine(QPoint(plotArea.left, y), QPoint(plotArea.right, y));
        }
}

QPoint NPlotterPane::ValueToPoint(double x, double y) const
{
    // Coordinates belong to slots, not directions: x goes through slot 0 even when that axis is
    // vertical. PointToValue uses the same pairing, so the two must change together.
    return QPoint(m_axes[0] != nullptr ? m_axes[0]->ValueToPixel(x) : kUnsetPoint.x,
                  m_axes[1] != nullptr ? m_axes[1]->ValueToPixel(y) : kUnsetPoint.y);
}

void NPlotterPane::PointToValue(int x, int y, double& xValue, double& yValue) const
{
    xValue = m_axes[0] != nullptr ? m_axes[0]->PixelToValue(x) : 0;
    yValue = m_axes[1] != nullptr ? m_axes[1]->PixelToValue(y) : 0;
}

bool NPlotterPane::IsEmpty() const
{
    return true;
}

bool NPlotterPane::SelectFromRequest(NSelectionRequest& /*request*/)
{
    return false;
}

bool NPlotterPane::FillRequestFromSelection(NSelectionRequest& /*request*/)
{
    return false;
}

void NPlotterPane::GetChildren(RBaseArray& children) const
{
    children.Init(m_childCount != 0 ? m_children : nullptr, m_childCount);
}

void NPlotterPane::RemoveChild(NVisualObject* child)
{
    // Forgets the axis without deleting it. The null test keeps a null child from matching an
    // empty slot.
    for (NPlotterAxe*& axis : m_axes)
        if (axis != nullptr && axis == child)
            axis = nullptr;
    UpdateChildren();
}

bool NPlotterPane::ClipsChildren() const
{
    return false;
}

QColor NPlotterPane::GetBackgroundColor() const
{
    return m_background;
}

void NPlotterPane::SetBackgroundColor(const QColor& color)
{
    m_background = color;
}
