#pragma once

#include "display/PaneGelHost.h"

/// The program's one MS-Run host: the leaves' and panes' parts, the click commands "Delete
/// Peak" and "Edit SpotsSet" under which the peak operations record their undo, and the
/// sheets' match sets that peak deletion asks about, records and rebuilds. The application
/// installs it (GelHost::Install) once the click commands are registered.
class ClickCommandsGelHost : public PaneGelHost
{
public:
    [[nodiscard]] NCmd* GetClickCommand(Click click) override;
    [[nodiscard]] bool IsMatchedInSheet(Sheet& sheet, const NDynamicArray<Gel*>& gels) override;
    void PushMatchSetUndo(Sheet& sheet, NCmd& command) override;
    void ClearMatchTable(Sheet& sheet) override;
    [[nodiscard]] int GetAnnotationId(Annotation& annotation) override;
    void LinkAnnotations(Gel& gel, BaseSpot& spot, const NDynamicArray<int>& ids) override;
};
