/*
 * Records and exchanges the normalisation of one MS-Run. SaveState captures the state before the
 * command changes it; each Apply captures the present state, restores the saved one and keeps the
 * former for the next Apply. Capture and Restore must cover the same items, or an undo followed by
 * a redo would lose some.
 */
#include "statistics/SpotNormalizationUndo.h"

#include "base/NStr.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "statistics/NormalizationCommands.h"

SpotNormalizationUndo::SpotNormalizationUndo(NCmd* command) : NUndo(command) {}

std::unique_ptr<NUndo> SpotNormalizationUndo::Create(NCmd* command)
{
    return std::make_unique<SpotNormalizationUndo>(command);
}

void SpotNormalizationUndo::Capture(Gel& gel, State& out)
{
    // Starts from an empty state, so both early returns leave "not normalised" behind.
    out = State();
    SpotsManager* spots = gel.GetSpotsManager();
    if (spots == nullptr)
        return;
    out.isSet = spots->IsNormalized();
    if (!out.isSet)
        return;
    float slope = 1.0f;
    float offset = 0.0f;
    spots->GetNormalization(slope, offset);
    out.transform.Set(slope, offset);
    if (const NormalizationParameter* record = spots->GetNormalizationRecord())
        out.parameters.CopySettings(*record);
    SpotsSetManager& sets = gel.GetSpotsSetManager();
    // Kept apart from the identifiers, because an existing set without peaks must come back as an
    // empty set, not as none.
    out.hasPeakSet = sets.FindByName(NStr(kNormalizationSetName)) >= 0;
    NDynamicArray<BaseSpot*> peaks;
    sets.GetSetPeaks(NStr(kNormalizationSetName), peaks);
    for (BaseSpot* peak : peaks)
        out.peakIds.push_back(peak->GetId());
}

void SpotNormalizationUndo::Restore(Gel& gel, const State& state)
{
    SpotsManager* spots = gel.GetSpotsManager();
    if (spots == nullptr)
        return;
    SpotsSetManager& sets = gel.GetSpotsSetManager();
    // Without a saved normalisation the peak set goes too, in step with Capture, which records the
    // set only for a normalised MS-Run.
    if (!state.isSet)
    {
        spots->ResetNormalization();
        sets.DeleteSet(nullptr, NStr(kNormalizationSetName));
        return;
    }
    gel.SetNormalization(state.transform.slope, state.transform.offset,
                         std::make_unique<NormalizationParameter>(state.parameters));
    if (!state.hasPeakSet)
    {
        sets.DeleteSet(nullptr, NStr(kNormalizationSetName));
        return;
    }
    NDynamicArray<BaseSpot*> peaks;
    for (std::int32_t id : state.peakIds)
        if (BaseSpot* peak = spots->FindSpot(id))
            (void)peaks.Add(peak);
    sets.GetOrCreateSet(NStr(kNormalizationSetName)).SetPeaks(&gel, peaks);
    sets.SetModified(true);
}

void SpotNormalizationUndo::SaveState()
{
    if (Gel* gel = GetFileData())
        Capture(*gel, m_saved);
}

void SpotNormalizationUndo::Apply()
{
    Gel* gel = GetFileData();
    if (gel == nullptr)
        return;
    State current;
    // Must come before Restore, which overwrites what is captured here. After a first
    // normalisation m_saved is "not set"; Apply removes the transform and keeps it in m_saved, and
    // the next Apply puts it back.
    Capture(*gel, current);
    Restore(*gel, m_saved);
    m_saved = std::move(current);
}
