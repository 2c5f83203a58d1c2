#pragma once

#include "display/PaneGelHost.h"

/// The program's one MS-Run host: the leaves' and panes' parts, and the click commands "Delete
/// Peak" and "Edit SpotsSet" under which the peak operations record their undo. The application
/// installs it (GelHost::Install) once the click commands are registered.
class ClickCommandsGelHost : public PaneGelHost
{
public:
    [[nodiscard]] NCmd* GetClickCommand(Click click) override;
    [[nodiscard]] int GetAnnotationId(Annotation& annotation) override;
    void LinkAnnotations(Gel& gel, BaseSpot& spot, const NDynamicArray<int>& ids) override;
};
