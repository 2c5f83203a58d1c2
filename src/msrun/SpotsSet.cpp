/*
 * Keeps named selections of peaks for one Gel, with undo and conversion to and from parameter
 * lists. The manager owns the sets, while a set holds only listener references, so its content is
 * read through GetPeaks, which filters out peaks that are gone. An edit made under a command calls
 * RecordUndo before the set is touched, because the record copies the state it finds. Apply later
 * swaps that copy with the live content and records nothing itself. Reading resolves saved
 * identifiers through the gel's SpotsManager, so the peaks have to be there before the sets are
 * read.
 */
#include "msrun/SpotsSet.h"

#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NNumberStr.h"
#include "base/NStringArray.h"
#include "command/NParameter.h"
#include "command/NUndoList.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/SpotsManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace
{
// Turns the array's false return into an exception, so that no peak or identifier is lost
// silently.
template <class T> void Add(NDynamicArray<T>& array, const T& item)
{
    if (!array.Add(item))
        throw QMemoryException();
}

bool EqualsIgnoringCase(const NBaseString& a, const char* b)
{
    // Testing the lengths first keeps a name that merely begins with b from matching.
    return std::strlen(b) == std::size_t(a.GetLength()) &&
           strncasecmp(a.GetText(), b, std::size_t(a.GetLength())) == 0;
}

bool Equal(const NBaseString& a, const NBaseString& b)
{
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}
} // namespace

SpotsSet::SpotsSet(const NBaseString& name) : m_name(name) {}

SpotsSet::~SpotsSet() = default;

void SpotsSet::AddPeak(BaseSpot* peak)
{
    m_references.push_back(std::make_unique<Listener::Ptr<BaseSpot>>(peak));
}

bool SpotsSet::SetMember(BaseSpot* peak, bool add)
{
    int found = -1;
    // SetPeaks keeps duplicates, so a peak may be listed twice. The scan stops at the last match:
    // with references A, B, A, removing A gives found = 2 and leaves A, B.
    for (int i = int(m_references.size()) - 1; i >= 0 && found < 0; --i)
        if (m_references[std::size_t(i)]->Get() == peak)
            found = i;
    if (add)
    {
        if (found >= 0)
            return false;
        AddPeak(peak);
        return true;
    }
    if (found < 0)
        return false;
    m_references.erase(m_references.begin() + found);
    return true;
}

void SpotsSet::CopyFrom(const SpotsSet& other)
{
    // Copying a set onto itself would clear the references before the loop could read them.
    if (&other == this)
        return;
    m_name = other.m_name;
    m_references.clear();
    m_references.reserve(other.m_references.size());
    for (const auto& reference : other.m_references)
        AddPeak(reference->Get());
}

void SpotsSet::SetPeaks(Gel* gel, const NDynamicArray<BaseSpot*>& peaks)
{
    m_references.clear();
    m_references.reserve(std::size_t(peaks.GetCount()));
    // Null entries and peaks of another gel are dropped without notice, so the set may end up
    // shorter than peaks.
    for (BaseSpot* peak : peaks)
        if (peak != nullptr && peak->GetGel() == gel)
            AddPeak(peak);
}

void SpotsSet::GetPeaks(NDynamicArray<BaseSpot*>& out) const
{
    out.RemoveLast(out.GetCount());
    if (!out.Reserve(int(m_references.size())))
        throw QMemoryException();
    for (const auto& reference : m_references)
    {
        BaseSpot* peak = reference->Get();
        // A peak taken out of its gel may still be held elsewhere, so a reference that is not null
        // does not prove membership.
        if (peak != nullptr && peak->GetGel() != nullptr)
            Add(out, peak);
    }
}

SpotsSetManager::SpotsSetManager(Gel* gel) : m_gel(gel), m_lastUndoBatch(NUndoList::kNoBatch) {}

SpotsSetManager::~SpotsSetManager()
{
    DeleteAllSets();
}

int SpotsSetManager::FindByName(const NBaseString& name) const
{
    for (int i = int(m_sets.size()) - 1; i >= 0; --i)
        if (Equal(m_sets[std::size_t(i)]->GetName(), name))
            return i;
    return -1;
}

void SpotsSetManager::CollectNames(NStringArray& names) const
{
    for (const auto& set : m_sets)
    {
        const NString& name = set->GetName();
        // Sets "Peaks" and "peaks" can both exist, but only the first of them is listed, since
        // this lookup ignores case and FindByName does not.
        if (EqualsIgnoringCase(name, kCurrentActivePeaks) || names.IndexOf(name, false) >= 0)
            continue;
        if (!names.Add(name))
            throw QMemoryException();
    }
}

// The sets are held by pointer, so the returned reference survives later growth of m_sets and ends
// only when that set is deleted.
SpotsSet& SpotsSetManager::GetOrCreateSet(const NBaseString& name)
{
    const int index = FindByName(name);
    if (index >= 0)
        return *m_sets[std::size_t(index)];
    m_sets.push_back(std::make_unique<SpotsSet>(name));
    return *m_sets.back();
}

void SpotsSetManager::GetSetPeaks(const NBaseString& name, NDynamicArray<BaseSpot*>& out) const
{
    out.RemoveLast(out.GetCount());
    const int index = FindByName(name);
    if (index >= 0)
        m_sets[std::size_t(index)]->GetPeaks(out);
}

void SpotsSetManager::SetSpotsSet(NCmd* command, const NBaseString& name,
                                  const NDynamicArray<BaseSpot*>& peaks)
{
    if (command != nullptr)
        RecordUndo(command, name, true);
    // This must follow RecordUndo, which would otherwise save the new content as the old one.
    GetOrCreateSet(name).SetPeaks(m_gel, peaks);
    SetModified(true);
}

void SpotsSetManager::DeleteSet(NCmd* command, const NBaseString& name)
{
    const int index = FindByName(name);
    if (index < 0)
        return;
    // RecordUndo leaves m_sets alone, so index stays valid for the erase. Passing false makes the
    // undo bring the set back even if it was empty.
    if (command != nullptr)
        RecordUndo(command, name, false);
    m_sets.erase(m_sets.begin() + index);
    SetModified(true);
}

void SpotsSetManager::DeleteAllSets()
{
    const bool had = !m_sets.empty();
    m_sets.clear();
    if (had)
        SetModified(true);
}

void SpotsSetManager::SetModified(bool modified)
{
    m_modified = modified;
    if (modified)
        Changed();
}

void SpotsSetManager::RecordUndo(NCmd* command, const NBaseString& name, bool deleteWhenEmpty)
{
    // One record per MS-Run, set and command run: it holds the set before the run's first
    // change, so each set deleted or edited by one run is restored by its undo.
    const int batch = NUndoList::GetBatchNumber();
    if (batch != m_lastUndoBatch)
    {
        m_lastUndoBatch = batch;
        m_recordedNames.clear();
    }
    const std::string key(name.GetText(), std::size_t(name.GetLength()));
    if (std::find(m_recordedNames.begin(), m_recordedNames.end(), key) != m_recordedNames.end())
        return;
    m_recordedNames.push_back(key);
    auto record = std::make_unique<SpotsSetUndo>(command, name, deleteWhenEmpty);
    // When no set has this name, the record keeps an empty one; with deleteWhenEmpty, Apply then
    // removes the set that the command created.
    const int index = FindByName(name);
    if (index >= 0)
        record->GetSavedSet().CopyFrom(*m_sets[std::size_t(index)]);
    if (m_gel != nullptr)
        m_gel->GetUndoList().Push(std::move(record));
}

void SpotsSetManager::ReadSets(NParameter& list)
{
    if (list.GetCount() < 1)
        return;
    NParameter& templates = *list.GetAt(0);
    // Document order, so that an unchanged MS-Run is saved with its sets in the same order.
    for (int i = 0; i < templates.GetCount(); ++i)
        m_sets.push_back(ReadSpotsSet(*templates.GetAt(i), *m_gel));
}

void SpotsSetManager::WriteSets(NParameter& list) const
{
    NParameter& templates = *list.GetAt(0);
    templates.SetUndefined();
    for (const auto& set : m_sets)
    {
        NParameter* element = templates.AddNew();
        if (element == nullptr)
            throw QMemoryException();
        WriteSpotsSet(*set, *element);
    }
}

SpotsSetUndo::SpotsSetUndo(NCmd* command, const NBaseString& name, bool deleteWhenEmpty)
    : NUndo(command), m_saved(name), m_deleteWhenEmpty(deleteWhenEmpty)
{
}

// Nothing to do here: RecordUndo fills the saved set through GetSavedSet.
void SpotsSetUndo::SaveState() {}

void SpotsSetUndo::Apply()
{
    Gel* gel = GetFileData();
    if (gel == nullptr)
        return;
    SpotsSetManager& manager = gel->GetSpotsSetManager();
    const NString& name = m_saved.GetName();
    NDynamicArray<BaseSpot*> current;
    manager.GetSetPeaks(name, current);
    NDynamicArray<BaseSpot*> saved;
    m_saved.GetPeaks(saved);
    // Both contents are in local arrays by now, so overwriting the saved set loses nothing.
    m_saved.SetPeaks(gel, current);
    // Undoing the creation of a set with three peaks: saved is empty and the flag true, so the
    // three peaks move into the record and the set goes. Applied again, saved holds three and the
    // set is created anew.
    if (m_deleteWhenEmpty && saved.GetCount() == 0)
    {
        // The null command keeps this deletion from adding an undo record of its own.
        manager.DeleteSet(nullptr, name);
    }
    else
    {
        manager.GetOrCreateSet(name).SetPeaks(gel, saved);
        manager.SetModified(true);
    }
    // Undo and redo need opposite answers for empty content: a deleted empty set must reappear on
    // undo and vanish again on redo.
    m_deleteWhenEmpty = !m_deleteWhenEmpty;
}

std::unique_ptr<SpotsSet> ReadSpotsSet(NParameter& templateList, Gel& gel)
{
    auto set = std::make_unique<SpotsSet>(templateList.Get(NStr("Name"))->GetString());
    const int count = templateList.Get(NStr("SpotsNb"))->GetInt();
    // The set keeps its name but stays empty, and "SpotsId" is not looked at.
    if (count < 1)
        return set;
    const NBaseString& text = templateList.Get(NStr("SpotsId"))->GetString();
    NDynamicArray<std::int32_t> ids;
    const char* at = text.GetText();
    const char* end = at + text.GetLength();
    // SpotsNb limits the pieces examined, including those without digits. For "12,,7" a count of 3
    // gives 12 and 7, but a count of 2 stops after the empty piece and gives only 12.
    for (int pieces = 0; pieces < count && at <= end; ++pieces)
    {
        const char* comma = static_cast<const char*>(std::memchr(at, ',', std::size_t(end - at)));
        const char* pieceEnd = comma != nullptr ? comma : end;
        // The copy ends the piece with a zero byte, which strtol needs to stop there.
        const std::string piece(at, std::size_t(pieceEnd - at));
        if (piece.find_first_of("0123456789") != std::string::npos)
            Add(ids, std::int32_t(std::strtol(piece.c_str(), nullptr, 10)));
        if (comma == nullptr)
            break;
        at = comma + 1;
    }
    NDynamicArray<BaseSpot*> found;
    gel.GetSpotsManager()->FindSpots(ids, found);
    set->SetPeaks(&gel, found);
    return set;
}

void WriteSpotsSet(const SpotsSet& set, NParameter& templateList)
{
    templateList.Get(NStr("Name"))->SetString(set.GetName());
    NDynamicArray<BaseSpot*> peaks;
    set.GetPeaks(peaks);
    // The count covers alive peaks only, so it matches the number of identifiers written below.
    templateList.Get(NStr("SpotsNb"))->SetInt(peaks.GetCount());
    if (peaks.GetCount() == 0)
        return;
    NBigString ids(3 * peaks.GetCount());
    for (int i = 0; i < peaks.GetCount(); ++i)
    {
        if (i > 0)
            ids.AppendChar(',');
        ids.Append(NNumberStr(peaks[i]->GetId(), 0));
    }
    templateList.Get(NStr("SpotsId"))->SetString(ids);
}

void SetPeakMembership(BaseSpot& peak, const NBaseString& name, bool add)
{
    Gel* gel = peak.GetGel();
    if (gel == nullptr)
        return;
    SpotsSetManager& manager = gel->GetSpotsSetManager();
    // Without this test, removing from an absent set would record an undo and create an empty set.
    if (!add && manager.FindByName(name) < 0)
        return;
    // With no click command the change is still made, only without undo. Passing add as
    // deleteWhenEmpty lets the undo of a first addition remove the set it created.
    if (NCmd* command = GelHost::Get().GetClickCommand(GelHost::Click::EditSpotsSet))
        manager.RecordUndo(command, name, add);
    if (manager.GetOrCreateSet(name).SetMember(&peak, add))
        manager.SetModified(true);
}
