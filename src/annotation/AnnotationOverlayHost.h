#pragma once

#include "base/NDynamicArray.h"

#include <vector>

class Annotation;
class AnnotationCategory;
class AnnotationLabel;
class GelPane;
class QPoint;

/// The drawable counterparts of the annotation model in the image panes: one per category,
/// annotation and label of an MS-Run, at the model object's index, in every pane that shows the
/// MS-Run and has an annotation layer. The model calls it for every pane of its MS-Run, from the
/// last pane to the first, right after each change; the annotation layer of the panes installs
/// it. The base keeps nothing (no pane has an annotation layer). User-interface thread only.
class AnnotationOverlayHost
{
public:
    virtual ~AnnotationOverlayHost() = default;

    /// The installed host, or the base one.
    [[nodiscard]] static AnnotationOverlayHost& Get();
    /// Installs host (null: the base one again) and answers the one it replaces; not owned.
    static AnnotationOverlayHost* Install(AnnotationOverlayHost* host);

    /// The category joined its manager at its index.
    virtual void AddCategory(GelPane& pane, AnnotationCategory& category);
    /// The category at index leaves; later ones move down one place.
    virtual void RemoveCategory(GelPane& pane, int index);
    /// The category at from moved to index to of its manager; those in between shift one place.
    virtual void MoveCategory(GelPane& pane, int from, int to);
    /// The annotation joined its container at its index (the end).
    virtual void AddAnnotation(GelPane& pane, Annotation& annotation);
    /// The annotations at indices (ascending, former positions) leave together; the others keep
    /// their order.
    virtual void RemoveAnnotations(GelPane& pane, const std::vector<int>& indices);
    /// The annotations were rearranged: the one at from[i] went to index i.
    virtual void ArrangeAnnotations(GelPane& pane, const std::vector<int>& from);
    /// The label joined its annotation at its index (the end).
    virtual void AddLabel(GelPane& pane, AnnotationLabel& label);
    /// The label at index of annotation leaves; later ones move down one place.
    virtual void RemoveLabel(GelPane& pane, Annotation& annotation, int index);
    /// Where the annotation's label block starts, relative to its position.
    virtual void SetTextOffset(GelPane& pane, Annotation& annotation, const QPoint& offset);
    /// The annotation's area is to be redrawn (erased first when erase).
    virtual void InvalidateAnnotation(GelPane& pane, Annotation& annotation, bool erase);
    /// The label's box is to be redrawn; with relayout its annotation re-lays its label block.
    virtual void InvalidateLabel(GelPane& pane, AnnotationLabel& label, bool relayout);
    /// A state event (select, unselect, show, hide ...) for the annotation's overlay.
    virtual void SetAnnotationState(GelPane& pane, Annotation& annotation, int state);
    /// A state event for the label's overlay.
    virtual void SetLabelState(GelPane& pane, AnnotationLabel& label, int state);
    /// SetLabelState for each of the labels, in their order.
    virtual void SetLabelsState(GelPane& pane, const std::vector<AnnotationLabel*>& labels,
                                int state);
    /// The annotation's overlay in pane is selected; the base: never.
    [[nodiscard]] virtual bool IsAnnotationSelected(GelPane& pane, Annotation& annotation);
    /// Many overlays of pane are about to change: until the matching EndChanges, its layer
    /// redraws as one batch. Calls nest.
    virtual void BeginChanges(GelPane& pane);
    virtual void EndChanges(GelPane& pane);
};

/// The overlays of the panes change as one batch while it lives (BeginChanges of each pane).
class AnnotationChangeBatches
{
public:
    explicit AnnotationChangeBatches(const NDynamicArray<GelPane*>& panes);
    AnnotationChangeBatches(const AnnotationChangeBatches&) = delete;
    AnnotationChangeBatches& operator=(const AnnotationChangeBatches&) = delete;
    ~AnnotationChangeBatches();

private:
    std::vector<GelPane*> m_panes;
};
