#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class NOverlayLayer;
class NVisualObject;
class QDrawContext;

/// The rectangles drawn around groups of selected objects: each selected object's bounds,
/// inflated by 10, is united with every box it meets, and groups whose boxes meet become one
/// box. Boxes come from a pool that only grows (128 boxes, then blocks of twice the total), so
/// recomputing allocates nothing in steady state. Many selected objects are looked up through a
/// uniform grid over their boxes; the result is the same as one pass over the box list per
/// object. Once computed, the boxes follow a single object's change (UpdateObject) by redoing
/// the pass over the objects whose boxes the change may reach. User-interface thread only.
class SelectedObjectsOutliner
{
public:
    /// Room around an object's bounds.
    static constexpr int kMargin = 10;
    /// The first block of the pool.
    static constexpr int kFirstBlock = 128;
    /// Colour-table entry and width of the outline.
    static constexpr int kOutlineColor = 4;
    static constexpr int kOutlineWidth = 3;
    /// From this many boxes on, the boxes a rectangle meets are found through the grid.
    static constexpr int kGridThreshold = 64;

    /// layer: the layer whose objects are outlined (not owned).
    explicit SelectedObjectsOutliner(NOverlayLayer* layer);
    SelectedObjectsOutliner(const SelectedObjectsOutliner&) = delete;
    SelectedObjectsOutliner& operator=(const SelectedObjectsOutliner&) = delete;
    virtual ~SelectedObjectsOutliner();

    /// Every box goes back to the pool; the next Recompute computes them again.
    void Invalidate();
    /// The boxes from the selected, outlined objects when dirty; false when it was not.
    bool Recompute();
    /// While the "Selection Outliner" preference is on: Recompute, then every box in colour 4,
    /// 3 pixels wide.
    void Draw(QDrawContext& context);

    /// Once the boxes are computed, the object under key joins the outlined ones (when it is
    /// selected and outlined) or leaves them: the boxes become those Recompute would give now.
    /// False, with nothing done, while the boxes are dirty or the keys do not order the objects.
    bool UpdateObject(std::int64_t key, NVisualObject& object);
    /// From this many rectangles on, UpdateObject answers false rather than redo its pass.
    static constexpr std::size_t kLocalPassLimit = 256;
    /// How many times UpdateObject answered true.
    [[nodiscard]] std::uint64_t GetUpdatedObjects() const { return m_updated; }

    /// The boxes, in list order (the newest first).
    void GetBoxes(std::vector<QRect>& boxes) const;
    /// A box with the key of the object that made it (the lowest key of those it holds).
    struct KeyedBox
    {
        std::int64_t key;
        QRect rect;
    };
    /// The boxes with their keys, in list order (the keys mostly rise along it).
    void GetKeyedBoxes(std::vector<KeyedBox>& boxes) const;
    [[nodiscard]] int GetTotalBoxes() const { return m_total; }
    [[nodiscard]] int GetFreeBoxes() const { return m_freeCount; }
    [[nodiscard]] bool IsDirty() const { return m_dirty; }
    /// From how many boxes on the grid is used; tests and benchmarks compare it with the plain
    /// list pass (a very large value).
    void SetGridThreshold(int count) { m_gridThreshold = count; }

    // What the outlined layer answers.
    [[nodiscard]] virtual QRect GetBounds(NVisualObject& object) = 0;
    [[nodiscard]] virtual int GetCount() = 0;
    [[nodiscard]] virtual NVisualObject* GetObject(int index) = 0;
    /// True.
    [[nodiscard]] virtual bool IsOutlined(NVisualObject& object);
    /// The key of the object at index: keys rise with the index (the index itself).
    [[nodiscard]] virtual std::int64_t GetKey(int index) { return index; }

    [[nodiscard]] NOverlayLayer* GetLayer() const { return m_layer; }

private:
    struct Box
    {
        QRect rect;
        std::int64_t key; // of the rectangle that made it: the list holds the lowest first
        Box* next;
    };

    Box* TakeBox();
    void ReturnBox(Box* box);
    void ReturnAllBoxes();
    /// One pass over the box list from list for rect, then rect as a new box at its front;
    /// answers the number of boxes from boxes before.
    int AddByListPass(Box*& list, QRect rect, std::int64_t key, int boxes);
    /// The rectangles from first on through the grid over the boxes, starting from those of
    /// the list; the list is rebuilt at the end.
    void RecomputeWithGrid(std::size_t first);

    NOverlayLayer* m_layer; // not owned
    Box* m_list = nullptr;
    NDynamicArray<Box*> m_blocks; // owned arrays
    Box* m_free = nullptr;
    int m_freeCount = 0;
    int m_total = 0;
    bool m_dirty = false;
    int m_gridThreshold = kGridThreshold;

    // The rectangles of the last pass with their keys, in the order taken (the keys falling);
    // they stay with the boxes for UpdateObject.
    std::vector<QRect> m_rects;
    std::vector<std::int64_t> m_keys;
    bool m_keysFall = false; // the keys fall strictly along m_keys
    std::uint64_t m_updated = 0;

    // Scratch of UpdateObject.
    std::vector<Box*> m_taken;
    std::vector<std::size_t> m_local;

    // Scratch of the grid pass, kept between passes.
    std::vector<Box*> m_bySequence;           // boxes by creation order; null once merged
    std::vector<std::vector<int>> m_cells;    // sequence numbers of the boxes meeting each cell
};
