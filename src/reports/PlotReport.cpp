/*
 * Runs a report whose content is a grid of plot cells: commands, printing, and following the
 * sheet's objects. The subclass supplies the pane through GetPane, and the methods reach the grid
 * through it, treating a missing pane or grid as an empty report. Objects from the sheet go
 * through ShowCellOfObjects, which passes one request to the plots and then brings one cell into
 * view; GetReportObjects goes the other way and collects objects from the plots. Grid pages count
 * from 0, those of the print dialog from 1.
 */
#include "reports/PlotReport.h"

#include "base/NString.h"
#include "msrun/GelObjects.h"
#include "reports/NSelectionRequest.h"
#include "reports/PagesCtrlContainer.h"
#include "reports/PaneWithGrid.h"
#include "ui/QControl.h"
#include "ui/QMessage.h"
#include "ui/QOutputServices.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"
#include "view/NPlotterPane.h"
#include "view/QViewServices.h"

#include <algorithm>
#include <cstdlib>

namespace
{
/// The cell's plot; null when it has none.
NPlotterPane* PlotOf(NGridCell* cell)
{
    // RuntimeCast answers an untyped pointer for the class asked for, hence the static_cast; a
    // null answer stays null.
    NView* content = cell != nullptr ? cell->GetContent() : nullptr;
    return content != nullptr
               ? static_cast<NPlotterPane*>(content->RuntimeCast(NPlotterPane::s_runtimeInfo))
               : nullptr;
}

// A cell without a plot counts as empty, so after a false answer PlotOf can be used on the same
// cell without a null test.
bool IsEmptyCell(NGridCell* cell)
{
    const NPlotterPane* plot = PlotOf(cell);
    return plot == nullptr || plot->IsEmpty();
}
} // namespace

const NRuntimeInfo PlotReport::s_runtimeInfo("PlotReport");

int PlotReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* PlotReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& PlotReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

PlotReport::PlotReport(Sheet* sheet, const NBaseString& title, bool withPageBrowser,
                       const QWindowResource& resource)
    : BasePlotReport(sheet, resource, title)
{
    SetSize(QPoint(300, 250));
    if (QControl* placeholder = FindControl(PaneWithGrid::kPlaceholderId))
        placeholder->SetAnchors({true, true, true, true});
    if (withPageBrowser)
        m_pageBrowser = std::make_unique<PagesCtrlContainer>(*this);
}

PlotReport::~PlotReport()
{
    // The browser's destructor still calls its grid, if it has one, and it refers to this report.
    // It must go while both exist, before the base class is torn down.
    m_pageBrowser.reset();
}

void PlotReport::AddPageBrowserToToolBar()
{
    if (m_pageBrowser != nullptr)
        m_pageBrowser->AddToToolBar();
}

bool PlotReport::DoCommand(QMessage& message)
{
    if (WarnIfEmpty())
        return true;
    if (message.number == kPrintCommand)
    {
        PrintPages();
        return true;
    }
    PaneWithGrid* pane = GetPane();
    // The pane answers first; what it does not consume reaches the base class, so a command
    // handled in both places is decided by the pane.
    if (pane != nullptr && pane->DoCommand(message))
        return true;
    return BasePlotReport::DoCommand(message);
}

void PlotReport::UpdateCommand(QMenuBar& menuBar)
{
    if (PaneWithGrid* pane = GetPane())
        pane->UpdateCommand(menuBar);
    BasePlotReport::UpdateCommand(menuBar);
}

void PlotReport::PrintPages()
{
    PaneWithGrid* pane = GetPane();
    NGridPane* grid = pane != nullptr ? pane->GetGrid() : nullptr;
    if (grid == nullptr)
        return;
    const int pageCount = grid->GetPageCount();
    // The dialog's range starts as all pages, 1 to pageCount, and is changed in place through the
    // two pointers. A cancelled dialog returns before anything is printed or any page is turned.
    int first = 1;
    int last = pageCount;
    if (!ShowPrintDialog(this, &first, &last))
        return;
    NString title;
    GetTitle(title);
    const NString header = GetHeaderText();
    // Counts from 0, so with page 2 on screen the selection choice prints page 3 of the dialog's
    // numbering. It is also the page to go back to after printing.
    const int current = grid->GetPageOf(grid->GetFirstShown());
    // The selection choice answers an upper bound of 0: the page on screen.
    if (last == 0)
        first = last = current + 1;
    // Limits the range to existing pages: 0 to 9 in a grid of 5 pages prints 1 to 5. A range that
    // starts after its end prints no page, as the loop does not run.
    first = std::max(first, 1);
    last = std::min(last, pageCount);
    // The pages form one print job.
    const PrintDocumentScope document;
    for (int k = first; k <= last; ++k)
    {
        (void)grid->GoToPage(k - 1);
        // A failed page reports itself; the others are printed still.
        (void)PrintViewPage(*grid, title, k == first ? header : NString(), kEmptyRect);
    }
    (void)grid->GoToPage(current);
}

bool PlotReport::FollowSheetSelection(GelObjects& objects)
{
    return ShowCellOfObjects(objects, false);
}

bool PlotReport::FollowCurrentObjects(GelObjects& objects)
{
    // Answers true without asking the cells or touching the current-objects flag.
    if (IsRefreshQueued())
        return true;
    // The flag is off while the plots are asked and comes back on only if one of them answered, so
    // it does not stay on from an earlier call that found something.
    SetShowsCurrentObjects(false);
    const bool found = ShowCellOfObjects(objects, true);
    if (found)
        SetShowsCurrentObjects(true);
    // Redrawn whether or not a plot answered, because the flag may just have gone off.
    if (PaneWithGrid* pane = GetPane(); pane != nullptr && pane->GetGrid() != nullptr)
        pane->GetGrid()->Invalidate();
    return found;
}

void PlotReport::GetReportObjects(bool /*selectedOnly*/, GelObjects& out)
{
    // Emptied before the grid test, so a report without a grid answers no objects and not the
    // caller's old ones.
    out.RemoveAll();
    PaneWithGrid* pane = GetPane();
    NGridPane* grid = pane != nullptr ? pane->GetGrid() : nullptr;
    if (grid == nullptr)
        return;
    // One request in Fill mode is built over out and handed to each non-empty plot in turn, so
    // they all add to the same collection. The selectedOnly argument has no effect here.
    NSelectionRequest request(out, NSelectionRequest::Mode::Fill);
    for (int i = 0; i < grid->GetCount(); ++i)
        if (!IsEmptyCell(grid->GetCell(i)))
            (void)PlotOf(grid->GetCell(i))->FillRequestFromSelection(request);
}

bool PlotReport::ShowCellOfObjects(GelObjects& objects, bool currentMode)
{
    PaneWithGrid* pane = GetPane();
    NGridPane* grid = pane != nullptr ? pane->GetGrid() : nullptr;
    if (grid == nullptr)
        return false;
    // The mode decides what the plots do with the objects: Current for FollowCurrentObjects,
    // Select for FollowSheetSelection. The same request serves all cells.
    NSelectionRequest request(objects, currentMode ? NSelectionRequest::Mode::Current
                                                   : NSelectionRequest::Mode::Select);
    const int count = grid->GetCount();
    // Read before the plots are asked, so the choice below rests on the page that was on screen
    // when the call began.
    const int onScreen = grid->GetFirstShown();
    const int pageStart = onScreen;
    const int pageEnd = grid->GetLastShownIndex();
    int firstAnswering = -1;
    int firstAnsweringOnPage = -1;
    int firstNonEmpty = -1;
    bool onScreenAnswered = false;
    // Every content is asked, so that each updates its own items.
    for (int i = 0; i < count; ++i)
    {
        NGridCell* cell = grid->GetCell(i);
        if (IsEmptyCell(cell))
            continue;
        if (firstNonEmpty < 0)
            firstNonEmpty = i;
        // A plot that does not answer still counts for firstNonEmpty, which was set above, but for
        // none of the answering marks.
        if (!PlotOf(cell)->SelectFromRequest(request))
            continue;
        if (firstAnswering < 0)
            firstAnswering = i;
        if (firstAnsweringOnPage < 0 && i >= pageStart && i <= pageEnd)
            firstAnsweringOnPage = i;
        if (i == onScreen)
            onScreenAnswered = true;
    }
    int shown = -1;
    // With one cell per page the shown cell stays if it answered, else the first answering one
    // comes. With cell 4 on screen, answers from 1 and 4 keep 4, and an answer from 1 alone shows
    // 1. Without an answer cell 4 stays unless it is empty, in which case the first non-empty cell
    // is shown.
    if (grid->GetCellsPerPage() == 1)
    {
        if (firstAnswering >= 0)
            shown = onScreenAnswered ? onScreen : firstAnswering;
        else if (onScreen < count && !IsEmptyCell(grid->GetCell(onScreen)))
            shown = onScreen;
        else
            shown = firstNonEmpty;
    }
    else
    {
        // Several cells per page: an answering cell of the shown page keeps the page; otherwise
        // the first answering cell is brought into view; without one the page stays.
        shown = firstAnsweringOnPage >= 0 ? firstAnsweringOnPage : firstAnswering;
    }
    // The value is -1 when no cell qualifies, and the grid then stays where it is.
    if (shown >= 0)
        grid->ScrollCellIntoView(shown);
    // Tells whether a plot answered, not whether a cell was shown: with one cell per page a cell
    // can be brought into view and the result still be false.
    return firstAnswering >= 0;
}

bool PlotReport::IsEmpty()
{
    const PaneWithGrid* pane = GetPane();
    return pane == nullptr || pane->GetGrid() == nullptr || pane->GetGrid()->GetCount() == 0;
}

int PlotReport::GetItemCount()
{
    const PaneWithGrid* pane = GetPane();
    return pane != nullptr && pane->GetGrid() != nullptr ? pane->GetGrid()->GetCount() : 0;
}

void PlotReport::ShowSelection(bool /*flag*/)
{
    PaneWithGrid* pane = GetPane();
    NGridPane* grid = pane != nullptr ? pane->GetGrid() : nullptr;
    if (grid == nullptr || grid->GetCount() == 0)
        return;
    NDynamicArray<int> cells;
    // The grid has cells at this point, and with nothing selected all of them are listed, so the
    // loop below has a candidate and best ends up as a real index.
    pane->GetSelectedCells(cells, true);
    const int current = grid->GetPageOf(grid->GetFirstShown());
    int best = -1;
    int bestDistance = 0;
    // Walking down from the last cell with <= lets the lower index win a tie. From page 2, a cell
    // on page 3 is taken first at distance 1, then one on page 1, also at distance 1, replaces it.
    // This relies on the list being ascending.
    for (int k = cells.GetCount() - 1; k >= 0; --k)
    {
        const int distance = std::abs(grid->GetPageOf(cells[k]) - current);
        if (best < 0 || distance <= bestDistance)
        {
            best = cells[k];
            bestDistance = distance;
        }
    }
    grid->ScrollCellIntoView(best);
}

NBaseView* PlotReport::GetPlotView()
{
    PaneWithGrid* pane = GetPane();
    return pane != nullptr ? pane->GetGrid() : nullptr;
}

void PlotReport::SetBackgroundColor(const QColor& color)
{
    if (PaneWithGrid* pane = GetPane())
        pane->SetBackgroundColor(color);
    // Must follow the pane's change, because the cells take their colour from the pane and not
    // from the argument.
    ApplyBackgroundToCells();
}

void PlotReport::ApplyBackgroundToCells()
{
    PaneWithGrid* pane = GetPane();
    NGridPane* grid = pane != nullptr ? pane->GetGrid() : nullptr;
    if (grid == nullptr)
        return;
    // Read back from the pane, so this can also be called by itself to give the cells the colour
    // already set, for example after cells were added.
    const QColor color = pane->GetBackgroundColor();
    for (int i = grid->GetCount() - 1; i >= 0; --i)
        grid->GetCell(i)->SetBackgroundColor(color);
    Refresh();
    grid->Invalidate();
}
