/*
 * Keeps an annotation in step with what refers to it: its container, its labels, the linked peak
 * and the overlays in the panes. Position changes end in MoveTo, which redraws and then informs
 * the labels, while SetRect and LinkToPeak decide whether the peak link survives. Text set through
 * SetLabel goes by way of SetValueOf, which asks the category for a shared value and then
 * redirects a label or adds one. The free functions work on whole lists, linking annotations to
 * peaks or collecting distinct objects by visit stamp.
 */
#include "annotation/Annotation.h"

#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/CategoryLabel.h"
#include "base/NStr.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"

#include <algorithm>

namespace
{
// Offset of the label block for the first annotation of a peak; each later one is shifted by
// kTextStagger on both axes.
constexpr int kTextOffsetX = 4;
constexpr int kTextOffsetY = 8;
constexpr int kTextStagger = 5;

/// Calls f(host, pane) for every pane of the MS-Run, from the last to the first.
template <class F> void ForEachPane(const Gel* gel, F f)
{
    if (gel == nullptr)
        return;
    const NDynamicArray<GelPane*>& panes = gel->GetPanes();
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        f(host, *panes[i]);
}
} // namespace

int& GetAnnotationVisitCounter()
{
    static int counter = 0;
    return counter;
}

Annotation* Annotation::Create(AnnotationManager& manager, int id)
{
    return new Annotation(manager, id);
}

Annotation* Annotation::CreateAt(AnnotationManager& manager, const QRect& rect, BaseSpot* peak)
{
    Annotation* annotation = Create(manager, -1);
    // The rectangle has to come before the link, because SetRect drops a link when the rectangle
    // changes. With a peak given, LinkToPeak then moves the annotation, so rect lasts only when
    // peak is null.
    annotation->SetRect(rect);
    annotation->LinkToPeak(peak);
    return annotation;
}

// The visit stamp starts one below the counter (counter 7 gives stamp 6), so a new annotation
// counts as not yet taken by the latest collecting pass.
Annotation::Annotation(AnnotationManager& manager, int id)
    : m_id(id), m_manager(manager), m_visitStamp(GetAnnotationVisitCounter() - 1)
{
    // Room for a few labels costs the heap's smallest block, as one label does.
    m_labels.Reserve(kFewLabels);
    manager.GetContainer().Add(*this);
    // The identifier is handed out only after the annotation joined its container.
    if (m_id < 0)
        m_id = manager.GetGel().NextAnnotationIdentifier();
    // Registering waits until m_id has its final value, whether given by the caller or drawn from
    // the MS-Run.
    manager.GetContainer().Register(*this);
}

Annotation::~Annotation()
{
    // The loop relies on each label leaving m_labels as it is deleted; otherwise the count would
    // not fall.
    while (m_labels.GetCount() > 0)
        delete m_labels.GetLast();
    // The peak keeps plain pointers to its annotations, so this one must be taken off its list
    // before the memory goes.
    LinkToPeak(nullptr);
    LeaveContainer();
    ClearObservers();
}

void Annotation::LeaveContainer()
{
    AnnotationContainer& container = GetContainer();
    if (container.m_annotations.Contains(this))
        container.Remove(*this);
}

Annotation* Annotation::CopyInto(AnnotationManager& manager) const
{
    Annotation* copy = Create(manager, -1);
    // SetLabel keeps one label per category, so several labels of one category collapse in the
    // copy. With values x and y in that order, y is set first and then replaced by x.
    for (int i = m_labels.GetCount() - 1; i >= 0; --i)
        (void)copy->SetLabel(m_labels[i]->GetCategory().GetName(), m_labels[i]->GetValueText());
    return copy;
}

Gel* Annotation::GetGel() const
{
    return &m_manager.GetGel();
}

AnnotationContainer& Annotation::GetContainer() const
{
    return m_manager.GetContainer();
}

void Annotation::SetOverlaysState(const NDynamicArray<GelPane*>& panes, int state)
{
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.SetAnnotationState(*panes[i], *this, state);
}

int Annotation::GetLinkedPeakId() const
{
    return m_peak != nullptr ? m_peak->GetId() : -1;
}

AnnotationLabel* Annotation::SetLabel(const NBaseString& categoryName, const NBaseString& text)
{
    // This shortcut compares the text as passed in and saves the category look-up and the
    // normalising. A text that equals the present value only after normalising is caught later, in
    // SetValueOf.
    AnnotationLabel* existing = FindLabel(categoryName);
    if (existing != nullptr && existing->GetValue().GetHashText().IsEqual(NHashString(text)))
        return existing;
    return SetValueOf(m_manager.FindOrCreateCategory(categoryName), existing, text);
}

AnnotationLabel* Annotation::SetLabel(AnnotationCategory& category, const NBaseString& text)
{
    AnnotationLabel* existing = FindLabelOfCategory(category);
    if (existing != nullptr && existing->GetValue().GetHashText().IsEqual(NHashString(text)))
        return existing;
    return SetValueOf(category, existing, text);
}

AnnotationLabel* Annotation::SetValueOf(AnnotationCategory& category, AnnotationLabel* existing,
                                        const NBaseString& text)
{
    CategoryLabel* value = category.FindOrCreateValue(text);
    // A refused text leaves the existing label and its value as they were.
    if (value == nullptr)
        return nullptr;
    if (existing != nullptr && &existing->GetValue() == value)
        return existing;
    AnnotationLabel* label = existing;
    // An existing label is kept and pointed at the new value, so pointers to the label stay valid.
    if (label != nullptr)
        label->SetValue(*value);
    else
        label = AddLabel(category, *value);
    value->AddUser(*label);
    return label;
}

AnnotationLabel* Annotation::AddLabelValue(const NBaseString& categoryName,
                                           const NBaseString& text)
{
    AnnotationCategory& category = m_manager.FindOrCreateCategory(categoryName);
    return AddLabel(category, *category.CreateValue(text));
}

AnnotationLabel* Annotation::AddLabel(AnnotationCategory& category, CategoryLabel& value)
{
    AnnotationLabel* label = category.CreateAnnotationLabel(*this, value);
    // The overlays hear of the label only when the array accepted it.
    if (m_labels.Add(label))
        ForEachPane(GetGel(), [label](AnnotationOverlayHost& host, GelPane& pane) {
            host.AddLabel(pane, *label);
        });
    static const NStr landmark("Landmark");
    // From here on GetEffectiveRect lets this annotation follow the reference column.
    if (category.HasName(landmark))
        m_landmark = 1;
    value.AddUser(*label);
    return label;
}

AnnotationLabel* Annotation::CopyLabel(const AnnotationLabel& label)
{
    const NString& name = label.GetCategory().GetName();
    // Inside one manager the category's equal value is reused and a label of the same category is
    // overwritten. Into another manager a new value is made, even beside an equal one.
    if (&label.GetAnnotation().m_manager == &m_manager)
        return SetLabel(name, label.GetValueText());
    return AddLabelValue(name, label.GetValueText());
}

bool Annotation::DeleteLabel(AnnotationLabel* label, bool deleteWhenEmpty)
{
    delete label;
    if (m_labels.GetCount() > 0)
        return false;
    // After this the object no longer exists: a caller passing deleteWhenEmpty must not touch the
    // annotation once true comes back.
    if (deleteWhenEmpty)
        delete this;
    return true;
}

AnnotationLabel* Annotation::FindLabel(const NBaseString& categoryName) const
{
    for (int i = m_labels.GetCount() - 1; i >= 0; --i)
        if (m_labels[i]->GetCategory().HasName(categoryName))
            return m_labels[i];
    return nullptr;
}

// Categories are matched by name, not by address, so a category of another manager can be used for
// the search.
AnnotationLabel* Annotation::FindLabelOfCategory(const AnnotationCategory& category) const
{
    for (int i = m_labels.GetCount() - 1; i >= 0; --i)
        if (m_labels[i]->GetCategory().IsSameCategory(category))
            return m_labels[i];
    return nullptr;
}

void Annotation::SetRect(const QRect& rect)
{
    // Setting the rectangle it already has leaves the peak link intact.
    if (rect == m_rect)
        return;
    // Moving an annotation by hand breaks its link.
    LinkToPeak(nullptr);
    MoveTo(rect);
}

void Annotation::SetPosition(const QPoint& point)
{
    // Bounds are inclusive, so equal left and right make one pixel, the form that
    // LinkAnnotationsToPeaks looks for.
    SetRect(QRect(point.x, point.y, point.x, point.y));
}

void Annotation::MoveTo(const QRect& rect)
{
    // The old area must be invalidated while m_rect still holds it; the second call covers the new
    // place.
    InvalidateOverlays(true);
    m_rect = rect;
    InvalidateOverlays(false);
    for (int i = m_labels.GetCount() - 1; i >= 0; --i)
    {
        m_labels[i]->GetCategory().Touch();
        m_labels[i]->OnAnnotationMoved();
    }
}

void Annotation::LinkToPeak(BaseSpot* peak)
{
    if (peak == m_peak)
        return;
    if (m_peak != nullptr)
        (void)m_peak->RemoveLinkedAnnotation(this);
    // Unlinking stops after this assignment, so the annotation stays where the peak had put it.
    m_peak = peak;
    if (peak == nullptr)
        return;
    peak->AddLinkedAnnotation(this);
    const QPoint at = peak->GetPosition();
    // MoveTo is used because SetRect would undo the link just made.
    MoveTo(QRect(at.x, at.y, at.x, at.y));
    const std::vector<Annotation*>& linked = peak->GetLinkedAnnotations();
    // The place is looked up after joining the list. The third annotation of a peak has i = 2 and
    // gets the offset (4 + 10, 8 + 10) = (14, 18).
    const int i = int(std::find(linked.begin(), linked.end(), this) - linked.begin());
    const QPoint offset(kTextOffsetX + kTextStagger * i, kTextOffsetY + kTextStagger * i);
    ForEachPane(GetGel(), [this, offset](AnnotationOverlayHost& host, GelPane& pane) {
        host.SetTextOffset(pane, *this, offset);
    });
}

QRect Annotation::GetEffectiveRect(const QPoint& reference) const
{
    QRect rect = m_rect;
    // A landmark has no column of its own: with reference.x = 120, left and right 40 and 60 both
    // become 120, while the rows stay.
    if (m_landmark != 0)
        rect.left = rect.right = reference.x;
    return rect;
}

void Annotation::InvalidateOverlays(bool erase)
{
    ForEachPane(GetGel(), [this, erase](AnnotationOverlayHost& host, GelPane& pane) {
        host.InvalidateAnnotation(pane, *this, erase);
    });
}

bool RectTouchesRegion(const QRect& rect, const QRect& region, int kind)
{
    // Only the top edge counts here: a rectangle with rows 5 to 20 misses a region with rows 10 to
    // 30, although the two share rows.
    if (kind == 2)
        return rect.top >= region.top && rect.top <= region.bottom;
    if (kind == 4)
        return rect.left >= region.left && rect.left <= region.right;
    return rect.left <= region.right && rect.right >= region.left && rect.top <= region.bottom &&
           rect.bottom >= region.top;
}

int LinkAnnotationsToPeaks(const std::vector<Annotation*>& annotations)
{
    int notLinked = 0;
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it)
    {
        Annotation* annotation = *it;
        const QRect rect = annotation->GetRect();
        BaseSpot* peak = nullptr;
        // Larger rectangles are not looked up and count as not linked.
        if (rect.left == rect.right && rect.top == rect.bottom)
            if (SpotsManager* spots = annotation->GetGel()->GetSpotsManager())
                peak = spots->FindSpotAt(QPoint(rect.left, rect.top));
        if (peak == nullptr)
        {
            ++notLinked;
            continue;
        }
        const std::vector<Annotation*>& linked = peak->GetLinkedAnnotations();
        // An annotation already the peak's only one has nothing to merge into.
        if (linked.size() == 1 && linked.front() != annotation)
        {
            Annotation* only = linked.front();
            bool shared = false;
            // One shared category rules the merge out, since copying could then overwrite a label
            // of the peak's annotation.
            for (int i = 0; i < annotation->GetLabelCount() && !shared; ++i)
                shared = only->FindLabelOfCategory(annotation->GetLabel(i)->GetCategory()) != nullptr;
            if (!shared)
            {
                for (int i = annotation->GetLabelCount() - 1; i >= 0; --i)
                    (void)only->CopyLabel(*annotation->GetLabel(i));
                // The labels now live on the other annotation. The pointer in the caller's list is
                // dead from here on, and the merged annotation does not count as not linked.
                delete annotation;
                continue;
            }
        }
        annotation->LinkToPeak(peak);
    }
    return notLinked;
}

void UnlinkAnnotations(const std::vector<Annotation*>& annotations)
{
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it)
    {
        (*it)->LinkToPeak(nullptr);
        (*it)->InvalidateOverlays(true);
    }
}

void CollectValuesAndAnnotations(const std::vector<AnnotationLabel*>& labels,
                                 std::vector<CategoryLabel*>* values,
                                 std::vector<Annotation*>* annotations)
{
    // Advancing the counter makes earlier stamps stale at once, so no pass is needed to reset
    // them. Values and annotations hold separate stamps and can share the number.
    const int stamp = ++GetAnnotationVisitCounter();
    if (values != nullptr)
    {
        values->clear();
        values->reserve(labels.size());
    }
    if (annotations != nullptr)
    {
        annotations->clear();
        annotations->reserve(labels.size());
    }
    // The results follow the backward walk: labels with the values A, B, C, B give B, C, A.
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
    {
        CategoryLabel& value = (*it)->GetValue();
        if (values != nullptr && value.GetVisitStamp() != stamp)
        {
            value.SetVisitStamp(stamp);
            values->push_back(&value);
        }
        Annotation& annotation = (*it)->GetAnnotation();
        if (annotations != nullptr && annotation.GetVisitStamp() != stamp)
        {
            annotation.SetVisitStamp(stamp);
            annotations->push_back(&annotation);
        }
    }
}
