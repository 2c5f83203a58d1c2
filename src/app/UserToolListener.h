#pragma once

#include "base/NModificationNotifier.h"

/// Follows the application's mouse mode: the landmarks of the current sheet's root match set
/// are shown exactly while the landmark mode is on. User-interface thread only.
class UserToolListener : public NModificationNotifier::Listener
{
public:
    using NModificationNotifier::Listener::Listener;

    void OnNotify() override;
};
