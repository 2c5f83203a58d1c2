/*
 * Renders a view tree into a pixel buffer instead of the screen and hands the pixels to an image
 * writer. An export first clips the requested area to the view and checks it against the render
 * limit, then sizes the buffer, shifts the view and draws it, and only then writes the file. The
 * drawing is redirected through a current target shared by the whole process and a context
 * factory, both of which a Scope swaps in and puts back, so scopes must end in the reverse order
 * of their start.
 */
#include "native/XOffscreenRender.h"

#include "base/QBusyState.h"
#include "native/OffScreenContext.h"
#include "native/XBufferDrawContext.h"
#include "native/XImageWriters.h"
#include "view/ImagePaneExport.h"
#include "view/NBaseView.h"

namespace
{
XPixelBuffer* s_target = nullptr; // not owned

using Writer = bool (*)(const XPixelView& image, const char* path);

bool ExportView(const char* path, NBaseView& view, const QRect& requested, Writer writer)
{
    QBusyState busy;
    XPixelBuffer target;
    QRect area;
    // A refused area stops here, before the writer gets to touch the path.
    return RenderExportArea(view, requested, target, area) && writer(ViewOf(target), path);
}
} // namespace

XPixelBuffer* XOffscreenTarget::GetCurrent()
{
    return s_target;
}

XOffscreenTarget::Scope::Scope(XPixelBuffer& target)
    : m_savedTarget(s_target), m_savedFactory(QDrawContext::Install(this))
{
    s_target = &target;
}

XOffscreenTarget::Scope::~Scope()
{
    s_target = m_savedTarget;
    QDrawContext::Install(m_savedFactory);
}

std::unique_ptr<QDrawContext> XOffscreenTarget::Scope::Create(NBaseView& view)
{
    if (s_target == nullptr)
        return nullptr;
    return std::make_unique<XBufferDrawContext>(*s_target, &view);
}

std::int64_t PixelCount(const QRect& area)
{
    if (area.IsEmpty())
        return 0;
    // Both corners belong to the area, hence the + 1; widening before the subtraction keeps large
    // coordinates from overflowing int. Corners (0, 0) and (3999, 3999) give 4000 x 4000 =
    // 16000000, which just misses the render limit.
    return (std::int64_t(area.right) - area.left + 1) * (std::int64_t(area.bottom) - area.top + 1);
}

bool GetExportArea(const NBaseView* view, const QRect& requested, QRect& area)
{
    area = requested;
    if (view != nullptr)
    {
        const QPoint size = view->GetSize();
        // An 800 x 600 view gives (0, 0, 799, 599); a request of (700, 500, 900, 700) then leaves
        // (700, 500, 799, 599), or 100 x 100 pixels.
        area = QRect(0, 0, size.x - 1, size.y - 1);
        if (!requested.IsEmpty())
            area.Intersect(requested);
    }
    return PixelCount(area) < kRenderLimitPixels;
}

bool IsSmallImage(const QRect& area)
{
    return PixelCount(area) < kSizeWarningPixels;
}

void RenderViewInto(XPixelBuffer& target, NBaseView& view, const QRect& area)
{
    const QPoint size(area.right - area.left + 1, area.bottom - area.top + 1);
    target.Resize(size.x, size.y, 0);
    if (area.IsEmpty())
        return;
    // With area.left at 100 the offset is -100, so the view's column 100 lands in column 0 of the
    // target. The locals unwind in reverse: the drawing context goes first, then the target and
    // factory are restored, then this object ends.
    OffScreenContext move(view, QPoint(-area.left, -area.top), size);
    XOffscreenTarget::Scope scope(target);
    if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(view))
        view.DrawTreeInto(*context, QRect(0, 0, size.x - 1, size.y - 1), true);
}

bool RenderExportArea(NBaseView& view, const QRect& requested, XPixelBuffer& target, QRect& area)
{
    if (!GetExportArea(&view, requested, area))
        return false;
    RenderViewInto(target, view, area);
    return true;
}

bool ExportViewAsBMP(const char* path, NBaseView& view, const QRect& area)
{
    return ExportView(path, view, area, &WriteBMP);
}

bool ExportViewAsPNG(const char* path, NBaseView& view, const QRect& area)
{
    return ExportView(path, view, area, &WritePNG);
}

bool ExportViewAsTIFF(const char* path, NBaseView& view, const QRect& area)
{
    const ImagePaneExport* pane = dynamic_cast<const ImagePaneExport*>(&view);
    if (pane == nullptr)
        return ExportView(path, view, area, &WriteRGBTIFF);

    QBusyState busy;
    XPixelBuffer target;
    QRect exportArea;
    XPaletteImage palette;
    // Either step can fail before the writer is reached.
    if (!RenderExportArea(view, area, target, exportArea) ||
        !MakePaletteImage(ViewOf(target), palette))
        return false;
    // Whole image pixels per screen pixel; a magnifying view gives 0, which the writer takes
    // as its default resolution.
    const int factor = exportArea.GetSize().x > 0
                           ? view.ViewToModelRect(exportArea).GetSize().x / exportArea.GetSize().x
                           : 0;
    float pixelWidth = 0;
    float pixelHeight = 0;
    if (!pane->GetImagePixelSize(pixelWidth, pixelHeight))
        pixelWidth = pixelHeight = 0;
    return WritePaletteTiff(palette, path, double(pixelWidth) * factor,
                            double(pixelHeight) * factor);
}
