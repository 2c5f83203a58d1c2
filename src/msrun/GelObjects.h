#pragma once

#include "base/NDynamicArray.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class BaseSpot;
class Gel;
class SelectableAnnotation;

/// Selected peaks and annotations across MS-Runs, each with a tag chosen by the caller (a row or
/// item number; -1 for none): one entry per MS-Run, in the order the MS-Runs were first added.
/// Peaks are held by reference and known by identifier, so that a list kept while peaks are
/// added and deleted never reaches a deleted peak.
class GelObjects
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
    ~GelObjects();
    GelObjects(const GelObjects&) = delete;
    GelObjects& operator=(const GelObjects&) = delete;

    [[nodiscard]] int GetCount() const { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] GelObject& GetEntry(int index) const { return *m_entries[index]; }
    /// The entry of gel, searched from the last; null when absent.
    [[nodiscard]] GelObject* Find(const Gel& gel) const;
    /// The entry of gel; a new one with tag when absent.
    GelObject& FindOrAddGel(Gel& gel, int tag);

    /// The tags this list shares with other, from the last entry to the first whose MS-Run other
    /// has too: the entry's tag when 0 or more, then those of its peaks (from the last) still in
    /// the MS-Run that other holds, then those of its annotations that other holds.
    void CollectCommonIndices(const GelObjects& other, NDynamicArray<int>& out) const;

private:
    std::vector<std::unique_ptr<GelObject>> m_entries;
};
