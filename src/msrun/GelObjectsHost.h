#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

class BaseSpot;
class Gel;
class GelPane;
class NCmd;
class SelectableAnnotation;
class Sheet;

/// What object lists across MS-Runs need of the sheets and their panes beyond CommandHost (the
/// current sheet, its panes and their MS-Runs). The sheets install their own; the base one
/// finds no pane and does nothing. User-interface thread only.
class GelObjectsHost
{
public:
    virtual ~GelObjectsHost() = default;

    /// The installed host, or the base one.
    [[nodiscard]] static GelObjectsHost& Get();
    /// Installs host (null: the base one again) and answers the one it replaces; not owned.
    static GelObjectsHost* Install(GelObjectsHost* host);

    // Sheets.
    virtual void FindPanesOfGel(Sheet& sheet, const Gel& gel, NDynamicArray<GelPane*>& out);
    /// The pane the user works in, or null.
    [[nodiscard]] virtual GelPane* GetCurrentPane(Sheet& sheet);
    /// The sheet's current peak and annotation, or null.
    [[nodiscard]] virtual BaseSpot* GetCurrentPeak(Sheet& sheet);
    [[nodiscard]] virtual SelectableAnnotation* GetCurrentAnnotation(Sheet& sheet);
    /// Every image stack of the sheet clears its selection.
    virtual void ClearStackSelections(Sheet& sheet);
    /// The selections of every pane of the sheet, as one undo step under command.
    virtual void PushSelectionsUndo(Sheet& sheet, NCmd& command);
    /// The panes are redrawn (the stacks keep their state).
    virtual void RefreshPanes(Sheet& sheet, const NDynamicArray<GelPane*>& panes);
    /// Every image stack holding some of the panes turns the fewest pages that show one.
    virtual void ShowPanesInStacks(const NDynamicArray<GelPane*>& panes);
    [[nodiscard]] virtual bool IsDetectPeaksWindowOpen();

    // Panes.
    /// The pane's selected peaks and annotations, in their layers' order.
    virtual void GetSelectionOfPane(GelPane& pane, NDynamicArray<BaseSpot*>& peaks,
                                    NDynamicArray<SelectableAnnotation*>& annotations);
    /// A view undo for each pane, under command.
    virtual void RecordViewUndo(const NDynamicArray<GelPane*>& panes, NCmd& command);
    /// The pane's visible part in image pixels (right and bottom included).
    [[nodiscard]] virtual QRect GetVisibleImageRect(GelPane& pane);
    /// Scrolls the pane so that the image point is shown margin pixels inside.
    virtual void ShowPoint(GelPane& pane, const QPoint& point, int margin);
    /// Brings the panes to the image point at the reference's visible centre.
    virtual void SynchronizeOnCenter(GelPane& reference, const NDynamicArray<GelPane*>& panes);
};
