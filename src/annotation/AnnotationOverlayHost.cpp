/*
 * Keeps one process-wide pointer to the host through which the annotation model reports its
 * changes, and supplies the do-nothing host that answers while that pointer is null. Get chooses
 * between the two at each call, so a reference taken earlier does not follow a later Install. The
 * base methods have empty bodies, except that SetLabelsState passes each label on to SetLabelState
 * and IsAnnotationSelected answers false. AnnotationChangeBatches brackets a group of changes: its
 * constructor opens a batch in each pane and its destructor closes them.
 */
#include "annotation/AnnotationOverlayHost.h"

namespace
{
AnnotationOverlayHost& BaseHost()
{
    static AnnotationOverlayHost host;
    return host;
}

// Answers a reference to the pointer itself, so that Install can assign through it.
AnnotationOverlayHost*& Installed()
{
    static AnnotationOverlayHost* host = nullptr;
    return host;
}
} // namespace

AnnotationOverlayHost& AnnotationOverlayHost::Get()
{
    AnnotationOverlayHost* host = Installed();
    return host != nullptr ? *host : BaseHost();
}

// Callers can put the answer back later: with A installed, Install(B) answers A, and Install(A)
// then restores it. A null answer means the base host was in use.
AnnotationOverlayHost* AnnotationOverlayHost::Install(AnnotationOverlayHost* host)
{
    AnnotationOverlayHost* previous = Installed();
    Installed() = host;
    return previous;
}

void AnnotationOverlayHost::AddCategory(GelPane& /*pane*/, AnnotationCategory& /*category*/) {}
void AnnotationOverlayHost::RemoveCategory(GelPane& /*pane*/, int /*index*/) {}
void AnnotationOverlayHost::MoveCategory(GelPane& /*pane*/, int /*from*/, int /*to*/) {}
void AnnotationOverlayHost::AddAnnotation(GelPane& /*pane*/, Annotation& /*annotation*/) {}
void AnnotationOverlayHost::RemoveAnnotations(GelPane& /*pane*/,
                                              const std::vector<int>& /*indices*/)
{
}
void AnnotationOverlayHost::ArrangeAnnotations(GelPane& /*pane*/, const std::vector<int>& /*from*/)
{
}
void AnnotationOverlayHost::AddLabel(GelPane& /*pane*/, AnnotationLabel& /*label*/) {}
void AnnotationOverlayHost::RemoveLabel(GelPane& /*pane*/, Annotation& /*annotation*/,
                                        int /*index*/)
{
}
void AnnotationOverlayHost::SetTextOffset(GelPane& /*pane*/, Annotation& /*annotation*/,
                                          const QPoint& /*offset*/)
{
}
void AnnotationOverlayHost::InvalidateAnnotation(GelPane& /*pane*/, Annotation& /*annotation*/,
                                                 bool /*erase*/)
{
}
void AnnotationOverlayHost::InvalidateLabel(GelPane& /*pane*/, AnnotationLabel& /*label*/,
                                            bool /*relayout*/)
{
}
void AnnotationOverlayHost::SetAnnotationState(GelPane& /*pane*/, Annotation& /*annotation*/,
                                               int /*state*/)
{
}
void AnnotationOverlayHost::SetLabelState(GelPane& /*pane*/, AnnotationLabel& /*label*/,
                                          int /*state*/)
{
}

void AnnotationOverlayHost::SetLabelsState(GelPane& pane, const std::vector<AnnotationLabel*>& labels,
                                           int state)
{
    // Goes through the virtual SetLabelState, so a host that overrides just that one gets every
    // label. The pointers must not be null.
    for (AnnotationLabel* label : labels)
        SetLabelState(pane, *label, state);
}

bool AnnotationOverlayHost::IsAnnotationSelected(GelPane&, Annotation&)
{
    return false;
}
void AnnotationOverlayHost::BeginChanges(GelPane& /*pane*/) {}
void AnnotationOverlayHost::EndChanges(GelPane& /*pane*/) {}

// The panes are copied, so the destructor ends exactly the batches begun here even if the caller's
// array changes meanwhile. The panes themselves must outlive this object.
AnnotationChangeBatches::AnnotationChangeBatches(const NDynamicArray<GelPane*>& panes)
    : m_panes(panes.begin(), panes.end())
{
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    for (GelPane* pane : m_panes)
        host.BeginChanges(*pane);
}

AnnotationChangeBatches::~AnnotationChangeBatches()
{
    // The host is looked up afresh, so the one that got BeginChanges must still be installed here.
    AnnotationOverlayHost& host = AnnotationOverlayHost::Get();
    // Last pane first, so that the batches close in the reverse of the order they were opened.
    for (auto it = m_panes.rbegin(); it != m_panes.rend(); ++it)
        host.EndChanges(**it);
}
