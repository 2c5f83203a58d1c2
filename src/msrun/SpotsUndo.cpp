/*
 * Builds undo records of peaks and pushes them on their MS-Run's undo list. Peaks to be changed
 * are captured before the push, while created peaks join a record already on the list.
 */
#include "msrun/SpotsUndo.h"

#include "base/NString.h"
#include "command/CommandHost.h"
#include "command/NUndoList.h"
#include "msrun/Gel.h"

SpotsUndo::SpotsUndo(NCmd* command) : NUndo(command) {}

void SpotsUndo::Apply()
{
    if (Gel* gel = GetFileData())
        m_snapshot.Restore(*gel);
}

void SpotsUndoCreator::RecordCreation(BaseSpot& spot)
{
    Gel* gel = spot.GetGel();
    if (gel == nullptr)
        return;
    if (m_record == nullptr)
    {
        auto record = std::make_unique<Undo>(m_command);
        // The push gives ownership away, so a plain pointer stays behind for adding later peaks.
        m_record = record.get();
        CommandHost::Get().GetGelUndoList(*gel).Push(std::move(record));
    }
    // Stated absent, the peak is removed on undo; the snapshot's reference keeps its object alive
    // for redo.
    m_record->GetSnapShot().Add(BaseSpotSnapShot::CreateAbsent(spot.GetId(), spot.GetKind(), &spot));
    m_record->SetObjectCount(m_record->GetSnapShot().GetCount());
    m_record->SetObjectWord(NStr("spots"));
}

void RecordSpotsUndo(Gel& gel, const NDynamicArray<BaseSpot*>& spots, NCmd* command)
{
    auto record = std::make_unique<SpotsUndo>(command);
    record->GetSnapShot().Capture(spots);
    record->SetObjectCount(record->GetSnapShot().GetCount());
    CommandHost::Get().GetGelUndoList(gel).Push(std::move(record));
}

void RecordSpotsUndoForEach(const NDynamicArray<Gel*>& gels,
                            const NDynamicArray<const NDynamicArray<BaseSpot*>*>& spots,
                            NCmd* command)
{
    // spots must be at least as long as gels.
    for (int i = gels.GetCount() - 1; i >= 0; --i)
        RecordSpotsUndo(*gels[i], *spots[i], command);
}
