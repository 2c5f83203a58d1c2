#pragma once

#include "ui/DragAndDrop.h"

class QRootPane;

/// The drop target of a root pane's native window: drags of the program's objects go to the
/// pane (QRootPane::DragOver, DropObjects, OnDragLeave). The pane's native window registers it.
class RootPaneDropTarget : public DragAndDrop::DropTarget
{
public:
    explicit RootPaneDropTarget(QRootPane& pane) : m_pane(pane) {}

    int OnDragOver(DragAndDrop::Objects* objects, const QPoint& screen) override;
    bool OnDrop(DragAndDrop::Objects* objects, const QPoint& screen) override;
    void OnDragLeave() override;

private:
    QRootPane& m_pane; // not owned; outlives its native window's target
};
