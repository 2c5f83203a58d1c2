/*
 * Keeps one drawn layer per 1D curve and turns the plot's requests into calls on those layers. The
 * layers are built in curve order, so an index means the same curve in both lists as long as a
 * rebuild follows every change of the curve list. Update has to run before drawing, snapping,
 * range and mouse lookups, because these work on the points the layers stored then. A double click
 * either edits the annotation under the mouse or creates one on the nearest curve; the label edit
 * is recorded for undo and then shown in the panes displaying the run.
 */
#include "plots1d/Data1dOverlayManager.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryCommandRoutines.h"
#include "annotation/CategoryParams.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "command/ClickCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dOverlay.h"
#include "view/NPlotterAxe.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
// Inclusive limit in pixels, tested per axis and not as a radius.
constexpr int kNearDistance = 5;
} // namespace

Data1dOverlayManager::Data1dOverlayManager(Data1dManager& curves) : m_curves(curves)
{
    Rebuild();
}

Data1dOverlayManager::~Data1dOverlayManager() = default;

// Each layer holds a reference to its curve, so this must run again once curves are added or
// removed. New layers start dirty and without points until the next Update.
void Data1dOverlayManager::Rebuild()
{
    m_overlays.clear();
    for (int i = 0; i < m_curves.GetCount(); ++i)
        m_overlays.push_back(std::make_unique<Data1dOverlay>(m_curves.GetCurve(i)));
    // Cleared last, when the layers match the curve list again.
    m_curves.ClearModified();
}

void Data1dOverlayManager::Clear()
{
    m_overlays.clear();
}

void Data1dOverlayManager::SetDirty(bool dirty)
{
    for (const auto& overlay : m_overlays)
        overlay->SetDirty(dirty);
}

// True when at least one visible layer was dirty. Hidden curves are skipped before their layer is
// asked, so they stay dirty and fetch their points once they are shown.
bool Data1dOverlayManager::Update(double from, double to, int pixelCount)
{
    bool updated = false;
    for (const auto& overlay : m_overlays)
        if (overlay->GetCurve().IsVisible() && overlay->Update(from, to, pixelCount))
            updated = true;
    return updated;
}

void Data1dOverlayManager::Draw(QDrawContext& context, const QRect& updateRect,
                                const QRect& plotRect, const NPlotterAxe& dataAxis,
                                const NPlotterAxe& intensityAxis, bool common, int peakShape,
                                bool showAnnotations, bool drawPoints)
{
    // The marker band stays free of curves: left and top with a horizontal data axis, only the
    // right side with a vertical one.
    QRect inside = plotRect;
    if (dataAxis.IsHorizontal())
    {
        inside.left += kMarkerBand;
        inside.top += kMarkerBand;
    }
    else
        inside.right -= kMarkerBand;
    const QRect clip(std::max(inside.left, updateRect.left), std::max(inside.top, updateRect.top),
                     std::min(inside.right, updateRect.right),
                     std::min(inside.bottom, updateRect.bottom));
    // The context clips in pane coordinates: the own rectangle moves by the context's origin
    // and stays inside the clip in force.
    const QRect saved = context.GetClip();
    const QRect own = QRect::Translated(clip, context.GetOrigin());
    context.SetClip(QRect(std::max(own.left, saved.left), std::max(own.top, saved.top),
                          std::min(own.right, saved.right), std::min(own.bottom, saved.bottom)));
    // Drawn from last to first, so the first curve ends up on top.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (m_overlays[std::size_t(i)]->GetCurve().IsVisible())
            m_overlays[std::size_t(i)]->Draw(context, updateRect, dataAxis, intensityAxis, common,
                                             peakShape, showAnnotations, drawPoints);
    // The caller's clip is put back, since the context is used further after this call.
    context.SetClip(saved);
}

int Data1dOverlayManager::NearestCurvePoint(const QPoint& point, const NPlotterAxe& dataAxis,
                                            const NPlotterAxe& intensityAxis, bool within5,
                                            bool common, QPoint& pixel) const
{
    // Layers compare in (data pixel, intensity pixel) order, so x and y are exchanged for a
    // vertical data axis. The pixel handed back keeps that order.
    const QPoint ordered = dataAxis.IsHorizontal() ? point : QPoint(point.y, point.x);
    int found = -1;
    // Squares are summed in 64 bits: an offset of 50000 pixels already gives 2.5e9, beyond a
    // 32-bit int.
    long long best = std::numeric_limits<long long>::max();
    pixel = QPoint(Data1dOverlay::kNoPixel, Data1dOverlay::kNoPixel);
    for (int i = 0; i < GetCount(); ++i)
    {
        QPoint candidate;
        m_overlays[std::size_t(i)]->NearestPoint(ordered, dataAxis, intensityAxis, common,
                                                 candidate);
        // A layer without points reports kNoPixel; its distance must not compete with real points.
        if (candidate.x == Data1dOverlay::kNoPixel)
            continue;
        const long long dx = candidate.x - ordered.x;
        const long long dy = candidate.y - ordered.y;
        // An offset of (5, 5) passes, although it is about 7.07 pixels away, while (6, 0) is
        // rejected.
        if (within5 && (std::llabs(dx) > kNearDistance || std::llabs(dy) > kNearDistance))
            continue;
        // The strict comparison lets the curve with the lower index win a tie.
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            found = i;
            pixel = candidate;
        }
    }
    return found;
}

double Data1dOverlayManager::SnapValue(double value) const
{
    double best = Data1dOverlay::kNoValue;
    for (const auto& overlay : m_overlays)
    {
        const double snapped = overlay->SnapValue(value);
        if (snapped == Data1dOverlay::kNoValue)
            continue;
        // The first snapped value is taken as it is, later ones only when strictly closer. For
        // value 10, snaps of 9.5 and 10.25 give 10.25 (0.25 against 0.5).
        if (best == Data1dOverlay::kNoValue || std::fabs(snapped - value) < std::fabs(best - value))
            best = snapped;
    }
    return best;
}

void Data1dOverlayManager::IntensityRange(double& low, double& high) const
{
    if (m_overlays.empty())
    {
        low = 0;
        high = 0;
        return;
    }
    low = std::numeric_limits<double>::max();
    // The negated max is needed because min() of a double is the smallest positive normal value,
    // not the lowest one. Layers spanning 5 to 80 and 20 to 120 give 5 to 120.
    high = -std::numeric_limits<double>::max();
    for (const auto& overlay : m_overlays)
    {
        low = std::min(low, overlay->GetLow());
        high = std::max(high, overlay->GetHigh());
    }
}

bool Data1dOverlayManager::SelectPeaksInRect(const QRect& rect, const NPlotterAxe& dataAxis,
                                             const NPlotterAxe& intensityAxis, bool common,
                                             int peakShape, bool extend)
{
    bool hit = false;
    // The layer call stands left of the || so that it runs even after a hit; otherwise later
    // layers would neither select nor unselect their peaks.
    for (const auto& overlay : m_overlays)
        hit =
            overlay->SelectPeaksInRect(rect, dataAxis, intensityAxis, common, peakShape, extend) ||
            hit;
    return hit;
}

bool Data1dOverlayManager::SelectAnnotationsInRect(const QRect& rect, const NPlotterAxe& dataAxis,
                                                   const NPlotterAxe& intensityAxis, bool common,
                                                   bool extend)
{
    bool hit = false;
    // Same operand order as for the peaks, for the same reason.
    for (const auto& overlay : m_overlays)
        hit =
            overlay->SelectAnnotationsInRect(rect, dataAxis, intensityAxis, common, extend) || hit;
    return hit;
}

OverlayAnnotation* Data1dOverlayManager::AnnotationAt(const QPoint& point,
                                                      const NPlotterAxe& dataAxis,
                                                      const NPlotterAxe& intensityAxis,
                                                      bool common) const
{
    // The last curve is asked first, so its annotation wins where several lie under the point.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotation* found =
                m_overlays[std::size_t(i)]->AnnotationAt(point, dataAxis, intensityAxis, common))
            return found;
    return nullptr;
}

void Data1dOverlayManager::DoubleClickAt(const QPoint& point, const NPlotterAxe& dataAxis,
                                         const NPlotterAxe& intensityAxis, bool common)
{
    // An existing annotation takes precedence; only without one is a curve point within 5 pixels
    // looked for.
    if (OverlayAnnotation* overlay = AnnotationAt(point, dataAxis, intensityAxis, common))
    {
        overlay->ChangeState(NVisualObject::kSetSelected);
        EditAnnotationLabels(*overlay);
        return;
    }
    QPoint pixel;
    const int index = NearestCurvePoint(point, dataAxis, intensityAxis, true, common, pixel);
    if (index >= 0)
        (void)m_overlays[std::size_t(index)]->GetCurve().CreateAnnotationAt(pixel, dataAxis,
                                                                            intensityAxis);
}

void Data1dOverlayManager::AddPointInfos(const QPoint& point, const NPlotterAxe& dataAxis,
                                         const NPlotterAxe& intensityAxis, int dataAxisLength,
                                         bool common, DrawingPointInfoContainer& container) const
{
    const double start = dataAxis.PixelToValue(0);
    // Pixels count from 0, so a 600 pixel axis ends at pixel 599.
    const double end = dataAxis.PixelToValue(dataAxisLength - 1);
    for (const auto& overlay : m_overlays)
        overlay->AddPointInfo(point, dataAxis, intensityAxis, start, end, common,
                              m_curves.GetAbscissaUnit(), m_curves.GetOrdinateUnit(), container);
}

void EditAnnotationLabels(OverlayAnnotation& overlay)
{
    Annotation& annotation = overlay.GetAnnotation();
    Gel& run = overlay.GetPane().GetGel();
    AnnotationManager* manager = run.GetAnnotationManager();
    if (manager == nullptr)
        return;
    NCmd& command = GetClickCommand(ClickAction::EditLabelByClick);
    // Lives until the function returns, so the dialog, the undo entry and the label change all
    // fall within its scope.
    const NCommandManager::Record record(&command);
    CategoryData* definition = nullptr;
    NString text;
    if (!ChooseCategoryAndLabelForRun(SetLabelParam::Get(), definition, text,
                                      NStr("Edit Annotation"), *manager, &annotation))
        return;
    AnnotationsUndoCreator undo(&command);
    // Must come before SetLabel, so that the state recorded is the one before the change.
    undo.Record(annotation);
    AnnotationLabel* label = annotation.SetLabel(definition->GetName(), text);
    NDynamicArray<GelPane*> panes;
    PanesShowingRun(run, panes);
    for (GelPane* pane : panes)
    {
        pane->Invalidate();
        // Without a label there is nothing to select, but the pane has already been invalidated.
        if (label == nullptr)
            continue;
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane);
        // The annotation is looked up by its index in each pane's own layer; a pane lacking the
        // layer, its container or the overlay is passed over.
        OverlayAnnotation* shown = layer != nullptr && layer->GetContainer() != nullptr
                                       ? layer->GetContainer()->GetOverlay(annotation.GetIndex())
                                       : nullptr;
        if (shown == nullptr)
            continue;
        if (OverlayAnnotationLabel* labelLayer = shown->FindLabelOf(*label))
            labelLayer->ChangeState(NVisualObject::kSetSelected);
    }
}
