/*
 * Connects gel panes to the sheets that contain them. Most answers follow one chain, from a pane
 * to its grid cell, to the cell's stack, to the stack's sheet, and a break at any link gives a
 * null, empty or default answer. Display switches come from the program's sheets manager instead,
 * and landmark work goes to function pointers that are shared by all panes. Ensure puts the pane
 * host, the sheet closer and the objects host in place.
 */
#include "sheets/SheetPaneHost.h"

#include "base/NString.h"
#include "display/GelPane.h"
#include "display/PaneMatchTable.h"
#include "display/WarpingManager.h"
#include "project/MatchSet.h"
#include "project/DetectPeaksWindow.h"
#include "project/SheetCloser.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/LabelControl.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetObjectsHost.h"
#include "sheets/SheetsManager.h"

namespace
{
/// Closing sheets for the match-set and class guards.
class SheetsCloser : public SheetCloser
{
public:
    Sheet* GetSheetOf(GelPane& pane) override { return SheetPaneHost::SheetOf(pane); }
    void GetAnalysisSheets(std::vector<AnalysisSetSheet*>& out) override
    {
        // Cleared before the manager is looked up, so that the caller gets an empty list when
        // there is none.
        out.clear();
        SheetsManager* manager = GetSheetsManager();
        if (manager == nullptr)
            return;
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        // RuntimeCast returns a void pointer, null for other kinds of sheet. The static_cast back
        // is valid only because the cast was asked for AnalysisSetSheet itself.
        for (Sheet* sheet : sheets)
            if (void* cast = sheet->RuntimeCast(AnalysisSetSheet::s_runtimeInfo))
                out.push_back(static_cast<AnalysisSetSheet*>(cast));
    }
    bool CloseSheet(Sheet& sheet) override { return sheet.Close(); }
    bool CloseAnalysisSheet(AnalysisSetSheet& sheet) override { return sheet.Close(); }
};
} // namespace

void SheetPaneHost::Ensure()
{
    // Both objects are static because the installed pointers must outlive this call.
    static SheetPaneHost host;
    static SheetsCloser closer;
    if (dynamic_cast<SheetPaneHost*>(&GelPaneHost::Get()) == nullptr)
        (void)GelPaneHost::Install(&host);
    // Unlike the pane host above, a closer of any type that is already installed is kept.
    if (SheetCloser::Get() == nullptr)
        (void)SheetCloser::Install(&closer);
    SheetObjectsHost::Ensure();
}

GelStackPane* SheetPaneHost::StackOf(const GelPane& pane)
{
    // The stack comes back non-const even for a const pane, which lets RemoveFromStack and
    // GetStackView use the same lookup.
    const GelGridCell* cell = pane.GetGridCell();
    return cell != nullptr ? cell->GetStackPane() : nullptr;
}

Sheet* SheetPaneHost::SheetOf(const GelPane& pane)
{
    const GelStackPane* stack = StackOf(pane);
    return stack != nullptr ? stack->GetSheet() : nullptr;
}

GelPaneHost::SheetState SheetPaneHost::GetSheetState(const GelPane& pane)
{
    // A pane outside any sheet gets this default-constructed state unchanged, so callers can tell
    // by its sheet member.
    SheetState state;
    Sheet* sheet = SheetOf(pane);
    if (sheet == nullptr)
        return state;
    state.sheet = sheet;
    state.reference = sheet->GetReference();
    state.kind = sheet->GetKind();
    state.aligned = sheet->IsAligned();
    state.dualColor = sheet->IsDualColor();
    state.blink = sheet->IsTransparentBlink();
    state.showVectors = sheet->ShowsVectors();
    state.showRegion = sheet->ShowsRegionOfInterest();
    state.overlappedShape = sheet->GetOverlappedShape();
    return state;
}

PaneMatchTable* SheetPaneHost::GetMatchTable(const GelPane& pane)
{
    Sheet* sheet = SheetOf(pane);
    MatchSet* set = sheet != nullptr ? sheet->GetMatchSet() : nullptr;
    // The dynamic_cast gives null both when no matches are loaded and when the loaded object is
    // not a pane table, so callers need one test only.
    return set != nullptr ? dynamic_cast<PaneMatchTable*>(set->GetLoaded()) : nullptr;
}

void SheetPaneHost::GetSheetPanes(Sheet& sheet, NDynamicArray<GelPane*>& out)
{
    sheet.GetAllPanes(out);
}

void SheetPaneHost::GetStackPanes(const GelPane& pane, NDynamicArray<GelPane*>& out)
{
    // Emptied first, so that a pane without a stack yields no panes instead of the caller's old
    // content.
    out.RemoveLast(out.GetCount());
    if (const GelStackPane* stack = StackOf(pane))
        (void)stack->GetPanes(out);
}

void SheetPaneHost::GetStackTitle(const GelPane& pane, NString& out)
{
    const GelStackPane* stack = StackOf(pane);
    if (stack != nullptr)
        out = stack->GetTitle();
    else
        out.Clear();
}

NView* SheetPaneHost::GetStackView(const GelPane& pane)
{
    // Converts to the base NView pointer, which needs the full GelStackPane type; a forward
    // declaration would not compile here.
    return StackOf(pane);
}

void SheetPaneHost::RemoveFromStack(GelPane& pane)
{
    if (GelStackPane* stack = StackOf(pane))
        stack->RemovePane(pane);
}

void SheetPaneHost::OnPaneSelectionChanged(GelPane& pane)
{
    // The label is filled in the colour of its pane's state.
    if (GelGridCell* cell = pane.GetGridCell())
        cell->GetLabel().Invalidate();
    // Looked up separately from the cell, since a pane can have a cell whose stack or sheet is
    // missing; the label is then still repainted.
    if (Sheet* sheet = SheetOf(pane))
        sheet->NotifySelectionChanged();
}

// The :: in the body picks the free function of the same name; an unqualified call would recurse.
void SheetPaneHost::ShowPanesInStacks(const NDynamicArray<GelPane*>& panes)
{
    ::ShowPanesInStacks(panes);
}

bool SheetPaneHost::ShowsGridLines()
{
    const SheetsManager* manager = GetSheetsManager();
    return manager != nullptr && manager->GetShowGridLines();
}

bool SheetPaneHost::ShowsProfiles()
{
    const SheetsManager* manager = GetSheetsManager();
    return manager != nullptr && manager->GetShowProfiles();
}

bool SheetPaneHost::ShowsOverview()
{
    const SheetsManager* manager = GetSheetsManager();
    return manager != nullptr && manager->GetShowOverview();
}

bool SheetPaneHost::ShowsRunLabels()
{
    const SheetsManager* manager = GetSheetsManager();
    // The test is reversed compared with the other switches: with no manager this gives true,
    // where they give false.
    return manager == nullptr || manager->GetShowRunLabels();
}

void SheetPaneHost::SetPeakEditing(bool editing)
{
    if (SheetsManager* manager = GetSheetsManager())
        manager->SetPeakEditing(editing);
}

bool SheetPaneHost::IsDetectPeaksWindowOpen()
{
    return ::IsDetectPeaksWindowOpen();
}

void SheetPaneHost::SetCellTexts(GelPane& pane, const NString& title, const NString& subtitle,
                                 bool aligned)
{
    GelGridCell* cell = pane.GetGridCell();
    if (cell == nullptr)
        return;
    cell->SetTexts(title, subtitle, NString(), 0);
    // SetText takes the aligned flag, not a string; the title and subtitle reach only the cell,
    // through SetTexts.
    cell->GetLabel().SetText(aligned);
}

void SheetPaneHost::RedrawCellLabel(GelPane& pane, QDrawContext& context)
{
    if (GelGridCell* cell = pane.GetGridCell())
        cell->GetLabel().Draw(context);
}

namespace
{
// Null until InstallLandmarkHooks runs, and each use tests for null first. They are file-wide, so
// one set of hooks serves all panes.
SheetPaneHost::LandmarkPress s_landmarkPress = nullptr;
SheetPaneHost::LandmarkDraw s_landmarkDraw = nullptr;
SheetPaneHost::LandmarkNearest s_landmarkNearest = nullptr;
} // namespace

// Replaces all three hooks together. Because nearest defaults to null, a later call with two
// arguments also drops a nearest hook set earlier, and passing null for each of them switches
// landmarks off.
void SheetPaneHost::InstallLandmarkHooks(LandmarkPress press, LandmarkDraw draw,
                                         LandmarkNearest nearest)
{
    s_landmarkNearest = nearest;
    s_landmarkPress = press;
    s_landmarkDraw = draw;
}

bool SheetPaneHost::OfferLandmarkPress(GelPane& pane, const NMouseEvent& event, bool landmarkMode)
{
    // The null test short-circuits, so without a hook the press is reported as not taken and the
    // caller can go on handling it.
    return s_landmarkPress != nullptr && s_landmarkPress(pane, event, landmarkMode);
}

// The rectangle to redraw is not passed on, so the hook has to draw without knowing it.
void SheetPaneHost::DrawLandmarks(GelPane& pane, QDrawContext& context, const QRect&)
{
    if (s_landmarkDraw != nullptr)
        s_landmarkDraw(pane, context);
}

bool SheetPaneHost::FindNearestLandmark(GelPane& pane, const QPoint& point, QPoint& position)
{
    // Without a hook position is left untouched, so callers may read it only after a true result.
    return s_landmarkNearest != nullptr && s_landmarkNearest(pane, point, position);
}

void SheetPaneHost::DrawWarp(GelPane& pane, QDrawContext& context, const QRect& rect)
{
    if (WarpingManager* warp = pane.GetWarp())
        warp->Draw(context, rect);
}

void SheetPaneHost::DrawProfiles(GelPane& pane, QDrawContext& context)
{
    // Compared by address, so at most one pane draws profiles, and none does while the profile
    // pane is null.
    if (GelPane::GetProfilePane() == &pane)
        pane.DrawProfiles(context, GelPane::GetProfilePoint());
}

void SheetPaneHost::EraseProfiles()
{
    GelPane::EraseProfiles();
}
