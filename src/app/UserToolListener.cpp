/*
 * Shows or hides the current sheet's landmarks when the mouse mode changes; without an observed
 * object or a landmark manager nothing happens.
 */
#include "app/UserToolListener.h"

#include "command/CommandHost.h"
#include "match/LandmarkManager.h"
#include "sheets/SheetsManager.h"

namespace
{
constexpr int kLandmarkMode = 8;
}

void UserToolListener::OnNotify()
{
    if (GetObject() == nullptr)
        return;
    if (LandmarkManager* manager = LandmarkManager::FromSheet(GetCurrentSheet()))
        manager->SetVisible(CommandHost::Get().GetMouseModeKind() == kLandmarkMode);
}
