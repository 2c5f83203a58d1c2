#pragma once

#include "base/QPoint.h"

/// The pointer and the keyboard as the views and mouse tasks read them: the native layer
/// installs one, tests their own. User-interface thread only.
class QInputDevice
{
public:
    QInputDevice() = default;
    QInputDevice(const QInputDevice&) = delete;
    QInputDevice& operator=(const QInputDevice&) = delete;
    virtual ~QInputDevice() = default;

    /// The pointer's screen position into screenPoint; true when the left, right or middle
    /// button is down.
    virtual bool GetMouseState(QPoint& screenPoint) = 0;
    /// The modifier keys down now: 1 Shift, 2 Control, 4 Alt.
    virtual int GetModifierKeys() = 0;
    /// Whether the key is down now, read without taking anything out of the input: virtualKey
    /// is an upper-case letter or digit code ('F' is 70).
    virtual bool IsKeyDown(int virtualKey) = 0;

    /// Installs device (null: none) and answers the one it replaces; not owned.
    static QInputDevice* Install(QInputDevice* device);
    [[nodiscard]] static QInputDevice* GetInstalled();
};

/// The installed device's answer; without one no button is down and the point is kUnsetPoint.
bool GetMouseState(QPoint& screenPoint);
/// The installed device's answer; 0 without one.
int GetModifierKeys();
/// The installed device's answer; false without one.
bool IsKeyDown(int virtualKey);
