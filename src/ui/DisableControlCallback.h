#pragma once

/// While an instance lives, the native layer reports no control notification: text set from
/// code is not a user action. Scopes nest; notifications come back when the outermost ends.
/// User-interface thread only.
class DisableControlCallback
{
public:
    DisableControlCallback();
    DisableControlCallback(const DisableControlCallback&) = delete;
    DisableControlCallback& operator=(const DisableControlCallback&) = delete;
    virtual ~DisableControlCallback();

    /// False inside a scope.
    [[nodiscard]] static bool AreNotificationsEnabled();
};
