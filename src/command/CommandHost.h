#pragma once

#include "base/NDynamicArray.h"
#include "command/NAction.h"

class Gel;
class GelPane;
class NUndoList;
class Sheet;
class SheetsManager;

/// What the command library needs of the application above it: the current sheet and what it
/// shows, the undo lists of sheets, panes and MS-Runs, the application mode and the command
/// icons. The application installs one at start-up, before it builds the command table;
/// without one there is no sheet and the mode is "no sheet".
///
/// The sheet, pane and MS-Run types are opaque here: only the host looks inside them.
class CommandHost
{
public:
    virtual ~CommandHost() = default;

    /// The installed host, or the one that answers "no application".
    [[nodiscard]] static CommandHost& Get();
    /// Installs host (null removes it) and answers the one it replaces, or null; not owned.
    static CommandHost* Install(CommandHost* host);

    /// The current application mode bit: 1 no sheet, 2 sheet, 4 peak editing, 8 detection
    /// window open.
    [[nodiscard]] virtual int GetApplicationMode() = 0;
    /// Registers icon as the toolbar and menu image of the command number; the base records it
    /// in CommandIcons, which the menus and toolbars read.
    virtual void SetCommandIcon(int number, int icon);

    [[nodiscard]] virtual SheetsManager* GetSheetsManager() = 0;
    /// Null when there is no current sheet.
    [[nodiscard]] virtual Sheet* GetCurrentSheet() = 0;
    [[nodiscard]] virtual int GetSheetKind(Sheet& sheet) = 0;
    /// Replaces out by the panes of the sheet whose stack is selected.
    virtual void GetSelectedPanes(Sheet& sheet, NDynamicArray<GelPane*>& out) = 0;
    /// Replaces out by every pane of the sheet.
    virtual void GetAllPanes(Sheet& sheet, NDynamicArray<GelPane*>& out) = 0;
    /// Replaces out by the sheet's own undo list, then that of the match set it shows, if any.
    virtual void CollectSheetUndoLists(Sheet& sheet, NDynamicArray<NUndoList*>& out) = 0;

    [[nodiscard]] virtual Gel* GetPaneGel(GelPane& pane) = 0;
    /// True when the pane's selection box is a proper rectangle, not a single point.
    [[nodiscard]] virtual bool HasSelectionBox(GelPane& pane) = 0;
    [[nodiscard]] virtual int GetPeakOverlayCount(GelPane& pane) = 0;
    /// True when some pane's annotation layer holds an overlay; false for no panes.
    [[nodiscard]] virtual bool AnyPaneHasAnnotations(const NDynamicArray<GelPane*>& panes) = 0;
    /// The pane's own undo list.
    [[nodiscard]] virtual NUndoList& GetPaneUndoList(GelPane& pane) = 0;
    /// Replaces out by the pane's own undo list, then those of its drawing layers from the last
    /// layer to the first.
    virtual void CollectPaneUndoLists(GelPane& pane, NDynamicArray<NUndoList*>& out) = 0;

    [[nodiscard]] virtual NUndoList& GetGelUndoList(Gel& gel) = 0;
    /// The file identity of the MS-Run.
    [[nodiscard]] virtual NAction::GelIdentity GetGelIdentity(Gel& gel) = 0;
    /// The MS-Run open under the identity's file entry, or null.
    [[nodiscard]] virtual Gel* GetOpenGel(const NAction::GelIdentity& identity) = 0;

    // What the commands' own enable tests and check marks read. Each answers what holds while
    // the subsystem behind it does not exist: no match set, nothing unsaved, nothing shown.

    /// The number of the mouse-mode command in force (20001 "Move" at start).
    [[nodiscard]] virtual int GetMouseMode();
    /// The mode kind of the mouse mode in force (0 "Move" at start).
    [[nodiscard]] virtual int GetMouseModeKind();
    /// Makes the command number and its mode kind the mouse mode.
    virtual void SetMouseMode(int number, int kind);
    /// Whether the display setting that the toggle of that number switches is on.
    [[nodiscard]] virtual bool IsDisplaySwitchOn(int number);
    /// Whether the tool window that the toggle of that number shows is shown.
    [[nodiscard]] virtual bool IsToolWindowShown(int number);
    /// The number of labels on the label clipboard.
    [[nodiscard]] virtual int GetLabelClipboardCount();
    /// True when the workspace window, the workspace or an open sheet has unsaved changes.
    [[nodiscard]] virtual bool HasUnsavedChanges();
    /// The number of classes of the analysis set the sheet shows.
    [[nodiscard]] virtual int GetClassCount(Sheet& sheet);
    /// The selected peaks of the panes' peak layers; 0 here (no peak layers).
    [[nodiscard]] virtual int CountSelectedPeaks(const NDynamicArray<GelPane*>& panes);
    /// The selected annotations of the panes' annotation layers, each once; 0 here.
    [[nodiscard]] virtual int CountSelectedAnnotations(const NDynamicArray<GelPane*>& panes);
    /// True when a pane's annotation layer has a selected annotation; CountSelectedAnnotations
    /// is above 0 here.
    [[nodiscard]] virtual bool AnyPaneHasSelectedAnnotations(const NDynamicArray<GelPane*>& panes);
    /// True when the sheet shows a DIGE match set.
    [[nodiscard]] virtual bool ShowsDigeMatchSet(Sheet& sheet);
    /// True when the stack whose page was switched last is remembered and shown.
    [[nodiscard]] virtual bool IsSwitchedStackShown();
    /// True when a selected image stack of the sheet holds more than one MS-Run.
    [[nodiscard]] virtual bool HasSelectedMultiRunStack(Sheet& sheet);
    /// True when a peak-detection window is open.
    [[nodiscard]] virtual bool IsDetectionWindowOpen();

private:
    int m_mouseMode = 20001; // kept here until an application keeps its own
    int m_mouseModeKind = 0;
};
