#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"
#include "ui/CommonObjectsList.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class BaseSpot;
class Gel;
class GelPane;
class SelectableAnnotation;
class Sheet;

/// Selected peaks and annotations across MS-Runs, each with a tag chosen by the caller (a row or
/// item number; -1 for none): one entry per MS-Run, in the order the MS-Runs were first added.
/// Peaks are held by reference and known by identifier, so that a list kept while peaks are
/// added and deleted never reaches a deleted peak.
class GelObjects : public CommonObjectsList
{
public:
    /// The objects of one MS-Run (not counted; it outlives the list).
    class GelObject
    {
    public:
        GelObject(Gel& gel, int tag);
        /// Drops the references to the peaks.
        ~GelObject();
        GelObject(const GelObject&) = delete;
        GelObject& operator=(const GelObject&) = delete;

        [[nodiscard]] Gel& GetGel() const { return m_gel; }
        [[nodiscard]] int GetTag() const { return m_tag; }

        /// Appends peak with tag unless it is in already (its first tag stays); false then.
        bool AddObject(BaseSpot& peak, int tag);
        /// The same for an annotation, known by its index in the MS-Run's container.
        bool AddAnnotation(SelectableAnnotation& annotation, int tag);
        [[nodiscard]] bool ContainsPeak(std::int32_t id) const { return m_peakIds.count(id) > 0; }
        [[nodiscard]] bool ContainsAnnotation(int index) const
        {
            return m_annotationIndices.count(index) > 0;
        }
        /// The peaks still in the MS-Run, in the order added, and their tags.
        void GetPeaks(NDynamicArray<BaseSpot*>& peaks, NDynamicArray<int>* tags) const;
        [[nodiscard]] const std::vector<SelectableAnnotation*>& GetAnnotations() const
        {
            return m_annotations;
        }
        [[nodiscard]] const std::vector<int>& GetAnnotationTags() const { return m_annotationTags; }

        /// The panes of the sheet showing the MS-Run are redrawn and every object, from the
        /// last, is selected in them; true when the entry holds an object.
        bool SelectInSheet(Sheet& sheet) const;
        /// ShowPointsInPane, from the last pane of the sheet showing the MS-Run, with the
        /// peaks' positions (without peaks: the annotations' top-left corners); false when
        /// there is no point or no pane.
        bool ShowInPanes(Sheet& sheet, bool centre) const;
        /// Scrolls the pane to the point nearest its visible part, 10 pixels inside; with
        /// centre, to the point nearest its visible centre, centred.
        static void ShowPointsInPane(GelPane& pane, const NDynamicArray<QPoint>& points,
                                     bool centre);
        /// The index of the point nearest area (L1 distance of the shift into it, below
        /// 1000000000); between equal distances the later point; -1 when there is none.
        [[nodiscard]] static int FindNearestPoint(const QRect& area,
                                                  const NDynamicArray<QPoint>& points);

    private:
        friend class GelObjects;
        struct Peak
        {
            BaseSpot* peak; // one reference held
            std::int32_t id;
            int tag;
        };

        [[nodiscard]] bool IsInGel(const BaseSpot& peak) const;

        Gel& m_gel;
        int m_tag;
        std::vector<Peak> m_peaks;
        std::unordered_set<std::int32_t> m_peakIds;
        std::vector<SelectableAnnotation*> m_annotations;
        std::vector<int> m_annotationTags;
        std::unordered_set<int> m_annotationIndices;
    };

    GelObjects();
    ~GelObjects() override;
    GelObjects(const GelObjects&) = delete;
    GelObjects& operator=(const GelObjects&) = delete;

    [[nodiscard]] int GetCount() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] GelObject& GetEntry(int index) const { return *m_entries[index]; }
    /// The entry of gel, searched from the last; null when absent.
    [[nodiscard]] GelObject* Find(const Gel& gel) const;
    /// The entry of gel; a new one with tag when absent.
    GelObject& FindOrAddGel(Gel& gel, int tag);
    /// Deletes every entry.
    void RemoveAll() { m_entries.clear(); }

    /// The selected peaks and annotations of the pane, with tag -1 in the entry of its MS-Run.
    void AddSelectionOfPane(GelPane& pane);
    /// AddSelectionOfPane for every pane of the current sheet, in pane order.
    void AddSelectionOfCurrentSheet();
    /// The sheet's current peak and current annotation, each with tag -1, when they belong to
    /// an MS-Run.
    void AddCurrentObjectsOfSheet(Sheet& sheet);
    /// The same on the current sheet; nothing without one.
    void AddCurrentObjectsOfCurrentSheet();

    /// Selects the objects in the panes of the current sheet (one undo step "Select objects";
    /// the stacks' selection cleared unless a peak detection window is open), then with show
    /// brings them into view (ShowInSheet). Nothing without a current sheet.
    void Synchronize(bool show);
    /// Every pane of the sheet (the current one first, each with a view undo "Show objects")
    /// shows its MS-Run's objects; the first pane that shows some becomes the reference the
    /// others are brought to, and the stacks turn to show the panes that show objects.
    void ShowInSheet(Sheet& sheet);

    /// The tags this list shares with other, from the last entry to the first whose MS-Run other
    /// has too: the entry's tag when 0 or more, then those of its peaks (from the last) still in
    /// the MS-Run that other holds, then those of its annotations that other holds. Nothing when
    /// other is not a GelObjects.
    void CollectCommonIndices(const CommonObjectsList& other,
                              NDynamicArray<int>& out) const override;

private:
    std::vector<std::unique_ptr<GelObject>> m_entries;
};
