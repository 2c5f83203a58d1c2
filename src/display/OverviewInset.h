#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

#include <memory>

class GelPane;
class MappingImageToPixmap;
class NBaseView;
class QDrawContext;
class QGrayPixmap;

/// The thumbnail of a pane's whole MS-Run in the bottom-right corner of its clipping pane while
/// the overview is on, with the pane's visible area as a frame that a drag moves. Coordinates
/// are the clipping pane's own. User-interface thread only.
class OverviewInset
{
public:
    /// The colour-table entries of the inset: its border, the frame and the inner cross-hair,
    /// the selection box.
    static constexpr int kBorderColor = 1;
    static constexpr int kFrameColor = 19;
    static constexpr int kCrossColor = 11;
    static constexpr int kSelectionColor = 7;
    /// A press this far outside the frame still grabs it.
    static constexpr int kGrabMargin = 10;
    /// Below this many pixels on a side the thumbnail is not drawn.
    static constexpr int kMinThumbnail = 2;

    explicit OverviewInset(GelPane& pane);
    ~OverviewInset();
    OverviewInset(const OverviewInset&) = delete;
    OverviewInset& operator=(const OverviewInset&) = delete;

    /// Draws the inset through a context opened on the clipping pane.
    void Draw();
    /// Draws the inset through context, set to the clipping pane for the drawing and set back
    /// afterwards. With the overview off the pixmap is released and nothing drawn.
    void Draw(QDrawContext& context);
    /// The overview is on and point lies in the inset last drawn.
    [[nodiscard]] bool Contains(const QPoint& point) const;
    /// A press at point with the modifier keys: a grab within kGrabMargin of the frame drags
    /// it, recorded as "Move Image"; with a key, the sheet's other panes shift by the pane's
    /// pixel displacement. False when the press is not taken.
    bool OnMouseDown(int keys, const QPoint& point);

    /// The inset point of an MS-Run pixel and back.
    [[nodiscard]] QPoint ImageToInset(const QPoint& point) const;
    [[nodiscard]] QPoint InsetToImage(const QPoint& point) const;

    /// Lets go of the thumbnail.
    void ReleasePixmap();

    [[nodiscard]] GelPane& GetPane() const { return m_pane; }
    /// The clipping pane; null while the pane has no parent.
    [[nodiscard]] NBaseView* GetClippingPane() const;
    [[nodiscard]] const QRect& GetInsetRect() const { return m_inset; }
    [[nodiscard]] const QRect& GetFrame() const { return m_frame; }
    [[nodiscard]] const QPoint& GetFrameCenter() const { return m_center; }
    [[nodiscard]] const QGrayPixmap* GetPixmap() const { return m_pixmap.get(); }
    [[nodiscard]] bool IsBuiltSwapped() const { return m_builtSwapped; }
    /// How many thumbnails were built so far.
    [[nodiscard]] int GetBuildCount() const { return m_builds; }
    [[nodiscard]] bool IsDragging() const { return m_dragging; }

    // The drag task's.
    void SetDragging(bool dragging) { m_dragging = dragging; }
    /// The frame moved by offset, then inside the inset; the centre follows.
    void MoveFrame(const QPoint& offset);

private:
    /// Reads the whole MS-Run at size (view order) into the pixmap; false when it fails.
    bool BuildPixmap(const QPoint& size, bool swapped);

    GelPane& m_pane;
    QRect m_inset = kEmptyRect;
    float m_scale[2] = {0.0f, 0.0f};
    QRect m_frame = kEmptyRect;
    QPoint m_center;
    bool m_dragging = false;
    bool m_builtSwapped = false;
    int m_builds = 0;
    std::unique_ptr<QGrayPixmap> m_pixmap;
    /// The contrast mapping the pixmap was built with: another one rebuilds it.
    std::unique_ptr<MappingImageToPixmap> m_builtMapping;
};
