#pragma once

#include "base/QRect.h"
#include "view/NView.h"

#include <optional>

class BaseSpot;
class Gel;
class GelPane;
class QGrayPixmap;
template <class T> class NImage;

/// The picture of a peak in a table cell: the peak's box grown by 10 pixels, read from its
/// MS-Run at the cell's size and shown in grey through the MS-Run's contrast, oriented as the
/// first pane that shows the MS-Run. Pictures are kept per peak until the peak, the image or
/// the contrast changes, so that scrolling a table does not read the regions again.
class DrawSpotPane : public NView
{
public:
    using RuntimeClass = TRuntimeClass<DrawSpotPane, NView>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kSize = 75;
    /// Pixels added on every side of the peak's box.
    static constexpr int kGrowth = 10;

    /// kSize x kSize, no peak.
    DrawSpotPane();

    /// The peak to draw (null: nothing).
    void SetSpot(BaseSpot* peak) { m_peak = peak; }
    [[nodiscard]] BaseSpot* GetSpot() const { return m_peak; }

    /// The background colour alone without a peak, a pane showing its MS-Run or a region that
    /// reads.
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// The table's cell colour, kept for a cell without a picture.
    void SetBackgroundColor(const QColor& colour) override { m_background = colour; }
    /// The kept cell colour, else the view's.
    [[nodiscard]] QColor GetBackgroundColor() const override;

    /// The grey picture of the peak at size (cached); null when it cannot be made.
    [[nodiscard]] static const QGrayPixmap* GetPicture(BaseSpot& peak, const QPoint& size);
    /// How many regions were read so far (the cache's misses).
    [[nodiscard]] static long GetRegionReads();
    /// Forgets every kept picture.
    static void ClearCache();

private:
    BaseSpot* m_peak = nullptr; // not owned
    std::optional<QColor> m_background;
};

/// Reads region (inclusive, in image pixels) of gel at most target pixels wide and high; the
/// part outside the image reads as 0. False when nothing of it lies in the image or the read
/// fails.
[[nodiscard]] bool ReadPaddedRegion(Gel& gel, const QRect& region, const QPoint& target,
                                    NImage<int>& out);
