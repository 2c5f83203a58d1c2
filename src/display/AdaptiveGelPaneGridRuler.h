#pragma once

#include "display/BaseGelPaneGridRuler.h"
#include "display/GridRulerAxis.h"
#include "display/ZoomScale.h"

class NString;

/// The grid attached to the MS-Run: lines at round values of the coordinate unit, which move
/// with the image; in an aligned sheet they follow the warp.
class AdaptiveGelPaneGridRuler : public BaseGelPaneGridRuler
{
public:
    AdaptiveGelPaneGridRuler();

    void GetSubdivisions(int& horizontal, int& vertical) const override;
    void Draw(GelPane& pane, QDrawContext& context, const QRect& area) override;
    void Configure(GelPane& pane, const QRect& rect, int horizontal, int vertical) override;

    [[nodiscard]] const GridRulerAxis& GetAxis(int index) const
    {
        return index == 0 ? m_horizontal : m_vertical;
    }
    [[nodiscard]] GridRulerAxis& GetAxis(int index) { return index == 0 ? m_horizontal : m_vertical; }
    [[nodiscard]] const ZoomScale& GetLastZoom() const { return m_zoom; }
    /// The pane's axes are inverted (x shown vertically).
    [[nodiscard]] bool IsInverted() const;

    /// The label text of a line value on the x or y quantity.
    void FormatLabel(bool x, double v, int digits, NString& text) const;

private:
    void DrawAxis(QDrawContext& context, const QRect& area, const GridRulerAxis& axis,
                  bool labels, bool followWarp);
    /// The view point of the image point at two line values of axis and the other axis.
    [[nodiscard]] QPoint MapValues(const GridRulerAxis& axis, double value, double otherValue) const;

    GridRulerAxis m_horizontal;
    GridRulerAxis m_vertical;
    ZoomScale m_zoom;
    int m_unit = 1;
    // The mid values of the configured rectangle, for the quantity a line does not fix.
    double m_xMid = 0.0;
    double m_yMid = 0.0;
};
