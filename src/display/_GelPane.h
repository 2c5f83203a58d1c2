#pragma once

#include "display/WarpZoomPane.h"
#include "msrun/GelPtr.h"

class Gel;
class GelGridCell;

/// The layer of the MS-Run pane chain that holds the MS-Run: one counted reference for the
/// pane's life, and the grid cell that frames the pane. User-interface thread only.
class _GelPane : public WarpZoomPane
{
public:
    /// Takes a reference on gel.
    _GelPane(NBaseView* parent, Gel& gel);
    /// Drops the reference; the MS-Run goes with the last one.
    ~_GelPane() override;

    /// Whether a frame is being asked for, read or installed; false here.
    [[nodiscard]] virtual bool IsFrameExtractionPending() const;

    [[nodiscard]] Gel& GetGel() const { return *m_gel; }
    /// Null until the pane is placed in a cell.
    [[nodiscard]] GelGridCell* GetGridCell() const { return m_gridCell; }
    void SetGridCell(GelGridCell* cell) { m_gridCell = cell; }

private:
    GelGridCell* m_gridCell = nullptr; // not owned
    Ptr<Gel> m_gel;
};
