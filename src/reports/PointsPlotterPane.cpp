/*
 * Maintains a layer of selectable points over a plotter and keeps it in step with the sheet. A
 * subclass supplies the number of points and, by index, their positions and peaks; PlacePoints
 * turns these into objects in a container that is replaced on each call. Selections travel as
 * GelObjects in both directions: a request is matched against the peaks of the plotted points, and
 * selected keys are expanded back into peaks. Mouse events go to the container first, and its two
 * static callbacks pass changes on to the report or the sheet.
 */
#include "reports/PointsPlotterPane.h"

#include "msrun/GelObjects.h"
#include "reports/NBaseReport.h"
#include "reports/NSelectionRequest.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "view/NMouseEvent.h"
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"
#include "view/QRootPane.h"

namespace
{
constexpr int kPointColor = 18;
} // namespace

// NewPoints reads m_shape and m_radius, so the class must declare both before m_points. The layer
// starts empty because GetPointCount is pure virtual here; the subclass calls PlacePoints once it
// can answer.
PointsPlotterPane::PointsPlotterPane(NGridCell* host, AxisFactory first, AxisFactory second,
                                     bool firstHorizontal, int shape, int radius)
    : NPlotterPane(host, first, second, firstHorizontal), m_shape(shape), m_radius(radius),
      m_points(NewPoints())
{
}

PointsPlotterPane::PointsPlotterPane(NGridCell* host, AxisFactory first, AxisFactory second,
                                     AxisFactory third, int shape, int radius)
    : NPlotterPane(host, first, second, third), m_shape(shape), m_radius(radius),
      m_points(NewPoints())
{
}

PointsPlotterPane::~PointsPlotterPane() = default;

std::unique_ptr<NSelectableObjectsContainer> PointsPlotterPane::NewPoints()
{
    return std::make_unique<NSelectableObjectsContainer>(this, m_shape, kPointColor, m_radius,
                                                         &OnSelectionChanged, &OnCurrentChanged);
}

void PointsPlotterPane::PlacePoints()
{
    // Selection and current point live in the container, so they are read out before it is
    // replaced.
    NDynamicArray<int> selected;
    m_points->GetSelectedKeys(selected, false);
    const int current = m_points->GetCurrent();
    m_points = NewPoints();
    for (int i = 0; i < GetPointCount(); ++i)
        m_points->AddObject(new NSelectableObject(i, GetPointAt(i)));
    for (const int key : selected)
        if (NSelectableObject* object = m_points->GetObject(key))
            object->ChangeState(NVisualObject::kSetSelected);
    // With 5 points left, an old current of 7 is dropped instead of being set.
    if (current >= 0 && current < m_points->GetCount())
        m_points->SetCurrent(current);
    m_points->InvalidateOutlines();
}

void PointsPlotterPane::AppendPointObjects(const NDynamicArray<int>& keys, GelObjects& out) const
{
    // GetPointObjects expects an empty target, while out may already hold peaks from other
    // plotters, so the result is gathered here and merged gel by gel.
    GelObjects objects;
    GetPointObjects(keys, objects);
    for (int e = 0; e < objects.GetCount(); ++e)
    {
        const GelObjects::GelObject& entry = objects.GetEntry(e);
        NDynamicArray<BaseSpot*> peaks;
        NDynamicArray<int> tags;
        entry.GetPeaks(peaks, &tags);
        GelObjects::GelObject& target = out.FindOrAddGel(entry.GetGel(), -1);
        for (int k = 0; k < peaks.GetCount(); ++k)
            (void)target.AddObject(*peaks[k], tags[k]);
    }
}

bool PointsPlotterPane::SelectFromRequest(NSelectionRequest& request)
{
    Invalidate();
    NDynamicArray<int> all;
    for (int i = 0; i < GetPointCount(); ++i)
        (void)all.Add(i);
    GelObjects plotObjects;
    GetPointObjects(all, plotObjects);
    if (request.GetMode() == NSelectionRequest::Mode::Current)
        return m_points->SetCurrentFrom(request.GetObjects(), plotObjects);
    return m_points->SelectObjectsOf(request.GetObjects(), plotObjects);
}

bool PointsPlotterPane::FillRequestFromSelection(NSelectionRequest& request)
{
    NDynamicArray<int> keys;
    m_points->GetSelectedKeys(keys, false);
    // Without a selection the request stays untouched.
    if (keys.GetCount() == 0)
        return false;
    AppendPointObjects(keys, request.GetObjects());
    return true;
}

void PointsPlotterPane::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    if (m_points->OnMouseMove(*this, event))
        handled = true;
    else
        NPlotterPane::OnMouseMove(event, handled);
}

bool PointsPlotterPane::OnMouseDown(const NMouseEvent& event)
{
    return m_points->OnMouseDown(*this, event) || NPlotterPane::OnMouseDown(event);
}

void PointsPlotterPane::OnSelectionChanged(NPlotterPane* pane)
{
    QRootPane* root = pane != nullptr ? pane->GetRootPane() : nullptr;
    if (auto* report = root != nullptr ? dynamic_cast<NBaseReport*>(root->GetWindow()) : nullptr)
        report->SynchronizeSheetSelection();
}

void PointsPlotterPane::OnCurrentChanged(NPlotterPane* pane, NSelectableObjectsContainer* container)
{
    auto* plotter = dynamic_cast<PointsPlotterPane*>(pane);
    Sheet* sheet = GetCurrentSheet();
    if (plotter == nullptr || container == nullptr || sheet == nullptr)
        return;
    // A negative key means there is no current point, so the sheet keeps what it shows.
    const int current = container->GetCurrentKey();
    if (current < 0)
        return;
    NDynamicArray<int> key;
    (void)key.Add(current);
    GelObjects objects;
    plotter->GetPointObjects(key, objects);
    for (int i = 0; i < objects.GetCount(); ++i)
        (void)objects.GetEntry(i).SelectInSheet(*sheet);
    objects.ShowInSheet(*sheet);
}
