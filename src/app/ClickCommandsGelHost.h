#pragma once

#include "msrun/GelHost.h"

/// The part of the MS-Run host that the command set fills: the click commands "Delete Peak"
/// and "Edit SpotsSet" under which the peak operations record their undo. The application
/// installs it (GelHost::Install) once the click commands are registered.
class ClickCommandsGelHost : public GelHost
{
public:
    [[nodiscard]] NCmd* GetClickCommand(Click click) override;
};
