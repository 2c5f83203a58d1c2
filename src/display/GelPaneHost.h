#pragma once

#include "base/NDynamicArray.h"
#include "base/QPoint.h"
#include "base/QRect.h"

class GelPane;
class PaneMatchTable;
class NMouseEvent;
class NString;
class NView;
class QDrawContext;
class Sheet;

/// What an MS-Run pane reads of the sheet around it and of the windows that draw over it: the
/// sheet of its cell with the sheet's display flags, the sheets manager's display switches, the
/// cell's texts, and the drawings of the landmarks, profiles, zoom windows and warps. The sheets
/// and those windows install one when they exist; the base answers what holds without them: a
/// pane has no sheet (every flag off, no display reference), no switch is on and nothing is
/// drawn. User-interface thread only.
class GelPaneHost
{
public:
    /// The sheet of a pane and the sheet's flags.
    struct SheetState
    {
        Sheet* sheet = nullptr;       // null: the pane is in no sheet
        GelPane* reference = nullptr; // the sheet's display reference pane
        int kind = -1;                // 0 raw data, 1 match set, 2 analysis set, 3 image pool
        bool aligned = false;
        bool dualColor = false;
        bool blink = false;
        bool showVectors = false;
        bool showRegion = false;
        int overlappedShape = -1; // the reference's peaks over the panes; -1: the layer's mode
    };

    virtual ~GelPaneHost() = default;

    /// The installed host, or the base one.
    [[nodiscard]] static GelPaneHost& Get();
    /// Installs host (null: the base one again) and answers the one it replaces; not owned.
    static GelPaneHost* Install(GelPaneHost* host);

    // The sheet.
    [[nodiscard]] virtual SheetState GetSheetState(const GelPane& pane);
    /// Replaces out by every pane of the sheet.
    virtual void GetSheetPanes(Sheet& sheet, NDynamicArray<GelPane*>& out);
    /// Replaces out by the panes of the pane's stack, itself included.
    virtual void GetStackPanes(const GelPane& pane, NDynamicArray<GelPane*>& out);
    /// The title of the pane's stack; empty outside a stack.
    virtual void GetStackTitle(const GelPane& pane, NString& out);
    /// The pane's stack lets go of it.
    virtual void RemoveFromStack(GelPane& pane);
    /// The pane's selected state changed.
    virtual void OnPaneSelectionChanged(GelPane& pane);
    /// The match table of the pane's sheet; none in the base (no sheet keeps one yet).
    [[nodiscard]] virtual PaneMatchTable* GetMatchTable(const GelPane& pane);
    /// Brings the panes onto the visible pages of their stacks; nothing in the base.
    virtual void ShowPanesInStacks(const NDynamicArray<GelPane*>& panes);
    /// The view of the pane's image stack; null outside a stack (the base).
    [[nodiscard]] virtual NView* GetStackView(const GelPane& pane);

    // Presses.
    /// The landmark manager of the pane's MS-Run is offered the press (landmarkMode: the
    /// application's mouse mode is the landmark mode); whether it took it. No MS-Run has one
    /// in the base.
    virtual bool OfferLandmarkPress(GelPane& pane, const NMouseEvent& event, bool landmarkMode);
    /// The centre of the landmark annotation of the pane's MS-Run nearest to point (city-block
    /// distance below 10000) into position; false when the run has no landmark category or
    /// none lies that near. None in the base.
    virtual bool FindNearestLandmark(GelPane& pane, const QPoint& point, QPoint& position);

    // The sheets manager's display switches.
    [[nodiscard]] virtual bool ShowsGridLines();
    [[nodiscard]] virtual bool ShowsProfiles();
    [[nodiscard]] virtual bool ShowsRunLabels();
    /// Whether every pane shows its overview inset.
    [[nodiscard]] virtual bool ShowsOverview();
    /// Whether a "Detect Peaks" window is open (and not minimised).
    [[nodiscard]] virtual bool IsDetectPeaksWindowOpen();
    /// A pane began (true) or ended an isotope edit; nothing in the base.
    virtual void SetPeakEditing(bool editing);

    // The cell.
    /// The texts of the pane's grid cell, and whether its label shows the pane aligned.
    virtual void SetCellTexts(GelPane& pane, const NString& title, const NString& subtitle,
                              bool aligned);
    /// The cell redraws its label through context.
    virtual void RedrawCellLabel(GelPane& pane, QDrawContext& context);

    // Drawings over the pane, in its view coordinates.
    /// The drawing of the pane's warp.
    virtual void DrawWarp(GelPane& pane, QDrawContext& context, const QRect& rect);
    /// The landmarks of the pane's MS-Run.
    virtual void DrawLandmarks(GelPane& pane, QDrawContext& context, const QRect& rect);
    /// The profiles at the last pointer position.
    virtual void DrawProfiles(GelPane& pane, QDrawContext& context);
    /// The pane that drew profiles last erases them; none drew them in the base.
    virtual void EraseProfiles();
    /// The zoom windows that show a part of the pane redraw now.
    virtual void RedrawZoomWindowsOf(GelPane& pane);
    /// The zoom windows follow the pointer in pane at the image point (pane null: in none).
    virtual void UpdateZoomWindows(GelPane* pane, const QPoint& imagePoint);
};
