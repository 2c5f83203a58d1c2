#pragma once

#include "base/Listener.h"
#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "base/NString.h"
#include "command/NUndo.h"

#include <memory>
#include <string>
#include <vector>

class BaseSpot;
class Gel;
class NCmd;
class NParameter;
class NStringArray;

/// A named subset of the peaks of one MS-Run. It observes its peaks: a peak that is destroyed
/// or leaves its MS-Run stays as a dead reference, skipped by every read and never saved.
class SpotsSet
{
public:
    explicit SpotsSet(const NBaseString& name);
    SpotsSet(const SpotsSet&) = delete;
    SpotsSet& operator=(const SpotsSet&) = delete;
    virtual ~SpotsSet();

    [[nodiscard]] const NString& GetName() const { return m_name; }
    /// Appends a reference to peak (null: a reference to nothing).
    void AddPeak(BaseSpot* peak);
    /// Adds or removes one peak; true when the set changed.
    bool SetMember(BaseSpot* peak, bool add);
    /// Name and references of other, dead ones included.
    void CopyFrom(const SpotsSet& other);
    /// The content becomes the peaks of peaks that belong to gel, in order.
    void SetPeaks(Gel* gel, const NDynamicArray<BaseSpot*>& peaks);
    /// Replaces out by the alive references, in order.
    void GetPeaks(NDynamicArray<BaseSpot*>& out) const;
    /// Alive and dead references.
    [[nodiscard]] int GetReferenceCount() const { return int(m_references.size()); }

private:
    NString m_name;
    std::vector<std::unique_ptr<Listener::Ptr<BaseSpot>>> m_references;
};

/// The named peak sets of one MS-Run: created, changed and deleted with undo, and saved as the
/// part "Spots Set". Names are unique under a case-sensitive comparison.
class SpotsSetManager : public NModificationNotifier::Object
{
public:
    /// The reserved name of the saved enabled peaks (compared ignoring case).
    static constexpr char kCurrentActivePeaks[] = "Current Active Peaks";

    explicit SpotsSetManager(Gel* gel);
    ~SpotsSetManager() override;
    SpotsSetManager(const SpotsSetManager&) = delete;
    SpotsSetManager& operator=(const SpotsSetManager&) = delete;

    [[nodiscard]] Gel* GetGel() const { return m_gel; }
    [[nodiscard]] int GetCount() const { return int(m_sets.size()); }
    [[nodiscard]] SpotsSet& GetAt(int index) const { return *m_sets[std::size_t(index)]; }
    /// The position of the set of that exact name, searched from the last; -1 when absent.
    [[nodiscard]] int FindByName(const NBaseString& name) const;
    /// Adds each name unless it is the reserved name or already in names (ignoring case).
    void CollectNames(NStringArray& names) const;
    /// The set of that name, appended empty when absent; the modified flag stays.
    SpotsSet& GetOrCreateSet(const NBaseString& name);
    /// Replaces out by the alive peaks of the set of that name (none when absent).
    void GetSetPeaks(const NBaseString& name, NDynamicArray<BaseSpot*>& out) const;
    /// With a command, records an undo; the set of that name takes the peaks of this MS-Run.
    void SetSpotsSet(NCmd* command, const NBaseString& name, const NDynamicArray<BaseSpot*>& peaks);
    /// With a command, records an undo; the set of that name goes. Nothing when absent.
    void DeleteSet(NCmd* command, const NBaseString& name);
    /// Deletes every set; a change when there was one.
    void DeleteAllSets();

    [[nodiscard]] bool IsModified() const { return m_modified; }
    /// Sets the flag; when set, a change notification is requested.
    void SetModified(bool modified);
    /// Records, on the MS-Run's undo list, the set of that name as it is before its first
    /// change by this command run.
    void RecordUndo(NCmd* command, const NBaseString& name, bool deleteWhenEmpty);

    /// Appends the sets of a read "Spots Set" list, in document order.
    void ReadSets(NParameter& list);
    /// Replaces the list's "Template" elements by one per set, in order.
    void WriteSets(NParameter& list) const;

private:
    Gel* m_gel; // not owned
    std::vector<std::unique_ptr<SpotsSet>> m_sets;
    bool m_modified = false;
    int m_lastUndoBatch;                      // the command run the names below were recorded in
    std::vector<std::string> m_recordedNames; // names with an undo record in that run
};

/// The undo record of one peak set: applying it exchanges the saved content with the current
/// one, so the same record undoes and redoes.
class SpotsSetUndo : public NUndo
{
public:
    SpotsSetUndo(NCmd* command, const NBaseString& name, bool deleteWhenEmpty);

    [[nodiscard]] SpotsSet& GetSavedSet() { return m_saved; }
    [[nodiscard]] bool GetDeleteWhenEmpty() const { return m_deleteWhenEmpty; }
    void Apply() override;
    void SaveState() override;

private:
    SpotsSet m_saved;
    bool m_deleteWhenEmpty;
};

/// One set read from a "Template" list: its peaks among gel's, in ascending identifier order.
[[nodiscard]] std::unique_ptr<SpotsSet> ReadSpotsSet(NParameter& templateList, Gel& gel);
/// Fills a "Template" list from set.
void WriteSpotsSet(const SpotsSet& set, NParameter& templateList);
/// Adds peak to (or removes it from) its MS-Run's set of that name, with undo under the click
/// command "Edit SpotsSet". Removing from a missing set does nothing.
void SetPeakMembership(BaseSpot& peak, const NBaseString& name, bool add);
