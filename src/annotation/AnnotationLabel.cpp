/*
 * Ties a label to its annotation and to the category value it shows. The destructor undoes both
 * ties, and SetValue puts another value in place. Both go through the MS-Run's panes and have the
 * AnnotationOverlayHost bring the overlays into step.
 */
#include "annotation/AnnotationLabel.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/CategoryLabel.h"
#include "base/NStr.h"
#include "msrun/Gel.h"

const NRuntimeInfo AnnotationLabel::s_runtimeInfo("AnnotationLabel");

// The stamp starts one below the running counter, so a new label does not pass for one already
// visited.
AnnotationLabel::AnnotationLabel(Annotation& annotation, CategoryLabel& value)
    : m_annotation(annotation), m_value(&value), m_visitStamp(GetAnnotationVisitCounter() - 1)
{
}

AnnotationLabel::~AnnotationLabel()
{
    Annotation& annotation = m_annotation;
    if (annotation.m_labels.Contains(this))
    {
        // The overlays go first, as the host finds them by m_index, which RemoveAt makes stale.
        if (Gel* gel = annotation.GetGel())
        {
            const NDynamicArray<GelPane*>& panes = gel->GetPanes();
            AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
            for (int i = panes.GetCount() - 1; i >= 0; --i)
                host.RemoveLabel(*panes[i], annotation, m_index);
        }
        annotation.m_labels.RemoveAt(m_index);
        m_index = -1;
    }
    // GetCategory reads through m_value, so this test must come before RemoveUser, which may
    // delete the value.
    if (GetCategory().HasName(NStr("Landmark")))
        annotation.m_landmark = 0;
    m_value->RemoveUser(*this);
}

AnnotationCategory& AnnotationLabel::GetCategory() const
{
    return m_value->GetCategory();
}

const NString& AnnotationLabel::GetValueText() const
{
    return m_value->GetText();
}

void AnnotationLabel::SetValue(CategoryLabel& value)
{
    if (&value == m_value)
        return;
    const NDynamicArray<GelPane*>& panes = value.GetCategory().GetGel().GetPanes();
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.InvalidateLabel(*panes[i], *this, false);
    CategoryLabel* old = m_value;
    // m_value changes before RemoveUser, so the label never points to a deleted value.
    m_value = &value;
    // The old value deletes itself when this label was its last user.
    old->RemoveUser(*this);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.InvalidateLabel(*panes[i], *this, true);
}

void AnnotationLabel::SetOverlaysState(const NDynamicArray<GelPane*>& panes, int state)
{
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        host.SetLabelState(*panes[i], *this, state);
}
