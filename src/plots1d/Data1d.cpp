/*
 * Holds what a one-dimensional plot needs from an annotation on an MS-Run: a chromatogram follows
 * the image's y axis at the annotation's columns, a mass spectrum its x axis at the annotation's
 * rows. Construction computes the value ranges, asks for a merge function if the annotation is
 * several pixels thick, then prepares a data extractor and collects the peaks and annotations on
 * the line. Later, UpdateFromObject compares the annotation with the stored object range, and
 * ExtractProfile delivers the points and stores the new range. All access to pane, run and
 * annotation goes through m_object, and each method copes with its being null.
 */
#include "plots1d/Data1d.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/CategoryCommandRoutines.h"
#include "annotation/CategoryParams.h"
#include "annotation/LabelClicks.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "command/ClickCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/SpotsManager.h"
#include "numeric/IntervalFunctions.h"
#include "plots1d/DataExtractor.h"
#include "plots1d/ProfileExtraction.h"
#include "prefs/SharedCategoryData.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/ChooseIntervalFunction.h"
#include "view/NPlotterAxe.h"

#include <cmath>

namespace
{
// The category whose label on the annotation gives the plot its name.
const char* const kPlotCategory = "Plot1d";

// A linear search that keeps the order of first insertion.
void AddOnce(NDynamicArray<BaseSpot*>& list, BaseSpot* peak)
{
    for (BaseSpot* p : list)
        if (p == peak)
            return;
    (void)list.Add(peak);
}
} // namespace

// InitRanges goes first because it can change m_function, by dropping it for a thin object or by
// asking the user, before the extractor is created from this object.
Data1d::Data1d(OverlayAnnotation* object, int kind, int function, const QColor& color,
               int mergedUnit)
    : m_mergedUnit(mergedUnit), m_function(function), m_kind(kind != 0 ? 1 : 0), m_color(color),
      m_object(object)
{
    InitRanges();
    Prepare();
}

// Takes over ranges and function as they are, so copying never asks the user. The extractor is
// cloned for the new object rather than shared, while the peak and annotation lists point to the
// same overlays as the original's.
Data1d::Data1d(const Data1d& other)
    : m_fullLow(other.m_fullLow), m_fullHigh(other.m_fullHigh), m_objectLow(other.m_objectLow),
      m_objectHigh(other.m_objectHigh), m_mergedUnit(other.m_mergedUnit),
      m_function(other.m_function), m_lastFunction(other.m_lastFunction),
      m_minimumStep(other.m_minimumStep), m_kind(other.m_kind), m_visible(other.m_visible),
      m_color(other.m_color), m_object(other.m_object.Get())
{
    if (other.m_extractor)
        m_extractor = other.m_extractor->Clone(*this);
    for (BaseSpotOverlay* p : other.m_peaks)
        (void)m_peaks.Add(p);
    for (OverlayAnnotation* a : other.m_annotations)
        (void)m_annotations.Add(a);
}

Data1d::~Data1d() = default;

OverlayAnnotation* Data1d::GetObject() const
{
    return m_object.Get();
}

GelPane* Data1d::GetPane() const
{
    OverlayAnnotation* object = m_object.Get();
    return object != nullptr ? &object->GetPane() : nullptr;
}

Gel* Data1d::GetMSRun() const
{
    GelPane* pane = GetPane();
    return pane != nullptr ? &pane->GetGel() : nullptr;
}

Annotation* Data1d::GetAnnotation() const
{
    OverlayAnnotation* object = m_object.Get();
    return object != nullptr ? &object->GetAnnotation() : nullptr;
}

int Data1d::GetThickness() const
{
    const Annotation* annotation = GetAnnotation();
    if (annotation == nullptr)
        return 0;
    const QRect r = annotation->GetRect();
    // Edges are inclusive: columns 10 to 12 make a thickness of 3. A chromatogram is thick across
    // columns, a mass spectrum across rows.
    const int n = m_kind == kChromatogram ? r.right - r.left + 1 : r.bottom - r.top + 1;
    return std::max(n, 0);
}

// Asks only while no function is set, so a user who has chosen once is not asked again when the
// object moves. If the dialog is cancelled, m_function stays kNone.
void Data1d::AskFunctionWhenThick()
{
    if (m_function != IntervalFunction::kNone || GetThickness() <= 1)
        return;
    NString name;
    GetObjectName(name);
    int chosen = IntervalFunction::kMax;
    if (ChooseIntervalFunction(false, chosen, &name))
        m_function = chosen;
}

// The object's extent across the plot: x values for a chromatogram, y values for a mass spectrum.
// low and high stay untouched without a run or annotation, which is why UpdateFromObject fills
// them beforehand. They belong to the left or top and the right or bottom edge and are not sorted
// by size.
void Data1d::ObjectRange(double& low, double& high) const
{
    const Gel* run = GetMSRun();
    const Annotation* annotation = GetAnnotation();
    if (run == nullptr || annotation == nullptr)
        return;
    const QRect r = annotation->GetRect();
    double a[2];
    double b[2];
    run->PixelToValue(QPoint(r.left, r.top), a);
    run->PixelToValue(QPoint(r.right, r.bottom), b);
    const int which = m_kind == kChromatogram ? 0 : 1;
    low = a[which];
    high = b[which];
}

void Data1d::InitRanges()
{
    const Gel* run = GetMSRun();
    if (run == nullptr)
        return;
    // One row or column has nothing to merge, so a function passed to the constructor is dropped.
    if (GetThickness() == 1)
        m_function = IntervalFunction::kNone;
    else
        AskFunctionWhenThick();
    ObjectRange(m_objectLow, m_objectHigh);
    const QRect image = run->GetImageRect();
    double a[2];
    double b[2];
    run->PixelToValue(QPoint(0, 0), a);
    run->PixelToValue(QPoint(image.right, image.bottom), b);
    // The opposite choice from ObjectRange: here it is the axis along which the plot runs.
    const int which = m_kind == kChromatogram ? 1 : 0;
    m_fullLow = a[which];
    m_fullHigh = b[which];
    // A one-scan (one-column) MS-Run has no step between pixels: the step stays 1.
    const int m = m_kind == kChromatogram ? image.bottom + 1 : image.right + 1;
    // A tenth of the mean distance between neighbouring pixels. With 101 scans from 0 to 50 there
    // are 100 gaps of 0.5, so the step is 0.05.
    if (m > 1)
        m_minimumStep = (m_fullHigh - m_fullLow) * 0.1 / (m - 1);
}

// An existing extractor is kept and only prepared again; DropExtractor makes the next call create
// a new one.
void Data1d::Prepare()
{
    if (!m_extractor)
        m_extractor = DataExtractor::Create(*this);
    m_extractor->Prepare();
    CollectObjects();
}

void Data1d::DropExtractor()
{
    m_extractor.reset();
}

void Data1d::ClearObjects()
{
    m_peaks.SetCount(0);
    m_annotations.SetCount(0);
}

// Changes the pane's own overlays, and only those found by the last CollectObjects.
void Data1d::SelectPeaks(bool on)
{
    for (BaseSpotOverlay* peak : m_peaks)
        peak->ChangeState(on ? NVisualObject::kSetSelected : NVisualObject::kClearSelected);
}

void Data1d::SelectAnnotations(bool on)
{
    for (OverlayAnnotation* annotation : m_annotations)
        annotation->ChangeState(on ? NVisualObject::kSetSelected : NVisualObject::kClearSelected);
}

void Data1d::CollectObjects()
{
    ClearObjects();
    GelPane* pane = GetPane();
    const Annotation* annotation = GetAnnotation();
    // Only a line one pixel thick has objects of its own; for a thicker object both lists stay
    // empty.
    if (pane == nullptr || annotation == nullptr || GetThickness() != 1)
        return;
    const QRect r = annotation->GetRect();
    const QRect image = pane->GetGel().GetImageRect();
    // The line is stretched over the whole image along the plot's axis. A chromatogram at column
    // 40 of an image with bottom 999 searches the rectangle 40, 0, 40, 999.
    const QRect line = m_kind == kChromatogram ? QRect(r.left, 0, r.right, image.bottom)
                                               : QRect(0, r.top, image.right, r.bottom);
    if (SpotsManager* spots = pane->GetGel().GetSpotsManager())
    {
        NDynamicArray<BaseSpot*> found;
        (void)spots->GetSpotsInRegion(line, true, found);
        // Each peak's group head and the leaves under it, once each.
        NDynamicArray<BaseSpot*> expanded;
        for (BaseSpot* peak : found)
        {
            // One leaf on the line brings in its whole group. Two leaves of the same group lead to
            // the same head, hence AddOnce.
            BaseSpot* top = peak->GetParent() != nullptr ? peak->GetParent() : peak;
            AddOnce(expanded, top);
            for (BaseSpot* leaf : top->GetChildren())
                AddOnce(expanded, leaf);
        }
        for (BaseSpot* peak : expanded)
            if (BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlayOf(*peak))
                (void)m_peaks.Add(overlay);
    }
    if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane))
        if (OverlayAnnotationContainer* container = layer->GetContainer())
            container->CollectOverlaysInRect(line, m_annotations);
}

// False tells the caller that the object is gone. Only a change across the plot counts as a move;
// otherwise just the peaks and annotations are collected again, as they may have changed by
// themselves.
bool Data1d::UpdateFromObject()
{
    if (m_object.Get() == nullptr)
        return false;
    // Starting from the stored range makes a missing run or annotation look like no change.
    double low = m_objectLow;
    double high = m_objectHigh;
    ObjectRange(low, high);
    if (low == m_objectLow && high == m_objectHigh)
    {
        CollectObjects();
        return true;
    }
    // The new range is not stored here but by ExtractProfile after a successful extraction; until
    // then, further calls find the same difference and prepare again.
    AskFunctionWhenThick();
    Prepare();
    return true;
}

bool Data1d::ExtractProfile(int first, int last, int count, std::vector<double>& x,
                            std::vector<double>& y)
{
    Gel* run = GetMSRun();
    const Annotation* annotation = GetAnnotation();
    if (run == nullptr || annotation == nullptr)
        return false;
    if (!ProfileExtraction::Extract(*run, annotation->GetRect(), m_kind, m_function, first, last,
                                    count, x, y))
        return false;
    // Reached only on success, so after a failure the last function and the object range still
    // describe the previous profile.
    m_lastFunction = m_function;
    ObjectRange(m_objectLow, m_objectHigh);
    return true;
}

bool Data1d::IsMerged() const
{
    // Both tests are needed: m_function can remain set after the object has shrunk to a single row
    // or column, where the two ends are equal.
    return m_function != IntervalFunction::kNone && m_objectLow != m_objectHigh;
}

void Data1d::GetObjectName(NString& out) const
{
    out = NStr("");
    const Annotation* annotation = GetAnnotation();
    if (annotation == nullptr)
        return;
    if (const AnnotationLabel* label = annotation->FindLabel(NStr(kPlotCategory)))
        out = label->GetValueText();
}

void Data1d::GetFunctionName(NString& out) const
{
    GetIntervalFunctionName(m_function, out);
}

void Data1d::GetRangeText(NString& out) const
{
    // Gives low, a dash, high and the unit for a merged object, but only low and the unit for a
    // single line. The numbers are those of the last extraction, or of construction before the
    // first one.
    out = NNumberStr(m_objectLow, 6, 3);
    if (IsMerged())
        out.Append(NStr("-"), NNumberStr(m_objectHigh, 6, 3));
    out.Append(NStr(" "), GetAxisUnitName(m_mergedUnit));
}

// Adds an annotation of one pixel where the user clicked in the plot. False when the user cancels,
// the point lies outside the image or the creation fails.
bool Data1d::CreateAnnotationAt(const QPoint& clickPixel, const NPlotterAxe& xAxis,
                                const NPlotterAxe& /*yAxis*/)
{
    GelPane* pane = GetPane();
    if (pane == nullptr)
        return false;
    Gel& run = pane->GetGel();
    AnnotationManager* manager = run.GetAnnotationManager();
    if (manager == nullptr)
        return false;
    NCmd& command = GetClickCommand(ClickAction::CreateAnnotationByClick);
    const NCommandManager::Record record(&command);
    CategoryData* definition = nullptr;
    NString text;
    if (!ChooseCategoryAndLabelForRun(SetLabelParam::Get(), definition, text,
                                      NStr("Create Annotation"), *manager, nullptr))
        return false;
    const double value = xAxis.PixelToValue(clickPixel.x);
    double pair[2];
    // The click supplies the coordinate along the plot, the object's low end the other one. In a
    // chromatogram at x value 500, a click at 12 gives the pair 500, 12; in a mass spectrum the
    // two change places.
    pair[0] = m_kind == kChromatogram ? m_objectLow : value;
    pair[1] = m_kind == kChromatogram ? value : m_objectLow;
    const QPoint at = run.ValueToPixel(pair);
    if (!run.GetImageRect().Contains(at))
        return false;
    NDynamicArray<GelPane*> panes;
    PanesShowingRun(run, panes);
    // Selections are cleared in every pane of the sheet, not just those of this run, so that the
    // new annotation ends up as the only one selected. This precedes the creation, so the old
    // selection is lost even if that fails.
    if (Sheet* sheet = GetCurrentSheet())
    {
        NDynamicArray<GelPane*> all;
        sheet->GetAllPanes(all);
        for (GelPane* other : all)
            other->GetAnnotationOverlays().SetAnnotationsState(NVisualObject::kClearSelected);
    }
    AnnotationsUndoCreator undo(&command);
    Annotation* annotation =
        CreateAnnotationWithLabel(*pane, *definition, text, QRect(at.x, at.y, at.x, at.y), &undo);
    if (annotation == nullptr)
        return false;
    // Each pane showing the run has its own overlay of the annotation, so redrawing and selecting
    // are done pane by pane.
    for (GelPane* shown : panes)
    {
        shown->Invalidate();
        if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*shown))
            if (OverlayAnnotation* overlay =
                    layer->GetContainer()->GetOverlay(annotation->GetIndex()))
                overlay->ChangeState(NVisualObject::kSetSelected);
    }
    return true;
}

// Looks only at the current sheet; without one, panes ends up empty. Runs are compared by address,
// so a second Gel with equal content does not match.
void PanesShowingRun(const Gel& run, NDynamicArray<GelPane*>& panes)
{
    panes.SetCount(0);
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> all;
    sheet->GetAllPanes(all);
    for (GelPane* pane : all)
        if (&pane->GetGel() == &run)
            (void)panes.Add(pane);
}
