/*
 * Keeps the peaks and the detection set of an MS-Run so that a detection run can be undone and
 * redone. RecordDetectionUndo captures the former peaks and set before the run changes them, and
 * AddNewPeaks then adds the detected peaks to the same snapshot as absent. Each Apply trades the
 * stored side for the present one.
 */
#include "msrun/SpotsDetectionUndo.h"

#include "command/CommandHost.h"
#include "command/NUndoList.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "prefs/UserParameterInformation.h"

namespace
{
/// A copy keeping the set's own stamp (Clone stamps anew).
std::unique_ptr<DetectionParameters> CopyOf(const DetectionParameters* set)
{
    if (set == nullptr)
        return nullptr;
    std::unique_ptr<DetectionParameters> copy = set->Clone();
    static_cast<UserParameterInformation&>(*copy) = *set;
    return copy;
}
} // namespace

void AllSpotsUndo::SaveState()
{
    Gel* gel = GetFileData();
    if (gel == nullptr || gel->GetSpotsManager() == nullptr)
        return;
    GetSnapShot().Capture(gel->GetSpotsManager()->GetSpots());
    SetObjectCount(GetSnapShot().GetCount());
}

std::unique_ptr<NUndo> AllSpotsUndo::Create(NCmd* command)
{
    return std::make_unique<AllSpotsUndo>(command);
}

SpotsDetectionUndo::SpotsDetectionUndo(NCmd* command, Gel& gel)
    : AllSpotsUndo(command), m_set(CopyOf(gel.GetDetectionParameters()))
{
    if (gel.GetSpotsManager() != nullptr)
        GetSnapShot().Capture(gel.GetSpotsManager()->GetSpots());
    SetObjectCount(GetSnapShot().GetCount());
}

SpotsDetectionUndo::~SpotsDetectionUndo() = default;

void SpotsDetectionUndo::Apply()
{
    Gel* gel = GetFileData();
    if (gel == nullptr)
        return;
    SpotsUndo::Apply();
    // The set of the side left is kept for the next apply; the MS-Run owns the one installed.
    std::unique_ptr<DetectionParameters> present = CopyOf(gel->GetDetectionParameters());
    // This empties m_set, and the set installed until now is replaced, hence the copy taken first.
    // With A installed and B stored, one apply leaves B installed and A stored; the next one turns
    // this round.
    gel->SetDetectionParameters(std::move(m_set));
    m_set = std::move(present);
}

void SpotsDetectionUndo::AddNewPeaks(Gel& gel)
{
    if (const SpotsManager* spots = gel.GetSpotsManager())
    {
        const NDynamicArray<BaseSpot*>& peaks = spots->GetSpots();
        for (int i = peaks.GetCount() - 1; i >= 0; --i)
            GetSnapShot().Add(
                BaseSpotSnapShot::CreateAbsent(peaks[i]->GetId(), peaks[i]->GetKind(), peaks[i]));
    }
    SetObjectCount(GetSnapShot().GetCount());
}

SpotsDetectionUndo* RecordDetectionUndo(NCmd* command, Gel& gel)
{
    if (command == nullptr)
        return nullptr;
    auto record = std::make_unique<SpotsDetectionUndo>(command, gel);
    // The pointer is read before the move hands the record to the list, and is good only while the
    // list keeps the record.
    SpotsDetectionUndo* pushed = record.get();
    CommandHost::Get().GetGelUndoList(gel).Push(std::move(record));
    return pushed;
}
