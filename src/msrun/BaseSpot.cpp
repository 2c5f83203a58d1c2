/*
 * Keeps the state shared by all kinds of peaks and reads and writes the number fields of their
 * text rows. Many virtual methods here are neutral defaults for the kinds to override. Peaks live
 * by reference count, while parents, children and annotations are plain pointers that have to be
 * unlinked explicitly. Delete therefore releases annotations, then links, then overlays and the
 * reference, and Attach takes a reference again for undo. Changes advance program-wide epochs,
 * which holders of derived data compare with the value they last saw.
 */
#include "msrun/BaseSpot.h"

#include "base/NBigString.h"
#include "base/NNumberStr.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/SpotsManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

const NRuntimeInfo BaseSpot::s_runtimeInfo("BaseSpot");

namespace
{
// User-interface thread only.
std::int32_t s_nextSpotId = 1000000000;
int s_visitEpoch = 0;
// A geometry change advances both counters and a display change only the second, so a drawing has
// to watch just s_displayEpoch.
std::uint64_t s_geometryEpoch = 0;
std::uint64_t s_displayEpoch = 0;

const QRect kNoBounds = kEmptyRect;

// Indexed by the measure constants 0 to 9, so the order here must follow theirs.
constexpr const char* kValueNames[] = {"Intensity", "Area",           "Vol",   "%Vol",
                                       "Saliency",  "Vol Ratio",      "Slope", "RawOd",
                                       "RawMeanOd", "RawBackgroundOd"};
} // namespace

const char* _SpotValueType::GetName(int kind)
{
    // Kind 10 lies between the measures and the derived kinds, belongs to neither and gives null.
    if (kind >= 0 && kind < kCount)
        return kValueNames[kind];
    switch (kind)
    {
    case BaseSpot::kValueX:
        return "X";
    case BaseSpot::kValueY:
        return "Y";
    case BaseSpot::kValueRealX:
        return "RealValX";
    case BaseSpot::kValueRealY:
        return "RealValY";
    default:
        return nullptr;
    }
}

void SpotValue::Reset()
{
    m_values.fill(0.0f);
    m_values[kRawOd] = -1.0f;
}

std::unique_ptr<SpotValue> SpotValue::Clone() const
{
    return std::make_unique<SpotValue>(*this);
}

// Line breaks and the terminating zero are not blanks, so the position cannot leave the current
// line or the text.
void SpotTextReader::SkipBlanks()
{
    while (m_text[m_at] == ' ' || m_text[m_at] == '\t')
        ++m_at;
}

bool SpotTextReader::ReadInt(std::int32_t& out)
{
    const int start = m_at;
    SkipBlanks();
    const char* begin = m_text + m_at;
    // strtoll skips white space itself, line breaks included, and would read on into the next
    // line. Requiring a digit right after the optional sign prevents that.
    const char* digits = begin + (*begin == '-' || *begin == '+' ? 1 : 0);
    if (*digits < '0' || *digits > '9')
    {
        m_at = start;
        return false;
    }
    // strtoll sets errno only on failure, so an ERANGE left by an earlier call would be taken for
    // this one's.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, 10);
    // ERANGE covers numbers beyond 64 bits and the comparisons those beyond 32: 3000000000
    // converts without error but is refused.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
    {
        m_at = start;
        return false;
    }
    out = std::int32_t(value);
    m_at += int(end - begin);
    return true;
}

bool SpotTextReader::ReadReal(double& out)
{
    const int start = m_at;
    SkipBlanks();
    const char* begin = m_text + m_at;
    // strtod too would skip a line break and take its number from the next line.
    if (*begin == 0 || *begin == '\n' || *begin == '\r')
    {
        m_at = start;
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // strtod accepts words such as "inf" and "nan" and returns infinity on overflow; isfinite
    // refuses them all.
    if (end == begin || !std::isfinite(value))
    {
        m_at = start;
        return false;
    }
    out = value;
    m_at += int(end - begin);
    return true;
}

// Looks ahead with a cursor of its own, so the blanks it passes are not consumed.
bool SpotTextReader::AtLineEnd() const
{
    int at = m_at;
    while (m_text[at] == ' ' || m_text[at] == '\t')
        ++at;
    return m_text[at] == 0 || m_text[at] == '\n' || m_text[at] == '\r';
}

// An upper bound in which the last number needs no separator: "1 2 3" has 5 characters and room
// for (5 + 1) / 2 = 3. It counts to the end of the text, not of the line, and costs a walk over
// all of that.
int SpotTextReader::GetRemainingNumberRoom() const
{
    const std::size_t rest = std::strlen(m_text + m_at);
    return int(std::min<std::size_t>((rest + 1) / 2, INT_MAX));
}

void AppendSpotField(NBigString& text, std::int64_t value)
{
    NNumberStr number;
    number.SetInt64(value, 0);
    text.Append(number, NStr(" "));
}

// The stamp is one behind the current epoch, so a peak created during a traversal counts as not
// yet visited.
BaseSpot::BaseSpot() : m_visitStamp(s_visitEpoch - 1), m_id(--s_nextSpotId) {}

// Only annotations are released here. Links to parent and children are the business of CutLinks,
// which Delete runs beforehand.
BaseSpot::~BaseSpot()
{
    UnlinkAnnotations();
}

int BaseSpot::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* BaseSpot::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& BaseSpot::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

BaseSpot* BaseSpot::Clone(Gel*) const
{
    return nullptr;
}

const QRect& BaseSpot::GetBounds() const
{
    return kNoBounds;
}

void BaseSpot::SetPosition(int x, int y)
{
    SetPositionFields(x, y);
}

bool BaseSpot::IsInRegion(const QRect&, bool) const
{
    return false;
}

bool BaseSpot::Contains(const QPoint&, bool) const
{
    return false;
}

// The measures are rebuilt from the raw ones, not copied: "Intensity" restarts from "RawOd", "Vol"
// from "RawMeanOd" and "%Vol" from 0. SetMeasures leaves "Area", "Vol Ratio" and "Slope" as they
// are in this peak.
void BaseSpot::SetPositionAndMeasures(const QPoint& point, const BaseSpot& source)
{
    SetPosition(point.x, point.y);
    const SpotValue& v = source.m_values;
    SetMeasures(v.Get(SpotValue::kRawOd), v.Get(SpotValue::kRawMeanOd),
                v.Get(SpotValue::kRawBackgroundOd), v.Get(SpotValue::kSaliency));
}

void BaseSpot::MoveBy(const QPoint&) {}

float BaseSpot::GetCalibratedValue(int) const
{
    return 0.0f;
}

float BaseSpot::GetNormalizedValue(int) const
{
    return 0.0f;
}

void BaseSpot::UpdateValue(float&) {}

void BaseSpot::SetTotal(float) {}

void BaseSpot::WriteRow(NBigString&) const {}

bool BaseSpot::ReadRow(SpotTextReader&, std::unique_ptr<NDynamicArray<int>>& memberIds)
{
    // Cleared so that the caller does not take the members of an earlier row for this one's.
    memberIds.reset();
    return true;
}

void BaseSpot::WriteValues(NBigString&) const {}

bool BaseSpot::ReadValues(SpotTextReader&, int)
{
    return true;
}

int BaseSpot::GetKind() const
{
    return 0;
}

void BaseSpot::SetOverlaysState(const NDynamicArray<GelPane*>& panes, int state)
{
    GelHost& host = GelHost::Get();
    for (GelPane* pane : panes)
        host.SetSpotOverlayState(*pane, *this, state);
}

void BaseSpot::SetVisibleIn(const NDynamicArray<GelPane*>& panes, int event)
{
    constexpr int kShow = 6;
    constexpr int kHide = 7;
    // The event number doubles as the overlay state that is passed on.
    if (event == kShow || event == kHide)
        SetOverlaysState(panes, event);
}

// The child is stored before its parent is set, so a failed Add throws with the child unchanged. A
// former parent's list is not touched; the child has to leave it through RemoveChild first.
void BaseSpot::AddChild(BaseSpot* child)
{
    if (child == nullptr || m_children.IndexOf(child) >= 0)
        return;
    if (!m_children.Add(child))
        throw QMemoryException();
    child->SetParent(this);
    GeometryChanged();
}

int BaseSpot::RemoveChild(BaseSpot* child)
{
    const int index = m_children.IndexOf(child);
    if (index < 0)
        return -1;
    m_children.RemoveAt(index);
    child->SetParent(nullptr);
    GeometryChanged();
    return index;
}

// With three children, leaving out one keeps two and gives true, leaving out two keeps one and
// gives false. The second argument plays no part here.
bool BaseSpot::KeepsChildrenWithout(const NDynamicArray<BaseSpot*>* without, bool) const
{
    int kept = 0;
    for (BaseSpot* child : m_children)
        if (without == nullptr || without->IndexOf(child) < 0)
            ++kept;
    return kept > 1;
}

float BaseSpot::GetValue(int kind) const
{
    if (kind >= 0 && kind < SpotValue::kCount)
        return m_values.Get(kind);
    switch (kind)
    {
    case kValueX:
        return float(m_x);
    case kValueY:
        return float(m_y);
    case kValueRealX:
    case kValueRealY:
    {
        // Axis values need the gel's scales. The -1 is no unique mark, since a peak not yet placed
        // also has -1 as its x and y.
        if (m_gel == nullptr)
            return -1.0f;
        double values[2];
        m_gel->PixelToValue(GetPosition(), values);
        return float(values[kind == kValueRealX ? 0 : 1]);
    }
    default:
        return -1.0f;
    }
}

void BaseSpot::SetMeasures(float a, float b, float c, float d)
{
    m_values.Set(SpotValue::kIntensity, a);
    m_values.Set(SpotValue::kRawOd, a);
    m_values.Set(SpotValue::kVol, b);
    m_values.Set(SpotValue::kRawMeanOd, b);
    // The background is held to at most the other two: a = 5, b = 3 and c = 4 store 3.
    m_values.Set(SpotValue::kRawBackgroundOd, std::min({a, b, c}));
    m_values.Set(SpotValue::kPercentVol, 0.0f);
    m_values.Set(SpotValue::kSaliency, d);
}

void BaseSpot::SetEnabled(bool enabled)
{
    // Setting the same value again must not mark the peaks as modified or advance the display
    // epoch.
    if (m_enabled == enabled)
        return;
    // Set before the host and the manager are told, so that they find the new state when they look
    // at the peak.
    m_enabled = enabled;
    DisplayChanged();
    if (m_gel != nullptr)
        GelHost::Get().SpotEnabledChanged(*m_gel, *this);
    if (SpotsManager* manager = GetManager())
    {
        manager->SetEnabledChanged(true);
        manager->SetModified(true);
    }
}

void BaseSpot::SetParent(BaseSpot* parent)
{
    m_parent = parent;
    if (parent == nullptr)
        m_secondStatus = 0;
    DisplayChanged();
}

// The owner is set before SetEnabled, so a change of the flag is reported to the new gel and not
// to the old one. Reference count, annotations and list index are not taken over.
void BaseSpot::CopyFrom(Gel* gel, const BaseSpot& source)
{
    m_id = source.m_id;
    m_gel = gel;
    SetEnabled(source.m_enabled);
    SetPositionFields(source.m_x, source.m_y);
    m_values = source.m_values;
    m_area = source.m_area;
    if (gel != nullptr)
    {
        SpotsManager& spots = *gel->GetSpotsManager();
        // Relatives are found by identifier in the target gel, so they must already be in its
        // list. A parent not found there becomes null, and children not found are left out.
        if (source.m_parent != nullptr)
            SetParent(spots.FindSpot(source.m_parent->m_id));
        for (BaseSpot* child : source.m_children)
            if (BaseSpot* own = spots.FindSpot(child->m_id))
                AddChild(own);
    }
    // The flags come last because SetParent with null clears the second status and would wipe out
    // a value copied earlier.
    m_firstStatus = source.m_firstStatus;
    m_secondStatus = source.m_secondStatus;
    DisplayChanged();
}

// The peak may be gone on return, so the caller must not use it again unless it holds another
// reference.
void BaseSpot::Release()
{
    if (--m_refCount <= 0)
        delete this;
}

// Reverses what SetAsideLinked did to observers and the count. Links cut by Delete and destroyed
// overlays are not brought back here. A disabled peak leaves the manager's flags alone.
void BaseSpot::Attach()
{
    RestoreObservers();
    ++m_refCount;
    if (m_enabled)
        if (SpotsManager* manager = GetManager())
        {
            manager->SetEnabledChanged(true);
            manager->SetModified(true);
        }
}

namespace
{
BaseSpot::AnnotationUnlinker& Unlinker()
{
    static BaseSpot::AnnotationUnlinker unlinker = nullptr;
    return unlinker;
}
} // namespace

BaseSpot::AnnotationUnlinker BaseSpot::InstallAnnotationUnlinker(AnnotationUnlinker unlinker)
{
    const AnnotationUnlinker previous = Unlinker();
    Unlinker() = unlinker;
    return previous;
}

void BaseSpot::AddLinkedAnnotation(Annotation* annotation)
{
    if (std::find(m_annotations.begin(), m_annotations.end(), annotation) == m_annotations.end())
        m_annotations.push_back(annotation);
}

int BaseSpot::RemoveLinkedAnnotation(Annotation* annotation)
{
    const auto it = std::find(m_annotations.begin(), m_annotations.end(), annotation);
    if (it == m_annotations.end())
        return -1;
    const int index = int(it - m_annotations.begin());
    m_annotations.erase(it);
    return index;
}

void BaseSpot::UnlinkAnnotations()
{
    // The list is read afresh on each pass because the unlinker may shrink it through
    // RemoveLinkedAnnotation, which would invalidate an iterator.
    while (!m_annotations.empty())
    {
        Annotation* last = m_annotations.back();
        if (Unlinker() != nullptr)
            Unlinker()(*last);
        // An unlinker that left it (or none) must not make this loop endless.
        if (!m_annotations.empty() && m_annotations.back() == last)
            m_annotations.pop_back();
    }
}

// SetAsideLinked has to be last: it can drop the final reference and destroy the peak, after which
// no member may be touched.
void BaseSpot::Delete()
{
    UnlinkAnnotations();
    CutLinks();
    SetAsideLinked();
}

void BaseSpot::SetAside()
{
    if (!m_annotations.empty())
        UnlinkAnnotations();
    SetAsideLinked();
}

void BaseSpot::CutLinks()
{
    if (m_parent != nullptr)
        m_parent->RemoveChild(this);
    // Through the kind's own removal, so that a group forgets its main isotopes too.
    RemoveAllChildren();
}

void BaseSpot::SetAsideLinked()
{
    if (m_gel != nullptr)
        GelHost::Get().DestroySpotOverlays(*m_gel, *this);
    if (m_enabled)
        if (SpotsManager* manager = GetManager())
            manager->SetModified(true);
    // Advanced before the reference is dropped and whether or not the peak survives, since it
    // leaves its gel either way.
    GeometryChanged();
    // At zero the function must return at once, because ClearObservers would work on a destroyed
    // object. A peak that others still hold, such as an undo record, lives on without observers
    // until Attach restores them.
    if (--m_refCount <= 0)
    {
        delete this;
        return;
    }
    ClearObservers();
}

// Ends only because each RemoveChild shortens the list; an override that kept the child would loop
// forever.
void BaseSpot::RemoveAllChildren()
{
    while (m_children.GetCount() > 0)
        RemoveChild(m_children.GetLast());
}

// Numbers can be out of date after the list changes, so the manager renumbers before the index is
// read. Without a manager the last stored number is returned.
int BaseSpot::GetIndex() const
{
    if (SpotsManager* manager = GetManager())
        manager->Reindex();
    return m_index;
}

SpotsManager* BaseSpot::GetManager() const
{
    return m_gel != nullptr ? m_gel->GetSpotsManager() : nullptr;
}

// Both numbers are read before either flag is set, so a row with only one fails and leaves the
// flags as they were. Any nonzero number counts as 1: "5 0" gives 1 and 0.
bool BaseSpot::ReadStatus(SpotTextReader& text)
{
    DisplayChanged();
    if (text.AtLineEnd())
    {
        m_firstStatus = 0;
        m_secondStatus = 0;
        return true;
    }
    std::int32_t first = 0;
    std::int32_t second = 0;
    if (!text.ReadInt(first) || !text.ReadInt(second))
        return false;
    m_firstStatus = first != 0 ? 1 : 0;
    m_secondStatus = second != 0 ? 1 : 0;
    return true;
}

// Both flags are written even when 0, in the order in which ReadStatus takes them.
void BaseSpot::WriteStatus(NBigString& text) const
{
    AppendSpotField(text, m_firstStatus);
    AppendSpotField(text, m_secondStatus);
}

std::uint64_t BaseSpot::GetGeometryEpoch()
{
    return s_geometryEpoch;
}

void BaseSpot::GeometryChanged()
{
    ++s_geometryEpoch;
    ++s_displayEpoch;
}

std::uint64_t BaseSpot::GetDisplayEpoch()
{
    return s_displayEpoch;
}

void BaseSpot::DisplayChanged()
{
    ++s_displayEpoch;
}

// Holds copies only, so it stays usable after the peak or its gel is gone. Without a gel the file
// fields keep their zeros.
SpotID::SpotID(const BaseSpot& spot) : spotId(spot.GetId())
{
    if (const Gel* gel = spot.GetGel())
    {
        const GelID& id = gel->GetId();
        fileIndex = id.GetEntry();
        kind = id.GetKind();
        status[0] = id.GetFlag(0);
        status[1] = id.GetFlag(1);
    }
}

// Advancing the epoch makes all earlier stamps stale at once, so no peak has to be reset before a
// traversal.
int NextSpotVisitEpoch()
{
    return ++s_visitEpoch;
}
