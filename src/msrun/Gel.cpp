/*
 * Keeps an open MS-Run alive, findable and consistent. Ptr<Gel> counts references and deletes the
 * object with the last one; the constructor takes a slot in the open list, and the destructor
 * undoes the outside links before the peaks go. Lasting peak edits go to SpotsManager and end in
 * StampPeaksChange, while a detection window's provisional peaks bypass it and restore the
 * modified flags. Redraws, detection undo and match-set marks go out through GelHost. The open
 * list and the counters are program-wide and unlocked, so calls must stay on one thread.
 */
#include "msrun/Gel.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NFilePath.h"
#include "base/QBusyState.h"
#include "command/NUndoList.h"
#include "msrun/BaseSpot.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelAnnotationText.h"
#include "msrun/GelHost.h"
#include "msrun/GelInfo.h"
#include "msrun/NormalizationParameter.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "numeric/MappingImageToPixmap.h"
#include "prefs/UserParameterInformation.h"
#include "ui/QDelayedCallbackManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
constexpr double kNormalizationTolerance = 1e-6;
constexpr std::int32_t kFirstProvisionalId = INT32_MAX;

// User-interface thread only.
std::int32_t s_provisionalCounter = kFirstProvisionalId;
std::int32_t s_traversalCounter = 0;

NDynamicArray<Gel*>& Registry()
{
    static NDynamicArray<Gel*> registry(8);
    return registry;
}

template <class T> void Add(NDynamicArray<T>& array, const T& item)
{
    if (!array.Add(item))
        throw QMemoryException();
}

/// Makes room in out, as the pane collections do: twice its capacity or need, whichever is
/// larger, when it is too small; then empties it.
template <class T> void PrepareOut(NDynamicArray<T>& out, int need)
{
    // The doubling runs in 64 bits and is capped at INT_MAX, so a huge capacity cannot overflow:
    // capacity 8 grows to 16 for a need of 10, and to 40 for a need of 40.
    if (out.GetCapacity() < need &&
        !out.SetCapacity(
            std::max(int(std::min<std::int64_t>(2 * std::int64_t(out.GetCapacity()), INT_MAX)),
                     need),
            false))
        throw QMemoryException();
    out.RemoveLast(out.GetCount());
}
} // namespace

Ptr<Gel>::Ptr(Gel* gel) : m_gel(gel)
{
    if (m_gel != nullptr)
        m_gel->AddRef();
}

Ptr<Gel>::Ptr(const Ptr& other) : Ptr(other.m_gel) {}

Ptr<Gel>::Ptr(Ptr&& other) noexcept : m_gel(other.m_gel)
{
    other.m_gel = nullptr;
}

Ptr<Gel>& Ptr<Gel>::operator=(const Ptr& other)
{
    return *this = other.m_gel;
}

Ptr<Gel>& Ptr<Gel>::operator=(Gel* gel)
{
    // The new reference is taken before the old one goes: assigning the object already held, at
    // count 1, runs to 2 and back to 1, where the reverse order would delete it.
    if (gel != nullptr)
        gel->AddRef();
    Release();
    m_gel = gel;
    return *this;
}

Ptr<Gel>::~Ptr()
{
    Release();
}

void Ptr<Gel>::Release()
{
    // The pointer is emptied before the delete, so code reached from the destructor finds this Ptr
    // null and cannot release twice.
    Gel* gel = std::exchange(m_gel, nullptr);
    if (gel != nullptr && gel->DropRef())
        delete gel;
}

// The traversal stamp starts one below the counter, so a new MS-Run does not carry the stamp of
// the current traversal.
Gel::Gel(const GelID& id)
    : GelMS(id), m_peaksTime(NTime::MakeNull()), m_fileTime(NTime::MakeNull()),
      m_traversalStamp(s_traversalCounter - 1)
{
    m_peaksTime.SetNow();
    m_fileTime.SetNow();
    NDynamicArray<Gel*>& registry = Registry();
    int slot = -1;
    // Searching down from the end picks the highest empty slot: with slots 1 and 3 free out of 0
    // to 4, it takes 3. Slots are reused but never removed, so m_registryIndex stays valid for the
    // object's life.
    for (int i = registry.GetCount() - 1; i >= 0 && slot < 0; --i)
        if (registry[i] == nullptr)
            slot = i;
    if (slot < 0)
    {
        Add(registry, static_cast<Gel*>(nullptr));
        slot = registry.GetCount() - 1;
    }
    registry[slot] = this;
    m_registryIndex = slot;
    const NFilePath& path = GetId().GetPath();
    if (!path.IsEmpty())
    {
        path.GetLastWriteTime(m_fileTime);
        path.GetBaseNameAndExtension(m_name);
    }
    m_spots = std::make_unique<SpotsManager>(this);
    m_spotsSets = std::make_unique<SpotsSetManager>(this);
    m_undo = std::make_unique<NUndoList>(nullptr, this);
}

namespace
{
Gel::AnnotationManagerMaker& AnnotationMaker()
{
    static Gel::AnnotationManagerMaker maker = nullptr;
    return maker;
}

Gel::AnnotationManagerDeleter& AnnotationDeleter()
{
    static Gel::AnnotationManagerDeleter deleter = nullptr;
    return deleter;
}
} // namespace

void Gel::InstallAnnotationManagerFactory(AnnotationManagerMaker maker,
                                          AnnotationManagerDeleter deleter)
{
    AnnotationMaker() = maker;
    AnnotationDeleter() = deleter;
}

AnnotationManager* Gel::GetAnnotationManager()
{
    if (m_annotations == nullptr && AnnotationMaker() != nullptr)
    {
        // The deleter is stored with the manager it belongs to, so a factory installed later does
        // not change how this one is deleted.
        m_annotationsDeleter = AnnotationDeleter();
        m_annotations = AnnotationMaker()(*this);
    }
    return m_annotations;
}

Gel::~Gel()
{
    // The annotations go first: they unlink from the peaks and leave the panes.
    if (m_annotations != nullptr && m_annotationsDeleter != nullptr)
        m_annotationsDeleter(m_annotations);
    m_annotations = nullptr;
    {
        QBusyState busy;
        GelHost::Get().UnalignPanesOn(*this);
    }
    // Delayed callbacks for this object are dropped while it is still whole; one firing later
    // would reach a deleted MS-Run.
    QDelayedCallbackManager::Get().RemoveAll(this);
    FileIDManager& files = GetFileIDManager();
    // The entry may name another open object by now, so it is cleared only while it still points
    // here.
    if (GetId().GetEntry() != 0 && files.GetObject(GetId()) == this)
        files.ClearObject(GetId());
    NDynamicArray<Gel*>& registry = Registry();
    if (m_registryIndex >= 0 && m_registryIndex < registry.GetCount() &&
        registry[m_registryIndex] == this)
        registry[m_registryIndex] = nullptr;
    m_leaf = nullptr;
    m_spots->DeleteAll();
    m_spots.reset();
    m_spotsSets.reset();
    m_undo.reset();
    ShareBase(nullptr);
    m_base.Release();
}

void Gel::RefreshPanes()
{
    GelHost& host = GelHost::Get();
    for (int i = m_panes.GetCount() - 1; i >= 0; --i)
        (void)host.ReloadPane(*m_panes[i]);
}

MappingImageToPixmap* Gel::GetContrastMapping()
{
    return &GetOwnContrast();
}

QRect Gel::GetImageRect() const
{
    const GelImageInfo* size = GetImageSize();
    if (size == nullptr)
        return kEmptyRect;
    return QRect(0, 0, size->width - 1, size->height - 1);
}

void Gel::GetSpectrumIdText(int row, NString& out) const
{
    const MSImageAxes* axes = GetAxes();
    if (axes == nullptr || axes->GetYAxis() == nullptr)
        out = NString();
    else
        axes->GetRowLabel(row, out);
}

void Gel::PixelToValue(const QPoint& pixel, double values[2]) const
{
    const MSImageAxes* axes = GetAxes();
    if (axes == nullptr || axes->GetXAxis() == nullptr || axes->GetYAxis() == nullptr)
    {
        values[0] = kNoValue;
        values[1] = kNoValue;
        return;
    }
    const int p[2] = {pixel.x, pixel.y};
    axes->PixelToValue(p, values);
}

QPoint Gel::ValueToPixel(const double values[2]) const
{
    const MSImageAxes* axes = GetAxes();
    if (axes == nullptr || axes->GetXAxis() == nullptr || axes->GetYAxis() == nullptr)
        return QPoint(kNoPixel, kNoPixel);
    int p[2];
    axes->ValueToPixel(values, p);
    return QPoint(p[0], p[1]);
}

std::int32_t Gel::NextPeakIdentifier()
{
    return GetInfo().NextPeakIdentifier();
}

std::int32_t Gel::NextAnnotationIdentifier()
{
    return GetInfo().NextAnnotationIdentifier();
}

bool Gel::ImportLabels(const NBaseString& title, const NStringArray& names,
                       std::vector<LabelData>& labels, NStringArray& rejected,
                       std::vector<AnnotationLabel*>& created, AnnotationsUndoCreator* undo)
{
    const GelAnnotationText* annotations = GelAnnotationText::Get();
    if (annotations == nullptr || annotations->importLabels == nullptr)
        return false;
    return annotations->importLabels(*this, title, names, labels, rejected, created, undo);
}

std::int32_t Gel::GetAnnotationIdentifierCounter() const
{
    return GetInfo().annotationIdCounter;
}

void Gel::Rename(const NFilePath& newPath)
{
    GetFileIDManager().SetPath(GetId().GetEntry(), newPath);
    newPath.GetBaseNameAndExtension(m_name);
    GelHost& host = GelHost::Get();
    for (GelPane* pane : m_panes)
        host.UpdatePaneTitle(*pane);
}

void Gel::LinkToLeaf()
{
    if (m_leaf != nullptr)
        GelHost::Get().LinkSpotsManager(*m_leaf, *m_spots);
}

void Gel::RefreshFileTime()
{
    GetId().GetPath().GetLastWriteTime(m_fileTime);
}

const std::string* Gel::GetKeptPart(int slot) const
{
    const auto it = m_keptParts.find(slot);
    return it != m_keptParts.end() ? &it->second : nullptr;
}

void Gel::SetKeptPart(int slot, const char* text)
{
    if (text == nullptr)
        m_keptParts.erase(slot);
    else
        m_keptParts[slot] = text;
}

void Gel::AddPane(GelPane* pane)
{
    // A pane is listed once however often it is added, so a single RemovePane takes it out.
    if (m_panes.IndexOf(pane) < 0)
        Add(m_panes, pane);
}

void Gel::RemovePane(GelPane* pane)
{
    const int index = m_panes.IndexOf(pane);
    if (index >= 0)
        m_panes.RemoveAt(index);
}

void Gel::GetPanesIn(const NDynamicArray<GelPane*>& in, NDynamicArray<GelPane*>& out) const
{
    PrepareOut(out, m_panes.GetCount());
    for (GelPane* pane : in)
        if (m_panes.IndexOf(pane) >= 0)
            Add(out, pane);
}

bool Gel::IsModified() const
{
    // Properties, peak sets, peak manager and intensity scale keep flags of their own, so clearing
    // the members here need not make the answer false.
    return m_peaksModified || m_annotationsModified || m_contrastModified || m_normModified ||
           GetProperties().IsModified() || m_spotsSets->IsModified() || m_spots->IsModified() ||
           IsIntensityScaleModified();
}

bool Gel::ClearModified(int partMask)
{
    // The peaks bit covers the normalisation too: a mask of 0x30 clears peaks, normalisation and
    // annotations, and leaves contrast and properties flagged.
    if ((partMask & kPartPeaks) != 0)
    {
        m_peaksModified = false;
        m_normModified = false;
    }
    if ((partMask & kPartContrast) != 0)
        m_contrastModified = false;
    if ((partMask & kPartAnnotations) != 0)
        m_annotationsModified = false;
    if ((partMask & kPartProperties) != 0)
        GetProperties().ClearModified();
    if ((partMask & kPartGrayNormalization) != 0)
        ClearIntensityScaleModified();
    return false;
}

void Gel::StampPeaksChange()
{
    m_peaksModified = true;
    m_peaksTime.SetNow();
    m_spots->SetModified(true);
}

bool Gel::AddSpots(const NDynamicArray<BaseSpot*>* owners, const NDynamicArray<BaseSpot*>& spots,
                   bool newIdentifiers, bool updateValues)
{
    const bool removes = owners != nullptr && owners->GetCount() > 0;
    if (removes)
        m_spots->DeleteSpots(*owners);
    if (spots.GetCount() > 0)
    {
        m_peaksPresent = false;
        if (newIdentifiers)
            for (BaseSpot* spot : spots)
                spot->SetId(NextPeakIdentifier());
        m_spots->AddSpots(spots, true);
    }
    else if (!removes)
    {
        return true;
    }
    StampPeaksChange();
    if (updateValues)
        UpdateSpotValues();
    return true;
}

void Gel::ReplaceSpots(const NDynamicArray<BaseSpot*>& spots, bool keepIdentifiers)
{
    // The present peaks are deleted first, so spots must not contain any of them.
    m_spots->DeleteAll();
    if (!keepIdentifiers)
        for (BaseSpot* spot : spots)
            spot->SetId(NextPeakIdentifier());
    m_spots->ReplaceSpots(spots);
    StampPeaksChange();
    m_peaksPresent = true;
    UpdateSpotValues();
    // The new peaks are lasting ones, so a later RemoveTemporarySpots must leave them alone.
    m_tempSpotsInstalled = false;
}

void Gel::ReplaceSpotsKeepIds(const NDynamicArray<BaseSpot*>& spots)
{
    UpdateNextIdentifier(spots, false);
    ReplaceSpots(spots, true);
}

void Gel::UpdateNextIdentifier(const NDynamicArray<BaseSpot*>& spots, bool reset)
{
    std::int32_t& counter = GetInfo().peakIdCounter;
    // A counter of 40 with peaks 12 and 57 becomes 57; with reset and peaks 9 and 12 it becomes
    // 12. Without reset it never falls, even when the highest peak is gone.
    std::int32_t largest = reset || counter < 0 ? 0 : counter;
    for (const BaseSpot* spot : spots)
        largest = std::max(largest, spot->GetId());
    counter = largest;
}

void Gel::UpdateSpotValues()
{
    const NDynamicArray<BaseSpot*>& spots = m_spots->GetSpots();
    float total = 0.0f;
    // The first pass adds up total while each peak refreshes its value; the peaks receive it in a
    // second pass because it is complete only after the last one.
    for (int i = spots.GetCount() - 1; i >= 0; --i)
        spots[i]->UpdateValue(total);
    for (int i = spots.GetCount() - 1; i >= 0; --i)
        spots[i]->SetTotal(total);
}

bool Gel::UpdatePeaksPresentFlag()
{
    if (!m_peaksPresent && m_spots->GetCount() > 0)
        m_peaksPresent = true;
    return true;
}

void Gel::InstallTemporarySpots(const NDynamicArray<BaseSpot*>& spots, bool add)
{
    QBusyState busy;
    // The counter carries on across calls: after a first window of 3 peaks took 2147483646 to
    // 2147483644, the next starts at 2147483643. Starting at the top keeps these numbers far from
    // the lasting identifiers, whose counter follows the largest in use.
    for (int i = spots.GetCount() - 1; i >= 0; --i)
        spots[i]->SetId(--s_provisionalCounter);
    // Saved because the manager's calls below may change them, while provisional peaks must not
    // make the MS-Run look changed.
    const bool wasModified = m_peaksModified;
    const bool enabledChanged = m_spots->IsEnabledChanged();
    if (add)
    {
        m_spots->AddSpots(spots, true);
    }
    else
    {
        // Only provisional peaks are deleted here. On the first install the lasting ones skip
        // DeleteAll, so the caller can hand them back to RemoveTemporarySpots.
        if (m_tempSpotsInstalled)
            m_spots->DeleteAll();
        m_spots->ReplaceSpots(spots);
    }
    m_spots->SetEnabledChanged(enabledChanged);
    m_peaksModified = wasModified;
    m_peaksTime.SetNow();
    m_spots->SetModified(wasModified);
    m_tempSpotsInstalled = true;
}

void Gel::RemoveTemporarySpots(const NDynamicArray<BaseSpot*>& spots)
{
    // Without this check, a call after ReplaceSpots, which ends the provisional state, would
    // delete the lasting peaks.
    if (!m_tempSpotsInstalled)
        return;
    QBusyState busy;
    const bool wasModified = m_peaksModified;
    const bool enabledChanged = m_spots->IsEnabledChanged();
    m_spots->DeleteAll();
    m_spots->ReplaceSpots(spots);
    m_spots->SetEnabledChanged(enabledChanged);
    m_peaksModified = wasModified;
    m_peaksTime.SetNow();
    m_spots->SetModified(wasModified);
    m_tempSpotsInstalled = false;
}

void Gel::ApplyDetection(NCmd* command, const NDynamicArray<BaseSpot*>& spots,
                         std::unique_ptr<DetectionParameters> set)
{
    GelHost& host = GelHost::Get();
    // Undo brackets the whole change: it is pushed while the old sets and peaks still stand, and
    // completed once the new peaks, detection set and normalisation are in place. PeaksDetected
    // comes last, so the host is told of a finished state.
    host.PushDetectionUndo(*this, command);
    m_spotsSets->DeleteAllSets();
    ReplaceSpots(spots, false);
    m_spots->SetModified(true);
    SetDetectionParameters(std::move(set));
    m_spots->ResetNormalization();
    host.CompleteDetectionUndo(*this);
    host.PeaksDetected(*this);
}

void Gel::CopyPeakLinksTo(Gel& target, const NDynamicArray<BaseSpot*>& peaks)
{
    SpotsManager& targetSpots = *target.GetSpotsManager();
    for (BaseSpot* peak : peaks)
    {
        // Counterparts are matched by identifier, so target must already hold its peaks. A peak
        // whose parent is 9 gets a parent only if target has a peak 9; links to peaks that target
        // lacks are dropped.
        const BaseSpot* own = m_spots->FindSpot(peak->GetId());
        if (own == nullptr)
            continue;
        if (const BaseSpot* parent = own->GetParent())
            if (BaseSpot* group = targetSpots.FindSpot(parent->GetId()))
                peak->SetParent(group);
        for (const BaseSpot* child : own->GetChildren())
            if (BaseSpot* counterpart = targetSpots.FindSpot(child->GetId()))
                peak->AddChild(counterpart);
    }
}

bool Gel::SetContrastMapping(const MappingImageToPixmap& mapping, bool refresh)
{
    MappingImageToPixmap& contrast = GetOwnContrast();
    if (contrast.IsEqual(mapping))
        return true;
    contrast.Assign(mapping);
    if (refresh)
    {
        GelHost& host = GelHost::Get();
        for (int i = m_panes.GetCount() - 1; i >= 0; --i)
        {
            if (!host.ReloadPane(*m_panes[i]))
            {
                ShowMessage(
                    nullptr, NMessageKind::Error, NStr("Adjust Contrast"),
                    NString(NStr("An error has occured while processing the MS-Run\n"), m_name),
                    NStr(""), -1);
                // The new mapping stays installed after a failure, so it counts as modified; panes
                // with a lower index are not reloaded.
                m_contrastModified = true;
                return false;
            }
            host.RedrawComparedPanes(*m_panes[i]);
        }
    }
    m_contrastModified = true;
    return true;
}

void Gel::SetNormalization(float slope, float offset,
                           std::unique_ptr<NormalizationParameter> record)
{
    float currentSlope = 1.0f;
    float currentOffset = 0.0f;
    m_spots->GetNormalization(currentSlope, currentOffset);
    // The differences are taken in double: a slope going from 1 to 1.0000001 changes nothing by
    // itself, while 1.00001 is stored. Both slope and offset must be that close for the call to be
    // skipped.
    if (std::fabs(double(currentSlope) - slope) < kNormalizationTolerance &&
        std::fabs(double(currentOffset) - offset) < kNormalizationTolerance)
        return; // the record is deleted with this call
    m_spots->SetNormalization(slope, offset, std::move(record));
    m_normModified = true;
    if (m_leaf != nullptr)
        GelHost::Get().MarkMatchSetChanged(*m_leaf);
    GetNotifier().Notify();
}

bool Gel::HasSelectionBox() const
{
    const QRect& box = GetSelectionBox();
    // For a 1000 by 800 image, (10, 10, 10, 10) is a box of one pixel and counts; (0, 0, 999, 799)
    // is the whole image and does not.
    return box.right >= box.left && box.bottom >= box.top && box != GetImageRect();
}

const NDynamicArray<Gel*>& GetOpenGels()
{
    return Registry();
}

void CreateGelForNewFile(const NFilePath& path, Ptr<Gel>& out)
{
    GlobalID identifier;
    identifier.Generate();
    GelID id;
    GetFileIDManager().AddOrUpdate(identifier, path, 1, id);
    // The unique_ptr holds the object until out takes it, so an exception from SetObject does not
    // leak it. The count then goes from 0 to 1 in the assignment to out.
    auto gel = std::make_unique<Gel>(id);
    GetFileIDManager().SetObject(id, gel.get());
    out = gel.release();
}

bool AnyGelModified(const NDynamicArray<Gel*>& gels)
{
    // Elements are used without a null test, so the list from GetOpenGels, which can have freed
    // slots, must be filtered before it is passed.
    for (int i = gels.GetCount() - 1; i >= 0; --i)
        if (gels[i]->IsModified())
            return true;
    return false;
}

std::int32_t& GetGelTraversalCounter()
{
    return s_traversalCounter;
}
