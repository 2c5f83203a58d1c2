#pragma once

#include "msrun/MSRunCommandHost.h"

/// The sheets half of the command library's host, answered from the program's sheets manager:
/// the current sheet, its panes and their MS-Runs, the undo lists of sheets and panes, and the
/// manager's display switches. The application's host derives from it.
class SheetsCommandHost : public MSRunCommandHost
{
public:
    /// The command numbers of the manager's display switches.
    static constexpr int kGridLinesSwitch = 6201;
    static constexpr int kOverviewSwitch = 40622;
    static constexpr int kScrollbarsSwitch = 40623;
    static constexpr int kProfilesSwitch = 40624;
    static constexpr int kRunLabelsSwitch = 40690;
    /// The contrast window's toggle.
    static constexpr int kContrastWindow = 6262;
    // The current sheet's display modes.
    static constexpr int kDualColorSwitch = 40651;
    static constexpr int kBlinkSwitch = 40653;
    static constexpr int kOverlappedCrossed = 40359;
    static constexpr int kOverlappedOutlined = 40360;
    static constexpr int kOverlappedNone = 40361;

    [[nodiscard]] SheetsManager* GetSheetsManager() override;
    [[nodiscard]] Sheet* GetCurrentSheet() override;
    [[nodiscard]] int GetSheetKind(Sheet& sheet) override;
    void GetSelectedPanes(Sheet& sheet, NDynamicArray<GelPane*>& out) override;
    void GetAllPanes(Sheet& sheet, NDynamicArray<GelPane*>& out) override;
    void CollectSheetUndoLists(Sheet& sheet, NDynamicArray<NUndoList*>& out) override;

    [[nodiscard]] Gel* GetPaneGel(GelPane& pane) override;
    [[nodiscard]] bool HasSelectionBox(GelPane& pane) override;
    /// The overlays of the pane's peak layer.
    [[nodiscard]] int GetPeakOverlayCount(GelPane& pane) override;
    /// Whether a pane's annotation layer shows an annotation.
    [[nodiscard]] bool AnyPaneHasAnnotations(const NDynamicArray<GelPane*>& panes) override;
    /// CountSelectedPeaksOfPanes.
    [[nodiscard]] int CountSelectedPeaks(const NDynamicArray<GelPane*>& panes) override;
    /// The distinct (MS-Run, identifier) pairs selected in the panes' annotation layers.
    [[nodiscard]] int CountSelectedAnnotations(const NDynamicArray<GelPane*>& panes) override;
    /// Without counting: enable tests ask it at every menu update.
    [[nodiscard]] bool AnyPaneHasSelectedAnnotations(
        const NDynamicArray<GelPane*>& panes) override;
    [[nodiscard]] NUndoList& GetPaneUndoList(GelPane& pane) override;
    void CollectPaneUndoLists(GelPane& pane, NDynamicArray<NUndoList*>& out) override;

    /// The manager's switch of that toggle, or the current sheet's dual colour, blink or
    /// overlapped-shape mode; false without a manager or for another number.
    [[nodiscard]] bool IsDisplaySwitchOn(int number) override;
    /// The contrast window's "Contrast Mapping": whether it exists and is visible.
    [[nodiscard]] bool IsToolWindowShown(int number) override;
    [[nodiscard]] bool IsDetectionWindowOpen() override;
    /// The classes of an analysis-set sheet; 0 for another sheet.
    [[nodiscard]] int GetClassCount(Sheet& sheet) override;
    /// The sheet's match-set node is a DIGE set.
    [[nodiscard]] bool ShowsDigeMatchSet(Sheet& sheet) override;
    /// The grid of the last cell move is visible.
    [[nodiscard]] bool IsSwitchedStackShown() override;
    /// A selected stack of the sheet holds more than one pane.
    [[nodiscard]] bool HasSelectedMultiRunStack(Sheet& sheet) override;
};
