#pragma once

#include "msrun/BaseSpot.h"

#include <span>
#include <vector>

/// One isotope peak found by a detector: a position and a shape made of rectangles of the
/// image. Kind 2 inside a charge group, 4 alone.
class Isotope : public BaseSpot
{
public:
    using RuntimeClass = TRuntimeClass<Isotope, BaseSpot>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    Isotope() = default;
    ~Isotope() override;

    [[nodiscard]] BaseSpot* Clone(Gel* target) const override;
    [[nodiscard]] const QRect& GetBounds() const override { return m_box; }
    /// An empty box first becomes the point itself.
    void SetPosition(int x, int y) override;
    [[nodiscard]] bool IsInRegion(const QRect& region, bool byPosition) const override;
    [[nodiscard]] bool Contains(const QPoint& point, bool byPosition) const override;
    void MoveBy(const QPoint& offset) override;
    [[nodiscard]] float GetCalibratedValue(int which) const override;
    [[nodiscard]] float GetNormalizedValue(int kind) const override;
    void UpdateValue(float& total) override;
    /// "code id x y n (left top right bottom)... status status \n", code 3 in a group, else 4.
    void WriteRow(NBigString& text) const override;
    bool ReadRow(SpotTextReader& text, std::unique_ptr<NDynamicArray<int>>& memberIds) override;
    /// "id\tintensity\tmean x area\tbackground\n".
    void WriteValues(NBigString& text) const override;
    bool ReadValues(SpotTextReader& text, int dataVersion) override;
    [[nodiscard]] int GetKind() const override;

    /// The rectangle becomes the box and the only rectangle.
    void SetBox(const QRect& box);
    /// SetPosition, SetBox, and the area (integer and real) of the box.
    void SetPositionAndBox(const QPoint& point, const QRect& box);
    /// The shape; an empty list makes it the position's pixel.
    void SetRects(const std::vector<QRect>& rects) { SetRectsFrom(rects); }
    void SetRectsFrom(std::span<const QRect> rects);
    [[nodiscard]] const std::vector<QRect>& GetRects() const { return m_rects; }

private:
    QRect m_box = kEmptyRect;
    std::vector<QRect> m_rects;
};

/// The pixel count of a rectangle; 0 when empty.
[[nodiscard]] std::int32_t PixelArea(const QRect& rect);
/// The values that charges and isotopes derive from their measures (uncalibrated).
void UpdatePeakValues(BaseSpot& spot, float& total);
/// The measure (which = 0) or volume of a peak through its MS-Run's intensity scale.
[[nodiscard]] float CalibratedPeakValue(const BaseSpot& spot, int which);
/// CalibratedPeakValue through the normalisation of the peak's MS-Run, when it has one.
[[nodiscard]] float NormalizedPeakValue(const BaseSpot& spot, int kind);
