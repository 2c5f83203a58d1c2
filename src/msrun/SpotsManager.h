#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "base/QRect.h"
#include "msrun/BaseSpot.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class Gel;
class NormalizationParameter;
class NString;

/// The peaks of one MS-Run: every peak once (sorted by identifier on the first lookup after a
/// change), the top-level peaks (charges and lone isotopes), the peak-value normalisation, the
/// modified flag and the peak pairs. Point lookups answer from a spatial index rebuilt on the
/// first lookup after a change of the peaks or of any peak's geometry.
class SpotsManager : public NModificationNotifier::Object
{
public:
    explicit SpotsManager(Gel* gel);
    /// Deletes every peak (as DeleteAll), then the normalisation record.
    ~SpotsManager() override;
    SpotsManager(const SpotsManager&) = delete;
    SpotsManager& operator=(const SpotsManager&) = delete;

    [[nodiscard]] Gel* GetGel() const { return m_gel; }
    /// Every peak, in identifier order once a lookup has sorted them.
    [[nodiscard]] const NDynamicArray<BaseSpot*>& GetSpots() const { return m_spots; }
    /// The charges and lone isotopes, in identifier order.
    [[nodiscard]] const NDynamicArray<BaseSpot*>& GetTopLevelSpots();
    [[nodiscard]] int GetCount() const { return m_spots.GetCount(); }

    // Lookups.
    /// The peak with that identifier, or null.
    [[nodiscard]] BaseSpot* FindSpot(std::int32_t id);
    /// FindSpot searching out from hint, a list position that the call leaves where id is or
    /// would be: lookups of nearby identifiers in turn take a few steps.
    [[nodiscard]] BaseSpot* FindSpotNear(std::int32_t id, int& hint);
    /// The lowest and highest identifiers of the peaks (sorting them as a lookup does); low
    /// above high when there are none.
    void GetIdRange(std::int32_t& low, std::int32_t& high);
    /// Sorts ids ascending (in place); out gets one entry per identifier, null where none.
    void FindSpots(NDynamicArray<std::int32_t>& ids, NDynamicArray<BaseSpot*>& out);
    /// The peak containing point whose position is nearest (squared distance below 1,000,000);
    /// on a tie the later one in the list. Null when none.
    [[nodiscard]] BaseSpot* FindSpotAt(const QPoint& point);
    /// The peak whose position is nearest with a squared distance strictly below radius
    /// squared; on a tie the later one in the list. Null when none.
    [[nodiscard]] BaseSpot* FindNearestSpot(const QPoint& point, double radius);
    /// The peaks whose IsInRegion holds, from the last; whether any.
    bool GetSpotsInRegion(const QRect& region, bool byPosition, NDynamicArray<BaseSpot*>& out);
    /// The peaks of list whose kind shares a bit with mask.
    static void GetSpotsOfKind(const NDynamicArray<BaseSpot*>& list, int mask,
                               NDynamicArray<BaseSpot*>& out);
    bool GetEnabledSpots(NDynamicArray<BaseSpot*>& out) const;
    bool GetEnabledTopLevelSpots(NDynamicArray<BaseSpot*>& out);
    void SetAllEnabled(bool enabled);

    // Changes.
    /// Takes over the list's references, each peak from the last; new identifiers from the
    /// MS-Run unless keepIds.
    void AddSpots(const NDynamicArray<BaseSpot*>& list, bool keepIds);
    /// Forgets every peak without releasing it (the caller disposes of them), then adds list
    /// with its identifiers.
    void ReplaceSpots(const NDynamicArray<BaseSpot*>& list);
    /// Takes the listed peaks out and deletes them (BaseSpot::Delete), then removes the parents
    /// that no longer keep enough children, recursively. Pairs holding a removed peak go too.
    void RemoveSpots(const NDynamicArray<BaseSpot*>& list);
    /// RemoveSpots, then the panes and listeners are told.
    void DeleteSpots(const NDynamicArray<BaseSpot*>& list);
    /// DeleteSpots of a list that holds every peak once, each peak's parent one of them:
    /// groups are the peaks of the list with children and others the rest, each in the order
    /// of the list. With keepLinks the peaks are set aside (BaseSpot::SetAside) instead: they
    /// leave together, their links among them kept.
    void DeleteEvery(std::span<BaseSpot* const> groups, std::span<BaseSpot* const> others,
                     bool keepLinks = false);
    /// Deletes every peak.
    void DeleteAll();

    [[nodiscard]] bool IsModified() const { return m_modified; }
    /// Sets the flag; when set, the match set's data of the MS-Run's leaf is told.
    void SetModified(bool modified);
    /// Set when a peak's enabled flag changes and when an enabled peak is added or put back;
    /// cleared when the MS-Run's peak sets are written.
    [[nodiscard]] bool IsEnabledChanged() const { return m_enabledChanged; }
    void SetEnabledChanged(bool changed) { m_enabledChanged = changed; }

    // Normalisation.
    void GetNormalization(float& slope, float& offset) const { m_normalization.Get(slope, offset); }
    [[nodiscard]] bool IsNormalized() const { return m_normalized; }
    [[nodiscard]] const NormalizationParameter* GetNormalizationRecord() const
    {
        return m_record.get();
    }
    /// Stores the transform, replaces the record and notifies the listeners of the peaks and of
    /// the MS-Run.
    void SetNormalization(float slope, float offset,
                          std::unique_ptr<NormalizationParameter> record);
    /// When set: (1, 0), not set, the record reset, both notifiers called.
    void ResetNormalization();
    /// The transform as "slope *X +|- offset" (3 significant digits).
    void GetNormalizationText(NString& out) const;

    // Pairs.
    [[nodiscard]] const NDynamicArray<BaseSpot*>& GetPairs() const { return m_pairs; }
    /// Appends the pair (a, b).
    void AddPair(BaseSpot* a, BaseSpot* b);
    /// The identifiers of the pairs, each followed by a blank; null without pairs.
    [[nodiscard]] std::unique_ptr<char[]> WritePairs() const;
    /// Replaces the pairs by those of text; false at an unreadable number or an identifier
    /// without a peak (the pairs read so far stay).
    bool ReadPairs(const char* text);

    /// Group memberships changed: the top-level list is rebuilt on its next read and the peaks
    /// count as modified.
    void MembersChanged();
    // Isotopes that matching took out of one group for another: (group, isotope) pairs kept in
    // memory only, each peak with a reference of the list.
    void AddMovedIsotope(BaseSpot* group, BaseSpot* isotope);
    [[nodiscard]] const std::vector<std::pair<BaseSpot*, BaseSpot*>>& GetMovedIsotopes() const
    {
        return m_moved;
    }
    /// Empties the list, releasing its references.
    void ClearMovedIsotopes();
    /// Sorts the peak list, numbers the peaks and rebuilds the top-level list, unless that was
    /// done since the last change. Changes only mark the list for it: the next lookup, index or
    /// top-level read does it once.
    void Reindex()
    {
        if (!m_sorted || !m_indexed)
            Renumber();
    }

private:
    class SpatialIndex;

    void Append(BaseSpot* spot);
    void SortIfNeeded();
    /// The work of Reindex.
    void Renumber();
    [[nodiscard]] int FindIndex(std::int32_t id, int from);
    SpatialIndex& GetIndex();
    void DropPairsOf(const NDynamicArray<BaseSpot*>& removed);
    void ChangedPeaks();

    Gel* m_gel; // not owned
    NDynamicArray<BaseSpot*> m_topLevel;
    NDynamicArray<BaseSpot*> m_spots; // one reference each
    bool m_sorted = true;             // false after an out-of-order append
    bool m_indexed = true;            // the peaks' indexes and the top-level list are current
    FloatRange m_normalization;
    bool m_normalized = false;
    std::unique_ptr<NormalizationParameter> m_record;
    bool m_modified = false;
    bool m_enabledChanged = false;
    NDynamicArray<BaseSpot*> m_pairs;      // two by two; the peaks are the list's
    std::unique_ptr<SpatialIndex> m_index; // rebuilt lazily
    std::uint64_t m_indexEpoch = 0;        // geometry epoch the index was built at
    bool m_indexValid = false;
    std::vector<std::pair<BaseSpot*, BaseSpot*>> m_moved; // one reference each
};

/// The top-most ancestors (withParents) and the childless descendants (withChildren) of the
/// peaks of list, each once.
void CollectLinkedSpots(const NDynamicArray<BaseSpot*>& list, bool withParents, bool withChildren,
                        NDynamicArray<BaseSpot*>& out);
/// The charges that go with deleting list: parents left without enough children, repeated
/// over the extended list, then the listed peaks that have children.
void CollectChargesToDelete(const NDynamicArray<BaseSpot*>& list, bool any,
                            NDynamicArray<BaseSpot*>& out);
/// The enabled peaks of several MS-Runs.
void CollectEnabledSpots(const NDynamicArray<Gel*>& gels, NDynamicArray<BaseSpot*>& out);
