/*
 * Saves the open sheets, with their stacks and panes, and the main window's place as parameters in
 * XML, and rebuilds them from there. The parameter definitions fix names, defaults and ranges; the
 * Fill functions copy live objects into lists made from them. Reading takes two passes over a
 * sheet's entry: BuildSheetFromParam creates the sheet from its stored MS-Runs, then
 * ApplySheetParam sets grid, options and pane displays. The main window and the match set sheets
 * are reached through installed objects that may be null. SheetsDesktop installs the latter for
 * its lifetime and is the entry for both directions.
 */
#include "sheets/DesktopState.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/XMLNode.h"
#include "display/GelMoveZoomParam.h"
#include "display/GelPane.h"
#include "display/GelProjectIdParam.h"
#include "display/ProjectIdParam.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/GelIdParam.h"
#include "msrun/GlobalID.h"
#include "platform/NDesktop.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/LeafProjectLink.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/MatchSetStoredSheets.h"
#include "sheets/SheetsManager.h"
#include "ui/ShowProgress.h"
#include "view/NGridPane.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace
{
/// The largest 32-bit float.
constexpr float kLargestFloat = 3.4028235e38f;
constexpr int kIntMax = 2147483647;

/// Written for a maximised main window, and 0 for a minimised one.
constexpr int kMaximizedSize = -32000;

// Null until something is installed; the window is then neither written nor placed.
DesktopWindow* s_window = nullptr;        // not owned
// Null until something is installed; stored match set and analysis set sheets are then not
// restored.
StoredSetSheets* s_setSheets = nullptr;   // not owned

/// The stored kinds that are no sheet of the program: their entries restore nothing.
bool IsSkippedKind(int type)
{
    return type == 4 || type == 5 || type == 6 || type == 7 || type == 9 || type == 11;
}

/// True when the pane shows the MS-Run of identity: the same registry entry, or the same stored
/// identifier.
bool ShowsIdentity(GelPane& pane, const GelID& identity)
{
    const GelID& shown = pane.GetGel().GetId();
    // Entry 0 stands for no registry entry, so two MS-Runs without one are not taken for the same.
    // The nil check below does the same for identifiers.
    if (shown.GetEntry() != 0 && shown.GetEntry() == identity.GetEntry())
        return true;
    return !identity.GetIdentifier().IsNil() && shown.GetIdentifier() == identity.GetIdentifier();
}

/// Asked before each stack: Esc stops the stacks still to come.
bool EscapeStops(ShowProgress* progress)
{
    return progress != nullptr && progress->EscapePressed();
}

void Step(ShowProgress* progress)
{
    if (progress != nullptr)
        progress->Step();
}

// Looks at the XML itself, because a parameter list shows a default where the file has nothing.
bool HasChild(const XMLNode& node, const char* name)
{
    return GoToNodeIgnoringCase(node, NTagName(NStr(name)), nullptr, false);
}

void WriteWindow(NParameter& location)
{
    DesktopWindow* window = DesktopWindow::Get();
    if (window == nullptr)
    {
        location.SetUndefined();
        return;
    }
    const DesktopWindow::Placement placement = window->GetPlacement();
    // The definition's range for Left and Top begins at 0, so a window at (-8, 12) is stored at
    // (0, 12).
    location.Get(NStr("Left"))->SetInt(std::max(0, placement.position.x));
    location.Get(NStr("Top"))->SetInt(std::max(0, placement.position.y));
    QPoint size = placement.size;
    // Minimised is tested first and wins if both flags are set.
    if (placement.minimized)
        size = QPoint(0, 0);
    else if (placement.maximized)
        size = QPoint(kMaximizedSize, kMaximizedSize);
    location.Get(NStr("Width"))->SetInt(size.x);
    location.Get(NStr("Height"))->SetInt(size.y);
}

// Without a window the stored values are ignored.
void ReadWindow(NParameter& location)
{
    DesktopWindow* window = DesktopWindow::Get();
    if (window == nullptr)
        return;
    const QPoint position(location.Get(NStr("Left"))->GetInt(), location.Get(NStr("Top"))->GetInt());
    QPoint size(location.Get(NStr("Width"))->GetInt(), location.Get(NStr("Height"))->GetInt());
    // Both special sizes fall below 1: 0 for a minimised window and -32000 for a maximised one.
    // Either way the window comes back maximised, not minimised.
    if (size.x < 1 || size.y < 1)
    {
        window->Maximize();
        return;
    }
    const DesktopWindow::Placement present = window->GetPlacement();
    // When nothing would change, the height is reduced by one, so 800 x 600 at the same corner
    // becomes 800 x 599 and Place still gets a new size.
    if (present.position == position && present.size == size)
        size.y -= 1;
    // The screens may have changed since: the window comes back wholly on one of them.
    QPoint placed = position;
    FitIntoWorkAreas(placed, size, NDesktop::Get().GetWorkAreas());
    window->Place(placed, size);
}

/// Owns the stack data collected for one sheet.
struct StoredStacks
{
    std::vector<std::unique_ptr<Sheet::StackData>> owned;
    // The same objects as plain pointers, in the form CreateSheetOfType takes. They are valid as
    // long as this struct lives.
    NDynamicArray<Sheet::StackData*> list;
};

// Collects the stacks from last to first, so the stored A, B, C arrive as C, B, A. Esc ends the
// loop but keeps the stacks already collected.
void ReadStacks(NParameter& sheetList, ShowProgress* progress, StoredStacks& out)
{
    NParameter& stacks = *sheetList.Get(NStr("Stacks"));
    for (int s = stacks.GetCount() - 1; s >= 0; --s)
    {
        if (EscapeStops(progress))
            break;
        NParameter& stack = *stacks.GetAt(s);
        auto data = std::make_unique<Sheet::StackData>(stack.Get(NStr("Name"))->GetString(),
                                                       GlobalID());
        NParameter& gels = *stack.Get(NStr("Gels"));
        for (int g = 0; g < gels.GetCount(); ++g)
        {
            NParameter& entry = *gels.GetAt(g);
            GelID identity;
            (void)GelIdParam::ReadGelID(*entry.Get(NStr("Gel")), identity);
            GlobalID gelIdentifier;
            GlobalID projectIdentifier;
            (void)GelProjectIdParam::Read(*entry.Get(NStr("GelProject")), gelIdentifier);
            (void)ProjectIdParam::Read(*entry.Get(NStr("Project")), projectIdentifier);
            data->AddGel(identity, gelIdentifier, projectIdentifier);
            // One step per stored MS-Run, matching what CountStoredRuns adds to the progress
            // total.
            Step(progress);
        }
        // A stack without MS-Runs is dropped here and takes no part in creating the sheet.
        if (data->GetGelCount() == 0)
            continue;
        // The pointer is noted before the move; moving the unique_ptr leaves the object where it
        // is, so the pointer stays good.
        out.list.Add(data.get());
        out.owned.push_back(std::move(data));
    }
}

bool HasPanes(const Sheet& sheet)
{
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    return panes.GetCount() > 0;
}
} // namespace

// Definitions

SheetsParam::SheetsParam()
{
    // Entries marked optional may be missing from a file. CurrentSheet and ApplicationWindow are
    // also set undefined when there is nothing to store.
    AddNamedValuesDef(NStr("Sheets"), SheetParam::Create);
    AddString(NStr("CurrentSheet"), NStr(""), true)->SetOptional(true);
    AddNamedDef(NStr("ApplicationWindow"), WindowLocationParam::Create)->SetOptional(true);
    AddDef(ProjectIdParam::Create)->SetOptional(true);
}

const SheetsParam& SheetsParam::Instance()
{
    // One shared definition, built at the first call; the lists for writing and reading are both
    // made from it.
    static const SheetsParam instance;
    return instance;
}

SheetsParam::SheetParam::SheetParam()
{
    SetName(NStr("Sheet"));
    AddString(NStr("Name"), NStr(""), true);
    AddInt(NStr("Type"), 0, -kIntMax, kIntMax);
    // Names with blanks are asked for with underscores in the functions below: "Display Dual
    // Color" here is "Display_Dual_Color" there. A renaming has to cover both spellings.
    AddInt(NStr("Display Dual Color"), 0, 0, 1)->SetOptional(true);
    AddInt(NStr("Display Overlapped"), -1, -1, kIntMax);
    AddInt(NStr("Display Pairs Vectors"), 0, 0, 1);
    AddInt(NStr("NbGridX"), 1, -kIntMax, kIntMax);
    AddInt(NStr("NbGrid"), 1, -kIntMax, kIntMax);
    AddNamedValuesDef(NStr("Stacks"), StackParam::Create);
    // The range lets 0 through, but ApplySheetParam does not use it as a step.
    AddFloat(NStr("DisplayMassStep"), 0.05, 0.0f, kLargestFloat)->SetOptional(true);
    AddInt(NStr("UseDisplayMassStep"), 1, 0, 1)->SetOptional(true);
    AddInt(NStr("Display Only Enabled"), 0, 0, 1)->SetOptional(true);
    AddInt(NStr("Display Transparent Blink"), 0, 0, 1)->SetOptional(true);
}

std::unique_ptr<NParameter::Def> SheetsParam::SheetParam::Create()
{
    // Gives a null pointer when memory runs out, as do the other Create functions here.
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) SheetParam());
}

const SheetsParam::SheetParam& SheetsParam::SheetParam::Instance()
{
    static const SheetParam instance;
    return instance;
}

SheetsParam::StackParam::StackParam()
{
    SetName(NStr("Stack"));
    AddString(NStr("Name"), NStr(""), true);
    AddInt(NStr("NbGridX"), 1, -kIntMax, kIntMax);
    AddInt(NStr("NbGrid"), 1, -kIntMax, kIntMax);
    AddNamedValuesDef(NStr("Gels"), GelParam::Create);
}

std::unique_ptr<NParameter::Def> SheetsParam::StackParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) StackParam());
}

const SheetsParam::StackParam& SheetsParam::StackParam::Instance()
{
    static const StackParam instance;
    return instance;
}

SheetsParam::GelParam::GelParam()
{
    SetName(NStr("Gel"));
    // These definitions bring their own names. FillGelParam and the reading functions look the
    // four up as "Gel", "Project", "GelProject" and "Display".
    AddDef(GelIdParam::Create);
    AddDef(ProjectIdParam::Create);
    AddDef(GelProjectIdParam::Create);
    AddDef(GelMoveZoomParam::Create)->SetOptional(true);
}

std::unique_ptr<NParameter::Def> SheetsParam::GelParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) GelParam());
}

const SheetsParam::GelParam& SheetsParam::GelParam::Instance()
{
    static const GelParam instance;
    return instance;
}

WindowLocationParam::WindowLocationParam()
{
    SetName(NStr("Location"));
    // Left and Top cannot be negative, which is why WriteWindow cuts them off at 0. Width and
    // Height must allow negative numbers for the maximised mark of -32000.
    AddInt(NStr("Left"), 0, 0, kIntMax);
    AddInt(NStr("Top"), 0, 0, kIntMax);
    AddInt(NStr("Width"), 0, -kIntMax, kIntMax);
    AddInt(NStr("Height"), 0, -kIntMax, kIntMax);
}

std::unique_ptr<NParameter::Def> WindowLocationParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) WindowLocationParam());
}

DesktopWindow* DesktopWindow::Get()
{
    return s_window;
}

// Nothing is deleted: the caller keeps ownership of both objects and can put the previous one back
// later.
DesktopWindow* DesktopWindow::Install(DesktopWindow* window)
{
    DesktopWindow* previous = s_window;
    s_window = window;
    return previous;
}

StoredSetSheets* StoredSetSheets::Get()
{
    return s_setSheets;
}

// Works like DesktopWindow::Install; SheetsDesktop uses the answer to put the earlier object back.
StoredSetSheets* StoredSetSheets::Install(StoredSetSheets* sheets)
{
    StoredSetSheets* previous = s_setSheets;
    s_setSheets = sheets;
    return previous;
}

QPoint ClampIntoWorkArea(const QPoint& position, const QPoint& size, const QRect& workArea)
{
    // Right and bottom of the area are inclusive; 64-bit sums cannot overflow.
    const std::int64_t right = std::int64_t(workArea.right) + 1 - std::max(0, size.x);
    // The largest corner at which the window still fits. For a work area of 0..1919 by 0..1039 and
    // a window of 800 x 600 these are 1920 - 800 = 1120 and 1040 - 600 = 440.
    const std::int64_t bottom = std::int64_t(workArea.bottom) + 1 - std::max(0, size.y);
    // With those limits, (1500, -20) becomes (1120, 0). A window wider than the area gives a limit
    // left of it, which the inner max raises to the left edge, so the left side stays visible.
    const std::int64_t x = std::max<std::int64_t>(
        workArea.left, std::min<std::int64_t>(position.x, std::max<std::int64_t>(right, workArea.left)));
    const std::int64_t y = std::max<std::int64_t>(
        workArea.top, std::min<std::int64_t>(position.y, std::max<std::int64_t>(bottom, workArea.top)));
    // The casts lose nothing: each value is either the area's own edge or lies between that edge
    // and the given position.
    return QPoint(std::int32_t(x), std::int32_t(y));
}

// Picks one area, shrinks the window to it and then moves it inside. The area with the largest
// overlap is chosen, or the nearest when none overlaps. Without a usable area, position and size
// stay as they are.
void FitIntoWorkAreas(QPoint& position, QPoint& size, const std::vector<QRect>& areas)
{
    // 64-bit: a stored corner may lie anywhere an int reaches.
    const std::int64_t left = position.x;
    const std::int64_t top = position.y;
    const std::int64_t right = left + std::max(0, size.x) - 1;
    const std::int64_t bottom = top + std::max(0, size.y) - 1;
    const QRect* chosen = nullptr;
    std::int64_t mostOverlap = 0;
    for (const QRect& area : areas)
    {
        if (area.IsEmpty())
            continue;
        // Both ends are inclusive, hence the + 1. A window from 1800 to 2199 covers 1919 - 1800 +
        // 1 = 120 columns of an area 0..1919 and 2199 - 1920 + 1 = 280 of an area 1920..3839, so
        // at equal heights the second is chosen.
        const std::int64_t w = std::min<std::int64_t>(right, area.right) -
                               std::max<std::int64_t>(left, area.left) + 1;
        const std::int64_t h = std::min<std::int64_t>(bottom, area.bottom) -
                               std::max<std::int64_t>(top, area.top) + 1;
        // Each side is tested on its own, because two negative sides would multiply to a positive
        // area. With equal overlaps the first area stays chosen.
        if (w > 0 && h > 0 && w * h > mostOverlap)
        {
            mostOverlap = w * h;
            chosen = &area;
        }
    }
    if (chosen == nullptr)
    {
        // On no monitor: the one whose nearest pixel lies closest to the window.
        double nearest = 0.0;
        for (const QRect& area : areas)
        {
            if (area.IsEmpty())
                continue;
            // The gap between the two spans, or 0 where they overlap. A window from 2000 to 2399
            // beside an area 0..1919 gives max(-2399, 81, 0) = 81.
            const double dx = double(std::max<std::int64_t>(
                {std::int64_t(area.left) - right, left - area.right, 0}));
            const double dy = double(std::max<std::int64_t>(
                {std::int64_t(area.top) - bottom, top - area.bottom, 0}));
            // The squared distance is enough for comparing, so no root is taken.
            const double distance = dx * dx + dy * dy;
            if (chosen == nullptr || distance < nearest)
            {
                nearest = distance;
                chosen = &area;
            }
        }
    }
    if (chosen == nullptr)
        return;
    // The size must shrink before the position is clamped, since the clamp works out its limits
    // from the size.
    size.Min(chosen->GetSize());
    position = ClampIntoWorkArea(position, size, *chosen);
}

// Writing

void FillGelParam(GelPane& pane, NParameter& list)
{
    GelIdParam::WriteGelID(pane.GetGel().GetId(), *list.Get(NStr("Gel")));
    ProjectIdParam::WritePane(&pane, *list.Get(NStr("Project")));
    GelProjectIdParam::WritePane(&pane, *list.Get(NStr("GelProject")));
    FillGelMoveZoomParam(pane, *list.Get(NStr("Display")));
}

void FillStackParam(GelStackPane& stack, NParameter& list)
{
    list.Get(NStr("Name"))->SetString(stack.GetTitle());
    const QPoint layout = stack.GetLayout();
    list.Get(NStr("NbGridX"))->SetInt(layout.x);
    list.Get(NStr("NbGrid"))->SetInt(layout.y);
    NParameter& gels = *list.Get(NStr("Gels"));
    // The list is reset and then gets one entry per pane, in the order GetPanes gives them. A pane
    // for which AddNew returns null is left out.
    gels.SetUndefined();
    NDynamicArray<GelPane*> panes;
    stack.GetPanes(panes);
    for (GelPane* pane : panes)
        if (NParameter* entry = gels.AddNew())
            FillGelParam(*pane, *entry);
}

void FillSheetParam(Sheet& sheet, NParameter& list)
{
    list.Get(NStr("Name"))->SetString(sheet.GetTitle());
    // CreateSheetOfType reads this number back, so the values of the kinds must not change between
    // writing and reading.
    list.Get(NStr("Type"))->SetInt(sheet.GetKind());
    list.Get(NStr("Display_Dual_Color"))->SetInt(sheet.IsDualColor() ? 1 : 0);
    list.Get(NStr("Display_Transparent_Blink"))->SetInt(sheet.IsTransparentBlink() ? 1 : 0);
    list.Get(NStr("Display_Overlapped"))->SetInt(sheet.GetOverlappedShape());
    list.Get(NStr("Display_Pairs_Vectors"))->SetInt(sheet.ShowsVectors() ? 1 : 0);
    const QPoint grid = sheet.GetGridSize();
    list.Get(NStr("NbGridX"))->SetInt(grid.x);
    list.Get(NStr("NbGrid"))->SetInt(grid.y);
    NParameter& stacks = *list.Get(NStr("Stacks"));
    stacks.SetUndefined();
    NDynamicArray<GelStackPane*> all;
    sheet.GetStacks(all);
    for (GelStackPane* stack : all)
        if (NParameter* entry = stacks.AddNew())
            FillStackParam(*stack, *entry);
    list.Get(NStr("UseDisplayMassStep"))->SetInt(sheet.UsesDisplayMassStep() ? 1 : 0);
    list.Get(NStr("DisplayMassStep"))->SetFloat(float(sheet.GetDisplayMassStep()));
    // Only a match set sheet has this option; other sheets store 0.
    const auto* matchSet = sheet.ShowsMatchSet() ? dynamic_cast<MatchSetSheet*>(&sheet) : nullptr;
    list.Get(NStr("Display_Only_Enabled"))
        ->SetInt(matchSet != nullptr && matchSet->ShowsOnlyEnabledPeaks() ? 1 : 0);
}

void WriteDesktopState(SheetsManager* manager, NOutputXML& writer)
{
    const std::unique_ptr<NParameterList> state = SheetsParam::Instance().NewList();
    // The sheets state itself names no project; the panes' entries carry theirs.
    state->Get(NStr("Project"))->SetUndefined();
    // Without a manager a state is still written, with no sheet added and no window stored.
    if (manager == nullptr)
    {
        state->Get(NStr("CurrentSheet"))->SetUndefined();
        state->Get(NStr("ApplicationWindow"))->SetUndefined();
        (void)writer.WriteParameters(*state);
        return;
    }
    NParameter& sheets = *state->Get(NStr("Sheets"));
    NDynamicArray<Sheet*> all;
    manager->GetSheets(all);
    for (Sheet* sheet : all)
        if (NParameter* entry = sheets.AddNew())
            FillSheetParam(*sheet, *entry);
    // The current sheet is remembered by its title, and ReadDesktopState looks it up by that name.
    if (const Sheet* current = manager->GetCurrentSheet())
        state->Get(NStr("CurrentSheet"))->SetString(current->GetTitle());
    else
        state->Get(NStr("CurrentSheet"))->SetUndefined();
    WriteWindow(*state->Get(NStr("ApplicationWindow")));
    (void)writer.WriteParameters(*state);
}

// Reading

int CountStoredRuns(NParameter& state)
{
    int count = 0;
    NParameter& sheets = *state.Get(NStr("Sheets"));
    for (int s = 0; s < sheets.GetCount(); ++s)
    {
        NParameter& stacks = *sheets.GetAt(s)->Get(NStr("Stacks"));
        for (int k = 0; k < stacks.GetCount(); ++k)
            count += stacks.GetAt(k)->Get(NStr("Gels"))->GetCount();
    }
    return count;
}

// Null for the skipped kinds, and for match set and analysis set sheets when no StoredSetSheets is
// installed.
Sheet* CreateSheetOfType(const NBaseString& name, const NDynamicArray<Sheet::StackData*>& stacks,
                         int type)
{
    if (IsSkippedKind(type))
        return nullptr;
    StoredSetSheets* setSheets = StoredSetSheets::Get();
    switch (type)
    {
    case Sheet::kMatchSetSheet:
        return setSheets != nullptr ? setSheets->CreateMatchSetSheet(stacks) : nullptr;
    case Sheet::kAnalysisSetSheet:
        return setSheets != nullptr ? setSheets->CreateAnalysisSetSheet(name, stacks) : nullptr;
    case Sheet::kImagePoolSheet:
        return RestoreImagePool(stacks);
    // Kinds without a case of their own, unknown numbers included, become raw data sheets.
    default:
        return CreateRawDataSheet(name, stacks);
    }
}

Sheet* BuildSheetFromParam(NParameter& sheetList, ShowProgress* progress)
{
    // The stack data is freed when this function returns, so a sheet must not keep pointers to it.
    StoredStacks stacks;
    ReadStacks(sheetList, progress, stacks);
    Sheet* sheet = CreateSheetOfType(sheetList.Get(NStr("Name"))->GetString(), stacks.list,
                                     sheetList.Get(NStr("Type"))->GetInt());
    // A sheet that ended up without panes is closed again, and the caller gets null as if none had
    // been made.
    if (sheet == nullptr || HasPanes(*sheet))
        return sheet;
    (void)sheet->Close();
    return nullptr;
}

// Entries are matched to panes by MS-Run and not by position, since a stored MS-Run may have given
// no pane. If several panes show the same one, all of them get the display; a later entry for it
// is applied on top.
void RestoreStackDisplays(Sheet& sheet, const NBaseString& stackName, NParameter& gels)
{
    GelStackPane* stack = sheet.FindStackByName(stackName);
    if (stack == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    stack->GetPanes(panes);
    for (int g = 0; g < gels.GetCount(); ++g)
    {
        NParameter& entry = *gels.GetAt(g);
        GelID identity;
        (void)GelIdParam::ReadGelID(*entry.Get(NStr("Gel")), identity);
        NParameter& display = *entry.Get(NStr("Display"));
        // The display is optional in the file; without it the pane keeps its present zoom and
        // size.
        if (display.IsUndefined())
            continue;
        // Zooms and sizes from the file go through the pane's checks: bad ones fit the image.
        for (GelPane* pane : panes)
            if (ShowsIdentity(*pane, identity))
                (void)ApplyGelMoveZoomParam(display, *pane);
    }
}

void RestoreStackCell(NParameter& stackList, Sheet& sheet)
{
    const NString name(stackList.Get(NStr("Name"))->GetString());
    // A stack made here would hold no pane and go again at once: only existing ones count.
    GelStackPane* stack = sheet.FindStackByName(name);
    if (stack == nullptr)
        return;
    // The stored name serves for both texts, while the tooltip and value are passed back
    // unchanged.
    stack->SetTexts(name, name, stack->GetTooltip(), stack->GetValue());
    stack->SetLayout(stackList.Get(NStr("NbGridX"))->GetInt(),
                     stackList.Get(NStr("NbGrid"))->GetInt());
    RestoreStackDisplays(sheet, name, *stackList.Get(NStr("Gels")));
    // Comes last, because the stack must not be used once its cell is deleted.
    if (stack->GetPaneCount() == 0)
        (void)sheet.GetStackGrid().DeleteCell(sheet.GetStackGrid().IndexOf(stack));
}

void ApplySheetParam(Sheet* sheet, NParameter& sheetList, ShowProgress* progress)
{
    // Null is expected here: ReadDesktopState passes on what BuildSheetFromParam returns, also for
    // kinds that restore nothing.
    if (sheet == nullptr)
        return;
    sheet->SetGridSize(sheetList.Get(NStr("NbGridX"))->GetInt(),
                       sheetList.Get(NStr("NbGrid"))->GetInt());
    sheet->SetDualColor(sheetList.Get(NStr("Display_Dual_Color"))->GetInt() != 0);
    sheet->SetTransparentBlink(sheetList.Get(NStr("Display_Transparent_Blink"))->GetInt() != 0);
    sheet->SetOverlappedShape(sheetList.Get(NStr("Display_Overlapped"))->GetInt());
    sheet->SetShowVectors(sheetList.Get(NStr("Display_Pairs_Vectors"))->GetInt() != 0);
    NParameter& stacks = *sheetList.Get(NStr("Stacks"));
    // Goes from last to first like ReadStacks. Esc leaves the remaining stacks with the layout and
    // displays they have.
    for (int s = stacks.GetCount() - 1; s >= 0; --s)
    {
        if (EscapeStops(progress))
            break;
        RestoreStackCell(*stacks.GetAt(s), *sheet);
    }
    // A step of 0 or less from the file would bin nothing: the sheet keeps its own.
    const double stored = sheetList.Get(NStr("DisplayMassStep"))->GetFloat();
    // NaN and infinity are refused as well. A stored 0 on a sheet whose step is 0.05 gives 0.05;
    // the on/off flag is still taken from the file.
    const double step = std::isfinite(stored) && stored > 0.0 ? stored : sheet->GetDisplayMassStep();
    (void)sheet->SetDisplayMassStep(step, sheetList.Get(NStr("UseDisplayMassStep"))->GetInt() != 0);
    // The option is set through the installed StoredSetSheets; without one the sheet keeps its own
    // setting.
    if (sheet->ShowsMatchSet())
        if (StoredSetSheets* setSheets = StoredSetSheets::Get())
            setSheets->SetShowOnlyEnabledPeaks(
                *sheet, sheetList.Get(NStr("Display_Only_Enabled"))->GetInt() != 0);
}

// False means that nothing was touched: no manager, no stored sheets or unreadable parameters.
// After that the answer is true, even if some sheets could not be restored.
bool ReadDesktopState(NInputXML& reader, SheetsManager* manager)
{
    if (manager == nullptr)
        return false;
    const XMLNode root = reader.GetNode();
    if (!HasChild(root, "Sheets"))
        return false;
    const std::unique_ptr<NParameterList> state = SheetsParam::Instance().NewList();
    if (!reader.ReadParameters(*state))
        return false;
    // An optional list missing from the file reads as its defaults: look at the file itself.
    if (HasChild(root, "ApplicationWindow"))
        ReadWindow(*state->Get(NStr("ApplicationWindow")));
    NParameter& sheets = *state->Get(NStr("Sheets"));
    if (sheets.GetCount() > 0)
    {
        // The total is one step per stored MS-Run plus one per sheet: 9 MS-Runs in 2 sheets give
        // 11.
        ShowProgress progress(NStr("Reload State"), NStr("Reloading State. Please wait..."),
                              CountStoredRuns(*state) + sheets.GetCount(), true, 0.1, true,
                              false, -1, ShowProgress::kStatusBar);
        for (int s = 0; s < sheets.GetCount(); ++s)
        {
            NParameter& entry = *sheets.GetAt(s);
            // The sheet has to exist before its settings can be applied, as its stacks and panes
            // are looked up by name and MS-Run.
            ApplySheetParam(BuildSheetFromParam(entry, &progress), entry, &progress);
            progress.Step();
        }
    }
    // Done after the loop, since the sheet can be found only once it has been rebuilt. A name that
    // matches no sheet changes nothing.
    const NString current(state->Get(NStr("CurrentSheet"))->GetString());
    if (!current.IsEmpty())
        if (Sheet* sheet = manager->FindSheetByName(current))
            (void)manager->SetCurrentSheet(sheet);
    return true;
}

SheetsDesktop::SheetsDesktop()
    : m_setSheets(std::make_unique<MatchSetStoredSheets>()),
      m_projectLink(std::make_unique<LeafProjectLink>())
{
    // The members are already built at this point. What was installed before is remembered, so
    // that the destructor can put it back.
    m_previousSetSheets = StoredSetSheets::Install(m_setSheets.get());
    m_previousProjectLink = GelProjectLink::Install(m_projectLink.get());
}

SheetsDesktop::~SheetsDesktop()
{
    // Each object is replaced only if it is still the installed one, so a later installation by
    // others is kept. This must happen here, before the members are destroyed, or the installed
    // pointers would dangle.
    if (GelProjectLink::Get() == m_projectLink.get())
        (void)GelProjectLink::Install(m_previousProjectLink);
    if (StoredSetSheets::Get() == m_setSheets.get())
        (void)StoredSetSheets::Install(m_previousSetSheets);
}

void SheetsDesktop::Write(NOutputXML& writer)
{
    WriteDesktopState(GetSheetsManager(), writer);
}

void SheetsDesktop::Read(NInputXML& reader)
{
    (void)ReadDesktopState(reader, GetSheetsManager());
}
