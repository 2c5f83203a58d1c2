/*
 * Keeps the one installed input device and forwards the free functions to it. The device is not
 * owned, so it must be uninstalled before it is destroyed.
 */
#include "view/QInputDevice.h"

namespace
{
QInputDevice* s_device = nullptr;
} // namespace

QInputDevice* QInputDevice::Install(QInputDevice* device)
{
    QInputDevice* previous = s_device;
    s_device = device;
    return previous;
}

QInputDevice* QInputDevice::GetInstalled()
{
    return s_device;
}

bool GetMouseState(QPoint& screenPoint)
{
    if (s_device == nullptr)
    {
        // Written even on failure, so the caller's point holds no stale position.
        screenPoint = kUnsetPoint;
        return false;
    }
    return s_device->GetMouseState(screenPoint);
}

int GetModifierKeys()
{
    return s_device == nullptr ? 0 : s_device->GetModifierKeys();
}

bool IsKeyDown(int virtualKey)
{
    return s_device != nullptr && s_device->IsKeyDown(virtualKey);
}
