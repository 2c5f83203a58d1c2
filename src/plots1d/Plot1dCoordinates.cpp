/*
 * Turns a coordinate or interval typed in the coordinate dialog into annotations on the images, or
 * hands a typed row interval back to the caller. CreateCoordinateObjects asks once, against the
 * first pane's MS-Run, then applies the answer to each pane: it converts it to that run's pixels,
 * shapes it with CoordinateObjectRect, creates an annotation and collects its overlay. Typed
 * pixels are clamped into each run, while axis values that miss a run skip it.
 * ChooseRowIntervalOfRun uses the same dialog for rows and creates nothing.
 */
#include "plots1d/Plot1dCoordinates.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSImageAxes.h"
#include "plots1d/ChooseCoordDlg.h"
#include "plots1d/Data1d.h"

#include <algorithm>

namespace
{
int UnitOf(const Gel& run, bool alongX)
{
    const MSImageAxes* axes = run.GetAxes();
    if (axes == nullptr)
        return 0;
    return alongX ? axes->GetXUnit() : axes->GetYUnit();
}
} // namespace

QRect CoordinateObjectRect(const Gel& run, bool alongX, int first, int last, int centre)
{
    const QRect image = run.GetImageRect();
    const int high = alongX ? image.right : image.bottom;
    // The bound is kept at 0 or above because std::clamp needs ordered limits, which an empty
    // image could break. With right at 799, first 900 and last 200 give a = 200 and b = 799.
    const int a = std::clamp(std::min(first, last), 0, std::max(high, 0));
    const int b = std::clamp(std::max(first, last), 0, std::max(high, 0));
    if (alongX)
        return QRect(a, centre, b, centre);
    return QRect(centre, a, centre, b);
}

bool CreateCoordinateObjects(int kind, const NBaseString& name,
                             const NDynamicArray<GelPane*>& panes, int& function,
                             NDynamicArray<OverlayAnnotation*>& objects)
{
    if (panes.GetCount() == 0)
        return false;
    const bool alongX = kind == Data1d::kChromatogram;
    const Gel& first = panes[0]->GetGel();
    ChooseCoordDlg dialog(first, alongX, GetAxisUnitName(UnitOf(first, alongX)), name, -1, -1);
    if (!dialog.RunModal())
        return false;
    // Written only after the cancel check, so a cancelled dialog leaves the caller's value alone.
    function = dialog.IsInterval() ? dialog.GetFunction() : -1;
    const bool pixels = dialog.GetUnit() == CoordChooser::kPixelUnit;
    int minPixel = 0;
    int maxPixel = 0;
    double minValue = 0.0;
    double maxValue = 0.0;
    if (pixels)
        dialog.GetPixels(minPixel, maxPixel);
    else
        dialog.GetValues(minValue, &maxValue);
    // New objects are appended in this order, so the last pane's comes before the first pane's.
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        GelPane& pane = *panes[i];
        Gel& run = pane.GetGel();
        const CoordChooser chooser(run, alongX);
        int a = 0;
        int b = 0;
        if (pixels)
        {
            // Each run has its own last pixel: 1500 to 2500 typed for a run ending at 1999 becomes
            // 1500 to 1999.
            a = std::clamp(minPixel, 0, chooser.GetLastPixel());
            b = std::clamp(maxPixel, 0, chooser.GetLastPixel());
        }
        else
        {
            double low[2] = {0.0, 0.0};
            double high[2] = {0.0, 0.0};
            // ValueToPixel takes an (x, y) pair; the other component stays 0.0 and its pixel is
            // not read back.
            low[alongX ? 0 : 1] = minValue;
            high[alongX ? 0 : 1] = maxValue;
            const QPoint p = run.ValueToPixel(low);
            const QPoint q = run.ValueToPixel(high);
            a = alongX ? p.x : p.y;
            b = alongX ? q.x : q.y;
            // A coordinate outside this MS-Run's image skips it.
            if (a == kNoPixel || b == kNoPixel)
                continue;
        }
        // Across the axis the object lies on the centre of the visible area: the typed
        // coordinate never sets it, whatever its value.
        const QRect& visible = pane.GetVisibleRect();
        const int centre = alongX ? (visible.top + visible.bottom) / 2
                                  : (visible.left + visible.right) / 2;
        AnnotationManager* annotations = run.GetAnnotationManager();
        OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(pane);
        // Tested before CreateAt, so a pane without an overlay container gets no annotation that
        // could not be returned in objects.
        if (annotations == nullptr || layer == nullptr || layer->GetContainer() == nullptr)
            continue;
        Annotation* annotation = Annotation::CreateAt(
            *annotations, CoordinateObjectRect(run, alongX, a, b, centre), nullptr);
        if (annotation == nullptr)
            continue;
        // A label already on the annotation keeps its value.
        if (annotation->FindLabel(NStr("Plot1d")) == nullptr)
            (void)annotation->SetLabel(NStr("Plot1d"), NStr("0"));
        if (OverlayAnnotation* object =
                layer->GetContainer()->FindOverlayOfAnnotation(annotation->GetId()))
            if (objects.IndexOf(object) < 0)
                (void)objects.Add(object);
    }
    // The list is never cleared here, so the result speaks for this call alone only if objects
    // came in empty.
    return objects.GetCount() > 0;
}

bool ChooseRowIntervalOfRun(Gel& reference, const NBaseString& title, double& first,
                            double& last, bool& pixels)
{
    ChooseCoordDlg dialog(reference, false, GetAxisUnitName(UnitOf(reference, false)), title, -1,
                          -1);
    if (!dialog.RunModal())
        return false;
    // Reached only after a confirmed dialog; on cancel, pixels, first and last stay untouched.
    pixels = dialog.GetUnit() == CoordChooser::kPixelUnit;
    if (pixels)
    {
        int a = 0;
        int b = 0;
        dialog.GetPixels(a, b);
        first = a;
        last = b;
    }
    else
        dialog.GetValues(first, &last);
    return true;
}
