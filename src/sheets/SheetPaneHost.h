#pragma once

#include "display/GelPaneHost.h"

class GelStackPane;

/// The host of the panes that sit in the stacks of sheets: a pane's sheet is the sheet of its
/// cell's stack, with that sheet's reference and display flags; the stack answers for its
/// panes and title, the cell shows the pane's texts, and the switches are the program's sheets
/// manager's. User-interface thread only.
class SheetPaneHost : public GelPaneHost
{
public:
    /// The landmarks of the matching library: a press in a pane, and their drawing.
    using LandmarkPress = bool (*)(GelPane& pane, const NMouseEvent& event, bool landmarkMode);
    using LandmarkDraw = void (*)(GelPane& pane, QDrawContext& context);
    using LandmarkNearest = bool (*)(GelPane& pane, const QPoint& point, QPoint& position);
    static void InstallLandmarkHooks(LandmarkPress press, LandmarkDraw draw,
                                     LandmarkNearest nearest = nullptr);

    /// Installs the one SheetPaneHost unless a SheetPaneHost is installed already, the
    /// sheets' SheetCloser unless a closer is installed, and SheetObjectsHost::Ensure.
    static void Ensure();

    /// The stack of the pane's cell, or null.
    [[nodiscard]] static GelStackPane* StackOf(const GelPane& pane);
    /// The sheet of that stack, or null.
    [[nodiscard]] static Sheet* SheetOf(const GelPane& pane);

    [[nodiscard]] SheetState GetSheetState(const GelPane& pane) override;
    void GetSheetPanes(Sheet& sheet, NDynamicArray<GelPane*>& out) override;
    void GetStackPanes(const GelPane& pane, NDynamicArray<GelPane*>& out) override;
    void GetStackTitle(const GelPane& pane, NString& out) override;
    void RemoveFromStack(GelPane& pane) override;
    /// The sheet's selection channel.
    void OnPaneSelectionChanged(GelPane& pane) override;
    /// The loaded matches of the sheet's match set when the matching library keeps them as a
    /// pane table; null otherwise.
    [[nodiscard]] PaneMatchTable* GetMatchTable(const GelPane& pane) override;
    void ShowPanesInStacks(const NDynamicArray<GelPane*>& panes) override;
    [[nodiscard]] NView* GetStackView(const GelPane& pane) override;
    /// The sheets manager's switches; without one, run labels are shown and the rest off.
    [[nodiscard]] bool ShowsGridLines() override;
    [[nodiscard]] bool ShowsProfiles() override;
    [[nodiscard]] bool ShowsRunLabels() override;
    [[nodiscard]] bool ShowsOverview() override;
    [[nodiscard]] bool IsDetectPeaksWindowOpen() override;
    /// The sheets manager's peak-editing flag.
    void SetPeakEditing(bool editing) override;
    /// The cell's title and subtitle, and its label's text with the aligned flag.
    void SetCellTexts(GelPane& pane, const NString& title, const NString& subtitle,
                      bool aligned) override;
    /// The cell's label.
    void RedrawCellLabel(GelPane& pane, QDrawContext& context) override;
    /// The pane's profiles at the last pointer position, when it drew them last.
    void DrawProfiles(GelPane& pane, QDrawContext& context) override;
    /// The installed landmark hooks; none: the press is not taken and nothing is drawn.
    bool OfferLandmarkPress(GelPane& pane, const NMouseEvent& event, bool landmarkMode) override;
    void DrawLandmarks(GelPane& pane, QDrawContext& context, const QRect& rect) override;
    bool FindNearestLandmark(GelPane& pane, const QPoint& point, QPoint& position) override;
    /// The drawing of the pane's warp over it.
    void DrawWarp(GelPane& pane, QDrawContext& context, const QRect& rect) override;
    void EraseProfiles() override;
};
