#pragma once

#include "base/QRect.h"

#include <vector>

class GelPane;
class QFont;
class QMessage;
class Sheet;

/// What the 3D pane asks of the report that owns it: the report's sheet and settings, and the
/// command chain that its keys and menu commands go up.
class Gel3DPaneReport
{
public:
    /// One region of one MS-Run pane to show, in MS-Run image pixels (inclusive).
    struct Data
    {
        GelPane* pane = nullptr; // not owned
        QRect region = kEmptyRect;
    };

    /// The synchronisation modes.
    static constexpr int kPeaks = 0;
    static constexpr int kRegion = 1;

    virtual ~Gel3DPaneReport() = default;

    /// The sheet the report belongs to; null when it has none.
    [[nodiscard]] virtual Sheet* GetReportSheet() const = 0;
    /// kPeaks or kRegion.
    [[nodiscard]] virtual int GetSynchronizationMode() const = 0;
    /// Whether the user hid some views of the sheet.
    [[nodiscard]] virtual bool HasHiddenViews() const = 0;
    /// Whether the report's synchronisation with the sheet is suspended.
    [[nodiscard]] virtual bool IsSynchronizationSuspended() const = 0;
    /// The font of the report's texts.
    [[nodiscard]] virtual QFont GetReportFont() const = 0;
    /// A command of the pane (keys, context menu), propagate flag set: the report handles it
    /// or passes it up its chain; whether someone handled it.
    virtual bool HandlePaneCommand(QMessage& message) = 0;
    /// Esc in the pane: stops the auto rotation when it runs, else the run animation.
    virtual void StopAnimations() = 0;
};
