/*
 * Makes changes to the grid lines undoable by exchanging a saved state with the present one.
 * SaveState records whether the lines are shown and their settings, and Apply swaps both, so the
 * same record serves undo and redo in turn.
 */
#include "sheets/GridLinesUndo.h"

#include "command/NUndoList.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"

#include <new>
#include <utility>

const NRuntimeInfo GridLinesUndo::s_runtimeInfo("GridLinesUndo");

int GridLinesUndo::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GridLinesUndo::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GridLinesUndo::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

GridLinesUndo::GridLinesUndo(NCmd* command) : NUndo(command) {}

std::unique_ptr<NUndo> GridLinesUndo::Create(NCmd* command)
{
    // A failed allocation gives an empty pointer instead of an exception.
    return std::unique_ptr<NUndo>(new (std::nothrow) GridLinesUndo(command));
}

void GridLinesUndo::SaveState()
{
    const SheetsManager* manager = GetSheetsManager();
    // Without a manager the lines count as hidden.
    m_shown = manager != nullptr && manager->GetShowGridLines() ? 1 : 0;
    if (const NUserPreferences* preferences = Sheet::GetUserPreferences())
        m_settings = preferences->grid;
}

// If the record holds shown and the lines are now hidden, this shows them and keeps hidden for the
// next call.
void GridLinesUndo::Apply()
{
    SheetsManager* manager = GetSheetsManager();
    NUserPreferences* preferences = Sheet::GetUserPreferences();
    const bool shown = manager != nullptr && manager->GetShowGridLines();
    const GridLineSettings present = preferences != nullptr ? preferences->grid : m_settings;
    // Written before ApplyGridLines so the new settings are in place when the grids are made.
    if (preferences != nullptr)
        preferences->grid = m_settings;
    // Shown grids are made again when only the settings change, so that they follow them.
    if (manager != nullptr && (shown != (m_shown != 0) || (shown && !(present == m_settings))))
    {
        manager->SetShowGridLines(m_shown != 0);
        manager->ApplyGridLines();
    }
    m_shown = shown ? 1 : 0;
    m_settings = present;
}

void PushGridLinesUndo(NCmd* command)
{
    NUndoList::GetGlobal().Push(GridLinesUndo::Create(command));
}
