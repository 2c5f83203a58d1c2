#include "msrun/GelObjects.h"

#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SelectableAnnotation.h"
#include "msrun/SpotsManager.h"

GelObjects::GelObject::GelObject(Gel& gel, int tag) : m_gel(gel), m_tag(tag) {}

GelObjects::GelObject::~GelObject()
{
    for (const Peak& p : m_peaks)
        p.peak->Release();
}

bool GelObjects::GelObject::AddObject(BaseSpot& peak, int tag)
{
    if (!m_peakIds.insert(peak.GetId()).second)
        return false;
    peak.AddRef();
    m_peaks.push_back({&peak, peak.GetId(), tag});
    return true;
}

bool GelObjects::GelObject::AddAnnotation(SelectableAnnotation& annotation, int tag)
{
    if (!m_annotationIndices.insert(annotation.GetIndex()).second)
        return false;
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
    return index >= 0 && index < manager->GetCount() && manager->GetSpots()[index] == &peak;
}

void GelObjects::GelObject::GetPeaks(NDynamicArray<BaseSpot*>& peaks,
                                     NDynamicArray<int>* tags) const
{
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
    if (GelObject* entry = Find(gel))
        return *entry;
    m_entries.push_back(std::make_unique<GelObject>(gel, tag));
    return *m_entries.back();
}

void GelObjects::CollectCommonIndices(const GelObjects& other, NDynamicArray<int>& out) const
{
    out.RemoveLast(out.GetCount());
    (void)out.SetCapacity(1024, false);
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
    {
        const GelObject& entry = **it;
        const GelObject* match = other.Find(entry.GetGel());
        if (match == nullptr)
            continue;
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
