#pragma once

#include "base/ArrayWithIndexedElements.h"
#include "base/Listener.h"
#include "base/QRect.h"
#include "msrun/SelectableAnnotation.h"

#include <vector>

class AnnotationCategory;
class AnnotationContainer;
class AnnotationLabel;
class AnnotationManager;
class BaseSpot;
class CategoryLabel;
class NBaseString;

/// The program-wide visit stamp: an operation that must take each object once advances it and
/// takes an object only when the object's stamp differs, then stores the stamp in it.
[[nodiscard]] int& GetAnnotationVisitCounter();

/// A positioned object on the image of one MS-Run that carries labels. Its container owns it;
/// observing pointers (Listener::Ptr) to it clear when it goes. Coordinate kNoPosition on an axis
/// means no position on that axis.
class Annotation : public Listener::Target, public SelectableAnnotation
{
public:
    static constexpr int kNoPosition = -32000;
    /// Labels an annotation and its overlays have room for from the start.
    static constexpr int kFewLabels = 3;

    /// A new annotation in manager's container; id -1 asks the MS-Run for a fresh identifier.
    static Annotation* Create(AnnotationManager& manager, int id);
    /// Create with -1, then SetRect(rect), then LinkToPeak(peak) (peak may be null).
    static Annotation* CreateAt(AnnotationManager& manager, const QRect& rect, BaseSpot* peak);

    Annotation(AnnotationManager& manager, int id);
    Annotation(const Annotation&) = delete;
    Annotation& operator=(const Annotation&) = delete;
    /// Deletes the labels (last first), unlinks the peak, leaves the container (its overlays go)
    /// and clears the observing pointers.
    ~Annotation() override;

    /// A new annotation (fresh identifier) in manager with this one's labels, set from the last
    /// label to the first; rectangle and link are not copied.
    Annotation* CopyInto(AnnotationManager& manager) const;

    // SelectableAnnotation.
    [[nodiscard]] int GetIndex() const override { return m_index; }
    [[nodiscard]] Gel* GetGel() const override;
    [[nodiscard]] QRect GetRect() const override { return m_rect; }
    void SetOverlaysState(const NDynamicArray<GelPane*>& panes, int state) override;

    void SetIndex(int index) { m_index = index; }
    [[nodiscard]] int GetId() const { return m_id; }
    [[nodiscard]] AnnotationManager& GetManager() const { return m_manager; }
    [[nodiscard]] AnnotationContainer& GetContainer() const;
    [[nodiscard]] BaseSpot* GetLinkedPeak() const { return m_peak; }
    /// The linked peak's identifier; -1 when not linked.
    [[nodiscard]] int GetLinkedPeakId() const;
    [[nodiscard]] bool IsLandmark() const { return m_landmark != 0; }
    [[nodiscard]] int GetVisitStamp() const { return m_visitStamp; }
    void SetVisitStamp(int stamp) { m_visitStamp = stamp; }

    // Labels.
    /// The value text in the named category, replacing the value of an existing label of that
    /// category (at most one label per category). Null when the category gives no value.
    AnnotationLabel* SetLabel(const NBaseString& categoryName, const NBaseString& text);
    /// The same in a category of the annotation's manager, found already.
    AnnotationLabel* SetLabel(AnnotationCategory& category, const NBaseString& text);
    /// A new value of text in the named category (no search, no check) and a label for it.
    AnnotationLabel* AddLabelValue(const NBaseString& categoryName, const NBaseString& text);
    /// A label for an existing value; several labels of one category are allowed.
    AnnotationLabel* AddLabel(AnnotationCategory& category, CategoryLabel& value);
    /// Another annotation's label: SetLabel within the same manager, else AddLabelValue.
    AnnotationLabel* CopyLabel(const AnnotationLabel& label);
    /// Deletes label (null allowed); true when no label is left, and then the annotation itself
    /// is deleted when deleteWhenEmpty.
    bool DeleteLabel(AnnotationLabel* label, bool deleteWhenEmpty);
    /// The label of the named category, searched from the last; null when none.
    [[nodiscard]] AnnotationLabel* FindLabel(const NBaseString& categoryName) const;
    [[nodiscard]] AnnotationLabel* FindLabelOfCategory(const AnnotationCategory& category) const;
    [[nodiscard]] int GetLabelCount() const { return m_labels.GetCount(); }
    [[nodiscard]] AnnotationLabel* GetLabel(int index) const { return m_labels[index]; }

    // Position and peaks.
    /// Nothing when equal; else unlinks the peak and moves.
    void SetRect(const QRect& rect);
    /// A one-pixel rectangle at point.
    void SetPosition(const QPoint& point);
    /// Links to peak (null: unlinks); the annotation moves to the peak, its label block is
    /// staggered by its place among the peak's annotations.
    void LinkToPeak(BaseSpot* peak);
    /// The rectangle; for a landmark, left and right become reference.x.
    [[nodiscard]] QRect GetEffectiveRect(const QPoint& reference) const;
    /// Each of the annotation's overlays redraws its area.
    void InvalidateOverlays(bool erase);

private:
    friend class AnnotationLabel;
    friend class AnnotationContainer;

    /// SetLabel once the label of the category (null: none) has another value.
    AnnotationLabel* SetValueOf(AnnotationCategory& category, AnnotationLabel* existing,
                                const NBaseString& text);

    /// Redraws, stores the rectangle, redraws, touches each label's category and tells the
    /// labels, from the last.
    void MoveTo(const QRect& rect);
    /// Out of the container at its index, the overlays first.
    void LeaveContainer();

    int m_index = -1;
    ArrayWithIndexedElements<AnnotationLabel> m_labels; // owned
    int m_id;
    AnnotationManager& m_manager;
    QRect m_rect{0, 0, -1, -1};
    BaseSpot* m_peak = nullptr; // not owned
    unsigned char m_landmark = 0;
    int m_visitStamp;
};

/// RectTouchesRegion kinds: the rectangle's top within the region's rows (2), its left within
/// the region's columns (4); any other kind: the rectangles overlap (bounds inclusive).
[[nodiscard]] bool RectTouchesRegion(const QRect& rect, const QRect& region, int kind);

/// Links the one-pixel annotations to the peak at their pixel, merging one into the peak's only
/// annotation when they share no category; answers how many were not linked.
int LinkAnnotationsToPeaks(const std::vector<Annotation*>& annotations);
/// Unlinks each annotation and redraws it.
void UnlinkAnnotations(const std::vector<Annotation*>& annotations);
/// The distinct values and annotations of labels, each once, walking labels from the last;
/// either output may be null.
void CollectValuesAndAnnotations(const std::vector<AnnotationLabel*>& labels,
                                 std::vector<CategoryLabel*>* values,
                                 std::vector<Annotation*>* annotations);
