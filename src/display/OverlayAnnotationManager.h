#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

#include <cstdint>

class GelPane;
class QDrawContext;
class Sheet;

/// The annotation layer of an MS-Run pane as the pane calls it. It has no annotation objects
/// yet: it draws nothing and holds no selection.
class OverlayAnnotationManager
{
public:
    OverlayAnnotationManager(Sheet* sheet, GelPane& pane) : m_sheet(sheet), m_pane(pane) {}
    OverlayAnnotationManager(const OverlayAnnotationManager&) = delete;
    OverlayAnnotationManager& operator=(const OverlayAnnotationManager&) = delete;

    void Draw(QDrawContext& /*context*/, const QRect& /*rect*/) {}
    /// The unselect state event to every annotation object.
    void UnselectAll() {}
    [[nodiscard]] bool HasSelectedAnnotations() const { return false; }
    /// Appends the identifiers of the selected annotations, the last object first.
    void GetSelectedAnnotationIds(NDynamicArray<std::int32_t>& /*out*/) const {}
    /// Whether an annotation linked to the peak has its object selected in this pane.
    [[nodiscard]] bool IsPeakShownSelected(std::int32_t /*peakId*/) const { return false; }
    /// Selects the object of the annotation; false when the MS-Run has no such annotation.
    bool SelectAnnotation(std::int32_t /*id*/) { return false; }

    [[nodiscard]] Sheet* GetSheet() const { return m_sheet; }
    [[nodiscard]] GelPane& GetPane() const { return m_pane; }

private:
    Sheet* m_sheet; // not owned
    GelPane& m_pane;
};
