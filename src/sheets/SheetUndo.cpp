/*
 * Takes a snapshot of a sheet's grid size, display modes and the stack index of each pane, and
 * puts it back later. SaveState fills m_saved; Apply snapshots the present state, restores m_saved
 * and swaps the two, so one record serves undo and redo in turn. Panes are remembered by the
 * identity of their MS-Run instead of by pointer, so a record stays usable when a run has been
 * closed meanwhile.
 */
#include "sheets/SheetUndo.h"

#include "base/NException.h"
#include "command/CommandHost.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <new>
#include <utility>

const NRuntimeInfo SheetUndo::s_runtimeInfo("SheetUndo");

int SheetUndo::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* SheetUndo::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& SheetUndo::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

SheetUndo::State::~State()
{
    Clear();
}

// Deletes the owned records but leaves the scalar fields as they are; Save overwrites those when
// it has a sheet.
void SheetUndo::State::Clear()
{
    for (int i = 0; i < stacks.GetCount(); ++i)
        delete stacks[i];
    stacks.RemoveLast(stacks.GetCount());
    for (int i = 0; i < gels.GetCount(); ++i)
        delete gels[i];
    gels.RemoveLast(gels.GetCount());
}

void SheetUndo::State::Swap(State& other)
{
    std::swap(columns, other.columns);
    std::swap(rows, other.rows);
    stacks.Swap(other.stacks);
    gels.Swap(other.gels);
    std::swap(dualColor, other.dualColor);
    std::swap(transparentBlink, other.transparentBlink);
    std::swap(overlappedShape, other.overlappedShape);
    std::swap(showVectors, other.showVectors);
    std::swap(displayMassStep, other.displayMassStep);
    std::swap(useDisplayMassStep, other.useDisplayMassStep);
}

SheetUndo::SheetUndo(NCmd* command, Sheet* sheet) : NUndo(command), m_sheet(sheet) {}

SheetUndo::~SheetUndo() = default;

int SheetUndo::GetItemCount() const
{
    return m_saved.gels.GetCount();
}

void SheetUndo::Save(State& state) const
{
    state.Clear();
    if (m_sheet == nullptr)
        return;
    const QPoint grid = m_sheet->GetGridSize();
    state.columns = grid.x;
    state.rows = grid.y;
    state.dualColor = m_sheet->IsDualColor() ? 1 : 0;
    state.transparentBlink = m_sheet->IsTransparentBlink() ? 1 : 0;
    state.overlappedShape = m_sheet->GetOverlappedShape();
    state.showVectors = m_sheet->ShowsVectors() ? 1 : 0;
    state.useDisplayMassStep = m_sheet->UsesDisplayMassStep() ? 1 : 0;
    state.displayMassStep = m_sheet->GetDisplayMassStep();
    CommandHost& host = CommandHost::Get();
    NDynamicArray<GelStackPane*> stacks;
    m_sheet->GetStacks(stacks);
    NDynamicArray<GelPane*> panes;
    for (int s = 0; s < stacks.GetCount(); ++s)
    {
        if (!state.stacks.Add(new StackData))
            throw QMemoryException();
        (void)stacks[s]->GetPanes(panes);
        for (int p = 0; p < panes.GetCount(); ++p)
        {
            auto* data = new GelData;
            data->gel = host.GetGelIdentity(panes[p]->GetGel());
            // With two panes in the first stack and one in the second, the three records get the
            // indices 0, 0 and 1.
            data->stack = s;
            if (!state.gels.Add(data))
            {
                // A failed Add leaves the record with this method, so it is deleted before the
                // throw.
                delete data;
                throw QMemoryException();
            }
        }
    }
}

void SheetUndo::Restore(const State& state)
{
    // The grid size comes first: the saved stack indices refer to the stacks of a grid of that
    // size, and the stacks are fetched after it.
    m_sheet->SetGridSize(state.columns, state.rows);
    if (SheetsManager* manager = GetSheetsManager())
        manager->Invalidate();
    NDynamicArray<GelStackPane*> stacks;
    m_sheet->GetStacks(stacks);
    CommandHost& host = CommandHost::Get();
    for (int i = state.gels.GetCount() - 1; i >= 0; --i)
    {
        const GelData& data = *state.gels[i];
        Gel* gel = host.GetOpenGel(data.gel);
        // A run that is not open, or an index outside the present stacks, is skipped and its pane
        // stays where it is.
        if (gel == nullptr || data.stack < 0 || data.stack >= stacks.GetCount())
            continue;
        if (GelPane* pane = m_sheet->FindPaneOfGel(*gel))
            (void)stacks[data.stack]->AddPane(*pane);
    }
    m_sheet->SetDualColor(state.dualColor != 0);
    m_sheet->SetTransparentBlink(state.transparentBlink != 0);
    m_sheet->SetOverlappedShape(state.overlappedShape);
    m_sheet->SetShowVectors(state.showVectors != 0);
    (void)m_sheet->SetDisplayMassStep(state.displayMassStep, state.useDisplayMassStep != 0);
}

void SheetUndo::SaveState()
{
    Save(m_saved);
}

void SheetUndo::Apply()
{
    if (m_sheet == nullptr)
        return;
    State present;
    // Must precede Restore, which overwrites the state being captured. If 2 by 1 was saved and the
    // sheet is now 3 by 2, the sheet becomes 2 by 1 and m_saved holds 3 by 2 for the next Apply.
    Save(present);
    Restore(m_saved);
    m_saved.Swap(present);
}

void PushSheetUndo(NCmd* command)
{
    if (Sheet* sheet = GetCurrentSheet())
        sheet->GetUndoList().Push(std::unique_ptr<NUndo>(new (std::nothrow)
                                                             SheetUndo(command, sheet)));
}
