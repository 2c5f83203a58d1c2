#pragma once

#include "ui/DragAndDrop.h"

#include <wx/dataobj.h>

#include <vector>

class wxWindow;

/// Drags of the program's objects over wx: the wait for a drag runs a nested loop with the
/// pointer captured, the drag itself is a wxDropSource of the program's own data format, and
/// registered windows get a wxDropTarget that accepts only that format. User-interface thread
/// only.
class XDragAndDrop : public DragAndDrop::Driver
{
public:
    XDragAndDrop();
    ~XDragAndDrop() override;

    /// "application/x-spexia3-dragobjects".
    [[nodiscard]] static wxDataFormat GetDataFormat();

    void WaitForDragStart(StartWatcher& watcher) override;
    int RunDrag(const std::string& payload) override;
    bool RegisterTarget(void* nativeWindow, DragAndDrop::DropTarget& target) override;
    void RevokeTarget(DragAndDrop::DropTarget& target) override;

private:
    struct Registration;

    std::vector<Registration> m_registrations;
};
