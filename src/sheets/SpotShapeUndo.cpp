/*
 * Keeps one peak shape mode per undo record and exchanges it with the mode the pane shows.
 * SaveState must run before the command changes the shape; Apply then swaps the two modes, so the
 * same record serves undo and redo in turn. Without an owner pane both leave the record as it is.
 */
#include "sheets/SpotShapeUndo.h"

#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"

#include <new>

const NRuntimeInfo SpotShapeUndo::s_runtimeInfo("SpotShapeUndo");

int SpotShapeUndo::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* SpotShapeUndo::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& SpotShapeUndo::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

SpotShapeUndo::SpotShapeUndo(NCmd* command) : NUndo(command) {}

std::unique_ptr<NUndo> SpotShapeUndo::Create(NCmd* command)
{
    return std::unique_ptr<NUndo>(new (std::nothrow) SpotShapeUndo(command));
}

void SpotShapeUndo::SaveState()
{
    if (const GelPane* pane = GetOwner())
        m_mode = pane->GetSpotOverlays().GetEffectiveShapeMode();
}

void SpotShapeUndo::Apply()
{
    GelPane* pane = GetOwner();
    if (pane == nullptr)
        return;
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    // Read before SetShapeMode overwrites it. With 2 saved and 0 shown, the layer gets 2 and the
    // record keeps 0 for the next Apply.
    const int present = layer.GetEffectiveShapeMode();
    layer.SetShapeMode(m_mode);
    StoreDefaultPeakShape(m_mode);
    m_mode = present;
}

void StoreDefaultPeakShape(int mode)
{
    if (NUserPreferences* preferences = Sheet::GetUserPreferences())
        preferences->defaultPeakShape = mode;
}

void StoreDefaultPeakVisibility(bool visible)
{
    if (NUserPreferences* preferences = Sheet::GetUserPreferences())
        preferences->defaultPeakVisible = visible;
}
