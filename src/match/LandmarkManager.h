#pragma once

#include "base/NModificationNotifier.h"
#include "base/NTime.h"
#include "project/LandmarkModel.h"

#include <memory>
#include <vector>

class Annotation;
class GelPane;
class NCmd;
class NMouseEvent;
class QDrawContext;
class QPoint;
class QRect;
class XMLNode;
class FileID;
class Gel;
class GelID;
class GlobalID;
class NPopulation;
class Sheet;

/// One landmark point pair handed to warping: positions in the first and the second MS-Run.
struct Anchor
{
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    float weight = 1.0f;
};

/// The landmarks of one match-set tree: rows of anchors, one anchor per MS-Run leaf (column).
/// Placed anchors are the user's; the update predicts the others through the retention-time
/// warps between parents' reference MS-Runs and their children. User-interface thread only.
class LandmarkManager : public LandmarkModel
{
public:
    static constexpr int kNoPosition = -32000;

    enum AnchorState : int
    {
        None = 0,
        Predicted = 1,
        Placed = 2,
    };

    class Row;

    class LandmarkAnchor
    {
    public:
        explicit LandmarkAnchor(Row* row) : row(row) {}
        virtual ~LandmarkAnchor() = default;

        /// Links the anchor to a (null: unlinks). The landmark label of the annotation linked
        /// before goes (the annotation too when no label is left); with a, the anchor is placed
        /// at a's top-left corner, takes a's peak and a gets the landmark label "?".
        void SetAnnotation(Annotation* a);

        int x = kNoPosition; // m/z column
        int y = kNoPosition; // scan row
        int state = None;
        bool shown = false;
        Annotation* annotation = nullptr; // carries the landmark label; not owned
        int annotationId = -1; // the identifier a re-made annotation takes (undo); -1: a new one
        int spotId = -1;
        Row* row;
    };

    class Row
    {
    public:
        Row(LandmarkManager& manager, int anchorCount);
        /// The anchors' landmark labels go.
        virtual ~Row();
        Row(const Row&) = delete;
        Row& operator=(const Row&) = delete;

        /// The index, and the label "index + 1" on each placed anchor of an open MS-Run (an
        /// annotation found at exactly its point, or a new one).
        void SetIndex(int i);
        /// The anchor of column as the landmark tool shows it in pane (shown: the columns of
        /// the MS-Runs of the pane's sheet).
        void Draw(QDrawContext& context, const GelPane& pane, int column,
                  const std::vector<int>& shown) const;

        [[nodiscard]] int CountPlaced() const;
        /// Predicts the anchor of to's column from from's, when the first is placed and the
        /// second is not.
        void PredictAnchor(LandmarkManager& manager, NPopulation* from, NPopulation* to);

        LandmarkManager* manager;
        std::vector<LandmarkAnchor> anchors;
        int index = -1;
    };

    /// What the landmark labels (the annotation library) do for the rows: unlink takes the
    /// "Landmark" label from an annotation an anchor no longer links, when the annotation is
    /// still one of its open MS-Run's (gel; null: not open); label gives the placed
    /// anchors of a renumbered row their annotations and labels.
    struct LabelHooks
    {
        void (*unlink)(Gel* gel, Annotation* annotation) = nullptr;
        void (*label)(Row& row) = nullptr;
        int (*idOf)(const Annotation* annotation) = nullptr;
    };
    /// The identifier of the anchor's annotation; -1 without one.
    [[nodiscard]] static int AnnotationIdOf(const LandmarkAnchor& anchor);
    /// Installs hooks (empty: no labels) and answers the hooks before.
    static LabelHooks InstallLabelHooks(const LabelHooks& hooks);

    ~LandmarkManager() override;
    LandmarkManager(const LandmarkManager&) = delete;
    LandmarkManager& operator=(const LandmarkManager&) = delete;

    /// The node's manager, made on first use; one more reference.
    [[nodiscard]] static LandmarkManager* Get(NPopulation* node);
    /// One reference less; the last deletes the manager.
    static void Release(LandmarkManager* manager);
    /// One more reference of a living manager.
    void AddReference() { ++m_referenceCount; }
    /// Lets the match-set loaders hold the manager of the roots they load with landmarks, and
    /// the moves of match-set nodes carry landmarks along.
    static void InstallLoaderHolders();
    /// The manager of the root of gel's match-set tree; null outside every match set.
    [[nodiscard]] static LandmarkManager* FromGel(const Gel& gel);
    /// The manager of the root match set a sheet shows; null for other sheets and sub-sets.
    [[nodiscard]] static LandmarkManager* FromSheet(Sheet* sheet);

    /// Columns; -1 when absent.
    [[nodiscard]] int FindGel(const Gel& gel) const;
    [[nodiscard]] int FindGelOfNode(NPopulation* node) const;
    [[nodiscard]] int FindGelByIdentifier(const GlobalID& identifier) const;
    [[nodiscard]] int FindGelByFileID(const FileID& id) const;

    /// The positions of the row's anchors in columns a and b, whatever their state.
    void GetPointPair(const Row& row, int a, int b, int& xa, int& ya, int& xb, int& yb) const;
    /// The pairs of the rows, the last row first, whose anchor b is placed and whose anchor a is
    /// placed (mode 5: not None).
    void GetAnchorPairs(int a, int b, int mode, std::vector<Anchor>& out) const;

    void ClearRows();
    void RebuildGelList();
    void SyncWithMatchSet() override;
    /// Marks the landmarks changed and schedules one update at the next idle time.
    void SetModified();
    bool UpdateAll(bool withProgress) override;
    void ForgetNode() override { m_node = nullptr; }

    // The stored form, under the match set's element.
    /// Replaces the rows by the stored ones. Anchors of MS-Runs not in the match set, with a
    /// missing or unreadable attribute, or outside their open MS-Run's image are dropped, and a
    /// landmark left with fewer than two anchors; the update is scheduled; not modified after.
    bool Read(const XMLNode& root) override;
    /// Appends "Landmarks": the listed rows with their placed anchors, the last column first.
    bool Write(XMLNode& root) override;
    /// Anchors of gel inside region (inclusive) move by minus its origin; the others are cleared.
    void CropGel(const Gel& gel, const QRect& region) override;
    void CopyAnchors(NPopulationLeaf& source, NPopulationLeaf& copy) override;
    void RelinkFilePaths() override;
    /// Records the current rows on the undo list of the node's match set before command
    /// changes them; nothing (false) without loaded matches.
    bool PushUndo(NCmd* command) override;
    /// Clears an anchor: no position, state None, no annotation (its landmark label goes).
    static void ClearAnchor(LandmarkAnchor& anchor);
    /// The anchor no longer links its annotation, whose landmark label goes.
    static void UnlinkAnnotation(LandmarkAnchor& anchor);
    /// Deletes the listed rows for which drop is true, keeping the order of the others.
    void RemoveRows(const std::vector<bool>& drop);
    void PropagateAnchors(NPopulation* from, NPopulation* to, int mode);

    // The landmark tool.
    /// A press in pane in the landmark mode; false while the landmarks are hidden.
    bool RunMouseTask(const NMouseEvent& event, GelPane& pane);
    /// Makes the row whose anchor box holds viewPoint current, or starts a new one there.
    void SelectOrStartRow(GelPane& pane, const QPoint& viewPoint);
    /// Places the current row's anchor of column at point (image), with undo from the second
    /// placed anchor on.
    void CommitAnchor(const QPoint& point, int column, GelPane& pane);
    /// Predicts the clicked MS-Run's neighbours and brings their panes to the current point.
    void PredictAfterClick(GelPane& pane);
    /// The landmarks of the pane's MS-Run, the current row on top.
    void Draw(QDrawContext& context, const GelPane& pane);

    // The landmark labels.
    /// A placed anchor of the current row gets its annotation (moved onto its peak).
    void EnsureAnchorAnnotation(int column, GelPane& pane);
    /// An annotation with a landmark label moved: its anchor follows.
    void OnLabelChanged(Annotation& annotation);
    /// The landmark label of annotation goes: its anchor is unlinked and no longer placed.
    void OnLabelDestroyed(Annotation& annotation);
    /// The row, the current one first, then from the last, whose anchor of column is linked
    /// to annotation; null when none.
    [[nodiscard]] Row* FindRowOfAnnotation(int column, const Annotation* annotation) const;

    void SetVisible(bool show);
    [[nodiscard]] bool IsVisible() const { return m_visible; }
    /// Invalidates the row's landmark boxes in the current sheet's panes (column -1: all).
    void InvalidateRow(const Row* row, int column);
    void InvalidateAll();
    void ReleaseCurrentRow();

    /// Appends row (owned from now on) and sets its index.
    void AppendRow(std::unique_ptr<Row> row);
    [[nodiscard]] int GetRowCount() const { return int(m_rows.size()); }
    [[nodiscard]] Row* GetRow(int index) const { return m_rows[std::size_t(index)].get(); }
    [[nodiscard]] int GetGelCount() const { return int(m_gels.size()); }
    [[nodiscard]] const GelID& GetGelID(int column) const { return *m_gels[std::size_t(column)]; }
    /// The open MS-Run of a column, or null.
    [[nodiscard]] Gel* GetGel(int column) const;
    /// GetGel of every column, with one walk over the match set.
    [[nodiscard]] std::vector<Gel*> GetGels() const;
    [[nodiscard]] NPopulation* GetNode() const { return m_node; }
    [[nodiscard]] Row* GetCurrentRow() const { return m_currentRow; }
    /// Makes row the current one; a row outside the list is owned through this field.
    void SetCurrentRow(Row* row) { m_currentRow = row; }
    [[nodiscard]] bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }
    [[nodiscard]] bool NeedsUpdate() const { return m_needsUpdate; }
    void MarkNeedsUpdate() { m_needsUpdate = true; }
    [[nodiscard]] const NTime& GetLastUpdate() const { return m_lastUpdate; }
    [[nodiscard]] int GetReferenceCount() const { return m_referenceCount; }
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }

private:
    explicit LandmarkManager(NPopulation* node);
    static void OnScheduledUpdate(void* data);
    /// Maps anchor a of row through warp onto column b; an unmappable position leaves b as it
    /// was.
    void PredictInto(Row& row, int a, int b, const class Warp1D& warp) const;
    /// The warp from column a's MS-Run to column b's; null when either is not open.
    [[nodiscard]] std::unique_ptr<class Warp1D> ComputeWarp(int a, int b) const;

    NPopulation* m_node;
    int m_referenceCount = 0;
    bool m_visible = false;
    std::vector<std::unique_ptr<Row>> m_rows;
    std::vector<std::unique_ptr<GelID>> m_gels;
    Row* m_currentRow = nullptr;
    bool m_modified = false;
    NTime m_lastUpdate;
    bool m_needsUpdate = false;
    NModificationNotifier::Object m_notifier;
};
