#pragma once

class Sheet;

/// Picks the batch down to which "Undo" and "Redo" go: the undo dialog implements it over the
/// batches of the sheet's lists. User-interface thread only.
class UndoBatchChooser
{
public:
    /// The row "Truncate history".
    static constexpr int kTruncateHistory = -1;
    /// The kind masks: every kind, and edits only.
    static constexpr int kAllKinds = 31;
    static constexpr int kEditKinds = 16;

    virtual ~UndoBatchChooser() = default;

    /// Over sheet in the undo (or redo) direction: false when it had nothing to list or was
    /// cancelled; otherwise the picked batch number and the kind mask.
    virtual bool Choose(Sheet& sheet, bool undo, int& batch, int& mask) = 0;

    /// The installed chooser, not owned; null while none is installed.
    static void Install(UndoBatchChooser* chooser);
    [[nodiscard]] static UndoBatchChooser* Get();
};
