#pragma once

#include "base/QPoint.h"
#include "command/NUndo.h"
#include "display/ZoomScale.h"

#include <memory>

class GelPane;

/// The undo record of a pane's view: the origin (offset) and zoom from before a move or zoom.
/// Applying it exchanges them with the pane's, so that the same record undoes and redoes.
class GelMoveZoomUndo : public NUndo
{
public:
    using RuntimeClass = TRuntimeClass<GelMoveZoomUndo, NUndo>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit GelMoveZoomUndo(NCmd* command);
    /// The creator handed to RecordUndo and RecordUndoForEach.
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);

    /// Exchanges the saved view with the pane's; a new frame is asked for only when they differ.
    void Apply() override;
    /// Saves the pane's origin and zoom.
    void SaveState() override;

    [[nodiscard]] const QPoint& GetSavedOrigin() const { return m_savedOrigin; }
    [[nodiscard]] const ZoomScale& GetSavedZoom() const { return m_savedZoom; }

protected:
    /// The pane whose undo list holds the record; null when none.
    [[nodiscard]] GelPane* GetPane() const;

private:
    QPoint m_savedOrigin;
    ZoomScale m_savedZoom{0.0f, 0.0f};
};
