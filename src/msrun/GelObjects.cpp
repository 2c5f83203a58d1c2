/*
 * Gathers peaks and annotations into one entry per MS-Run, then selects them in the panes of a
 * sheet and scrolls those panes to them. The Add functions fill the entries from pane selections
 * or from a sheet's current objects; Synchronize selects what was gathered and can hand over to
 * ShowInSheet, which moves the views. Peaks may be deleted from their MS-Run while listed, so they
 * are checked against the MS-Run's own list before use. CollectCommonIndices compares two such
 * lists by MS-Run, peak identifier and annotation index.
 */
#include "msrun/GelObjects.h"

#include "msrun/BaseSpot.h"
#include "base/NString.h"
#include "command/ClickCmd.h"
#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NUndoList.h"
#include "msrun/Gel.h"
#include "msrun/GelObjectsHost.h"
#include "msrun/SelectableAnnotation.h"
#include "msrun/SpotsManager.h"
#include "ui/ShowProgress.h"

#include <cstdlib>

namespace
{
constexpr int kSelectedState = 4;

/// The progress scope of synchronising panes: not cancellable, shown after 0.1 s.
ShowProgress SynchronizeProgress(int steps)
{
    return ShowProgress(NStr("Synchronize images"), NStr("Synchronizing images. Please wait..."),
                        steps, false, 0.1, true, false, -1, ShowProgress::kStatusBar);
}
} // namespace

GelObjects::GelObject::GelObject(Gel& gel, int tag) : m_gel(gel), m_tag(tag) {}

GelObjects::GelObject::~GelObject()
{
    for (const Peak& p : m_peaks)
        p.peak->Release();
}

bool GelObjects::GelObject::AddObject(BaseSpot& peak, int tag)
{
    // The insertion fails for an identifier already present, before any reference is taken. Each
    // element of m_peaks therefore stands for exactly one AddRef, which the destructor's loop
    // gives back.
    if (!m_peakIds.insert(peak.GetId()).second)
        return false;
    // The reference keeps the object readable after its deletion from the MS-Run, which IsInGel
    // needs in order to ask for its index.
    peak.AddRef();
    m_peaks.push_back({&peak, peak.GetId(), tag});
    return true;
}

bool GelObjects::GelObject::AddAnnotation(SelectableAnnotation& annotation, int tag)
{
    if (!m_annotationIndices.insert(annotation.GetIndex()).second)
        return false;
    // The pointer and its tag go to the same position of two vectors, and CollectCommonIndices
    // relies on that pairing. No reference is taken here, so the annotation has to stay alive as
    // long as the entry uses it.
    m_annotations.push_back(&annotation);
    m_annotationTags.push_back(tag);
    return true;
}

bool GelObjects::GelObject::IsInGel(const BaseSpot& peak) const
{
    // A deleted peak keeps its MS-Run and a stale index: only the list itself tells.
    SpotsManager* manager = m_gel.GetSpotsManager();
    if (manager == nullptr)
        return false;
    const int index = peak.GetIndex();
    // The range is tested before the subscript: a stale index of 7 in a list of 7 peaks stops at
    // the count. A stale index still in range may now belong to another peak, which the pointer
    // comparison rules out.
    return index >= 0 && index < manager->GetCount() && manager->GetSpots()[index] == &peak;
}

void GelObjects::GelObject::GetPeaks(NDynamicArray<BaseSpot*>& peaks,
                                     NDynamicArray<int>* tags) const
{
    // Both outputs are emptied first, and a peak that is skipped adds to neither, so position i of
    // tags belongs to position i of peaks.
    peaks.RemoveLast(peaks.GetCount());
    if (tags != nullptr)
        tags->RemoveLast(tags->GetCount());
    for (const Peak& p : m_peaks)
    {
        if (!IsInGel(*p.peak))
            continue;
        (void)peaks.Add(p.peak);
        if (tags != nullptr)
            (void)tags->Add(p.tag);
    }
}

bool GelObjects::GelObject::SelectInSheet(Sheet& sheet) const
{
    GelObjectsHost& host = GelObjectsHost::Get();
    NDynamicArray<GelPane*> panes;
    host.FindPanesOfGel(sheet, m_gel, panes);
    host.RefreshPanes(sheet, panes);
    NDynamicArray<BaseSpot*> peaks;
    GetPeaks(peaks, nullptr);
    for (int i = peaks.GetCount() - 1; i >= 0; --i)
        peaks[i]->SetOverlaysState(panes, kSelectedState);
    for (auto it = m_annotations.rbegin(); it != m_annotations.rend(); ++it)
        (*it)->SetOverlaysState(panes, kSelectedState);
    // The answer speaks of objects, not panes: it is true even when no pane of the sheet shows the
    // MS-Run.
    return peaks.GetCount() > 0 || !m_annotations.empty();
}

bool GelObjects::GelObject::ShowInPanes(Sheet& sheet, bool centre) const
{
    NDynamicArray<GelPane*> panes;
    GelObjectsHost::Get().FindPanesOfGel(sheet, m_gel, panes);
    NDynamicArray<BaseSpot*> peaks;
    GetPeaks(peaks, nullptr);
    NDynamicArray<QPoint> points;
    for (const BaseSpot* peak : peaks)
        (void)points.Add(peak->GetPosition());
    // Annotations step in only when no listed peak is left in the MS-Run, so an entry whose peaks
    // were all deleted can still be shown by its annotations.
    if (points.GetCount() == 0)
        for (const SelectableAnnotation* annotation : m_annotations)
        {
            const QRect rect = annotation->GetRect();
            (void)points.Add(QPoint(rect.left, rect.top));
        }
    if (points.GetCount() == 0 || panes.GetCount() == 0)
        return false;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        ShowPointsInPane(*panes[i], points, centre);
    return true;
}

int GelObjects::GelObject::FindNearestPoint(const QRect& area, const NDynamicArray<QPoint>& points)
{
    // Gives how far v lies outside low..high, and 0 on or between the edges: for 100..200, 80
    // gives 20 and 230 gives 30. The long long arithmetic keeps the differences of int coordinates
    // from overflowing.
    const auto shift = [](long long v, long long low, long long high)
    { return v < low ? low - v : (v > high ? v - high : 0); };
    long long best = 1000000000;
    int found = -1;
    for (int i = points.GetCount() - 1; i >= 0; --i)
    {
        const QPoint& p = points[i];
        const long long distance =
            shift(p.x, area.left, area.right) + shift(p.y, area.top, area.bottom);
        // With an area of 100..200 both ways, the points (90,100), (150,260) and (210,150) are 10,
        // 60 and 10 away. The walk starts at index 2 and keeps it, because the equal distance of
        // index 0 is not smaller.
        if (distance < best)
        {
            best = distance;
            found = i;
        }
        // Nothing can be nearer than 0, so the walk ends at the first point found inside the area.
        if (distance == 0)
            break;
    }
    return found;
}

void GelObjects::GelObject::ShowPointsInPane(GelPane& pane, const NDynamicArray<QPoint>& points,
                                             bool centre)
{
    GelObjectsHost& host = GelObjectsHost::Get();
    QRect area = host.GetVisibleImageRect(pane);
    int margin = 10;
    if (centre)
    {
        const QPoint size = area.GetSize();
        const QPoint middle(area.left + size.x / 2, area.top + size.y / 2);
        // Shrinking the area to its middle point makes FindNearestPoint measure from the centre
        // instead of the edges: a left of 100 and a width of 50 give x = 125.
        area = QRect(middle.x, middle.y, middle.x, middle.y);
        margin = 10000;
    }
    const int nearest = FindNearestPoint(area, points);
    if (nearest >= 0)
        host.ShowPoint(pane, points[nearest], margin);
}

GelObjects::GelObjects() = default;

GelObjects::~GelObjects() = default;

GelObjects::GelObject* GelObjects::Find(const Gel& gel) const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (&(*it)->GetGel() == &gel)
            return it->get();
    return nullptr;
}

GelObjects::GelObject& GelObjects::FindOrAddGel(Gel& gel, int tag)
{
    // An existing entry keeps the tag it was created with; the tag passed in is then ignored.
    if (GelObject* entry = Find(gel))
        return *entry;
    m_entries.push_back(std::make_unique<GelObject>(gel, tag));
    return *m_entries.back();
}

void GelObjects::CollectCommonIndices(const CommonObjectsList& otherList,
                                      NDynamicArray<int>& out) const
{
    out.RemoveLast(out.GetCount());
    // A list of another class leaves out empty, since it was cleared just before.
    const auto* objects = dynamic_cast<const GelObjects*>(&otherList);
    if (objects == nullptr)
        return;
    const GelObjects& other = *objects;
    (void)out.SetCapacity(1024, false);
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    {
        const GelObject& entry = **it;
        const GelObject* match = other.Find(entry.GetGel());
        if (match == nullptr)
            continue;
        // A negative entry tag is left out, whereas object tags below are added whatever their
        // value. An entry tagged 3 with peaks tagged 4 and 5 and an annotation tagged 6, all
        // shared, gives 3, 5, 4, 6.
        if (entry.m_tag >= 0)
            (void)out.Add(entry.m_tag);
        for (auto p = entry.m_peaks.rbegin(); p != entry.m_peaks.rend(); ++p)
            if (match->ContainsPeak(p->id) && entry.IsInGel(*p->peak))
                (void)out.Add(p->tag);
        for (int a = int(entry.m_annotations.size()) - 1; a >= 0; --a)
            if (match->ContainsAnnotation(entry.m_annotations[a]->GetIndex()))
                (void)out.Add(entry.m_annotationTags[a]);
    }
}

void GelObjects::AddSelectionOfPane(GelPane& pane)
{
    Gel* gel = CommandHost::Get().GetPaneGel(pane);
    if (gel == nullptr)
        return;
    NDynamicArray<BaseSpot*> peaks;
    NDynamicArray<SelectableAnnotation*> annotations;
    GelObjectsHost::Get().GetSelectionOfPane(pane, peaks, annotations);
    // The entry is made even when nothing is selected in the pane, so GetCount may include MS-Runs
    // without objects.
    GelObject& entry = FindOrAddGel(*gel, -1);
    for (BaseSpot* peak : peaks)
        (void)entry.AddObject(*peak, -1);
    for (SelectableAnnotation* annotation : annotations)
        (void)entry.AddAnnotation(*annotation, -1);
}

void GelObjects::AddSelectionOfCurrentSheet()
{
    CommandHost& commands = CommandHost::Get();
    Sheet* sheet = commands.GetCurrentSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    commands.GetAllPanes(*sheet, panes);
    // Several panes of one MS-Run feed the same entry, where an object selected in more than one
    // of them is kept once.
    for (GelPane* pane : panes)
        AddSelectionOfPane(*pane);
}

void GelObjects::AddCurrentObjectsOfSheet(Sheet& sheet)
{
    GelObjectsHost& host = GelObjectsHost::Get();
    if (BaseSpot* peak = host.GetCurrentPeak(sheet); peak != nullptr && peak->GetGel() != nullptr)
        (void)FindOrAddGel(*peak->GetGel(), -1).AddObject(*peak, -1);
    if (SelectableAnnotation* annotation = host.GetCurrentAnnotation(sheet);
        annotation != nullptr && annotation->GetGel() != nullptr)
        (void)FindOrAddGel(*annotation->GetGel(), -1).AddAnnotation(*annotation, -1);
}

void GelObjects::AddCurrentObjectsOfCurrentSheet()
{
    if (Sheet* sheet = CommandHost::Get().GetCurrentSheet())
        AddCurrentObjectsOfSheet(*sheet);
}

void GelObjects::Synchronize(bool show)
{
    Sheet* sheet = CommandHost::Get().GetCurrentSheet();
    if (sheet == nullptr)
        return;
    GelObjectsHost& host = GelObjectsHost::Get();
    {
        // The inner block closes this progress scope before ShowInSheet opens its own.
        ShowProgress progress = SynchronizeProgress(GetCount());
        NCmd& command = GetClickCommand(ClickAction::SelectObjects);
        if (!host.IsDetectPeaksWindowOpen())
            host.ClearStackSelections(*sheet);
        host.PushSelectionsUndo(*sheet, command);
        for (int i = GetCount() - 1; i >= 0; --i)
        {
            (void)m_entries[i]->SelectInSheet(*sheet);
            progress.Step();
        }
    }
    if (show)
        ShowInSheet(*sheet);
}

void GelObjects::ShowInSheet(Sheet& sheet)
{
    GelObjectsHost& host = GelObjectsHost::Get();
    NCmd& command = GetClickCommand(ClickAction::ShowObjects);
    NDynamicArray<GelPane*> all;
    CommandHost::Get().GetAllPanes(sheet, all);
    host.RecordViewUndo(all, command);
    if (GelPane* current = host.GetCurrentPane(sheet))
    {
        const int at = all.IndexOf(current);
        // Neither a pane missing from the list (-1) nor one already first (0) needs moving.
        if (at > 0)
        {
            (void)all.RemoveAt(at);
            (void)all.InsertAt(0, current);
        }
    }
    NDynamicArray<Gel*> gels;
    CollectDistinctGels(all, gels);
    NDynamicArray<GelPane*> shown;
    {
        ShowProgress progress = SynchronizeProgress(gels.GetCount());
        GelPane* reference = nullptr;
        for (Gel* gel : gels)
        {
            NDynamicArray<GelPane*> panes;
            host.FindPanesOfGel(sheet, *gel, panes);
            const GelObject* entry = Find(*gel);
            // Centring is asked for only until a reference exists; later MS-Runs are scrolled with
            // the small margin. If the first MS-Run has no entry, the second is centred and
            // becomes the reference, and the third is merely brought into view.
            if (entry != nullptr && entry->ShowInPanes(sheet, reference == nullptr))
            {
                for (GelPane* pane : panes)
                    (void)shown.Add(pane);
                if (reference == nullptr && panes.GetCount() > 0)
                {
                    reference = panes[0];
                    // The panes are aligned as soon as the reference is known, so the ShowInPanes
                    // calls that follow start from the aligned views and can still adjust them to
                    // their own objects.
                    host.SynchronizeOnCenter(*reference, all);
                }
            }
            progress.Step();
        }
    }
    // Only panes whose MS-Run had a point to show were collected, so the others do not ask their
    // stack to turn.
    host.ShowPanesInStacks(shown);
}
