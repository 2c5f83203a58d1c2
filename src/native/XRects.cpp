/*
 * Converts between the inclusive QRect and wx's position and size, keeping sizes from going
 * negative, and finds a top-level window's outer frame through GTK functions looked up at run
 * time.
 */
#include "native/XRects.h"
#include "native/XToolkitFunction.h"

#include <wx/toplevel.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
/// last - first + 1, from 0 to the largest int.
int Extent(std::int32_t first, std::int32_t last)
{
    // Worked out in 64 bits, so edges far apart cannot overflow: 10 to 19 gives 10, 10 to 9 gives
    // 0, and 10 to 5 gives -4, which the clamp makes 0.
    const std::int64_t extent = std::int64_t(last) - std::int64_t(first) + 1;
    return int(std::clamp<std::int64_t>(extent, 0, std::numeric_limits<int>::max()));
}
} // namespace

wxRect XRects::ToWx(const QRect& rect)
{
    return wxRect(rect.left, rect.top, Extent(rect.left, rect.right),
                  Extent(rect.top, rect.bottom));
}

wxRect XRects::Clamped(wxRect rect)
{
    rect.width = std::max(rect.width, 0);
    rect.height = std::max(rect.height, 0);
    return rect;
}

wxRect XRects::OuterRect(const wxTopLevelWindow& top)
{
    // Laid out as GdkRectangle, four ints in this order, because GDK writes straight into it.
    struct Rectangle
    {
        int x, y, width, height;
    };
    using GetWindow = void* (*)(void* widget);
    using GetFrameExtents = void (*)(void* window, Rectangle* rect);
    static const auto getWindow = ToolkitFunction<GetWindow>("gtk_widget_get_window");
    static const auto getFrameExtents =
        ToolkitFunction<GetFrameExtents>("gdk_window_get_frame_extents");
    void* window = getWindow != nullptr && top.IsShownOnScreen() && top.GetHandle() != nullptr
                       ? getWindow(top.GetHandle())
                       : nullptr;
    if (window == nullptr || getFrameExtents == nullptr)
        return top.GetRect();
    Rectangle frame{};
    getFrameExtents(window, &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}
