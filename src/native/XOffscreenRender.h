#pragma once

#include "base/QRect.h"
#include "native/XPixelBuffer.h"
#include "view/QDrawContext.h"

#include <cstdint>
#include <memory>

class NBaseView;

/// Render limit: an export area must have fewer pixels than this.
inline constexpr std::int64_t kRenderLimitPixels = 16000000;
/// From this many pixels on, the image export asks before writing.
inline constexpr std::int64_t kSizeWarningPixels = 1000000;

/// The current off-screen target: null except while a view tree is drawn into a buffer. While
/// it is set, the factory of XOffscreenTarget::Scope makes every context draw into it.
class XOffscreenTarget
{
public:
    [[nodiscard]] static XPixelBuffer* GetCurrent();

    /// Sets the current target and installs a context factory that draws into it; both are
    /// put back as they were on destruction. One synchronous drawing pass only.
    class Scope : public QDrawContext::Factory
    {
    public:
        explicit Scope(XPixelBuffer& target);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() override;

        /// A buffer context on the current target, set to the view.
        [[nodiscard]] std::unique_ptr<QDrawContext> Create(NBaseView& view) override;

    private:
        XPixelBuffer* m_savedTarget;
        QDrawContext::Factory* m_savedFactory;
    };
};

/// Width x height of an inclusive rectangle in 64 bits; 0 when empty.
[[nodiscard]] std::int64_t PixelCount(const QRect& area);

/// The view's whole rectangle (0, 0, width - 1, height - 1), intersected with requested when
/// that is not empty; without view the requested area. True when the result is empty or has
/// fewer pixels than the render limit.
[[nodiscard]] bool GetExportArea(const NBaseView* view, const QRect& requested, QRect& area);

/// True when the area is empty or has fewer pixels than the size warning.
[[nodiscard]] bool IsSmallImage(const QRect& area);

/// Draws the view and its visible subtree into target (resized to the area's size, black) so
/// that the area's top-left corner (view's own coordinates) lands on the target's (0, 0).
void RenderViewInto(XPixelBuffer& target, NBaseView& view, const QRect& area);

/// GetExportArea of the view into area, then RenderViewInto target; false, rendering nothing,
/// over the render limit.
[[nodiscard]] bool RenderExportArea(NBaseView& view, const QRect& requested, XPixelBuffer& target,
                                    QRect& area);

// Each renders the export area of the view (GetExportArea; false over the render limit) under
// the busy cursor and writes it; false when nothing could be written (no file is left then).
// A view that shows an MS-Run image (ImagePaneExport) goes to TIFF as a palette image whose
// resolution is its image's pixel size times the whole model pixels per screen pixel; any
// other view as an RGB TIFF.
[[nodiscard]] bool ExportViewAsBMP(const char* path, NBaseView& view, const QRect& area);
[[nodiscard]] bool ExportViewAsPNG(const char* path, NBaseView& view, const QRect& area);
[[nodiscard]] bool ExportViewAsTIFF(const char* path, NBaseView& view, const QRect& area);
