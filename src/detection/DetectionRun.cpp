/*
 * Runs detection and deisotoping over a list of panes, either as a preview with temporary peaks or
 * as a lasting run recorded for undo. RunOnPanes leads: for a lasting run it lets
 * SelectRunsToProcess sort the MS-Runs into two lists and drops those without an m/z axis, then
 * calls Detect before Deisotope, which works on the peaks already present. Both phases note the
 * MS-Runs they change in m_changed, and an exception from either makes RunOnPanes take those
 * changes back. New peaks travel in a FoundPeaks, which owns them until an MS-Run does.
 */
#include "detection/DetectionRun.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/QuestionKey.h"
#include "command/CommandHost.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "detection/Deisotope.h"
#include "detection/PeakDetector1.h"
#include "detection/PeakDetector2.h"
#include "detection/SegmentationProgress.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "msrun/BaseSpot.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/SpotsManager.h"

#include <cmath>

namespace
{
/// Deletes the peaks still held when a phase leaves early.
class FoundPeaks
{
public:
    // Copying is barred because two holders of the same pointers would each delete the peaks.
    FoundPeaks() = default;
    FoundPeaks(const FoundPeaks&) = delete;
    FoundPeaks& operator=(const FoundPeaks&) = delete;
    ~FoundPeaks() { Clear(); }

    void Clear()
    {
        // The list is emptied after the deletes, so a repeated call or the destructor finds
        // nothing to delete twice.
        for (int i = list.GetCount() - 1; i >= 0; --i)
            delete list[i];
        list.RemoveLast(list.GetCount());
    }
    /// The MS-Run took the peaks.
    void Release() { list.RemoveLast(list.GetCount()); }

    // The detectors fill this list directly. Release empties it without deleting, so it must
    // follow the handover and any last loop over the list.
    NDynamicArray<BaseSpot*> list;
};

void AddNameOnce(NStringArray& names, const NString& name)
{
    // Several panes can show one MS-Run, which should appear once in a message; different MS-Runs
    // with equal names share a line as well.
    if (names.IndexOf(name, true) < 0)
        (void)names.Add(name);
}

void AppendNames(NString& text, const NStringArray& names)
{
    for (int i = 0; i < names.GetCount(); ++i)
    {
        text.Append(NStr("- "), *names[i], NStr("\n"));
    }
}

bool IsProper(const QRect& region)
{
    // Equal edges count as proper: left 5 with right 5 passes, left 5 with right 4 does not.
    return region.right >= region.left && region.bottom >= region.top;
}

QRect RegionOf(GelPane& pane, bool preview)
{
    // A preview is limited to the pane's selection box, while a lasting run covers the MS-Run's
    // whole image.
    return preview ? pane.GetSelectionBox().GetRect() : pane.GetGel().GetImageRect();
}

bool HasMzAxis(const Gel& msRun)
{
    const double step = msRun.GetMzStepPerPixel();
    // The comparison already rejects zero, negative and NaN steps; isfinite is there for infinity.
    return step > 0.0 && std::isfinite(step);
}

NCmd* CommandOr(NCmd* command, int number)
{
    // A phase that runs alone gets null and looks up its own command. The result can still be
    // null, which Deisotope allows for before it records undo.
    return command != nullptr ? command : NCommandManager::Instance().FindCommand(number);
}

void AddOnce(NDynamicArray<Gel*>& gels, Gel* gel)
{
    // TakeBack undoes one batch per entry, so an MS-Run changed by both phases must be listed only
    // once.
    for (Gel* g : gels)
        if (g == gel)
            return;
    gels.Add(gel);
}
} // namespace

void DetectionRun::RunOnPanes(const NDynamicArray<GelPane*>& panes, Sheet* currentSheet,
                              bool preview)
{
    NDynamicArray<GelPane*> detectList;
    NDynamicArray<GelPane*> deisotopeList;
    if (preview)
    {
        // A preview takes the panes as given: it asks nothing and repeats the work even when the
        // parameters have not changed.
        for (GelPane* pane : panes)
        {
            detectList.Add(pane);
            deisotopeList.Add(pane);
        }
    }
    else if (!SelectRunsToProcess(panes, detectList, deisotopeList))
    {
        return;
    }
    // A phase needs both its box and a non-empty list. Both can be false even after the user
    // accepted the question, namely when every MS-Run was excluded.
    const bool detect = detectionChecked && detectList.GetCount() > 0;
    const bool deisotope = deisotopeChecked && deisotopeList.GetCount() > 0;
    if (!detect && !deisotope)
        return;
    if (!preview)
    {
        // Only the lists that will be used are filtered, so a phase that does not run causes no
        // message. The flags are not worked out again: a list emptied here just gives its phase
        // nothing to loop over.
        SkipRunsWithoutMzAxis(detect ? detectList : deisotopeList);
        if (detect && deisotope)
            SkipRunsWithoutMzAxis(deisotopeList);
    }
    // When both phases run they share one command, so their undo entries belong together and a
    // single batch per MS-Run takes back both.
    NCmd* command = detect && deisotope
                        ? NCommandManager::Instance().FindCommand(kDetectAndDeisotopeCommand)
                        : nullptr;
    m_changed.RemoveLast(m_changed.GetCount());
    try
    {
        if (detect)
            (void)Detect(command, currentSheet, detectList, preview);
        if (deisotope)
            (void)Deisotope(command, currentSheet, deisotopeList, preview);
    }
    catch (...)
    {
        // Applies to a cancel as much as to an error: if the third MS-Run is cancelled, the first
        // two are taken back as well. A preview records no undo, so there is nothing to take back.
        if (!preview)
            TakeBack();
        // Drops the MS-Run pointers before the exception goes on, so none are kept between runs.
        m_changed.RemoveLast(m_changed.GetCount());
        throw;
    }
    m_changed.RemoveLast(m_changed.GetCount());
}

bool DetectionRun::SelectRunsToProcess(const NDynamicArray<GelPane*>& panes,
                                       NDynamicArray<GelPane*>& detectList,
                                       NDynamicArray<GelPane*>& deisotopeList)
{
    detectList.RemoveLast(detectList.GetCount());
    deisotopeList.RemoveLast(deisotopeList.GetCount());
    // The window's current values are turned into sets so that they can be compared with those
    // stored in each MS-Run.
    const std::unique_ptr<DetectionParameters> detection = CreateDetectionSet();
    const std::unique_ptr<DeisotopeParameters> deisotope =
        DeisotopeParameters::Create(deisotopeValues);
    NStringArray excluded;
    NStringArray deisotopeOnly;
    for (GelPane* pane : panes)
    {
        Gel& msRun = pane->GetGel();
        const DetectionParameters* stored = msRun.GetDetectionParameters();
        const SpotsManager* spots = msRun.GetSpotsManager();
        // The null test comes first because IsSameAs needs a set. An MS-Run with equal parameters
        // but no peaks is detected again. New peaks also need new deisotoping, hence both lists.
        if (stored == nullptr || !detection->IsSameAs(*stored) || spots == nullptr ||
            spots->GetCount() == 0)
        {
            detectList.Add(pane);
            deisotopeList.Add(pane);
            continue;
        }
        const DeisotopeParameters* storedDeisotope = msRun.GetDeisotopeParameters();
        // Example with both boxes checked: A has other detection values, B differs only in
        // deisotoping, C matches in both. detectList becomes A, deisotopeList becomes A and B, and
        // the question names C as excluded and B as deisotope only.
        if (storedDeisotope != nullptr && deisotope->IsSameAs(*storedDeisotope))
        {
            AddNameOnce(excluded, msRun.GetName());
        }
        else
        {
            deisotopeList.Add(pane);
            AddNameOnce(deisotopeOnly, msRun.GetName());
        }
    }
    NString text;
    if (detectionChecked && excluded.GetCount() > 0)
    {
        text.Append(NStr("The following MS-Runs will be excluded because their detection and deisotope "
                "parameters have not changed:\n"));
        AppendNames(text, excluded);
    }
    if (deisotopeChecked && deisotopeOnly.GetCount() > 0)
    {
        if (!text.IsEmpty())
            text.Append(NStr("\n"));
        text.Append(NStr("The following MS-Runs will only be deisotope because their detection "
                "parameters have not changed:\n"));
        AppendNames(text, deisotopeOnly);
    }
    // A list counts only if its box is checked, so this is the case in which no phase has anything
    // to do.
    if ((!detectionChecked || detectList.GetCount() == 0) &&
        (!deisotopeChecked || deisotopeList.GetCount() == 0))
    {
        if (!text.IsEmpty())
            text.Append(NStr("\n"));
        text.Append(detectionChecked ? NStr("Detection") : NStr("Deisotoping"));
        text.Append(NStr(" will not be runned because all MS-Runs were excluded.\n"));
    }
    // With nothing to report the run starts without a question; otherwise the user's answer
    // decides.
    if (text.IsEmpty())
        return true;
    return AskQuestion(parent, QuestionKey::NoKey, title, NStr("MS-Runs are already detected"),
                       text, NString(), true, NStr("Ok"), NStr("Cancel"), false, false);
}

bool DetectionRun::Detect(NCmd* command, Sheet* currentSheet,
                          const NDynamicArray<GelPane*>& panes, bool preview)
{
    // The run is bound to one sheet. With another one current nothing is touched, and RunOnPanes
    // ignores the false result.
    if (currentSheet != sheet)
        return false;
    command = CommandOr(command, kDetectCommand);
    SegmentationProgress progress(NStr("Peaks detection"), panes.GetCount(), true);
    FoundPeaks found;
    for (GelPane* pane : panes)
    {
        Gel& msRun = pane->GetGel();
        if (!firstDetector)
            progress.BeginRun(msRun.GetName(), 1);
        const QRect region = RegionOf(*pane, preview);
        if (!IsProper(region))
            continue;
        // Deletes whatever an earlier MS-Run left behind when its detector gave up and the loop
        // went on.
        found.Clear();
        if (firstDetector)
        {
            // The driver announces the MS-Run, checks Esc and clears the deisotope set.
            if (!DetectOneMSRun(msRun, firstDetectorValues, region, found.list))
                continue;
        }
        else
        {
            // Checked before the MS-Run is touched. The exception leaves the loop, found deletes
            // its peaks, and RunOnPanes takes back the MS-Runs already done.
            if (progress.IsCancelled())
                throw SegmentationProgress::CancelException();
            msRun.SetDeisotopeParameters(nullptr);
        }
        if (!firstDetector && !DetectPeaksByRowExtrema(msRun, detectionValues, region, found.list))
        {
            // Esc seen by the detector ends the run as a cancel, not as a success.
            if (progress.WasCancelled())
                throw SegmentationProgress::CancelException();
            continue;
        }
        if (preview)
        {
            msRun.InstallTemporarySpots(found.list, false);
        }
        else
        {
            // Noted before the change, so that an exception inside ApplyDetection still has this
            // MS-Run taken back.
            AddOnce(m_changed, &msRun);
            // A new parameter set is created for each MS-Run, so none is shared between them.
            msRun.ApplyDetection(command, found.list, CreateDetectionSet());
        }
        // The MS-Run owns the peaks from here; without this the next Clear would delete them under
        // it.
        found.Release();
    }
    return true;
}

bool DetectionRun::Deisotope(NCmd* command, Sheet* currentSheet,
                             const NDynamicArray<GelPane*>& panes, bool preview)
{
    if (currentSheet != sheet)
        return false;
    // Null when deisotoping runs alone; after a detection it is the command shared by both phases.
    command = CommandOr(command, kDeisotopeCommand);
    SegmentationProgress progress(firstDetector ? NStr("Peaks detection") : NStr("Peaks deisotoping"),
                                  panes.GetCount(), true);
    GelHost& host = GelHost::Get();
    FoundPeaks found;
    for (GelPane* pane : panes)
    {
        Gel& msRun = pane->GetGel();
        if (!firstDetector)
            progress.BeginRun(msRun.GetName(), 1);
        const QRect region = RegionOf(*pane, preview);
        if (!IsProper(region))
            continue;
        found.Clear();
        // A preview sets peaks aside instead of recording them, so the groups are collected only
        // for a lasting run.
        if (!preview && command != nullptr)
        {
            // Deisotoping removes the region's charge groups: record them first, in the run's
            // batch, so that undo and a take-back bring them back.
            NDynamicArray<BaseSpot*> groups;
            for (BaseSpot* peak : msRun.GetSpotsManager()->GetSpots())
                if (peak->GetKind() == BaseSpot::kCharge && IsGroupInRegion(*peak, region))
                    groups.Add(peak);
            if (groups.GetCount() > 0)
            {
                // Noted before the undo entry is pushed; an MS-Run that Detect already listed is
                // not added again.
                AddOnce(m_changed, &msRun);
                host.PushPeaksUndo(msRun, *command, groups);
            }
        }
        // A false result skips the rest, so the MS-Run gets no new deisotope set.
        if (!::Deisotope(command, pane, deisotopeValues, region, found.list))
            continue;
        if (preview)
        {
            // Every peak found by this phase is a Charge, which the static_cast relies on.
            // Ownership is released only after the loop, because Release empties the list being
            // walked.
            msRun.InstallTemporarySpots(found.list, true);
            for (BaseSpot* peak : found.list)
                static_cast<Charge*>(peak)->UpdateFromIsotopes();
            found.Release();
            continue;
        }
        (void)msRun.AddSpots(nullptr, found.list, true, false);
        // A second list of the same pointers, needed because Release empties found.list before the
        // undo entry is made. It owns nothing.
        NDynamicArray<BaseSpot*> charges;
        for (BaseSpot* peak : found.list)
        {
            static_cast<Charge*>(peak)->UpdateFromIsotopes();
            charges.Add(peak);
        }
        found.Release();
        // Without new charges, or without a command to file them under, there is no undo entry to
        // make.
        if (charges.GetCount() > 0 && command != nullptr)
        {
            AddOnce(m_changed, &msRun);
            host.PushNewChargesUndo(msRun, *command, charges);
        }
        // Stored last, once the charges are in place; SelectRunsToProcess compares with this set
        // on the next run.
        msRun.SetDeisotopeParameters(DeisotopeParameters::Create(deisotopeValues));
    }
    return true;
}

std::unique_ptr<DetectionParameters> DetectionRun::CreateDetectionSet() const
{
    // The type created here matters as well as the values: each window's SetFromMSRun accepts only
    // its own detector's type.
    if (firstDetector)
        return MSDetectionParameters::Create(firstDetectorValues);
    return MSDetectionParameters2::Create(detectionValues);
}

void DetectionRun::TakeBack()
{
    // Goes from the last changed MS-Run to the first and undoes one batch in each one's own undo
    // list.
    for (int i = m_changed.GetCount() - 1; i >= 0; --i)
        CommandHost::Get().GetGelUndoList(*m_changed[i]).UndoRedoBatch(true, 16);
}

void DetectionRun::SkipRunsWithoutMzAxis(NDynamicArray<GelPane*>& panes)
{
    NStringArray names;
    NDynamicArray<GelPane*> kept;
    for (GelPane* pane : panes)
    {
        // The kept panes are gathered in a second list, so their order stays and the list is not
        // changed while it is walked.
        if (HasMzAxis(pane->GetGel()))
            kept.Add(pane);
        else
            AddNameOnce(names, pane->GetGel().GetName());
    }
    // Returns before the list is rebuilt, so the usual case changes nothing and shows no message.
    if (names.GetCount() == 0)
        return;
    panes.RemoveLast(panes.GetCount());
    for (GelPane* pane : kept)
        panes.Add(pane);
    NString text("The following MS-Runs will be excluded because they have no m/z axis:\n");
    AppendNames(text, names);
    // This only informs; the run goes on with the remaining panes. When both phases run, an MS-Run
    // in both lists is reported once for each.
    ShowMessage(parent, NMessageKind::Warning, title, NStr("MS-Runs without m/z axis"), text, -1);
}
