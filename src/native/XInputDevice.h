#pragma once

#include "view/QInputDevice.h"

/// The pointer and the modifier keys as the display reports them now.
class XInputDevice : public QInputDevice
{
public:
    bool GetMouseState(QPoint& screenPoint) override;
    int GetModifierKeys() override;
    bool IsKeyDown(int virtualKey) override;
};
