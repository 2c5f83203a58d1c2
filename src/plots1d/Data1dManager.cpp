/*
 * Owns the curves of a plot window and keeps what they share: the units, a running colour count
 * and a mark that the list has changed. A new curve for an overlay gets its units, label and
 * colour before AddCurve takes it over. Adding, removing and clearing curves raise the mark, which
 * stays until ClearModified. Selection is handed on to the curves, while deletion goes through the
 * panes' selection and a command and leaves the list of curves alone.
 */
#include "plots1d/Data1dManager.h"

#include "annotation/Annotation.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "plots1d/Data1d.h"
#include "reports/ReportOpening.h"
#include "sheets/SheetsManager.h"
#include "view/QViewServices.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int kDeleteLabels = 40084;
} // namespace

Data1dManager::Data1dManager(int kind, Data1dPlotReport* report, int abscissaUnit, int ordinateUnit,
                             int mergedUnit)
    : m_report(report), m_abscissaUnit(abscissaUnit), m_ordinateUnit(ordinateUnit),
      m_mergedUnit(mergedUnit), m_kind(kind != 0 ? 1 : 0)
{
}

Data1dManager::~Data1dManager() = default;

void Data1dManager::CopyFrom(const Data1dManager& other, bool withReport, bool withCurves)
{
    Clear();
    if (withReport)
        m_report = other.m_report;
    m_abscissaUnit = other.m_abscissaUnit;
    m_ordinateUnit = other.m_ordinateUnit;
    m_mergedUnit = other.m_mergedUnit;
    m_kind = other.m_kind;
    // Copied even without the curves, so that the colours of later curves continue from other's
    // count.
    m_addedCount = other.m_addedCount;
    if (withCurves)
        for (const auto& curve : other.m_curves)
            AddCurve(std::make_unique<Data1d>(*curve));
}

void Data1dManager::Clear()
{
    m_curves.clear();
    m_modified = 1;
}

void Data1dManager::AddCurve(std::unique_ptr<Data1d> curve)
{
    m_curves.push_back(std::move(curve));
    m_modified = 1;
}

void Data1dManager::RemoveCurve(int index)
{
    m_curves.erase(m_curves.begin() + index);
    m_modified = 1;
}

Data1d& Data1dManager::AddCurveForOverlay(OverlayAnnotation& object, int function)
{
    // Has to come first, because the curve below is built with m_mergedUnit.
    SetUnitsFromMSRun(&object.GetPane().GetGel());
    Annotation& annotation = object.GetAnnotation();
    if (annotation.FindLabel(NStr("Plot1d")) == nullptr)
        (void)annotation.SetLabel(NStr("Plot1d"), NStr("0"));
    // The count grows with each addition and does not shrink on removal. With nine colours the
    // tenth addition gives 9 % 9 = 0 and starts again at the first.
    const QColor color = kPalette[std::size_t(m_addedCount % int(kPalette.size()))];
    auto curve = std::make_unique<Data1d>(&object, m_kind, function, color, m_mergedUnit);
    ++m_addedCount;
    Data1d& added = *curve;
    AddCurve(std::move(curve));
    return added;
}

void Data1dManager::SetUnitsFromMSRun(const Gel* msRun)
{
    const MSImageAxes* axes = msRun != nullptr ? msRun->GetAxes() : nullptr;
    if (axes == nullptr)
    {
        m_abscissaUnit = m_ordinateUnit = m_mergedUnit = 0;
        return;
    }
    // "AxisInverted": the view services' vertical mass spectra.
    const int inverted = AreMassSpectraVertical() ? 1 : 0;
    const int x = axes->GetXUnit();
    const int y = axes->GetYUnit();
    // A chromatogram (kind 1) with inverted 0 merges along x and runs over y. Changing either the
    // kind or the inversion swaps the two axes; changing both swaps them back.
    m_mergedUnit = m_kind != inverted ? x : y;
    m_abscissaUnit = m_kind != inverted ? y : x;
    m_ordinateUnit = kIntensityUnit;
}

void Data1dManager::SelectAllPeaks(bool on)
{
    for (const auto& curve : m_curves)
        curve->SelectPeaks(on);
}

void Data1dManager::SelectAllAnnotations(bool on)
{
    for (const auto& curve : m_curves)
        curve->SelectAnnotations(on);
}

void Data1dManager::DeleteSelectedAnnotations()
{
    // The same annotation can be collected by several curves, so it is looked up before it is
    // added.
    NDynamicArray<OverlayAnnotation*> chosen;
    for (const auto& curve : m_curves)
        for (OverlayAnnotation* annotation : curve->GetAnnotations())
            if (annotation->IsSelected() && chosen.IndexOf(annotation) < 0)
                (void)chosen.Add(annotation);
    NDynamicArray<GelPane*> panes;
    GetSelectedPanesOfCurrentSheet(panes);
    // The command works on what is selected in the panes, so the other annotations must be
    // unselected before it runs.
    for (GelPane* pane : panes)
        if (OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(*pane))
        {
            NDynamicArray<OverlayAnnotation*> selected;
            layer->GetContainer()->GetSelectedOverlays(selected);
            for (OverlayAnnotation* annotation : selected)
                if (chosen.IndexOf(annotation) < 0)
                    annotation->ChangeState(NVisualObject::kClearSelected);
        }
    RunTableCommand(kDeleteLabels);
}

int Data1dManager::CountCurves(bool visibleOnly) const
{
    return int(std::count_if(m_curves.begin(), m_curves.end(),
                             [&](const auto& curve)
                             { return !visibleOnly || curve->IsVisible(); }));
}

double Data1dManager::GetMinimumStep() const
{
    double step = 1.0;
    for (const auto& curve : m_curves)
        step = std::min(step, curve->GetMinimumStep());
    return step;
}

void Data1dManager::GetFullRange(double& low, double& high) const
{
    // The first curve replaces these start values. Without curves they stay, with low above high,
    // so callers should check IsEmpty first.
    low = std::numeric_limits<double>::max();
    high = -std::numeric_limits<double>::max();
    for (const auto& curve : m_curves)
    {
        low = std::min(low, curve->GetFullLow());
        high = std::max(high, curve->GetFullHigh());
    }
}
