#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

#include <cstdint>
#include <memory>

class GelPane;
class NMouseEvent;
class QDrawContext;
class Sheet;

/// The annotation layer of an MS-Run pane as the pane and its sheet call it. The annotation
/// library installs the factory of the real layer at start-up; without one a pane gets this
/// base, which draws nothing and holds no selection.
class PaneAnnotationLayer
{
public:
    using Factory = std::unique_ptr<PaneAnnotationLayer> (*)(Sheet* sheet, GelPane& pane);

    /// Installs factory (null: the base layer) and answers the one it replaces.
    static Factory InstallFactory(Factory factory);
    /// The layer of a new pane, through the installed factory.
    [[nodiscard]] static std::unique_ptr<PaneAnnotationLayer> Create(Sheet* sheet, GelPane& pane);

    PaneAnnotationLayer(Sheet* sheet, GelPane& pane) : m_sheet(sheet), m_pane(pane) {}
    PaneAnnotationLayer(const PaneAnnotationLayer&) = delete;
    PaneAnnotationLayer& operator=(const PaneAnnotationLayer&) = delete;
    virtual ~PaneAnnotationLayer() = default;

    virtual void Draw(QDrawContext& /*context*/, const QRect& /*rect*/) {}
    /// The unselect state event to every annotation object.
    virtual void UnselectAll() {}
    [[nodiscard]] virtual bool HasSelectedAnnotations() const { return false; }
    /// Whether any annotation object of the pane is shown.
    [[nodiscard]] virtual bool HasShownAnnotations() const { return false; }
    /// Appends the identifiers of the selected annotations, the last object first.
    virtual void GetSelectedAnnotationIds(NDynamicArray<std::int32_t>& /*out*/) const {}
    /// How many annotation objects are selected.
    [[nodiscard]] virtual int GetSelectedCount() const { return 0; }
    /// Whether an annotation linked to the peak has its object selected in this pane.
    [[nodiscard]] virtual bool IsPeakShownSelected(std::int32_t /*peakId*/) const { return false; }
    /// Selects the object of the annotation; false when the MS-Run has no such annotation.
    virtual bool SelectAnnotation(std::int32_t /*id*/) { return false; }
    /// Whether the last show or hide event for the annotations as a whole was a hide.
    [[nodiscard]] virtual bool AreAnnotationsHidden() const { return false; }
    /// A state event to every annotation object (show, hide ...).
    virtual void SetAnnotationsState(int /*event*/) {}
    /// Hides every category whose visible flag is off.
    virtual void HideUnflaggedCategories() {}
    /// The selected annotation nearest to the image area and its point; false when none.
    virtual bool FindNearestSelected(const QRect& /*imageArea*/, QPoint& /*point*/) const
    {
        return false;
    }
    /// Appends the rectangles (image) of the selected annotations.
    virtual void GetSelectedRects(NDynamicArray<QRect>& /*out*/) const {}
    /// Offers a press of the selection mouse mode to the annotation objects first; true when
    /// one of them took it (selected, dragged, labelled).
    virtual bool TakePress(const NMouseEvent& /*event*/) { return false; }
    /// The state event to every annotation object whose anchor lies in the image rectangle;
    /// true when one changed.
    virtual bool SelectInImageRect(const QRect& /*imageRect*/, int /*event*/) { return false; }
    /// A new annotation at the image point, labelled as a click of the annotation mode asks.
    virtual void AnnotateAtImagePoint(const QPoint& /*point*/) {}

    [[nodiscard]] Sheet* GetSheet() const { return m_sheet; }
    [[nodiscard]] GelPane& GetPane() const { return m_pane; }

private:
    Sheet* m_sheet; // not owned
    GelPane& m_pane;
};
