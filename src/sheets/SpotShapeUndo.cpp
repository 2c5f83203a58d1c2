#include "sheets/SpotShapeUndo.h"

#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "prefs/NUserPreferences.h"

namespace
{
NUserPreferences* s_preferences = nullptr; // user-interface thread only; not owned
} // namespace

SpotShapeUndo::SpotShapeUndo(NCmd* command) : NUndo(command) {}

std::unique_ptr<NUndo> SpotShapeUndo::Create(NCmd* command)
{
    return std::make_unique<SpotShapeUndo>(command);
}

void SpotShapeUndo::SaveState()
{
    if (GelPane* pane = GetOwner())
        m_mode = pane->GetSpotOverlays().GetEffectiveShapeMode();
}

void SpotShapeUndo::Apply()
{
    GelPane* pane = GetOwner();
    if (pane == nullptr)
        return;
    SpotOverlayManager& layer = pane->GetSpotOverlays();
    const int present = layer.GetEffectiveShapeMode();
    layer.SetShapeMode(m_mode);
    StoreDefaultPeakShape(m_mode);
    m_mode = present;
}

void SetPeakDisplayPreferences(NUserPreferences* preferences)
{
    s_preferences = preferences;
}

NUserPreferences* GetPeakDisplayPreferences()
{
    return s_preferences;
}

void StoreDefaultPeakShape(int mode)
{
    if (s_preferences != nullptr)
        s_preferences->defaultPeakShape = mode;
}

void StoreDefaultPeakVisibility(bool visible)
{
    if (s_preferences != nullptr)
        s_preferences->defaultPeakVisible = visible;
}
