#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"
#include "command/NUndo.h"

#include <memory>

class NCmd;

/// The undo record of one pane's selection box: it keeps a box and anchor and exchanges them
/// with the pane's, so the same record undoes and redoes.
class RegionUndo : public NUndo
{
public:
    explicit RegionUndo(NCmd* command);

    /// The creator handed to RecordUndo.
    [[nodiscard]] static std::unique_ptr<NUndo> Create(NCmd* command);

    /// Stores the owner pane's box and anchor.
    void SaveState() override;
    void Apply() override;

    [[nodiscard]] const QRect& GetRect() const { return m_rect; }
    [[nodiscard]] const QPoint& GetAnchor() const { return m_anchor; }

private:
    QRect m_rect{0, 0, 0, 0};
    QPoint m_anchor{0, 0};
};
