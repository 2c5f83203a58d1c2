/*
 * Describes a pane's view as a list of six values and copies them between list and pane. The
 * copying goes by index, so the order of the Add calls in the constructor must match the indices 0
 * to 5 in both functions below.
 */
#include "display/GelMoveZoomParam.h"

#include "base/NStr.h"
#include "display/GelPane.h"

#include <new>

namespace
{
/// The largest 32-bit float.
constexpr float kLargestFloat = 3.4028235e38f;
} // namespace

GelMoveZoomParam::GelMoveZoomParam()
{
    SetName(NStr("Display"));
    // The range is symmetrical, so the smallest 32-bit integer, -2147483648, lies outside it.
    AddInt(NStr("Origin X"), 0, -2147483647, 2147483647);
    AddInt(NStr("Origin Y"), 0, -2147483647, 2147483647);
    AddFloat(NStr("Zoom X"), 0.0, 0.0f, kLargestFloat);
    AddFloat(NStr("Zoom Y"), 0.0, 0.0f, kLargestFloat);
    // Optional, so a list may lack the last size, unlike the origin and the zoom.
    AddInt(NStr("Last Width"), 0, -2147483647, 2147483647)->SetOptional(true);
    AddInt(NStr("Last Height"), 0, -2147483647, 2147483647)->SetOptional(true);
}

std::unique_ptr<NParameter::Def> GelMoveZoomParam::Create()
{
    return std::unique_ptr<NParameter::Def>(new (std::nothrow) GelMoveZoomParam());
}

void FillGelMoveZoomParam(const GelPane& pane, NParameter& list)
{
    list.GetAt(0)->SetInt(pane.GetOffset().x);
    list.GetAt(1)->SetInt(pane.GetOffset().y);
    list.GetAt(2)->SetFloat(pane.GetPaneZoom().x);
    list.GetAt(3)->SetFloat(pane.GetPaneZoom().y);
    list.GetAt(4)->SetInt(pane.GetViewSizeAtRequest().x);
    list.GetAt(5)->SetInt(pane.GetViewSizeAtRequest().y);
}

// All six values are read before the pane is touched, and the zoom, origin and former size are
// handed over in one call.
bool ApplyGelMoveZoomParam(NParameter& list, GelPane& pane)
{
    const QPoint origin(list.GetAt(0)->GetInt(), list.GetAt(1)->GetInt());
    const ZoomScale zoom{list.GetAt(2)->GetFloat(), list.GetAt(3)->GetFloat()};
    const QPoint lastSize(list.GetAt(4)->GetInt(), list.GetAt(5)->GetInt());
    return pane.RestoreDisplay(zoom, origin, lastSize);
}
