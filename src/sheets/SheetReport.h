#pragma once

class GelObjects;

/// A report window of a sheet as the sheet reaches it: the report windows, which lie above the
/// sheets, implement it. The sheet finds its reports among the windows of its container.
class SheetReport
{
public:
    virtual ~SheetReport() = default;

    /// A suspended report neither follows the sheet nor is asked by it.
    [[nodiscard]] virtual bool IsSynchronizationSuspended() const = 0;
    /// The items the report shows; the sheet shows progress above a total of 10000.
    [[nodiscard]] virtual int GetItemCount() = 0;
    /// The sheet's selection changed: the report selects the objects it shows; true when it
    /// changed.
    virtual bool FollowSheetSelection(GelObjects& objects) = 0;
    /// The sheet's current objects changed: the report focuses them.
    virtual bool FollowCurrentObjects(GelObjects& objects) = 0;
    /// The report's current objects into out; false when it has none.
    virtual bool GetCurrentObjects(GelObjects& out) = 0;
    /// Asks for a rebuild at the next idle pass (only a dirty flag while the sheet is not
    /// current).
    virtual void RequestRefresh() = 0;
};
