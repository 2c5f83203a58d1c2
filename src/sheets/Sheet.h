#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "base/NString.h"
#include "base/QColor.h"
#include "msrun/GelID.h"
#include "msrun/GlobalID.h"
#include "ui/DelayedCallback.h"
#include "ui/QClock.h"
#include "ui/QWindowContainer.h"
#include "view/NGridCell.h"

#include <cstdint>
#include <memory>
#include <vector>

class Gel;
class GelObjects;
class GelPane;
class GelStackPane;
class MatchSet;
class NGridPane;
class NPopulation;
class NUndoList;
class NUserPreferences;
class SheetReport;
class SheetsManager;

/// The parts of a sheet's name: the shown title, the base name without the number suffix and
/// that number (0: none).
struct SheetTitle
{
    NString title;
    NString base;
    int number = 0;
};

/// The title of a sheet given name: a name ending in "(n)" keeps n unless a sheet with its base
/// name has a number of n or more; a name already in use gets the next number, written as
/// base + "(" + number + ")". nextNumber is 1 + the largest number among the open sheets with
/// the base name, 0 when there is none.
[[nodiscard]] SheetTitle MakeUniqueSheetTitle(const NBaseString& name,
                                              int (*nextNumber)(const NBaseString& base,
                                                                void* data),
                                              void* data);

/// One page of the image area: a grid of image stacks of MS-Run panes with its own undo list,
/// report windows, five change channels, display reference and the display settings that
/// couple its panes (alignment, dual colour, transparent blink, overlapped peaks, match vectors,
/// display mass step), and the current peak and annotation. Sheets are deleted by closing their
/// last panes. Only the current sheet of its manager is visible. User-interface thread only.
class Sheet : public NGridCell
{
public:
    using RuntimeClass = TRuntimeClass<Sheet, NGridCell>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The kinds.
    static constexpr int kRawDataSheet = 0;
    static constexpr int kMatchSetSheet = 1;
    static constexpr int kAnalysisSetSheet = 2;
    static constexpr int kImagePoolSheet = 3;

    /// The change channels; a raised channel notifies with its index as the kind.
    static constexpr int kSelectionChannel = 0;
    static constexpr int kReferenceChannel = 2;
    static constexpr int kPanesChannel = 3;
    static constexpr int kCurrentObjectChannel = 4;
    static constexpr int kChannelCount = 5;

    /// Seconds from a raised channel to the synchronisation pass.
    static constexpr double kSyncDelay = 0.1;
    /// Report items above which the reports follow the sheet under a progress scope.
    static constexpr int kReportProgressItems = 10000;
    /// Seconds from transparent to opaque, and the shortest blink tick.
    static constexpr double kBlinkPeriod = 1.0;
    static constexpr double kMinBlinkInterval = 0.04;
    /// Phase units of one fade out and in.
    static constexpr int kBlinkCycle = 510;
    /// The parts a closing sheet saves.
    static constexpr int kSaveParts = 0x3BC;
    /// The colour-table entry of the tag of a pane of a reference leaf.
    static constexpr int kReferenceTagColor = 7;

    /// One stack when a sheet is rebuilt from the stored desktop state.
    class StackData
    {
    public:
        /// One MS-Run of the stack: its file identity, its identifier and its project's.
        struct GelData
        {
            GelID id;
            GlobalID gelIdentifier;
            GlobalID projectIdentifier;
        };

        StackData(const NBaseString& name, const GlobalID& identifier)
            : m_name(name), m_identifier(identifier)
        {
        }

        void AddGel(const GelID& id, const GlobalID& gelIdentifier,
                    const GlobalID& projectIdentifier);

        [[nodiscard]] const NString& GetName() const { return m_name; }
        [[nodiscard]] const GlobalID& GetIdentifier() const { return m_identifier; }
        [[nodiscard]] int GetGelCount() const { return int(m_gels.size()); }
        [[nodiscard]] const GelData& GetGel(int index) const { return *m_gels[std::size_t(index)]; }

    private:
        NString m_name;
        GlobalID m_identifier;
        std::vector<std::unique_ptr<GelData>> m_gels;
    };

    /// The current peak or annotation: an object of an MS-Run, by identifier.
    struct CurrentObject
    {
        Gel* gel = nullptr; // null: none
        std::int32_t id = -1;

        bool operator==(const CurrentObject&) const = default;
    };

    /// The preferences new sheets and panes read and the sheet records write (not owned; null:
    /// the defaults).
    static void SetUserPreferences(NUserPreferences* preferences);
    /// Null while none are set.
    [[nodiscard]] static NUserPreferences* GetUserPreferences();

    /// The curve refresh of the open 1D plots, run at the next idle pass (a delayed callback
    /// without delay, data null) after a sheet's display mass step or its use changed.
    using MassStepRefresh = void (*)(void* data);
    /// The 1D plots install theirs at start-up (null: none); answers the one it replaces.
    static MassStepRefresh InstallMassStepRefresh(MassStepRefresh refresh);

    /// A sheet of kind for manager (not owned; may be null: a sheet of its own), titled after
    /// name.
    Sheet(SheetsManager* manager, const NBaseString& name, int kind);
    /// Removes its callbacks, deletes its windows, then the stacks with their cells and panes.
    ~Sheet() override;

    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] SheetsManager* GetManager() const { return m_manager; }
    /// A title unique among the open sheets, with its base name and number.
    void SetName(const NBaseString& name);
    [[nodiscard]] const NString& GetBaseName() const { return GetTooltip(); }
    [[nodiscard]] int GetNumber() const { return GetValue(); }

    // The sheet's own virtual operations.
    /// Asked before the sheet is deleted by closing its last panes.
    [[nodiscard]] virtual bool CanBeDeleted();
    /// out: the panes of the list that may close now. False while a "Detect Peaks" window is
    /// open on the sheet, or, for all the sheet's panes, unless every pane and every report
    /// window agrees.
    [[nodiscard]] virtual bool CanClose(const NDynamicArray<GelPane*>& panes,
                                        NDynamicArray<GelPane*>& out);
    /// Whether another sheet may become current: not while a "Detect Peaks" window is open.
    [[nodiscard]] virtual bool CanLeaveFor(Sheet* other);
    /// Under the busy cursor, the modified MS-Runs of the list, the last first; false at the
    /// first failed save. A file changed or deleted on the disk since it was read is not
    /// written over without the user's word.
    virtual bool Save(const NDynamicArray<Gel*>& gels);
    /// Some MS-Run shown is modified.
    [[nodiscard]] virtual bool IsModified();
    /// Null: no match table here.
    [[nodiscard]] virtual MatchSet* GetMatchSet();
    [[nodiscard]] virtual NPopulation* GetPopulation();
    [[nodiscard]] virtual bool ShowsClasses() const = 0;
    [[nodiscard]] virtual bool ShowsMatchSet() const = 0;
    /// Red (entry 7) for a pane of its match-set node's reference leaf, else no colour.
    [[nodiscard]] virtual QColor GetPaneTagColor(const GelPane& pane);
    /// Stores both; when either flag is on the MS data panes ask for new frames. The installed
    /// 1D-plot refresh is scheduled. False when nothing changed or the step is not above 0
    /// (nothing is stored then).
    virtual bool SetDisplayMassStep(double step, bool active);

    // Contents, in grid order.
    void GetStacks(NDynamicArray<GelStackPane*>& out) const;
    void GetAllPanes(NDynamicArray<GelPane*>& out) const;
    void GetSelectedPanes(NDynamicArray<GelPane*>& out) const;
    /// The MS-Runs of the panes, each once.
    void GetAllGels(NDynamicArray<Gel*>& out) const;
    void GetSelectedGels(NDynamicArray<Gel*>& out) const;
    [[nodiscard]] GelPane* FindPaneOfGel(const Gel& gel) const;
    void FindPanesOfGel(const Gel& gel, NDynamicArray<GelPane*>& out) const;
    /// Paths compared ignoring case.
    [[nodiscard]] GelPane* FindPaneOfFile(const NFilePath& path) const;
    void FindPanesOfFile(const NFilePath& path, NDynamicArray<GelPane*>& out) const;
    void FilterOwnPanes(const NDynamicArray<GelPane*>& panes, NDynamicArray<GelPane*>& out) const;
    /// For each MS-Run, its panes that are in this sheet.
    void CollectPanesOfGels(const NDynamicArray<Gel*>& gels, NDynamicArray<GelPane*>& out) const;
    /// Title compared ignoring case, from the last stack; null when none.
    [[nodiscard]] GelStackPane* FindStackByName(const NBaseString& name) const;
    /// The sheet's undo list, then the match table's when there is one.
    void GetUndoLists(NDynamicArray<NUndoList*>& out) const;
    [[nodiscard]] NUndoList& GetUndoList() const { return *m_undoList; }
    [[nodiscard]] GelPane* GetReference() const { return m_reference; }
    /// Shift or Ctrl held.
    [[nodiscard]] static bool ActsOnAllPanes(int keys);
    [[nodiscard]] NGridPane& GetStackGrid() const { return *m_stackGrid; }
    [[nodiscard]] QWindowContainer& GetWindows() { return m_windows; }
    /// The sheet whose windows container is (null: none is a sheet's).
    [[nodiscard]] static Sheet* FromContainer(const QWindowContainer* container);
    /// The report windows of the container, the last registered first.
    void GetReports(NDynamicArray<SheetReport*>& out) const;

    // Layout.
    /// The stack named so, created and appended when there is none.
    GelStackPane& AddStack(const NBaseString& name, std::uint32_t colour);
    /// A new pane of gel in the stack named so (created when missing); null when the MS-Run
    /// makes no pane.
    GelPane* AddPane(Gel& gel, const NBaseString& stackName, std::uint32_t colour);
    /// (columns, rows) of the stack grid, 0 for automatic.
    [[nodiscard]] QPoint GetGridSize() const;
    void SetGridSize(int columns, int rows);
    void ReapplyGridSize();
    /// The layout handed to new stacks: none (-1, -1).
    [[nodiscard]] QPoint GetNewStackLayout() const;
    /// The stack grid's cells back in the order the stacks were made.
    void RestoreStackOrder();
    void SelectAllPanes(bool selected);
    /// exclusive: every pane is unselected first.
    void SelectPanes(const NDynamicArray<GelPane*>& panes, bool exclusive);
    void FitWholeImages(const NDynamicArray<GelPane*>& panes);

    // Display settings; each setter does nothing for an unchanged value.
    [[nodiscard]] bool IsAligned() const { return m_aligned; }
    void SetAligned(bool aligned);
    void SetReference(GelPane* pane);
    /// The first pane, or none.
    void ResetReference();
    /// The user picks the reference among the MS-Runs of the panes ("Set Reference"); false
    /// when cancelled.
    bool ChooseReference();
    [[nodiscard]] bool IsDualColor() const { return m_dualColor; }
    void SetDualColor(bool on);
    void UpdateDualColorCodes(bool redraw);
    /// The code of a dual-colour pair (1 to 6) for the reference or another pane; 0 otherwise.
    [[nodiscard]] static int DualColorCode(int pair, bool reference);
    [[nodiscard]] bool IsTransparentBlink() const { return m_transparentBlink; }
    void SetTransparentBlink(bool on);
    /// Every pane takes the blink alpha of the phase (255 with blink off).
    void ApplyBlinkAlpha();
    [[nodiscard]] int GetBlinkPhase() const;
    [[nodiscard]] int GetOverlappedShape() const { return m_overlappedShape; }
    void SetOverlappedShape(int shape);
    [[nodiscard]] bool ShowsVectors() const { return m_showVectors; }
    void SetShowVectors(bool on);
    [[nodiscard]] bool ShowsRegionOfInterest() const { return m_showRegionOfInterest; }
    [[nodiscard]] double GetDisplayMassStep() const { return m_displayMassStep; }
    [[nodiscard]] bool UsesDisplayMassStep() const { return m_useDisplayMassStep; }

    // Closing.
    /// Closes the panes of the list that may close, saving their modified MS-Runs first, and
    /// the sheet itself (deleted) when they are all of its panes. False when refused or a save
    /// failed: then nothing is closed.
    bool ClosePanes(NDynamicArray<GelPane*>& panes);
    /// ClosePanes with every pane.
    bool Close();
    bool ClosePanesOfFile(const NFilePath& path);

    // Windows, selection and notifications.
    /// Moves window into this sheet's container; a report window asks for a refresh.
    void AttachWindow(QBaseWindow& window);
    /// Schedules (delay 0) the current objects taken from the first report, the last opened
    /// first, that has current objects; a closing report calls it.
    void RequestCurrentObjectsFromReports();
    /// Runs that now; nothing changes when no report has current objects.
    void SyncCurrentObjectsFromReports();
    /// Channel 0, and the manager refreshes the command states.
    void NotifySelectionChanged();
    /// Queues the group selection for the next idle pass / takes it out.
    void PostGroupSelection();
    void CancelGroupSelection();
    /// The current peak and annotation from the first selected ones of selection (the first
    /// entry with peaks, the first with annotations); channel 4 when either changed.
    void UpdateCurrentObjects(const GelObjects& selection);
    /// Keeps the current objects while one is still selected in the panes, else takes them
    /// from the panes' selection.
    void SyncCurrentObjectsFromImages();
    /// Adds the selection of every pane, in pane order, each to the entry of its MS-Run.
    void GetImageSelection(GelObjects& out) const;
    [[nodiscard]] const CurrentObject& GetCurrentPeak() const { return m_currentPeak; }
    [[nodiscard]] const CurrentObject& GetCurrentAnnotation() const { return m_currentAnnotation; }
    [[nodiscard]] NModificationNotifier::Object& GetNotifier(int channel);
    /// Sets the channel pending and schedules the synchronisation pass unless it is.
    void RaiseChannel(int channel);
    /// The pass: the current objects; the reports whose synchronisation is not suspended follow
    /// a changed selection (channel 0), then changed current objects (channel 4), under a
    /// progress scope when their items add up to more than kReportProgressItems; then each
    /// pending channel notifies in index order.
    void Synchronize();
    /// The label code of the sheet kind: kind 3 gives 1, 1 gives 2, 2 gives 3, 0 gives 0.
    [[nodiscard]] int GetReferenceKindCode() const;

    // Views.
    /// Every child, then the sheet.
    void SetSelected(bool selected) override;
    /// The stack grid's selection mode: extended while enabled, multiple otherwise.
    void SetEnabled(bool enabled);
    /// Visible and selectable only as the current sheet of its manager (alone: always).
    bool UpdateFromParent() override;
    /// The windows follow the sheet's visibility; shown again, its panes ask for new frames
    /// at the next idle pass.
    void OnStateChanged(int previousState) override;
    /// The stack grid on the sheet, inside the frame.
    void OnResized() override;
    [[nodiscard]] bool IsSelectable() const override;
    /// The whole sheet is redrawn when the reference moved while other panes show it.
    void OnMoved(NBaseView* view) override;
    [[nodiscard]] bool IsEmpty() const override;

protected:
    /// The display mass step without telling the panes; the active flag stays.
    void StoreDisplayMassStep(double step) { m_displayMassStep = step; }

private:
    class BlinkPaneThread;
    class GroupSelectionCB;

    /// The sheet's window container, which knows its sheet.
    class Windows : public QWindowContainer
    {
    public:
        explicit Windows(Sheet& sheet) : m_sheet(sheet) {}
        [[nodiscard]] Sheet& GetSheet() const { return m_sheet; }

    private:
        Sheet& m_sheet;
    };
    friend class GelStackPane;

    /// A new stack leaves the list when it goes.
    void RemoveStack(GelStackPane& stack);
    /// The manager's command states are refreshed at the next idle pass.
    void RequestCommandStateRefresh();
    /// Whether the MS-Run may be written to its file now: its file is unchanged on the disk,
    /// or the user chose to keep the version in memory. out says whether to save at all.
    bool ConfirmOverwrite(Gel& gel, bool& save);
    static void OnSyncDue(void* data);
    static void OnReportClosedDue(void* data);
    /// The reports not suspended follow the selection or the current objects of the sheet.
    void PropagateToReports(bool selection, bool currentObjects);
    /// The panes of a sheet still visible ask for frames of their current views.
    static void OnShownDue(void* data);

    int m_kind;
    SheetsManager* m_manager; // not owned
    NGridPane* m_stackGrid;   // the content; owned through the base cell
    NDynamicArray<GelStackPane*> m_stacks; // creation order; not owned
    GelPane* m_reference = nullptr;        // not owned
    bool m_aligned = false;
    bool m_dualColor = false;
    bool m_transparentBlink = false;
    std::unique_ptr<BlinkPaneThread> m_blink;
    int m_overlappedShape = -1;
    bool m_showVectors = false;
    bool m_showRegionOfInterest = true;
    double m_displayMassStep;
    bool m_useDisplayMassStep;
    std::unique_ptr<NUndoList> m_undoList;
    Windows m_windows;
    NModificationNotifier::Object m_notifiers[kChannelCount];
    bool m_pending[kChannelCount] = {};
    bool m_syncScheduled = false;
    CurrentObject m_currentPeak;
    CurrentObject m_currentAnnotation;
    std::unique_ptr<GroupSelectionCB> m_groupSelection;
};

/// A sheet of MS-Run files opened outside any match set.
class RawDataSheet : public Sheet
{
public:
    RawDataSheet(SheetsManager* manager, const NBaseString& name)
        : Sheet(manager, name, kRawDataSheet)
    {
    }
    [[nodiscard]] bool ShowsClasses() const override { return false; }
    [[nodiscard]] bool ShowsMatchSet() const override { return false; }
};

/// The one sheet of the workspace's imported files, named "Image Pool".
class ImagePoolSheet : public Sheet
{
public:
    static constexpr char kName[] = "Image Pool";

    explicit ImagePoolSheet(SheetsManager* manager);
    [[nodiscard]] bool ShowsClasses() const override { return false; }
    [[nodiscard]] bool ShowsMatchSet() const override { return false; }

    /// The "Crop" command: asks whether to make new images, then crops the panes' MS-Runs
    /// (ImportFileManager::CropMSRuns, in ImportFileCrop.cpp); nothing for no pane.
    void CropMSRuns(const NDynamicArray<GelPane*>& panes);
};

/// A new sheet of kind for manager: raw data (0), match set (1), analysis set (2) or the image
/// pool (3); null for any other kind.
[[nodiscard]] Sheet* NewSheetOfKind(SheetsManager* manager, const NBaseString& name, int kind);

/// Whether the MS-Run's file was changed or deleted on the disk since it was read or saved.
enum class DiskState
{
    Unchanged,
    Changed,
    Deleted,
};
[[nodiscard]] DiskState GetDiskState(const Gel& gel);

/// Brings the stacks into view in their sheets' grids (each sheet once) by the smallest signed
/// shift, between equal shifts the stack given last; then, unless the current sheet is one of
/// their sheets, the sheet of the last given stack becomes current.
void ShowStacksInSheets(const NDynamicArray<GelStackPane*>& stacks);
/// ShowPanesInStacks with the one pane.
void ShowPaneInStack(GelPane& pane);
