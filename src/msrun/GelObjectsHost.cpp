/*
 * Gives callers one host to ask about sheets and panes, whether or not one was installed. Get
 * answers the object that s_host points to, or s_base while s_host is null, so callers need no
 * null check. Install returns the pointer it replaces, which lets a caller put it back later. The
 * base methods answer null, false or an empty result, and empty the lists they are given.
 */
#include "msrun/GelObjectsHost.h"

namespace
{
GelObjectsHost s_base;
GelObjectsHost* s_host = nullptr;
} // namespace

GelObjectsHost& GelObjectsHost::Get()
{
    return s_host != nullptr ? *s_host : s_base;
}

GelObjectsHost* GelObjectsHost::Install(GelObjectsHost* host)
{
    GelObjectsHost* previous = s_host;
    s_host = host;
    return previous;
}

void GelObjectsHost::FindPanesOfGel(Sheet&, const Gel&, NDynamicArray<GelPane*>& out)
{
    out.RemoveLast(out.GetCount());
}

GelPane* GelObjectsHost::GetCurrentPane(Sheet&)
{
    return nullptr;
}

BaseSpot* GelObjectsHost::GetCurrentPeak(Sheet&)
{
    return nullptr;
}

SelectableAnnotation* GelObjectsHost::GetCurrentAnnotation(Sheet&)
{
    return nullptr;
}

void GelObjectsHost::ClearStackSelections(Sheet&) {}

void GelObjectsHost::PushSelectionsUndo(Sheet&, NCmd&) {}

void GelObjectsHost::RefreshPanes(Sheet&, const NDynamicArray<GelPane*>&) {}

void GelObjectsHost::ShowPanesInStacks(const NDynamicArray<GelPane*>&) {}

bool GelObjectsHost::IsDetectPeaksWindowOpen()
{
    return false;
}

void GelObjectsHost::GetSelectionOfPane(GelPane&, NDynamicArray<BaseSpot*>& peaks,
                                        NDynamicArray<SelectableAnnotation*>& annotations)
{
    peaks.RemoveLast(peaks.GetCount());
    annotations.RemoveLast(annotations.GetCount());
}

void GelObjectsHost::RecordViewUndo(const NDynamicArray<GelPane*>&, NCmd&) {}

QRect GelObjectsHost::GetVisibleImageRect(GelPane&)
{
    // With right and bottom included, -1 gives a width of -1 - 0 + 1 = 0, an empty rectangle.
    return QRect(0, 0, -1, -1);
}

void GelObjectsHost::ShowPoint(GelPane&, const QPoint&, int) {}

void GelObjectsHost::SynchronizeOnCenter(GelPane&, const NDynamicArray<GelPane*>&) {}
