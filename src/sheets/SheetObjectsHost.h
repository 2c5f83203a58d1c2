#pragma once

#include "msrun/GelObjectsHost.h"

/// Object lists across MS-Runs over the sheets: panes and stacks are the sheet's, a pane's
/// selection is its peak layer's (annotation layers select nothing yet), and the current pane
/// is the sheet's first selected one. User-interface thread only.
class SheetObjectsHost : public GelObjectsHost
{
public:
    /// Installs the one SheetObjectsHost unless a SheetObjectsHost is installed already.
    static void Ensure();

    void FindPanesOfGel(Sheet& sheet, const Gel& gel, NDynamicArray<GelPane*>& out) override;
    [[nodiscard]] GelPane* GetCurrentPane(Sheet& sheet) override;
    [[nodiscard]] BaseSpot* GetCurrentPeak(Sheet& sheet) override;
    void ClearStackSelections(Sheet& sheet) override;
    void PushSelectionsUndo(Sheet& sheet, NCmd& command) override;
    void RefreshPanes(Sheet& sheet, const NDynamicArray<GelPane*>& panes) override;
    void ShowPanesInStacks(const NDynamicArray<GelPane*>& panes) override;
    [[nodiscard]] bool IsDetectPeaksWindowOpen() override;
    void GetSelectionOfPane(GelPane& pane, NDynamicArray<BaseSpot*>& peaks,
                            NDynamicArray<SelectableAnnotation*>& annotations) override;
    void RecordViewUndo(const NDynamicArray<GelPane*>& panes, NCmd& command) override;
    [[nodiscard]] QRect GetVisibleImageRect(GelPane& pane) override;
    void ShowPoint(GelPane& pane, const QPoint& point, int margin) override;
    void SynchronizeOnCenter(GelPane& reference, const NDynamicArray<GelPane*>& panes) override;
};
