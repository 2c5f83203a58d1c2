#pragma once

#include "ui/QControlPeer.h"

/// The native side of a static text or group box.
class QStaticTextPeer : public QControlPeer
{
public:
    /// Repaints the native window at once.
    virtual void UpdateNow() = 0;
};
